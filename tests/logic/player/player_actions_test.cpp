/*
 * Tests the local player's action requests against fakes of everything around it. FakeWorld
 * answers the player's questions about avatar, map, bag, NPCs, movie scenes and graphics from
 * plain fields, and records each effect it is asked for in calls. A fake connection collects the
 * sent bytes, which Decode turns into text such as "Name i5 u7". The PlayerActions fixture enters
 * a player and then installs the world and the connection, so each test starts with an avatar in
 * map 5. Table-driven cases reset the world, make one call and compare both the decoded sends and
 * the return value. Derived fixtures add an app table with scripts, or a player config with
 * revive-item fields.
 */
#include "player/player_actions.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/machine_info.h"
#include "config/activity_tables.h"
#include "config/player_tables.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_interface.h"
#include "login/login_env.h"
#include "player/player.h"
#include "player/player_world.h"
#include "tests/core/core_test_util.h"
#include "tests/logic/player/player_test_util.h"
#include "tests/support/fakes/recording_graphic.h"

namespace {

using playertest::Bytes;
using playertest::Strings;
using Events = std::vector<std::string>;

// A decoded named request: "Name i5 u7".
std::string Decode(const Bytes& m)
{
    // A request is read as a 0 byte, a 32-byte name field, then 5-byte tagged values. Anything
    // shorter than 33 bytes or starting with another byte becomes "?", so a malformed message
    // fails the comparison instead of being read past its end.
    if (m.size() < 33 || m[0] != 0)
        return "?";
    // strnlen caps the name at the 32-byte field, so a name that fills the field with no NUL still
    // stops at its edge.
    std::string out(reinterpret_cast<const char*>(m.data() + 1), strnlen(reinterpret_cast<const char*>(m.data() + 1), 32));
    for (size_t at = 33; at < m.size();) {
        // Each value needs a tag byte plus 4 bytes. A truncated value or an unknown tag appends "
        // ?" and stops, so trailing bytes still show up in a failed expectation.
        if (at + 5 > m.size() || (m[at] != 'i' && m[at] != 'u'))
            return out + " ?";
        // Values are little-endian; the tag byte alone decides how the same 4 bytes are printed.
        const uint32_t v = LoadLe32(m.data() + at + 1);
        // Under 'i' the bits are read as signed, so 0xFFFFFFFF prints as i-1; under 'u' it prints
        // as u4294967295.
        out += m[at] == 'i' ? " i" + std::to_string(static_cast<int32_t>(v)) : " u" + std::to_string(v);
        at += 5;
    }
    return out;
}

// The modules around the player, as plain values the test sets.
struct FakeWorld final : IPlayerWorld {
    // Clearing avatar makes every avatar query below fail or return its empty answer, which most
    // of the "without an avatar" cases rely on.
    bool avatar = true;
    // The avatar starts in map 5, so ReqTrans(5) counts as the current map and ReqTrans(6) as
    // another one.
    std::optional<SPlayerMapFacts> map = SPlayerMapFacts{5, 0, 0, 0};
    int32_t pos[3] = {100, 200, 300};
    uint32_t display = 0;
    bool objectsAround = false;
    std::optional<SGroundObjectFacts> ground;
    int32_t bag = 0;
    std::optional<uint32_t> npcId;
    bool inRange = true;
    // Slots whose NPC is in the avatar's map.
    std::vector<int32_t> npcsInMap;
    // Stays -1 until a test sets it, and FindNpcIndex returns it unchanged.
    int32_t foundIndex = -1;
    bool webNoUse = false;
    bool scenePlays = true;
    bool graphics = true;
    std::string gfxText = "Test GPU";
    std::vector<std::string> calls;

