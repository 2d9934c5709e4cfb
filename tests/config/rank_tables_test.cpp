/*
 * Tests rank list records built from rank rows plus the instance-choice and map-template tables,
 * activity rank lists, and recharge rank tables spread over numbered files. Helpers make a choice
 * table listing map ids, templates with ids 1..count named "map<id>", and rank rows with fixed
 * column and label blocks. Build parses the rank rows and calls BuildRecords with the two
 * supporting tables. Each row yields a record, and each instance map adds a generated list after
 * them. Two tests load files from a temporary working directory through a scoped config manager.
 */
#include "config/rank_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/map_tables.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

namespace {

using cfgtest::ParseRows;
using cfgtest::Row;
using cfgtest::TablePtr;

// An instance-choice table naming the given maps (up to 15 a group).
TablePtr Choice(const std::vector<int32_t>& maps)
{
    // Every 15th map starts a new row of sub-map slots, so 16 maps give one full row and a row of
    // one. An empty list still yields one empty row.
    std::vector<Row> rows;
    for (size_t i = 0; i < maps.size(); ++i) {
        if (i % 15 == 0)
            rows.emplace_back();
        const int32_t k = static_cast<int32_t>(i % 15);
        rows.back()[kInstChoiceSubMap0 + kInstChoiceSubMapStride * k + kInstChoiceMapId] = std::to_string(maps[i]);
    }
    if (rows.empty())
        rows.emplace_back();
    return ParseRows(gInstanceChoiceCreator, rows);
}

TablePtr Templates(int32_t count)
{
    std::vector<Row> rows;
    for (int32_t m = 1; m <= count; ++m)
        rows.push_back({{kMapTplId, std::to_string(m)}, {kMapTplName, "map" + std::to_string(m)}});
    return ParseRows(gMapTemplateSetCreator, rows);
}

// Rank list row r (0-based) with list id r + 1.
Row RankRow(int32_t r, int32_t type = 1)
{
    // Id r + 1, score type 100 + r and gains id 40 + r tell the rows apart.
    Row row{{kRankListId, std::to_string(r + 1)},
            {kRankListNameCol, "list" + std::to_string(r)},
            {kRankListDesc, "desc" + std::to_string(r)},
            {kRankListType, std::to_string(type)},
            {kRankListScoreType, std::to_string(100 + r)},
            {kRankListGainsId, std::to_string(40 + r)},
            {kRankListShowType, std::to_string(3)},
            {kRankListShowEffect, "1"}};
    // Columns: 0 with width 5, 1 with width 0 (dropped), 2 with width 7.
    row[kRankListCol0 + 3] = "colA";
    row[kRankListCol0 + 4] = "5";
    row[kRankListCol0 + 5 + 3] = "colB";
    row[kRankListCol0 + 5 + 4] = "0";
    row[kRankListCol0 + 10 + 3] = "a very long column name";
    row[kRankListCol0 + 10 + 4] = "7";
    // Labels 0, 1, 3 named; label 1 with a negative score type.
    for (int32_t k : {0, 1, 3}) {
        // Each label block is five cells: name, score type, gains id, a 1, and show effect k % 2.
        // The unnamed label 2 is expected to be dropped, which moves lab3 to index 2.
        row[kRankListLabel0 + 5 * k] = "lab" + std::to_string(k);
        row[kRankListLabel0 + 5 * k + 1] = k == 1 ? "-5" : std::to_string(200 + k);
        row[kRankListLabel0 + 5 * k + 2] = std::to_string(10 + k);
        row[kRankListLabel0 + 5 * k + 3] = "1";
        row[kRankListLabel0 + 5 * k + 4] = std::to_string(k % 2);
    }
    return row;
}

// The qualified Parse call skips any override, so records come only from BuildRecords with the
// tables passed in. The out parameter owns the table.
SRankListSet* Build(TablePtr& out, const std::vector<Row>& rows, ILogicCfg* choice, ILogicCfg* maps)
{
    ILogicCfg* t = gRankListSetCreator.Create();
    out.reset(t);
    static_cast<STabConfigHelper*>(t)->SetText(cfgtest::Dup(cfgtest::TabText(gRankListSetCreator, rows)), true);
    EXPECT_TRUE(static_cast<STabConfigHelper*>(t)->STabConfigHelper::Parse(nullptr));
    auto* set = SAsRankListSet(t);
    EXPECT_TRUE(set->BuildRecords(choice, maps));
    return set;
}

TEST(RankTables, RecordsOfRowsAndInstanceMaps)
{
    TablePtr choice = Choice({40, 12, 31, 7, 300, 18, 25, 9, 11, 500});
    TablePtr maps = Templates(500);
    std::vector<Row> rows;
    for (int32_t r = 0; r < 20; ++r)
        rows.push_back(RankRow(r, r == 2 ? kRankListInstanceType : 1));
    TablePtr table;
    SRankListSet* set = Build(table, rows, choice.get(), maps.get());
    // 20 row records plus one generated list for each of the 10 instance maps.
    ASSERT_EQ(set->GetRecordCount(), 30);

    const SRankListRecord* first = set->GetRecord(1);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "list0");
    EXPECT_EQ(first->scoreKey, 100);
    ASSERT_EQ(first->columnCount, 2);
    EXPECT_EQ(first->columns[0].width, 5);
    EXPECT_STREQ(first->columns[1].name, "a very long colu");  // 16 characters kept
    ASSERT_EQ(first->labelCount, 3);
    EXPECT_STREQ(first->labels[2].name, "lab3");
    EXPECT_EQ(first->labels[0].scoreType, 200);
    EXPECT_EQ(first->labels[1].scoreType, 0);  // negative read as 0
    EXPECT_EQ(first->labels[2].showEffect, 1);

