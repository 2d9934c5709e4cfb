#include "config/cfg_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/cfg_startup.h"
#include "config/player_tables.h"
#include "config/text_filter.h"
#include "tests/config/spy_cfg_mgr.h"
#include "tests/support/test_support.h"

// The reader block over a manager that answers for a chosen set of names and
// notes every name it is asked for.

namespace {

using cfgtest::SpyMgr;
int& g_liveReaders = cfgtest::g_liveSpyReaders;

// A loaded tab table from a text.
struct LoadedTable {
    LoadedTable(STabConfigCreator& creator, const std::string& text)
    {
        auto* t = static_cast<STabConfigHelper*>(creator.Create());
        char* copy = new char[text.size() + 1];
        std::memcpy(copy, text.c_str(), text.size() + 1);
        t->SetText(copy, true);
        ok = t->Parse(nullptr);
        table = t;
    }
    ~LoadedTable() { table->Release(); }
    ILogicCfg* table = nullptr;
    bool ok = false;
};

// Every fixed table this build declares.
std::vector<std::string> DeclaredFixed()
{
    std::vector<std::string> names;
    for (const char* n : kCfgReaderNames)
        if (!SIsCfgPending(n))
            names.push_back(n);
    return names;
}

class ReaderBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_liveReaders = 0;
        spy = new SpyMgr();
        gLogicCfgMgr = spy;
        for (const std::string& n : DeclaredFixed())
            spy->tables[n] = nullptr;
    }
    void TearDown() override
    {
        SReleaseClientCfgList();
        EXPECT_EQ(g_liveReaders, 0);
        gLogicCfgMgr = nullptr;
        spy->Release();
    }
    SpyMgr* spy = nullptr;
};

// The first missing fixed table is the one reported; no later table is
// asked for, and the readers taken so far are released.
TEST_F(ReaderBlock, FirstMissingFixedTableStopsInit)
{
    const std::vector<std::string> declared = DeclaredFixed();
    ASSERT_GE(declared.size(), 3u);
    const std::string missing = declared[declared.size() / 2];
    spy->tables.erase(missing);
    spy->tables.erase(declared.back());
    SClientCfgList& list = SGetClientCfgList();
    EXPECT_FALSE(list.Init());
    EXPECT_EQ(list.GetMissingName(), missing);
    const std::vector<std::string> expected(declared.begin(), declared.begin() + declared.size() / 2 + 1);
    EXPECT_EQ(spy->asked, expected);
    EXPECT_EQ(g_liveReaders, static_cast<int>(declared.size() / 2));
    list.ReleaseAll();
    EXPECT_EQ(g_liveReaders, 0);
    EXPECT_EQ(list.Fixed(0), nullptr);
}

// Tables that a later module declares are not asked for.
TEST_F(ReaderBlock, PendingTablesAreNotFetched)
{
    ASSERT_TRUE(SInitClientCfgList());
    for (const char* n : kCfgReaderNames) {
        if (SIsCfgPending(n)) {
            EXPECT_EQ(std::count(spy->asked.begin(), spy->asked.end(), n), 0) << n;
        }
    }
}