    bool HasAvatar() override { return avatar; }
    // Fails when either the avatar or the map is missing; the output is written only on success.
    bool GetAvatarMap(SPlayerMapFacts* f) override
    {
        if (!avatar || !map)
            return false;
        *f = *map;
        return true;
    }
    bool GetAvatarPos(int32_t p[3]) override
    {
        // The position is copied only with an avatar, and the return value follows avatar.
        if (avatar)
            std::memcpy(p, pos, sizeof(pos));
        return avatar;
    }
    // Writes display even without an avatar, but then returns false, so callers must check the
    // result before using the flags.
    bool GetAvatarDisplayFlags(uint32_t* f) override
    {
        *f = display;
        return avatar;
    }
    // Fixed answers: GetTransCnt is 3 and GetTransLevel is 4 while a world is installed.
    int32_t GetTransCnt() override { return 3; }
    int32_t team = 0;
    int32_t GetAvatarTeamId() override { return team; }
    // Stores the id as well as logging it, so a later GetAvatarTeamId sees it and a test can tell
    // whether the player reached the world at all.
    void SetAvatarTeamId(int32_t id) override
    {
        calls.push_back("team " + std::to_string(id));
        team = id;
    }
    int32_t GetTransLevel() override { return 4; }
    bool ObjectsAroundAvatar() override { return objectsAround; }
    // The index argument is ignored: whichever object ground holds is the one found, and with none
    // the call fails.
    bool GetGroundObject(int32_t, SGroundObjectFacts* f) override
    {
        if (ground)
            *f = *ground;
        return ground.has_value();
    }
    int32_t BagFullState() override { return bag; }
    // The arguments are logged so a test can check which config values the player passed through.
    // A negative bag means no bag box and gives -1; otherwise the count is 6.
    int32_t CountItemsInBag(int32_t g, int32_t d, int32_t p) override
    {
        calls.push_back("count " + std::to_string(g) + " " + std::to_string(d) + " " + std::to_string(p));
        return bag < 0 ? -1 : 6;
    }
    // Finds the item unless bag is negative, logging all four arguments, the level included.
    bool FindItemInBag(int32_t g, int32_t d, int32_t p, int32_t lv) override
    {
        calls.push_back("find " + std::to_string(g) + " " + std::to_string(d) + " " + std::to_string(p) + " " +
                        std::to_string(lv));
        return bag >= 0;
    }
    // Fails while npcId is empty; otherwise writes it for any slot.
    bool GetNpcId(int32_t, uint32_t* id) override
    {
        if (npcId)
            *id = *npcId;
        return npcId.has_value();
    }
    bool GetNpcLevelProf(int32_t, int32_t*, int32_t*) override { return false; }
    bool IsAvatarInNpcRange(int32_t) override { return inRange; }
    // Linear search of npcsInMap; the handle is ignored, only the slot index matters.
    bool IsNpcHandleInAvatarMap(uint32_t, int32_t index) override
    {
        for (int32_t i : npcsInMap)
            if (i == index)
                return true;
        return false;
    }
    // Logged as a bare "find" so the god-view test can count lookups per tick.
    int32_t FindNpcIndex(uint32_t) override
    {
        calls.push_back("find");
        return foundIndex;
    }
    // The view effects are only logged, in call order, for the god-view, movie and death tests to
    // compare.
    void SetAvatarHiddenForView(bool hidden) override { calls.push_back(hidden ? "hide" : "show"); }
    void ClearAvatarEffectFlag() override { calls.push_back("effect"); }
    void SetCameraTarget(int32_t i) override { calls.push_back("camera " + std::to_string(i)); }
    void MoveAvatarTo(int32_t i) override { calls.push_back("move " + std::to_string(i)); }
    bool MovieIsWebNoUse(int32_t) override { return webNoUse; }
    // Logs the id even when the scene then fails to play, which is why a failed movie still shows
    // "play 20" in calls.
    bool PlayMovieScene(int32_t id) override
    {
        calls.push_back("play " + std::to_string(id));
        return scenePlays;
    }
    void StopMovieScene() override { calls.push_back("stop"); }
    // With graphics off the call fails before touching any output.
    bool GetGraphicsDevice(char* text, uint32_t cap, uint32_t* a, uint32_t* b) override
    {
        if (!graphics)
            return false;
        // strncpy is bounded by cap; the two fixed numbers let a report test find them at their
        // offsets.
        std::strncpy(text, gfxText.c_str(), cap);
        *a = 0x11223344;
        *b = 0x55667788;
        return true;
    }
};

// Combines the player core with this file's fakes; me, world and cnn are what every test works
// through.
class PlayerActions : public playertest::PlayerCore {
protected:
    // The order matters: the player must be entered before SGetMe returns it, and the world and
    // connection are installed only after that.
    void SetUp() override
    {
        PlayerCore::SetUp();
        // Stops the test before Enter if core init failed, instead of failing later for an
        // unrelated reason.
        ASSERT_EQ(initOk, 1);
        Enter();
        me = SGetMe();
        SSetPlayerWorld(&world);
        SSetServerConnection(&cnn);
    }
    // Everything installed is taken back before the core tears down, and global modes that single
    // tests change are reset so they do not leak into the next test.
    void TearDown() override
    {
        SSetServerConnection(nullptr);
        SSetPlayerWorld(nullptr);
        // MovieRecord switches the start mode to web, and the system report tests swap the adapter
        // source.
        SSetLoginStartMode(0);
        machine_info_detail::SetAdapterSourceForTest({});
        PlayerCore::TearDown();
    }
    // Decodes and then clears the connection's log, so each call returns only the messages sent
    // since the previous one.
    std::vector<std::string> Sent()
    {
        std::vector<std::string> out;
        for (const Bytes& m : cnn.sent)
            out.push_back(Decode(m));
        cnn.sent.clear();
        return out;
    }