    // A type 12 row takes F = 7, the smallest instance map.
    const SRankListRecord* inst = set->GetRecord(3);
    // 7 * 65536 = 458752 puts the map id in the upper 16 bits. The labels get low parts 2, 1 and 2
    // - 3 = -1, and OR with -1 gives -1.
    EXPECT_EQ(inst->scoreKey, 7 * 65536 + 1);
    EXPECT_EQ(inst->labels[0].scoreType, 7 * 65536 | 2);
    EXPECT_EQ(inst->labels[1].scoreType, 7 * 65536 | 1);
    EXPECT_EQ(inst->labels[2].scoreType, (7 * 65536) | -1) << "label 3 gets 2 - 3";

    // Generated lists: ascending map ids, ids after the last row's.
    const int32_t sorted[] = {7, 9, 11, 12, 18, 25, 31, 40, 300, 500};
    for (int32_t i = 0; i < 10; ++i) {
        const SRankListRecord* g = set->GetRecord(21 + i);
        ASSERT_NE(g, nullptr);
        const int32_t m = sorted[i];
        // Generated ids follow the last row's 20 in ascending map order, from map 7 at 21 to map
        // 500 at 30.
        EXPECT_EQ(g->listId, 21 + i);
        EXPECT_EQ(set->FindListByKey(m), 21 + i);
        EXPECT_EQ(g->name, "map" + std::to_string(m));
        // The description, gains id 53 = 40 + 13 and labels match the row of index 13.
        EXPECT_STREQ(g->desc, "desc13");
        EXPECT_EQ(g->scoreKey, m * 65536);
        EXPECT_EQ(g->groupId, 1000);
        EXPECT_EQ(g->orderId, 1000);
        EXPECT_EQ(g->enable, 1);
        EXPECT_EQ(g->type, 12);
        EXPECT_EQ(g->oftenLookOver, 1);
        EXPECT_EQ(g->gainsId, 53);
        EXPECT_EQ(g->showType, 3);
        EXPECT_EQ(g->columnCount, 2);
        ASSERT_EQ(g->labelCount, 2);  // labels 0..2 only: 0 and 1
        EXPECT_EQ(g->labels[0].scoreType, m * 65536 | 2);
        EXPECT_EQ(g->labels[1].scoreType, m * 65536 | 1);
        EXPECT_EQ(g->labels[1].showEffect, 0);
        EXPECT_EQ(g->labels[1].gainsId, 11);
    }
    EXPECT_EQ(set->FindListByKey(8), 0);
    EXPECT_EQ(set->GetRecord(31), nullptr);
    EXPECT_EQ(set->GetRecord(0), nullptr);

