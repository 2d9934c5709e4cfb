#include "core/lua_event.h"

#include "core/client_core.h"
#include "script/script_call.h"

bool SRaiseLuaEvent(const char* table, const char* name, std::initializer_list<SLuaEventArg> args)
{
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr || env->GetLuaState() == nullptr)
        return false;
    SScriptCall call(env, table, name);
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
        }
    }
    return call.Call();
}

bool SPublishLuaGlobal(const char* name, void* object, const char* typeName)
{
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return false;
    const int top = env->GetTop();
    env->SetGlobalModiMode(true);
    const bool pushed = object != nullptr ? env->PushUserType({object, typeName}) : env->PushNil();
    const bool set = pushed && env->GetTop() == top + 1 && env->SetGlobal(name);
    env->SetTop(top);
    env->SetGlobalModiMode(false);
    return set;
}
