// Start-up settings files, the persisted display and sound settings with
// their start-up reconciliation, and the deferred writes of the UI.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <condition_variable>
#include <deque>
#include <memory>
#include <sstream>
#include <thread>

#include "app/settings.h"
#include "base/machine_info.h"
#include "platform/ui/game_configs.h"
#include "platform/ui/ui_manager.h"
#include "script/ui_script_env.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tests/support/fakes/recording_ui.h"
#include "tests/support/test_support.h"

namespace {

using Mac = std::array<uint8_t, 6>;

// INI lines end at CR LF.
std::string Ini(std::initializer_list<const char*> lines)
{
    // Each line, the last one included, gets CR LF after it, so Ini({"[Ad]", "SvrAd=3"}) gives
    // "[Ad]\r\nSvrAd=3\r\n".
    std::string out;
    for (const char* l : lines)
        out += std::string(l) + "\r\n";
    return out;
}

// Each test runs with a fresh temporary directory as its working directory, so the start-up files
// are looked for there. The network adapters are replaced by an empty list, so reportName stays
// empty unless a test supplies adapters.
class StartupSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed adapter source keeps the results independent of the machine's network cards.
        // TearDown hands the setter an empty function, so the replacement does not outlive the
        // test.
        machine_info_detail::SetAdapterSourceForTest([] { return std::vector<Mac>{}; });
    }
    void TearDown() override { machine_info_detail::SetAdapterSourceForTest({}); }

    // The read must succeed and writes into the fixture's log stream. Besides the returned struct
    // it sets process-wide values that the tests check through SGetAdvertFlag, SGetSvrHost,
    // SGetStartMode, SGetGameLog, SGetGmTools and SGetLoadTimeoutMs.
    SStartupSettings Read(int32_t startMode = 0)
    {
        SStartupSettings s;
        EXPECT_TRUE(SReadStartupSettings(&s, &log, startMode));
        return s;
    }

    // The order of these members matters: cwd is built from dir.path(), so dir must be constructed
    // first. Members are destroyed in reverse, so the working directory is restored before the
    // temporary directory goes away.
    zktest::TempDir dir;
    zktest::ScopedCwd cwd{dir.path()};
    std::ostringstream log;
};

