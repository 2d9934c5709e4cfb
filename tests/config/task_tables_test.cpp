/*
 * Checks the task table declarations: their column counts and names, the groups and categories a
 * task table derives from its rows, the pool sizes of the random-range table and the circle index
 * that maps a task id to a circle. Tables are parsed from texts built by cfgtest::TabText, where a
 * header and an update-flag line come before the data. The circle table depends on the
 * random-range table, which its load takes from the manager. The tests therefore either hand
 * BuildIndex a pools table or register both tables. Reward-item pools are loaded from files and
 * read through STaskRwdItemReaders.
 */
#include "config/task_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

namespace {

using cfgtest::ParseRows;
using cfgtest::Row;
using cfgtest::TablePtr;

TEST(TaskTables, DeclaredColumns)
{
    // Each case pairs a declaration's column count with one named column, often the last: 501
    // columns put taskrand_rand_range249 at 500.
    cfgtest::ExpectColumns({
        {&gTaskCfgSetCreator, 42, 18, "group"},
        {&gTaskCfgSetCreator, 42, 41, "verifylv"},
        {&gTaskSeriesCfgCreator, 11, 10, "task_series_forececomplete_money_param"},
        {&gTaskValCreator, 2, 1, "taskval_dscasmoney"},
        {&gTaskRandRangeCfgCreator, 501, 500, "taskrand_rand_range249"},
        {&gCircleTaskCfgCreator, 761, 750, "task_series_lv_group_task249"},
        {&gCircleTaskCfgCreator, 761, 760, "task_circle_forececomplete_able"},
        {&gScheduleTaskRwdCreator, 9, 8, "task_schedule_rwd_3_cnt"},
        {&gRandomTaskCfgCreator, 16, 15, "randomtask_maxlv3"},
        {&gGBossCfgCreator, 3, 0, "gboss_cond"},
        {&gTaskRwdItemSetCreators[9], 7, 6, "taskwrditem_lose_item_isbanner"},
        {&gTowerRaidCfgCreator, 111, 110, "tower_map_spawn_12_rand_dir"},
    });
}

TEST(TaskTables, GroupsEndAtTheFirstRowWithoutAGroup)
{
    auto task = [](const char* group, const char* category = "") {
        return Row{{kTaskGroup, group}, {kTaskCategory, category}};
    };
    // Rows are tasks 1 to 7. The empty group at task 5 ends the scan, so tasks 6 and 7 join no
    // group although they name groups 3 and 0.
    TablePtr t = ParseRows(gTaskCfgSetCreator, {task("3", "7"), task("0"), task("3"), task("511"), task(""),
                                                task("3"), task("0")});
    ASSERT_TRUE(t);
    auto* tasks = dynamic_cast<STaskCfgSet*>(t.get());
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(tasks->GetGroup(3), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(tasks->GetGroup(0), (std::vector<int32_t>{2}));
    EXPECT_EQ(tasks->GetGroup(511), (std::vector<int32_t>{4}));
    EXPECT_TRUE(tasks->GetGroup(512).empty());
    EXPECT_TRUE(tasks->GetGroup(-1).empty());

    // A group of 512 also ends the scan, so task 3 is left out of group 1.
    TablePtr wide = ParseRows(gTaskCfgSetCreator, {task("1"), task("512"), task("1")});
    EXPECT_EQ(dynamic_cast<STaskCfgSet*>(wide.get())->GetGroup(1), (std::vector<int32_t>{1}));

    // Categories are looked up by task id, with row 0 as task 1. The empty cell of task 2 reads
    // -1, while ids 0, 8 (past the seven rows) and -1 read 0.
    EXPECT_EQ(SGetTaskCategory(1, t.get()), 7);
    EXPECT_EQ(SGetTaskCategory(2, t.get()), -1);
    EXPECT_EQ(SGetTaskCategory(0, t.get()), 0);
    EXPECT_EQ(SGetTaskCategory(8, t.get()), 0);
    EXPECT_EQ(SGetTaskCategory(-1, t.get()), 0);
}

// A random-range pool row with the given task ids.
Row Pool(int32_t id, const std::vector<int32_t>& tasks)
{
    Row r{{kTaskRandRangeId, std::to_string(id)}};
    // Task ids go in every second column from kTaskRandId0, and the column between each pair is
    // left empty.
    for (size_t k = 0; k < tasks.size(); ++k)
        r[kTaskRandId0 + 2 * static_cast<int32_t>(k)] = std::to_string(tasks[k]);
    return r;
}

// A circle row naming pools by level group: {group, min, max, pool}.
Row Circle(const std::vector<std::array<int32_t, 4>>& groups)
{
    // A group g takes the three columns from kCircleLvMin0 + 3g: minimum level, maximum level and
    // pool.
    Row r{{0, "1"}};
    for (const auto& g : groups) {
        r[kCircleLvMin0 + 3 * g[0]] = std::to_string(g[1]);
        r[kCircleLvMin0 + 3 * g[0] + 1] = std::to_string(g[2]);
        r[kCircleLvMin0 + 3 * g[0] + 2] = std::to_string(g[3]);
    }
    return r;
}

TEST(TaskTables, PoolSizesAndTheCircleIndex)
{
    TablePtr pools = ParseRows(gTaskRandRangeCfgCreator, {
                                                             Pool(1, {5, 6, 0, 8}),
                                                             Pool(2, {0, 9}),
                                                             Pool(3, {4096, 4097, 0}),
                                                             Pool(4, {7, 0}),
                                                             Pool(5, {20, 0}),
                                                             Pool(6, {-1, 21}),
                                                         });
    ASSERT_TRUE(pools);
    auto* rr = dynamic_cast<STaskRandRangeCfg*>(pools.get());
    ASSERT_NE(rr, nullptr);
    // Empty cells read -1, not 0: pool 6 has no 0 and counts every pair.
    const int32_t sizes[] = {2, 0, 2, 1, 1, 250, 0};
    // GetPoolSize takes a row number and counts tasks up to the first 0. Row 0 holds 5, 6, 0, 8,
    // giving 2. Row 5 has no 0 among its 250 pairs, so all are counted. Row 6 does not exist.
    for (int32_t r = 0; r < 7; ++r)
        EXPECT_EQ(rr->GetPoolSize(r), sizes[r]) << r;
    EXPECT_EQ(rr->GetPoolSize(256), 0);
    EXPECT_EQ(rr->GetPoolSize(-1), 0);

    // The index is built against the pools table given (the load takes it
    // from the manager, below).
    ILogicCfg* t = gCircleTaskCfgCreator.Create();
    TablePtr own(t);
    static_cast<STabConfigHelper*>(t)->SetText(
        cfgtest::Dup(cfgtest::TabText(gCircleTaskCfgCreator,
                                      {
                                          Circle({{0, 1, 10, 1}, {1, 1, 10, 3}}),
                                          Circle({{0, 10, 1, 4}, {4, 5, 5, 4}, {5, 1, 9, 5}}),
                                          Circle({{2, 1, 2, 1}, {3, 1, 1, 2}, {1, 1, 1, 0}}),
                                          Circle({{0, 1, 1, 99}, {1, 1, 1, -3}}),
                                      })),
        true);
    // Calls the base parse by name to skip SCircleTaskCfg's own parse, which would look the pools
    // up through the manager; BuildIndex then gets the pools directly.
    ASSERT_TRUE(static_cast<STabConfigHelper*>(t)->STabConfigHelper::Parse(nullptr));
    auto* ct = dynamic_cast<SCircleTaskCfg*>(t);
    ct->BuildIndex(pools.get());
    const struct {
        int32_t task, circle;
    } cases[] = {
        {5, 3},     // pool 1 by rows 1 and 3: the later row wins
        {6, 3},
        {8, 0},     // after the pool's first 0
        {4096, 1},  // pool 3 of row 1
        {4097, 0},  // above 4,096
        {7, 2},     // pool 4 by row 2's group 4 (row 2's group 0 has max < min)
        {20, 0},    // pool 5 only by group 5: never indexed
        {9, 0},     // pool 2 starts with 0
        {21, 0},
        {0, 0},
        {-1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ct->GetCircleOfTask(c.task), c.circle) << c.task;
}

TEST(TaskTables, TheCircleParseReadsThePoolsTable)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    zktest::WriteFile(dir / "settings/task/taskrandrange.txt", cfgtest::TabText(gTaskRandRangeCfgCreator, {Pool(1, {12})}));
    zktest::WriteFile(dir / "settings/task/circletaskseries.txt",
                      cfgtest::TabText(gCircleTaskCfgCreator, {Circle({{0, 1, 2, 1}})}));
    {
        // The first manager lives in its own block, so it clears gLogicCfgMgr and releases its
        // tables before the second one is made.
        cfgtest::ScopedCfgMgr mgr;
        ASSERT_TRUE(mgr->Register(kCircleTaskName, &gCircleTaskCfgCreator, 1));
        EXPECT_FALSE(mgr->LoadAll()) << "the pools are not registered";
    }
    cfgtest::ScopedCfgMgr mgr;
    ASSERT_TRUE(mgr->Register(kTaskRandRangeName, &gTaskRandRangeCfgCreator, 1));
    ASSERT_TRUE(mgr->Register(kCircleTaskName, &gCircleTaskCfgCreator, 1));
    ASSERT_TRUE(mgr->LoadAll());
    // Task 12 is in pool 1, which group 0 of circle 1 names for levels 1 to 2.
    auto* circle = dynamic_cast<SCircleTaskCfg*>(cfgtest::Current(mgr.get(), kCircleTaskName));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->GetCircleOfTask(12), 1);
}

TEST(TaskTables, RewardPoolsLeaveGapsAndSumTheirWeights)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    auto item = [](const char* win, const char* lose) {
        return Row{{kTaskRwdItemWinWeight, win}, {kTaskRwdItemLoseWeight, lose}};
    };
    // File taskrewarditemN fills slot N-1, so files 2 and 5 give slots 1 and 4.
    zktest::WriteFile(dir / "settings/task/taskrewarditem2.txt",
                      cfgtest::TabText(gTaskRwdItemSetCreators[1], {item("10", "4"), item("", "6"), item("5", "0")}));
    zktest::WriteFile(dir / "settings/task/taskrewarditem5.txt",
                      cfgtest::TabText(gTaskRwdItemSetCreators[4],
                                       {item("2147483647", "-2147483648"), item("2147483647", "-2147483648")}));
    cfgtest::ScopedCfgMgr mgr;
    ASSERT_TRUE(SRegisterTaskRewardItemCfgs(mgr.get()));
    // LoadAll succeeds with the other reward files absent. Fetch fills only the loaded slots and
    // returns one reader per table in names, and the test releases each of them.
    ASSERT_TRUE(mgr->LoadAll());
    STaskRwdItemReaders pools;
    SCfgReaderMap names;
    pools.Fetch(mgr.get(), &names);
    EXPECT_EQ(names.size(), 2u);
    for (int32_t i = 0; i < kTaskRwdItemCount; ++i)
        EXPECT_EQ(pools.slot[i] != nullptr, i == 1 || i == 4) << i;
    // Slot 1 sums 10 + -1 + 5 = 14 for win and 4 + 6 + 0 = 10 for lose.
    EXPECT_EQ(pools.sums[1].win, 14);   // the empty cell counts -1
    EXPECT_EQ(pools.sums[1].lose, 10);
    // Two INT32_MAX weights sum to INT32_MAX and two INT32_MIN weights to INT32_MIN, so the sums
    // stop at the int32 limits instead of wrapping.
    EXPECT_EQ(pools.sums[4].win, INT32_MAX);
    EXPECT_EQ(pools.sums[4].lose, INT32_MIN);
    EXPECT_EQ(pools.sums[0].win, 0);
    EXPECT_EQ(pools.sums[0].lose, 0);
    for (auto& [name, reader] : names)
        reader->Release();
}

} // namespace
