// The map set: start-up, map switches and what the scripts and the player
// control learn of them, the cut-scene slot, message 139 and the combat
// music.
#include "map/map_set.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/core_test_util.h"
#include "tests/logic/map/map_set_fixture.h"

namespace {

using mapsettest::Bytes;
using mapsettest::Events;
using mapsettest::MapSetCore;
using mapsettest::SpawnDef;
using mapsettest::TrapDef;

using MapSetTest = MapSetCore;

// Tests for the map set. The fixture's Switch helper moves to a map and returns the script events
// it raised, and the tests then check the player-control calls logged, the count of live records
// in the gMaps pool, the Lua globals and the set's fields. Cases cover start-up and script reload,
// the arrival events by previous map, the spawn and trap lists, an exhausted slot pool, Reset and
// Shutdown, the cut-scene slot, message 139 and map-enter handling, and the combat music chosen by
// Tick. Many steps rely on the state left by an earlier Switch or Tick in the same test.
TEST_F(MapSetTest, InitPublishesTheSetRunsTheMapScriptsAndStartsWithoutMaps)
{
    // initOk records the fixture's init result; 1 here, and 0 in MapSetWithoutPreload where the
    // preload script is absent.
    ASSERT_EQ(initOk, 1);
    // Init publishes the set to Lua as a tolua-typed global.
    EXPECT_EQ(LuaText("tolua.type(MapSet)"), "SMapSet");
    // The preload script, then map1_c.lua .. map4_c.lua of the four rows;
    // the missing ones are passed over.
    EXPECT_EQ(LuaText("ran"), "p13");
    // Reload runs the same scripts again and appends to the same `ran` global, so the text doubles
    // rather than resets.
    EXPECT_TRUE(set->ReloadScripts());
    EXPECT_EQ(LuaText("ran"), "p13p13");
    // This is checked after the reload, so ReloadScripts must not register a second callback in
    // scheduler group 3.
    EXPECT_EQ(core->GetScheduler().GetGroup(3).callbacks.size(), 1u);
    // At start neither slot is held and there is no previous map id.
    EXPECT_EQ(set->CurMapSlot, -1);
    EXPECT_EQ(set->MovieMapSlot, -1);
    EXPECT_EQ(set->PrevMapId, 0);
    EXPECT_EQ(set->MusicCheckTime, 10000u);
    EXPECT_EQ(set->ResourceMode, 1);  // no ./fullres.ini
    EXPECT_EQ(set->GetCurMap(), nullptr);
    EXPECT_EQ(set->GetMovieMap(), nullptr);
}

// Fixture variant whose WithPreloadScript hook answers false, so init runs without the preload
// script.
class MapSetWithoutPreload : public MapSetCore {
protected:
    bool WithPreloadScript() const override { return false; }
};

TEST_F(MapSetWithoutPreload, InitFailsAndReloadAnswersFalse)
{
    // Without the preload script init reports 0, no script sets `ran` (Lua yields nil), and reload
    // fails too.
    EXPECT_EQ(initOk, 0);
    EXPECT_EQ(LuaText("ran"), "nil");
    EXPECT_FALSE(set->ReloadScripts());
}

// The whole switch as the player control and the scripts see it, first and
// second switch of the run.
TEST_F(MapSetTest, FirstSwitchLoadsTheObstaclesAndLaterSwitchesDoNot)
{
    // Switch(1) uses the fixture's default level 0 and position (100,200,300), which reach
    // PreloadSceneAt unchanged.
    Events ev = Switch(1);
    EXPECT_EQ(ControlCalls(), (std::vector<std::string>{
                                  "BeginGLoad('forest',0,145)",
                                  "PreloadSceneAt(100,200,300,8192)",
                                  "EndGLoad(1,0)",
                                  "ResetOnMapSwitch(1,0)",
                                  "RequestSceneChange('forest','wind','ef0')",
                                  "ClearAutoRun()",
                                  "PreloadMapRes(1)",
                              }));
    // 256 animations of each of the two figures with a file.
    EXPECT_EQ(log.Count("Lib::ReadObstacle"), 2u * kObstacleAnimations);
    EXPECT_TRUE(obstacles.loaded);
    // No RmvTabImage on the first switch, because there is no previous map to leave.
    EXPECT_EQ(ev, (Events{"OnMapEvent.OnMapReload forest {} {} 0", "OnMapEvent.StopTimer 0", "OnMapEvent.CloseVs",
                          "OnPlayerEvent.HideActivityMsg"}));
    ASSERT_NE(set->GetCurMap(), nullptr);
    EXPECT_EQ(set->GetCurMap()->MapId, 1);
    EXPECT_EQ(set->GetCurMap()->InstanceLv, 0);
    EXPECT_EQ(set->PrevMapId, 0);
    EXPECT_EQ(LuaText("tolua.type(CurMap)"), "SMap");

    // Map 3 at instance level 2 and position (-5,6,7); SetShowAllPlayers(1) appears only for this
    // map among the shown switches.
    ev = Switch(3, 2, {-5, 6, 7});
    // The obstacle files were marked loaded by the first switch, so nothing is read again.
    EXPECT_EQ(log.Count("Lib::ReadObstacle"), 0u);
    EXPECT_EQ(ControlCalls(), (std::vector<std::string>{
                                  "BeginGLoad('scene3',0,17)",
                                  "PreloadSceneAt(-5,6,7,8192)",
                                  "EndGLoad(1,0)",
                                  "ResetOnMapSwitch(1,0)",
                                  "RequestSceneChange('scene3','','')",
                                  "SetShowAllPlayers(1)",
                                  "ClearAutoRun()",
                                  "PreloadMapRes(3)",
                              }));
    // Leaving map 1 first removes marker 0; the reload event then ends with map 1's type, 5.
    EXPECT_EQ(ev.front(), "OnMapEvent.RmvTabImage 0");
    EXPECT_EQ(ev[1], "OnMapEvent.OnMapReload scene3 {} {} 5");
    EXPECT_EQ(set->GetCurMap()->MapId, 3);
    EXPECT_EQ(set->GetCurMap()->InstanceLv, 2);
    EXPECT_EQ(set->PrevMapId, 1);
    // The old map's record went back before the new one was taken, so one record stays live.
    EXPECT_EQ(gMaps.GetLiveCount(), 1);
}

// What the scripts hear on arrival, by where the player comes from.
TEST_F(MapSetTest, MapEnterEventsByThePreviousMap)
{
    // The last field of OnMapReload is the previous map's type. It is 0 with no previous map or no
    // row, 5 from maps 1 and 4, 1 from map 3 and 0 from map 2.
    const std::string kReload = "OnMapEvent.OnMapReload ";
    const std::string kLeave = "OnMapEvent.RmvTabImage 0";
    const std::string kStop = "OnMapEvent.StopTimer 0";
    const std::string kClose = "OnMapEvent.CloseVs";
    const std::string kHide = "OnPlayerEvent.HideActivityMsg";
    struct Case {
        const char* what;
        std::vector<uint16_t> before;
        uint16_t to;
        Events want;
    } cases[] = {
        {"first map with the shortcut bit", {}, 1, {kReload + "forest {} {} 0", kStop, kClose, kHide}},
        {"first map without the bit: the missing previous map has it",
         {},
         2,
         {kReload + "scene2 {} {} 0", kStop, kClose, "OnTaskEvent.OnSwitchShortcut 0", kHide}},
        {"back to a map with the bit",
         {2},
         1,
         {kLeave, kReload + "forest {} {} 0", kStop, kClose, "OnTaskEvent.OnSwitchShortcut 1", kHide}},
        {"leaving a game instance",
         {3},
         1,
         {kLeave, kReload + "forest {} {} 1", kStop, kClose, "OnInstanceEvent.CancelRwd", kHide}},
        {"the same map again: no shortcut event", {4}, 4, {kLeave, kReload + "scene4 {} {} 5", kStop, kClose, kHide}},
        {"from a map id without a row: type 0, the bit set",
         {99},
         4,
         {kLeave, kReload + "scene4 {} {} 0", kStop, kClose, "OnTaskEvent.OnSwitchShortcut 0", kHide}},
        {"to a map id without a row: unnamed, still live",
         {1},
         99,
         {kLeave, kReload + " {} {} 5", kStop, kClose, kHide}},
    };
    // Each case starts from Reset, so its `before` switches alone build the previous-map state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set->Reset();
        for (uint16_t id : c.before)
            Switch(id);
        EXPECT_EQ(Switch(c.to), c.want);
        ASSERT_NE(set->GetCurMap(), nullptr);
        EXPECT_EQ(set->GetCurMap()->MapId, c.to);
        // PrevMapId is the id of the last switch before, or 0 when there was none.
        EXPECT_EQ(set->PrevMapId, c.before.empty() ? 0 : c.before.back());
    }
}