TEST_F(StartupSettingsTest, FilesPresentOrMissingGiveTheirValuesOrTheDefaults)
{
    const std::string ad = Ini({"[Ad]", "InnerURL=http://inner/reg", "SvrAd=3"});
    const std::string opNoUrl = Ini({"[Register]", "Width=640", "[Other]", "SvrHost=act.example"});
    const std::string opUrl = Ini({"[Register]", "URL=http://op/reg", "Width=800", "Hight=600",
                                   "[PhoneBind]", "PhoneBindNotfify=0", "[VipChannel]", "VipChannelEnable=0",
                                   "[NewRoleHelp]", "HelperEnable=0", "Hight=44", "[Recharge]", "FirstEnable=7",
                                   "[PreRegister]", "PreRegisterEnable=1"});
    const std::string opOn = Ini({"[PhoneBind]", "PhoneBindNotfify=1", "[VipChannel]", "VipChannelEnable=1"});
    // One row per combination of ad.ini, op.ini and fullres.ini being present, with the fields
    // expected from reading them.
    struct Case {
        const char* name;
        std::string ad, op;
        bool fullres;
        std::string registerUrl;
        int32_t advert, downloadNotify, phoneBind, vip, helper, firstRecharge, registerWidth;
        std::string svrHost;
    };
    // Traced for "op without URL wins": ad.ini supplies InnerURL and SvrAd=3. The present op.ini
    // has no URL, so registerUrl is empty, yet the advert flag stays 3. Its missing phone-bind and
    // VIP keys give 0, Width gives 640 and [Other] gives the host. downloadNotify drops to 0 only
    // when fullres.ini and op.ini are both present; fullres.ini alone keeps it at 1.
    const Case cases[] = {
        {"nothing", "", "", false, "", 0, 1, 1, 1, 1, 1, 0, ""},
        {"ad only", ad, "", false, "http://inner/reg", 3, 1, 1, 1, 1, 1, 0, ""},
        // An op.ini without the phone-bind and VIP keys turns both off.
        {"op without URL wins", ad, opNoUrl, false, "", 3, 1, 0, 0, 1, 1, 640, "act.example"},
        {"op switches on", "", opOn, false, "", 0, 1, 1, 1, 1, 1, 0, ""},
        {"op URL wins", ad, opUrl, false, "http://op/reg", 3, 1, 0, 0, 0, 7, 800, ""},
        {"op and fullres", "", opNoUrl, true, "", 0, 0, 0, 0, 1, 1, 640, "act.example"},
        {"fullres without op", "", "", true, "", 0, 1, 1, 1, 1, 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files are removed first so one case's files cannot leak into the next. std::remove
        // on a missing file only returns an error, which is ignored.
        for (const char* f : {"ad.ini", "op.ini", "fullres.ini"})
            std::remove(f);
        if (!c.ad.empty())
            zktest::WriteFile(dir / "ad.ini", c.ad);
        if (!c.op.empty())
            zktest::WriteFile(dir / "op.ini", c.op);
        if (c.fullres)
            zktest::WriteFile(dir / "fullres.ini", "");

        // Start mode 2 is passed in and expected back from SGetStartMode, so the mode is stored as
        // given.
        SStartupSettings s = Read(2);
        EXPECT_EQ(s.registerUrl, c.registerUrl);
        EXPECT_EQ(s.advertFlag, c.advert);
        EXPECT_EQ(SGetAdvertFlag(), c.advert);
        EXPECT_EQ(s.downloadNotify, c.downloadNotify);
        EXPECT_EQ(s.phoneBindNotify, c.phoneBind);
        EXPECT_EQ(s.vipChannelEnable, c.vip);
        EXPECT_EQ(s.newRoleHelperEnable, c.helper);
        EXPECT_EQ(s.firstRechargeEnable, c.firstRecharge);
        EXPECT_EQ(s.registerWidth, c.registerWidth);
        EXPECT_EQ(SGetSvrHost(), c.svrHost);
        EXPECT_EQ(SGetStartMode(), 2);
        EXPECT_EQ(SGetGameLog(), &log);
    }
}

TEST_F(StartupSettingsTest, GameSettingsAndTheLongestText)
{
    // The URL is the 12-character prefix plus 1100 characters. The expected dumpUrl is the first
    // 1023 characters of the whole text, prefix included.
    const std::string longUrl = "http://dump/" + std::string(1100, 'd');
    zktest::WriteFile(dir / "GameSettings.INI",   // matched the loose-file way
                      Ini({"[Game]", ("DumpURL=" + longUrl).c_str(), "ErrorDir=errors/", "Screenshot=shots/"}));
    SStartupSettings s = Read();
    EXPECT_EQ(s.dumpUrl, longUrl.substr(0, 1023));
    EXPECT_EQ(s.errorDir, "errors/");
    EXPECT_EQ(s.screenshotDir, "shots/");
    EXPECT_EQ(s.gmTools, 0);   // the GM tools stay off unless the file turns them on
    EXPECT_EQ(SGetGmTools(), 0);

    // Only the exact text "1" turns the GM tools on. "2" and "yes" both give 0, in the returned
    // struct and in the global alike.
    for (const char* value : {"1", "2", "yes"}) {
        zktest::WriteFile(dir / "GameSettings.INI", Ini({"[Game]", (std::string("GMTools=") + value).c_str()}));
        const int32_t on = std::string(value) == "1" ? 1 : 0;
        EXPECT_EQ(Read().gmTools, on) << value;
        EXPECT_EQ(SGetGmTools(), on) << value;
    }
}

// Start-up INI files written on Linux (LF line ends) give their values as
// their CR LF twins do.
TEST_F(StartupSettingsTest, LfOnlyFilesAreRead)
{
    // Every CR is dropped, so each line ends with a bare LF and the text is otherwise identical to
    // the Ini output.
    auto lfOnly = [](std::string text) {
        std::string out;
        for (char ch : text)
            if (ch != '\r')
                out += ch;
        return out;
    };
    // This test writes the lower-case file name, while the test above writes "GameSettings.INI";
    // both are expected to be read.
    zktest::WriteFile(dir / "gamesettings.ini", lfOnly(Ini({"[Game]", "DumpURL=http://dump/", "ErrorDir=errors/"})));
    zktest::WriteFile(dir / "ad.ini", lfOnly(Ini({"[Ad]", "InnerURL=http://inner/reg", "SvrAd=3"})));
    zktest::WriteFile(dir / "op.ini", lfOnly(Ini({"[Register]", "URL=http://op/reg", "Width=800", "[Other]",
                                                   "SvrHost=act.example"})));
    const SStartupSettings s = Read();
    EXPECT_EQ(s.dumpUrl, "http://dump/");
    EXPECT_EQ(s.errorDir, "errors/");
    EXPECT_EQ(s.advertFlag, 3);
    EXPECT_EQ(s.registerUrl, "http://op/reg");
    EXPECT_EQ(s.registerWidth, 800);
    EXPECT_EQ(SGetSvrHost(), "act.example");
}

TEST_F(StartupSettingsTest, TheLoadTimeOutHasABoundedDefault)
{
    struct Case {
        const char* line;  // null: no such key
        int32_t seconds;
    };
    // The accepted range is 1 to 86400 seconds. A value of zero, a negative value, a value above
    // 86400 or a missing key all give the default of 60. The millisecond global is the seconds
    // times 1000, for example 90 gives 90000, and 86400 gives 86400000, which still fits in
    // uint32_t.
    const Case cases[] = {{nullptr, 60}, {"LoadTimeout=90", 90}, {"LoadTimeout=0", 60},
                          {"LoadTimeout=-5", 60}, {"LoadTimeout=86401", 60}, {"LoadTimeout=86400", 86400}};
    for (const Case& c : cases) {
        zktest::WriteFile(dir / "gamesettings.ini", c.line != nullptr ? Ini({"[Game]", c.line}) : Ini({"[Game]"}));
        SStartupSettings s = Read();
        EXPECT_EQ(s.loadTimeoutSeconds, c.seconds) << (c.line ? c.line : "none");
        EXPECT_EQ(SGetLoadTimeoutMs(), static_cast<uint32_t>(c.seconds) * 1000u);
    }
}

TEST_F(StartupSettingsTest, ReportNameFromTheFirstAdapter)
{
    EXPECT_EQ(Read().reportName, "");   // no adapter

    const uint8_t m = kReportNameMask;
    // Bytes chosen so that the mask turns them into 0x05, 0x00, 0xff, 0x10.
    const Mac first = {uint8_t(0x05 ^ m), uint8_t(0x00 ^ m), uint8_t(0xff ^ m),
                       uint8_t(0x10 ^ m), uint8_t(0xab ^ m), uint8_t(0x0c ^ m)};
    // Only the first adapter counts; the second is present to show that it is ignored.
    const Mac second = {1, 2, 3, 4, 5, 6};
    machine_info_detail::SetAdapterSourceForTest([&] { return std::vector<Mac>{first, second}; });
    // Each masked byte of the first adapter is printed in lower-case hex without leading zeros,
    // and the bytes are joined by underscores: 0x0c becomes "c" and 0x00 becomes "0".
    EXPECT_EQ(Read().reportName, "5_0_ff_10_ab_c");
}

// ---------------------------------------------------------------------------
// Values reach the scripts as arguments.

struct LuaCloser {
    // Lets unique_ptr close the Lua state. L is declared before ui and script, so it is destroyed
    // after both and outlives everything that uses it.
    void operator()(lua_State* L) const { lua_close(L); }
};

TEST_F(StartupSettingsTest, ValuesReachTheScriptsIntact)
{
    // The text carries quotes, an ampersand, Lua long-bracket closers and openers, a concatenation
    // and 400 more characters. It can only arrive unchanged if it reaches the script as an
    // argument and is never pasted into Lua source.
    const std::string awkward = "http://x/?q='a'&b=]]..os.exit()..[[" + std::string(400, 'z');
    zktest::WriteFile(dir / "op.ini", Ini({"[Register]", ("URL=" + awkward).c_str(), "[Other]",
                                           "GMURL=it's \"quoted\"", "[NewRoleHelp]", "HelperEnable=-4"}));
    SStartupSettings s = Read();
    s.rechargeUrl = "two\nlines";   // no file holds this, but nothing may depend on that

    std::unique_ptr<lua_State, LuaCloser> L(luaL_newstate());
    luaL_openlibs(L.get());
    SSmtPtr<IUiManager> ui(SCreateUiManager());
    SLuaUiScriptEnv script(L.get());
    ASSERT_TRUE(ui->Init(&log, nullptr, &script, 0, nullptr, nullptr, nullptr, nullptr));
    // The logger is cleared after Init, so the HasError check below only sees what the two send
    // calls produce.
    GetUiLogger()->Clear();
    // These script stubs stand in for the real UI scripts. SetGlobalVars appends each key to the
    // array part of Vars, in call order, and stores the value under the key; Login.SetRegisterURL
    // keeps its argument in the global RegisterURL.
    ASSERT_TRUE(ui->DoString("Vars = {} Login = {} "
                             "function SetGlobalVars(k, v) Vars[#Vars + 1] = k; Vars[k] = v end "
                             "function Login.SetRegisterURL(u) RegisterURL = u end"));
    SSendRegisterUrlToScripts(ui.Get(), s);
    SSendGlobalVarsToScripts(ui.Get(), s);
    EXPECT_FALSE(GetUiLogger()->HasError()) << log.str();

    // luaText evaluates one expression and returns its string form, or "<nil>" when the value is
    // nil or has no string form. It then empties the stack so the calls do not interfere with each
    // other.
    auto luaText = [&](const char* expr) {
        std::string code = "return " + std::string(expr);
        EXPECT_EQ(luaL_dostring(L.get(), code.c_str()), 0);
        size_t n = 0;
        const char* p = lua_tolstring(L.get(), -1, &n);
        std::string out = p ? std::string(p, n) : "<nil>";
        lua_settop(L.get(), 0);
        return out;
    };
    EXPECT_EQ(luaText("RegisterURL"), awkward);
    EXPECT_EQ(luaText("Vars.GMLinkURL"), "it's \"quoted\"");
    EXPECT_EQ(luaText("Vars.RechargeURL"), "two\nlines");
    // HelperEnable=-4 is passed on as it was read, with no clamping.
    EXPECT_EQ(luaText("Vars.NewRoleHelperEnable"), "-4");
    // 26 calls are made: the first is PhoneRegisterURL and the last is NewRoleHelperEnable,
    // matching the key order checked in the next test.
    EXPECT_EQ(luaText("tostring(#Vars)"), "26");
    EXPECT_EQ(luaText("Vars[1] .. ' ' .. Vars[26]"), "PhoneRegisterURL NewRoleHelperEnable");
}

// RecordingUiManager records each script call's path and arguments as strings, so no Lua is needed
// here.
TEST(StartupGlobalVars, KeysInOrderWithTheirSources)
{
    zktest::CallLog log;
    SSmtPtr<zktest::RecordingUiManager> ui(new zktest::RecordingUiManager(log));
    SStartupSettings s;
    s.preRegisterUrl = "pre";
    s.downloadNotify = 0;
    s.promotionHeight = 33;
    SSendGlobalVarsToScripts(ui.Get(), s);
    ASSERT_EQ(ui->scriptCalls.size(), 26u);
    const std::vector<std::string> keys = {
        "PhoneRegisterURL", "PreRegisterEnable", "PhoneRegisterWidth", "PhoneRegisterHeight", "RegisterWidth",
        "RegisterHeight", "VIPChannelURL", "VIPChannelEnable", "MobileTelValidateWeb",
        "MobileTelValidateEnable", "DownloadNotify", "FullDownloadURL", "FindPassword", "RechargeURL",
        "AntienthralURL", "GMLinkURL", "RechargeFirstURL", "RechargeAgainURL", "FirstRechargeEnable",
        "PromotionURL", "PromotionWidth", "PromotionHight", "NewRoleHelperURL", "NewRoleHelperWidth",
        "NewRoleHelperHight", "NewRoleHelperEnable"};
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(ui->scriptCalls[i].path, "SetGlobalVars");
        EXPECT_EQ(ui->scriptCalls[i].args.at(0), keys[i]);
    }
    // Index 0 (PhoneRegisterURL) carries preRegisterUrl, index 10 (DownloadNotify) carries 0, and
    // index 21 (PromotionHight) carries promotionHeight 33. This shows the source field of a key
    // need not share its name.
    EXPECT_EQ(ui->scriptCalls[0].args[1], "pre");
    EXPECT_EQ(ui->scriptCalls[10].args[1], "0");
    EXPECT_EQ(ui->scriptCalls[21].args[1], "33");
    // A null UI manager is accepted, and the call returns without sending anything.
    SSendGlobalVarsToScripts(nullptr, s);   // no UI manager: nothing
}

