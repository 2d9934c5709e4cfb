// The UI manager stand-in (Lua texts and calls in the client's Lua state),
// the UI logger and the INI settings store.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include <lua.hpp>

#include <memory>
#include <sstream>

#include "platform/ui/game_configs.h"
#include "platform/ui/ui_manager.h"
#include "script/ui_script_env.h"
#include "tests/support/test_support.h"

namespace {

// Deleter for the unique_ptr that owns the Lua state, so lua_close runs when the fixture is
// destroyed.
struct LuaCloser {
    void operator()(lua_State* L) const { lua_close(L); }
};

// Each test gets a fresh Lua state with the standard libraries, a script environment over it, and
// a UI manager without a factory that is initialised on that environment and logs into an
// in-memory stream. Members are built in declaration order, so L must stay declared before script,
// which takes L.get().
class UiManagerTest : public ::testing::Test {
protected:
    // The logger is reached through GetUiLogger and not owned by the fixture. Its error flag and
    // secret are reset here, and cleared again in TearDown, so one test's errors or secret do not
    // leak into the next. An Init refusal stops the test before its body runs.
    void SetUp() override
    {
        GetUiLogger()->Clear();
        GetUiLogger()->SetSecret(nullptr);
        luaL_openlibs(L.get());
        ASSERT_TRUE(ui->Init(&log, nullptr, &script, 0, nullptr, nullptr, nullptr, nullptr));
    }
    void TearDown() override { GetUiLogger()->Clear(); }

    // Reads a global through lua_tolstring with its length, so a text with an embedded NUL comes
    // back whole and a number comes back as its text. Anything else gives "<nil>". It pops what it
    // pushed, so the stack checks in the tests stay exact.
    std::string Global(const char* name)
    {
        lua_getglobal(L.get(), name);
        size_t n = 0;
        const char* s = lua_tolstring(L.get(), -1, &n);
        std::string out = s ? std::string(s, n) : "<nil>";
        lua_pop(L.get(), 1);
        return out;
    }