TEST_F(MapSetTest, APreviousMapWithoutTypeColumnPassesMinusOne)
{
    // The second argument names a column to leave out of the map table, here the type column.
    SetMaps(DefaultMaps(), "map_type");
    Switch(1);
    const Events ev = Switch(2);
    ASSERT_GE(ev.size(), 2u);
    // ev[0] is the RmvTabImage for leaving map 1, so the reload event is ev[1].
    EXPECT_EQ(ev[1], "OnMapEvent.OnMapReload scene2 {} {} -1");
}

TEST_F(MapSetTest, SpawnListPutsIntroducedTalkingNpcsFirstAndTrapListKeepsRowsThatLead)
{
    // NPC template doubles by id. Going by the expected list, 11 and 15 (flag set) come before 10
    // (flag clear), and 13, whose first field differs, is left out.
    doubles.npcs = {{10, {2, false}}, {11, {2, true}}, {12, {2, true}}, {13, {1, true}}, {15, {2, true}}};
    // Spawn rows: row kind, NPC id, then x, y, z; kind 0 is an NPC row.
    SetSpawns(1, {{0, 10, 1, 2, 3},
                  {0, 11, 4, 5, 6},
                  {1, 12, 0, 0, 0},   // not an NPC row
                  {0, 13, 0, 0, 0},   // not a talking NPC
                  {0, 14, 0, 0, 0},   // no template
                  {0, 15, 7, 8, -9}});
    // Trap rows as text cells. The expected list keeps rows 2 to 4 by position, each with one cell
    // that differs from rows 1 and 5, which are {"0","0","-1"}.
    SetTraps(1, {{"0", "0", "-1"}, {"5", "0", "-1"}, {"0", "3", "-1"}, {"0", "0", "0"}, {"0", "0", "-1"}});
    Events ev = Switch(1);
    ASSERT_GE(ev.size(), 1u);
    // The first brace list holds NPC ids in order and the second holds the kept trap row
    // positions, both numbered from 1.
    EXPECT_EQ(ev[0], "OnMapEvent.OnMapReload forest {1=11,2=15,3=10} {1=2,2=3,3=4} 0");
    // Spawn points are kept for all three NPCs, including 10, which is last in the list.
    EXPECT_EQ(set->NpcSpawnPoints.size(), 3u);
    EXPECT_EQ(set->NpcSpawnPoints[10], (SPoint3{1, 2, 3}));
    EXPECT_EQ(set->NpcSpawnPoints[15], (SPoint3{7, 8, -9}));

    // The next map has no tables: both lists are empty and the points go.
    ev = Switch(4);
    EXPECT_EQ(ev[1], "OnMapEvent.OnMapReload scene4 {} {} 5");
    // The switch clears the spawn points of the previous map.
    EXPECT_TRUE(set->NpcSpawnPoints.empty());

    // A trap table without the target column reads -1 there: every row leads.
    SetTraps(4, {{"0", "0", "-1"}, {"0", "0", "-1"}}, "map_trap_map_id");
    // Switching to the same map again reads its tables afresh.
    ev = Switch(4);
    EXPECT_EQ(ev[1], "OnMapEvent.OnMapReload scene4 {} {1=1,2=2} 5");
}