// ---------------------------------------------------------------------------
// Persisted display and sound settings.

class GameSettingsTest : public ::testing::Test {
protected:
    // The store is opened in the temporary directory, and the recording graphic and audio devices
    // log every call. The log is cleared at the end so that set-up calls do not count.
    void SetUp() override
    {
        store.Open("common_configs", dir.path().c_str(), 0);
        graphic = new zktest::RecordingGraphic(log);
        SGraphicDisplayDesc d;
        graphic->Init(d, {});
        audio = static_cast<zktest::RecordingAudio*>(graphic->CreateAudio());
        log.Clear();
    }
    void TearDown() override
    {
        audio->Release();
        graphic->Release();
    }
    // The calls that change a device.
    std::vector<std::string> DeviceChanges() const
    {
        std::vector<std::string> out;
        for (const std::string& c : log.Calls())
            if (c.find("::Set") != std::string::npos)
                out.push_back(c);
        return out;
    }
    // -1 marks an absent key, the same marker the case tables use.
    int32_t Stored(const char* key) { return store.GetInt(kGameConfigsSection, key, -1); }

    zktest::TempDir dir;
    SIniConfigStore store;
    zktest::CallLog log;
    zktest::RecordingGraphic* graphic = nullptr;
    zktest::RecordingAudio* audio = nullptr;
    // settings uses &store, which is declared before it and so is already constructed.
    SGameSettings settings{&store};
};

