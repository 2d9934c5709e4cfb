// The head information of world objects on the real script environment:
// which of name, life bar, mini-stun lines and map show type the scripts
// are told to draw, as the local player walks, the clock runs and the
// player control's head mode changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control/player_ctrl_mgr.h"
#include "sys/clock.h"
#include "tests/logic/world/codec_peer.h"
#include "tests/logic/world/kinds_fixture.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

using EventList = std::vector<std::string>;

// Template rows (id = place + 1).
constexpr int32_t kMonster = 1;     // kind 1, no function
constexpr int32_t kBoss = 2;        // kind 1, function 0x100
constexpr int32_t kAlwaysShown = 3; // kind 1, function 0x1000
constexpr int32_t kTaskNpc = 4;     // kind 2
constexpr int32_t kForceBar = 5;    // kind 1, function 0x80
constexpr int32_t kService = 6;     // kind 1, function 0x1 (a service mark)
constexpr int32_t kTaskSeller = 7;  // kind 2, function 0x400

const SPoint3 kHere{5000, 5000, 0};

class HeadInfo : public kindstest::KindsWorld {
protected:
    void SetUp() override
    {
        KindsWorld::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(NpcTemplates({
            {{"npcta_type", "1"}, {"npcta_function", "0"}, {"npcta_npc_task_rp", "0"}},
            {{"npcta_type", "1"}, {"npcta_function", "256"}, {"npcta_npc_task_rp", "0"}},
            {{"npcta_type", "1"}, {"npcta_function", "4096"}, {"npcta_npc_task_rp", "0"}},
            {{"npcta_type", "2"}, {"npcta_function", "0"}, {"npcta_npc_task_rp", "0"}},
            {{"npcta_type", "1"}, {"npcta_function", "128"}, {"npcta_npc_task_rp", "0"}},
            {{"npcta_type", "1"}, {"npcta_function", "1"}, {"npcta_npc_task_rp", "0"}},
            {{"npcta_type", "2"}, {"npcta_function", "1024"}, {"npcta_npc_task_rp", "0"}},
        }));
        ctrl = std::make_unique<SClientPlayerCtrMgr>();
    }
    void TearDown() override
    {
        ctrl.reset();
        KindsWorld::TearDown();
    }

    // The local player's avatar standing at kHere.
    SNpc* Me()
    {
        MakeMe();
        SNpc* me = At(77, kHere, kNpcKindAvatar, true);
        if (me != nullptr)
            me->m_nFigureFlag = 1;
        return me;
    }
    // An object of a template with its model made, `dx` units east of kHere.
    SNpc* Object(uint32_t id, int32_t templateId, int32_t dx = 1000, int32_t kind = -1)
    {
        SNpc* npc = At(id, SPoint3{kHere.x + dx, kHere.y, kHere.z}, kNpcKindPlain);
        if (npc == nullptr)
            return nullptr;
        npc->m_nTemplateId = templateId;
        npc->m_nKind = kind >= 0 ? kind : (templateId == kTaskNpc || templateId == kTaskSeller ? 2 : 1);
        npc->m_nFigureFlag = 1;
        npc->m_bHeadInfoShown = npc->m_bNameInfoShown = npc->m_bBloodInfoShown = 0;
        return npc;
    }
    // The head-information events of one step.
    EventList Step(SNpc* npc)
    {
        ClearEvents();
        npc->UpdateHeadInfo();
        return Events();
    }

    std::unique_ptr<SClientPlayerCtrMgr> ctrl;
};

const EventList kFirstShowHurt = {
    "OnRepresentEvent.ShowHeadInfo npc5",  "OnRepresentEvent.UpdateNameInfo npc5",
    "OnRepresentEvent.HeadUnSensitive npc5", "OnRepresentEvent.HideNameInfo npc5",
    "OnRepresentEvent.UpdateBloodInfo npc5",
};

