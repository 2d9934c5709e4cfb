#pragma once
// The task tables as the player's tasks read them: task id n is row n - 1
// of "task"; a cell of an id without a row reads -1 (numbers) or ""
// (texts), as the scripts expect.
#include <cstdint>

#include "config/tab_config.h"

class ILogicCfg;

ILogicCfg* STaskTable();
ILogicCfg* SScheduleTable();
// False when the id has no row.
bool STaskRow(uint32_t taskId, SCfgRow* row);
int32_t STaskInt(uint32_t taskId, const char* column);
// The task's row of the circle-task table; -1 when it is in no circle (ids
// above 4096 never are).
int32_t STaskCircleRow(uint32_t taskId);
// An integer cell of a circle row by name; -1 for a row the table lacks.
int32_t SCircleInt(int32_t circleRow, const char* column);
