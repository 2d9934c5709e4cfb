#include "platform/ui/ui_manager.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "platform/ui/game_configs.h"
#include "platform/ui/ui_app_helper.h"
#include "platform/ui/ui_rich_text.h"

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

// The Lua name under which the scripts fill a window with rich text:
// UIRichText.SetText(window, markup) reads the markup into the window's
// rich text, lays it out and answers the lines laid out and the text's width
// and height in pixels.
constexpr const char* kSetRichTextPath = "UIRichText.SetText";
// The application's quit request, as the UI's own quit dialog makes it:
// UIApp.Quit(). The window's close only asks the scripts (MainUI.OnClose);
// they decide whether to quit.
constexpr const char* kQuitPath = "UIApp.Quit";

// The UI manager of this build: it shows nothing and is ready as soon as it
// is initialised, but the Lua texts and calls it is given run in the
// client's Lua state (through the script environment) exactly as the UI's
// would, and the windows the scripts fill with rich text have it laid out
// and drawn through the UI's text painter.
class SLuaUiManager final : public SZenkarObject<IUiManager> {
public:
    explicit SLuaUiManager(IUiRichTextFactory* richText) : m_richTextFactory(richText) {}

    bool Init(std::ostream* gameLog, IUiRenderer* renderer, IUiScriptEnv* script, int32_t reserved,
              IGraphic* graphic, IAudio* audio, IPakfileMgr* pakMgr, IUIAppHelper* appHelper) override
    {
        if (script == nullptr)
            return false;
        if (m_script != nullptr) {
            m_script->WithdrawFunction(kSetRichTextPath, &m_setRichText);
            m_script->WithdrawFunction(kQuitPath, &m_quit);
        }
        m_gameLog = gameLog;
        m_script = script;
        m_appHelper = appHelper;
        m_script->PublishFunction(kSetRichTextPath, &m_setRichText);
        m_script->PublishFunction(kQuitPath, &m_quit);
        m_ready.store(true);
        return true;
    }
    void Resize(int32_t width, int32_t height, int32_t reserved) override {}
    bool SetStandaloneMode(bool standalone) override { return true; }
    bool IsReady() override { return m_ready.load(); }
    void Update(float elapsedSeconds) override {}
    void Render() override
    {
        // The windows have no place of their own in this UI: each draws at
        // the origin, laying out again first when its text changed.
        for (auto& [name, text] : m_richTexts)
            text->Render(0, 0, 1.0f);
    }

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
    // UIRichText.SetText(window, markup).
    class SetRichText final : public IUiScriptFunction {
        // The reason names the function; appended piece by piece, as GCC 12
        // at -O2 takes a whole-string concatenation for an overflow.
        static void Refuse(std::string* error, const char* why)
        {
            error->assign(kSetRichTextPath);
            error->append(": ");
            error->append(why);
        }

    public:
        explicit SetRichText(SLuaUiManager& ui) : m_ui(ui) {}
        int32_t Call(const SUiScriptArg* args, int32_t count, int64_t* results, std::string* error) override
        {
            const bool texts = count >= 2 && args[0].kind == SUiScriptArg::kString && args[0].text != nullptr &&
                               args[0].length > 0 && args[1].kind == SUiScriptArg::kString &&
                               args[1].text != nullptr;
            if (!texts) {
                Refuse(error, "a window name and a markup text expected");
                return -1;
            }
            if (m_ui.m_richTextFactory == nullptr) {
                Refuse(error, "this UI has no rich text");
                return -1;
            }
            std::unique_ptr<IUiRichText>& text = m_ui.m_richTexts[std::string(args[0].text, args[0].length)];
            if (!text)
                text = m_ui.m_richTextFactory->Create(&m_ui.m_painter);
            if (!text) {
                Refuse(error, "no rich text made for the window");
                return -1;
            }
            // The markup stops at a NUL byte, as any C text does.
            const SUiRichTextLayout laid = text->SetMarkup(std::string(args[1].text, args[1].length).c_str());
            results[0] = laid.lines;
            results[1] = laid.width;
            results[2] = laid.height;
            return 3;
        }

    private:
        SLuaUiManager& m_ui;
    };

    // UIApp.Quit().
    class QuitApp final : public IUiScriptFunction {
    public:
        explicit QuitApp(SLuaUiManager& ui) : m_ui(ui) {}
        int32_t Call(const SUiScriptArg*, int32_t, int64_t*, std::string* error) override
        {
            if (m_ui.m_appHelper == nullptr) {
                error->assign(kQuitPath);
                error->append(": this UI has no application to quit");
                return -1;
            }
            m_ui.m_appHelper->Quit();
            return 0;
        }

    private:
        SLuaUiManager& m_ui;
    };

    ~SLuaUiManager() override
    {
        if (m_script != nullptr) {
            m_script->WithdrawFunction(kSetRichTextPath, &m_setRichText);
            m_script->WithdrawFunction(kQuitPath, &m_quit);
        }
    }

    std::ostream* m_gameLog = nullptr;
    IUiScriptEnv* m_script = nullptr;
    std::atomic<bool> m_ready{false};
    IUiRichTextFactory* m_richTextFactory;
    SUiCellPainter m_painter;
    SetRichText m_setRichText{*this};
    IUIAppHelper* m_appHelper = nullptr;
    QuitApp m_quit{*this};
    // Each window's rich text, by the window's name.
    std::map<std::string, std::unique_ptr<IUiRichText>> m_richTexts;
};

} // namespace

IUiManager* SCreateUiManager(IUiRichTextFactory* richText)
{
    return new SLuaUiManager(richText);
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
