/*
 * Answers the world objects' motion questions from the table registered under the "MotionCfg"
 * slot, fetched anew on each call through a checked downcast, so a missing config or one of
 * another type reads as no table. Each public lookup guards against a null table and then gives an
 * empty answer: a null record, 0, -1 or false. The adapter in the unnamed namespace gives the
 * obstacle loader the figure table's resource names and the action names. The loader reads them
 * and writes navigation handles back into the motion table through the same adapter.
 */
#include "world/npc/npc_motion.h"

#include "config/cfg_list.h"
#include "config/npc_tables.h"
#include "config/tab_config.h"
#include "map/obstacle_files.h"

const SNpcMotionTable* SGetMotionTable()
{
    auto* set = dynamic_cast<SNpcMotionSet*>(SGetFixedCfg(SCfgSlotOf("MotionCfg")));
    return set != nullptr ? &set->Table() : nullptr;
}

const SNpcMotion* SFindAniEntry(int32_t figureId, int32_t group, int32_t action, const SNpcMotionTable* table)
{
    return table != nullptr ? table->Find(figureId, group, action) : nullptr;
}

// Both the table and the action-name set must exist. A figure id of 0 from the resource lookup, an
// action name not found, or an action id of 0 each end in null before the table is asked.
const SNpcMotion* SFindAniEntryByNames(const SNpcMotionTable* table, const char* figureRes, const char* actionName)
{
    const SNpcAniCfgSet* ani = SGetNpcAniCfg();
    if (table == nullptr || ani == nullptr)
        return nullptr;
    const int32_t figure = SFindFigureIdByRes(SGetNpcFigureTable(), figureRes);
    int32_t action = 0;
    if (figure == 0 || !ani->FindActionId(actionName, &action) || action == 0)
        return nullptr;
    return table->Find(figure, 0, action);
}

const SNpcMotion* SGetMoveLine(const SNpcMotionTable* table, int32_t index)
{
    return table != nullptr ? table->GetMoveLine(index) : nullptr;
}

int32_t SGetMotionFrameCount(const SNpcMotion* motion) { return motion != nullptr ? motion->frameCount : 0; }

bool SIsMotionDisabled(int32_t figureId, int32_t group, int32_t action, const SNpcMotionTable* table)
{
    // Only the low byte of the flag word counts. An action whose word is 0x0100 moves its object
    // but is not disabled; a word of 0x0001 is disabled.
    return (SGetMotionFlagWord(figureId, group, action, table) & 0x00FF) != 0;
}

uint16_t SGetMotionFlagWord(int32_t figureId, int32_t group, int32_t action, const SNpcMotionTable* table)
{
    return table != nullptr ? table->GetFlagWord(figureId, group, action) : 0;
}

int32_t SGetMotionNavHandle(int32_t figureId, int32_t action, const SNpcMotionTable* table)
{
    return table != nullptr ? table->GetNavHandle(figureId, action) : -1;
}

bool SHasMotionFigure(int32_t figureId, const SNpcMotionTable* table)
{
    // Figure ids run from 1 to the figure count, so 0 and negative ids are never present. With 40
    // figures, 40 is in and 41 is out.
    return table != nullptr && figureId >= 1 && figureId <= table->GetFigureCount();
}

namespace {

// The same lookup as SGetMotionTable but without const, because the adapter below marks the table
// loaded and writes handles into it.
SNpcMotionTable* MutableMotionTable()
{
    auto* set = dynamic_cast<SNpcMotionSet*>(SGetFixedCfg(SCfgSlotOf("MotionCfg")));
    return set != nullptr ? &set->Table() : nullptr;
}

class ObstacleTables final : public IObstacleTables {
public:
    // Without a motion table there is nowhere to keep the values: counted
    // as loaded, so the loader reads nothing.
    bool IsObstacleLoaded() override
    {
        const SNpcMotionTable* table = MutableMotionTable();
        return table == nullptr || table->IsObstacleLoaded();
    }
    void SetObstacleLoaded() override
    {
        if (SNpcMotionTable* table = MutableMotionTable())
            table->SetObstacleLoaded();
    }
    // The figure count comes from the figure table, not the motion table; MotionRowCount reports
    // the motion table's own count.
    int32_t FigureCount() override { return SCfgGetRowCount(SGetNpcFigureTable()); }
    const char* FigureRes(int32_t row) override { return SCfgGetStr(kNpcFigureRes, SGetNpcFigureTable(), row); }
    const char* AnimationName(int32_t animation) override
    {
        const SNpcAniCfgSet* names = SGetNpcAniCfg();
        return names != nullptr ? names->GetActionName(animation) : "";
    }
    int32_t MotionRowCount() override
    {
        const SNpcMotionTable* table = MutableMotionTable();
        return table != nullptr ? table->GetFigureCount() : 0;
    }
    void SetObstacle(int32_t row, int32_t animation, int32_t value) override
    {
        SNpcMotionTable* table = MutableMotionTable();
        // Loader rows count from 0 while figure ids count from 1, hence row + 1. With no table, or
        // no slot for that figure and animation, the value is not written.
        if (int32_t* slot = table != nullptr ? table->NavHandleSlot(row + 1, animation) : nullptr)
            *slot = value;
    }
};

// One adapter for the program. It holds no state and looks the tables up on each call, so it needs
// no setup before its first use.
ObstacleTables g_obstacleTables;

} // namespace

IObstacleTables* SNpcObstacleTables() { return &g_obstacleTables; }
