// The web page window: the page's four functions as a table, the external
// object's name lookup, showing and hiding, the query and its limits, page
// texts reaching Lua as data, and handing addresses and files to other
// programs without a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/app_services.h"
#include "tests/app/lua_ui.h"
#include "tests/app/shell_test_host.h"
#include "tests/support/test_support.h"

using zktest::ShellTestHost;

namespace {

// Records each request a page function makes of the host as one line of text, so a test compares
// the whole sequence of calls against an exact list; tests clear `calls` before each call they
// check.
class RecordingPageHost final : public IWebPageHost {
public:
    void ClosePage() override { calls.push_back("close"); }
    void RunScriptText(const char* text) override { calls.push_back(std::string("run ") + text); }
    void CallScriptWithText(const char* function, const std::string& text) override
    {
        calls.push_back(std::string("call ") + function + " " + text);
    }
    std::vector<std::string> calls;
};

// Linear search of the table by exact, case-sensitive name; answers nullptr when no entry matches,
// so the tests pass only names the table holds.
SPageFunction Find(const char* name)
{
    for (const SPageFunctionEntry& f : SPageFunctions())
        if (std::string(f.name) == name)
            return f.call;
    return nullptr;
}

// Waits (bounded) for a file to appear and answers its content.
std::string WaitForFile(const std::string& path)
{
    // Bounded at 500 tries of 10 ms each, about five seconds in all.
    for (int i = 0; i < 500; ++i) {
        struct stat st{};
        if (stat(path.c_str(), &st) == 0 && st.st_size > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return zktest::ReadFile(path);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On timeout the empty text fails any comparison with an expected output.
    return {};
}

// A stand-in for the browser launcher that writes its argument count and
// arguments, one per line, to OUT.
class OpenerScript {
public:
    OpenerScript()
    {
        // The script writes to out.tmp and then renames it to out, so out appears only once it is
        // complete. printf prints the argument count and then each argument on its own line, so
        // "1\nADDRESS\n" means the address arrived as exactly one argument.
        zktest::WriteFile(dir / "opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + dir / "out.tmp" +
                                                 "\"\nmv \"" + dir / "out.tmp" + "\" \"" + dir / "out" + "\"\n");
        chmod((dir / "opener.sh").c_str(), 0700);
        // Overwrites any launcher set in the environment, so the tests expect the opening code to
        // run this script instead.
        setenv("ZK_URL_OPENER", (dir / "opener.sh").c_str(), 1);
    }
    // Unset again so that later tests do not reach a script whose folder is deleted along with
    // `dir`.
    ~OpenerScript() { unsetenv("ZK_URL_OPENER"); }
    std::string Output() { return WaitForFile(dir / "out"); }
    // Checks only whether out exists, without waiting; callers that expect nothing to run wait
    // first.
    bool Ran() { return access((dir / "out").c_str(), F_OK) == 0; }
    zktest::TempDir dir;
};

} // namespace

TEST(PageFunctions, TableAndNameLookup)
{
    // The table's order is part of what is checked: four entries, SWinClose first and SLogin last.
    ASSERT_EQ(SPageFunctions().size(), 4u);
    EXPECT_STREQ(SPageFunctions()[0].name, "SWinClose");
    EXPECT_STREQ(SPageFunctions()[3].name, "SLogin");
    RecordingPageHost host;
    // One UTF-16 text with U+4E2D between "user" and "1"; keeping its low byte 0x2D turns it into
    // "user-1".
    const std::u16string account[] = {u"user\u4E2D1"};
    struct Case {
        const char* name;
        const std::u16string* args;
        int32_t count;
        int32_t result;
        std::vector<std::string> calls;
    };
    // Each case names the function, its arguments and count, the expected result and the exact
    // host calls. A null argument array with a count of 1 and a real array with a count of 0 both
    // give kPageFalse and no call.
    const std::vector<Case> cases = {
        {"SWinClose", nullptr, 0, kPageOk, {"close"}},
        {"SLogin", nullptr, 0, kPageOk, {"run Login.ProcessLogin( )"}},
        // Only the low byte of each unit is kept (U+4E2D gives 0x2D, '-').
        {"SAccountWriteBack", account, 1, kPageOk, {"call Login.WriteAccount user-1"}},
        {"SPasswordWriteBack", account, 1, kPageOk, {"call Login.WritePassword user-1"}},
        {"SAccountWriteBack", nullptr, 1, kPageFalse, {}},
        // No argument at all: nothing is read.
        {"SPasswordWriteBack", account, 0, kPageFalse, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        EXPECT_EQ(Find(c.name)(host, c.args, c.count), c.result);
        EXPECT_EQ(host.calls, c.calls);
    }
    // A text stops at its first NUL.
    const std::u16string withNul[] = {std::u16string(u"ab\0cd", 5)};
    host.calls.clear();
    Find("SAccountWriteBack")(host, withNul, 1);
    EXPECT_EQ(host.calls, std::vector<std::string>{"call Login.WriteAccount ab"});

    // The dispatcher is filled from the same table, so ids come from registration rather than from
    // the table's indices.
    SPageDispatch dispatch;
    for (const SPageFunctionEntry& f : SPageFunctions())
        dispatch.Register(f.name, f.call);
    int32_t id = 0;
    EXPECT_EQ(dispatch.IdOfName(u"SLogin", &id), kPageOk);
    host.calls.clear();
    EXPECT_EQ(dispatch.Invoke(host, id, nullptr, 0), kPageOk);
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(dispatch.IdOfName(u"slogin", &id), kPageUnknownName);   // names match exactly
    // A failed lookup also resets the id to -1.
    EXPECT_EQ(id, -1);
    host.calls.clear();
    // An id that no name maps to answers kPageOk and calls nothing on the host.
    EXPECT_EQ(dispatch.Invoke(host, 12345, nullptr, 0), kPageOk);
    EXPECT_TRUE(host.calls.empty());
}

TEST(WebWindow, CloseFromThePageAndShowAgain)
{
    ShellTestHost h;
    SAppShell shell(h);
    IUIAppHelper* helper = shell.AppHelper();
    helper->NavigateWebWindow("http://127.0.0.1/register");
    helper->ShowWebWindow();
    helper->MoveWebWindow(10, 20, 300, 200);
    EXPECT_TRUE(shell.Web().IsVisible());
    EXPECT_FALSE(shell.Web().GameWindowEnabled());
    EXPECT_FALSE(h.window.IsEnabled());   // the player's input is the page's
    EXPECT_EQ(shell.Web().View().page, "http://127.0.0.1/register");
    EXPECT_EQ(shell.Web().View().width, 300);
    EXPECT_EQ(shell.Web().View().height, 200);
    // Closing from the page removes the window entirely and gives input back to the game window.
    EXPECT_EQ(shell.CallPageFunction("SWinClose", nullptr, 0), kPageOk);
    EXPECT_FALSE(shell.Web().Exists());
    EXPECT_TRUE(shell.Web().GameWindowEnabled());
    EXPECT_TRUE(h.window.IsEnabled());
    EXPECT_EQ(shell.CallPageFunction("NoSuchFunction", nullptr, 0), kPageUnknownName);
    // A fresh page window shows the last address again.
    helper->ShowWebWindow();
    EXPECT_EQ(shell.Web().View().page, "http://127.0.0.1/register");
    // Only the address survives the close; the fresh window starts with no size until it is moved
    // again.
    EXPECT_EQ(shell.Web().View().width, 0);
}

// The game window takes no input while a page shows, in both thread modes
// (the services post the show and hide to the main thread in the second).
TEST(WebWindow, GameWindowIsDisabledWhileAPageShows)
{
    // In the multi-thread mode the show and hide arrive as posted messages, which `run` hands to
    // HandleMessage as the main thread would.
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        ShellTestHost h;
        h.multiThread = multi;
        SAppShell shell(h);
        IUIAppHelper* helper = shell.AppHelper();
        auto run = [&] {
            int64_t result = 0;
            for (const SWindowMessage& m : h.TakePosted())
                shell.HandleMessage(m.message, m.wParam, m.lParam, m.data.get(), &result);
        };
        auto enables = [&] {
            std::vector<std::string> out;
            // rfind(prefix, 0) == 0 is a prefix test: only the window's Enable calls are kept.
            for (const std::string& c : h.window.Calls())
                if (c.rfind("Enable ", 0) == 0)
                    out.push_back(c);
            return out;
        };
        helper->HideWebWindow();   // no page: nothing to give back
        run();
        EXPECT_TRUE(enables().empty());
        helper->NavigateWebWindow("http://127.0.0.1/news");
        helper->ShowWebWindow();
        run();
        EXPECT_FALSE(h.window.IsEnabled());
        helper->HideWebWindow();
        run();
        EXPECT_TRUE(h.window.IsEnabled());
        helper->ShowWebWindow();
        run();
        EXPECT_FALSE(h.window.IsEnabled());
        EXPECT_EQ(shell.CallPageFunction("SWinClose", nullptr, 0), kPageOk);
        EXPECT_TRUE(h.window.IsEnabled());
        // Exactly four toggles: the first hide, with no page, added none.
        EXPECT_EQ(enables(), (std::vector<std::string>{"Enable 0", "Enable 1", "Enable 0", "Enable 1"}));
    }
}

TEST(WebWindow, PlacedRelativeToTheMainWindowsOuterRectangle)
{
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        ShellTestHost h;
        h.multiThread = multi;
        SAppShell shell(h);
        // With the outer rectangle at (445, 121), the page's offset (10, 20) gives 455 and 141,
        // counted from that rectangle's corner.
        h.window.Move(445, 121, 1030, 797, true);   // a centred, framed window
        IUIAppHelper* helper = shell.AppHelper();
        helper->ShowWebWindow();
        helper->MoveWebWindow(10, 20, 300, 200);
        int64_t result = 0;
        for (const SWindowMessage& m : h.TakePosted())
            shell.HandleMessage(m.message, m.wParam, m.lParam, m.data.get(), &result);
        EXPECT_EQ(shell.Web().View().left, 455);
        EXPECT_EQ(shell.Web().View().top, 141);
        EXPECT_EQ(shell.Web().View().width, 300);
        EXPECT_EQ(shell.Web().View().height, 200);
    }
}

TEST(WebWindow, QueryRulesAndLimits)
{
    ShellTestHost h;
    SAppShell shell(h);
    IUIAppHelper* helper = shell.AppHelper();
    // Ignored while no page window exists: the query is empty at the show.
    helper->SetWebWindowQuery("ignored");
    helper->NavigateWebWindow("http://127.0.0.1/p?");
    helper->ShowWebWindow();
    EXPECT_EQ(shell.Web().View().page, "http://127.0.0.1/p?");
    // Space becomes %20 and '/' becomes %2F, while '&' and '=' are kept, so the query's own
    // structure survives.
    helper->SetWebWindowQuery("a b/c&d=1");
    EXPECT_EQ(shell.Web().View().page, "http://127.0.0.1/p?");   // not until the next navigation
    helper->NavigateWebWindow("http://127.0.0.1/p?");
    EXPECT_EQ(shell.Web().View().page, "http://127.0.0.1/p?a%20b%2Fc&d=1");
    // A query of 257 characters: nothing happens, the previous page stays.
    helper->SetWebWindowQuery(std::string(257, 'q').c_str());
    helper->NavigateWebWindow("http://127.0.0.1/other");
    EXPECT_EQ(shell.Web().View().page, "http://127.0.0.1/p?a%20b%2Fc&d=1");
    // Hidden: the query is cleared.
    helper->HideWebWindow();
    helper->ShowWebWindow();
    // After a hide and show the query is empty, and the page is the last address navigated to.
    EXPECT_EQ(shell.Web().Query(), "");
    EXPECT_EQ(shell.Web().View().page, "http://127.0.0.1/other");
    // A full window gets the overlay while the page shows.
    h.fullWindow = true;
    h.log.Clear();
    helper->HideWebWindow();
    helper->ShowWebWindow();
    // In a full window, each hide and show of the page switches the overlay off and then on.
    EXPECT_EQ(h.log.Named("IGraphic::SetOverlayWindow"),
              (std::vector<std::string>{"IGraphic::SetOverlayWindow(false)", "IGraphic::SetOverlayWindow(true)"}));
}

TEST(WebWindow, PageTextsReachLuaAsData)
{
    // The texts hold a quote, a long-bracket close, a newline and a quote-paren-newline; if any of
    // them ran as Lua code, os.exit would end the test program, so reaching the checks shows they
    // stayed data.
    const std::vector<std::u16string> texts = {u"a\"b", u"x]]..os.exit(3)..[[y", u"one\ntwo", u"\")\nos.exit(4)--"};
    for (bool multi : {false, true}) {
        for (const std::u16string& text : texts) {
            SCOPED_TRACE(multi);
            zktest::LuaUi lua;
            ASSERT_TRUE(lua.Run("Login = {} "
                                "function Login.WriteAccount(s) account = s end "
                                "function Login.WritePassword(s) password = s end "
                                "function Login.ProcessLogin() started = 'yes' end"));
            ShellTestHost h;
            h.realUi = lua.ui();
            h.multiThread = multi;
            SAppShell shell(h);
            shell.CallPageFunction("SAccountWriteBack", &text, 1);
            shell.CallPageFunction("SPasswordWriteBack", &text, 1);
            shell.CallPageFunction("SLogin", nullptr, 0);
            for (SInputRecord& r : h.TakeRecords()) {
                // The shell's own records first; a plain script text is the
                // application's record 18 handler's (it runs the text).
                if (!shell.HandleInput(r) && r.type == kInputScriptText && r.text != nullptr)
                    lua.ui()->DoString(r.text->c_str());
            }
            // Built by the same low-byte rule as the table test, so U+0022 stays '"' and the
            // newline stays a newline.
            std::string expected;
            for (char16_t u : text)
                expected.push_back(static_cast<char>(u & 0xFF));
            EXPECT_EQ(lua.Global("account"), expected);
            EXPECT_EQ(lua.Global("password"), expected);
            EXPECT_EQ(lua.Global("started"), "yes");
        }
    }
}

// ------------------------------------------------------------ other programs

TEST(OpenAddress, OnlyWebAddressesAsOneArgument)
{
    struct Case {
        const char* address;
        bool web;
    };
    // Refused: an empty https host, non-web schemes, a leading option, and any space or newline
    // inside the address. The scheme is matched without regard to case.
    const Case cases[] = {
        {"http://127.0.0.1/a", true},   {"HTTPS://127.0.0.1/", true}, {"https://", false},
        {"file:///etc/passwd", false},  {"javascript:alert(1)", false}, {"-x http://a/", false},
        {"http://a/ b", false},         {"http://a/\nb", false},        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(SIsWebAddress(c.address), c.web);
    }
    OpenerScript opener;
    // The address carries `;`, `${IFS}` and `$(...)`; the output shows it arrived unchanged as a
    // single argument, and the absent pwned file shows no shell ran it.
    const std::string address = "http://127.0.0.1/a;touch${IFS}" + opener.dir / "pwned" + "&b=$(id)";
    ASSERT_TRUE(SOpenWebAddress(address));
    EXPECT_EQ(opener.Output(), "1\n" + address + "\n");
    EXPECT_NE(access((opener.dir / "pwned").c_str(), F_OK), 0);
    EXPECT_FALSE(SOpenWebAddress("file:///etc/passwd"));
}

TEST(OpenAddress, OpenUrlEscapesTheQueryAndKeepsTheLimits)
{
    OpenerScript opener;
    ShellTestHost h;
    SAppShell shell(h);
    shell.AppHelper()->OpenUrl("http://127.0.0.1/pay?", "user=a b;c");
    // The space in the query is escaped, while ';' and '=' are kept.
    EXPECT_EQ(opener.Output(), "1\nhttp://127.0.0.1/pay?user=a%20b;c\n");
    // EscapeUrl escapes '/', ' ' and '%' itself, so an existing escape such as %25 cannot be read
    // twice.
    EXPECT_EQ(shell.AppHelper()->EscapeUrl("a/b c%"), "a%2Fb%20c%25");
    // Nothing opens for a 257-character query, a missing query or a
    // non-web address.
    unlink((opener.dir / "out").c_str());
    shell.AppHelper()->OpenUrl("http://127.0.0.1/", std::string(257, 'q').c_str());
    shell.AppHelper()->OpenUrl("http://127.0.0.1/", nullptr);
    shell.AppHelper()->OpenUrl("ftp://127.0.0.1/", "");
    // Gives any launch time to write its output before the check that none ran.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(opener.Ran());
}

TEST(OpenFile, OnlyFilesBelowTheProgramFolder)
{
    OpenerScript opener;
    zktest::TempDir program;
    zktest::TempDir outside;
    zktest::WriteFile(program / "docs/readme.txt", "x");
    zktest::WriteFile(outside / "secret.txt", "x");
    // One link points to a file outside the program folder, and one makes out a path to the
    // outside folder itself.
    ASSERT_EQ(symlink((outside / "secret.txt").c_str(), (program / "docs/link.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), (program / "out").c_str()), 0);
    ShellTestHost h;
    h.programFolder = program.path();
    SAppShell shell(h);
    // Refused: a climb out through "..", an absolute outside path, a symlinked file, a path
    // through a symlinked folder, a folder, a missing file and the empty path.
    const std::vector<std::string> refused = {
        "../" + outside.path().substr(outside.path().rfind('/') + 1) + "/secret.txt",
        outside / "secret.txt", "docs/link.txt", "out/secret.txt", "docs", "docs/missing.txt", "",
    };
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(SOpenFileBelow(program.path(), path));
    }
    shell.AppHelper()->OpenFile("docs/readme.txt");
    // The launcher receives the file's absolute path below the program folder, as one argument.
    EXPECT_EQ(opener.Output(), "1\n" + program / "docs/readme.txt" + "\n");
}