// An ordinary monster shows its head only near the player; a hurt one near
// enough shows its life bar.
TEST_F(HeadInfo, MonsterRangeIsThreeThousandUnits)
{
    ASSERT_NE(Me(), nullptr);
    struct Case {
        const char* name;
        int32_t dx;
        uint32_t hurtAgo;  // 0: not hurt
        EventList events;
    };
    const Case cases[] = {
        {"far and hurt", 3001, 1000, {}},
        {"near and hurt", 2999, 1000, kFirstShowHurt},
        {"near, never hurt", 2999, 0, {}},
        {"exactly 3,000 units", 3000, 1000, kFirstShowHurt},
    };
    uint32_t id = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpc* npc = Object(id, kMonster, c.dx);
        ASSERT_NE(npc, nullptr);
        npc->m_nChangeTime = c.hurtAgo != 0 ? worldtest::kStart - c.hurtAgo : 0;
        EXPECT_EQ(Step(npc), c.events);
        EXPECT_EQ(npc->m_bBloodInfoShown, c.events.empty() ? 0 : 1);
        npcs->DetachNpc(npc->m_nIndex);
    }
}

// Walking away hides what was shown; bosses and kinds that always show
// stay whatever the distance.
TEST_F(HeadInfo, LeavingTheRangeHidesTheHead)
{
    ASSERT_NE(Me(), nullptr);
    SNpc* monster = Object(5, kMonster, 1000);
    SNpc* shown = Object(6, kAlwaysShown, 3500);
    SNpc* task = Object(7, kTaskNpc, 3500);
    ASSERT_TRUE(monster && shown && task);
    monster->m_nChangeTime = worldtest::kStart;
    Step(monster);
    ASSERT_EQ(monster->m_bHeadInfoShown, 1);
    monster->SetPositionRaw(SPoint3{kHere.x + 3001, kHere.y, 0}, 0, 0);
    EXPECT_EQ(Step(monster), EventList{"OnRepresentEvent.HideHeadInfo npc5"});
    EXPECT_EQ(monster->m_bHeadInfoShown, 0);
    EXPECT_EQ(Step(monster), EventList{});
    EXPECT_EQ(Step(shown).front(), "OnRepresentEvent.ShowHeadInfo npc6");
    EXPECT_EQ(Step(task).front(), "OnRepresentEvent.ShowHeadInfo npc7");
}