    FakeWorld world;
    coretest::FakeConnection cnn;
    SPlayer* me = nullptr;
};

using Sends = std::vector<std::string>;

TEST_F(PlayerActions, RequestsGoOutOnlyWhenTheirConditionHolds)
{
    // A row holds a label, an optional world setup, the call under test and the decoded sends it
    // should produce.
    struct Case {
        const char* what;
        std::function<void(FakeWorld&)> setup;
        std::function<int32_t(SPlayer&)> call;
        Sends sent;
    };
    // Notable rows: a remote revive inside an instance sends LInst instead of a revive, a line
    // change inside an instance sends nothing, kind 2 is picked even with bag 1 while kind 4 is
    // never sent, and display bit 15 set means VIP showing is already on.
    const Case cases[] = {
        {"revive", {}, [](SPlayer& p) { return p.ReqLocalRevive(); }, {"Revive i0"}},
        {"revive at home", {}, [](SPlayer& p) { return p.ReqDefPosRevive(); }, {"Revive i1"}},
        {"revive without avatar", [](FakeWorld& w) { w.avatar = false; }, [](SPlayer& p) { return p.ReqRevive(0); }, {}},
        {"remote revive outside instances", {}, [](SPlayer& p) { return p.ReqRemoteRevive(); }, {"Revive i1"}},
        {"remote revive in an instance leaves it", [](FakeWorld& w) { w.map->isInstance = 1; },
         [](SPlayer& p) { return p.ReqRemoteRevive(); }, {"LInst"}},
        {"remote revive without a map", [](FakeWorld& w) { w.map.reset(); },
         [](SPlayer& p) { return p.ReqRemoteRevive(); }, {}},
        {"leave instance", [](FakeWorld& w) { w.avatar = false; }, [](SPlayer& p) { return p.ReqLeaveCurMap(); },
         {"LInst"}},
        {"teach", {}, [](SPlayer& p) { return p.ReqEnterTeach(); }, {"ReqTect"}},
        {"line change", {}, [](SPlayer& p) { return p.ChgMapChnl(3); }, {"ChgCnl u3"}},
        {"line change in an instance", [](FakeWorld& w) { w.map->isInstance = 1; },
         [](SPlayer& p) { return p.ChgMapChnl(3); }, {}},
        {"pick an item with room", [](FakeWorld& w) { w.ground = SGroundObjectFacts{1, 900}; },
         [](SPlayer& p) { return p.ReqPick(4); }, {"Pick u900"}},
        {"pick kind 2", [](FakeWorld& w) { w.ground = SGroundObjectFacts{2, 901}; w.bag = 1; },
         [](SPlayer& p) { return p.ReqPick(4); }, {"Pick u901"}},
        {"pick kind 4", [](FakeWorld& w) { w.ground = SGroundObjectFacts{4, 902}; },
         [](SPlayer& p) { return p.ReqPick(4); }, {}},
        {"pick an item without a bag box", [](FakeWorld& w) { w.ground = SGroundObjectFacts{1, 903}; w.bag = -1; },
         [](SPlayer& p) { return p.ReqPick(4); }, {}},
        {"pick a negative index", [](FakeWorld& w) { w.ground = SGroundObjectFacts{2, 904}; },
         [](SPlayer& p) { return p.ReqPick(-1); }, {}},
        {"talk in range", [](FakeWorld& w) { w.npcId = 31; }, [](SPlayer& p) { return p.ReqDialogNpc(2); },
         {"Dialg u31"}},
        {"talk out of range", [](FakeWorld& w) { w.npcId = 31; w.inRange = false; },
         [](SPlayer& p) { return p.ReqDialogNpc(2); }, {}},
        {"show VIP", {}, [](SPlayer& p) { return p.ReqSetEnableShowVip(1); }, {"ReqSESVip u1"}},
        {"show VIP already shown", [](FakeWorld& w) { w.display = 1u << 15; },
         [](SPlayer& p) { return p.ReqSetEnableShowVip(1); }, {}},
        {"invitation answer", {}, [](SPlayer& p) { return p.GetComInvite().ReqRespons(1, 2, 3); },
         {"RespInvite u1 u2 u3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh world so setups cannot leak between rows; the connection
        // is emptied by Sent() instead.
        world = FakeWorld{};
        if (c.setup)
            c.setup(world);
        // The call runs on the one entered player, so state a call leaves on the player carries
        // into later rows.
        const int32_t result = c.call(*me);
        EXPECT_EQ(Sent(), c.sent);
        // The rule every request keeps: it returns 1 exactly when it sent something and 0 when a
        // condition held it back.
        EXPECT_EQ(result, c.sent.empty() ? 0 : 1);
    }
}

TEST_F(PlayerActions, PickingAnItemWithAFullBagShowsTheNoticeInstead)
{
    // String 77 is set so the notice text is known; the event shows it with 2000 and 0 after it.
    Strings()[77] = "Bag full";
    world.ground = SGroundObjectFacts{1, 900};
    world.bag = 1;
    ClearRaised();
    // Kind 1 with bag state 1 is refused locally: nothing goes out, and the notice is raised
    // instead.
    EXPECT_EQ(0, me->ReqPick(4));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.RuntimeMessage Bag full 2000 0"}));
}

TEST_F(PlayerActions, TransferToTheCurrentMapSendsNothingAndKeepsTheStamp)
{
    // Pins the tick to 50000 so the stamp written by a transfer can be checked exactly.
    plat::SetTestClock(50000, 1700000000);
    EXPECT_EQ(0, me->ReqTrans(5));
    // A transfer to the map the avatar is already in neither sends nor stamps.
    EXPECT_EQ(0u, me->LastTransTick);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(1, me->ReqTrans(6));
    EXPECT_EQ(Sent(), Sends{"ReqTrans u6"});
    // Only a transfer that is actually sent writes LastTransTick.
    EXPECT_EQ(50000u, me->LastTransTick);
}

TEST_F(PlayerActions, NewRoleFlagIsAskedForOnce)
{
    // The first ask for bit 4 goes out as "i4 i0"; the second returns 0 because bit 4 counts as
    // asked already.
    EXPECT_EQ(1, me->ReqChgNewroleFlag(4));
    EXPECT_EQ(0, me->ReqChgNewroleFlag(4));
    EXPECT_EQ(Sent(), Sends{"ReqSetNewroleFlag i4 i0"});
    // The bit is reported as present right after the request, before any answer arrives.
    EXPECT_EQ(1, me->ChkNewroleFlags(4));
    // One of two bits still missing: asked for both.
    EXPECT_EQ(1, me->ReqChgNewroleFlag(4 | 8));
    // For 4 | 8 = 12, bit 8 is still missing, so the whole mask 12 is sent, not only the new bit.
    EXPECT_EQ(Sent(), Sends{"ReqSetNewroleFlag i12 i0"});
}

TEST_F(PlayerActions, RemoteReviveStaysAReviveInInstancesWithFlagBit6)
{
    world.map->isInstance = 1;
    // Bit 6 (64) of the flags attribute overrides the instance rule, so a revive of type 1 goes
    // out instead of leaving the instance.
    me->Attr[kAttrFlags] = 1 << 6;
    EXPECT_EQ(1, me->ReqRemoteRevive());
    EXPECT_EQ(Sent(), Sends{"Revive i1"});
}

TEST_F(PlayerActions, MovieRecord)
{
    // A fresh player: no movie playing.
    me->m_Movie = SPlayerMovieState{};
    // Movie 0 is refused.
    EXPECT_EQ(0, me->PlayMovie(0));
    EXPECT_EQ(1, me->PlayMovie(12));
    // A second movie is refused while one is still playing; playing itself sends nothing.
    EXPECT_EQ(0, me->PlayMovie(13));  // the first still plays
    EXPECT_TRUE(Sent().empty());
    // The stop request is sent once per movie; a second ask returns 0 without sending.
    EXPECT_EQ(1, me->ReqStopMovie());
    EXPECT_EQ(0, me->ReqStopMovie());  // asked already
    EXPECT_EQ(Sent(), Sends{"ReqStopMovie"});
    // StopMovie ends the local scene through the world's stop call.
    me->StopMovie();
    EXPECT_EQ(world.calls, (std::vector<std::string>{"play 12", "stop"}));

    // A movie without a scene, and the intro movies of the web start mode,
    // end at once.
    world.calls.clear();
    world.scenePlays = false;
    // The scene fails to play, yet PlayMovie returns 1 and the stop request goes out at once.
    EXPECT_EQ(1, me->PlayMovie(20));
    me->StopMovie();
    // In web start mode movie 135 is not played: calls gets no "play 135", only the stop from the
    // StopMovie below.
    SSetLoginStartMode(kLoginStartModeWeb);
    world.scenePlays = true;
    EXPECT_EQ(1, me->PlayMovie(135));
    me->StopMovie();
    world.webNoUse = true;
    // A movie the world marks as web-no-use also ends at once without playing; this is the third
    // stop request.
    EXPECT_EQ(1, me->PlayMovie(40));
    EXPECT_EQ(Sent(), (Sends{"ReqStopMovie", "ReqStopMovie", "ReqStopMovie"}));
    // Only movie 20 reached PlayMovieScene; each of the two StopMovie calls added a "stop".
    EXPECT_EQ(world.calls, (std::vector<std::string>{"play 20", "stop", "stop"}));
}

TEST_F(PlayerActions, GodViewFollowsItsTargetOnlyInTheSameMap)
{
    // Starting to follow hides the avatar and clears its effect flag, in that order.
    me->Focus(900);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"hide", "effect"}));
    world.calls.clear();
    // The target is found but is not in the avatar's map.
    world.foundIndex = 7;  // found, but in another map
    me->Tick();
    me->Tick();
    // Each tick looks the target up again and only points the camera at it.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"find", "camera 7", "find", "camera 7"}));
    world.calls.clear();
    world.npcsInMap = {7};
    me->Tick();
    me->Tick();
    // Once the target is in the same map, the first tick still looks it up and sets the camera,
    // then moves; the next tick only moves, without a new lookup.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"find", "camera 7", "move 7", "move 7"}));
    world.calls.clear();
    // StopView takes effect on the next tick, which shows the avatar again and leaves the viewer
    // inactive.
    me->StopView();
    me->Tick();
    EXPECT_EQ(world.calls, (std::vector<std::string>{"show"}));
    EXPECT_EQ(0, me->m_GodViewer.Active);

