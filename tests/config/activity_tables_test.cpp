/*
 * Checks activity and event config tables: their declared columns and the per-row lookups and
 * derived counts each table computes while parsing. Rows are built as maps from column index to
 * text and parsed with cfgtest::ParseRows. Derived values are then read through typed getters or
 * the int32 record attached to a row. The last test loads sign-in rules through a config manager
 * from the item bundle in a temporary working directory. It checks that the bundle, not a loose
 * file, supplies them and that loading leaves the bundle bytes unchanged.
 */
#include "config/activity_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pak/pak_manager.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

namespace {

using cfgtest::ParseRows;
using cfgtest::Row;
using cfgtest::TablePtr;

TEST(ActivityTables, DeclaredColumns)
{
    // Each entry gives a creator, its column count, a column index and the name expected there.
    // Indexes written as base + 5 * group + item show award columns grouped five at a time, so 78
    // + 5 * 2 + 3 = 91 is "festivalsubtask_award_item23".
    cfgtest::ExpectColumns({
        {&gAppCreator, 10, 9, "app_attr_effect"},
        {&gLGiftCreator, 17, 16, "lv_gift_attr_item_cnt_7"},
        {&gVIPCfgCreator, 15, 11, "vip_desc_7"},
        {&gVCardCfgCreator, 3, 2, "vcard_buff_id"},
        {&gFestivalTaskCfgCreator, 192, 66, "festivalsubtask_sysbroadcast_content0"},
        {&gFestivalTaskCfgCreator, 192, 78 + 5 * 2 + 3, "festivalsubtask_award_item23"},
        {&gFestivalTaskCfgCreator, 192, 138 + 29, "festivalsubtask_award_item_isbind54"},
        {&gFestivalTaskCfgCreator, 192, 191, "festivalsubtask_awarditem_isreceive_taskvalbit5"},
        {&gSvrOpenTaskCfgCreator, 220, 70 + 5 * 9 + 4, "svropentask_award_group9_item4"},
        {&gSvrOpenTaskCfgCreator, 220, 120, "svropentask_award_group0_item0_cnt"},
        {&gSvrOpenTaskCfgCreator, 220, 219, "svropentask_award_group9_item4_isbind"},
        {&gUpgradeCommendCfgCreator, 22, 15, "upgradecommend_function_icon3"},
        {&gUpgradeCommendCfgCreator, 22, 21, "upgradecommend_activity_id4"},
        {&gFirstGiftCfgCreator, 20, 19, "firstgift_goodsnum8"},
        {&gInstanListCfgCreator, 2, 1, "instanlist_hard_lv"},
        {&gSignupRuleSetCreator, 16, 15, "signin_rewards_item_cnt6"},
        {&gStarSoulCfgCreator, 3, 2, "starsoulcfg_starsoul_id"},
    });
}

TEST(ActivityTables, LevelGiftsFindTheLastRowOfALevel)
{
    // The levels are 10, 20, 10 and then an empty row; the empty row's level reads as -1.
    TablePtr t = ParseRows(gLGiftCreator, {{{0, "10"}}, {{0, "20"}}, {{0, "10"}}, {}});
    ASSERT_TRUE(t);
    const struct {
        int32_t level, row;
    } cases[] = {{10, 2}, {20, 1}, {30, -1}, {-1, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(SLGift::FindRowByLevel(c.level, t.get()), c.row) << c.level;
    EXPECT_EQ(SLGift::FindRowByLevel(10, nullptr), -1);
}

TEST(ActivityTables, FestivalCounts)
{
    // Subtask 0 has a name, a rule and award items at slots 0 and 4. Subtask 1 has only a name and
    // one item. Subtask 5 has a rule and five items but no name.
    Row r{{kFestivalName0 + 0, "a"}, {kFestivalRule0 + 0, "rule"}, {kFestivalAwardItem0 + 0, "1,2,3,4"},
          {kFestivalAwardItem0 + 4, "x"},
          {kFestivalName0 + 1, "named only"}, {kFestivalAwardItem0 + 5, "y"},
          {kFestivalRule0 + 5, "r5"}};
    for (int32_t j = 0; j < 5; ++j)
        r[kFestivalAwardItem0 + 25 + j] = "z";
    TablePtr t = ParseRows(gFestivalTaskCfgCreator, {r, {}});
    ASSERT_TRUE(t);
    const SCfgRowRecord row = SGetFestivalTaskRow(1, t.get());
    ASSERT_NE(row.record, nullptr);
    // The result, {2, 2, 0, 0, 0, 0, 5}, starts with 2 named subtasks, then gives per-subtask
    // counts: subtask 0 has 2, subtask 1 has 0 despite its item, and subtask 5 has 5.
    EXPECT_EQ(std::vector<int32_t>(row.record, row.record + kFestivalRecordSize),
              (std::vector<int32_t>{2, 2, 0, 0, 0, 0, 5}));
    const SCfgRowRecord empty = SGetFestivalTaskRow(2, t.get());
    EXPECT_EQ(std::vector<int32_t>(empty.record, empty.record + kFestivalRecordSize), std::vector<int32_t>(7, 0));
    // Row ids are 1-based; 0, -1 and an id past the two rows give an all-null result.
    for (int32_t id : {0, 3, -1}) {
        const SCfgRowRecord none = SGetFestivalTaskRow(id, t.get());
        EXPECT_EQ(none.row.row, nullptr) << id;
        EXPECT_EQ(none.row.schema, nullptr) << id;
        EXPECT_EQ(none.record, nullptr) << id;
    }
}

TEST(ActivityTables, ServerOpenGroupsAndParameters)
{
    Row r{{kSvrOpenAwardEndTime, "500"}};
    const struct {
        int32_t group;
        const char* desc;
        const char* param;
        int32_t items;
        std::vector<int32_t> params;
    } groups[] = {
        {0, "g0", "3|5", 2, {3, 5, 0, 0, 0}},
        {1, "g1", "", 0, {-1, -1, -1, -1, -1}},
        {2, "", "1|2|3|4|5", 5, {0, 0, 0, 0, 0}},  // no description: zeros
        {3, "g3", "1|2|3|4|5|6", 1, {1, 2, 3, 4, 5}},
        {4, "g4", "9|99999999999|7", 0, {9, 0, 0, 0, 0}},
        {9, "g9", "-4", 5, {-4, 0, 0, 0, 0}},
    };
    for (const auto& g : groups) {
        r[kSvrOpenGroupDesc0 + g.group] = g.desc;
        r[kSvrOpenGroupParam0 + g.group] = g.param;
        for (int32_t j = 0; j < g.items; ++j)
            r[kSvrOpenItem0 + 5 * g.group + (g.group == 0 ? 2 * j : j)] = "item";
    }
    TablePtr t = ParseRows(gSvrOpenTaskCfgCreator, {r, {{kSvrOpenAwardEndTime, "900"}}, {{kSvrOpenAwardEndTime, "-7"}}});
    ASSERT_TRUE(t);
    auto* sot = dynamic_cast<SSvrOpenTaskCfg*>(t.get());
    // The latest end time is the largest across rows: 500, 900 and -7 give 900.
    EXPECT_EQ(sot->GetLatestAwardEndTime(), 900);
    const int32_t* rec = SGetSvrOpenTaskRow(1, t.get()).record;
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec[0], 5);
    for (const auto& g : groups) {
        // An item count is recorded only for groups with a description; group 2's five items count
        // 0.
        EXPECT_EQ(rec[1 + g.group], *g.desc ? g.items : 0) << g.group;
        EXPECT_EQ(std::vector<int32_t>(rec + 11 + 5 * g.group, rec + 16 + 5 * g.group), g.params) << g.group;
    }
    EXPECT_EQ(SGetSvrOpenTaskRow(4, t.get()).record, nullptr);
    EXPECT_EQ(SGetSvrOpenTaskRow(4, t.get()).row.row, nullptr);

    TablePtr none = ParseRows(gSvrOpenTaskCfgCreator, {{{kSvrOpenAwardEndTime, "-3"}}});
    // When every end time is negative the latest end time is 0.
    EXPECT_EQ(dynamic_cast<SSvrOpenTaskCfg*>(none.get())->GetLatestAwardEndTime(), 0);
}

TEST(ActivityTables, UpgradeCounts)
{
    TablePtr t = ParseRows(gUpgradeCommendCfgCreator,
                           {
                               {{kUpgradeFuncIcon0, "a"}, {kUpgradeFuncIcon0 + 4, "c"}, {kUpgradeActivityId0, "3"},
                                {kUpgradeActivityId0 + 1, "0"}, {kUpgradeActivityId0 + 2, "5"}},
                               {{kUpgradeFuncIcon0, "a"}, {kUpgradeFuncIcon0 + 2, "b"}, {kUpgradeFuncIcon0 + 4, "c"},
                                {kUpgradeFuncIcon0 + 6, "d"}, {kUpgradeActivityId0, "0"}},
                           });
    ASSERT_TRUE(t);
    auto* up = dynamic_cast<SUpgradeCommendCfg*>(t.get());
    const struct {
        int32_t row, funcs, acts;
    } cases[] = {{0, 1, 1}, {1, 4, 0}, {2, 0, 5}, {255, 0, 5}, {256, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(up->GetFuncCount(c.row), c.funcs) << c.row;
        EXPECT_EQ(up->GetActivityCount(c.row), c.acts) << c.row;
    }
}

TEST(ActivityTables, SignInRulesComeFromTheItemBundle)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    const std::string text = cfgtest::TabText(gSignupRuleSetCreator, {{{kSignInRuleTimes, "3"}}, {{kSignInRuleTimes, "7"}}});
    // The loose file says something else: without loose-file mode only the
    // bundle counts.
    zktest::WriteFile(dir / "settings/item/sign_in_rule.txt",
                      cfgtest::TabText(gSignupRuleSetCreator, {{{kSignInRuleTimes, "99"}}}));
    // The bundle holds the loose file's path with the text minus its last two characters; the file
    // on disk says 99 times instead.
    ASSERT_TRUE(cfgtest::LoadBundle(kBundleItem, {{"./settings/item/sign_in_rule.txt", text.substr(0, text.size() - 2)}}));
    size_t size = 0;
    const char* buffer = SGetBundleBuffer(kBundleItem, &size);
    const std::string before(buffer, size);
    {
        cfgtest::ScopedCfgMgr mgr;
        ASSERT_TRUE(mgr->Register("sign_in_rule", &gSignupRuleSetCreator, 1));
        ASSERT_TRUE(mgr->LoadAll());
        ILogicCfg* t = cfgtest::Current(mgr.get(), "sign_in_rule");
        // Row ids are 1-based: row 2 is the second parsed row, with 7 times, while 3 and 0 find
        // nothing.
        EXPECT_EQ(SCfgRow::GetInt(kSignInRuleTimes, SGetSignupRuleRow(2, t)), 7);
        EXPECT_EQ(SGetSignupRuleRow(3, t).row, nullptr);
        EXPECT_EQ(SGetSignupRuleRow(0, t).row, nullptr);
    }
    buffer = SGetBundleBuffer(kBundleItem, &size);
    // Loading must not alter the bundle's buffer.
    EXPECT_EQ(std::string(buffer, size), before);
    SFreeAllFileBundles();
    {
        cfgtest::ScopedCfgMgr mgr;
        ASSERT_TRUE(mgr->Register("sign_in_rule", &gSignupRuleSetCreator, 1));
        // With the bundles freed, loading fails even though the loose file is still on disk.
        EXPECT_FALSE(mgr->LoadAll()) << "the item bundle lacks the rules";
    }
}

} // namespace
