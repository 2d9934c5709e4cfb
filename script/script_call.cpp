#include "script/script_call.h"

#include <lua.hpp>

#include "script/script_env.h"
#include "script/script_env_impl.h"

// The stack top is read and put back straight on the Lua state: a call
// through the environment for each would cost as much as the call itself.
// Without a state (an environment not opened) the environment answers.
// On the standard environment the record also finds and calls the function
// through its members directly, and counts the values it pushes itself
// instead of asking the state for its top after each step.
SScriptCall::SScriptCall(IScriptEnv* env) : m_env(env)
{
    if (!m_env)
        return;
    SScriptEnv* standard = SScriptEnv::FromEnv(m_env);
    m_L = standard ? standard->GetLuaState() : m_env->GetLuaState();
    if (m_L)
        m_std = standard;
    m_savedTop = m_L ? lua_gettop(m_L) : m_env->GetTop();
}

SScriptCall::SScriptCall(IScriptEnv* env, const char* const* names, bool self) : SScriptCall(env)
{
    Begin(names, nullptr, self);
}

SScriptCall::SScriptCall(IScriptEnv* env, const char* table, const char* func, bool self)
    : SScriptCall(env)
{
    const char* names[3] = {table, func, nullptr};
    Begin(names, nullptr, self);
}

int SScriptCall::Top() const
{
    return m_L ? lua_gettop(m_L) : m_env->GetTop();
}

SScriptCall::~SScriptCall()
{
    if (!m_env)
        return;
    // Dropping values needs no room; growing the stack back (something
    // popped below the noted top) goes through the checked path.
    if (m_L && lua_gettop(m_L) >= m_savedTop)
        lua_settop(m_L, m_savedTop);
    else
        m_env->SetTop(m_savedTop);
}

bool SScriptCall::BeginPath(const char* path)
{
    if (!m_env)
        return false;
    m_env->SetTop(m_savedTop);
    Begin(nullptr, path, false);
    return m_found;
}

void SScriptCall::Begin(const char* const* names, const char* path, bool self)
{
    m_found = false;
    m_funcIndex = 0;
    m_results = 0;
    if (!m_env)
        return;
    bool colon = false;
    if (m_std && !path) {
        // Called from a constructor: the stack top is the one just noted.
        m_funcIndex = m_std->PushHandlerAndFunction(names, m_savedTop);
        if (m_funcIndex == 0)
            return;
    } else {
        if (!m_env->PushErrorFunc())
            return;
        bool found = path ? m_env->GetFieldByPath(path, false, &colon) : m_env->GetFieldByNames(names);
        if (!found)
            return;
        m_funcIndex = Top();
    }
    m_found = true;
    if (self || colon) {
        // Either lookup leaves room for one more value, and a holder lies
        // between the handler and the function when there is one.
        const bool holder = m_funcIndex - 1 > m_savedTop + 1;
        if (m_std)
            holder ? lua_pushvalue(m_L, -2) : lua_pushnil(m_L);
        else if (holder)
            m_env->PushValue(-2);
        else
            m_env->PushNil();   // a bare global has no holder
    }
}

bool SScriptCall::Call()
{
    m_results = 0;
    if (!m_env || !m_found)
        return false;
    const int nargs = Top() - m_funcIndex;
    if (nargs < 0)
        return false;
    // With the function at or below the top, the handler below it lies on
    // the stack too: the standard environment needs no further checks.
    const int errfunc = m_savedTop + 1;
    if (!(m_std ? m_std->PCallKnown(nargs, -1 /* LUA_MULTRET */, errfunc)
                : m_env->PCall(nargs, -1 /* LUA_MULTRET */, errfunc)))
        return false;
    m_results = Top() - m_funcIndex + 1;
    return true;
}

bool SScriptCall::GetSecondIntResult(int32_t* out) const
{
    if (!m_env || m_results < 2 || !out)
        return false;
    return m_env->ToInt(m_funcIndex + 1, out);
}
