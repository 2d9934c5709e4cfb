// The star-soul tables and the equipment attribute descriptions as the
// scripts reach them through client_all: the four global getters follow
// the table the configuration holds now, rows count from 1, slots outside
// a row's stones and attributes read as the empty text or 0, and the
// search hands its rows to OnItemEvent.OnStarSoulReslut.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/activity_tables.h"
#include "config/item_improve_tables.h"
#include "config/item_starsoul_tables.h"
#include "tests/config/table_fixture.h"
#include "tests/luaapi/luaapi_test_util.h"

namespace {

using cfgtest::ParseRows;
using cfgtest::Row;
using cfgtest::TablePtr;
using zkluaapi_test::ApiFixture;
using zkluaapi_test::Rec;

// Builds one star-soul query row: stone texts fill consecutive columns from kStarSoulStoneId0, and
// each attribute id fills a column from kStarSoulAttrId0 while its value column gets the same text
// with a leading "+". So Soul("Aries", "3", "2", {"6,1,1,1", "6,1,2,1"}, {"5", "7"}) gives stones
// at slots 0 and 1, attribute ids 5 and 7 and values "+5" and "+7".
Row Soul(const char* name, const char* part, const char* stones, std::vector<const char*> stoneTexts,
         std::vector<const char*> attrs)
{
    // The stone count is a column of its own and is not derived from stoneTexts, so the rows below
    // can claim 7 stones with one text, or place a single stone at slot 5 after five empty ones.
    Row r{{kStarSoulName, name}, {kStarSoulPart, part}, {kStarSoulStoneCnt, stones}};
    for (size_t k = 0; k < stoneTexts.size(); ++k)
        r[kStarSoulStoneId0 + static_cast<int32_t>(k)] = stoneTexts[k];
    for (size_t k = 0; k < attrs.size(); ++k) {
        r[kStarSoulAttrId0 + static_cast<int32_t>(k)] = attrs[k];
        r[kStarSoulAttrVal0 + static_cast<int32_t>(k)] = std::string("+") + attrs[k];
    }
    return r;
}

// FixtureEnv is a plain function, so the current fixture's environment reaches it through this
// global; SetUp sets it and TearDown clears it.
IScriptEnv* g_env = nullptr;
IScriptEnv* FixtureEnv() { return g_env; }

class StarSoulBind : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion here ends SetUp, and gtest then skips the test body.
        ASSERT_EQ(fx.opened, 1);
        // Two starsoul rows, with the name in column 1 and the id text in column 2. The query
        // table's five rows are Aries, Taurus, Gemini, Cancer and Leo as rows 1 to 5, and Cancer
        // is the only one of part 4.
        souls = ParseRows(gStarSoulCfgCreator, {{{1, "Dawn"}, {2, "6,1,1,1"}}, {{1, "Dusk"}, {2, "6,1,2,1"}}});
        query = ParseRows(gStarSoulQueryCfgCreator,
                          {Soul("Aries", "3", "2", {"6,1,1,1", "6,1,2,1"}, {"5", "7"}),
                           Soul("Taurus", "3", "0", {}, {"0", "0", "0", "0", "0", "0", "9"}),
                           Soul("Gemini", "3", "7", {"6,1,1,1"}, {"5"}),
                           Soul("Cancer", "4", "1", {"6,1,1,1"}, {"5"}),
                           Soul("Leo", "3", "6", {"", "", "", "", "", "6,1,3,1"}, {"8"})});
        attrs = ParseRows(gStarSoulAttrMapCfgCreator, {{{0, "5"}, {1, "Strength"}}});
        // Attribute 4 twice: the later row wins; id 0 is never indexed.
        descs = ParseRows(gEquipAttrDescCfgCreator, {{{0, "4"}, {1, "old"}, {2, "old.png"}},
                                                     {{0, "0"}, {1, "zero"}, {2, "zero.png"}},
                                                     {{0, "4"}, {1, "Fire"}, {2, "fire.png"}, {3, "Fires"},
                                                      {4, "fires.png"}}});
        ASSERT_TRUE(souls && query && attrs && descs);
        // Registers the tables under the names the getters look up; the TablePtr members own them,
        // so the pointers stay valid for the whole test.
        Rec().tables = {{"starsoul", souls.get()}, {"starsoulquery", query.get()},
                        {"starsoulattr", attrs.get()}, {"EquipAttrDescCfg", descs.get()}};
        g_env = fx.env;
        SSetStarSoulScriptEnvSource(FixtureEnv);
    }
    void TearDown() override
    {
        // Unhooked before g_env is cleared, since fx and its environment are destroyed after
        // TearDown returns.
        SSetStarSoulScriptEnvSource(nullptr);
        g_env = nullptr;
    }

    ApiFixture fx;
    TablePtr souls, query, attrs, descs;
};