TEST_F(MapSetTest, WithBothSlotsTakenTheSwitchEndsWithoutAMap)
{
    // Reset frees map 4. The cut-scene slot and a bare pool record then take both records, so
    // Switch(1) finds none.
    Switch(4);
    set->Reset();
    set->AcquireMapSlot(2);
    ASSERT_NE(gMaps.New<SMap>(), nullptr);
    // Without a record the switch raises no events, makes no control calls and leaves CurMap nil
    // in Lua.
    EXPECT_TRUE(Switch(1).empty());
    EXPECT_TRUE(ControlCalls().empty());
    EXPECT_EQ(set->CurMapSlot, -1);
    EXPECT_EQ(set->GetCurMap(), nullptr);
    EXPECT_EQ(set->PrevMapId, 0);
    EXPECT_EQ(LuaText("CurMap"), "nil");
}

// Map id 0 leaves a record that never counts as live; its slot still goes
// back with the next switch, so the two slots are never used up.
TEST_F(MapSetTest, AMapIdZeroLosesNoSlot)
{
    // Each Switch(0) gives the previous map-0 record back before taking one, so the live count
    // stays at 1 instead of growing.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Switch(0).empty());
        EXPECT_EQ(set->GetCurMap(), nullptr);
        EXPECT_EQ(gMaps.GetLiveCount(), 1);
    }
    Switch(1);
    ASSERT_NE(set->GetCurMap(), nullptr);
    EXPECT_EQ(gMaps.GetLiveCount(), 1);
    set->Reset();
    // Reset frees the record Switch(1) took.
    EXPECT_EQ(gMaps.GetLiveCount(), 0);
}

