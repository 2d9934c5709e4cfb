/*
 * Answers the motion-table queries as if no table were registered: lookups give null, frame counts
 * 0, and no action is disabled or figure found.
 */
#include "world/npc/npc_motion.h"

// Bodies below are filled in by the motion change.
const SNpcMotionTable* SGetMotionTable() { return nullptr; }
const SNpcMotion* SFindAniEntry(int32_t figureId, int32_t group, int32_t action, const SNpcMotionTable* table)
{
    return nullptr;
}
int32_t SGetMotionFrameCount(const SNpcMotion* motion) { return 0; }
bool SIsMotionDisabled(int32_t figureId, int32_t group, int32_t action, const SNpcMotionTable* table)
{
    return false;
}
bool SHasMotionFigure(int32_t figureId, const SNpcMotionTable* table) { return false; }