// A hit keeps the life bar of an ordinary object up for 5,000 ms; the step
// after that takes it down, the next one the head.
TEST_F(HeadInfo, ChangeTimeLastsFiveSeconds)
{
    ASSERT_NE(Me(), nullptr);
    SNpc* npc = Object(5, kMonster);
    ASSERT_NE(npc, nullptr);
    npc->m_nChangeTime = worldtest::kStart;
    ASSERT_EQ(Step(npc), kFirstShowHurt);
    struct Case {
        uint32_t elapsed;
        EventList events;
        uint32_t changeTime;
    };
    const Case cases[] = {
        {4999, {}, worldtest::kStart},
        {5000, {}, worldtest::kStart},
        {5001, {"OnRepresentEvent.HeadUnSensitive npc5"}, 0},
        {5002, {"OnRepresentEvent.HideHeadInfo npc5"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        plat::SetTestClock(worldtest::kStart + c.elapsed, 1700000000);
        EXPECT_EQ(Step(npc), c.events);
        EXPECT_EQ(npc->m_nChangeTime, c.changeTime);
    }
}

// The change time is a millisecond stamp: it counts across the clock's wrap.
TEST_F(HeadInfo, ChangeTimeCountsAcrossTheClockWrap)
{
    ASSERT_NE(Me(), nullptr);
    SNpc* npc = Object(5, kMonster);
    ASSERT_NE(npc, nullptr);
    plat::SetTestClock(0xFFFFF000u, 1700000000);
    npc->m_nChangeTime = 0xFFFFF000u;
    Step(npc);
    plat::SetTestClock(0xFFFFF000u + 4000u, 1700000000);  // wrapped
    EXPECT_EQ(Step(npc), EventList{});
    EXPECT_EQ(npc->m_bBloodInfoShown, 1);
}

// Other players' life bars follow the head mode; the local player's own
// avatar never shows one.
TEST_F(HeadInfo, HeadModesDecideForPlayers)
{
    SNpc* me = Me();
    ASSERT_NE(me, nullptr);
    struct Case {
        const char* name;
        int32_t mode;
        int32_t lifePercent;
        bool hurtRecently;
        bool barOther;
    };
    const Case cases[] = {
        {"mode 0, not hurt", 0, 50, false, false},
        {"mode 0, hurt", 0, 50, true, true},
        {"mode 1, full life", 1, 100, false, true},
        {"mode 2, full life", 2, 100, true, false},
        {"mode 2, wounded", 2, 99, false, true},
        {"unknown mode counts as 0", 7, 50, true, true},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctrl->enemyBloodStyle = c.mode;
        SNpc* other = Object(id++, kMonster, 500, kNpcKindAvatar);
        ASSERT_NE(other, nullptr);
        for (SNpc* npc : {me, other}) {
            npc->m_nLifePercent = c.lifePercent;
            npc->m_nChangeTime = c.hurtRecently ? worldtest::kStart : 0;
            npc->m_bHeadInfoShown = 1;
            npc->m_bNameInfoShown = 1;
            npc->m_bBloodInfoShown = 0;
            npc->m_nChangeFlags = 0;
        }
        const std::string bar = "OnRepresentEvent.UpdateBloodInfo npc" + std::to_string(other->m_nId);
        EXPECT_EQ(Step(other), c.barOther ? EventList{bar} : EventList{});
        EXPECT_EQ(Step(me), EventList{});
        EXPECT_EQ(me->m_bBloodInfoShown, 0);
        npcs->DetachNpc(other->m_nIndex);
    }
}

// A boss is the boss while its head shows; hiding it or removing its head
// information clears it. Another object's hiding leaves the boss alone.
TEST_F(HeadInfo, BossSwitchedAndCleared)
{
    ASSERT_NE(Me(), nullptr);
    SNpc* boss = Object(5, kBoss, 3500);
    SNpc* other = Object(6, kAlwaysShown);
    ASSERT_TRUE(boss && other);
    const EventList shown = Step(boss);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "OnRepresentEvent.SwitchBoss npc5");
    EXPECT_EQ(shown[1], "OnRepresentEvent.ShowHeadInfo npc5");
    EXPECT_EQ(npcs->m_nBossId, 5u);
    // The life bar of a boss is forced.
    EXPECT_EQ(boss->m_bBloodInfoShown, 1);

    Step(other);
    other->m_bMovieRole = 1;
    EXPECT_EQ(Step(other), EventList{"OnRepresentEvent.HideHeadInfo npc6"});
    EXPECT_EQ(npcs->m_nBossId, 5u);

    boss->m_bMovieRole = 1;
    EXPECT_EQ(Step(boss), (EventList{"OnRepresentEvent.SwitchBoss nil", "OnRepresentEvent.HideHeadInfo npc5"}));
    EXPECT_EQ(npcs->m_nBossId, 0u);

    boss->m_bMovieRole = 0;
    Step(boss);
    ASSERT_EQ(npcs->m_nBossId, 5u);
    ClearEvents();
    boss->NotifyRmvHeadInfo();
    EXPECT_EQ(Events(), (EventList{"OnRepresentEvent.SwitchBoss nil", "OnRepresentEvent.RmvHeadInfo npc5"}));
    EXPECT_EQ(npcs->m_nBossId, 0u);
}

// A changed mini-stun value draws its line again, but only on objects that
// show that line and never on the local player's avatar; the change is used
// up either way.
TEST_F(HeadInfo, MiniStunLinesRedrawWhereShown)
{
    SNpc* me = Me();
    ASSERT_NE(me, nullptr);
    SNpc* npc = Object(5, kAlwaysShown);
    ASSERT_NE(npc, nullptr);
    struct Case {
        const char* name;
        SNpc* who;
        int32_t stateBits;
        int32_t first;
        int32_t second;
        EventList events;
        int32_t flagsLeft;
    };
    const Case cases[] = {
        {"first line", npc, 0x60, 40, 100, {"OnRepresentEvent.UpdateMinistunL npc5 1"}, 0},
        {"both lines", npc, 0x60, 30, 20,
         {"OnRepresentEvent.UpdateMinistunL npc5 1", "OnRepresentEvent.UpdateMinistunL npc5 2"}, 0},
        {"second line not shown", npc, 0x20, 30, 10, {}, kNpcChgHeadValue2},
        {"own avatar", me, 0x60, 10, 10, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.who->m_bHeadInfoShown = c.who->m_bNameInfoShown = c.who->m_bBloodInfoShown = 1;
        c.who->m_nChangeFlags = 0;
        c.who->m_nSync[kSyncStateFlags] = c.stateBits;
        c.who->SetMiniStunValues(c.first, c.second);
        EventList events = Step(c.who);
        std::erase_if(events, [](const std::string& e) { return e.find("MinistunL") == std::string::npos; });
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(c.who->m_nChangeFlags & (kNpcChgHeadValue1 | kNpcChgHeadValue2), c.flagsLeft);
    }
}

// No model yet, or a movie role: nothing is shown whatever else holds.
TEST_F(HeadInfo, NoModelOrMovieRoleShowsNothing)
{
    ASSERT_NE(Me(), nullptr);
    SNpc* npc = Object(5, kBoss);
    ASSERT_NE(npc, nullptr);
    npc->m_nFigureFlag = 0;
    EXPECT_EQ(Step(npc), EventList{});
    npc->m_nFigureFlag = 1;
    npc->m_bMovieRole = 1;
    EXPECT_EQ(Step(npc), EventList{});
}

// The map show type, rule by rule.
TEST_F(HeadInfo, UiShowTypes)
{
    SNpc* me = Me();
    ASSERT_NE(me, nullptr);
    struct Case {
        const char* name;
        int32_t templateId;
        int32_t kind;
        int32_t camp;
        bool dead;
        int32_t type;
    };
    const Case cases[] = {
        {"camp 1", kMonster, 1, 1, false, 15},
        {"camp 5", kMonster, 1, 5, false, 19},
        {"camp 6 wraps", kMonster, 1, 6, false, 15},
        {"negative camp", kMonster, 1, -1, false, 18},
        {"lowest camp", kMonster, 1, INT32_MIN, false, 16},
        {"kind 4", kMonster, 4, 0, false, 0},
        {"service mark", kService, 1, 0, false, 8},
        {"task NPC", kTaskNpc, 2, 0, false, 8},
        {"task seller", kTaskSeller, 2, 0, false, 12},
        {"player, not hostile", kMonster, 0, 0, false, 9},
        {"owned object", kMonster, 3, 0, false, 14},
        {"boss", kBoss, 1, 0, false, 5},
        {"always shown", kAlwaysShown, 1, 0, false, 13},
        {"forced bar, alive", kForceBar, 1, 0, false, 3},
        {"forced bar, dead", kForceBar, 1, 0, true, 2},
        {"plain monster, neutral", kMonster, 1, 0, false, 8},
    };
    uint32_t id = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpc* npc = Object(id++, c.templateId, 500, c.kind);
        ASSERT_NE(npc, nullptr);
        npc->m_nSync[kSyncCamp] = c.camp;
        if (c.dead)
            npc->m_nSync[kSyncStateFlags] |= kNpcStateDead;
        EXPECT_EQ(npc->GetUIShowType(), c.type);
        npcs->DetachNpc(npc->m_nIndex);
    }
    EXPECT_EQ(me->GetUIShowType(), 7);
    me->m_nSync[kSyncCamp] = 2;
    EXPECT_EQ(me->GetUIShowType(), 16);
}

TEST_F(HeadInfo, WithoutALocalPlayerTheShowTypeIsZero)
{
    SNpc* npc = Object(5, kBoss);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->GetUIShowType(), 0);
    npc->m_nSync[kSyncCamp] = 3;
    EXPECT_EQ(npc->GetUIShowType(), 17);
}