// Without the player control and the neighbours the switch still runs to
// its end for the scripts, and the tick keeps counting frames.
TEST_F(MapSetTest, WithoutControlOrNeighboursTheSwitchStillRuns)
{
    // The control host and both world hooks are cleared, so only the script side of the switch
    // remains.
    SSetMapControlHost(nullptr);
    SSetMapSetWorld(nullptr);
    SSetMapEnterWorld(nullptr);
    SetSpawns(1, {{0, 10, 1, 2, 3}});
    const Events ev = Switch(1);
    EXPECT_EQ(ev, (Events{"OnMapEvent.OnMapReload forest {} {} 0", "OnMapEvent.StopTimer 0", "OnMapEvent.CloseVs",
                          "OnPlayerEvent.HideActivityMsg"}));
    EXPECT_TRUE(ControlCalls().empty());
    // Tick still counts a frame without the control.
    set->Tick(20000);
    EXPECT_EQ(set->GetCurMap()->FrameCount, 1);
    // MapEnter arguments are map id, line number, position, instance level and owner league.
    const Bytes enter = MapEnter(2, 1, {}, 0, "");
    SHandleMapEnterMessage(enter.data(), static_cast<uint32_t>(enter.size()));
    EXPECT_EQ(set->GetCurMap()->MapId, 2);
}

