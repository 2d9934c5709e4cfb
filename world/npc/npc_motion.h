#pragma once
#include <cstdint>

// The motion table ("MotionCfg"), as far as the world objects ask it. The
// table, its records and its reader come with the actions change; until
// then there is no table, every lookup answers none and no action is
// marked disabled.
struct SNpcMotion;
struct SNpcMotionTable;

// The registered motion table, or null.
const SNpcMotionTable* SGetMotionTable();
// The motion record of a figure, animation group and action, or null.
const SNpcMotion* SFindAniEntry(int32_t figureId, int32_t group, int32_t action, const SNpcMotionTable* table);
// Frame count of a record (0 marks a disabled action; 0 for null).
int32_t SGetMotionFrameCount(const SNpcMotion* motion);
// Whether the table disables the action in that group for the figure.
bool SIsMotionDisabled(int32_t figureId, int32_t group, int32_t action, const SNpcMotionTable* table);
// The figure is in the table.
bool SHasMotionFigure(int32_t figureId, const SNpcMotionTable* table);
