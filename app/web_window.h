#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IMainWindow;

// The web page window. There is no browser control in this build: the page
// window is a web view that records the page it shows, its rectangle and
// whether it is shown (and can hand an http or https address to the user's
// own browser). The four functions a page may call ("SWinClose",
// "SAccountWriteBack", "SPasswordWriteBack", "SLogin") are a plain table
// with a name lookup in the form the page's external object answers it.
//
// Texts a page hands over reach the login scripts as Lua string arguments,
// never as part of Lua source.

// Results in the form the page sees them.
inline constexpr int32_t kPageOk = 0;
inline constexpr int32_t kPageFalse = 1;
inline constexpr int32_t kPageUnknownName = static_cast<int32_t>(0x80020006u);

// What the page functions act on.
class IWebPageHost {
public:
    // Hides and closes the page window.
    virtual void ClosePage() = 0;
    // Runs a fixed Lua text of the program.
    virtual void RunScriptText(const char* text) = 0;
    // Calls the Lua function at a dotted path with one string argument.
    virtual void CallScriptWithText(const char* function, const std::string& text) = 0;

protected:
    ~IWebPageHost() = default;
};

using SPageFunction = int32_t (*)(IWebPageHost& host, const std::u16string* args, int32_t count);

struct SPageFunctionEntry {
    const char* name;
    SPageFunction call;
};

// The four functions in their registration order.
const std::vector<SPageFunctionEntry>& SPageFunctions();

// The page's external object: names to identifiers to functions.
class SPageDispatch {
public:
    SPageDispatch();
    // The identifier of a name (exact match): kPageOk, or kPageUnknownName
    // with the identifier -1.
    int32_t IdOfName(const std::u16string& name, int32_t* id) const;
    // An unknown identifier succeeds and does nothing.
    int32_t Invoke(IWebPageHost& host, int32_t id, const std::u16string* args, int32_t count) const;
    // Registering a name again replaces its entry.
    void Register(const char* name, SPageFunction call);

private:
    std::map<std::u16string, int32_t> m_ids;
    std::map<int32_t, SPageFunction> m_calls;
    int32_t m_nextId = 1;
};

// Escapes a text as one segment of an address: letters, digits and
// "-._~!$&'()*+,;=:@" stay, every other byte becomes %XX. Empty when the
// result would exceed 511 characters.
std::string SEscapeUrlSegment(const std::string& text, bool* fits = nullptr);

// True for an absolute http or https address without blanks or control
// characters.
bool SIsWebAddress(const std::string& address);

// The address with its escaped query, following the length limits (address
// at most 512, query at most 256, escaped query at most 511, the whole at
// most 2,083 characters). False when a limit is passed.
bool SComposeAddress(const std::string& address, const std::string& query, std::string* full);

// Starts `program` with the arguments as they are (posix_spawnp, no shell);
// the child is reaped in the background. False when it cannot start.
bool SSpawnDetached(const std::vector<std::string>& argv);

// Hands a web address to the user's browser ("xdg-open", or $ZK_URL_OPENER):
// only http and https addresses, passed as one argument.
bool SOpenWebAddress(const std::string& address);
// Opens a file with the user's program for it, only when the path (relative
// to `folder` unless absolute) names an existing regular file below
// `folder` once links are resolved.
bool SOpenFileBelow(const std::string& folder, const std::string& path);

// The web view of this build.
struct SWebViewState {
    bool created = false;
    bool visible = false;
    std::string page;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t navigations = 0;
};

class SIEWindow {
public:
    SIEWindow();
    ~SIEWindow();

    bool Create();
    // Shows the page and disables the game window (when given) so that the
    // player's input reaches only the page; Hide enables it again.
    void Show(IMainWindow* game = nullptr);
    void Hide(IMainWindow* game = nullptr);
    void Destroy();
    void Navigate();
    void SetAddress(const std::string& address);
    void SetQuery(const std::string& query);
    // Relative to the main window's outer rectangle at (mainLeft, mainTop).
    void Move(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t mainLeft = 0, int32_t mainTop = 0);

    bool Exists() const { return m_view.created; }
    bool IsVisible() const { return m_view.created && m_view.visible; }
    const std::string& Address() const { return m_address; }
    const std::string& Query() const { return m_query; }
    const SWebViewState& View() const { return m_view; }
    // False while a page shows (the game window takes no input then).
    bool GameWindowEnabled() const { return m_gameEnabled; }
    const SPageDispatch& Dispatch() const { return m_dispatch; }
    // When set, every page shown is also handed to the user's browser.
    void SetOpenInBrowser(bool open) { m_openInBrowser = open; }

private:
    SWebViewState m_view;
    std::string m_address;
    std::string m_query;
    bool m_gameEnabled = true;
    bool m_openInBrowser = false;
    SPageDispatch m_dispatch;
};
