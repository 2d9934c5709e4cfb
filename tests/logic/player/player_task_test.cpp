// The local player's tasks: the full task list, adding and removing running
// tasks, task values, activities, the schedule icon, the sign-up countdown
// and the per-task query objects, with every script event they raise.
#include <cstring>
#include <string>
#include <vector>

#include "config/task_tables.h"
#include "player/level_gift.h"
#include "player/player_task.h"
#include "tests/logic/player/feature_test_util.h"

namespace {

using namespace playertest;
using Events = std::vector<std::string>;

// Task ids of the test's task table (id n is row n - 1).
enum : uint32_t {
    kMain = 1,           // category 1, gain effect 77
    kBranch = 2,         // counts toward picking; done limit 5
    kQuiet = 3,          // a branch task the scripts never hear of (direactive)
    kSchedA = 4,         // a schedule task (scheduleval 5)
    kNoEffect = 5,       // gain effect 88, but task 5 never shows one
    kActivityA = 6,      // an activity task of app type 1
    kNotActivityF = 7,   // category 3 with flag 8: no activity
    kNotActivityP = 8,   // category 3 not published: no activity
    kSchedB = 9,         // the second schedule task
    kCircle = 10,        // a branch task in circle row 0
    kCircleRcv = 11,     // that circle's receiving task
    kActivityB = 12,     // another activity task
    kCtrlLock = 13,      // task flag 4
    // Ids run from 1 to 13 with no gaps, so the highest id is also the row count; UseTaskTable
    // sizes its rows from it and writes id n into row n - 1.
    kRowCount = 13,
};

// A fixed Unix time that SetUp puts on the test clock; the tests expect new and replaced records
// to stamp exactly this value.
constexpr int64_t kNow = 1700000000;

// Appends a line to the scripts' event list, so that calls into the task
// manager show in the same order as the script events.
void LogLine(lua_State* L, const std::string& line)
{
    // The global events table collects the scripts' log lines. Reading its length and writing at n
    // + 1 appends in place, and the final pop returns the Lua stack to the depth it had on entry.
    lua_getglobal(L, "events");
    const int n = static_cast<int>(lua_objlen(L, -1));
    lua_pushstring(L, line.c_str());
    lua_rawseti(L, -2, n + 1);
    lua_pop(L, 1);
}

// Fake task-manager link that turns each link call into a line in the scripts' event list.
// Expected sequences such as "Gen 1" then "TaskEnv.OnAdd 1 1" can then check the order of link
// calls against script events. L must be set before the link is installed.
class LinkLog final : public ITaskMgrLink {
public:
    lua_State* L = nullptr;
    // Tests reset this to 0 so that the next step shows as "Gen 1"; it only moves through
    // AdvanceTaskStateGeneration.
    uint32_t generation = 0;
    // The answer GetSignedUpActivity gives; the activity tests set it to an activity id or to 0
    // for none.
    uint32_t signedUp = 0;

