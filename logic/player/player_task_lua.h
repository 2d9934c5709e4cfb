#pragma once
// Calls into the task scripts that the player's tasks need beyond the plain
// events: ones that answer a value, and one whose argument list is as long
// as a list of task ids. A function the scripts do not define, a script
// error or an answer of another type reads as 0, false or "".
#include <cstdint>
#include <string>
#include <vector>

namespace player_task_lua {

// TaskEnv:name(taskId) answered as an integer; 0 when there is no number.
int32_t CallTaskEnvInt(const char* name, uint32_t taskId);
// TaskEnv:name(taskId) answered as a truth value: true, or a nonzero number.
bool CallTaskEnvBool(const char* name, uint32_t taskId);
// TaskEnv.name(taskId) answered as a text (a plain call).
std::string CallTaskEnvText(const char* name, uint32_t taskId);
// table.name(id, id, ...) as a plain call with every id unsigned.
void RaiseWithIds(const char* table, const char* name, const std::vector<uint32_t>& ids);

}  // namespace player_task_lua
