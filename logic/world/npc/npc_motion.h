#pragma once
#include <cstdint>

#include "config/motion_table.h"

// The motion table ("MotionCfg", config/motion_table.h) as the world
// objects ask it. Without a loaded table every lookup answers none and no
// action is disabled.

// The registered motion table, or null.
const SNpcMotionTable* SGetMotionTable();
// The motion record of a figure, animation group and action, or null: a
// group outside 0..5 counts as group 0; a disabled action, or a record of
// 0 frames in that group, answers null; without a record in the group the
// group-0 record answers.
const SNpcMotion* SFindAniEntry(int32_t figureId, int32_t group, int32_t action, const SNpcMotionTable* table);
// The group-0 record of a figure given by resource name and an action given
// by name; null for an unknown figure or name or action 0.
const SNpcMotion* SFindAniEntryByNames(const SNpcMotionTable* table, const char* figureRes, const char* actionName);
// The move line at an index, or null.
const SNpcMotion* SGetMoveLine(const SNpcMotionTable* table, int32_t index);
// Frame count of a record (0 marks a disabled action; 0 for null).
int32_t SGetMotionFrameCount(const SNpcMotion* motion);
// Whether the table disables the action in that group for the figure.
bool SIsMotionDisabled(int32_t figureId, int32_t group, int32_t action, const SNpcMotionTable* table);
// The flag word of (figure, group, action): low byte disabled, high byte
// the action's flags (bit 0: it moves its object); 0 out of range.
uint16_t SGetMotionFlagWord(int32_t figureId, int32_t group, int32_t action, const SNpcMotionTable* table);
// The navigation handle of (figure, action), -1 when none.
int32_t SGetMotionNavHandle(int32_t figureId, int32_t action, const SNpcMotionTable* table);
// The figure is in the table.
bool SHasMotionFigure(int32_t figureId, const SNpcMotionTable* table);

// The NPC tables the obstacle loader reads and fills (SSetObstacleTables):
// the figure table's resource names, the action names and the motion
// table's navigation handles (figure row i is figure id i + 1).
class IObstacleTables;
IObstacleTables* SNpcObstacleTables();
