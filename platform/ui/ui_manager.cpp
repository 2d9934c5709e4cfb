#include "platform/ui/ui_manager.h"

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
// client's Lua state (through the script environment) exactly as the UI's
// would.
class SLuaUiManager final : public SZenkarObject<IUiManager> {
public:
    bool Init(std::ostream* gameLog, IUiRenderer* renderer, IUiScriptEnv* script, int32_t reserved,
              IGraphic* graphic, IAudio* audio, IPakfileMgr* pakMgr, IUIAppHelper* appHelper) override
    {
        if (script == nullptr)
            return false;
        m_gameLog = gameLog;
        m_script = script;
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
        if (m_script == nullptr || text == nullptr)
            return false;
        std::string error;
        if (m_script->RunText(text, &error) == IUiScriptEnv::kDone)
            return true;
        GetUiLogger()->LogError(m_gameLog, error.c_str());
        return false;
    }

    bool CallScript(const char* functionPath, const SUiScriptArg* args, int32_t count) override
    {
        if (m_script == nullptr || functionPath == nullptr || count < 0 || (count > 0 && args == nullptr))
            return false;
        std::string error;
        switch (m_script->CallFunction(functionPath, args, count, &error)) {
        case IUiScriptEnv::kDone:
            return true;
        case IUiScriptEnv::kNoFunction:
            GetUiLogger()->LogError(m_gameLog, (std::string("no function ") + functionPath).c_str());
            return false;
        case IUiScriptEnv::kFailed:
            break;
        }
        GetUiLogger()->LogError(m_gameLog, error.c_str());
        return false;
    }

    // Keys and characters go to the UI scripts' handler
    // UiEvent.OnInput(kind, value); a UI without one takes none.
    void OnInput(int32_t kind, int32_t value) override
    {
        if (m_script == nullptr)
            return;
        const SUiScriptArg args[] = {SUiScriptArg::Integer(kind), SUiScriptArg::Integer(value)};
        std::string error;
        if (m_script->CallFunction("UiEvent.OnInput", args, 2, &error) == IUiScriptEnv::kFailed)
            GetUiLogger()->LogError(m_gameLog, error.c_str());
    }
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

    std::ostream* m_gameLog = nullptr;
    IUiScriptEnv* m_script = nullptr;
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