    // Without an avatar nothing starts.
    world.avatar = false;
    // Focus needs an avatar; without one the viewer stays inactive.
    me->Focus(900);
    EXPECT_EQ(0, me->m_GodViewer.Active);
}

TEST_F(PlayerActions, LastDialogueNpcIsForgottenOnceItLeftTheMap)
{
    // Remembers NPC id 31 in slot 2.
    me->LastDialogNpc = SPlayerDialogNpc{31, 2};
    world.npcsInMap = {2};
    EXPECT_EQ(2, me->GetLastDlgerIndex());
    world.npcsInMap.clear();
    // Once the slot is no longer in the map, the call returns -1 and also resets the remembered
    // NPC to id 0 and index -1.
    EXPECT_EQ(-1, me->GetLastDlgerIndex());
    EXPECT_EQ(0, me->LastDialogNpc.id);
    EXPECT_EQ(-1, me->LastDialogNpc.index);
}

TEST_F(PlayerActions, QueriesAnswerTheAvatarAndMapOrNothing)
{
    // With flags 0 the user may revive; bit 2 (4) forbids it.
    world.map->flags = 0;
    EXPECT_EQ(1, me->CanUserRevive());
    world.map->flags = 1 << 2;
    EXPECT_EQ(0, me->CanUserRevive());
    // Replaces the map facts with 3 as the third value, which also turns revive off.
    world.map = SPlayerMapFacts{5, 0, 3, 0};
    EXPECT_EQ(0, me->CanUserRevive());
    EXPECT_EQ(3, me->GetTransCnt());
    // Copies the avatar position, so UIPos[1] gets the fake's y of 200.
    me->RegUIPos();
    EXPECT_EQ(200, me->UIPos[1]);
    world.objectsAround = true;
    EXPECT_EQ(1, me->ObjAround());

    EXPECT_EQ(0, me->IsInTeam());
    me->SetTeamId(9);
    me->SetTeamId(9);  // unchanged: the avatar is not told again
    EXPECT_EQ(1, me->IsInTeam());
    // Setting the same id twice reached the world only once.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"team 9"}));

    world.avatar = false;
    // Without an avatar the team id reads as 0, and SetTeamId(3) never reaches the world, so it
    // keeps 9.
    EXPECT_EQ(0, me->GetTeamId());
    me->SetTeamId(3);
    EXPECT_EQ(9, world.team);
    EXPECT_EQ(0, me->CanUserRevive());
    EXPECT_EQ(0, me->GetTransLevel());
    EXPECT_EQ(0, me->ObjAround());
    // With no world installed at all, each query falls back to 0, or -1 for the dialogue index,
    // and ReqRevive sends nothing.
    SSetPlayerWorld(nullptr);
    EXPECT_EQ(0, me->GetTransCnt());
    EXPECT_EQ(0, me->ReqRevive(0));
    EXPECT_EQ(0, me->PlayMovie(0));
    EXPECT_EQ(-1, me->GetLastDlgerIndex());
}

