#pragma once
#include <lua.hpp>

#include <memory>
#include <string>

#include "platform/ui/ui_manager.h"
#include "script/ui_script_env.h"

// The UI manager of this build over a fresh Lua state, for tests that check
// what reaches the scripts.
namespace zktest {

class LuaUi {
public:
    LuaUi() : m_lua(luaL_newstate()), m_script(m_lua)
    {
        luaL_openlibs(m_lua);
        m_ui = SCreateUiManager();
        m_ui->Init(nullptr, nullptr, &m_script, 0, nullptr, nullptr, nullptr, nullptr);
    }
    ~LuaUi()
    {
        m_ui->Release();
        lua_close(m_lua);
    }
    LuaUi(const LuaUi&) = delete;
    LuaUi& operator=(const LuaUi&) = delete;

    IUiManager* ui() { return m_ui; }
    bool Run(const char* text) { return m_ui->DoString(text); }
    // A global string (empty and false when it is not a string).
    std::string Global(const char* name, bool* isString = nullptr)
    {
        lua_getglobal(m_lua, name);
        size_t n = 0;
        const char* s = lua_type(m_lua, -1) == LUA_TSTRING ? lua_tolstring(m_lua, -1, &n) : nullptr;
        std::string out = s != nullptr ? std::string(s, n) : std::string();
        if (isString != nullptr)
            *isString = s != nullptr;
        lua_pop(m_lua, 1);
        return out;
    }

private:
    lua_State* m_lua;
    SLuaUiScriptEnv m_script;
    IUiManager* m_ui = nullptr;
};

} // namespace zktest