TEST_F(GameSettingsTest, StartUpReconciliation)
{
    // The stored values are whole numbers from 0 to 100: a sensitivity of 0.35 is kept as 35 and a
    // music volume of 0.6 as 60.
    struct Stored5 { int32_t quality, sensitivity, music, sound, main; };   // -1: absent
    struct Case {
        const char* name;
        Stored5 stored;
        std::vector<std::string> deviceChanges;
        Stored5 after;        // the store afterwards
        // The fields are compared in the initializer order displayQuality, musicVolume,
        // soundVolume, mainVolume, mouseSensitivity.
        SDisplaySettings current;
    };
    // The devices: quality 1, sensitivity 0.35, music 0.6, sound 0.3.
    const Case cases[] = {
        {"empty store takes the devices' values",
         {-1, -1, -1, -1, -1}, {}, {1, 35, 60, 30, 100}, {1, 60, 30, 100, 35}},
        {"quality 4 is neither applied nor replaced",
         {4, 35, 60, 30, -1}, {}, {4, 35, 60, 30, 100}, {4, 60, 30, 100, 35}},
        {"stored values that differ are applied",
         {3, 70, 20, 90, -1},
         {"IGraphic::SetDisplayQuality(3)", "IGraphic::SetMouseSensitivity(0.7)", "IAudio::SetMusicVolume(0.2)",
          "IAudio::SetSoundVolume(0.9)"},
         {3, 70, 20, 90, 100}, {3, 20, 90, 100, 70}},
        {"a stored main volume scales music and sound even when equal",
         {1, 35, 60, 30, 50},
         {"IAudio::SetMusicVolume(0.3)", "IAudio::SetSoundVolume(0.15)"},
         {1, 35, 60, 30, 50}, {1, 60, 30, 50, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsing an empty text clears the store between cases.
        store.Parse("");
        const std::pair<const char*, int32_t> keys[] = {
            {"DisplayQuality", c.stored.quality}, {"MouseSensitivity", c.stored.sensitivity},
            {"MusicVolume", c.stored.music}, {"SoundVolume", c.stored.sound}, {"MainVolume", c.stored.main}};
        for (auto [key, value] : keys)
            if (value != -1)
                store.SetInt(kGameConfigsSection, key, value);
        // The device values are reset for each case, since a previous case may have changed them.
        graphic->quality = 1;
        graphic->sensitivity = 0.35f;
        audio->music = 0.6f;
        audio->sound = 0.3f;
        log.Clear();

        // A fresh SGameSettings is built for each case, so no state from an earlier case carries
        // over.
        SGameSettings s(&store);
        s.ApplyStoredSettings(graphic, audio, 1920, 1080);
        EXPECT_EQ(DeviceChanges(), c.deviceChanges);
        EXPECT_EQ(Stored("DisplayQuality"), c.after.quality);
        EXPECT_EQ(Stored("MouseSensitivity"), c.after.sensitivity);
        EXPECT_EQ(Stored("MusicVolume"), c.after.music);
        EXPECT_EQ(Stored("SoundVolume"), c.after.sound);
        EXPECT_EQ(Stored("MainVolume"), c.after.main);
        SDisplaySettings cur = s.Current();
        EXPECT_EQ(cur.displayQuality, c.current.displayQuality);
        EXPECT_EQ(cur.musicVolume, c.current.musicVolume);
        EXPECT_EQ(cur.soundVolume, c.current.soundVolume);
        EXPECT_EQ(cur.mainVolume, c.current.mainVolume);
        EXPECT_EQ(cur.mouseSensitivity, c.current.mouseSensitivity);
        EXPECT_TRUE(s.DefaultsKnown());
        EXPECT_EQ(s.ScreenWidth(), 1920);
    }
}

TEST_F(GameSettingsTest, DefaultsComeFromTheDevicesAndNothingHappensWithoutThem)
{
    // Only these defaults are set here. The expected soundVolume of 50 and mainVolume of 100 come
    // from the recording devices' and the settings' own starting values.
    graphic->defaultQuality = 3;
    graphic->defaultSensitivity = 0.55f;
    audio->defaultMusic = 0.8f;
    // With either device missing, nothing is recorded: DefaultsKnown stays false and no MainVolume
    // is written.
    settings.ApplyStoredSettings(nullptr, audio, 1, 1);
    settings.ApplyStoredSettings(graphic, nullptr, 1, 1);
    EXPECT_FALSE(settings.DefaultsKnown());
    EXPECT_EQ(Stored("MainVolume"), -1);

    settings.ApplyStoredSettings(graphic, audio, 1, 1);
    SDisplaySettings d = settings.Defaults();
    EXPECT_EQ(d.displayQuality, 3);
    EXPECT_EQ(d.mouseSensitivity, 55);
    EXPECT_EQ(d.musicVolume, 80);
    EXPECT_EQ(d.soundVolume, 50);
    EXPECT_EQ(d.mainVolume, 100);
}

TEST_F(GameSettingsTest, SettersAfterStartUp)
{
    // At start-up the stored music of 50 is scaled by the main volume of 50, which gives the 0.25
    // expected below.
    store.SetInt(kGameConfigsSection, "MusicVolume", 50);
    store.SetInt(kGameConfigsSection, "MainVolume", 50);
    audio->music = 0.5f;
    settings.ApplyStoredSettings(graphic, audio, 0, 0);
    EXPECT_EQ(log.Named("IAudio::SetMusicVolume"), std::vector<std::string>{"IAudio::SetMusicVolume(0.25)"});

    log.Clear();
    // The setter calls below show three things: display qualities of 4 and -1 never reach the
    // device, a null device still leaves the value stored, and SetMainVolume changes no device.
    // Only the music call and the final quality of 0 are device changes.
    settings.SetMusicVolume(audio, 50);   // unscaled at run time
    settings.SetDisplayQuality(graphic, 4);
    settings.SetDisplayQuality(graphic, -1);
    settings.SetDisplayQuality(nullptr, 1);
    settings.SetSoundVolume(nullptr, 12);   // no device: still stored
    settings.SetMouseSensitivity(nullptr, 61);
    settings.SetMainVolume(70);
    settings.SetDisplayQuality(graphic, 0);
    EXPECT_EQ(DeviceChanges(),
              (std::vector<std::string>{"IAudio::SetMusicVolume(0.5)", "IGraphic::SetDisplayQuality(0)"}));
    EXPECT_EQ(Stored("DisplayQuality"), 0);
    EXPECT_EQ(Stored("SoundVolume"), 12);
    EXPECT_EQ(Stored("MouseSensitivity"), 61);
    EXPECT_EQ(Stored("MainVolume"), 70);
    SDisplaySettings cur = settings.Current();
    EXPECT_EQ(cur.soundVolume, 12);
    EXPECT_EQ(cur.mouseSensitivity, 61);
    EXPECT_EQ(cur.displayQuality, 0);

    // Window size is written under WndWidth and WndHeight in the same section.
    settings.StoreWindowSize(1280, 720);
    EXPECT_EQ(store.GetValue(kGameConfigsSection, "WndWidth", 0), 1280);
    EXPECT_EQ(store.GetValue(kGameConfigsSection, "WndHeight", 0), 720);
}

TEST_F(GameSettingsTest, TheEleventhDeferredWriteIsDropped)
{
    // The queue has ten slots, numbered 0 to 9. The eleventh write gets -1, and nothing reaches
    // the store until a slot is committed.
    std::vector<int32_t> slots;
    for (int i = 0; i < 11; ++i)
        slots.push_back(settings.QueueIntWrite("S", ("k" + std::to_string(i)).c_str(), i));
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1}));
    EXPECT_EQ(settings.PendingWrites(), 10);
    EXPECT_EQ(store.GetValue("S", "k0", -1), -1);   // nothing written before the commit

    // Committing -1, a number past the last slot, or a slot that holds no write all return false.
    for (int32_t bad : {-1, 10, 11})
        EXPECT_FALSE(settings.CommitWrite(bad));
    EXPECT_TRUE(settings.CommitWrite(3));
    EXPECT_FALSE(settings.CommitWrite(3));   // already committed: the slot is free
    EXPECT_EQ(store.GetValue("S", "k3", -1), 3);
    EXPECT_EQ(store.GetValue("S", "k10", -1), -1);

    // The freed slot takes the next write.
    EXPECT_EQ(settings.QueueStringWrite("S", "text", "again"), 3);
    EXPECT_EQ(settings.QueueStringWrite(nullptr, "k", "v"), -1);
    EXPECT_EQ(settings.QueueIntWrite("S", nullptr, 1), -1);
    EXPECT_TRUE(settings.CommitWrite(3));
    EXPECT_EQ(store.GetString("S", "text", ""), "again");
}

