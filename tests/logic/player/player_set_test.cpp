/*
 * Tests the player set module through the PlayerCore fixture, which supplies the module (`set`),
 * the core, Lua access and the recording Login fake. Most tests build raw server messages, with
 * the message id in the first byte, and pass them in through Send or SendAndLog. They then compare
 * the script events raised, the recorded Login calls and the state of the local player. Tests that
 * enter the game more than once call set->Reset between rounds, so each round starts without a
 * player.
 */
#include "player/player_set.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/player_tables.h"
#include "core/client_interface.h"
#include "player/player.h"
#include "tests/core/core_test_util.h"
#include "tests/logic/player/player_test_util.h"
#include "tests/support/fakes/recording_graphic.h"

namespace {

using playertest::Bytes;
using playertest::Login;
using playertest::PlayerCore;
using playertest::Strings;
using Events = std::vector<std::string>;

using PlayerSetTest = PlayerCore;

// The preload script counts its own runs in `preloaded`: 1 after init and 2 after ReloadScripts. A
// reload neither publishes `Me` nor adds a player.
TEST_F(PlayerSetTest, InitPublishesTheModuleRunsThePreloadScriptAndReloadRunsItAgain)
{
    ASSERT_EQ(initOk, 1);
    EXPECT_EQ(LuaText("preloaded"), "1");
    EXPECT_EQ(LuaText("tolua.type(PlayerSet)"), "SPlayerSet");
    EXPECT_EQ(set->ReloadScripts(), 1);
    EXPECT_EQ(LuaText("preloaded"), "2");
    EXPECT_EQ(LuaText("Me"), "nil");
    EXPECT_EQ(set->GetCount(), 0);
}

// Same fixture with the preload script withheld, so both init and a later reload report 0.
class PlayerSetWithoutPreload : public PlayerCore {
protected:
    bool WithPreloadScript() const override { return false; }
};

TEST_F(PlayerSetWithoutPreload, InitFailsWithoutThePreloadScript)
{
    EXPECT_EQ(initOk, 0);
    EXPECT_EQ(set->ReloadScripts(), 0);
}

TEST_F(PlayerSetTest, EnterGameBuildsAndPublishesTheLocalPlayer)
{
    // Fixes the clock's tick at 55555, which entering records as the server enter tick and which
    // SPlayerSetServerTime later returns as the stamp.
    plat::SetTestClock(55555, 1700000000);
    // A name of 17 characters and a text of 32 fill their fields without a NUL.
    const Events ev = SendAndLog(EnterGame(4000000000u, "ABCDEFGHIJKLMNOPQ", std::string(32, 't'), -7));
    SPlayer* me = SGetMe();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->Id, 4000000000u);
    EXPECT_EQ(me->Index, 0);
    EXPECT_EQ(me->NpcIndex, -1);
    // The name field holds 16 characters plus its NUL, so 17 sent characters keep 16; likewise 32
    // text characters keep 31.
    EXPECT_STREQ(me->Name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(std::string(me->Text32), std::string(31, 't'));
    EXPECT_EQ(me->Appearance[0], 1);
    EXPECT_EQ(me->Appearance[49], 50);
    EXPECT_EQ(set->GetCount(), 1);
    EXPECT_EQ(set->FindPlayer(4000000000u), me);
    EXPECT_EQ(set->FindPlayer(1), nullptr);
    EXPECT_EQ(set->FindPlayerIndex(4000000000u), 0);
    EXPECT_EQ(set->FindPlayerIndex(1), -1);
    EXPECT_EQ(set->GetSvrEnterTime(), -7);
    EXPECT_EQ(set->GetSvrEnterTick(), 55555u);
    EXPECT_EQ(LuaText("tolua.type(Me)"), "SPlayer");
    EXPECT_EQ(Login().calls, std::vector<std::string>{"BeginEnterGame"});
    // The third SetVisible value is 0 because the Login fake is not in the in-game state here;
    // compare the edge visibility test.
    EXPECT_EQ(ev, Events{"OnPlayerEvent.SetVisible 0 1 0"});

    uint32_t svrTime = 0, stamp = 0;
    EXPECT_TRUE(SPlayerSetServerTime(&svrTime, &stamp));
    // The signed enter time -7 comes back unsigned, as 4294967289.
    EXPECT_EQ(svrTime, static_cast<uint32_t>(-7));
    EXPECT_EQ(stamp, 55555u);
}

// A second entry, an empty name and a zero id are refused, yet the server
// value of the message is taken.
// The core routes ids 4 to 24 to the module with the lengths it expects.
TEST_F(PlayerSetTest, ServerMessagesReachThePlayerSetThroughTheCore)
{
    // The base message (id 5, 70 bytes) carries 900 little-endian at offset 37, which ends up as
    // the money of item box 0. The queue is then a score percent of 9 (id 16) and the start of the
    // game (id 24).
    coretest::FakeConnection cnn;
    Bytes base(70, 0);
    base[0] = 5;
    StoreLe32(base.data() + 37, 900);
    cnn.incoming = {EnterGame(77, "Hero"), base, Short({16, 9}), Short({24})};
    SSetServerConnection(&cnn);
    core->PollConnection();
    ASSERT_NE(SGetMe(), nullptr);
    EXPECT_EQ(SGetMe()->GetItemList().GetItemboxMoney(0), 900);
    const Events ev = Raised();
    ASSERT_GE(ev.size(), 4u);
    // The last four events are the score change, the end of item sync, the start of the game and
    // one more that is not checked here. BeginEnterGame comes from the entry and PollStep from the
    // start message.
    EXPECT_EQ(ev[ev.size() - 4], "OnPlayerEvent.ChgScorePercent 9");
    EXPECT_EQ(ev[ev.size() - 3], "OnItemEvent.SyncEnd");
    EXPECT_EQ(ev[ev.size() - 2], "OnCoreEvent.StartGame");
    EXPECT_EQ(Login().calls, (std::vector<std::string>{"BeginEnterGame", "PollStep"}));
    // No message in the queue made the core close the connection.
    EXPECT_EQ(cnn.closes, 0);
    SSetServerConnection(nullptr);
}

TEST_F(PlayerSetTest, RefusedEntriesLeaveThePlayerAsItWas)
{
    // Each round enters as 77 "Hero" and then sends a refused entry carrying a server time of 999.
    // The count, the name and the absence of events and Login calls show the first player
    // untouched.
    struct Case {
        const char* what;
        uint32_t id;
        const char* name;
    } cases[] = {{"the same role again", 77, "Other"}, {"another role", 78, "Other"}, {"empty name", 79, ""},
                 {"zero id", 0, "Other"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Enter(77, "Hero");
        const Events ev = SendAndLog(EnterGame(c.id, c.name, "", 999));
        EXPECT_TRUE(ev.empty());
        EXPECT_TRUE(Login().calls.empty());
        EXPECT_EQ(set->GetSvrEnterTime(), 999);
        EXPECT_EQ(set->GetCount(), 1);
        ASSERT_NE(SGetMe(), nullptr);
        EXPECT_STREQ(SGetMe()->Name, "Hero");
        set->Reset();
    }
    // Without a player, an empty name or a zero id builds nothing either.
    Send(EnterGame(0, "Hero"));
    Send(EnterGame(5, ""));
    EXPECT_EQ(SGetMe(), nullptr);
    EXPECT_EQ(set->GetCount(), 0);
    // A live count of 0 shows that no player object was allocated for either refused message.
    EXPECT_EQ(gPlayers.GetLiveCount(), 0);
}

TEST_F(PlayerSetTest, ResetRemovesThePlayerAndSetsMeToNil)
{
    Enter(77, "Hero");
    // The camera lets go of the player's model (the handle -1: none).
    zktest::CallLog log;
    // The recording graphic is installed only around Reset and removed before the smart pointer
    // releases it.
    SSmtPtr<zktest::RecordingGraphic> graphic(new zktest::RecordingGraphic(log));
    SSetLogicDevices(graphic.Get(), nullptr);
    set->Reset();
    SSetLogicDevices(nullptr, nullptr);
    EXPECT_EQ(log.Named("IGraphic::SetCameraTarget"), std::vector<std::string>{"IGraphic::SetCameraTarget(-1)"});
    EXPECT_EQ(SGetMe(), nullptr);
    EXPECT_EQ(LuaText("Me"), "nil");
    EXPECT_EQ(set->GetCount(), 0);
    EXPECT_EQ(set->FindPlayer(77), nullptr);
    EXPECT_EQ(gPlayers.GetLiveCount(), 0);
    // Reset clears the enter time, so SPlayerSetServerTime has nothing to report and returns
    // false.
    EXPECT_EQ(set->GetSvrEnterTime(), 0);
    uint32_t t = 0, s = 0;
    EXPECT_FALSE(SPlayerSetServerTime(&t, &s));
    // The slot is free for the next entry, of the same role or another.
    Enter(78, "Second");
    EXPECT_STREQ(SGetMe()->Name, "Second");
    EXPECT_EQ(LuaText("tolua.type(Me)"), "SPlayer");
    // The core's exit step resets the module too.
    SExcExit(core, 0);
    EXPECT_EQ(LuaText("Me"), "nil");
    EXPECT_EQ(SGetMe(), nullptr);
}

TEST_F(PlayerSetTest, PlayerMessagesBeforeEnteringDoNothing)
{
    // With no local player, none of the base, experience, id 7 or attribute messages raises
    // anything. The failing message is identified by its id byte.
    Bytes base(66, 0);
    base[0] = 5;
    for (const Bytes& m : {base, ExpMsg(5), Short({7, 1, 0, 0, 0}), Attr(5, 3)})
        EXPECT_TRUE(SendAndLog(m).empty()) << int(m[0]);
}

TEST_F(PlayerSetTest, KickReasons)
{
    // Reasons 0 and 5 show the 2184 text, 1 shows 2185 and 7 shows 2186. Reason 2 shows an empty
    // text and arms the automatic login. Reasons 8, 9 and 255 show no error at all.
    Strings() = {{2184, "kicked"}, {2185, "twice"}, {2186, "banned"}};   // 2187 missing: ""
    struct Case {
        int reason;
        bool autoLogin;
        const char* error;   // null: no ErrorMessage
    } cases[] = {
        {0, false, "kicked"}, {1, false, "twice"}, {2, true, ""},   {5, true, "kicked"},
        {7, false, "banned"}, {8, false, nullptr}, {9, false, nullptr}, {255, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Enter();
        // A kick message is the id 9 followed by one reason byte.
        const Events ev = SendAndLog(Short({9, c.reason}));
        Events want{"OnLoginEvent.ExitGame"};
        if (c.error != nullptr)
            want.push_back(std::string("OnPlayerEvent.ErrorMessage ") + c.error);
        EXPECT_EQ(ev, want);
        // The automatic login is armed before the exit step resets the modules.
        std::vector<std::string> calls;
        if (c.autoLogin)
            calls.push_back("CheckAutoLogin");
        calls.push_back("Reset");
        EXPECT_EQ(Login().calls, calls);
        EXPECT_EQ(SGetMe(), nullptr);
        EXPECT_EQ(LuaText("Me"), "nil");
    }
}

TEST_F(PlayerSetTest, SwitchServerCopiesFieldsWithoutTrustingTheirEnds)
{
    Enter();
    // The switch message is laid out as id (1) + host (16) + little-endian port (2) + token (54) +
    // role selection (1) = 74 bytes. Filling host and token completely checks that the copy stops
    // at the field's end.
    Bytes m(74, 0);
    m[0] = 10;
    // Host and token fill their fields; nothing after them may leak in.
    std::memset(m.data() + 1, '7', 16);
    StoreLe16(m.data() + 17, 7001);
    std::memset(m.data() + 19, 'k', 54);
    m[73] = 1;
    const Events ev = SendAndLog(m);
    EXPECT_EQ(ev, Events{"OnLoginEvent.ExitGame"});
    // The login mode is set before the exit reset, and the switch login starts only after it.
    EXPECT_EQ(Login().calls, (std::vector<std::string>{"SetLoginMode 3", "Reset", "StartSwitchLogin"}));
    EXPECT_EQ(Login().switchHost, std::string(16, '7'));
    EXPECT_EQ(Login().switchPort, 7001);
    EXPECT_EQ(Login().switchToken, std::string(54, 'k'));
    EXPECT_EQ(Login().switchRoleSel, 1);
    EXPECT_EQ(SGetMe(), nullptr);

    // A short host and token end at their NUL.
    Login().calls.clear();
    // The bytes after each NUL still hold the earlier '7' and 'k' fill, so the copy must end at
    // the NUL.
    std::memcpy(m.data() + 1, "127.0.0.1\0", 10);
    std::memcpy(m.data() + 19, "tok\0", 4);
    m[73] = 0;
    Send(m);
    EXPECT_EQ(Login().switchHost, "127.0.0.1");
    EXPECT_EQ(Login().switchToken, "tok");
    EXPECT_EQ(Login().switchRoleSel, 0);
}

TEST_F(PlayerSetTest, ScoreMapTimerAndDelayedActionEvents)
{
    struct Case {
        Bytes msg;
        Events want;
    } cases[] = {
        {Short({15, 3, 40}), {"OnPlayerEvent.ChgScoreRank 3", "OnPlayerEvent.ChgScorePercent 40"}},
        {Short({16, 55}), {"OnPlayerEvent.ChgScorePercent 55"}},
        {Short({12, 0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0}), {"OnMapEvent.OnTimerUpdate 4294967295 2"}},
        {Short({14, 0, 0xfe, 0xff, 0xff, 0xff, 9}), {"OnDlyAction.New 4294967294 0 0"}},
        {Short({14, 1, 5, 0, 0, 0, 0}), {"OnDlyAction.Dly 5 0 0"}},
        {Short({14, 2, 5, 0, 0, 0, 0}), {"OnDlyAction.Cancel 0"}},
        {Short({14, 3, 5, 0, 0, 0, 0}), {}},
        {Short({14, 200, 5, 0, 0, 0, 0}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.msg[0]));
        EXPECT_EQ(SendAndLog(c.msg), c.want);
    }
}

// The end of the item synchronisation belongs to the local player: without
// one the game still starts.
TEST_F(PlayerSetTest, StartGameRaisesTheEventPollsTheLoginAndShowsTheMainUI)
{
    EXPECT_EQ(SendAndLog(Short({24})), (Events{"OnCoreEvent.StartGame", "MainUI.Show"}));
    EXPECT_EQ(Login().calls, std::vector<std::string>{"PollStep"});
    Login().calls.clear();
    // Once a player exists, SyncEnd comes before StartGame, and the Login fake is still polled
    // once.
    Enter();
    EXPECT_EQ(SendAndLog(Short({24})), (Events{"OnItemEvent.SyncEnd", "OnCoreEvent.StartGame", "MainUI.Show"}));
    EXPECT_EQ(Login().calls, std::vector<std::string>{"PollStep"});
}

TEST_F(PlayerSetTest, EdgeVisibilityFollowsTheLoginState)
{
    // In the in-game login state, the third SetVisible value becomes 1.
    Login().state = kLoginStateInGame;
    const Events ev = SendAndLog(EnterGame(9, "Late"));
    EXPECT_EQ(ev, Events{"OnPlayerEvent.SetVisible 0 1 1"});
}

// Messages owned by later modules are accepted and change nothing here
// (leaving the map and a dialogue's start act on the NPC set:
// tests/world/player_neighbours_test.cpp).
TEST_F(PlayerSetTest, LaterModulesMessagesAreIgnored)
{
    Enter();
    // Ids 8 and 11 reach the module, yet even 300 zero bytes raise no event here.
    for (uint8_t id : {8, 11}) {
        Bytes m(300, 0);
        m[0] = id;
        EXPECT_TRUE(SendAndLog(m).empty()) << int(id);
    }
    // For ids 3 and 25, outside the routed range, the module's OnMessage returns 0.
    EXPECT_EQ(set->OnMessage(Short({3, 1}).data(), 2), 0);
    EXPECT_EQ(set->OnMessage(Short({25, 1}).data(), 2), 0);
    EXPECT_STREQ(SGetMe()->Name, "Hero");
}

// Handlers called with fewer bytes than they read leave everything alone.
TEST_F(PlayerSetTest, ShortMessagesAreIgnored)
{
    Enter();
    const uint64_t exp = SGetMe()->Exp;
    // Each message is a byte or more shorter than its handler reads, so neither the experience nor
    // the Login fake may change.
    for (const Bytes& m : {Short({4, 1, 2}), Short({6, 1, 2, 3}), Short({7, 1}), Short({9}), Short({10, 1}),
                           Short({12, 1}), Short({14, 0, 1}), Short({15, 1}), Short({16}), Short({19, 5, 1})})
        EXPECT_TRUE(SendAndLog(m).empty()) << int(m[0]);
    EXPECT_EQ(SGetMe()->Exp, exp);
    EXPECT_TRUE(Login().calls.empty());
}

TEST_F(PlayerSetTest, TickRunsThePlayersTick)
{
    Enter();
    // Today's sign-up is done: only the pray report is left to the tick.
    SGetMe()->m_Signup.LastSignupTime = static_cast<int32_t>(SSvrUnixTimeStamp());
    Send(Attr(kAttrPrayState, 1));
    Send(ExpMsg(50));
    // The first 1500 ms and ClearRaised drop the events from the setup, so only those raised by
    // the ticks are counted.
    plat::AdvanceTestClock(1500);
    ClearRaised();
    // Let the scheduler reach the one-second group.
    for (int i = 0; i < 4; ++i) {
        plat::AdvanceTestClock(1000);
        core->Tick();
    }
    const Events ev = Raised();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0], "OnPlayerEvent.PrayExpChg 50");
    EXPECT_EQ(ev[1], "OnPlayerEvent.EnergyPChged 0");
}

TEST_F(PlayerSetTest, AchievementNames)
{
    static SPlayerAchieveCreator creator;
    ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[SCfgSlotOf(kPlayerAchieveName)], creator,
                             "achieve_id\tachieve_name\r\n0\t-\r\n1\tFirst steps\r\n2\tExplorer\r\n"));
    struct Case {
        int n;
        const char* name;
    } cases[] = {{1, "First steps"}, {2, "Explorer"}, {3, ""}, {0, ""}, {-1, ""}, {INT_MIN, ""}, {INT_MAX, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(set->GetAchievement(c.n), c.name) << c.n;
    // With the table slot cleared, even a known id yields an empty name.
    SGetClientCfgList().m_fixed[SCfgSlotOf(kPlayerAchieveName)] = nullptr;
    EXPECT_STREQ(set->GetAchievement(1), "");
}

} // namespace