    const struct {
        int32_t list, score, label;
    } finds[] = {{1, 200, 0}, {1, 203, 2}, {1, 0, 1}, {1, 999, -1}, {0, 200, -1}, {31, 200, -1}, {-1, 200, -1},
                 {21, 7 * 65536 | 1, 1}};
    // Score 0 finds label 1, whose -5 became 0. Unknown lists or scores give -1.
    for (const auto& f : finds)
        EXPECT_EQ(set->FindLabelByScoreType(f.list, f.score), f.label) << f.list << "/" << f.score;
    // GetLabelScoreType takes the label and then the list, while the other two take the list and
    // then the label. A label score of 0 or a bad label falls back to list 1's key 100 or gains id
    // 40. IsShowEffect gives the list's own flag only for label -1, and unknown lists give 0.
    EXPECT_EQ(set->GetLabelScoreType(0, 1), 200);
    EXPECT_EQ(set->GetLabelScoreType(1, 1), 100);  // label score 0: the list's key
    EXPECT_EQ(set->GetLabelScoreType(-1, 1), 100);
    EXPECT_EQ(set->GetLabelScoreType(0, 99), 0);
    EXPECT_EQ(set->GetLabelGainsId(1, 2), 13);
    EXPECT_EQ(set->GetLabelGainsId(1, 3), 40);
    EXPECT_EQ(set->GetLabelGainsId(1, -1), 40);
    EXPECT_EQ(set->GetLabelGainsId(0, 0), 0);
    EXPECT_EQ(set->IsShowEffect(1, -1), 1);
    EXPECT_EQ(set->IsShowEffect(1, 2), 1);
    EXPECT_EQ(set->IsShowEffect(1, 0), 0);
    EXPECT_EQ(set->IsShowEffect(1, 3), 0);
    EXPECT_EQ(set->IsShowEffect(40, 0), 0);
}

TEST(RankTables, ShortTablesAndNoInstanceMaps)
{
    // Thirteen rows give map 5's list id 14 and leave no row of index 13, so that list gets the
    // defaults checked below.
    TablePtr maps = Templates(20);
    TablePtr choice = Choice({5});
    std::vector<Row> rows;
    for (int32_t r = 0; r < 13; ++r)
        rows.push_back(RankRow(r));
    TablePtr table;
    SRankListSet* set = Build(table, rows, choice.get(), maps.get());
    ASSERT_EQ(set->GetRecordCount(), 14);
    const SRankListRecord* g = set->GetRecord(14);
    EXPECT_EQ(g->listId, 14);
    EXPECT_STREQ(g->name, "map5");
    EXPECT_STREQ(g->desc, "");
    EXPECT_EQ(g->gainsId, -1);
    EXPECT_EQ(g->showType, 255);
    EXPECT_EQ(g->columnCount, 0);
    EXPECT_EQ(g->labelCount, 0);

    // Without instance maps a type 12 row keeps its own score types.
    TablePtr noMaps = Choice({});
    TablePtr plain;
    // Choice({}) still yields one empty row, so no generated list is added.
    SRankListSet* p = Build(plain, {RankRow(0, kRankListInstanceType)}, noMaps.get(), maps.get());
    ASSERT_EQ(p->GetRecordCount(), 1);
    EXPECT_EQ(p->GetRecord(1)->scoreKey, 100);
    EXPECT_EQ(p->GetRecord(1)->labels[0].scoreType, 200);
    EXPECT_EQ(p->GetRecord(1)->labels[1].scoreType, 0);

    TablePtr bad;
    ILogicCfg* t = gRankListSetCreator.Create();
    bad.reset(t);
    // A template table passed as the choice table fails, and so does a null map table.
    EXPECT_FALSE(SAsRankListSet(t)->BuildRecords(maps.get(), maps.get())) << "not an instance-choice table";
    EXPECT_FALSE(SAsRankListSet(t)->BuildRecords(choice.get(), nullptr));
}

TEST(RankTables, TheLoadReadsInstanceChoiceAndMapTemplate)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    zktest::WriteFile(dir / "settings/task/ranklist.txt", cfgtest::TabText(gRankListSetCreator, {RankRow(0)}));
    {
        cfgtest::ScopedCfgMgr mgr;
        ASSERT_TRUE(mgr->Register(kRankListName, &gRankListSetCreator, 0));
        // Only the rank list is registered and its supporting files are absent, so LoadAll is
        // expected to fail.
        EXPECT_FALSE(mgr->LoadAll());
    }
    zktest::WriteFile(dir / "settings/map/maptemplate.txt",
                      cfgtest::TabText(gMapTemplateSetCreator, {{{kMapTplName, "first"}}, {{kMapTplName, "second"}}}));
    zktest::WriteFile(dir / "settings/map/instancechoice.txt",
                      cfgtest::TabText(gInstanceChoiceCreator, {{{kInstChoiceSubMap0, "2"}}}));
    // The choice names map 2, so one generated list, id 2, follows the single row and takes the
    // name "second".
    cfgtest::ScopedCfgMgr mgr;
    ASSERT_TRUE(mgr->Register(kMapTemplateName, &gMapTemplateSetCreator, 0));
    ASSERT_TRUE(mgr->Register(kInstanceChoiceName, &gInstanceChoiceCreator, 0));
    ASSERT_TRUE(mgr->Register(kRankListName, &gRankListSetCreator, 0));
    ASSERT_TRUE(mgr->LoadAll());
    SRankListSet* set = SAsRankListSet(cfgtest::Current(mgr.get(), kRankListName));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetRecordCount(), 2);
    EXPECT_STREQ(set->GetRecord(2)->name, "second");
    EXPECT_EQ(set->FindListByKey(2), 2);
}