TEST_F(PlayerActions, PointsAreKeptAndTold)
{
    ClearRaised();
    // Point 39 is set to 5 and point 1 to -1; each change raises an event.
    me->SetPoint(39, 5);
    me->SetPoint(1, -1);
    // The event prints the value unsigned, so -1 shows as 4294967295.
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnPointChged 39 5", "OnPlayerEvent.OnPointChged 1 4294967295"}));
    // Win times for kind 0 come from point 39, so they read 5; kind 1 has nothing set and reads 0.
    EXPECT_EQ(5, me->GetBattleWintimes(0));
    EXPECT_EQ(0, me->GetBattleWintimes(1));
    // The combat value is point 1 as a signed number, hence -1.
    EXPECT_EQ(-1, me->GetCombatVal());
    // An unknown point reads as 0.
    EXPECT_EQ(0, me->GetPointVal(99));
}

// The death drops the control's pending command and auto-run target, tells
// the scripts and turns the library to its death view.
TEST_F(PlayerActions, DeathTellsControlScriptsAndGraphics)
{
    // Each field OnDeath should clear starts non-zero, so each reset is visible afterwards.
    SClientPlayerCtrMgr ctrl;
    ctrl.cmdMode = 3;
    ctrl.cmdTarget = 77;
    ctrl.autoPathing = 1;
    ctrl.legDest = SPoint3{1, 2, 3};
    ctrl.path.Count = 4;
    zktest::CallLog log;
    // The recording device logs each call made on it, so the death view can be checked by name and
    // argument.
    SSmtPtr<zktest::RecordingGraphic> graphic(new zktest::RecordingGraphic(log));
    // The device is installed only around OnDeath and removed right after, before the local smart
    // pointer releases it.
    SSetLogicDevices(graphic.Get(), nullptr);
    ClearRaised();
    me->OnDeath();
    SSetLogicDevices(nullptr, nullptr);
    EXPECT_EQ(ctrl.cmdMode, 0);
    EXPECT_EQ(ctrl.cmdTarget, 0u);
    EXPECT_EQ(ctrl.legDest.x, 0);
    EXPECT_EQ(ctrl.path.Count, 0);
    // Death changes nothing through the player world.
    EXPECT_TRUE(world.calls.empty());
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.Death"}));
    // Exactly one death-view call, with argument 1.
    EXPECT_EQ(log.Named("IGraphic::SetAvatarDeathView"), std::vector<std::string>{"IGraphic::SetAvatarDeathView(1)"});
}

