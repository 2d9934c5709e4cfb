/*
 * Bridges the player's tasks to TaskEnv script functions through SScriptCall. The shared
 * CallTaskEnv template gets the script env, finds the function, pushes the task id and runs the
 * call. It then hands the first result's stack index to a reader lambda. Each public wrapper
 * starts from 0, false or an empty string and overwrites it only when that result has a type it
 * accepts. RaiseWithIds uses the same lookup but pushes a whole id list, after reserving stack
 * room for it.
 */
#include "player/player_task_lua.h"

#include <lua.hpp>

#include "core/client_core.h"
#include "script/lua_number.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace player_task_lua {

namespace {

// Runs TaskEnv.name(taskId) (as a method when `self`) and hands the first
// answer's stack index to `read`; nothing when the call did not answer.
template <typename Read>
void CallTaskEnv(const char* name, uint32_t taskId, bool self, Read read)
{
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr || env->GetLuaState() == nullptr)
        return;
    SScriptCall call(env, "TaskEnv", name, self);
    if (!call.IsFound())
        return;
    // The task id is pushed only after the function is found, so a missing function returns before
    // any push and the wrapper's default stands.
    env->PushUInt(taskId);
    if (call.Call() && call.GetResultCount() >= 1)
        read(env->GetLuaState(), call.GetFuncIndex());
}

}  // namespace

int32_t CallTaskEnvInt(const char* name, uint32_t taskId)
{
    int32_t value = 0;
    CallTaskEnv(name, taskId, true, [&](lua_State* L, int at) {
        if (lua_type(L, at) == LUA_TNUMBER)
            value = zk_lua::NumberToInt32(lua_tonumber(L, at));
    });
    return value;
}

bool CallTaskEnvBool(const char* name, uint32_t taskId)
{
    bool value = false;
    // A boolean is taken as is, and a number is true when its int32 conversion is nonzero; any
    // other type, a string included, stays false.
    CallTaskEnv(name, taskId, true, [&](lua_State* L, int at) {
        if (lua_type(L, at) == LUA_TBOOLEAN)
            value = lua_toboolean(L, at) != 0;
        else if (lua_type(L, at) == LUA_TNUMBER)
            value = zk_lua::NumberToInt32(lua_tonumber(L, at)) != 0;
    });
    return value;
}

std::string CallTaskEnvText(const char* name, uint32_t taskId)
{
    std::string value;
    CallTaskEnv(name, taskId, false, [&](lua_State* L, int at) {
        if (lua_type(L, at) == LUA_TSTRING) {
            size_t len = 0;
            // Reading with a length copies embedded zero bytes too.
            const char* s = lua_tolstring(L, at, &len);
            value.assign(s, len);
        }
    });
    return value;
}

void RaiseWithIds(const char* table, const char* name, const std::vector<uint32_t>& ids)
{
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr || env->GetLuaState() == nullptr)
        return;
    SScriptCall call(env, table, name, false);
    // One slot per id plus one is reserved before pushing; a list too long for the stack drops the
    // whole call.
    if (!call.IsFound() || !env->CheckStack(static_cast<int>(ids.size()) + 1))
        return;
    for (uint32_t id : ids)
        env->PushUInt(id);
    call.Call();
}

}  // namespace player_task_lua
