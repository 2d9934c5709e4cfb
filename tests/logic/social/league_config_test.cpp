/*
 * Checks how the league configuration is read once its tables are installed: the common integer
 * keys by index and through the module's named getters, the land area of the league maps, the
 * maintenance gold, the building figures from a per-level table, the building upgrade record, and
 * the item key texts with their parser. Each test builds its table from text or rows and installs
 * it through the fixture. Before that step the getters fall back to -1, 0, empty text or null, and
 * several tests check that first. Install and Levels must run before any getter whose figures
 * depend on them.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/league_tables.h"
#include "social/league_config.h"
#include "tests/logic/social/league_fixture.h"

namespace {

using leaguetest::Lines;

// Common key n holds 100 + n, the scale and building keys the figures of
// the maintenance example.
std::string CommonKeys(bool maintenanceExample)
{
    // Each line takes its key name from SLeagueCfgKeyName, so the order of the text matches the
    // index order the getters use.
    std::string ini = "[LeagueCommonVar]\r\n";
    for (int32_t i = 0; i < kLgCfgCommonCount; ++i) {
        int32_t value = 100 + i;
        if (maintenanceExample) {
            const int32_t example[4] = {100, 50, 10, 5};
            // The range from kLgCfgScaleCfg0 to kLgCfgBuildCfg1 must hold at most four keys,
            // because it indexes the four-entry array; in order those keys read 100, 50, 10 and 5.
            if (i >= kLgCfgScaleCfg0 && i <= kLgCfgBuildCfg1)
                value = example[i - kLgCfgScaleCfg0];
        }
        ini += std::string(SLeagueCfgKeyName(i)) + "=" + std::to_string(value) + "\r\n";
    }
    return ini;
}

// Only positions 0 and 4 and buildings 0 and 2 are named, pray item 1 is left empty, and one war
// award item is given, so the tests can see both a filled entry and an absent one.
const char* kTexts = "[LeaguePosition]\r\nleague_posname0=Lord\r\nleague_posname4=Folk\r\n"
                     "[LeagueBuild]\r\nleague_buildname0=Hall\r\nleague_buildname2=Shop\r\n"
                     "[LeaguePray]\r\npray_item0=1,2,3,4\r\npray_item1=\r\n"
                     "[LeagueWarAwardItem]\r\nwar_lv0_arawditem0=5,6,7,1\r\n";

class LeagueConfigTest : public leaguetest::LeagueCore {
protected:
    bool Install(bool maintenanceExample = false)
    {
        // The text sections follow the common keys in one INI, installed in the slot found by the
        // table name.
        return InstallIni(SCfgSlotOf("LeagueCfg"), gLeagueCfgCreator, CommonKeys(maintenanceExample) + kTexts);
    }
    // Attributes 0 and 3 to 7: the league level and buildings 1 to 5.
    void Levels(std::vector<int32_t> levels)
    {
        // The vector needs at least six entries: entry 0 is the league level, and entries 1 to 5
        // are the coffers, shop, house, store and college in the order BuildingFiguresByLevel
        // uses.
        obj().SetAttr(kLgAttrLevel, levels[0]);
        for (int32_t b = 1; b <= 5; ++b)
            obj().SetAttr(kLgAttrCoffers + b - 1, levels[static_cast<size_t>(b)]);
    }
};

TEST_F(LeagueConfigTest, CommonValuesByIndex)
{
    // Before the table is installed, every index reads -1.
    EXPECT_EQ(SGetLeagueCfgInt(0), -1);
    ASSERT_TRUE(Install());
    EXPECT_EQ(SGetLeagueCfgInt(0), 100);
    // Index 39 is the last key and reads 139; indices 40 and -1 fall outside and read -1, the same
    // value as a missing table, and a key name past the end is null.
    EXPECT_EQ(SGetLeagueCfgInt(39), 139);
    EXPECT_EQ(SGetLeagueCfgInt(40), -1);
    EXPECT_EQ(SGetLeagueCfgInt(-1), -1);
    EXPECT_STREQ(SLeagueCfgKeyName(33), "league_war_max_member");
    EXPECT_EQ(SLeagueCfgKeyName(40), nullptr);
}

TEST_F(LeagueConfigTest, ModuleGettersReadTheirKeys)
{
    struct Case {
        const char* key;
        // A member function pointer converts to this std::function, which is then called with the
        // manager as its argument.
        std::function<int32_t(const SLeagueMgr&)> get;
    };
    const std::vector<Case> cases = {
        {"league_create_lv", &SLeagueMgr::GetCrtLgMemLv},
        {"league_create_gold", &SLeagueMgr::GetCrtLgGold},
        {"league_create_respond_num", &SLeagueMgr::GetCrtLgRespMemCnt},
        {"league_chg_posname_gold", &SLeagueMgr::GetModPosNameGold},
        {"league_chg_decla_gold", &SLeagueMgr::GetModDeclarationGold},
        {"league_chg_bulletin_gold", &SLeagueMgr::GetModBulletinGold},
        {"league_gold_convert_num", &SLeagueMgr::GetGoldConvertNum},
        {"league_gold_convert_conb_num", &SLeagueMgr::GetGoldConvertConbVal},
        {"league_ib_convert_num", &SLeagueMgr::GetIBConvertNum},
        {"league_ib_convert_conb_num", &SLeagueMgr::GetIBConverConbVal},
        {"league_applyland_need_val", &SLeagueMgr::GetApplyLandNeedVal},
        {"league_war_max_member", &SLeagueMgr::GetWarMaxMember},
    };
    // Without the table, every getter reads -1.
    for (const Case& c : cases)
        EXPECT_EQ(c.get(*mgr), -1) << c.key;
    ASSERT_TRUE(Install());
    for (const Case& c : cases) {
        int32_t index = 0;
        // The key's index is found by its name, so the expected value is 100 + index.
        while (index < kLgCfgCommonCount && std::string(SLeagueCfgKeyName(index)) != c.key)
            ++index;
        EXPECT_EQ(c.get(*mgr), 100 + index) << c.key;
    }
    // This reads 0 even with the table installed, unlike the common keys; the exchange contribute
    // reads 122, which is the value of common key 22.
    EXPECT_EQ(mgr->GetSkillUpLvResource(), 0);
    EXPECT_EQ(obj().GetExchangeNeedContribute(), 122);
    EXPECT_STREQ(mgr->GetDefPositionName(0), "Lord");
    EXPECT_STREQ(mgr->GetDefPositionName(4), "Folk");
    // A position missing from the INI, and indices 5 and -1, all give empty text rather than null.
    EXPECT_STREQ(mgr->GetDefPositionName(1), "");
    EXPECT_STREQ(mgr->GetDefPositionName(5), "");
    EXPECT_STREQ(mgr->GetDefPositionName(-1), "");
}

TEST_F(LeagueConfigTest, LandAreaOfTheLeagueMaps)
{
    struct Case {
        int32_t map, area;
    };
    // Only maps 146, 432 and 433 belong to league land, as areas 0, 1 and 2; any other id,
    // including 0 and negative ids, gives -1.
    for (const Case& c : {Case{146, 0}, Case{432, 1}, Case{433, 2}, Case{147, -1}, Case{0, -1}, Case{-146, -1}})
        EXPECT_EQ(mgr->GetLandAreaByMapTmpId(c.map), c.area) << c.map;
}

// The example of a level 2 league with buildings at 2, 1, 0, 1, 0, 0.
TEST_F(LeagueConfigTest, MaintenanceGold)
{
    // Without the table every key counts as -1: 2 x -1 - 1, then 4 x -1 - 1.
    Levels({2, 1, 0, 1, 0, 0});
    EXPECT_EQ(obj().GetBaseMaintainGold(), -3);
    EXPECT_EQ(obj().GetNormalMaintainGold(), -8);
    ASSERT_TRUE(Install(true));
    // With the example keys, base = 2 × 100 + 50 = 250 and normal = 250 + 4 × 10 + 5 = 295, the
    // same shape as the -1 case above.
    EXPECT_EQ(obj().GetBaseMaintainGold(), 250);
    EXPECT_EQ(obj().GetNormalMaintainGold(), 295);
}

TEST_F(LeagueConfigTest, BuildingFiguresByLevel)
{
    // Rows cover levels 1 to 3; column 0 is the level and columns 1 to 6 hold level × 100 +
    // column, so each figure shows which row and column it came from.
    std::vector<cfgtest::Row> rows;
    for (int32_t level = 1; level <= 3; ++level) {
        cfgtest::Row row = {{0, std::to_string(level)}};
        for (int32_t c = 1; c <= 6; ++c)
            row[c] = std::to_string(level * 100 + c);
        rows.push_back(row);
    }
    ASSERT_TRUE(InstallFixed(SCfgSlotOf("LeagueBuild"), gLeagueBuildSetCreator, rows));
    struct Case {
        std::vector<int32_t> levels;  // league, coffers, shop, house, store, college
        std::vector<int32_t> want;    // gold, resource, members, medicine, exchange, discuss
    };
    // Tracing the second case: gold 203 is the coffers at level 2, column 3; resource 102 is the
    // store at level 1, column 2; members 301 is the house at level 3, column 1; medicine 105 and
    // exchange 106 are the shop at level 1, columns 5 and 6; discuss 204 is the college at level
    // 2, column 4. Levels 0, -1 and 4, which have no row, give 0.
    const std::vector<Case> cases = {
        {{1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {{1, 2, 1, 3, 1, 2}, {203, 102, 301, 105, 106, 204}},
        {{1, 4, -1, 1, 3, 1}, {0, 302, 101, 0, 0, 104}},
    };
    for (const Case& c : cases) {
        // Each case is traced by its coffers level, which differs between the cases.
        SCOPED_TRACE(c.levels[1]);
        Levels(c.levels);
        const std::vector<int32_t> got = {obj().GetGoldLimit(),      obj().GetResourceLimit(), obj().GetMemLimit(),
                                          obj().GetMedicinalRef(),   obj().GetExchangeCntLmt(), obj().GetDiscuss()};
        EXPECT_EQ(got, c.want);
        // GetMemCntLmt gives the same figure as GetMemLimit in every case.
        EXPECT_EQ(obj().GetMemCntLmt(), obj().GetMemLimit());
    }
}

TEST_F(LeagueConfigTest, BuildInformationRecord)
{
    ASSERT_TRUE(Install());
    // Two rows whose column c holds (row number) × 1000 + c.
    std::vector<cfgtest::Row> rows(2);
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c <= 16; ++c)
            rows[static_cast<size_t>(r)][c] = std::to_string((r + 1) * 1000 + c);
    ASSERT_TRUE(InstallFixed(SCfgSlotOf("LeagueBuildUpgrade"), gLeagueBuildUpgradeSetCreator, rows));
    Levels({3, 0, 2, 0, 0, 0});
    auto text = [](const SLeagueBuildInfo* b) {
        return std::string(b->Name) + " " + std::to_string(b->Level) + " " + std::to_string(b->ConsumeGold) + " " +
               std::to_string(b->NeedProgress) + " " + std::to_string(b->ConsumeProsperity) + " " +
               std::to_string(b->ConsumePopularity);
    };
    // Only building indices 0 to 5 have a record.
    EXPECT_EQ(obj().GetBuildInfoByIdx(6), nullptr);
    EXPECT_EQ(obj().GetBuildInfoByIdx(-1), nullptr);
    // The hall at level 3 is beyond the two rows.
    const SLeagueBuildInfo* hall = obj().GetBuildInfoByIdx(0);
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(text(hall), "Hall 3 -1 -1 -1 -1");
    // The shop at level 2 reads row 2: its own gold column, the shared others.
    const SLeagueBuildInfo* shop = obj().GetBuildInfoByIdx(2);
    // Both calls return the same record, refilled on each call, so the hall pointer now shows the
    // shop; a caller must copy what it needs before the next call.
    EXPECT_EQ(shop, hall);
    // Gold 2010, progress 2016, prosperity 2014 and popularity 2015 come from columns 10, 16, 14
    // and 15 of row 2.
    EXPECT_EQ(text(shop), "Shop 2 2010 2016 2014 2015");
    Levels({1, 0, 2, 0, 0, 0});
    // At level 1 the hall reads row 1, columns 4, 7, 5 and 6.
    EXPECT_EQ(text(obj().GetBuildInfoByIdx(0)), "Hall 1 1004 1007 1005 1006");
    // Building 1 has no name in the texts and is at level 0, so it shows an empty name and -1 for
    // each figure.
    EXPECT_EQ(text(obj().GetBuildInfoByIdx(1)), " 0 -1 -1 -1 -1");
    EXPECT_EQ(obj().GetBuildNum(), 6);
}

// Without an item to make, the exchange and award items are nil; the keys'
// text is read as up to four numbers.
TEST_F(LeagueConfigTest, ItemTexts)
{
    ASSERT_TRUE(Install());
    // The key text comes back as written; an absent or empty key gives empty text, not null.
    EXPECT_STREQ(SLeagueCfgPrayItem(0), "1,2,3,4");
    EXPECT_STREQ(SLeagueCfgPrayItem(5), "");
    EXPECT_STREQ(SLeagueCfgWarAwardItem(0), "5,6,7,1");
    EXPECT_STREQ(SLeagueCfgWarAwardItem(8), "");
    EXPECT_EQ(obj().GetExchangeItemByIdx(1), nullptr);
    EXPECT_EQ(obj().GetExchangeItemByIdx(5), nullptr);
    EXPECT_EQ(obj().GetWarAwardItem(8), nullptr);
    EXPECT_EQ(obj().GetWarAwardItem(-1), nullptr);
    // The counts stay 5 and 8 even though only one key of each kind is filled.
    EXPECT_EQ(obj().GetExchangeItemCnt(), 5);
    EXPECT_EQ(obj().GetWarAwardItemCnt(), 8);

    struct Case {
        const char* text;
        std::vector<int32_t> values;
    };
    // The parser reads up to four comma-separated integers, allowing spaces and signs and ignoring
    // a fifth value. A value that is not a number stops the parse and zeroes the rest, as
    // "3,x,4,5" shows. Out-of-range values clamp to the int32 limits.
    const std::vector<Case> cases = {
        {"1,2,3,4", {1, 2, 3, 4}},     {"7,8", {7, 8, 0, 0}},         {" 5, -6,+7,8,9", {5, -6, 7, 8}},
        {"3,x,4,5", {3, 0, 0, 0}},     {"", {0, 0, 0, 0}},            {"99999999999,1", {2147483647, 1, 0, 0}},
        {"-99999999999", {-2147483647 - 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The slots are preset to 9 so the cases show that every slot not read is set to 0.
        int32_t v[4] = {9, 9, 9, 9};
        SLeagueParseItemKeys(c.text, v);
        EXPECT_EQ(std::vector<int32_t>(v, v + 4), c.values) << c.text;
    }
}

} // namespace