// The common refresh reports a new show type once, then only the refresh.
TEST_F(HeadInfo, CommonRefreshReportsAChangedShowType)
{
    ASSERT_NE(Me(), nullptr);
    SNpc* npc = Object(5, kBoss);
    ASSERT_NE(npc, nullptr);
    ClearEvents();
    npc->NotifyCommonUpdate();
    npc->NotifyCommonUpdate();
    EXPECT_EQ(Events(), (EventList{"OnMapEvent.NpcInfoUpdate npc5 5", "OnRepresentEvent.NpcCommonUpdate npc5",
                                "OnRepresentEvent.NpcCommonUpdate npc5"}));
}

// A hit asks for the step on the object's own tick; the bar drawn ends that.
TEST_F(HeadInfo, PendingRefreshRunsOnTheObjectsTick)
{
    ASSERT_NE(Me(), nullptr);
    SNpc* npc = Object(5, kMonster);
    ASSERT_NE(npc, nullptr);
    npc->m_nChangeTime = worldtest::kStart;
    npc->m_bHeadRefreshPending = 1;
    ClearEvents();
    npc->Tick();
    const EventList events = Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "OnRepresentEvent.UpdateBloodInfo npc5"), events.end());
    EXPECT_EQ(npc->m_bHeadRefreshPending, 0);
}