TEST_F(GameSettingsTest, DeferredWritesKeepLongNamesAndTexts)
{
    // The section name, key and text are 300, 280 and 600 characters long, and all of them must
    // come back whole.
    const std::string section(300, 's'), key(280, 'k'), text(600, 't');
    int32_t slot = settings.QueueStringWrite(section.c_str(), key.c_str(), text.c_str());
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(settings.CommitWrite(slot));
    EXPECT_EQ(store.GetString(section.c_str(), key.c_str(), ""), text);
}

// The logic thread queues writes and posts the slot numbers; the main
// thread commits them. Every write must arrive whole, with its own value.
TEST_F(GameSettingsTest, DeferredWritesBetweenTwoThreads)
{
    // 3000 writes through ten slots force the producer to wait for the consumer many times. Odd
    // numbers queue integers and even numbers queue strings, so that both kinds of write cross the
    // threads.
    constexpr int kWrites = 3000;
    std::mutex lock;
    std::condition_variable posted;
    std::deque<int32_t> messages;   // the window's message queue
    bool producerDone = false;

    std::thread logic([&] {
        for (int i = 0; i < kWrites; ++i) {
            const std::string key = "key" + std::to_string(i);
            int32_t slot;
            while (true) {
                slot = (i % 2) ? settings.QueueIntWrite("Threads", key.c_str(), i)
                               : settings.QueueStringWrite("Threads", key.c_str(), ("text" + std::to_string(i)).c_str());
                if (slot >= 0)
                    break;
                std::this_thread::yield();   // queue full: the test wants every write
            }
            std::lock_guard<std::mutex> hold(lock);
            messages.push_back(slot);
            posted.notify_one();
        }
        std::lock_guard<std::mutex> hold(lock);
        producerDone = true;
        posted.notify_one();
    });
    int committed = 0;
    while (true) {
        std::unique_lock<std::mutex> hold(lock);
        // The predicate guards against spurious wake-ups and against a notify sent before the wait
        // began. The loop stops only when the queue is empty and producerDone is set. The flag is
        // set under the same lock after the last push, so no slot can be left behind.
        posted.wait(hold, [&] { return !messages.empty() || producerDone; });
        if (messages.empty())
            break;
        int32_t slot = messages.front();
        messages.pop_front();
        // The lock is released before committing, so the producer can queue further writes while
        // CommitWrite runs.
        hold.unlock();
        committed += settings.CommitWrite(slot) ? 1 : 0;
    }
    logic.join();
    EXPECT_EQ(committed, kWrites);
    EXPECT_EQ(settings.PendingWrites(), 0);
    for (int i = 0; i < kWrites; ++i) {
        const std::string key = "key" + std::to_string(i);
        if (i % 2)
            ASSERT_EQ(store.GetValue("Threads", key.c_str(), -1), i);
        else
            ASSERT_EQ(store.GetString("Threads", key.c_str(), ""), "text" + std::to_string(i));
    }
}

