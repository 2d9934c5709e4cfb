/*
 * Raises script event functions and stores values as script globals through the script
 * environment. RaiseEvent finds the function with SScriptCall, pushes each argument according to
 * its kind, then runs the call. The two exported raisers differ only in the method-style flag.
 * SPublishLuaGlobal pushes an object or nil and leaves it to SStoreLuaGlobal, which lets new
 * globals be created just for the store.
 */
#include "core/lua_event.h"

#include <lua.hpp>

#include "core/client_core.h"
#include "script/script_call.h"

namespace {

bool RaiseEvent(const char* table, const char* name, bool self, std::initializer_list<SLuaEventArg> args)
{
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr || env->GetLuaState() == nullptr)
        return false;
    SScriptCall call(env, table, name, self);
    if (!call.IsFound())
        return false;
    for (const SLuaEventArg& a : args) {
        switch (a.kind) {
        case SLuaEventArg::Kind::Int:
            env->PushInt(a.i);
            break;
        case SLuaEventArg::Kind::UInt:
            env->PushUInt(a.u);
            break;
        case SLuaEventArg::Kind::Str:
            env->PushString(a.s);
            break;
        case SLuaEventArg::Kind::Float:
            env->PushFloat(a.f);
            break;
        case SLuaEventArg::Kind::User:
            // A null or refused user value is pushed as nil, so every later argument keeps its
            // position.
            if (a.p == nullptr || !env->PushUserType({a.p, a.s}))
                env->PushNil();
            break;
        }
    }
    return call.Call();
}

}  // namespace

bool SRaiseLuaEvent(const char* table, const char* name, std::initializer_list<SLuaEventArg> args)
{
    return RaiseEvent(table, name, false, args);
}

bool SRaiseLuaMethodEvent(const char* table, const char* name, std::initializer_list<SLuaEventArg> args)
{
    return RaiseEvent(table, name, true, args);
}

bool SStoreLuaGlobal(const char* name)
{
    IScriptEnv* env = SGetScriptEnv();
    lua_State* L = env != nullptr ? env->GetLuaState() : nullptr;
    if (L == nullptr || lua_gettop(L) < 1)
        return false;
    // The height below the value: with 4 entries, top is 3, so SetTop pops the value whether or
    // not SetGlobal succeeded.
    const int top = lua_gettop(L) - 1;
    // The guard is the globals table's metatable.
    const bool guarded = lua_getmetatable(L, LUA_GLOBALSINDEX) != 0;
    if (guarded)
        lua_pop(L, 1);
    env->SetGlobalModiMode(true);
    const bool set = env->SetGlobal(name);
    env->SetTop(top);
    // Only a guard that was present is turned back on, so an unguarded globals table stays
    // unguarded.
    if (guarded)
        env->SetGlobalModiMode(false);
    return set;
}

bool SPublishLuaGlobal(const char* name, void* object, const char* typeName)
{
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return false;
    const int top = env->GetTop();
    const bool pushed = object != nullptr ? env->PushUserType({object, typeName}) : env->PushNil();
    // Exactly one new value must sit on top; otherwise the stack is restored and nothing is
    // stored.
    if (!pushed || env->GetTop() != top + 1) {
        env->SetTop(top);
        return false;
    }
    return SStoreLuaGlobal(name);
}

bool SSetLuaGlobalObject(const char* name, void* object, const char* typeName)
{
    return SPublishLuaGlobal(name, object, typeName);
}