// The 200 ms pass of the set runs the step for every object in view.
TEST_F(HeadInfo, SetPassShowsEveryObject)
{
    ASSERT_NE(Me(), nullptr);
    for (uint32_t id = 5; id < 9; ++id)
        ASSERT_NE(Object(id, kAlwaysShown), nullptr);
    ClearEvents();
    npcs->Tick200();
    int32_t shown = 0;
    for (const std::string& e : Events())
        shown += e.rfind("OnRepresentEvent.ShowHeadInfo", 0) == 0 ? 1 : 0;
    EXPECT_EQ(shown, 4);
}

} // namespace

namespace {

// The local player's tasks in progress.
class TasksInProgress final : public SNoWorldTasksPort {
public:
    bool ReqNpcTaskState(int32_t, int32_t) override { return false; }
    bool IsTaskProc(int32_t taskId, bool* inProgress) override
    {
        *inProgress = taskId == running;
        return true;
    }
    int32_t running = 0;
};

class TaskHeadInfo : public HeadInfo {
protected:
    void SetUp() override
    {
        HeadInfo::SetUp();
        if (HasFatalFailure())
            return;
        // Template 1: a monster tied to tasks 11, 12 (then the end of its
        // list, 0, before 13).
        ASSERT_TRUE(NpcTemplates({{{"npcta_type", "1"},
                                   {"npcta_function", "0"},
                                   {"npcta_npc_task_rp", "1"},
                                   {"npcta_npc_task_rela_0", "11"},
                                   {"npcta_npc_task_rela_1", "12"},
                                   {"npcta_npc_task_rela_2", "0"}}}));
        SSetTasksPort(&tasks);
    }
    void TearDown() override
    {
        SSetTasksPort(nullptr);
        HeadInfo::TearDown();
    }
    TasksInProgress tasks;
};

// A monster tied to one of the player's running tasks shows its head and
// name at any time within range; the others do not.
TEST_F(TaskHeadInfo, RunningTaskShowsTheName)
{
    ASSERT_NE(Me(), nullptr);
    struct Case {
        int32_t running;
        bool shown;
    };
    const Case cases[] = {{11, true}, {12, true}, {13, false}, {0, false}};
    uint32_t id = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.running);
        tasks.running = c.running;
        SNpc* npc = Object(id++, 1);
        ASSERT_NE(npc, nullptr);
        npc->UpdateHeadInfo();
        EXPECT_EQ(npc->m_bHeadInfoShown, c.shown ? 1 : 0);
        EXPECT_EQ(npc->m_bNameInfoShown, c.shown ? 1 : 0);
        EXPECT_EQ(npc->HasTaskRelation(12), 1);
        EXPECT_EQ(npc->HasTaskRelation(13), 0);
        npcs->DetachNpc(npc->m_nIndex);
    }
}

// Without the task module nobody can say: the object counts as unrelated.
TEST_F(TaskHeadInfo, NoTaskModuleMeansNoTask)
{
    SSetTasksPort(nullptr);
    ASSERT_NE(Me(), nullptr);
    SNpc* npc = Object(5, 1);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(Step(npc), EventList{});
}

} // namespace

