// The global functions of client_all, called from Lua.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "config/text_filter.h"
#include "core/client_interface.h"
#include "core/frame_scheduler.h"
#include "core/net_client.h"
#include "core/rpc_msg.h"
#include "luaapi/client_all_bind.h"
#include "tests/core/core_test_util.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/support/test_support.h"
#include "tests/support/fakes/recording_connection.h"

namespace {

using zkluaapi_test::ApiFixture;
using zkluaapi_test::Rec;
using zkluaapi_test::MultiValTable;
using zkluaapi_test::StringTable;
using zkluaapi_test::StyleTable;
using zkluaapi_test::TestTable;

// A string table whose row n reads "t<n>", with some rows replaced.
std::vector<std::string> StringRows(int count, const std::vector<std::pair<int, std::string>>& texts)
{
    // Rows are "text\t0" and ids are 1-based. StringRows(3, {{2, "x\t0"}}) gives "t1\t0", "x\t0",
    // "t3\t0".
    std::vector<std::string> rows;
    for (int n = 1; n <= count; ++n)
        rows.push_back("t" + std::to_string(n) + "\t0");
    for (const auto& [id, text] : texts)
        rows[static_cast<size_t>(id - 1)] = text;
    return rows;
}

using zktest::LocalStamp;

// ------------------------------------------------------------------ random

TEST(LogicRand, MatchesTheModelAndZeroDrawsNothing)
{
    // The reference tool prints 20 lines of "result state" per seed and range. Both the Lua result
    // and the recorder's state must match it after every draw.
    struct Case {
        uint32_t seed;
        int32_t range;
    };
    // Covers seed 0, the all-ones seed, range 1, a negative range and the largest int32 range.
    const Case cases[] = {{1, 10}, {0, 100}, {0xffffffffu, 1}, {12345, -10}, {777, 2147483647}, {5, 3}};
    for (const auto& c : cases) {
        auto ref = zktest::RunTool("luaapi_reference.py",
                                   {"rand", std::to_string(c.seed), std::to_string(c.range), "20"});
        ASSERT_EQ(ref.exitCode, 0);
        // A fresh fixture per case, with the seed placed in the recorder before the first draw.
        ApiFixture fx;
        Rec().randState = c.seed;
        std::istringstream lines(ref.out);
        for (int i = 0; i < 20; ++i) {
            std::string expected;
            uint64_t state = 0;
            // The state is read as 64-bit and compared with the recorder's 32-bit value.
            lines >> expected >> state;
            ASSERT_EQ(fx.Eval("return SLogicRand(" + std::to_string(c.range) + ")"), expected)
                << "seed " << c.seed << " range " << c.range << " draw " << i;
            ASSERT_EQ(Rec().randState, state);
            // A range of 0 answers 0 and leaves the sequence where it was.
            const uint32_t before = Rec().randState;
            ASSERT_EQ(fx.Eval("return SLogicRand(0)"), "0");
            ASSERT_EQ(Rec().randState, before);
        }
    }
    // On the fixture's default state, a range of 1 only ever gives 0.
    ApiFixture fx;
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(fx.Eval("return SLogicRand(1)"), "0");
    // A missing range is an argument error from the bindings. Only its first 40 characters are
    // compared.
    EXPECT_EQ(fx.Eval("return SLogicRand()").substr(0, 40), "ERROR: error in function 'SLogicRand'.\n ");
}

// ------------------------------------------------------------------ texts and times

TEST(TimeTexts, IntervalsAndDates)
{
    // Rows 106-108 give the date suffixes and 115-118 the unit names. A 120-row table makes these
    // ids exist.
    const std::vector<std::pair<int, std::string>> texts = {
        {106, "Y\t0"}, {107, "M\t0"}, {108, "D\t0"},
        {115, "day\t0"}, {116, "hour\t0"}, {117, "min\t0"}, {118, "sec\t0"}};
    StringTable strings({{"STRING", true}, {"AudioId", false}}, StringRows(120, texts));
    ASSERT_TRUE(strings.Ok());
    struct Case {
        const char* seconds;
        const char* text;
    };
    // Only the largest unit is shown, except below an hour, where minutes and seconds both show.
    // 61 gives "1min1sec" but 3661 only "1hour". Fractions are cut, and 4294967295 / 86400 = 49710
    // days.
    const Case cases[] = {
        {"0", ""},
        {"1", "1sec"},
        {"59", "59sec"},
        {"60", "1min"},
        {"61", "1min1sec"},
        {"3599", "59min59sec"},
        {"3600", "1hour"},
        {"3661", "1hour"},
        {"86399", "23hour"},
        {"86400", "1day"},
        {"90061", "1day"},
        {"4294967295", "49710day"},
        {"-1", "49710day"},   // unsigned: -1 is 4294967295
        {"59.9", "59sec"},
    };
    ApiFixture fx;
    // The table is handed to the bindings through the recorder under "StringRes".
    Rec().tables["StringRes"] = strings.Cfg();
    for (const auto& c : cases)
        EXPECT_EQ(fx.Eval(std::string("return STimeIntrvalToStr(") + c.seconds + ")"), c.text) << c.seconds;

    // UTC fixes the dates: 4294967295, the last 32-bit second, falls in 2106.
    zktest::ScopedTimeZone tz("UTC0");
    EXPECT_EQ(fx.Eval("return STimeToTimeStr(0)"), "1970Y1M1D");
    EXPECT_EQ(fx.Eval("return STimeToTimeStr(951782400)"), "2000Y2M29D");
    EXPECT_EQ(fx.Eval("return STimeToTimeStr(4294967295)"), "2106Y2M7D");
    Rec().tables.clear();
    // Without the table the suffixes are empty: 1 minute and 1 second print as "1" and "1".
    EXPECT_EQ(fx.Eval("return STimeIntrvalToStr(61)"), "11") << "no string table: numbers only";
}

TEST(MonthDayRange, ReadsTheCoreClock)
{
    // The cases every reader expects, through Lua on the core clock.
    zktest::ScopedTimeZone tz("UTC0");
    ApiFixture fx;
    // The clock the bindings read is the recorder's, set from a UTC stamp. The range Dec 1 to Jan
    // 31 crosses the year end and still holds mid-January.
    Rec().clock = static_cast<uint32_t>(LocalStamp(2024, 1, 15, 12, 0, 0));
    EXPECT_EQ(fx.Eval("return SChkInMonthDayRange(12, 1, 1, 31)"), "1");
    Rec().clock = static_cast<uint32_t>(LocalStamp(2024, 3, 15, 12, 0, 0));
    EXPECT_EQ(fx.Eval("return SChkInMonthDayRange(12, 1, 1, 31)"), "0");
    EXPECT_EQ(fx.Eval("return SGetWeakday()"), "5");   // a Friday
}

// ------------------------------------------------------------------ tables

TEST(ScriptTexts, ToolTextBounds)
{
    ApiFixture fx;
    // Three slots are keyed "type/id/index". The cases mark the bounds 1-5, 1-7168 and 0-63, with
    // fractions cut.
    for (const char* slot : {"1/1/0", "5/7168/63", "3/100/10"})
        Rec().toolTexts[slot] = std::string("text ") + slot;
    struct Case {
        const char* args;
        const char* text;
    };
    const Case cases[] = {
        {"1, 1, 0", "text 1/1/0"},     {"5, 7168, 63", "text 5/7168/63"}, {"3, 100, 10", "text 3/100/10"},
        {"3.9, 100.5, 10.2", "text 3/100/10"},
        {"2, 2, 2", ""},   // empty slot
        {"0, 1, 0", ""},   {"6, 1, 0", ""},   {"1, 0, 0", ""},   {"1, 7169, 0", ""},
        {"1, 1, -1", ""},  {"1, 1, 64", ""},  {"-1, 1, 0", ""},
        {"4294967297, 1, 0", "text 1/1/0"},   // numbers keep their low 32 bits
        {"0/0, 1, 0", ""}, {"1, 1/0, 0", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fx.Eval(std::string("return STransToolTxt(") + c.args + ")"), c.text) << c.args;
    // All three numbers are required.
    EXPECT_EQ(fx.Eval("return STransToolTxt(1, 1)").substr(0, 43), "ERROR: error in function 'STransToolTxt'.\n ");
}

TEST(ScriptTables, RowLookupsAndTaskCategory)
{
    StringTable strings({{"STRING", true}, {"AudioId", false}}, {"first\t0", "second\t0"});
    StyleTable styles({{"STYLE", true}}, {"bold"});
    TestTable tips({{"T", true}}, {"tip1"});
    TestTable descs({{"T", true}}, {"desc1", "desc2"});
    // 21 numeric columns. Every column holds its own index except the last, which holds 7, so a
    // category of 7 can only come from that column.
    std::vector<std::pair<std::string, bool>> taskColumns;
    for (int c = 0; c < 21; ++c)
        taskColumns.emplace_back("c" + std::to_string(c), false);
    std::string taskRow;
    for (int c = 0; c < 21; ++c)
        taskRow += (c ? "\t" : "") + std::to_string(c == 20 ? 7 : c);
    // Two rows: categories 1 and 2 read 7, while ids 0 and 3 are outside and give 0.
    TestTable tasks(taskColumns, {taskRow, taskRow});
    ApiFixture fx;
    // Each getter finds its table by name in the recorder.
    Rec().tables = {{"StringRes", strings.Cfg()}, {"RepresentStyle", styles.Cfg()}, {"TooltipCfg", tips.Cfg()},
                    {"TooltipDescCfg", descs.Cfg()}, {"task", tasks.Cfg()}};
    struct Case {
        const char* lua;
        const char* result;
    };
    const Case cases[] = {
        {"SIdToString(1), SIdToString(2), SIdToString(0), SIdToString(3)", "first|second||"},
        {"SIdToString(-1)", ""},
        {"SIdToStyle(1), SIdToStyle(2)", "bold|"},
        {"SIdToTipTemplate(1), SIdToTipDesc(2), SIdToTipDesc(3)", "tip1|desc2|"},
        {"SGetTaskCategory(0), SGetTaskCategory(1), SGetTaskCategory(2), SGetTaskCategory(3)", "0|7|7|0"},
        {"SGetTaskCategory(-1)", "0"},
        {"type(SGetStringRes()), type(SGetRepresentStyle()), SGetMultivalCfg()", "userdata|userdata|nil"},
        {"SGetPlayerFaceSet(), SGetLvGuide(), SGetEquipAttrDescCfg()", "nil|nil|nil"},
        {"SGetMicroSecondesTime(), SGIsTiny()", "0|1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fx.Eval(std::string("return ") + c.lua), c.result) << c.lua;
    // A table of another class under the name is not handed out as this one.
    Rec().tables["MultiVal"] = strings.Cfg();
    EXPECT_EQ(fx.Eval("return SGetMultivalCfg()"), "nil");
    // Every getter asks for the current table: a reload is seen at once.
    StringTable reloaded({{"STRING", true}, {"AudioId", false}}, {"again\t0"});
    // Replacing the table between calls must be seen by both the table getter and the id lookup.
    Rec().tables["StringRes"] = reloaded.Cfg();
    EXPECT_EQ(fx.Eval("return SGetStringRes():Id2String(1), SIdToString(1)"), "again|again");
}

// ------------------------------------------------------------------ messages and services

TEST(ScriptServices, MessagesLogSwitchesAndScripts)
{
    // The second column is a 1-based row in AudioCfg, or 0 for none. Id 1 names row 2, b.wav; id 3
    // has no text but names a.wav.
    StringTable strings({{"STRING", true}, {"AudioId", false}}, {"hello\t2", "quiet\t0", "\t1"});
    TestTable audio({{"FILE", true}}, {"a.wav", "b.wav"});
    ApiFixture fx;
    Rec().tables = {{"StringRes", strings.Cfg()}, {"AudioCfg", audio.Cfg()}};
    // The handler records each RuntimeMessage's three arguments. The message functions pass 2000
    // as the second one in every case below.
    ASSERT_TRUE(fx.Run("got = {} OnPlayerEvent = {RuntimeMessage = function(t, a, b) "
                       "got[#got + 1] = t .. ',' .. a .. ',' .. b end}"));
    struct Case {
        const char* lua;
        const char* got;      // messages seen, joined by ";"
        const char* calls;    // host calls, joined by ";"
    };
    const Case cases[] = {
        {"SSysMessage('hi', 0, 0)", "hi,2000,0", ""},
        {"SSysMessage('', 0, 0)", "", ""},
        {"SSysMessageId(1, 0, 0)", "hello,2000,0", "sound:b.wav"},
        {"SSysMessageId(2, 0, 0)", "quiet,2000,0", ""},
        {"SSysMessageId(3, 0, 0)", "", "sound:a.wav"},   // no text, still the sound
        {"SSysMessageId(9, 0, 0)", "", ""},
        {"STraceLog('line')", "", "traceLog:line"},
        {"SChgGlobalEFStatMod(2.7)", "", "stat:2"},
        {"SGFlashWindow()", "", "flash"},
    };
    for (const auto& c : cases) {
        // Host calls are cleared per case, so each case sees only its own.
        Rec().calls.clear();
        ASSERT_TRUE(fx.Run(std::string("got = {} ") + c.lua)) << c.lua << fx.printer.Joined();
        EXPECT_EQ(fx.Eval("return table.concat(got, ';')"), c.got) << c.lua;
        std::string calls;
        for (const auto& s : Rec().calls)
            calls += (calls.empty() ? "" : ";") + s;
        EXPECT_EQ(calls, c.calls) << c.lua;
    }
    // Both numbers of the message functions are required.
    EXPECT_EQ(fx.Eval("return SSysMessage('hi')"),
              "ERROR: error in function 'SSysMessage'.\n     argument #2 is '[no object]'; 'number' expected.\n");
    // SSDo returns 1 when the chunk runs and 0 on a Lua error. Without a client core it returns 0
    // and runs nothing, so ran stays 1.
    EXPECT_EQ(fx.Eval("return SSDo('ran = 1'), ran"), "1|1");
    EXPECT_EQ(fx.Eval("return SSDo('this is not lua')"), "0");
    Rec().env = nullptr;   // no client core
    EXPECT_EQ(fx.Eval("return SSDo('ran = 2'), ran"), "0|1");
}

TEST(ScriptServices, NothingWithoutAClient)
{
    // A plain script environment with client_all but no recorder host: every function gives its
    // empty or zero default.
    zkscript_test::EnvFixture fx;
    client_all_open(fx.L());
    const char* text = "return SSDo('x = 1'), SUnixTimeStamp(), SSvrUnixTimeStamp(), SIdToString(1), "
                       "SLogicRand(10), SChkInMonthDayRange(1, 1, 12, 31), SGIsTiny(), STransToolTxt(1, 1, 0), "
                       "SGetStringRes(), SFilterText('abc', 42)";
    EXPECT_EQ(zkluaapi_test::EvalOn(fx.L(), text), "0|0|0||0|0|0||nil|0|abc");
}

// The statistics switch and the window flash with the host the client core
// fills: the switch is the core's, the flash is the callback the application
// gave the client interface.
TEST(ScriptServices, SwitchAndFlashThroughTheClientCore)
{
    // Static so the captureless callback below can reach it.
    static int flashed = 0;
    flashed = 0;
    coretest::Journal().Clear();
    // Hooks are reset, and the interface gets the recording module factories before the
    // core-backed host is built.
    SSetClientCoreHooks({});
    SClientInterfaceHooks hooks;
    hooks.moduleFactories = &coretest::RecFactories();
    SSetClientInterfaceHooks(hooks);
    coretest::ScriptFolder folder{coretest::kEventRecorder};
    ApiFixture fx;
    // The host is filled from the client core, replacing the recorder's pieces.
    SLuaApiHost host = SGetLuaApiHost();
    SFillLuaApiHostFromCore(&host);
    SSetLuaApiHost(host);

    EXPECT_EQ(fx.Eval("SGFlashWindow() return 1"), "1") << "no callback given yet: nothing";
    struct Case {
        const char* lua;
        int32_t mode;
    };
    const Case cases[] = {{"SChgGlobalEFStatMod(2.7)", 2}, {"SChgGlobalEFStatMod(-1)", -1},
                          {"SChgGlobalEFStatMod(0)", 0}};
    for (const auto& c : cases) {
        // Preset to 9 so each case must write the mode: 2.7 is cut to 2 and -1 is kept.
        SSetFrameStatMode(9);
        ASSERT_TRUE(fx.Run(c.lua)) << c.lua;
        EXPECT_EQ(SGetFrameStatMode(), c.mode) << c.lua;
    }

    SClientInterface* iface = new SClientInterface();
    ASSERT_EQ(1, iface->Init(nullptr));
    // The flash callback is the last argument of InitLogic. After it is given, each SGFlashWindow
    // calls it once.
    ASSERT_EQ(1, iface->InitLogic(nullptr, 0, nullptr, nullptr, [] { ++flashed; }));
    EXPECT_TRUE(fx.Run("SGFlashWindow() SGFlashWindow()"));
    EXPECT_EQ(flashed, 2);
    // Shuts down and clears the hooks so later tests start without this core.
    iface->Shutdown();
    iface->Release();
    SSetClientInterfaceHooks({});
    SSetClientCoreHooks({});
}

TEST(ScriptServices, FilterTextWorksOnACopy)
{
    ApiFixture fx;
    // The recorder masks "bad" and bans "evil". The first result is 1 only when a banned word is
    // present.
    Rec().maskWord = "bad";
    Rec().bannedWord = "evil";
    struct Case {
        const char* lua;
        const char* result;
    };
    // 42 is '*'; for 0x12A only the low byte, 0x2A, fills.
    const Case cases[] = {
        {"s, SFilterText(s, 42)", "a bad  bad|0|a ***  ***"},
        {"SFilterText(s .. ' evil', 42)", "1|a ***  *** evil"},
        {"SFilterText(s, 0x12A)", "0|a ***  ***"},   // the low byte of the fill
        {"SFilterText('', 42)", "0|"},
        {"SFilterText(nil, 42)", "0|"},
        {"SFilterText('ok')", "ERROR: error in function 'SFilterText'.\n     argument #2 is '[no object]'; 'number' expected.\n"},
        {"SFilterText('ok', 42, 1)", "ERROR: error in function 'SFilterText'.\n     argument #3 is 'number'; '[no object]' expected.\n"},
    };
    ASSERT_TRUE(fx.Run("s = 'a bad  bad'"));
    for (const auto& c : cases)
        EXPECT_EQ(fx.Eval(std::string("return ") + c.lua), c.result) << c.lua;
    // The filter works on a copy, so the script's string keeps its text.
    EXPECT_EQ(fx.Eval("return s"), "a bad  bad") << "the script's string never changes";
    // Only non-empty texts reach the filter.
    EXPECT_EQ(Rec().filtered.size(), 3u);

    // A text ending in the first byte of a two-byte character: the copy the
    // filter gets is followed by two zero bytes, so a two-byte step from the
    // last byte stops on a terminator.
    static std::vector<std::string> tails;
    SLuaApiHost h = SGetLuaApiHost();
    // Captureless, so the result goes to a static. It copies two bytes past the terminator to see
    // what follows.
    h.filterText = [](char* text, char) -> int32_t {
        const size_t n = strlen(text);
        tails.emplace_back(text, n + 2);
        return 0;
    };
    SSetLuaApiHost(h);
    EXPECT_EQ(fx.Eval("return SFilterText('ab\\129', 42)"), "0|ab\x81");
    ASSERT_EQ(tails.size(), 1u);
    EXPECT_EQ(tails[0], std::string("ab\x81\0\0", 5));
}

TEST(ScriptServices, FilterTextWithTheClientsFilter)
{
    // Entries of kind 0 are masked and kind 2 only reported. The two-byte entry checks masking
    // across a character.
    STextFilter* filter = new STextFilter();
    ASSERT_TRUE(filter->AddEntry(0, "bad", 0));     // masked
    ASSERT_TRUE(filter->AddEntry(0, "watch", 2));   // reported
    ASSERT_TRUE(filter->AddEntry(0, "\x81\x40", 0));
    filter->FinishLoading();
    ApiFixture fx;
    SLuaApiHost h = SGetLuaApiHost();
    // With no host filter, the bindings use the table registered under kTextFilterName.
    h.filterText = nullptr;
    SSetLuaApiHost(h);
    Rec().tables[kTextFilterName] = filter;
    struct Case {
        const char* lua;
        const char* result;
    };
    // With a fill byte of 0, the printed result stops at the first NUL. The == comparisons see the
    // whole copied length.
    const Case cases[] = {
        {"s, SFilterText(s, 42)", "a bad watch|1|a *** watch"},
        {"SFilterText('fine', 42)", "0|fine"},
        // A text that ends in the first byte of a two-byte character.
        {"SFilterText('bad\\129', 42)", "0|***\x81"},
        {"SFilterText('\\129', 42)", "0|\x81"},
        {"SFilterText('x\\129\\64', 35)", "0|x##"},
        // A fill of 0 masks with NULs: the copy keeps its whole length and
        // the words after the first mask are still masked and watched.
        {"SFilterText('a bad watch', 0x100)", "1|a "},
        {"tostring(select(2, SFilterText('a bad watch', 0)) == 'a \\0\\0\\0 watch')", "true"},
        {"tostring(select(2, SFilterText('a bad bad', 0)) == 'a \\0\\0\\0 \\0\\0\\0')", "true"},
    };
    ASSERT_TRUE(fx.Run("s = 'a bad watch'"));
    for (const auto& c : cases)
        EXPECT_EQ(fx.Eval(std::string("return ") + c.lua), c.result) << c.lua;
    EXPECT_EQ(fx.Eval("return s"), "a bad watch");
    // Cleared before Release so no registered table refers to the released filter.
    Rec().tables.clear();
    filter->Release();
}

// ------------------------------------------------------------------ exit paths

class RecordingConnection final : public zktest::RecordingConnection {
public:
    // The request names of the frames sent, joined by ";".
    std::string Names() const
    {
        // Each frame must be a bare header: its first byte is zero and the request name follows as
        // a C string.
        std::string out;
        for (const auto& f : frames) {
            EXPECT_EQ(f.size(), kRpcHeaderBytes) << "no arguments";
            EXPECT_EQ(f[0], '\0');
            out += (out.empty() ? "" : ";") + std::string(f.c_str() + 1);
        }
        return out;
    }
};

// Global because the connection source is a captureless lambda.
RecordingConnection* g_connection = nullptr;

// With the recorder host, each exit only runs its host call, and no frame reaches the connection
// from the Lua API.
TEST(ExitPaths, EachScriptExitRunsItsHostPiece)
{
    RecordingConnection connection;
    g_connection = &connection;
    SSetRequestConnectionSource([]() -> IConnection* { return g_connection; });
    struct Case {
        const char* lua;
        const char* calls;
    };
    const Case cases[] = {
        {"SExit()", "exit"},
        {"SExit2Rolelist()", "exit2RoleList"},
        {"SExcExit()", "excExit"},
        {"SExc2Rolelist()", "exc2RoleList"},
        {"SExit(nil)", ""},        // an extra argument, even nil, is refused
    };
    // A fresh fixture per case, so calls from an earlier case never show.
    for (const auto& c : cases) {
        ApiFixture fx;
        connection.frames.clear();
        fx.Run(c.lua);
        EXPECT_EQ(connection.Names(), "") << c.lua << ": the Lua API sends nothing itself";
        std::string calls;
        for (const auto& s : Rec().calls)
            calls += (calls.empty() ? "" : ";") + s;
        EXPECT_EQ(calls, c.calls) << c.lua;
    }
    // Clears the source so later tests get no connection from it.
    SSetRequestConnectionSource(nullptr);
    g_connection = nullptr;
}

// The script exits with the host the client core fills: the core's own exits
// run, against a recording connection.
TEST(ExitPaths, ThroughTheClientCore)
{
    // State 9 sends a logout request and sets the exit flag. States 3 and 0 reset every module at
    // once without sending. The role-list exit sends its request in both states.
    struct Case {
        int32_t loginState;
        const char* lua;
        const char* sent;
        int resets;              // modules reset
        int32_t exitRequested;   // the core's flag afterwards
    };
    const Case cases[] = {
        {9, "SExit()", "ReqLgout", 0, 1},
        {3, "SExit()", "", kClientModuleCount, 0},   // outside the game world: at once, nothing sent
        {0, "SExit()", "", kClientModuleCount, 0},
        {9, "SExit2Rolelist()", "ReqLgRoLs", 0, 0},
        {3, "SExit2Rolelist()", "ReqLgRoLs", 0, 0},
        {9, "SExcExit()", "", kClientModuleCount, 0},
    };
    for (const auto& c : cases) {
        coretest::Journal().Clear();
        SSetClientCoreHooks({});
        // A new core with recording factories per case, so reset counts start at zero.
        ASSERT_EQ(1, SNewClientCore(&coretest::RecFactories()));
        RecordingConnection connection;
        SSetServerConnection(&connection);
        ApiFixture fx;
        SLuaApiHost host = SGetLuaApiHost();
        SFillLuaApiHostFromCore(&host);
        SSetLuaApiHost(host);
        // The login state is set after the host is filled, just before the exit runs.
        coretest::Journal().loginState = c.loginState;
        fx.Run(c.lua);
        EXPECT_EQ(connection.Names(), c.sent) << c.lua << " in state " << c.loginState;
        EXPECT_EQ(coretest::Journal().Count("reset "), c.resets) << c.lua << " in state " << c.loginState;
        EXPECT_EQ(SGetClientCore()->m_bExitRequested, c.exitRequested) << c.lua << " in state " << c.loginState;
        // Detaches the connection before the core is deleted, since the connection lives only in
        // this loop pass.
        SSetServerConnection(nullptr);
        SDeleteClientCore();
    }
}

} // namespace