// ------------------------------------------------------------------ system report

TEST(SystemReport, LaysOutEveryFieldAndCutsLongTexts)
{
    SCpuInfo cpu{};
    // Fills the whole brand field, so the builder must bound its copy itself.
    std::memset(cpu.m_szBrand, 'B', sizeof(cpu.m_szBrand));  // no NUL at all
    cpu.m_nFamily = 6;
    // A negative stepping must go out as its 32-bit two's-complement value.
    cpu.m_nStepping = -2;
    SMemoryInfo memory{4000000, 1};
    SOsInfo os{};
    std::memset(os.m_szOsName, 'L', sizeof(os.m_szOsName));  // 64 bytes, no NUL
    os.m_nMinor = 1;
    os.m_nMajor = 0x0a0b;
    os.m_nServer = 7;
    os.m_nAdapters = 1;
    const uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(os.m_aAdapter[0].m_aMac, mac, 6);
    const std::string gfx(600, 'G');

    uint8_t r[kSystemReportSize];
    // 0xee marks every byte; any byte the builder skipped would differ from the expected NULs and
    // values.
    std::memset(r, 0xee, sizeof(r));
    SBuildSystemReport(cpu, memory, os, gfx.c_str(), 0x11223344, 0x55667788, r);
    // Tag byte 21 opens the report; the checks that follow walk the fixed offsets up to the 6-byte
    // MAC at 671, 677 bytes in all.
    EXPECT_EQ(21, r[0]);
    // The unterminated brand is cut to 49 characters followed by a NUL.
    EXPECT_EQ(std::string(49, 'B'), std::string(reinterpret_cast<char*>(r + 1)));
    // Family, stepping, a zero word and memory follow as 32-bit values at 65, 69, 73 and 77.
    EXPECT_EQ(6u, LoadLe32(r + 65));
    EXPECT_EQ(static_cast<uint32_t>(-2), LoadLe32(r + 69));
    EXPECT_EQ(0u, LoadLe32(r + 73));
    EXPECT_EQ(4000000u, LoadLe32(r + 77));
    // The 64-byte OS name without a NUL is cut to 63 characters, with the NUL at 144.
    EXPECT_EQ(std::string(63, 'L'), std::string(reinterpret_cast<char*>(r + 81)));
    EXPECT_EQ(0, r[144]);
    EXPECT_EQ(1, LoadLe16(r + 145));
    EXPECT_EQ(0x0a0b, LoadLe16(r + 147));
    // Minor and major are 16-bit; the server value 7 goes out as 1.
    EXPECT_EQ(1, LoadLe16(r + 149));
    // The 600-character graphics text is cut to 511, with the NUL at 662.
    EXPECT_EQ(std::string(511, 'G'), std::string(reinterpret_cast<char*>(r + 151)));
    EXPECT_EQ(0, r[662]);
    // The two graphics numbers follow unchanged, then the first adapter's MAC.
    EXPECT_EQ(0x11223344u, LoadLe32(r + 663));
    EXPECT_EQ(0x55667788u, LoadLe32(r + 667));
    EXPECT_EQ(0, std::memcmp(r + 671, mac, 6));
}