namespace {

// Message 37 as the test peer writes it: the values reach the object whole
// or not at all, and the next step redraws the changed line.
TEST_F(HeadInfo, HeadValuesFromThePeer)
{
    ASSERT_NE(Me(), nullptr);
    SNpc* npc = Object(5, kAlwaysShown);
    ASSERT_NE(npc, nullptr);
    npc->m_nSync[kSyncStateFlags] = 0x20;
    npc->UpdateHeadInfo();
    const auto whole = worldtest::EncodeWithPeer("head_codec.py", "head", {R"({"msg": 37, "id": 5, "first": 40, "second": -7})"});
    ASSERT_EQ(whole.size(), 1u);
    ASSERT_EQ(whole[0].size(), 13u);
    for (size_t cut = 1; cut < whole[0].size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> part(whole[0].begin(), whole[0].begin() + static_cast<std::ptrdiff_t>(cut));
        npcs->OnMessage(part.data(), static_cast<uint32_t>(part.size()));
        EXPECT_EQ(npc->m_nHeadValues[0], 100);
        EXPECT_EQ(npc->m_nHeadValues[1], 100);
        EXPECT_EQ(npc->m_nChangeFlags & (kNpcChgHeadValue1 | kNpcChgHeadValue2), 0);
    }
    npcs->OnMessage(whole[0].data(), static_cast<uint32_t>(whole[0].size()));
    EXPECT_EQ(npc->m_nHeadValues[0], 40);
    EXPECT_EQ(npc->m_nHeadValues[1], -7);
    EventList lines = Step(npc);
    std::erase_if(lines, [](const std::string& e) { return e.find("MinistunL") == std::string::npos; });
    EXPECT_EQ(lines, EventList{"OnRepresentEvent.UpdateMinistunL npc5 1"});
    // The second line is not shown: its change waits.
    EXPECT_EQ(npc->m_nChangeFlags & (kNpcChgHeadValue1 | kNpcChgHeadValue2), kNpcChgHeadValue2);
}

} // namespace

namespace {

// The player control's option for the marks of service NPCs shows on them
// as state bit 0x4, set or cleared on their tick's mark step; other
// objects keep theirs.
TEST_F(HeadInfo, ServiceMarkOptionIsStateBitFour)
{
    const struct {
        int32_t templateId;
        int32_t option;
        int32_t before;
        int32_t after;
    } cases[] = {
        {kService, 0, kNpcStateFight, 0},
        {kService, 0, 0, 0},
        {kService, 1, 0, kNpcStateFight},
        {kService, 1, kNpcStateFight, kNpcStateFight},
        {kMonster, 0, kNpcStateFight, kNpcStateFight},
        {kMonster, 1, 0, 0},
    };
    uint32_t id = 20;
    for (const auto& c : cases) {
        SNpc* npc = Object(id++, c.templateId);
        ASSERT_NE(npc, nullptr);
        ctrl->functionMarks = c.option;
        npc->m_nSync[kSyncStateFlags] = (npc->m_nSync[kSyncStateFlags] & ~kNpcStateFight) | c.before;
        npc->UpdateFunctionMarks();
        EXPECT_EQ(npc->m_nSync[kSyncStateFlags] & kNpcStateFight, c.after)
            << c.templateId << " option " << c.option << " before " << c.before;
        npcs->DetachNpc(npc->m_nIndex);
    }
}

// The PK display relation of an ordinary object near the player comes
// from its function bits; anything dead, far or of another kind has none.
TEST_F(HeadInfo, PKDisplayRelationByFunctionAndRange)
{
    ASSERT_NE(Me(), nullptr);
    const struct {
        const char* name;
        int32_t templateId;
        int32_t dx;
        int32_t kind;
        int32_t state;
        int32_t relation;
    } cases[] = {
        {"boss", kBoss, 1000, 1, 0, 1},
        {"always shown", kAlwaysShown, 1000, 1, 0, 0},
        {"plain monster", kMonster, 1000, 1, 0, -1},
        {"boss beyond 3,000 units", kBoss, 3001, 1, 0, -1},
        {"boss at 3,000 units", kBoss, 3000, 1, 0, 1},
        {"dead-marked boss", kBoss, 1000, 1, kNpcStateDead, -1},
        {"task NPC", kTaskNpc, 1000, 2, 0, -1},
    };
    uint32_t id = 40;
    for (const auto& c : cases) {
        SNpc* npc = Object(id++, c.templateId, c.dx, c.kind);
        ASSERT_NE(npc, nullptr);
        npc->m_nSync[kSyncStateFlags] |= c.state;
        EXPECT_EQ(npc->GetPKDisplayRelation(), c.relation) << c.name;
        npcs->DetachNpc(npc->m_nIndex);
    }
}

} // namespace