TEST_F(MapSetTest, SceneEffectFollowsTheInstanceLevel)
{
    const struct {
        uint8_t level;
        const char* effect;
    } cases[] = {{0, "ef0"}, {1, "ef1"}, {2, "ef2"}, {3, ""}, {255, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Switch(1, c.level);
        // One call per iteration, so the log holds only the latest switch's calls.
        EXPECT_EQ(log.Named("RequestSceneChange"),
                  std::vector<std::string>{"RequestSceneChange('forest','wind','" + std::string(c.effect) + "')"});
    }
}

TEST_F(MapSetTest, AFullClientLoadsInMode1AndPreloadsNoMapResources)
{
    // ResourceMode 0 is the full-resource mode, as MapSetFullClient shows at init.
    set->ResourceMode = 0;
    doubles.moviePlaying = true;
    Switch(4);
    // Compared with mode 1: StopMovie comes first because a movie plays, BeginGLoad gets 1,
    // PreloadSceneAt ends in -1, ResetOnMapSwitch gets 0, and PreloadMapRes is not called.
    EXPECT_EQ(ControlCalls(), (std::vector<std::string>{
                                  "StopMovie()",
                                  "BeginGLoad('scene4',1,145)",
                                  "PreloadSceneAt(100,200,300,-1)",
                                  "EndGLoad(1,0)",
                                  "ResetOnMapSwitch(0,0)",
                                  "RequestSceneChange('scene4','','')",
                                  "ClearAutoRun()",
                              }));
}

// Fixture variant whose WithFullResources hook answers true, so the full-resource marker exists at
// init.
class MapSetFullClient : public MapSetCore {
protected:
    bool WithFullResources() const override { return true; }
};

TEST_F(MapSetFullClient, InitSeesTheFullResourceMarker)
{
    ASSERT_EQ(initOk, 1);
    EXPECT_EQ(set->ResourceMode, 0);
}

TEST_F(MapSetTest, ResetLeavesTheMapAndGivesBothSlotsBack)
{
    Switch(1);
    // The cut-scene slot takes the second record.
    set->AcquireMapSlot(2);
    EXPECT_EQ(gMaps.GetLiveCount(), 2);
    Clear();
    set->Reset();
    // Reset leaves the current map, which removes marker 0; the cut-scene map raises nothing.
    EXPECT_EQ(Raised(), Events{"OnMapEvent.RmvTabImage 0"});
    EXPECT_EQ(set->GetCurMap(), nullptr);
    EXPECT_EQ(set->GetMovieMap(), nullptr);
    EXPECT_EQ(set->CurMapSlot, -1);
    EXPECT_EQ(set->MovieMapSlot, -1);
    EXPECT_EQ(gMaps.GetLiveCount(), 0);
    EXPECT_EQ(LuaText("CurMap"), "nil");

    // Nothing is left to leave.
    Clear();
    set->Reset();
    EXPECT_TRUE(Raised().empty());

    // Extra trap data is filled by hand; Shutdown must empty it, the exits and every record.
    set->ExtraTrapData[1].push_back({"s", 1, 2});
    Switch(1);
    set->Shutdown();
    EXPECT_TRUE(set->ExtraTrapData.empty());
    EXPECT_TRUE(set->Exits.empty());
    EXPECT_EQ(gMaps.GetLiveCount(), 0);
}

TEST_F(MapSetTest, TheCutSceneSlot)
{
    // A cut-scene map gets InstanceLv -1 and does not become the current map.
    SAcquireMapSlot(2);
    ASSERT_NE(set->GetMovieMap(), nullptr);
    EXPECT_EQ(set->GetMovieMap()->MapId, 2);
    EXPECT_EQ(set->GetMovieMap()->InstanceLv, -1);
    EXPECT_EQ(set->GetCurMap(), nullptr);

    // A new scene gives the old map back first.
    SAcquireMapSlot(3);
    EXPECT_EQ(set->GetMovieMap()->MapId, 3);
    EXPECT_EQ(gMaps.GetLiveCount(), 1);

    // A map without a row takes nothing.
    SAcquireMapSlot(99);
    EXPECT_EQ(set->MovieMapSlot, -1);
    EXPECT_EQ(gMaps.GetLiveCount(), 0);

    SAcquireMapSlot(1);
    SReleaseMapSlot();
    EXPECT_EQ(set->MovieMapSlot, -1);
    EXPECT_EQ(gMaps.GetLiveCount(), 0);
    // The current map's events are not raised for the scene's map.
    EXPECT_TRUE(Raised().empty());

    // The pool exhausted: the slot stays -1.
    Switch(1);
    SMap* other = gMaps.New<SMap>();
    ASSERT_NE(other, nullptr);
    SAcquireMapSlot(2);
    EXPECT_EQ(set->MovieMapSlot, -1);
    gMaps.Delete(other);
}

// Message 139 on a live map.
TEST_F(MapSetTest, MarkerMessages)
{
    Switch(1);
    // The message is padded with 0xAB or cut to length n.
    auto withLength = [](Bytes m, size_t n) {
        m.resize(n, 0xAB);
        return m;
    };
    // The expected coordinates come from the set's own conversion for map 1, so these cases check
    // the message path, not the formula.
    const std::string tabX = std::to_string(set->MapCoordX2TabCoord(1, 1200));
    const std::string tabY = std::to_string(set->MapCoordY2TabCoord(1, -3400));
    const std::string update = "OnMapEvent.UpdateTabImage 9 " + tabX + " " + tabY + " ";
    const struct {
        const char* what;
        Bytes msg;
        Events want;
    } cases[] = {
        {"remove", MarkerRemove(7), {"OnMapEvent.RmvTabImage 7"}},
        {"remove, an unsigned id", MarkerRemove(0xFFFFFFFFu), {"OnMapEvent.RmvTabImage 4294967295"}},
        {"remove, longer", withLength(MarkerRemove(8), 30), {"OnMapEvent.RmvTabImage 8"}},
        {"remove, short", withLength(MarkerRemove(8), 5), {}},
        {"update", MarkerUpdate(9, 2, 1200, -3400), {update + "tower"}},
        {"update, longer", withLength(MarkerUpdate(9, 1, 1200, -3400), 40), {update + "flag"}},
        {"update, short", withLength(MarkerUpdate(9, 1, 1200, -3400), 17), {}},
        {"update, style 0", MarkerUpdate(9, 0, 1200, -3400), {update}},
        {"update, style without a row", MarkerUpdate(9, 3, 1200, -3400), {update}},
        {"update, style beyond the signed range", MarkerUpdate(9, 0x80000002u, 1200, -3400), {update}},
        {"operation 7", withLength({139, 7}, 18), {}},
        {"no operation byte", {139}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Message(c.msg), c.want);
    }
}

TEST_F(MapSetTest, AMarkerWithoutALiveMapRaisesNothingButRemovalStillGoes)
{
    // An update needs a live map for its coordinates; a removal does not.
    EXPECT_TRUE(Message(MarkerUpdate(9, 1, 0, 0)).empty());
    EXPECT_EQ(Message(MarkerRemove(4)), Events{"OnMapEvent.RmvTabImage 4"});
}

// Message 139 and the map entry arrive through the core's routing.
TEST_F(MapSetTest, TheCoreRoutesMessages11And139)
{
    coretest::FakeConnection cnn;
    // Two queued frames, a map entry and a marker removal, both delivered by one PollConnection.
    cnn.incoming = {MapEnter(1, 3, {1, 2, 3}, 0, "Guild"), MarkerRemove(5)};
    SSetServerConnection(&cnn);
    Clear();
    core->PollConnection();
    ASSERT_NE(set->GetCurMap(), nullptr);
    EXPECT_EQ(set->GetCurMap()->MapId, 1);
    EXPECT_EQ(Raised().back(), "OnMapEvent.RmvTabImage 5");
    // MapLReady replies are 33 bytes, a zero byte and then NUL-terminated text; exactly one is
    // sent for the one entry.
    size_t ready = 0;
    for (const Bytes& frame : cnn.sent)
        ready += frame.size() == 33 && frame[0] == 0 &&
                 std::string(reinterpret_cast<const char*>(frame.data() + 1)) == "MapLReady";
    EXPECT_EQ(ready, 1u);
    // The connection is unset before the local FakeConnection goes out of scope.
    SSetServerConnection(nullptr);
}

// The player set's map-enter message.
TEST_F(MapSetTest, MapEnterMessageSwitchesAndSetsTheNewMapUp)
{
    coretest::FakeConnection cnn;
    SSetServerConnection(&cnn);
    // The map-enter message is handled by the player set module.
    IClientLogicModule* players = core->GetModules().GetModule(EClientModule::PlayerSet);
    ASSERT_NE(players, nullptr);

    // A 300-character league name is stored cut to 255 characters.
    const Bytes first = MapEnter(1, 7, {100, 200, 300}, 1, std::string(300, 'L'));
    Clear();
    players->OnMessage(first.data(), static_cast<uint32_t>(first.size()));
    SMap* map = set->GetCurMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->MapId, 1);
    EXPECT_EQ(map->InstanceLv, 1);
    EXPECT_EQ(map->LineNo, 7);
    EXPECT_EQ(std::string(map->OwnerLeague), std::string(255, 'L'));
    const std::vector<std::string> calls = ControlCalls();
    ASSERT_GE(calls.size(), 3u);
    // The last three control calls add the avatar with the map id and position, then
    // GuideMapChanged(0), then SettleAvatar.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"AddAvatarToMap(1,100,200,300)", "GuideMapChanged(0)", "SettleAvatar()"}));
    ASSERT_EQ(cnn.sent.size(), 1u);
    EXPECT_EQ(cnn.sent[0].size(), 33u);
    EXPECT_EQ(cnn.sent[0][0], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(cnn.sent[0].data() + 1), "MapLReady");

    // Line number -1 is kept as a signed value.
    const Bytes second = MapEnter(2, -1, {5, 6, 7}, 0, "Other");
    Clear();
    players->OnMessage(second.data(), static_cast<uint32_t>(second.size()));
    EXPECT_EQ(set->GetCurMap()->MapId, 2);
    EXPECT_EQ(set->GetCurMap()->LineNo, -1);
    EXPECT_STREQ(set->GetCurMap()->OwnerLeague, "Other");
    // GuideMapChanged gets 1 on this second entry, after 0 on the first.
    EXPECT_EQ(log.Named("GuideMapChanged"), std::vector<std::string>{"GuideMapChanged(1)"});

    // Cut short, the message does nothing.
    Clear();
    // One byte short of kMapEnterMsgLength: nothing is logged and no reply is sent, so the two
    // earlier replies remain.
    SHandleMapEnterMessage(second.data(), kMapEnterMsgLength - 1);
    EXPECT_TRUE(log.Calls().empty());
    EXPECT_EQ(cnn.sent.size(), 2u);

    // No slot for the new map: nothing is added and nothing is sent.
    set->Reset();
    // The cut-scene slot and a bare record leave no record for the entry, so no avatar is added
    // and no reply is sent.
    set->AcquireMapSlot(3);
    ASSERT_NE(gMaps.New<SMap>(), nullptr);
    Clear();
    players->OnMessage(first.data(), static_cast<uint32_t>(first.size()));
    EXPECT_EQ(set->GetCurMap(), nullptr);
    EXPECT_EQ(log.Count("AddAvatarToMap"), 0u);
    EXPECT_EQ(cnn.sent.size(), 2u);
    SSetServerConnection(nullptr);
}

