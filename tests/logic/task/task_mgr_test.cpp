// The task module: start-up, the generation, apps and activities, sign-up,
// NPC task-state requests, table queries, time queries, paths and requests.
#include <gtest/gtest.h>

#include "config/map_tables.h"
#include "player/player.h"
#include "sys/clock.h"
#include "tests/logic/task/task_mgr_fixture.h"
#include "world/npc/npc.h"

namespace {

using tasktest::Bytes;
using worldtest::Named;

class TaskMgrTest : public tasktest::TaskWorld {};

// ---------------------------------------------------------------- start-up

class TaskMgrStart : public tasktest::TaskWorld {
protected:
    // Init is left to the tests, so each can load its own quest bundle first.
    bool StartModule() const override { return false; }
};

TEST_F(TaskMgrStart, PreloadFromTheQuestBundleThenRefresh)
{
    // The appended line sets loadedFrom, and probe then shows that the preload really ran from the
    // bundle.
    LoadQuestBundle(tasktest::kTaskEventLogger + "loadedFrom = 'bundle'\n");
    STaskMgr m;
    ASSERT_TRUE(m.Init());
    // Init runs the preload, calls TaskEnv.Refresh once and publishes TaskMgr as userdata.
    EXPECT_EQ(Events(), (std::vector<std::string>{"TaskEnv.Refresh {}"}));
    lua_getglobal(L(), "TaskMgr");
    EXPECT_TRUE(lua_isuserdata(L(), -1));
    lua_pop(L(), 1);
    // The loader is taken away again: other scripts do not come from it.
    std::string loaded;
    Lua("probe = loadedFrom");
    lua_getglobal(L(), "probe");
    loaded = lua_tostring(L(), -1);
    lua_pop(L(), 1);
    EXPECT_EQ(loaded, "bundle");
    const char* data = nullptr;
    uint32_t len = 0;
    // The mixed-case path with backslashes still finds the preload, because bundle paths are
    // stored normalised. A path the bundle lacks fails.
    EXPECT_TRUE(m.LoadScript("./Scripts\\Task/preload_c.lua", &data, &len));
    EXPECT_FALSE(m.LoadScript("./scripts/task/other_c.lua", &data, &len));
}

// Init fails without a quest bundle or when the preload raises an error, but not when Refresh
// does.
TEST_F(TaskMgrStart, FailingOrMissingPreloadFailsInit)
{
    {
        STaskMgr m;
        EXPECT_FALSE(m.Init()) << "no quest bundle";
    }
    LoadQuestBundle("error('broken')");
    {
        STaskMgr m;
        EXPECT_FALSE(m.Init());
    }
    // A failing Refresh is no failure.
    LoadQuestBundle("TaskEnv = { Refresh = function() error('x') end }");
    STaskMgr m;
    EXPECT_TRUE(m.Init());
}

// ---------------------------------------------------------------- generation

TEST_F(TaskMgrTest, GenerationSkipsAllOnes)
{
    // The generation wraps past 0xFFFFFFFE straight to 0, never holding 0xFFFFFFFF. Reset returns
    // it to 0.
    mgr->SetTaskStateGen(0xFFFFFFFDu);
    mgr->AdvanceTaskStateGen();
    EXPECT_EQ(mgr->GetTaskStateGen(), 0xFFFFFFFEu);
    mgr->AdvanceTaskStateGen();
    EXPECT_EQ(mgr->GetTaskStateGen(), 0u);
    mgr->AdvanceTaskStateGen();
    EXPECT_EQ(mgr->GetTaskStateGen(), 1u);
    mgr->Reset();
    EXPECT_EQ(mgr->GetTaskStateGen(), 0u);
}

// ---------------------------------------------------------------- activities

TEST_F(TaskMgrTest, ActivityAppsCountPerTypeAndGuideOnce)
{
    // Tasks 1 and 2 share app type 1, task 3 has type 2, and task 4 has type 5. Only the first
    // open of a type adds its app, type 5 adds none, and the guide shows once until Reset.
    ASSERT_TRUE(TaskTable({{{"apptype", "1"}}, {{"apptype", "1"}}, {{"apptype", "2"}}, {{"apptype", "5"}}}));
    mgr->OnActivityOpen(1);
    mgr->OnActivityOpen(2);
    mgr->OnActivityOpen(3);
    mgr->OnActivityOpen(4);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnAppEvent.Add 7 -1", "OnAppEvent.Guid 7", "OnAppEvent.Add 9 -1"}));
    ClearEvents();
    // An app is removed only when the last open task of its type closes. Closing task 1 leaves
    // task 2 open.
    mgr->OnActivityClose(1);
    mgr->OnActivityClose(4);
    EXPECT_TRUE(Events().empty());
    mgr->OnActivityClose(2);
    mgr->OnActivityClose(3);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnAppEvent.Rmv 7", "OnAppEvent.Rmv 9"}));
    // After Reset the guide shows again.
    mgr->Reset();
    ClearEvents();
    mgr->OnActivityOpen(3);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnAppEvent.Add 9 -1", "OnAppEvent.Guid 9"}));
}

TEST_F(TaskMgrTest, AppTaskIterationSurvivesRemoval)
{
    // Four empty rows; iteration runs in id order, not in opening order.
    ASSERT_TRUE(TaskTable({{}, {}, {}, {}}));
    for (uint32_t id : {4u, 1u, 3u})
        mgr->OnActivityOpen(id);
    mgr->ResetAppTaskIter();
    EXPECT_EQ(mgr->NextAppTask(), 1u);
    mgr->OnActivityClose(3);  // the entry the iterator stands on
    // Closing the entry after the one returned keeps iteration going to 4, and 0 follows from then
    // on.
    EXPECT_EQ(mgr->NextAppTask(), 4u);
    EXPECT_EQ(mgr->NextAppTask(), 0u);
    EXPECT_EQ(mgr->NextAppTask(), 0u);
}

// ---------------------------------------------------------------- sign-up

TEST_F(TaskMgrTest, SignupTextsGoThroughTheCheckedFormatter)
{
    // The steps run in order on one manager. Each step checks its events and that the current
    // sign-up id became the step's id. Task 3 has an empty name and task 99 has no row, so neither
    // shows a join text.
    ASSERT_TRUE(TaskTable({{{"name", "Arena"}}, {{"name", "Race %n"}}, {{"name", ""}}}));
    struct Step {
        uint32_t id;
        int32_t mode;
        std::string join, leave;
        std::vector<std::string> events;
    } steps[] = {
        {1, 0, "You joined %s.", "You left %s.", {"OnPlayerEvent.RuntimeMessage You joined Arena. 2000 0", "OnPlayerEvent.ActivityChg"}},
        // The same id again: no text, the change event all the same.
        {1, 0, "You joined %s.", "You left %s.", {"OnPlayerEvent.ActivityChg"}},
        {0, 0, "", "You left %s.", {"OnPlayerEvent.RuntimeMessage You left Arena. 2000 0", "OnAppEvent.Rmv 10",
                                    "OnPlayerEvent.ActivityChg"}},
        // A task name is shown as text, never read as a format.
        {2, 0, "Joined %s", "", {"OnPlayerEvent.RuntimeMessage Joined Race %n 2000 0", "OnPlayerEvent.ActivityChg"}},
        // Mode 3 leaves silently but still removes the app.
        {0, 3, "", "Left %s", {"OnAppEvent.Rmv 10", "OnPlayerEvent.ActivityChg"}},
        // A data text with a conversion the call does not pass is shown as it stands.
        {1, 0, "Joined %d %s", "", {"OnPlayerEvent.RuntimeMessage Joined %d %s 2000 0", "OnPlayerEvent.ActivityChg"}},
        {3, 0, "Joined %s", "", {"OnPlayerEvent.ActivityChg"}},
        {99, 0, "Joined %s", "", {"OnPlayerEvent.ActivityChg"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id);
        tasktest::Strings()[kStrSignupJoin] = s.join;
        tasktest::Strings()[kStrSignupLeave] = s.leave;
        ClearEvents();
        mgr->Signup(s.id, s.mode);
        EXPECT_EQ(Events(), s.events);
        EXPECT_EQ(mgr->GetCurSignupTaskId(), s.id);
    }
}

// ---------------------------------------------------------------- NPC task states

class TaskMgrNpcs : public tasktest::TaskWorld {
protected:
    void SetUp() override
    {
        tasktest::TaskWorld::SetUp();
        // Template 1 is type 2 with dialogue 40, template 2 is type 2 with dialogue 0, and
        // template 3 is type 1 with dialogue 41.
        if (!poolReady)
            GTEST_SKIP() << "the NPC pool could not be made";
        ASSERT_TRUE(NpcTemplates({{{"npcta_type", "2"}, {"npcta_dlgid", "40"}},
                                  {{"npcta_type", "2"}, {"npcta_dlgid", "0"}},
                                  {{"npcta_type", "1"}, {"npcta_dlgid", "41"}}}));
    }
    SNpc* Npc(uint32_t id, int32_t templateId, int32_t kind = kNpcKindTaskState)
    {
        // The NPC takes a pool slot. Only a non-zero id is put in the id map, which puts it in
        // view.
        SNpc* npc = PoolNpc(false, id);
        if (npc != nullptr) {
            npc->m_nTemplateId = templateId;
            npc->m_nKind = kind;
            if (id != 0)
                npcs->m_ids.emplace(id, npc->m_nIndex);  // in view
        }
        return npc;
    }
    // The NPC server ids of the 18/0 requests sent since the last call.
    std::vector<uint32_t> Asked()
    {
        std::vector<uint32_t> ids;
        for (const Bytes& m : Sent()) {
            // Every sent frame must be exactly one state request; its NPC id is little-endian at
            // offset 2.
            EXPECT_EQ(m.size(), kTaskReqNpcStateLen);
            if (m.size() == kTaskReqNpcStateLen && m[0] == kClientMsgTask && m[1] == kTaskReqNpcState)
                ids.push_back(LoadLe32(m.data() + 2));
        }
        return ids;
    }
    void NextSecond()
    {
        // One second of test clock plus a scheduler tick renews the per-second request budget.
        plat::AdvanceTestClock(1000);
        core->GetScheduler().Tick();
    }
};

// Only 501 asks. The no-dialogue template, kind 1, the id-0 NPC and the indexes -1 and 100000 send
// nothing.
TEST_F(TaskMgrNpcs, OnlyTaskNpcsWithADialogueAsk)
{
    SNpc* task = Npc(501, 1);
    SNpc* noDialogue = Npc(502, 2);
    SNpc* plain = Npc(503, 3, 1);
    SNpc* unnamed = Npc(0, 1);
    ASSERT_NE(unnamed, nullptr);
    for (SNpc* n : {task, noDialogue, plain, unnamed})
        mgr->ReqNpcTaskState(n->m_nIndex, 0);
    mgr->ReqNpcTaskState(-1, 0);
    mgr->ReqNpcTaskState(100000, 0);
    EXPECT_EQ(Asked(), (std::vector<uint32_t>{501}));
}

// With mode 1, two NPCs ask per second (601–602, 603–604, then 605), and with no generation change
// none asks again.
TEST_F(TaskMgrNpcs, EachNpcAsksOncePerGenerationAtMostTwoPerSecond)
{
    std::vector<SNpc*> npcs;
    for (uint32_t id = 601; id <= 605; ++id)
        npcs.push_back(Npc(id, 1));
    auto tickAll = [&] {
        for (SNpc* n : npcs)
            mgr->ReqNpcTaskState(n->m_nIndex, 1);
    };
    tickAll();
    EXPECT_EQ(Asked(), (std::vector<uint32_t>{601, 602}));
    tickAll();
    EXPECT_TRUE(Asked().empty()) << "the budget of this second is spent";
    NextSecond();
    tickAll();
    EXPECT_EQ(Asked(), (std::vector<uint32_t>{603, 604}));
    NextSecond();
    tickAll();
    EXPECT_EQ(Asked(), (std::vector<uint32_t>{605}));
    NextSecond();
    tickAll();
    EXPECT_TRUE(Asked().empty()) << "no change, no new question";
    // Two changes between ticks: each NPC asks once more.
    mgr->AdvanceTaskStateGen();
    mgr->AdvanceTaskStateGen();
    for (int s = 0; s < 3; ++s) {
        NextSecond();
        tickAll();
    }
    EXPECT_EQ(Asked(), (std::vector<uint32_t>{601, 602, 603, 604, 605}));
}

TEST_F(TaskMgrNpcs, ScriptRequestsAreNotLimited)
{
    Npc(701, 1);
    Npc(702, 1);
    Npc(703, 1);
    ASSERT_TRUE(Lua("TaskMgr = nil"));  // the scripts' entry is the module's method
    // Mode-0 requests bypass the per-second budget: all three are sent and counted.
    for (int i = 0; i < 3; ++i)
        mgr->ReqNpcTaskState(Npc(710 + i, 1)->m_nIndex, 0);
    EXPECT_EQ(Asked().size(), 3u);
    EXPECT_EQ(mgr->GetNpcReqCount(), 3);
    // RefNpcTaskState(1) picks the first template-1 NPC that has not yet asked.
    mgr->RefNpcTaskState(1);  // the first NPC with template 1 asks (it has not yet)
    EXPECT_EQ(Asked(), (std::vector<uint32_t>{701}));
    // SendReqTaskStatePak sends once per call for an in-view id and nothing for an id out of view.
    mgr->SendReqTaskStatePak(701);  // no conditions
    mgr->SendReqTaskStatePak(701);
    mgr->SendReqTaskStatePak(999);  // not in view
    EXPECT_EQ(Asked(), (std::vector<uint32_t>{701, 701}));
}

TEST_F(TaskMgrNpcs, ANewNpcInAnOldSlotAsksAgain)
{
    SNpc* npc = Npc(801, 1);
    const int32_t index = npc->m_nIndex;
    // A true result means a request was sent. The repeat in the same generation sends nothing.
    EXPECT_TRUE(mgr->ReqNpcTaskState(index, 1));
    EXPECT_FALSE(mgr->ReqNpcTaskState(index, 1));
    // Re-initialising the slot with id 802 counts as a new NPC, so it asks again in the same
    // generation.
    npc->Init(index, 802);
    npc->m_nTemplateId = 1;
    npc->m_nKind = kNpcKindTaskState;
    EXPECT_TRUE(mgr->ReqNpcTaskState(index, 1));
    EXPECT_EQ(Asked(), (std::vector<uint32_t>{801, 802}));
}

TEST_F(TaskMgrNpcs, StateMessageMarksTheNpcInView)
{
    SNpc* npc = Npc(901, 1);
    // The body is a 32-bit NPC id and one flag byte. The flags go to the NPC in view with that id,
    // and an update event is raised.
    Bytes body;
    Put32(body, 901);
    body.push_back(4);
    EXPECT_EQ(Msg(Sub(kTaskSubNpcState, body)), 1);
    EXPECT_EQ(npc->m_nTaskFlags, 4);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnTaskEvent.UpdateNpcTaskState npc901"}));
    body.pop_back();
    // A short body or an id not in view answers 0.
    EXPECT_EQ(Msg(Sub(kTaskSubNpcState, body)), 0) << "short body";
    Bytes other;
    Put32(other, 999);
    other.push_back(1);
    EXPECT_EQ(Msg(Sub(kTaskSubNpcState, other)), 0);
}

// ---------------------------------------------------------------- table queries

TEST_F(TaskMgrTest, TaskTableQueries)
{
    ASSERT_TRUE(TaskTable({
        {{"enabled", "2"}, {"timeparam", "00:00-00:00"}, {"datetype", "1"}, {"flags", "8"}, {"autorunmask", "7"},
         {"verifylv", "3"}, {"recommandlv", "20"}},
        {{"enabled", "2"}, {"timeparam", "00:00-00:00"}, {"datetype", "3"}, {"flags", "3"}, {"autorunmask", "0"},
         {"verifylv", "20"}},
        {{"enabled", "2"}, {"timeparam", "19:00-20:00"}, {"flags", "0"}, {"autorunmask", "0"}, {"verifylv", "-1"}},
        {{"enabled", "1"}, {"timeparam", "19:00-20:00"}, {"flags", "0"}, {"autorunmask", "0"}},
        {{"enabled", "0"}, {"flags", "0"}, {"autorunmask", "0"}},
    }));
    // Verify switch 3 is on; task 1 (verifylv 3) then needs verifying and task 2 (verifylv 20)
    // does not.
    mgr->SetVerifySwitch(3, 1);
    struct {
        uint32_t id;
        bool timeLimit, detail, guardable, rcvGuide, rwdGuide, rcvAuto, rwdAuto, needVerify, enabled;
    } cases[] = {
        {1, true, false, false, true, true, true, true, true, true},
        {2, true, true, true, false, false, false, false, false, true},
        {3, true, true, true, true, true, false, false, false, true},
        {4, false, false, true, true, true, false, false, false, true},
        {5, false, false, true, true, true, false, false, false, false},
        // Ids outside the table: only IsEnabled answers yes.
        {0, false, false, false, false, false, false, false, false, true},
        {6, false, false, false, false, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(mgr->HasTimeLimit(c.id), c.timeLimit);
        EXPECT_EQ(mgr->HasTimeDetailLimit(c.id), c.detail);
        EXPECT_EQ(mgr->RcvGuardable(c.id), c.guardable);
        EXPECT_EQ(mgr->GetRcvGuideAutoRun(c.id), c.rcvGuide);
        EXPECT_EQ(mgr->GetRwdGuideAutoRun(c.id), c.rwdGuide);
        EXPECT_EQ(mgr->NeedRcvAutorun(c.id), c.rcvAuto);
        EXPECT_EQ(mgr->NeedRwdAutorun(c.id), c.rwdAuto);
        EXPECT_EQ(mgr->IsTaskNeedVerify(c.id), c.needVerify);
        EXPECT_EQ(mgr->IsEnabled(c.id), c.enabled);
    }
    EXPECT_EQ(mgr->GetTaskRecommandLv(1), 20);
    // For id 9, with no row, the queries answer -1, an empty time and -1. The reward-NPC text is
    // read as the free parser reads it.
    EXPECT_EQ(mgr->GetTaskRecommandLv(9), -1) << "no row and no local player";
    EXPECT_STREQ(mgr->GetTaskTime(9), "");
    EXPECT_EQ(mgr->GetTaskDoneLimit(9), -1);
    EXPECT_EQ(mgr->GetTaskRwdNpcId("<N=3005>Keeper"), 3005u);
}

// ---------------------------------------------------------------- time

class TaskMgrTime : public TaskMgrTest {
protected:
    // Local time is UTC+3 without daylight saving, so local dates differ
    // from UTC ones.
    zktest::ScopedTimeZone zone{"XST-3"};

    // The test clock at a local date (UTC+3) and time.
    static void At(int day, int hour, int minute)
    {
        // 2026-03-01 00:00 local is 2026-02-28 21:00 UTC = 1772312400.
        const int64_t t = 1772312400 + (day - 1) * 86400LL + hour * 3600LL + minute * 60LL;
        // The date-to-epoch offset is fixed by the UTC+3 zone set above, so day 1 at 00:00 local
        // is 1772312400.
        plat::SetTestClock(worldtest::kStart, t);
    }
};

TEST_F(TaskMgrTime, DayTaskPeriods)
{
    // A zero in the first or third argument never allows the day task.
    EXPECT_FALSE(mgr->IsDayTaskCanGaned(7, 0, 0));
    EXPECT_FALSE(mgr->IsDayTaskCanGaned(0, 0, 7));
    for (int day = 1; day <= 31; ++day) {
        SCOPED_TRACE(day);
        At(day, 12, 0);
        EXPECT_TRUE(mgr->IsDayTaskCanGaned(7, 0, 7));
        // With arguments 4, 1, 2 the task is allowed on the odd local days of March only, checked
        // for days 1 to 31.
        EXPECT_EQ(mgr->IsDayTaskCanGaned(4, 1, 2), day % 2 == 1);
    }
}

TEST_F(TaskMgrTime, LocalClockReadings)
{
    At(1, 20, 30);  // Sunday 2026-03-01 20:30 local
    EXPECT_EQ(mgr->GetCurWeakDay(), 0);
    EXPECT_EQ(mgr->GetCurDayHour(), 20);
    EXPECT_EQ(mgr->GetCurMinitue(), 30);
    // The time left is in seconds and turns negative once the given time has passed: 20:30 to
    // 21:00 is 1800.
    EXPECT_EQ(mgr->GetCurLeftTimeTo(21, 0), 1800);
    EXPECT_EQ(mgr->GetCurLeftTimeTo(20, 0), -1800);
}

// ---------------------------------------------------------------- paths

TEST_F(TaskMgrTest, PathsByType)
{
    ASSERT_TRUE(TaskTable({{{"autorunmask", "2"}}, {{"autorunmask", "1"}}}));
    // Type 1 reads "map,x,y": map 101, PosY 30, and PosZ 0 because the text has no fourth number.
    SAutoPathDesc* p = mgr->PathDescToDetail(1, 1, "101,20,30");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->MapId, 101u);
    EXPECT_EQ(p->PosY, 30);
    EXPECT_EQ(p->PosZ, 0);
    EXPECT_NE(mgr->PathDescToDetail(1, 1, "no numbers"), nullptr) << "type 1 answers even unparsed";
    EXPECT_EQ(mgr->PathDescToDetail(1, 1, ""), nullptr);
    EXPECT_EQ(mgr->PathDescToDetail(1, 1, nullptr), nullptr);
    // Type 2 needs a revive table for the map, type 3 needs an NPC target, and type 4 gives no
    // path.
    EXPECT_EQ(mgr->PathDescToDetail(1, 2, "4242,1"), nullptr) << "a map without revive table";
    EXPECT_EQ(mgr->PathDescToDetail(1, 3, "77"), nullptr) << "no NPC target";
    EXPECT_EQ(mgr->PathDescToDetail(1, 4, "1,2,3,4"), nullptr);

    struct {
        uint32_t id;
        int32_t type;
        const char* text;
        bool want;
    } autorun[] = {
        {1, 1, "1,2,3,4", true}, {1, 1, "1,2,0,4", false}, {1, 1, "1,2,3", false}, {2, 1, "1,2,3,4", false},
        {9, 1, "1,2,3,4", false}, {1, 1, "", false},     {1, 2, "4242,0", false}, {1, 3, "77", false},
        {1, 5, "1,2,3,4", false},
    };
    // Only task 1 with type 1 and four numbers whose third is non-zero needs autorun. Task 2, task
    // 9 (no row), a zero third number or three numbers all answer false.
    for (const auto& c : autorun)
        EXPECT_EQ(mgr->NeedProcessAutorun(c.id, c.type, c.text), c.want) << c.id << " " << c.type << " " << c.text;
}

// ---------------------------------------------------------------- requests

TEST_F(TaskMgrTest, RecommendAndNamedRequests)
{
    mgr->ReqRecommendTasks(0x1234);
    std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The recommend request is three bytes: message id, sub-id and the value's low byte, so 0x1234
    // sends 0x34.
    EXPECT_EQ(sent[0], (Bytes{kClientMsgTask, kTaskReqRecommend, 0x34}));

    mgr->ReqTaskTeamSearch(12);
    mgr->ReqRcvRTask(13);
    // A random-task refresh needs the local player, so this first call sends nothing.
    mgr->ReqRefreshRandTask();  // without a local player: nothing
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"ReqSearchTA", "ReqRcvRTsk"}));
    MakeMe();
    mgr->ReqRefreshRandTask();
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"ReqRefreshRTsk"}));
}

TEST_F(TaskMgrTest, AppEvents)
{
    mgr->AddApp(6, 42);
    mgr->RmvApp(6);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnAppEvent.Add 6 42", "OnAppEvent.Rmv 6"}));
}

TEST_F(TaskMgrTest, SubIdsPastTheTableAreIgnored)
{
    // Sub-ids 10, 15 and 200 answer 0 even with a 64-byte body, and so does the message id alone.
    for (uint8_t sub : {uint8_t{10}, uint8_t{15}, uint8_t{200}})
        EXPECT_EQ(Msg(Sub(sub, Bytes(64, 1))), 0) << int(sub);
    EXPECT_EQ(Msg(Bytes{kMsgTask}), 0);
    EXPECT_TRUE(Events().empty());
}

} // namespace
