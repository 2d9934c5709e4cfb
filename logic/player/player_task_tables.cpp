/*
 * Resolves task ids against the fixed config tables. Task id n reads row n - 1 of the task table,
 * circle membership comes from the circle-task config, and a missing id or row reads -1.
 */
#include "player/player_task_tables.h"

#include "config/cfg_list.h"
#include "config/task_tables.h"
#include "player/feature_world.h"

namespace player_task_cfg {

ILogicCfg* TaskTable() { return SGetFixedCfg(SCfgSlotOf(kTaskCfgName)); }
ILogicCfg* ScheduleTable() { return SGetFixedCfg(SCfgSlotOf(kScheduleTasksName)); }

bool TaskRowOf(uint32_t taskId, SCfgRow* row)
{
    // Ids 0 and above INT32_MAX are turned away first, so taskId - 1 neither wraps nor leaves the
    // int32 row range.
    if (taskId == 0 || taskId > static_cast<uint32_t>(INT32_MAX))
        return false;
    return SCfgGetRow(TaskTable(), static_cast<int32_t>(taskId - 1), row);
}

int32_t TaskIntOf(uint32_t taskId, const char* column)
{
    SCfgRow row;
    return TaskRowOf(taskId, &row) ? SCfgRowIntNamed(row, column) : -1;
}

int32_t CircleRowOf(uint32_t taskId)
{
    if (taskId == 0 || taskId > static_cast<uint32_t>(kCircleTaskIds))
        return -1;
    const auto* circles = dynamic_cast<const SCircleTaskCfg*>(SGetFixedCfg(SCfgSlotOf(kCircleTaskName)));
    if (circles == nullptr)
        return -1;
    // GetCircleOfTask answers a 1-based circle number; subtracting 1 gives the row, so an answer
    // of 0 becomes -1.
    return circles->GetCircleOfTask(static_cast<int32_t>(taskId)) - 1;
}

int32_t CircleIntOf(int32_t circleRow, const char* column)
{
    SCfgRow row;
    if (circleRow < 0 || !SCfgGetRow(SGetFixedCfg(SCfgSlotOf(kCircleTaskName)), circleRow, &row))
        return -1;
    return SCfgRowIntNamed(row, column);
}

}  // namespace player_task_cfg