    void AdvanceTaskStateGeneration() override
    {
        // Steps with the same function that the TaskStateGeneration test checks, so the logged
        // value is the generation after the step.
        generation = SNextTaskStateGeneration(generation);
        LogLine(L, "Gen " + std::to_string(generation));
    }
    void AddApp(uint32_t appId, int32_t value) override
    {
        LogLine(L, "AddApp " + std::to_string(appId) + " " + std::to_string(value));
    }
    void RmvApp(uint32_t appId) override { LogLine(L, "RmvApp " + std::to_string(appId)); }
    void OnActivityOpened(uint32_t taskId) override { LogLine(L, "Opened " + std::to_string(taskId)); }
    void OnActivityClosed(uint32_t taskId) override { LogLine(L, "Closed " + std::to_string(taskId)); }
    uint32_t GetSignedUpActivity() override { return signedUp; }
    // Always answers that there is no valid item for any task.
    SItem* GetTaskValidItem(uint32_t) override { return nullptr; }
};

// Fake world for the gain effect: canShow gates the effect, and played keeps every effect id in
// the order it was asked for.
class EffectLog final : public IPlayerTaskWorld {
public:
    bool canShow = true;
    std::vector<int32_t> played;
    bool CanShowGainEffect() override { return canShow; }
    void PlayAvatarEffect(int32_t effectId) override { played.push_back(effectId); }
};

// The task scripts: every TaskEnv call is logged (a method call that does
// not pass TaskEnv as self shows as "TaskEnv!Name"); the answers come from
// globals the test sets.
const char* const kTaskEnv = R"(
progressAnswer = 0
canRcv = {}
schedulePrams = {}
TaskEnv = {}
local function log(self, name, ...)
  local parts = { (self == TaskEnv and "TaskEnv." or "TaskEnv!") .. name }
  for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  events[#events + 1] = table.concat(parts, " ")
end
for _, name in ipairs({ "OnAdd", "OnRmv", "OnUpdate", "OnPathChg", "OnBagChged", "Clean" }) do
  TaskEnv[name] = function(self, ...) log(self, name, ...) end
end
function TaskEnv:ProgressMain(id) log(self, "ProgressMain", id) return progressAnswer end
function TaskEnv:CanActivityRcv(id) log(self, "CanActivityRcv", id) return canRcv[id] end
function TaskEnv.GetSchedulePrams(id) return schedulePrams[id] end
OnCreatureEvent = { OnRefCrtFightInfo = function() events[#events + 1] = "OnCreatureEvent.OnRefCrtFightInfo" end }
)";

// Fixture: enters a world, installs the fake link and effect world, loads a fixed task table,
// schedule table, task-value table and circle table, and then initialises the local player's tasks
// against them.
class PlayerTaskTest : public FeatureCore {
protected:
    void SetUp() override
    {
        FeatureCore::SetUp();
        ASSERT_EQ(initOk, 1);
        Enter();
        me = SGetMe();
        ASSERT_NE(me, nullptr);
        // The clock is set before Init and before any task is added, so every stamp a record takes
        // during setup equals kNow.
        plat::SetTestClock(10000, kNow);
        ASSERT_TRUE(Lua(kTaskEnv));
        // The link logs through L, so L has to be set before the link is installed, or the first
        // logged call has no Lua state.
        link.L = L();
        SSetTaskMgrLink(&link);
        SSetPlayerTaskWorld(&effects);
        UseTaskTable();
        // The two schedule rows name tasks 4 and 9, which makes kSchedA and kSchedB the schedule
        // tasks the icon and ScheduleUpdate events react to.
        UseFixedTable(SCfgSlotOf(kScheduleTasksName), gScheduleTaskCfgCreator,
                      {{{"task_schedule_task_id", "4"}}, {{"task_schedule_task_id", "9"}}});
        // Only the third row has a money name; MoneyTextOnlyOnceSettledInTheWorld reaches it with
        // value 3 and expects no money text for value 2.
        UseFixedTable(SCfgSlotOf(kTaskValDescName), gTaskValCreator,
                      {{}, {}, {{"taskval_dscasmoney", "Gold"}}});
        UseCircles();
        // Init runs after every table is in place, so the activity entries it builds come from the
        // task table. ClearRaised then empties the events that setup raised, so each test starts
        // from an empty list.
        task().Init(me->GetIndex());
        ClearRaised();
    }
    void TearDown() override
    {
        // The tasks are cleaned while the fake link and effect world are still installed; both are
        // unhooked before the base tear-down.
        task().Clean();
        SSetTaskMgrLink(nullptr);
        SSetPlayerTaskWorld(nullptr);
        FeatureCore::TearDown();
        // The readers and configurations made by UseCircles are released only after the base
        // tear-down has run.
        for (ILogicCfgReader* r : m_readers)
            r->Release();
        for (ILogicCfg* t : m_cfgs)
            t->Release();
    }

    SPlayerTask& task() { return me->GetTask(); }

    void UseTaskTable()
    {
        // Each row starts as an enabled, published category-2 task with no flags, no gain effect,
        // no schedule value and no done limit (-1). The assignments below then give each id the
        // traits noted in the enum.
        std::vector<NamedRow> rows(kRowCount);
        for (uint32_t id = 1; id <= kRowCount; ++id)
            rows[id - 1] = {{"id", std::to_string(id)}, {"category", "2"}, {"enabled", "1"}, {"publish", "1"},
                            {"flags", "0"}, {"direactive", "0"}, {"gainef", "0"}, {"scheduleval", "0"},
                            {"taskdonelimit", "-1"}};
        rows[kMain - 1]["category"] = "1";
        rows[kMain - 1]["gainef"] = "77";
        rows[kBranch - 1]["taskdonelimit"] = "5";
        rows[kQuiet - 1]["direactive"] = "1";
        rows[kSchedA - 1]["scheduleval"] = "5";
        rows[kNoEffect - 1]["gainef"] = "88";
        rows[kActivityA - 1]["category"] = "3";
        rows[kActivityA - 1]["apptype"] = "1";
        rows[kNotActivityF - 1]["category"] = "3";
        rows[kNotActivityF - 1]["flags"] = "8";
        rows[kNotActivityP - 1]["category"] = "3";
        rows[kNotActivityP - 1]["publish"] = "0";
        rows[kSchedB - 1]["scheduleval"] = "3";
        rows[kActivityB - 1]["category"] = "3";
        rows[kCtrlLock - 1]["flags"] = "4";
        // The finished rows go into the task-configuration slot, where the task code looks rows up
        // by id.
        UseFixedTable(SCfgSlotOf(kTaskCfgName), gTaskCfgSetCreator, rows);
    }

    // Circle row 0 takes its tasks from pool 1 (task 10) and names task 11
    // as the receiving task. The circle table indexes its tasks from the
    // pool table, which the reader block would hand it while loading.
    void UseCircles()
    {
        cfgtest::TablePtr pools = cfgtest::ParseRows(gTaskRandRangeCfgCreator, Rows(gTaskRandRangeCfgCreator,
                                                     {{{"taskrand_rand_id0", "10"}}}));
        ASSERT_NE(pools, nullptr);
        ILogicCfg* circles = gCircleTaskCfgCreator.Create();
        auto* helper = static_cast<STabConfigHelper*>(circles);
        helper->SetText(cfgtest::Dup(cfgtest::TabText(
                            gCircleTaskCfgCreator,
                            Rows(gCircleTaskCfgCreator, {{{"task_series_lv_group_task_lv_min0", "1"},
                                                           {"task_series_lv_group_task_lv_max0", "100"},
                                                           {"task_series_lv_group_task0", "1"},
                                                           {"task_circle_rcvtask_id", "11"}}}))),
                        true);
        // Calls the helper's own Parse directly rather than through any override, on the text that
        // SetText has just handed over.
        ASSERT_TRUE(helper->STabConfigHelper::Parse(nullptr));
        // The circle table indexes its tasks from the pool rows parsed above, which map pool 1 to
        // task 10.
        static_cast<SCircleTaskCfg*>(circles)->BuildIndex(pools.get());
        // The table and its reader are kept so that TearDown can release them; the reader is then
        // put into the circle slot of the client's fixed configuration list.
        m_cfgs.push_back(circles);
        auto* reader = new TableReader(circles);
        m_readers.push_back(reader);
        SGetClientCfgList().m_fixed[SCfgSlotOf(kCircleTaskName)] = reader;
    }
    // One running-task record of the full list.
    struct ListRecord {
        uint32_t id;
        int32_t param0;
        int32_t timer0;
        uint8_t flags;
    };
    // A full task list: main-task progress, done counts (task id -> count)
    // and records; `extra` bytes are appended (a partial record).
    static Bytes TaskList(uint16_t progress, std::map<uint32_t, uint8_t> done, const std::vector<ListRecord>& records,
                          uint32_t extra = 0)
    {
        // The buffer starts zero-filled, so every done count that is not named reads 0, and the
        // extra tail begins right after the last whole record.
        Bytes m(kTaskListHeaderBytes + records.size() * kTaskListRecordBytes + extra, 0);
        m[0] = 127;
        m[1] = 0;
        // The main-task progress is a little-endian 16-bit value at offset 2.
        StoreLe16(m.data() + 2, progress);
        std::memset(m.data() + 4, 0xEE, 4);   // not read
        for (const auto& [id, count] : done)
            m[kTaskListDoneCountAt + id - 1] = count;
        uint8_t* p = m.data() + kTaskListHeaderBytes;
        for (const ListRecord& r : records) {
            // Record layout: id at offset 0, five 32-bit parameters at 4 to 23, five timers at 24
            // to 43, and the flag byte at 44; each record then advances by kTaskListRecordBytes.
            StoreLe32(p, r.id);
            for (int k = 0; k < 5; ++k)
                StoreLe32(p + 4 + 4 * k, static_cast<uint32_t>(r.param0 + k));
            for (int k = 0; k < 5; ++k)
                StoreLe32(p + 24 + 4 * k, static_cast<uint32_t>(r.timer0 + k));
            p[44] = r.flags;
            p += kTaskListRecordBytes;
        }
        // The tail is filled with nonzero bytes, so a parser that read a partial record as whole
        // would see data rather than zeros.
        for (uint32_t i = 0; i < extra; ++i)
            p[i] = 0x5A;
        return m;
    }
    void Apply(const Bytes& m) { task().ApplyTaskList(m.data(), static_cast<uint32_t>(m.size())); }
    Events Take()
    {
        // Takes the events raised since the last clear and empties the list, so each check sees
        // only what its own step raised.
        Events e = Raised();
        ClearRaised();
        return e;
    }
    void SetNow(int64_t unix) { plat::SetTestClock(10000, unix); }

    SPlayer* me = nullptr;
    LinkLog link;
    EffectLog effects;

private:
    std::vector<ILogicCfgReader*> m_readers;
    std::vector<ILogicCfg*> m_cfgs;
};

// ---------------------------------------------------------------- the generation

TEST(TaskStateGeneration, StepsByOneAndSkipsAllOnes)
{
    const struct {
        uint32_t from, to;
    } cases[] = {{0, 1}, {41, 42}, {0xFFFFFFFDu, 0xFFFFFFFEu}, {0xFFFFFFFEu, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(c.to, SNextTaskStateGeneration(c.from));
    }
}

// ---------------------------------------------------------------- full list

TEST_F(PlayerTaskTest, ShortListsAreDroppedAndPartialRecordsIgnored)
{
    const Bytes full = TaskList(7, {{1, 3}}, {{kBranch, 10, 100, 0}}, 44);
    const struct {
        uint32_t length;
        bool applied;
        size_t running;
    } cases[] = {
        {0, false, 0}, {2, false, 0}, {kTaskListHeaderBytes - 1, false, 0},
        {kTaskListHeaderBytes, true, 0},                               // no records
        {kTaskListHeaderBytes + kTaskListRecordBytes - 1, true, 0},     // a partial record only
        {kTaskListHeaderBytes + kTaskListRecordBytes, true, 1},
        {static_cast<uint32_t>(full.size()), true, 1},                   // trailing 44 bytes ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Each case starts from fresh task state, so a list applied by an earlier case cannot show
        // through in a later one.
        task().Clean();
        task().Init(me->GetIndex());
        ClearRaised();
        task().ApplyTaskList(full.data(), c.length);
        EXPECT_EQ(c.applied ? 7u : 0u, task().GetMainTaskProgress());
        EXPECT_EQ(c.applied ? 3 : 0, task().GetTaskDoneCnt(1));
        EXPECT_EQ(c.running, task().GetProcTasks().size());
        // An applied list always raises something, at least the generation step at its end, while
        // a dropped one raises nothing.
        EXPECT_EQ(c.applied, !Take().empty());
    }
}

TEST_F(PlayerTaskTest, ListReadsRecordsAndDoneCountsByteForByte)
{
    // Progress 0x1234 needs both bytes of the 16-bit field. Done counts are set for the first id
    // (1) and id 4096, and all flag bits are set on the kBranch record.
    Apply(TaskList(0x1234, {{1, 9}, {4096, 200}}, {{kBranch, -5, 60, 0xFF}, {kQuiet, 7, -3, 0}}));
    EXPECT_EQ(0x1234u, task().GetMainTaskProgress());
    EXPECT_EQ(9, task().GetTaskDoneCnt(1));
    EXPECT_EQ(200, task().GetTaskDoneCnt(4096));
    EXPECT_EQ(0, task().GetTaskDoneCnt(4097));
    EXPECT_EQ(0, task().GetTaskDoneCnt(0));
    const SProcTaskRecord& r = task().GetProcTasks().at(kBranch);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(-5 + k, r.params[k]);
        EXPECT_EQ(60 + k, r.timers[k]);
        // The list carries no stamps: all five are taken from the clock at the moment the list is
        // applied.
        EXPECT_EQ(kNow, r.stamps[k]);
    }
    EXPECT_EQ(0xFFu, r.flags);
    // IsForceComp reads only bit 0 of the flag byte, so flags 0xFF give 1.
    EXPECT_EQ(1, task().GetProcTaskQuery(kBranch)->IsForceComp());
    EXPECT_EQ(7, task().GetProcTaskParam(kQuiet, 0));
}

TEST_F(PlayerTaskTest, ListEventsComeInOrder)
{
    // The records come in the order 4, 3, 1, 9. OnAdd carries 0 for a list, where AddProcTask
    // passes 1. kQuiet raises no OnAdd, and the schedule icon is added on the first schedule task
    // only.
    Apply(TaskList(0, {}, {{kSchedA, 0, -3, 0}, {kQuiet, 0, -3, 0}, {kMain, 0, -3, 0}, {kSchedB, 0, -3, 0}}));
    // Activities 6 and 12 are recommended whatever their state; the
    // schedule icon comes once; the generation moves once, at the end.
    EXPECT_EQ(Take(), (Events{"TaskEnv.OnAdd 4 0", "AddApp 6 -1", "TaskEnv.OnAdd 1 0", "TaskEnv.OnAdd 9 0",
                              "OnTaskEvent.OnRecommanded 6 12", "Gen 1"}));
    // Adding the category-1 task from a list makes it the current main task, as a direct add does.
    EXPECT_EQ(kMain, task().GetCurMainTask());
    EXPECT_TRUE(effects.played.empty()) << "a full list plays no gain effect";
}

TEST_F(PlayerTaskTest, ListReplacesNamedTasksAndKeepsTheOthers)
{
    ASSERT_EQ(1, task().AddProcTask(kBranch));
    ASSERT_EQ(1, task().AddProcTask(kMain));
    // The branch task is marked finished and its query pointer is kept, so the checks below can
    // show that replacing the record clears the mark but keeps the pointer.
    task().GetProcTaskQuery(kBranch)->SetTaskFinished();
    SProcTaskQueryer* held = task().GetProcTaskQuery(kBranch);
    EXPECT_EQ(1, task().GetLimitViewCnt());
    // The clock moves 50 s, so the stamps of the replaced record differ from those of the first
    // add.
    SetNow(kNow + 50);
    Apply(TaskList(0, {}, {{kBranch, 30, 20, 0}, {kCircle, 0, -3, 0}}));

    // Three tasks run afterwards: kMain, which the list does not name, the replaced kBranch and
    // the new kCircle.
    EXPECT_EQ(3u, task().GetProcTasks().size());
    EXPECT_EQ(1, task().IsTaskProc(kMain)) << "a task the list does not name keeps running";
    const SProcTaskRecord& r = task().GetProcTasks().at(kBranch);
    EXPECT_EQ(30, r.params[0]);
    EXPECT_EQ(0, r.finished) << "the record is replaced whole";
    EXPECT_EQ(kNow + 50, r.stamps[3]);
    EXPECT_EQ(held, task().GetProcTaskQuery(kBranch)) << "the scripts' query object stays where it was";
    EXPECT_EQ(30, held->GetParam(0));
    // The replaced branch task counts again; the circle task never does.
    EXPECT_EQ(2, task().GetLimitViewCnt());
}

// ---------------------------------------------------------------- adding and removing

TEST_F(PlayerTaskTest, AddingRaisesAndCountsWhatTheRowSays)
{
    const struct {
        uint32_t id;
        Events events;
        int32_t pick;
        uint32_t mainTask;
        std::vector<int32_t> effects;
    } cases[] = {
        {kMain, {"Gen 1", "TaskEnv.OnAdd 1 1"}, 0, kMain, {77}},
        {kBranch, {"Gen 1", "TaskEnv.OnAdd 2 1"}, 1, 0, {}},
        {kQuiet, {"Gen 1"}, 1, 0, {}},
        {kSchedA, {"Gen 1", "TaskEnv.OnAdd 4 1", "AddApp 6 -1"}, 0, 0, {}},
        {kNoEffect, {"Gen 1", "TaskEnv.OnAdd 5 1"}, 1, 0, {}},
        {kCircle, {"Gen 1", "TaskEnv.OnAdd 10 1"}, 0, 0, {}},
        {999, {"Gen 1"}, 0, 0, {}},   // no row: nothing to tell the scripts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        task().Clean();
        task().Init(me->GetIndex());
        // The generation is reset so that every case's first event is "Gen 1" whatever earlier
        // cases did.
        link.generation = 0;
        effects.played.clear();
        ClearRaised();
        EXPECT_EQ(1, task().AddProcTask(c.id));
        EXPECT_EQ(c.events, Take());
        EXPECT_EQ(c.pick, task().GetLimitViewCnt());
        EXPECT_EQ(c.mainTask, task().GetCurMainTask());
        EXPECT_EQ(c.effects, effects.played);
        const SProcTaskRecord& r = task().GetProcTasks().at(c.id);
        // A new record's last timer starts as kTaskTimerNotStarted, and its stamps start at the
        // current time.
        EXPECT_EQ(kTaskTimerNotStarted, r.timers[4]);
        EXPECT_EQ(kNow, r.stamps[0]);
    }
}

TEST_F(PlayerTaskTest, GainEffectWaitsForTheScreen)
{
    // The screen refuses the gain effect, so adding kMain, whose row names effect 77, plays
    // nothing.
    effects.canShow = false;
    task().AddProcTask(kMain);
    EXPECT_TRUE(effects.played.empty());
}

TEST_F(PlayerTaskTest, The73rdTaskIsRefused)
{
    // Fills the list with kMaxProcTasks - 1 tasks that have no rows, so they raise no script
    // events and do not count toward picking. kBranch then takes the last place.
    for (uint32_t id = 100; id < 100 + kMaxProcTasks - 1; ++id)
        ASSERT_EQ(1, task().AddProcTask(id));
    EXPECT_EQ(1, task().CanGainTask());
    ASSERT_EQ(1, task().AddProcTask(kBranch));
    EXPECT_EQ(0, task().CanGainTask());
    ClearRaised();
    const uint32_t gen = link.generation;
    // A refused add returns 0, raises no event, leaves the generation where it was and adds no
    // record.
    EXPECT_EQ(0, task().AddProcTask(kMain));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(gen, link.generation);
    EXPECT_EQ(0, task().IsTaskProc(kMain));
    // The count is still 1, from kBranch; the refused kMain changed nothing.
    EXPECT_EQ(1, task().GetLimitViewCnt());
}

TEST_F(PlayerTaskTest, RemovingRaisesInOrder)
{
    task().AddProcTask(kMain);
    task().AddProcTask(kSchedA);
    task().AddProcTask(kBranch);
    ClearRaised();
    link.generation = 0;
    effects.played.clear();
    // The answer ProgressMain gives; a nonzero answer replaces the main-task progress when a task
    // is removed.
    Lua("progressAnswer = 12");

    // Removal order: the generation moves, the scripts are asked for ProgressMain, and only then
    // does OnRmv carry the reason. Removing the main task clears the current main task, and reason
    // 3 plays effect 5.
    task().DelProcTask(kMain, 3);
    EXPECT_EQ(Take(), (Events{"Gen 1", "TaskEnv.ProgressMain 1", "TaskEnv.OnRmv 1 3"}));
    EXPECT_EQ(12u, task().GetMainTaskProgress());
    EXPECT_EQ(0u, task().GetCurMainTask());
    EXPECT_EQ((std::vector<int32_t>{5}), effects.played);

    Lua("progressAnswer = 0");
    // Removing the only running schedule task also raises ScheduleUpdate and then takes down the
    // schedule icon (RmvApp 6).
    task().DelProcTask(kSchedA, 0);
    EXPECT_EQ(Take(), (Events{"Gen 2", "TaskEnv.ProgressMain 4", "TaskEnv.OnRmv 4 0",
                              "OnTaskEvent.ScheduleUpdate 4", "RmvApp 6"}));
    EXPECT_EQ(12u, task().GetMainTaskProgress()) << "a zero answer keeps the progress";
    EXPECT_EQ((std::vector<int32_t>{5}), effects.played) << "reason 0 plays no effect";

    EXPECT_EQ(1, task().GetLimitViewCnt());
    // Removing the branch task lowers the pick count from 1 to 0 and drops its query object.
    task().DelProcTask(kBranch, 1);
    EXPECT_EQ(0, task().GetLimitViewCnt());
    EXPECT_EQ(nullptr, task().GetProcTaskQuery(kBranch));
}

TEST_F(PlayerTaskTest, RemovingQuietOrAbsentTasks)
{
    task().AddProcTask(kQuiet);
    ClearRaised();
    // The add raised Gen 1, which was cleared above, so removal shows Gen 2. Reason 2 plays no
    // effect.
    task().DelProcTask(kQuiet, 2);
    EXPECT_EQ(Take(), (Events{"Gen 2", "TaskEnv.ProgressMain 3"})) << "direactive: no OnRmv";
    EXPECT_TRUE(effects.played.empty());

    // Neither task is running now: both calls raise nothing, and the generation stays at 2.
    task().DelProcTask(kQuiet, 2);
    task().DelProcTask(kMain, 0);
    EXPECT_TRUE(Take().empty()) << "a task that does not run: nothing, not even ProgressMain";
    EXPECT_EQ(2u, link.generation);
}

TEST_F(PlayerTaskTest, EndedTaskStoresItsDoneCount)
{
    task().AddProcTask(kBranch);
    // Ending kBranch removes it and stores done count 4. Its limit of 5 leaves 5 - 4 = 1 time; a
    // task with limit -1 reports -1 left.
    task().OnTaskEnded(kBranch, 1, 4);
    EXPECT_EQ(0, task().IsTaskProc(kBranch));
    EXPECT_EQ(4, task().GetTaskDoneCnt(kBranch));
    EXPECT_EQ(1, task().GetLeftTimes(kBranch));
    EXPECT_EQ(-1, task().GetLeftTimes(kMain)) << "no limit";
    EXPECT_EQ(-1, task().GetTaskDoneMaxCnt(999));
}

TEST_F(PlayerTaskTest, ScheduleIconOnceForManyScheduleTasks)
{
    const struct {
        bool add;
        uint32_t id;
        Events icon;
    } steps[] = {
        {true, kSchedA, {"AddApp 6 -1"}}, {true, kSchedB, {}}, {true, kBranch, {}},
        {false, kSchedA, {}},             {false, kBranch, {}}, {false, kSchedB, {"RmvApp 6"}},
        {true, kSchedB, {"AddApp 6 -1"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.id);
        ClearRaised();
        if (s.add)
            task().AddProcTask(s.id);
        else
            task().DelProcTask(s.id, 0);
        Events icon;
        // Only the icon lines are kept, since add and remove also raise generation and script
        // events.
        for (const std::string& e : Take())
            if (e.rfind("AddApp", 0) == 0 || e.rfind("RmvApp", 0) == 0)
                icon.push_back(e);
        EXPECT_EQ(s.icon, icon);
    }
    EXPECT_TRUE(task().IsScheduleAppShown());
}

TEST_F(PlayerTaskTest, IteratingRunningTasks)
{
    // Added out of id order; iteration returns kMain (1) first, so it does not follow the order of
    // adding.
    for (uint32_t id : {kSchedB, kMain, kBranch})
        task().AddProcTask(id);
    task().RestartIterTask();
    EXPECT_EQ(kMain, task().IterTask());
    task().DelProcTask(kBranch, 0);   // the task under the cursor goes
    EXPECT_EQ(kSchedB, task().IterTask());
    // Once the end is reached, IterTask keeps returning 0 until RestartIterTask resets the cursor.
    EXPECT_EQ(0u, task().IterTask());
    EXPECT_EQ(0u, task().IterTask());
    task().RestartIterTask();
    EXPECT_EQ(kMain, task().IterTask());
}

TEST_F(PlayerTaskTest, CleanDropsTasksAndActivities)
{
    task().AddProcTask(kBranch);
    ClearRaised();
    // Clean raises only the scripts' Clean: no generation step, no OnRmv and no icon call. It also
    // empties the activity entries that Init built.
    task().Clean();
    EXPECT_EQ(Take(), (Events{"TaskEnv.Clean"}));
    EXPECT_TRUE(task().GetProcTasks().empty());
    EXPECT_TRUE(task().GetActivities().empty());
    EXPECT_EQ(0, task().GetLimitViewCnt());
    EXPECT_EQ(nullptr, task().GetProcTaskQuery(kBranch));
}

// ---------------------------------------------------------------- force completion

TEST_F(PlayerTaskTest, ForceCompletionMark)
{
    // The list starts kSchedA with flag byte 1, so its force-completion mark is set before the
    // steps.
    Apply(TaskList(0, {}, {{kSchedA, 0, -3, 1}}));
    ClearRaised();
    link.generation = 0;
    const struct {
        uint32_t id;
        uint8_t flag;
        Events events;
        int32_t mark;
    } steps[] = {
        {kSchedA, 1, {}, 1},
        {kSchedA, 0, {"Gen 1", "OnTaskEvent.ScheduleUpdate 4", "TaskEnv.OnUpdate 4 0"}, 0},
        {kSchedA, 0, {}, 0},
        {kSchedA, 0xFE, {}, 0},   // only bit 0 counts
        {kSchedA, 3, {"Gen 2", "OnTaskEvent.ScheduleUpdate 4", "TaskEnv.OnUpdate 4 0"}, 1},
        {kBranch, 1, {}, 1},      // not running
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(int(s.flag));
        task().SetForceCompFlag(s.id, s.flag);
        EXPECT_EQ(s.events, Take());
        EXPECT_EQ(s.mark, task().GetProcTaskQuery(kSchedA)->IsForceComp());
    }
}

// ---------------------------------------------------------------- task values

TEST_F(PlayerTaskTest, TaskValuesRaiseTheirEvents)
{
    const struct {
        int32_t n;
        int32_t value;
        Events events;
    } cases[] = {
        {1, 5, {"OnTaskEvent.OnTaskValChg 1 5", "OnPlayerEvent.OnTaskValChged 1 5"}},
        {1, 5, {}},   // unchanged
        {0, 5, {}},
        {513, 5, {}},
        {35, 2, {"OnTaskEvent.OnTaskValChg 35 2", "OnPlayerEvent.OnFreeRTimesChged 35",
                 "OnPlayerEvent.OnTaskValChged 35 2"}},
        {45, 8, {"OnTaskEvent.OnTaskValChg 45 8", "OnPlayerEvent.OnNewroleFlagExChged",
                 "OnPlayerEvent.OnTaskValChged 45 8"}},
        {57, -1, {"OnTaskEvent.OnTaskValChg 57 -1", "OnCreatureEvent.OnRefCrtFightInfo",
                  "OnPlayerEvent.OnTaskValChged 57 -1"}},
        {512, INT32_MIN, {"OnTaskEvent.OnTaskValChg 512 -2147483648", "OnPlayerEvent.OnTaskValChged 512 -2147483648"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        task().SetTaskVal(c.value, c.n);
        EXPECT_EQ(c.events, Take());
    }
    EXPECT_EQ(5, task().GetTaskVal(1));
    EXPECT_EQ(0, task().GetTaskVal(0));
    EXPECT_EQ(0, task().GetTaskVal(513));
    // Value 35 was set to 2 above, and GetLeftFreeRTimes reports it.
    EXPECT_EQ(2, task().GetLeftFreeRTimes());
}

// The level-gift icon is settled before the scripts hear of value 30.
class IconOrderWorld final : public FakeWorld {
public:
    lua_State* L = nullptr;
    void AddApp(int32_t icon, int32_t seconds) override
    {
        // Logs into the same list as the scripts, so the order of the icon call against the
        // task-value events can be checked.
        LogLine(L, "FeatureAddApp " + std::to_string(icon) + " " + std::to_string(seconds));
    }
};

TEST_F(PlayerTaskTest, GiftValueRefreshesTheIconFirst)
{
    IconOrderWorld icons;
    icons.L = L();
    // The world level is 20 and the only gift level is 10, so the level-10 gift is within reach
    // while bit 0 of value 30 is clear.
    icons.level = 20;
    SSetPlayerFeatureWorld(&icons);
    UseLvGiftLevels({10});
    // Value 30 is first set to 0 and the events cleared, so the set to 2 below is a change and
    // raises its events.
    task().SetTaskVal(0, kTaskValLvGifts);
    ClearRaised();
    task().SetTaskVal(2, kTaskValLvGifts);   // bit 0 (level 10) still clear
    EXPECT_EQ(Take(), (Events{"OnTaskEvent.OnTaskValChg 30 2", "FeatureAddApp 4 -1",
                              "OnPlayerEvent.LvGiftGained 30", "OnPlayerEvent.OnTaskValChged 30 2"}));
    // Puts back the fixture's own feature world before icons goes out of scope.
    SSetPlayerFeatureWorld(&world);
}

TEST_F(PlayerTaskTest, MoneyTextOnlyOnceSettledInTheWorld)
{
    const std::string plus = "Gold\xA3\xBA+20";
    const std::string minus = "Gold\xA3\xBA-20";
    const struct {
        int32_t settled;
        int32_t n;
        int32_t value;
        std::string dot;
    } cases[] = {
        {0, 3, 20, ""},             // within 5 s of entering
        {1, 3, 40, plus},
        {1, 3, 20, minus},
        {1, 2, 7, ""},              // no money text for value 2
        {1, 3, INT32_MIN, "Gold\xA3\xBA-2147483668"},   // 64-bit amount
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Login().settled = c.settled;
        task().SetTaskVal(c.value, c.n);
        std::string dot;
        for (const std::string& e : Take())
            if (e.rfind("OnCombatEvent.Dot ", 0) == 0)
                dot = e.substr(18);
        // When money text is expected, the event carries it followed by two spaces and a 1.
        EXPECT_EQ(c.dot.empty() ? "" : c.dot + "  1", dot);
    }
}

TEST_F(PlayerTaskTest, TaskValueBitsAndKillAwards)
{
    // 0x80000005 sets bits 0, 2 and 31 of value 7; the two exp values feed the kill-award times
    // below.
    task().SetTaskVal(static_cast<int32_t>(0x80000005u), 7);
    task().SetTaskVal(600, kTaskValDoubleExp);
    task().SetTaskVal(900, kTaskValTribbleExp);
    const struct {
        int32_t n, bit, want;
    } bits[] = {{7, 0, 1}, {7, 1, 0}, {7, 2, 1}, {7, 31, 1}, {7, 32, 0}, {7, -1, 0}, {0, 0, 0}, {513, 0, 0}};
    for (const auto& b : bits)
        EXPECT_EQ(b.want, task().GetTaskValBit(b.n, b.bit)) << b.n << " bit " << b.bit;
    // Index 0 reads the double-exp value and index 1 the triple-exp value, and any other index
    // reads 0.
    EXPECT_EQ(600, task().GetKillAwardResidueTime(0));
    EXPECT_EQ(900, task().GetKillAwardResidueTime(1));
    EXPECT_EQ(0, task().GetKillAwardResidueTime(2));
}

// ---------------------------------------------------------------- activities

TEST_F(PlayerTaskTest, ActivityEntriesComeFromTheTable)
{
    std::vector<uint32_t> ids;
    for (const auto& e : task().GetActivities())
        ids.push_back(e.first);
    // Of the category-3 rows only 6 and 12 become activities; 7 (flag 8) and 8 (unpublished) do
    // not. The entries come out in ascending id.
    EXPECT_EQ((std::vector<uint32_t>{kActivityA, kActivityB}), ids);
}

TEST_F(PlayerTaskTest, ActivityEvaluation)
{
    const struct {
        const char* script;     // sets canRcv before the step
        int which;              // 0 state message, 1 done count, 2 script state, 3 level-up
        uint32_t id;
        int32_t value;
        Events events;
        int32_t process;        // GetTaskProcess of activity A afterwards
    } steps[] = {
        {"canRcv[6] = true", 0, kActivityA, 1, {"TaskEnv.CanActivityRcv 6", "Opened 6", "OnTaskEvent.OnActivityOn 6"}, 1},
        {"", 0, kActivityA, 1, {}, 1},                         // same state: not asked
        {"", 0, kActivityA, 2, {"TaskEnv.CanActivityRcv 6"}, 1},   // still open
        {"canRcv[6] = false", 1, kActivityA, 3,
         {"TaskEnv.CanActivityRcv 6", "Closed 6", "OnTaskEvent.OnActivityOff 6"}, 0},
        {"", 1, kActivityA, 3, {}, 0},                         // same done count
        {"canRcv[6] = true", 2, kActivityA, 0, {}, 0},         // stored, not evaluated
        {"", 3, 0, 0, {"TaskEnv.CanActivityRcv 6", "TaskEnv.CanActivityRcv 12"}, 0},   // state 0 stays shut
        {"", 2, kActivityA, 5, {}, 0},
        {"canRcv[12] = 1", 3, 0, 0,
         {"TaskEnv.CanActivityRcv 6", "Opened 6", "OnTaskEvent.OnActivityOn 6", "TaskEnv.CanActivityRcv 12"}, 1},
        {"", 0, kBranch, 1, {}, 1},                            // no entry
        {"", 1, kBranch, 1, {}, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.script) + " step " + std::to_string(s.which) + " " + std::to_string(s.value));
        Lua(s.script);
        switch (s.which) {
        case 0: task().SetCanRcvState(static_cast<uint16_t>(s.id), static_cast<uint8_t>(s.value)); break;
        case 1: task().SetDoneCount(s.id, static_cast<uint8_t>(s.value)); break;
        case 2: task().RspSyncTsCanRcv(s.id, s.value); break;
        default: task().OnLevelUp(); break;
        }
        EXPECT_EQ(s.events, Take());
        // Activity 6 reports 1 while open and 0 while shut.
        EXPECT_EQ(s.process, task().GetTaskProcess(kActivityA));
    }
}

TEST_F(PlayerTaskTest, ActivityProcessStates)
{
    Lua("canRcv[6] = true");
    // Activity A is opened first, so with nothing joined or signed up it reports
    // kTaskProcessCanSignup.
    task().SetCanRcvState(kActivityA, 1);
    const struct {
        int32_t joined;
        uint32_t signedUp;
        uint32_t id;
        int32_t want;
    } cases[] = {
        {0, 0, 0, kTaskProcessNone},
        {0, 0, kActivityA, kTaskProcessCanSignup},
        {0, 0, kActivityB, kTaskProcessNone},
        {0, kActivityB, kActivityB, kTaskProcessSigningUp},
        {0, kActivityB, kActivityA, kTaskProcessNone},
        {kActivityA, 0, kActivityA, kTaskProcessDoing},
        {kActivityA, 0, kActivityB, kTaskProcessNone},
        {kActivityA, kActivityB, kActivityA, kTaskProcessSigningUp},
        {kActivityA, kActivityB, 999, kTaskProcessSigningUp},
        {kActivityA, kActivityB, 0, kTaskProcessNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.joined) + "/" + std::to_string(c.signedUp) + "/" + std::to_string(c.id));
        me->Attr[kAttrActivityTask] = c.joined;
        link.signedUp = c.signedUp;
        EXPECT_EQ(c.want, task().GetTaskProcess(c.id));
    }
}

TEST_F(PlayerTaskTest, SignupCountdown)
{
    // The signed-up activity is 12, which the PrepareActivity event names.
    link.signedUp = kActivityB;
    const struct {
        int64_t now;
        int32_t flag, seconds;
        Events events;
    } steps[] = {
        {kNow, 0, 120, {"AddApp 10 120"}},
        {kNow + 20, 0, -1, {"AddApp 10 100"}},
        {kNow + 500, 0, -1, {"AddApp 10 0"}},   // run out
        {kNow + 500, 1, 120, {"AddApp 10 -1", "OnPlayerEvent.PrepareActivity 12 120"}},
        {kNow + 530, 1, -1, {"AddApp 10 -1", "OnPlayerEvent.PrepareActivity 12 90"}},
        {kNow + 530, 0, INT32_MAX, {"AddApp 10 2147483647"}},
        {kNow + 400, 0, -1, {"AddApp 10 2147483647"}},   // clock went back: kept in range
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.now - kNow);
        SetNow(s.now);
        task().UpdateTimer(s.flag, s.seconds);
        EXPECT_EQ(s.events, Take());
    }
}

TEST_F(PlayerTaskTest, ScriptStateRoundTrips)
{
    task().UpdateActivity(3, 10);
    EXPECT_EQ(3, task().GetSignupingCurCnt());
    EXPECT_EQ(10, task().GetSignupingTotalCnt());
    task().UpdateSelRTasks(4, 11, 12, 13, 14);
    EXPECT_EQ(4, task().GetRandTaskRow());
    // Rand-task ids are kept for indices 0 to 3; index 4 and -1 read 0.
    EXPECT_EQ(11u, task().GetCurRandTaskId(0));
    EXPECT_EQ(14u, task().GetCurRandTaskId(3));
    EXPECT_EQ(0u, task().GetCurRandTaskId(4));
    EXPECT_EQ(0u, task().GetCurRandTaskId(-1));
    task().UpdateCurDlgTaskId(kBranch);
    EXPECT_EQ(kBranch, task().GetCurDlgTaskId());
    // The limit maximum reads 36 with the values set up here.
    EXPECT_EQ(36, task().GetLimitMaxCnt());

    // Init clears the counters and values but keeps the running tasks.
    task().AddProcTask(kBranch);
    task().SetTaskVal(9, 100);
    // Init is called again on a live state: the signup count, rand ids, task values and pick count
    // go back to zero while kBranch keeps running.
    task().Init(me->GetIndex());
    EXPECT_EQ(0, task().GetSignupingCurCnt());
    EXPECT_EQ(0u, task().GetCurRandTaskId(0));
    EXPECT_EQ(0, task().GetTaskVal(100));
    EXPECT_EQ(0, task().GetLimitViewCnt());
    EXPECT_EQ(1, task().IsTaskProc(kBranch));
}

TEST_F(PlayerTaskTest, ThePlayerObjectDrivesTheTasks)
{
    // Its level-up step asks every activity again, before the scripts hear
    // of the new level.
    me->OnLevelUp(2);
    Events asked;
    for (const std::string& e : Take())
        if (e.rfind("TaskEnv.", 0) == 0 || e == "OnPlayerEvent.LevelUp")
            asked.push_back(e);
    EXPECT_EQ(asked, (Events{"TaskEnv.CanActivityRcv 6", "TaskEnv.CanActivityRcv 12", "OnPlayerEvent.LevelUp"}));

    // A role that leaves takes its running tasks along.
    task().AddProcTask(kBranch);
    ClearRaised();
    // Clearing the player cleans its tasks, and the scripts hear only Clean.
    me->Clear();
    EXPECT_EQ(Take(), (Events{"TaskEnv.Clean"}));
    EXPECT_TRUE(task().GetProcTasks().empty());
}

TEST_F(PlayerTaskTest, ControlLockFlagOfRunningTasks)
{
    task().AddProcTask(kBranch);
    task().AddProcTask(999);   // no row: its flags read -1, not a lock
    // Neither kBranch (flags 0) nor row-less 999 holds bit 4, so no running task locks control
    // until kCtrlLock, whose flags are 4, is added.
    EXPECT_EQ(0, task().AnyProcTaskFlag4());
    task().AddProcTask(kCtrlLock);
    EXPECT_EQ(1, task().AnyProcTaskFlag4());
}

TEST_F(PlayerTaskTest, BagChangeReachesTheScripts)
{
    task().SFireTaskBagChged();
    EXPECT_EQ(Take(), (Events{"TaskEnv.OnBagChged"}));
}

// ---------------------------------------------------------------- the query object

TEST_F(PlayerTaskTest, ParameterChanges)
{
    task().AddProcTask(kSchedA);
    SProcTaskQueryer* q = task().GetProcTaskQuery(kSchedA);
    ASSERT_NE(q, nullptr);
    ClearRaised();
    // The generation is reset after the add, so the first parameter change shows as Gen 1.
    link.generation = 0;
    const struct {
        int op;   // 0 ChgParam, 1 ModParam, 2 message 127/8
        int32_t k, value;
        Events events;
        int32_t param2;
    } steps[] = {
        {0, 2, 7, {"Gen 1", "OnTaskEvent.ScheduleUpdate 4", "TaskEnv.OnUpdate 4 2"}, 7},
        {0, 2, 7, {"TaskEnv.OnUpdate 4 2"}, 7},   // same value: no generation, no schedule update
        {1, 2, -3, {"Gen 2", "OnTaskEvent.ScheduleUpdate 4", "TaskEnv.OnUpdate 4 2"}, 4},
        {1, 5, 1, {}, 4},
        {1, -1, 1, {}, 4},
        {0, 5, 1, {}, 4},
        {2, 2, 9, {"Gen 3", "OnTaskEvent.ScheduleUpdate 4", "TaskEnv.OnUpdate 4 2"}, 9},
        {2, 5, 9, {}, 9},
        {1, 2, INT32_MAX, {"Gen 4", "OnTaskEvent.ScheduleUpdate 4", "TaskEnv.OnUpdate 4 2"}, INT32_MIN + 8},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.op) + " " + std::to_string(s.k));
        if (s.op == 0)
            q->ChgParam(s.k, s.value);
        else if (s.op == 1)
            q->ModParam(s.k, s.value);
        else
            task().ChgProcTaskParam(kSchedA, s.k, s.value);
        EXPECT_EQ(s.events, Take());
        EXPECT_EQ(s.param2, q->GetParam(2));
    }
    EXPECT_EQ(0, q->GetParam(5));
    EXPECT_EQ(0, q->GetParam(-1));
    EXPECT_EQ(0, task().GetProcTaskParam(kSchedA, 5));
    EXPECT_EQ(0, task().GetProcTaskParam(kBranch, 0));

    task().AddProcTask(kBranch);
    ClearRaised();
    task().GetProcTaskQuery(kBranch)->ChgParam(0, 1);
    // Gen 5 came from adding kBranch and was cleared, so the change shows Gen 6. A non-schedule
    // task raises only the generation and OnUpdate.
    EXPECT_EQ(Take(), (Events{"Gen 6", "TaskEnv.OnUpdate 2 0"})) << "no schedule update for other tasks";
}

TEST_F(PlayerTaskTest, TimersAndPassedTime)
{
    Apply(TaskList(0, {}, {{kBranch, 30, 60, 0}}));
    SProcTaskQueryer* q = task().GetProcTaskQuery(kBranch);
    ClearRaised();
    SetNow(kNow + 10);
    EXPECT_EQ(100u, q->GetPassedTime(0));   // 30 + 60 + 10 s
    // Timer index 5 is out of range and reports 0 passed seconds.
    EXPECT_EQ(0u, q->GetPassedTime(5));

    const struct {
        uint32_t k;
        int32_t value;
        int32_t started, finished, failed;
        Events events;
    } steps[] = {
        {1, -3, 0, 0, 0, {"TaskEnv.OnUpdate 2 1"}},
        {1, -2, 0, 1, 0, {"TaskEnv.OnUpdate 2 1"}},
        {1, -1, 0, 0, 1, {"TaskEnv.OnUpdate 2 1"}},
        {1, 0, 1, 0, 0, {"TaskEnv.OnUpdate 2 1"}},
        {1, -4, 1, 0, 0, {"TaskEnv.OnUpdate 2 1"}},
        {5, -2, 1, 0, 0, {}},
    };
    const uint32_t gen = link.generation;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.value);
        task().SetTaskTimer(kBranch, s.k, s.value);
        EXPECT_EQ(s.events, Take());
        EXPECT_EQ(s.started, q->IsTimerStart(1));
        EXPECT_EQ(s.finished, q->IsTimeCondFinish(1));
        EXPECT_EQ(s.failed, q->IsTimeCondFailed(1));
    }
    EXPECT_EQ(gen, link.generation) << "timers do not move the generation";
    // Setting timer 1 stamped it with the current time (kNow + 10), and stamp 0 keeps the time the
    // list was applied.
    EXPECT_EQ(kNow + 10, q->Record().stamps[1]);
    EXPECT_EQ(kNow, q->Record().stamps[0]);
    EXPECT_EQ(0, q->IsTimerStart(5));
    EXPECT_EQ(0, q->IsTimeCondFinish(-1));
    // kMain is not running, so setting its timer raises nothing.
    task().SetTaskTimer(kMain, 0, 1);   // not running
    EXPECT_TRUE(Take().empty());
}