// The families: 512 map slots each, map id n at index n - 1; level rows by
// profession and level with both ends checked.
TEST_F(ReaderBlock, IndexedAccessors)
{
    STabConfigCreator plain("");
    plain.AddIntColumn("a");
    LoadedTable spawn1(plain, "a\r\n1\r\n7\r\n");
    LoadedTable revive512(plain, "a\r\n1\r\n9\r\n");
    SPlayerLvCreator lvCreator;
    LoadedTable lv(lvCreator, "lv_lv\tlv_exp_low\tlv_exp_high\tlv_tip\r\n1\t1\t1\t1\r\n1\t10\t0\tfirst\r\n2\t-1\t1\tsecond\r\n");
    ASSERT_TRUE(spawn1.ok && revive512.ok && lv.ok);
    spy->tables["MSpawn_1"] = spawn1.table;
    spy->tables["MReve_512"] = revive512.table;
    spy->tables["PlayerLv30"] = lv.table;
    ASSERT_TRUE(SInitClientCfgList());
    // Every number of every family was asked for.
    for (const char* name : {"MArea_512", "MReve_1", "MSpawn_512", "MTrap_1", "instrwd64", "taskrewarditem10",
                             "RechargeRank8", "namegen10", "PlayerLv40"})
        EXPECT_EQ(std::count(spy->asked.begin(), spy->asked.end(), name), 1) << name;

    EXPECT_EQ(SGetMapSpawnTable(0), nullptr);
    EXPECT_EQ(SGetMapSpawnTable(1), spawn1.table);
    EXPECT_EQ(SGetMapSpawnTable(2), nullptr);
    EXPECT_EQ(SGetMapSpawnTable(513), nullptr);
    EXPECT_EQ(SGetMapSpawnTable(-1), nullptr);
    EXPECT_EQ(SGetMapReviveTable(512), revive512.table);
    EXPECT_EQ(SGetMapReviveTable(1), nullptr);

    struct Case {
        int32_t profession, sub, level;
        const char* tip;  // null: an empty view
    } cases[] = {
        {3, 0, 1, "first"}, {3, 0, 2, "second"}, {3, 0, 3, nullptr}, {3, 0, 0, nullptr}, {3, 0, -5, nullptr},
        {3, 1, 1, nullptr}, {5, 0, 1, nullptr},  {-1, 0, 1, nullptr}, {0, 0, 1, nullptr},
        {3, 0, INT32_MIN, nullptr}, {INT32_MIN, 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.profession) + " " + std::to_string(c.sub) + " " + std::to_string(c.level));
        const SCfgRow row = SGetPlayerLvRow(c.profession, c.sub, c.level);
        if (c.tip == nullptr) {
            EXPECT_EQ(row.row, nullptr);
            EXPECT_EQ(SCfgRow::GetInt(kLvLevel, row), -1);
        } else {
            EXPECT_STREQ(SCfgRow::GetStrCol50(row), c.tip);
            EXPECT_EQ(SCfgRow::GetInt(kLvLevel, row), c.level);
        }
    }
    EXPECT_EQ(SPlayerLvCfg::GetLevelUpExp(SGetPlayerLvRow(3, 0, 1)), 10);
    EXPECT_EQ(SPlayerLvCfg::GetLevelUpExp(SGetPlayerLvRow(3, 0, 2)), 8589934591LL);
}

// The name-word readers: slot n - 1 and the name map, gaps left empty.
TEST_F(ReaderBlock, FetchNameGenCfgs)
{
    spy->tables["namegen1"] = nullptr;
    spy->tables["namegen3"] = nullptr;
    ILogicCfgReader* slots[kCfgNameGenSlots] = {};
    std::map<std::string, ILogicCfgReader*> names;
    SGetClientCfgList().FetchNameGenCfgs(slots, names);
    EXPECT_NE(slots[0], nullptr);
    EXPECT_EQ(slots[1], nullptr);
    EXPECT_NE(slots[2], nullptr);
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(names["namegen3"], slots[2]);
    for (auto& [n, r] : names)
        r->Release();
}

// The filter operations read the block's "TextFilter".
TEST_F(ReaderBlock, FilterOperationsUseTheCurrentFilter)
{
    // No block yet: names fail, empty texts pass.
    EXPECT_EQ(SIsValidName("Hero"), 0);
    EXPECT_EQ(SIsTextAllowed("", 0), 1);
    EXPECT_EQ(SIsTextAllowed(nullptr, 5), 1);

    auto* filter = static_cast<STextFilter*>(gTextFilterCreator.Create());
    filter->AddEntry(0, "bad", 0);
    filter->AddEntry(0, "gm", 1);
    filter->FinishLoading();
    spy->tables[kTextFilterName] = filter;
    ASSERT_TRUE(SInitClientCfgList());
    EXPECT_EQ(SGetTextFilter(), filter);

    struct Case {
        const char* text;
        int list;
        int allowed;
    } cases[] = {
        {"good", 0, 1}, {"so bad", 0, 0}, {"gm here", 0, 1}, {"gm here", 1, 0}, {"good", 3, 0}, {"", 3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SIsTextAllowed(c.text, c.list), c.allowed) << c.text << " " << c.list;
    EXPECT_EQ(SIsValidName("Hero"), 1);
    EXPECT_EQ(SIsValidName("HeroGm"), 1);  // the bucket needs the exact first byte
    EXPECT_EQ(SIsValidName("gmHero"), 0);
    EXPECT_EQ(SIsValidName("badHero"), 0);
    EXPECT_EQ(SIsValidName(""), 0);
    SReleaseClientCfgList();
    filter->Release();
}

} // namespace