    std::unique_ptr<lua_State, LuaCloser> L{luaL_newstate()};
    SLuaUiScriptEnv script{L.get()};
    std::ostringstream log;
    SSmtPtr<IUiManager> ui{SCreateUiManager()};
};

// Runs without the fixture. A manager never initialised is not ready, and an Init with every
// argument null fails and leaves it not ready.
TEST(UiManager, ReadyOnlyOnceInitialisedWithALuaState)
{
    SSmtPtr<IUiManager> ui(SCreateUiManager());
    EXPECT_FALSE(ui->IsReady());
    EXPECT_FALSE(ui->Init(nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(ui->IsReady());
    EXPECT_FALSE(ui->DoString("x = 1"));   // no state: nothing runs
}

TEST_F(UiManagerTest, DoStringRunsInTheClientsStateAndKeepsTheStack)
{
    lua_pushinteger(L.get(), 99);   // the caller's own value stays put
    EXPECT_TRUE(ui->DoString("answer = 'from ui'"));
    EXPECT_EQ(Global("answer"), "from ui");
    EXPECT_EQ(lua_gettop(L.get()), 1);
    EXPECT_FALSE(GetUiLogger()->HasError());

    EXPECT_FALSE(ui->DoString("error('boom')"));
    EXPECT_FALSE(ui->DoString("this is not lua"));
    EXPECT_EQ(lua_gettop(L.get()), 1);
    EXPECT_TRUE(GetUiLogger()->HasError());
    EXPECT_NE(log.str().find("[UI] Error: ui:1: boom"), std::string::npos) << log.str();
}

// SetSecret gives the logger a text to mask. The second call builds the secret only at run time by
// concatenation, so it appears in the error message but not in the source; the check shows it
// replaced by "***". The first call does not compile, and its source text must not reach the log
// either.
TEST_F(UiManagerTest, ErrorLinesNeverQuoteTheTextOrTheSecret)
{
    GetUiLogger()->SetSecret("pa'ss");
    // The launch values pasted into source break it; the error must not
    // carry the password into the game log.
    EXPECT_FALSE(ui->DoString("Login.SetAutoLogin('acc','pa'ss')"));
    EXPECT_FALSE(ui->DoString("error('bad pa' .. \"'ss here\")"));
    EXPECT_EQ(log.str().find("pa'ss"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("bad *** here"), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find("SetAutoLogin('acc'"), std::string::npos) << log.str();
}

// Each case would break Lua source if spliced into it: a quote, a long-bracket close, line breaks,
// a 300-character text, an embedded NUL and the empty text. Passed as arguments, each must arrive
// byte for byte. The integer reads back as "-7" through Global's string conversion.
TEST_F(UiManagerTest, CallScriptPassesTextsByteForByte)
{
    ASSERT_TRUE(ui->DoString("Login = {} function Login.Set(a, b, c) got_a, got_b, got_c = a, b, c end"));
    const std::string cases[] = {
        "it's",
        "]] .. os.exit() .. [[",
        "line one\nline two\r\n",
        std::string(300, 'u') + "/end",
        std::string("nul\0inside", 10),
        "",
    };
    for (const std::string& text : cases) {
        SUiScriptArg args[3] = {SUiScriptArg::String(text), SUiScriptArg::Integer(-7),
                                SUiScriptArg::String("second")};
        ASSERT_TRUE(ui->CallScript("Login.Set", args, 3));
        EXPECT_EQ(Global("got_a"), text);
        EXPECT_EQ(Global("got_b"), "-7");
        EXPECT_EQ(Global("got_c"), "second");
    }
    EXPECT_EQ(lua_gettop(L.get()), 0);
    EXPECT_FALSE(GetUiLogger()->HasError());
}

// A call fails when the function is missing, when the path names a non-function, goes through a
// non-table, or is empty or has an empty part. A function that raises also fails the call. The
// argument text never appears in the log, and the stack ends empty.
TEST_F(UiManagerTest, CallScriptFailsOnMissingFunctionsAndErrorsWithoutLoggingArguments)
{
    ASSERT_TRUE(ui->DoString("T = {notfn = 1} function Fails(x) error('failed') end"));
    SUiScriptArg secret = SUiScriptArg::String("hunter2");
    for (const char* path : {"Missing", "T.notfn", "T.x.y", "Nothing.At.All", "", ".", "T."})
        EXPECT_FALSE(ui->CallScript(path, &secret, 1)) << path;
    EXPECT_FALSE(ui->CallScript("Fails", &secret, 1));
    EXPECT_EQ(lua_gettop(L.get()), 0);
    EXPECT_TRUE(GetUiLogger()->HasError());
    EXPECT_EQ(log.str().find("hunter2"), std::string::npos) << log.str();
}

// ---------------------------------------------------------------------------

TEST(IniConfigStore, AwkwardTextsSurviveASaveAndAReopen)
{
    zktest::TempDir dir;
    const std::string longText(5000, 'x');
    struct Entry { std::string section, key, value; };
    // These entries target INI syntax: brackets in a section name, '=' in a key and a value,
    // surrounding spaces, leading ';' and '#', line breaks, backslashes, a 5000-character value
    // and an empty one. Each must read back equal after a save and a fresh Open.
    const Entry entries[] = {
        {"GameConfigs", "Plain", "value"},
        {"Odd]Section[", "key=with=equals", "a=b"},
        {"LoginInfo", "Account", "  padded  "},
        {"LoginInfo", ";comment-like", "#also"},
        {"Text", "Lines", "one\ntwo\r\nthree"},
        {"Text", "Backslash", "C:\\x41\\path\\"},
        {"Text", "Long", longText},
        {"Text", "Empty", ""},
    };
    {
        // The writing store is scoped, so the second store's values can only come from the file.
        // The path is the folder joined with the name plus ".ini".
        SIniConfigStore store;
        store.Open("common_configs", dir.path().c_str(), 0);
        for (const Entry& e : entries)
            store.SetString(e.section.c_str(), e.key.c_str(), e.value.c_str());
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(store.FilePath(), dir / "common_configs.ini");
    }
    SIniConfigStore reopened;
    reopened.Open("common_configs", dir.path().c_str(), 0);
    for (const Entry& e : entries)
        EXPECT_EQ(reopened.GetString(e.section.c_str(), e.key.c_str(), "<none>"), e.value) << e.key;
    EXPECT_EQ(reopened.GetString("Text", "Absent", "<none>"), "<none>");
}

TEST(IniConfigStore, ValuesOfEachKindAndTheirDefaults)
{
    SIniConfigStore store;
    // Parse takes text directly with CRLF line ends. The line starting with ';' is ignored, so
    // FullWindow keeps "true". The line without '=' is skipped without disturbing the keys around
    // it.
    store.Parse("[GameConfigs]\r\nFullWindow=true\r\nHideLogin=0\r\nWndWidth=1024\r\n"
                "Quality=high\r\nBig=99999999999\r\n; FullWindow=0\r\nNotAKeyLine\r\n");
    EXPECT_TRUE(store.GetBool("GameConfigs", "FullWindow", false));
    EXPECT_FALSE(store.GetBool("GameConfigs", "HideLogin", true));
    EXPECT_EQ(store.GetValue("GameConfigs", "WndWidth", 0), 1024);
    EXPECT_EQ(store.GetInt("GameConfigs", "Quality", -1), -1);   // not a number: the default
    EXPECT_EQ(store.GetInt("GameConfigs", "Big", -1), -1);       // out of range: the default
    EXPECT_TRUE(store.GetBool("GameConfigs", "Quality", true));
    EXPECT_EQ(store.GetInt("Nowhere", "WndWidth", 5), 5);

    store.SetInt("GameConfigs", "DisplayQuality", -3);
    store.SetBool("GameConfigs", "FullWindow", false);
    store.SetValue("GameConfigs", "WndHeight", 768);
    store.SetInt(nullptr, "x", 1);   // nothing
    store.SetString("S", nullptr, "x");
    EXPECT_EQ(store.GetInt("GameConfigs", "DisplayQuality", 0), -3);
    EXPECT_FALSE(store.GetBool("GameConfigs", "FullWindow", true));
    EXPECT_EQ(store.GetInt("GameConfigs", "WndHeight", 0), 768);
    // SetBool(false) stores the text "0", the same form that HideLogin=0 reads back as false.
    EXPECT_EQ(store.GetString("GameConfigs", "FullWindow", ""), "0");
}

// Save returns false until an Open has set a path. The names below are empty, climb out, start
// with a dot or hold a separator. Each leaves FilePath empty, so Save keeps failing.
TEST(IniConfigStore, OpenReplacesTheContentAndSaveNeedsAnOpenStore)
{
    zktest::TempDir dir;
    SIniConfigStore store;
    store.SetInt("A", "k", 1);
    EXPECT_FALSE(store.Save());   // never opened

    for (const char* bad : {"", "../escape", ".hidden", "a/b"}) {
        store.Open(bad, dir.path().c_str(), 0);
        EXPECT_EQ(store.FilePath(), "") << bad;
        EXPECT_FALSE(store.Save()) << bad;
    }

    // Open creates the missing folders. The file gets mode 0600 and the checked folder 0700, so
    // only the owner can read the settings.
    store.Open("common_configs", (dir / "new/nested").c_str(), 0);
    store.SetInt("A", "k", 2);
    ASSERT_TRUE(store.Save());
    struct stat st {};
    ASSERT_EQ(::stat(store.FilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Open rereads the file and drops unsaved changes, so k reads back 2, the saved value, and not
    // 3.
    store.SetInt("A", "k", 3);                                  // not saved
    store.Open("common_configs", (dir / "new/nested").c_str(), 0);
    EXPECT_EQ(store.GetInt("A", "k", 0), 2);
}

TEST(IniConfigStore, AFileThatCannotBeReadIsNeverWrittenOver)
{
    // A name that exists but does not open (here a link to itself; for a
    // player, a file of another user) keeps what is on disk.
    zktest::TempDir dir;
    // A link pointing to itself makes opening it fail with ELOOP while the name still exists.
    const std::string file = dir / "common_configs.ini";
    ASSERT_EQ(::symlink("common_configs.ini", file.c_str()), 0);
    SIniConfigStore store;
    testing::internal::CaptureStderr();
    store.Open("common_configs", dir.path().c_str(), 0);
    store.SetInt("A", "k", 1);
    EXPECT_FALSE(store.Save());
    // Said once on standard error, with the file and the reason.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot read the settings file " + file + ": " + std::strerror(ELOOP) +
                  "; it is left as it is, and the settings of this run are not kept\n");
    char target[64] = {};
    // The link is still in place: readlink answers 18, the length of "common_configs.ini", so the
    // failed Save did not replace it.
    EXPECT_EQ(::readlink(file.c_str(), target, sizeof target - 1), 18);

    // Once the name is gone, the store saves again.
    ASSERT_EQ(::unlink(file.c_str()), 0);
    // With the name removed, Open finds no file, starts empty, and the next Save succeeds.
    store.Open("common_configs", dir.path().c_str(), 0);
    store.SetInt("A", "k", 1);
    EXPECT_TRUE(store.Save());
}

// A settings folder that cannot be written is said once on standard error
// when the store opens, with the folder and the reason; the saves that then
// fail say nothing more. The tests run as root, where permission bits stop
// no write: what is in the way here is a file where a folder should be, or
// a folder where the file should be.
TEST(IniConfigStore, AnUnwritableSettingsPlaceIsSaidOnceOnStandardError)
{
    // A file as the folder gives ENOTDIR. A folder below a file also gives ENOTDIR, naming the
    // requested folder. A directory at the file's own path gives EISDIR and is reported as an
    // unreadable file.
    zktest::TempDir dir;
    zktest::WriteFile(dir / "blocker", "a file, not a folder");
    ASSERT_EQ(::mkdir((dir / "taken").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir / "taken/common_configs.ini").c_str(), 0700), 0);
    const struct {
        std::string folder;
        std::string said;
    } cases[] = {
        {dir / "blocker", "cannot write the settings folder " + dir / "blocker" + ": " + std::strerror(ENOTDIR) +
                              "; the settings of this run are not kept\n"},
        {dir / "blocker/below", "cannot write the settings folder " + dir / "blocker/below" + ": " +
                                    std::strerror(ENOTDIR) + "; the settings of this run are not kept\n"},
        {dir / "taken", "cannot read the settings file " + dir / "taken/common_configs.ini" + ": " +
                            std::strerror(EISDIR) +
                            "; it is left as it is, and the settings of this run are not kept\n"},
    };
    // Each case opens and saves twice on the same store, yet exactly one message is captured, so
    // the repeated Open and the failed saves stay silent.
    for (const auto& c : cases) {
        SIniConfigStore store;
        testing::internal::CaptureStderr();
        store.Open("common_configs", c.folder.c_str(), 0);
        store.SetInt("A", "k", 1);
        EXPECT_FALSE(store.Save()) << c.folder;
        store.Open("common_configs", c.folder.c_str(), 0);
        EXPECT_FALSE(store.Save()) << c.folder;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.folder;
    }

    // A writable folder says nothing, and leaves no probe file behind.
    SIniConfigStore fine;
    testing::internal::CaptureStderr();
    // The folder does not exist yet. Open creates it and prints nothing, and any write check it
    // makes leaves the folder empty.
    fine.Open("common_configs", (dir / "fine").c_str(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "fine"));
}

// A save that fails after a good open (the folder was replaced by a file
// meanwhile) is said once too.
TEST(IniConfigStore, AFailedSaveIsSaidOnce)
{
    zktest::TempDir dir;
    SIniConfigStore store;
    // The Open succeeds and creates cfg. Replacing it with a file makes the later Save fail with
    // ENOTDIR under the "cannot save" wording, and the second Save adds nothing.
    store.Open("common_configs", (dir / "cfg").c_str(), 0);
    ASSERT_EQ(::rmdir((dir / "cfg").c_str()), 0);
    zktest::WriteFile(dir / "cfg", "in the way");
    store.SetInt("A", "k", 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.Save());
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot save the settings file " + dir / "cfg/common_configs.ini" + ": " + std::strerror(ENOTDIR) +
                  "\n");
}

TEST(GameConfigs, TheProcessStoreUsesTheUserFolderUnlessOverridden)
{
    zktest::TempDir dir;
    // The environment is process-wide, so XDG_CONFIG_HOME is saved here and restored at the end.
    // The default folder is a fixed subfolder of it.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(GetGameConfigsFolder(), dir / "zenkar-client");
    // An override replaces the default folder, and SetGameConfigsFolder(nullptr) clears it,
    // returning to the default.
    SetGameConfigsFolder((dir / "override").c_str());
    EXPECT_EQ(GetGameConfigsFolder(), dir / "override");

    // GetGameConfigs answers the same object on each call. Open with an empty folder uses the
    // configured one, here the override, which is where the saved file appears.
    IGameConfigs* store = GetGameConfigs();
    ASSERT_EQ(store, GetGameConfigs());
    store->Open("common_configs", "", 0);
    store->SetBool("GameConfigs", "FullWindow", false);
    ASSERT_TRUE(store->Save());
    EXPECT_FALSE(zktest::ReadFile(dir / "override/common_configs.ini").empty());

    SetGameConfigsFolder(nullptr);
    EXPECT_EQ(GetGameConfigsFolder(), dir / "zenkar-client");
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