TEST_F(PlayerTaskTest, ItemConditionsInUnsignedByteOrder)
{
    task().AddProcTask(kBranch);
    SProcTaskQueryer* q = task().GetProcTaskQuery(kBranch);
    ClearRaised();
    SItemKind first{};
    // A fresh task has no usable item condition.
    EXPECT_FALSE(q->GetFirstUsableCond(&first));

    q->SetItemUsable(3, -1, 0, 0, 1);   // -1 is 0xFF.. as bytes: after 3,1
    q->SetItemUsable(3, 1, 0, 0, 0);
    // Every SetItemUsable call raises ItemCondChg, even when it changes nothing.
    q->SetItemUsable(3, 1, 0, 0, 0);    // same again: raised again
    EXPECT_EQ(Take(), (Events{"OnTaskEvent.ItemCondChg 2 nil", "OnTaskEvent.ItemCondChg 2 nil",
                              "OnTaskEvent.ItemCondChg 2 nil"}));
    ASSERT_TRUE(q->GetFirstUsableCond(&first));
    // {3, 1} was marked unusable, so the only usable entry is {3, -1}.
    EXPECT_EQ((SItemKind{3, -1, 0, 0}), first);
    // Once {3, 1} is usable it comes first, because bytes are compared as unsigned and 1 is below
    // 0xFF.
    q->SetItemUsable(3, 1, 0, 0, 1);
    ASSERT_TRUE(q->GetFirstUsableCond(&first));
    EXPECT_EQ((SItemKind{3, 1, 0, 0}), first);
    // 256 sorts before 1: its first little-endian byte is 0.
    q->SetItemUsable(256, 0, 0, 0, 1);
    ASSERT_TRUE(q->GetFirstUsableCond(&first));
    EXPECT_EQ((SItemKind{256, 0, 0, 0}), first);
}

