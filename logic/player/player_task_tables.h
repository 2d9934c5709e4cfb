#pragma once
// The task tables as the player's tasks read them: task id n is row n - 1
// of "task"; a cell of an id without a row reads -1 (numbers) or ""
// (texts), as the scripts expect.
#include <cstdint>

#include "config/tab_config.h"

class ILogicCfg;

namespace player_task_cfg {

ILogicCfg* TaskTable();
ILogicCfg* ScheduleTable();
// False when the id has no row.
bool TaskRowOf(uint32_t taskId, SCfgRow* row);
int32_t TaskIntOf(uint32_t taskId, const char* column);
// The task's row of the circle-task table; -1 when it is in no circle (ids
// above 4096 never are).
int32_t CircleRowOf(uint32_t taskId);
// An integer cell of a circle row by name; -1 for a row the table lacks.
int32_t CircleIntOf(int32_t circleRow, const char* column);

}  // namespace player_task_cfg