// The 50 ms tick: one step per row, the music call it makes (empty: none).
TEST_F(MapSetTest, CombatMusic)
{
    // bestNpc is what the doubles report as the nearest NPC; kNone is -1. Monster and boss values
    // are named as the constants stand.
    constexpr int64_t kNone = -1;
    constexpr int64_t kMonster = 0x1;
    constexpr int64_t kBoss = 0x101;
    const std::string kBack = "Music('',1,1)";
    struct Step {
        int64_t npc;
        uint32_t at;
        std::string want;
    };
    const struct {
        const char* what;
        uint16_t map;
        std::vector<Step> steps;
    } cases[] = {
        {"a city map has its own music", 2, {{kMonster, 20000, kBack}, {kBoss, 20050, kBack}}},
        {"monsters, then a boss; monster music does not come back",
         1,
         {{kMonster, 20000, "Music('fight',1,0)"},
          {kBoss, 20050, "Music('boss',1,0)"},
          {kBoss, 20100, "Music('boss',1,0)"},
          {kMonster, 20150, kBack},
          {kMonster, 20200, kBack},
          {kNone, 20250, kBack}}},
        {"nobody near: the music holds 10 ms",
         1,
         {{kMonster, 20000, "Music('fight',1,0)"}, {kNone, 20010, ""}, {kNone, 20011, kBack}}},
        {"a running game instance plays its combat music", 3, {{kMonster, 20000, "Music('fight',1,0)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases do not reset; each Switch clears the boss state left by the previous case.
        Switch(c.map);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.at);
            doubles.bestNpc = s.npc;
            log.Clear();
            set->Tick(s.at);
            EXPECT_EQ(log.Calls(), s.want.empty() ? std::vector<std::string>{} : std::vector<std::string>{s.want});
        }
    }
}

TEST_F(MapSetTest, MusicAfterTheBossComesBackWithTheNextSwitchAndWaitsForMoviesAndTheControl)
{
    Switch(1);
    // 0x100 counts as a boss here and sets BossMusicOn; the next switch clears it, so 0x2 brings
    // fight music again.
    doubles.bestNpc = 0x100;
    set->Tick(20000);
    EXPECT_EQ(set->BossMusicOn, 1);
    Switch(1);
    EXPECT_EQ(set->BossMusicOn, 0);
    doubles.bestNpc = 0x2;
    log.Clear();
    set->Tick(20050);
    EXPECT_EQ(log.Calls(), std::vector<std::string>{"Music('fight',1,0)"});

    // A movie or the control's own map audio: nothing, but frames count on.
    const int32_t frames = set->GetCurMap()->FrameCount;
    for (int which = 0; which < 2; ++which) {
        doubles.moviePlaying = which == 0;
        doubles.audioOverride = which == 1;
        log.Clear();
        set->Tick(30000);
        EXPECT_TRUE(log.Calls().empty());
    }
    EXPECT_EQ(set->GetCurMap()->FrameCount, frames + 2);
    doubles.moviePlaying = false;
    doubles.audioOverride = false;

    // An ended game instance and no map at all return to the scene's music.
    Switch(3);
    // On instance map 3, setting GameEnd brings the scene's music; so does a tick with no map
    // after Reset.
    set->GetCurMap()->GameEnd = 1;
    log.Clear();
    set->Tick(40000);
    EXPECT_EQ(log.Calls(), std::vector<std::string>{"Music('',1,1)"});
    set->Reset();
    log.Clear();
    set->Tick(40050);
    EXPECT_EQ(log.Calls(), std::vector<std::string>{"Music('',1,1)"});
}

} // namespace