TEST_F(PlayerTaskTest, WalkTargetAndFinishedMark)
{
    task().AddProcTask(kBranch);
    SProcTaskQueryer* q = task().GetProcTaskQuery(kBranch);
    ClearRaised();
    int32_t map = -1, point = -1;
    // Every change of the target raises OnPathChg, and setting the same map and point again raises
    // nothing.
    q->SetAutoFindInfo(0, 4);
    EXPECT_EQ(Take(), (Events{"TaskEnv.OnPathChg 2"}));
    EXPECT_FALSE(q->GetAutoFindInfo(&map, &point)) << "map 0 is no target, whatever the point";
    q->SetAutoFindInfo(0, 4);
    EXPECT_TRUE(Take().empty());
    q->SetAutoFindInfo(12, 4);
    EXPECT_EQ(Take(), (Events{"TaskEnv.OnPathChg 2"}));
    ASSERT_TRUE(q->GetAutoFindInfo(&map, &point));
    EXPECT_EQ(12, map);
    EXPECT_EQ(4, point);

    EXPECT_EQ(0, q->GetTaskFinished());
    // The finished mark changes without raising any event or moving the generation.
    q->SetTaskFinished();
    EXPECT_EQ(1, q->GetTaskFinished());
    EXPECT_TRUE(Take().empty());
}