// This test uses the process-wide game configs, pointed at a temporary folder. A
// default-constructed SGameSettings writes to that store.
TEST(GameSettingsPersistence, ValuesSurviveASaveAndAReopen)
{
    zktest::TempDir dir;
    SetGameConfigsFolder(dir.path().c_str());
    zktest::CallLog log;
    IGameConfigs* store = GetGameConfigs();
    store->Open("common_configs", "", 0);
    {
        SSmtPtr<zktest::RecordingGraphic> graphic(new zktest::RecordingGraphic(log));
        SSmtPtr<IAudio> audio(graphic->CreateAudio());
        SGameSettings settings;   // the process's store
        settings.ApplyStoredSettings(graphic.Get(), audio.Get(), 0, 0);
        settings.SetDisplayQuality(graphic.Get(), 3);
        settings.SetSoundVolume(audio.Get(), 15);
        settings.SetMainVolume(80);
        ASSERT_TRUE(settings.CommitWrite(settings.QueueStringWrite(kLoginInfoSection, "Account", "player'one")));
        // Only saved values survive: Open reloads from disk, which drops the unsaved
        // DisplayQuality of 1 set below.
        ASSERT_TRUE(store->Save());
    }
    store->SetInt(kGameConfigsSection, "DisplayQuality", 1);   // lost: not saved
    store->Open("common_configs", "", 0);
    EXPECT_EQ(store->GetInt(kGameConfigsSection, "DisplayQuality", -1), 3);
    EXPECT_EQ(store->GetString(kLoginInfoSection, "Account", ""), "player'one");

    // The next start gives the devices the stored values.
    SSmtPtr<zktest::RecordingGraphic> graphic(new zktest::RecordingGraphic(log));
    SSmtPtr<IAudio> audio(graphic->CreateAudio());
    log.Clear();
    SGameSettings settings;
    settings.ApplyStoredSettings(graphic.Get(), audio.Get(), 0, 0);
    EXPECT_EQ(graphic->quality, 3);
    // The stored sound of 15 is scaled by the stored main volume of 80, giving 0.8 × 0.15 = 0.12.
    EXPECT_FLOAT_EQ(graphic->audio->sound, 0.8f * 0.15f);
    EXPECT_EQ(settings.Current().mainVolume, 80);
    // The folder is reset because dir is deleted at the end of this scope, so later tests must not
    // point at it.
    SetGameConfigsFolder(nullptr);
}

} // namespace
