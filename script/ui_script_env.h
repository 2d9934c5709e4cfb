#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/ui_manager.h"

struct lua_State;

// The UI manager's script environment over a Lua state (the client's): texts
// run under the chunk name "=ui" and functions are found through plain
// tables, so no script code runs while a path is looked up. The state stays
// the caller's; a null state runs nothing.
class SLuaUiScriptEnv final : public IUiScriptEnv {
public:
    explicit SLuaUiScriptEnv(lua_State* lua = nullptr) : m_lua(lua) {}
    void SetLuaState(lua_State* lua) { m_lua = lua; }
    lua_State* GetLuaState() const { return m_lua; }

    Result RunText(const char* text, std::string* error) override;
    Result CallFunction(const char* functionPath, const SUiScriptArg* args, int32_t count,
                        std::string* error) override;
    bool PublishFunction(const char* path, IUiScriptFunction* function) override;
    void WithdrawFunction(const char* path, IUiScriptFunction* function) override;

private:
    bool PushFunction(const char* path);
    void TakeError(std::string* error);

    lua_State* m_lua = nullptr;
};