TEST_F(PlayerTaskTest, CircleQuestions)
{
    task().AddProcTask(kCircle);
    task().AddProcTask(kBranch);
    SProcTaskQueryer* circle = task().GetProcTaskQuery(kCircle);
    SProcTaskQueryer* plain = task().GetProcTaskQuery(kBranch);
    // The circle counts come from the receiving task 11: its done count gives GetCirclesDoneCnt,
    // and while it runs, its parameter 0 gives GetCircles.
    task().SetDoneCount(kCircleRcv, 6);
    EXPECT_EQ(0, circle->GetCircles()) << "the receiving task does not run";
    EXPECT_EQ(6, circle->GetCirclesDoneCnt());
    task().AddProcTask(kCircleRcv);
    task().ChgProcTaskParam(kCircleRcv, 0, 3);
    EXPECT_EQ(3, circle->GetCircles());
    // kBranch belongs to no circle, so both circle questions read 0 for it.
    EXPECT_EQ(0, plain->GetCircles());
    EXPECT_EQ(0, plain->GetCirclesDoneCnt());
    task().DelProcTask(kCircleRcv, 0);
    // Once the receiving task stops, the circle count goes back to 0.
    EXPECT_EQ(0, circle->GetCircles());
}

// ---------------------------------------------------------------- schedule counts

