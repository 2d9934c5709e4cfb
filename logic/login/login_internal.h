#pragma once
// Pieces the login module's two source files share.
#include <cstdint>
#include <initializer_list>

#include "core/client_core.h"
#include "core/lua_event.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace login_detail {

// Raises table.event(args...) in the core's scripts; nothing when the
// scripts do not define it.
inline void FireEvent(const char* table, const char* event, std::initializer_list<SLuaEventArg> args = {})
{
    SRaiseLuaEvent(table, event, args);
}

} // namespace login_detail