TEST(RankTables, ActivityRankLists)
{
    auto act = [](const char* name, const char* enable, const char* map) {
        return Row{{1, name}, {2, enable}, {3, map}};
    };
    TablePtr t = ParseRows(gActRankListCreator,
                           {act("a", "1", "10"), act("b", "0", "11"), act("c", "1", "0"), act("d", "1", "10"),
                            act("e", "", "12")});
    ASSERT_TRUE(t);
    auto* acts = dynamic_cast<SActRankListCfg*>(t.get());
    // Map 10 is on rows 0 and 3 and finds row 3. The disabled map 11 and map 0 find nothing, while
    // row 4's empty flag reads -1 and counts as enabled.
    const struct {
        int32_t map, row, enabled;
    } cases[] = {{10, 3, 1}, {11, -1, 0}, {0, -1, 0}, {12, 4, 1}, {13, -1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(acts->FindByMapId(c.map), c.row) << c.map;
        EXPECT_EQ(SActRankListCfg::IsActEnableByMapID(t.get(), c.map), c.enabled) << c.map;
    }
    // Index reads ignore the flag, and indexes outside 0..4 give -1 or an empty name.
    EXPECT_EQ(SActRankListCfg::GetActMapIDByIdx(t.get(), 1), 11);
    EXPECT_EQ(SActRankListCfg::GetActMapIDByIdx(t.get(), 5), -1);
    EXPECT_EQ(SActRankListCfg::GetActMapIDByIdx(t.get(), -1), -1);
    EXPECT_STREQ(SActRankListCfg::GetActName(t.get(), 3), "d");
    EXPECT_STREQ(SActRankListCfg::GetActName(t.get(), 9), "");
}

TEST(RankTables, RechargeRankKindsWithGaps)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    // Kinds 1, 2 and 4 each get a one-row file in the first creator's layout, and kind 3 gets
    // none.
    for (int32_t n : {1, 2, 4})
        zktest::WriteFile(dir / ("settings/task/rechargerank/" + std::to_string(n) + ".txt"),
                          cfgtest::TabText(gRechargeRankCreators[0], {{{0, "1"}, {1, "kind" + std::to_string(n)}}}));
    cfgtest::ScopedCfgMgr mgr;
    ASSERT_TRUE(SRegisterRechargeRankCfgs(mgr.get()));
    ASSERT_TRUE(mgr->LoadAll());
    SRechargeRankReaders readers;
    SCfgReaderMap names;
    readers.Fetch(mgr.get(), &names);
    // Kind 3's slot, index 2, stays null, yet LoadAll still succeeded.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(readers.slot[2], nullptr);
    const struct {
        int32_t kind, rank;
        const char* desc;
    } cases[] = {{1, 1, "kind1"}, {2, 1, "kind2"}, {4, 1, "kind4"}, {3, 1, nullptr}, {4, 2, nullptr},
                 {4, 0, nullptr}, {0, 1, nullptr}, {9, 1, nullptr}, {-1, 1, nullptr}};
    // Only rank 1 of kinds 1, 2 and 4 exists, and a miss leaves the row view null.
    for (const auto& c : cases) {
        SCfgRow row;
        const bool found = SGetRechargeRankRow(c.kind, readers, &row, c.rank);
        EXPECT_EQ(found, c.desc != nullptr) << c.kind << "/" << c.rank;
        if (c.desc) {
            EXPECT_STREQ(SCfgRow::GetStr(1, row), c.desc);
        } else {
            EXPECT_EQ(row.row, nullptr);
        }
    }
    // The fetched readers are released here.
    for (auto& [name, reader] : names)
        reader->Release();
}

} // namespace