TEST_F(PlayerTaskTest, ScheduleNeedCountFromTheScripts)
{
    const struct {
        const char* text;   // Lua expression for GetSchedulePrams's answer
        int32_t want;
    } cases[] = {
        {"'/12'", 12},        {"'/12/9'", 12},  {"'12'", 0},   {"''", 0},  {"'/'", 0},
        {"'/x'", 0},          {"'/-4'", -4},    {"'/ 7'", 7},  {"nil", 0}, {"42", 0},
        {"'/99999999999'", INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Lua((std::string("schedulePrams[4] = ") + c.text).c_str());
        EXPECT_EQ(c.want, task().GetScheduleTaskNeedCnt(kSchedA));
    }
    // With no GetSchedulePrams function the needed count is 0.
    Lua("TaskEnv.GetSchedulePrams = nil");
    EXPECT_EQ(0, task().GetScheduleTaskNeedCnt(kSchedA));
}

TEST_F(PlayerTaskTest, ScheduleCurrentCount)
{
    Lua("schedulePrams[4] = '/5'");
    // While kSchedA is not running its current count equals the needed count (5), so it counts as
    // complete.
    EXPECT_EQ(5, task().GetScheduleTaskCurCnt(kSchedA)) << "not running: the needed count";
    EXPECT_EQ(1, task().IsScheduleTaskComp(kSchedA));
    task().AddProcTask(kSchedA);
    // While it runs, the current count is its parameter 0, so 2 of 5 is not complete.
    task().ChgProcTaskParam(kSchedA, 0, 2);
    EXPECT_EQ(2, task().GetScheduleTaskCurCnt(kSchedA));
    EXPECT_EQ(0, task().IsScheduleTaskComp(kSchedA));
}

}  // namespace