TEST_F(StarSoulBind, CellsByRowFromOne)
{
    // Worked traces: GetStoneTmpID(1, 1) reads Aries' second stone because stone and attribute
    // slots count from 0, and GetAttrID(2, 6) reads Taurus' seventh attribute, 9. A missing row
    // gives -1 for numbers and the empty text for strings, while a missing slot in an existing row
    // gives 0.
    const struct {
        const char* lua;
        const char* result;
    } cases[] = {
        {"local t = SGetStarSoulCfg() return t:GetStarSoulStr(1), t:GetStarSoulId(2), t:GetStarSoulStr(3)",
         "Dawn|6,1,2,1|"},
        // Row 0 reads the row before the first: nothing.
        {"local t = SGetStarSoulCfg() return t:GetStarSoulStr(0), t:GetStarSoulId(-5)", "|"},
        {"local q = SGetStarSoulQueryCfg() return q:GetStarSoulName(1), q:GetStarSoulPart(4), q:GetStoneCount(3)",
         "Aries|4|7"},
        {"local q = SGetStarSoulQueryCfg() return q:GetStarSoulName(0), q:GetStarSoulPart(6), q:GetStoneCount(0)",
         "|-1|-1"},
        {"local q = SGetStarSoulQueryCfg() return q:GetStoneTmpID(1, 1), q:GetStoneTmpID(5, 5), q:GetStoneTmpID(1, 6), "
         "q:GetStoneTmpID(1, -1)",
         "6,1,2,1|6,1,3,1||"},
        {"local q = SGetStarSoulQueryCfg() return q:GetAttrID(2, 6), q:GetAttrID(1, 7), q:GetAttrID(1, -1), "
         "q:GetAttrID(9, 0)",
         "9|0|0|-1"},
        {"local q = SGetStarSoulQueryCfg() return q:GetAttrVal(1, 1), q:GetAttrVal(1, 7), q:GetAttrVal(1, -1)", "+7||"},
        {"local a = SGetStarSoulAttrMapCfg() return a:GetStarSoulAttrDesc(1), a:GetStarSoulAttrDesc(2)", "Strength|"},
        {"local d = SGetEquipAttrDescCfg() return d:GetAttrDescByBatchID(4, 0), d:GetArrtIconByBatchID(4, 0)",
         "Fire|fire.png"},
        {"local d = SGetEquipAttrDescCfg() return d:GetAttrDescByBatchID(4, 2), d:GetArrtIconByBatchID(4, -1)",
         "Fires|fires.png"},
        {"local d = SGetEquipAttrDescCfg() return d:GetAttrDescByBatchID(0, 0), d:GetArrtIconByBatchID(7, 1)", "|"},
    };
    // Streaming the script makes a failure name the case that failed.
    for (const auto& c : cases)
        EXPECT_EQ(fx.Eval(c.lua), c.result) << c.lua;
}

TEST_F(StarSoulBind, GettersFollowTheCurrentTable)
{
    EXPECT_EQ(fx.Eval("return SGetStarSoulCfg():GetStarSoulStr(1)"), "Dawn");
    TablePtr reloaded = ParseRows(gStarSoulCfgCreator, {{{1, "Noon"}}});
    // Swapping the registered pointer is enough, because the getter looks the table up again on
    // the next call.
    Rec().tables["starsoul"] = reloaded.get();
    EXPECT_EQ(fx.Eval("return SGetStarSoulCfg():GetStarSoulStr(1)"), "Noon");
    // A table of another class under a name is not handed out as this one;
    // a missing table is nil.
    Rec().tables["starsoulquery"] = souls.get();
    Rec().tables.erase("EquipAttrDescCfg");
    // Both getters give nil: the query name now holds a starsoul table, and the description name
    // is gone.
    EXPECT_EQ(fx.Eval("return SGetStarSoulQueryCfg(), SGetEquipAttrDescCfg()"), "nil|nil");
}

TEST_F(StarSoulBind, QueryRaisesTheEventWithMatchingRows)
{
    // The handler joins the row numbers it receives, so rows 1, 2 and 5 arrive as "1,2,5,", and it
    // appends one entry to answers per event.
    ASSERT_TRUE(fx.Run("answers = {}\n"
                       "OnItemEvent = {}\n"
                       "function OnItemEvent.OnStarSoulReslut(t)\n"
                       "  local s = ''\n"
                       "  for i = 1, #t do s = s .. t[i] .. ',' end\n"
                       "  answers[#answers + 1] = s\n"
                       "end\n"
                       "q = SGetStarSoulQueryCfg()\n"));
    const struct {
        const char* call;
        const char* rows;
    } cases[] = {
        {"q:StarSoulQuery(3)", "1,2,5,"},                       // part only: at most 6 stones
        {"q:StarSoulQuery(3, -1)", ""},                         // a negative attribute matches nothing
        {"q:StarSoulQuery(3, 0, 0, '')", "1,2,5,"},             // the empty stone is nil
        {"q:StarSoulQuery(3, 5, 7)", "1,"},
        {"q:StarSoulQuery(3, 0, 0, nil, nil, '6,1,3,1')", "5,"},
        {"q:StarSoulQuery(3, 0, 0, nil, nil, nil, 2, 7)", "1,3,5,"},
        {"q:StarSoulQuery(9)", ""},
    };
    for (const auto& c : cases) {
        // answers is emptied before each query, so the count of 1 checked next means exactly one
        // event per call. This holds even for q:StarSoulQuery(9), whose event carries an empty
        // table and reads as "1|".
        ASSERT_TRUE(fx.Run(std::string("answers = {} ") + c.call));
        EXPECT_EQ(fx.Eval("return #answers, answers[1]"), std::string("1|") + c.rows) << c.call;
    }
    // Nothing comes back to the caller.
    EXPECT_EQ(fx.Eval("return q:StarSoulQuery(3)"), "");
}

}  // namespace