TEST_F(PlayerActions, SystemReportIsSentWithAnAdapterAndGraphicsOnly)
{
    // One fixed adapter, so the report's MAC bytes are known.
    machine_info_detail::SetAdapterSourceForTest([] {
        return std::vector<std::array<uint8_t, 6>>{{0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}};
    });
    ASSERT_EQ(1, me->OnChkSys());
    ASSERT_EQ(1u, cnn.sent.size());
    const Bytes report = cnn.sent[0];
    // The full report goes out as a single 677-byte message.
    ASSERT_EQ(677u, report.size());
    EXPECT_EQ(21, report[0]);
    // The graphics text comes from FakeWorld's device answer.
    EXPECT_EQ("Test GPU", std::string(reinterpret_cast<const char*>(report.data() + 151)));
    EXPECT_EQ(0xaa, report[671]);
    EXPECT_EQ(0xff, report[676]);
    cnn.sent.clear();

    // Without a graphics device, or without a world, no report is built or sent.
    world.graphics = false;
    EXPECT_EQ(0, me->OnChkSys());
    SSetPlayerWorld(nullptr);
    EXPECT_EQ(0, me->OnChkSys());
    EXPECT_TRUE(cnn.sent.empty());
}

// ------------------------------------------------------------------ application icons' scripts

class AppScripts : public PlayerActions {
protected:
    void SetUp() override
    {
        PlayerActions::SetUp();
        // Static so the creator outlives the installed table.
        static SAppCreator creator;
        // Row 1 names a tips function, row 2 has plain tips and a trigger,
        // row 3 a bad path and precompiled "code".
        const std::string text =
            "app_attr_id\tapp_attr_name\tapp_attr_image\tapp_attr_tips\tapp_attr_triggerscript\tapp_attr_priority\t"
            "app_attr_tipsgainscript\tapp_attr_type\tapp_attr_enable\tapp_attr_effect\r\n"
            "x\tx\tx\tx\tx\tx\tx\tx\tx\tx\r\n"
            "1\ta\ti\tplain one\t\t0\tTips.Get\t0\t1\t\r\n"
            "2\tb\ti\tplain two\tHits.n = Hits.n + 1\t0\t\t0\t1\t\r\n"
            "3\tc\ti\tplain three\t\x1bLuaQ\t0\tos.execute('x')\t0\t1\t\r\n";
        // Replaces the "app" slot's table with these rows for this fixture.
        ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[SCfgSlotOf("app")], creator, text));
        // The scripts' globals are made the way a test may: the environment
        // forbids new ones.
        ASSERT_TRUE(Lua("rawset(_G, 'Hits', { n = 0 }) rawset(_G, 'Tips', {})"));
    }
};

