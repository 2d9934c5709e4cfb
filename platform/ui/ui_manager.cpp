#include "platform/ui/ui_manager.h"

#include <lua.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>

#include "platform/ui/game_configs.h"

namespace {

// The UI's error record and the game-log lines it writes.
class SUiLogger final : public IUiLogger {
public:
    bool HasError() override { return m_error.load(); }
    void LogError(std::ostream* gameLog, const char* text) override
    {
        m_error.store(true);
        if (gameLog == nullptr)
            return;
        std::lock_guard<std::mutex> hold(m_lock);
        std::string line = text != nullptr ? text : "";
        if (!m_secret.empty()) {
            for (size_t pos = line.find(m_secret); pos != std::string::npos;
                 pos = line.find(m_secret, pos + 3))
                line.replace(pos, m_secret.size(), "***");
        }
        *gameLog << "[UI] Error: " << line << '\n';
        gameLog->flush();
    }
    void Clear() override { m_error.store(false); }
    void SetSecret(const char* text) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_secret = text != nullptr ? text : "";
    }

private:
    std::atomic<bool> m_error{false};
    std::mutex m_lock;
    std::string m_secret;
};

SUiLogger g_uiLogger;
SIniConfigStore g_gameConfigs;

std::mutex g_folderLock;
std::string g_folderOverride;

// The UI manager of this build: it draws nothing and is ready as soon as it
// is initialised, but the Lua texts and calls it is given run in the
// client's Lua state exactly as the UI's would.
class SLuaUiManager final : public SZenkarObject<IUiManager> {
public:
    bool Init(std::ostream* gameLog, IUiRenderer* renderer, lua_State* lua, int32_t reserved,
              IGraphic* graphic, IAudio* audio, IPakfileMgr* pakMgr, IUIAppHelper* appHelper) override
    {
        if (lua == nullptr)
            return false;
        m_gameLog = gameLog;
        m_lua = lua;
        m_ready.store(true);
        return true;
    }
    void Resize(int32_t width, int32_t height, int32_t reserved) override {}
    bool SetStandaloneMode(bool standalone) override { return true; }
    bool IsReady() override { return m_ready.load(); }
    void Update(float elapsedSeconds) override {}
    void Render() override {}

    bool DoString(const char* text) override
    {
        if (m_lua == nullptr || text == nullptr)
            return false;
        int top = lua_gettop(m_lua);
        // A literal chunk name: an error message never quotes the text.
        bool ok = luaL_loadbuffer(m_lua, text, std::strlen(text), "=ui") == 0 &&
                  lua_pcall(m_lua, 0, 0, 0) == 0;
        if (!ok)
            ReportLuaError();
        lua_settop(m_lua, top);
        return ok;
    }

    bool CallScript(const char* functionPath, const SUiScriptArg* args, int32_t count) override
    {
        if (m_lua == nullptr || functionPath == nullptr || count < 0 || (count > 0 && args == nullptr))
            return false;
        int top = lua_gettop(m_lua);
        bool ok = PushFunction(functionPath);
        if (ok && !lua_checkstack(m_lua, count + 1))
            ok = false;
        if (ok) {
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
                ReportLuaError();
                ok = false;
            }
        } else {
            GetUiLogger()->LogError(m_gameLog, (std::string("no function ") + functionPath).c_str());
        }
        lua_settop(m_lua, top);
        return ok;
    }

    void OnInput(int32_t kind, int32_t value) override {}
    int32_t OnMouse(int32_t kind, int32_t x, int32_t y) override { return 0; }
    void OnRelayA(int32_t a, int32_t b) override {}
    void OnRelayB(int32_t a, int32_t b) override {}
    void OnRelayC(int32_t a, int32_t b) override {}
    void OnRelayD(int32_t a) override {}
    void OnRelayE(int32_t a) override {}
    void OnFocusLost() override {}
    void Notify(int32_t value) override {}

private:
    ~SLuaUiManager() override = default;

    // Pushes the function at a dotted path (lookups through plain tables
    // only, so no script code runs while it is found). False, with nothing
    // left on the stack beyond the caller's top, when there is none.
    bool PushFunction(const char* path)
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

    void ReportLuaError()
    {
        const char* message = lua_tostring(m_lua, -1);
        GetUiLogger()->LogError(m_gameLog, message != nullptr ? message : "(error object is not a string)");
    }

    std::ostream* m_gameLog = nullptr;
    lua_State* m_lua = nullptr;
    std::atomic<bool> m_ready{false};
};

} // namespace

IUiManager* SCreateUiManager()
{
    return new SLuaUiManager();
}

IGameConfigs* GetGameConfigs()
{
    return &g_gameConfigs;
}

IUiLogger* GetUiLogger()
{
    return &g_uiLogger;
}

void SetGameConfigsFolder(const char* folder)
{
    std::lock_guard<std::mutex> hold(g_folderLock);
    g_folderOverride = folder != nullptr ? folder : "";
}

std::string GetGameConfigsFolder()
{
    {
        std::lock_guard<std::mutex> hold(g_folderLock);
        if (!g_folderOverride.empty())
            return g_folderOverride;
    }
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/zenkar-client";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return std::string(home) + "/.config/zenkar-client";
    return {};
}
