/*
 * Stores the 512 task values in a zeroed array addressed by 1-based number, and raises a script
 * event only when a stored value actually changes.
 */
#include "player/player_task.h"

#include <cstring>

#include "core/lua_event.h"

void SPlayerTask::Reset(int32_t ownerIndex)
{
    owner = ownerIndex;
    std::memset(m_values, 0, sizeof(m_values));
}

int32_t SPlayerTask::GetTaskVal(int32_t n) const { return n >= 1 && n <= kTaskValCount ? m_values[n - 1] : 0; }

void SPlayerTask::SetTaskVal(int32_t value, int32_t n)
{
    if (n < 1 || n > kTaskValCount || m_values[n - 1] == value)
        return;
    m_values[n - 1] = value;
    SRaiseLuaEvent("OnTaskEvent", "OnTaskValChg", {n, value});
}