TEST_F(AppScripts, TipsComeFromAFunctionAtADottedPathOrTheTable)
{
    // Defines the function the dotted path in row 1 names.
    ASSERT_TRUE(Lua("Tips.Get = function() return 'from script' end"));
    EXPECT_EQ("from script", me->GetAppTips(1));
    EXPECT_EQ("plain two", me->GetAppTips(2));
    // Row 3's tips path contains a call, not just identifiers, so it is not run and gives an empty
    // text; id 9 has no row at all.
    EXPECT_EQ("", me->GetAppTips(3));  // not a path of identifiers: nothing runs
    EXPECT_EQ("", me->GetAppTips(9));

    // Raw lookups: a metatable cannot answer for a missing field.
    ASSERT_TRUE(Lua("Tips.Get = nil setmetatable(Tips, { __index = function() return function() return 'meta' end end })"));
    // With Get removed, the metatable's __index is not consulted, so the tips are empty.
    EXPECT_EQ("", me->GetAppTips(1));
    ASSERT_TRUE(Lua("setmetatable(Tips, nil) Tips.Get = function() return 5 end"));
    // A non-string result gives empty tips rather than a converted number.
    EXPECT_EQ("", me->GetAppTips(1));
    ASSERT_TRUE(Lua("Tips.Get = function() error('boom') end"));
    // A script error is absorbed and gives empty tips.
    EXPECT_EQ("", me->GetAppTips(1));
}

TEST_F(AppScripts, TriggersRunTextChunksOnly)
{
    // Row 2's trigger runs once and increments Hits.n from 0 to 1.
    EXPECT_EQ(1, me->TriggerApp(2));
    EXPECT_EQ("1", LuaText("Hits.n"));
    EXPECT_EQ(0, me->TriggerApp(1));  // no script
    // Row 3's trigger starts with a binary chunk header and is not run.
    EXPECT_EQ(0, me->TriggerApp(3));  // precompiled: refused
    EXPECT_EQ(0, me->TriggerApp(-1));
}

TEST(AppScriptPaths, OnlyIdentifiersJoinedByDots)
{
    // No core: nothing can run.
    EXPECT_EQ("", SCallAppTipsFunction("A.b"));
    // Without a core neither the path call nor a script run can happen; both just report failure.
    EXPECT_FALSE(SRunAppScriptText("x = 1", 0));
}

} // namespace

namespace {

class ReviveItems : public PlayerActions {
protected:
    void SetUp() override
    {
        PlayerActions::SetUp();
        // Sets the four revive-item fields to 5, 6, 7 and 8, the revive price to 42 and the
        // evolution level to 60.
        const std::string text = "[PlayerCommonVar]\r\nplayer_death_item_general=5\r\nplayer_death_item_detail=6\r\n"
                                 "player_death_item_particular=7\r\nplayer_death_item_level=8\r\n"
                                 "player_death_itemprice=42\r\nplayer_evolution_level=60\r\n";
        cfg = cfgtest::ParseIni(gPlayerCfgCreator, text);
        ASSERT_NE(cfg, nullptr);
        // The reader is owned by the fixture and is released in TearDown.
        reader = new playertest::TableReader(cfg.get());
        // The slot now points at this reader, so it must be cleared before the reader is released.
        SGetClientCfgList().m_fixed[SCfgSlotOf("PlayerCfg")] = reader;
    }
    void TearDown() override
    {
        // Unhooks the slot first, so nothing can reach the reader after it is released.
        SGetClientCfgList().m_fixed[SCfgSlotOf("PlayerCfg")] = nullptr;
        reader->Release();
        PlayerActions::TearDown();
    }
    cfgtest::TablePtr cfg;
    playertest::TableReader* reader = nullptr;
};

TEST_F(ReviveItems, TheReviveItemIsTheConfiguredOne)
{
    // The item search gets all four configured fields, level 8 included.
    EXPECT_EQ(1, me->HasReviveItem());
    // The count gets only the first three fields and returns the fake's 6.
    EXPECT_EQ(6, me->CountReviveItem());
    EXPECT_EQ(42, me->GetRevivePriceFixId());
    EXPECT_EQ(60, me->GetTransNeedLevel());
    // One call each, in the order above, with the configured numbers.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"find 5 6 7 8", "count 5 6 7"}));
    world.bag = -1;  // no bag box
    EXPECT_EQ(0, me->HasReviveItem());
    // With no bag box, any count is 0 rather than the world's -1.
    EXPECT_EQ(0, me->CountItemInBox(1, 2, 3));
    SSetPlayerWorld(nullptr);
    // Without a world the count is 0.
    EXPECT_EQ(0, me->CountReviveItem());
}

} // namespace
