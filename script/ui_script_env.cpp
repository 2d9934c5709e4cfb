#include "script/ui_script_env.h"

#include <lua.hpp>

#include <cstring>

IUiScriptEnv::Result SLuaUiScriptEnv::RunText(const char* text, std::string* error)
{
    if (m_lua == nullptr || text == nullptr)
        return kFailed;
    int top = lua_gettop(m_lua);
    // A literal chunk name: an error message never quotes the text.
    bool ok = luaL_loadbuffer(m_lua, text, std::strlen(text), "=ui") == 0 &&
              lua_pcall(m_lua, 0, 0, 0) == 0;
    if (!ok)
        TakeError(error);
    lua_settop(m_lua, top);
    return ok ? kDone : kFailed;
}

IUiScriptEnv::Result SLuaUiScriptEnv::CallFunction(const char* functionPath, const SUiScriptArg* args,
                                                   int32_t count, std::string* error)
{
    if (m_lua == nullptr || functionPath == nullptr || count < 0 || (count > 0 && args == nullptr))
        return kNoFunction;
    int top = lua_gettop(m_lua);
    Result result = kDone;
    if (!PushFunction(functionPath) || !lua_checkstack(m_lua, count + 1)) {
        result = kNoFunction;
    } else {
        for (int32_t i = 0; i < count; ++i) {
            const SUiScriptArg& a = args[i];
            if (a.kind == SUiScriptArg::kInteger)
                lua_pushnumber(m_lua, static_cast<lua_Number>(a.integer));
            else if (a.text == nullptr)
                lua_pushnil(m_lua);
            else
                lua_pushlstring(m_lua, a.text, a.length);
        }
        if (lua_pcall(m_lua, count, 0, 0) != 0) {
            TakeError(error);
            result = kFailed;
        }
    }
    lua_settop(m_lua, top);
    return result;
}

// Pushes the function at a dotted path (lookups through plain tables only,
// so no script code runs while it is found). False when there is none; the
// caller puts the stack back.
bool SLuaUiScriptEnv::PushFunction(const char* path)
{
    std::string name;
    const char* p = path;
    bool first = true;
    while (true) {
        const char* dot = std::strchr(p, '.');
        name.assign(p, dot != nullptr ? static_cast<size_t>(dot - p) : std::strlen(p));
        if (name.empty())
            return false;
        if (first) {
            lua_getglobal(m_lua, name.c_str());
            first = false;
        } else {
            if (!lua_istable(m_lua, -1))
                return false;
            lua_pushlstring(m_lua, name.data(), name.size());
            lua_rawget(m_lua, -2);
            lua_remove(m_lua, -2);
        }
        if (dot == nullptr)
            break;
        p = dot + 1;
    }
    return lua_isfunction(m_lua, -1);
}

void SLuaUiScriptEnv::TakeError(std::string* error)
{
    const char* message = lua_tostring(m_lua, -1);
    if (error != nullptr)
        *error = message != nullptr ? message : "(error object is not a string)";
}
