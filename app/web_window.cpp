/*
 * Holds the web page window of this build and the helpers it relies on. The page's callable
 * functions are a fixed table that SIEWindow's constructor registers into an SPageDispatch, which
 * hands out integer identifiers that Invoke later resolves. Page addresses are built from an
 * address plus an escaped query under fixed length limits. Opening an address or file in the
 * user's program goes through a spawned opener whose exit is awaited on a detached thread.
 * SIEWindow only records the view's state; Show, Navigate and Hide keep that state and the game
 * window's enabled flag in step.
 */
#include "app/web_window.h"

#include "platform/window/window.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

constexpr size_t kAddressMax = 512;
constexpr size_t kQueryMax = 256;
constexpr size_t kEscapedMax = 511;
constexpr size_t kFullMax = 2083;

// The page's arguments are ignored; the result is always kPageOk.
int32_t ClosePage(IWebPageHost& host, const std::u16string*, int32_t)
{
    host.ClosePage();
    return kPageOk;
}

// The page's first argument as 8-bit text: each unit's low byte, up to the
// first NUL.
bool FirstArgument(const std::u16string* args, int32_t count, std::string* text)
{
    if (args == nullptr || count < 1)
        return false;
    for (char16_t u : args[0]) {
        if (u == 0)
            break;
        text->push_back(static_cast<char>(u & 0xFF));
    }
    return true;
}

int32_t AccountWriteBack(IWebPageHost& host, const std::u16string* args, int32_t count)
{
    std::string text;
    if (!FirstArgument(args, count, &text))
        return kPageFalse;
    host.CallScriptWithText("Login.WriteAccount", text);
    return kPageOk;
}

int32_t PasswordWriteBack(IWebPageHost& host, const std::u16string* args, int32_t count)
{
    std::string text;
    if (!FirstArgument(args, count, &text))
        return kPageFalse;
    host.CallScriptWithText("Login.WritePassword", text);
    return kPageOk;
}

int32_t Login(IWebPageHost& host, const std::u16string*, int32_t)
{
    host.RunScriptText("Login.ProcessLogin( )");
    return kPageOk;
}

// Widens byte by byte without decoding, so byte 0xE9 becomes U+00E9; used only for the ASCII
// function names.
std::u16string Wide(const char* s)
{
    std::u16string w;
    for (; *s != '\0'; ++s)
        w.push_back(static_cast<unsigned char>(*s));
    return w;
}

// Only the text's characters are lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

const std::vector<SPageFunctionEntry>& SPageFunctions()
{
    static const std::vector<SPageFunctionEntry> table = {
        {"SWinClose", ClosePage},
        {"SAccountWriteBack", AccountWriteBack},
        {"SPasswordWriteBack", PasswordWriteBack},
        {"SLogin", Login},
    };
    return table;
}

SPageDispatch::SPageDispatch() = default;

// A repeated name gets a fresh identifier and its old one is dropped from m_calls. For example,
// the four table entries get 1 to 4; registering "SLogin" again gives 5, and invoking 4 then does
// nothing and answers kPageOk.
void SPageDispatch::Register(const char* name, SPageFunction call)
{
    const std::u16string key = Wide(name);
    auto it = m_ids.find(key);
    if (it != m_ids.end())
        m_calls.erase(it->second);
    const int32_t id = m_nextId++;
    m_ids[key] = id;
    m_calls[id] = call;
}

int32_t SPageDispatch::IdOfName(const std::u16string& name, int32_t* id) const
{
    auto it = m_ids.find(name);
    if (it == m_ids.end()) {
        *id = -1;
        return kPageUnknownName;
    }
    *id = it->second;
    return kPageOk;
}

int32_t SPageDispatch::Invoke(IWebPageHost& host, int32_t id, const std::u16string* args, int32_t count) const
{
    auto it = m_calls.find(id);
    // A null function pointer is treated like an unknown identifier.
    if (it == m_calls.end() || it->second == nullptr)
        return kPageOk;
    return it->second(host, args, count);
}

std::string SEscapeUrlSegment(const std::string& text, bool* fits)
{
    static const char kKeep[] = "-._~!$&'()*+,;=:@";
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // The bound on 0x80 keeps locale-dependent letters above ASCII out, so those bytes are
        // escaped.
        if (std::isalnum(c) && c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c != 0 && std::strchr(kKeep, c) != nullptr) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
        // The limit is checked after each byte. A query of 171 spaces reaches 513 characters and
        // fails, while 170 spaces give exactly 510 and pass.
        if (out.size() > kEscapedMax) {
            if (fits != nullptr)
                *fits = false;
            return {};
        }
    }
    if (fits != nullptr)
        *fits = true;
    return out;
}

bool SIsWebAddress(const std::string& address)
{
    size_t rest = 0;
    if (StartsWithNoCase(address, "http://"))
        rest = 7;
    else if (StartsWithNoCase(address, "https://"))
        rest = 8;
    else
        return false;
    if (address.size() == rest)
        return false;
    // The scheme is checked too, and bytes from 0x80 up pass, so UTF-8 text is allowed.
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

bool SComposeAddress(const std::string& address, const std::string& query, std::string* full)
{
    if (address.size() > kAddressMax || query.size() > kQueryMax)
        return false;
    bool fits = true;
    const std::string escaped = SEscapeUrlSegment(query, &fits);
    if (!fits)
        return false;
    std::string whole = address + escaped;
    if (whole.size() > kFullMax)
        return false;
    *full = std::move(whole);
    return true;
}

bool SSpawnDetached(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return false;
    std::vector<char*> args;
    // The pointers stay valid only while argv lives, which covers the spawn call.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    std::thread([pid] {
        int status = 0;
        // Waiting reaps the child so that it does not remain a zombie; an EINTR interruption
        // retries the wait.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

namespace {
std::string OpenerProgram()
{
    const char* env = std::getenv("ZK_URL_OPENER");
    return env != nullptr && env[0] != '\0' ? env : "xdg-open";
}
} // namespace

bool SOpenWebAddress(const std::string& address)
{
    if (!SIsWebAddress(address))
        return false;
    return SSpawnDetached({OpenerProgram(), address});
}

bool SOpenFileBelow(const std::string& folder, const std::string& path)
{
    if (folder.empty() || path.empty())
        return false;
    char base[PATH_MAX];
    // realpath resolves links and ".." in both the folder and the target before the comparison.
    if (realpath(folder.c_str(), base) == nullptr)
        return false;
    const std::string joined = path[0] == '/' ? path : folder + "/" + path;
    char resolved[PATH_MAX];
    if (realpath(joined.c_str(), resolved) == nullptr)
        return false;
    std::string root = base;
    // The trailing slash stops "/data/a" from matching "/data/ab/file", and the folder itself
    // never matches.
    if (root.back() != '/')
        root.push_back('/');
    const std::string target = resolved;
    if (target.compare(0, root.size(), root) != 0)
        return false;
    struct stat st{};
    // The target must be a regular file, so directories and devices are refused.
    if (stat(resolved, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return SSpawnDetached({OpenerProgram(), target});
}

// ------------------------------------------------------------ page window

SIEWindow::SIEWindow()
{
    for (const SPageFunctionEntry& f : SPageFunctions())
        m_dispatch.Register(f.name, f.call);
}

SIEWindow::~SIEWindow() { Destroy(); }

// The view starts over each time it is created, so nothing from an earlier page or rectangle
// survives a Hide.
bool SIEWindow::Create()
{
    if (m_view.created)
        return true;
    m_view = SWebViewState();
    m_view.created = true;
    // A blank document first, as the browser control needs one.
    m_view.page = "about:blank";
    return true;
}

void SIEWindow::Show(IMainWindow* game)
{
    if (!m_view.created && !Create())
        return;
    m_view.visible = true;
    // Navigation runs before the game window is disabled, and only after visible is set, so the
    // browser hand-off can happen.
    Navigate();
    m_gameEnabled = false;
    if (game != nullptr)
        game->Enable(false);
}

// The query is cleared but the address is kept, so the next Show returns to the same address
// without a query.
void SIEWindow::Hide(IMainWindow* game)
{
    if (!m_view.created)
        return;
    m_gameEnabled = true;
    if (game != nullptr)
        game->Enable(true);
    m_query.clear();
    Destroy();
}

void SIEWindow::Destroy()
{
    if (!m_view.created)
        return;
    m_view = SWebViewState();
}

void SIEWindow::Navigate()
{
    if (!m_view.created)
        return;
    std::string full;
    // With no query, the address is used exactly as set, with no length limit.
    if (m_query.empty())
        full = m_address;
    else if (!SComposeAddress(m_address, m_query, &full))
        return;   // the previous page stays
    m_view.page = full;
    ++m_view.navigations;
    // While hidden, navigation only records the page; the user's browser is never asked.
    if (m_openInBrowser && m_view.visible)
        SOpenWebAddress(full);
}

void SIEWindow::SetAddress(const std::string& address)
{
    m_address = address;
    Navigate();
}

void SIEWindow::SetQuery(const std::string& query)
{
    // A query set before Create is dropped, and setting one does not navigate; Show or SetAddress
    // does.
    if (m_view.created)
        m_query = query;
}

void SIEWindow::Move(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t mainLeft, int32_t mainTop)
{
    if (!m_view.created)
        return;
    // For example, (10, 20, 410, 320) with the main window at (100, 50) places the view at (110,
    // 70), 400 by 300.
    m_view.left = mainLeft + left;
    m_view.top = mainTop + top;
    m_view.width = right - left;
    m_view.height = bottom - top;
}
