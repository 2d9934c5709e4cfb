/*
 * Tests the star-soul query table: parsing rows, reading cells by star-soul id, and the search
 * behind `FindStarSouls`. It also checks that `StarSoulQuery` hands its results to the Lua handler
 * `OnItemEvent.OnStarSoulReslut`. The event tests register `TestEnv` through
 * `SSetStarSoulScriptEnvSource`, which reads the shared `g_env` that the fixture sets up and
 * clears around each test.
 */
#include "config/item_starsoul_tables.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <lua.hpp>

#include "tests/config/table_fixture.h"
#include "tests/script/script_test_util.h"

// The star-soul tables: the cells the scripts read by star-soul id, and the
// search whose answer reaches the scripts as OnItemEvent.OnStarSoulReslut.

namespace {

using cfgtest::ParseRows;
using cfgtest::Row;
using cfgtest::TablePtr;

// Builds one table row from its cells. The stone texts fill consecutive columns from
// `kStarSoulStoneId0` and the attribute ids fill consecutive columns from `kStarSoulAttrId0`,
// while cells not given stay absent. So soul 2's seven attributes put "9" in the seventh attribute
// column, and soul 5's six stone texts put the blank-ended text in the sixth stone column.
Row Soul(const char* part, const char* stones, std::vector<const char*> stoneTexts, std::vector<const char*> attrs)
{
    Row r{{kStarSoulPart, part}, {kStarSoulStoneCnt, stones}};
    for (size_t k = 0; k < stoneTexts.size(); ++k)
        r[kStarSoulStoneId0 + static_cast<int32_t>(k)] = stoneTexts[k];
    for (size_t k = 0; k < attrs.size(); ++k)
        r[kStarSoulAttrId0 + static_cast<int32_t>(k)] = attrs[k];
    return r;
}

// Star-soul ids 1 to 7.
const std::vector<Row> kSouls = {
    Soul("3", "2", {"6,1,1,1", "6,1,2,1"}, {"5", "7"}),
    Soul("3", "0", {}, {"0", "0", "0", "0", "0", "0", "9"}),
    Soul("3", "7", {"6,1,1,1"}, {"5"}),            // more stones than the default maximum
    Soul("4", "1", {"6,1,1,1"}, {"5"}),
    Soul("3", "6", {"", "", "", "", "", "6,1,1,1 "}, {"5"}),  // the stone text ends in a blank
    Soul("3", "", {}, {}),                          // no stone count: -1
    Soul("", "1", {}, {}),                          // no part: -1
};

// The cast is unchecked, so the table passed in must come from `gStarSoulQueryCfgCreator`.
SStarSoulQueryCfg* AsQuery(const TablePtr& t) { return static_cast<SStarSoulQueryCfg*>(t.get()); }

TEST(StarSoulTables, QueryTableNeedsADataRow)
{
    // With no rows at all the parse fails, but a single row with no cells is enough to succeed.
    EXPECT_FALSE(ParseRows(gStarSoulQueryCfgCreator, {}));
    EXPECT_TRUE(ParseRows(gStarSoulQueryCfgCreator, {{}}));
    // The attribute texts have no such rule.
    EXPECT_TRUE(ParseRows(gStarSoulAttrMapCfgCreator, {}));
}

// Ids count rows from 1, so the only row here is id 1. Stone and attribute indexes count columns
// from 0, so `GetStoneTmpID(1, 1)` reads the second stone text.
TEST(StarSoulTables, CellsByStarSoulId)
{
    Row named = kSouls[0];
    named[kStarSoulName] = "Morning star";
    named[kStarSoulAttrVal0 + 6] = "+30";
    TablePtr t = ParseRows(gStarSoulQueryCfgCreator, {named});
    ASSERT_TRUE(t);
    SStarSoulQueryCfg* q = AsQuery(t);
    EXPECT_STREQ(q->GetStarSoulName(1), "Morning star");
    EXPECT_EQ(q->GetStarSoulPart(1), 3);
    EXPECT_EQ(q->GetStoneCount(1), 2);
    EXPECT_STREQ(q->GetStoneTmpID(1, 1), "6,1,2,1");
    EXPECT_EQ(q->GetAttrID(1, 1), 7);
    EXPECT_STREQ(q->GetAttrVal(1, 6), "+30");
    // Id 0 and ids past the rows name no row; stones and attributes outside
    // their runs name no column.
    for (int32_t id : {0, 2, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_STREQ(q->GetStarSoulName(id), "") << id;
        EXPECT_EQ(q->GetStarSoulPart(id), -1) << id;
    }
    EXPECT_STREQ(q->GetStoneTmpID(1, 6), "");
    EXPECT_STREQ(q->GetStoneTmpID(1, -1), "");
    EXPECT_EQ(q->GetAttrID(1, 7), 0);
    EXPECT_EQ(q->GetAttrID(1, -1), 0);
    EXPECT_STREQ(q->GetAttrVal(1, 7), "");

    // Each attribute description sits in column 1 of its row and is looked up by a 1-based row
    // number. Id 2 is the second row, while ids 0 and 3 fall outside the two rows and read "".
    TablePtr attrs = ParseRows(gStarSoulAttrMapCfgCreator, {{{1, "Strength"}}, {{1, "Agility"}}});
    ASSERT_TRUE(attrs);
    auto* a = static_cast<SStarSoulAttrMapCfg*>(attrs.get());
    EXPECT_STREQ(a->GetStarSoulAttrDesc(2), "Agility");
    EXPECT_STREQ(a->GetStarSoulAttrDesc(0), "");
    EXPECT_STREQ(a->GetStarSoulAttrDesc(3), "");
}

TEST(StarSoulTables, SearchMatches)
{
    TablePtr t = ParseRows(gStarSoulQueryCfgCreator, kSouls);
    ASSERT_TRUE(t);
    // Only the part is set, so every other field keeps the `SStarSoulQuery` defaults.
    auto query = [](int32_t part) {
        SStarSoulQuery q;
        q.part = part;
        return q;
    };
    // Works on a copy, so each case starts from its own query.
    auto with = [](SStarSoulQuery q, auto change) {
        change(q);
        return q;
    };
    const struct {
        const char* what;
        SStarSoulQuery q;
        std::vector<int32_t> ids;
    } cases[] = {
        {"part only: stone counts 0 to 6", query(3), {1, 2, 5}},
        {"other part", query(4), {4}},
        {"no row of the part", query(9), {}},
        {"absent part cell reads -1", query(-1), {7}},
        {"negative attribute", with(query(3), [](auto& q) { q.attrA = -1; }), {}},
        {"negative second attribute", with(query(3), [](auto& q) { q.attrB = -1; }), {}},
        {"attribute in any column", with(query(3), [](auto& q) { q.attrA = 5; }), {1, 5}},
        {"attribute in the last column", with(query(3), [](auto& q) { q.attrB = 9; }), {2}},
        {"two attributes", with(query(3), [](auto& q) { q.attrA = 5; q.attrB = 7; }), {1}},
        {"both attributes on one column", with(query(3), [](auto& q) { q.attrA = 7; q.attrB = 7; }), {1}},
        {"empty stone texts match anything",
         with(query(3), [](auto& q) { q.stoneA = ""; q.stoneB = ""; q.stoneC = ""; }), {1, 2, 5}},
        {"stone compared exactly", with(query(3), [](auto& q) { q.stoneA = "6,1,1,1"; }), {1}},
        {"trailing blank is part of the text", with(query(3), [](auto& q) { q.stoneC = "6,1,1,1 "; }), {5}},
        {"two stones of one row",
         with(query(3), [](auto& q) { q.stoneA = "6,1,2,1"; q.stoneB = "6,1,1,1"; }), {1}},
        {"a stone no row has", with(query(3), [](auto& q) { q.stoneB = "6,1,9,1"; }), {}},
        {"stone range", with(query(3), [](auto& q) { q.minStones = 2; }), {1, 5}},
        {"wider stone range", with(query(3), [](auto& q) { q.minStones = -1; q.maxStones = 7; }), {1, 2, 3, 5, 6}},
        {"empty stone range", with(query(3), [](auto& q) { q.minStones = 3; q.maxStones = 2; }), {}},
    };
    // Ids come back in ascending order, and `what` names the case that failed.
    for (const auto& c : cases)
        EXPECT_EQ(AsQuery(t)->FindStarSouls(c.q), c.ids) << c.what;
}

// ---------------------------------------------------------------- the script event

IScriptEnv* g_env = nullptr;
// This is the source handed to `SSetStarSoulScriptEnvSource`; it returns whatever environment the
// fixture last stored in `g_env`.
IScriptEnv* TestEnv() { return g_env; }

class StarSoulEvent : public ::testing::Test {
protected:
    // `g_env` is set before the source is registered, so a query made after `SetUp` always reaches
    // this test's environment.
    void SetUp() override
    {
        ASSERT_NE(m_env.env, nullptr);
        g_env = m_env.env;
        SSetStarSoulScriptEnvSource(TestEnv);
        m_table = ParseRows(gStarSoulQueryCfgCreator, kSouls);
        ASSERT_TRUE(m_table);
    }
    void TearDown() override
    {
        // Clearing the source and the global leaves the next test without a registered environment
        // until its own `SetUp` runs.
        SSetStarSoulScriptEnvSource(nullptr);
        g_env = nullptr;
    }
    // The answers the scripts got, one "ids;" text per event ("id,id,").
    std::string Answers()
    {
        // Joins the recorded answers into the global `probe` and reads it back as a string.
        EXPECT_TRUE(m_env.env->DoString("probe = table.concat(answers)"));
        return m_env.Global("probe");
    }

    zkscript_test::EnvFixture m_env;
    TablePtr m_table;
};

TEST_F(StarSoulEvent, IdsReachTheScripts)
{
    // The handler checks that every id is a number and that no second argument arrives. It then
    // records each event as ids followed by commas and a closing semicolon.
    ASSERT_TRUE(m_env.env->DoString(
        "answers = {}\n"
        "OnItemEvent = {}\n"
        "function OnItemEvent.OnStarSoulReslut(t, extra)\n"
        "  local s = ''\n"
        "  for i = 1, #t do assert(type(t[i]) == 'number'); s = s .. t[i] .. ',' end\n"
        "  assert(extra == nil)\n"
        "  answers[#answers + 1] = s .. ';'\n"
        "end\n"));
    // The stack height is saved to confirm that the events leave the Lua stack balanced.
    const int top = lua_gettop(m_env.L());
    SStarSoulQueryCfg* q = AsQuery(m_table);
    // The scripts' defaults, a negative attribute, an empty and an omitted
    // stone, a stone range.
    q->StarSoulQuery(3);
    q->StarSoulQuery(3, -1);
    q->StarSoulQuery(3, 0, 0, "");
    // A null stone argument acts like an empty one. The "6,1,1,1" given as the second stone still
    // matches soul 1's first stone column.
    q->StarSoulQuery(3, 5, 0, nullptr, "6,1,1,1");
    q->StarSoulQuery(3, 0, 0, nullptr, nullptr, nullptr, -1, 7);
    // The five events give, in order: defaults "1,2,5,"; the negative attribute, which matches
    // nothing; the empty stone "1,2,5,"; attribute 5 plus the stone "1,"; and the range -1..7
    // "1,2,3,5,6,".
    EXPECT_EQ(Answers(), "1,2,5,;;1,2,5,;1,;1,2,3,5,6,;");
    EXPECT_EQ(lua_gettop(m_env.L()), top);
    EXPECT_EQ(m_env.printer.Errors(), 0);
}

TEST_F(StarSoulEvent, QuietWithoutTheFunctionOrTheEnvironment)
{
    const int top = lua_gettop(m_env.L());
    // Here the environment has no `OnItemEvent` table yet, and on the next call the table exists
    // but has no handler. Neither case counts as an error.
    AsQuery(m_table)->StarSoulQuery(3);
    ASSERT_TRUE(m_env.env->DoString("OnItemEvent = {}"));
    AsQuery(m_table)->StarSoulQuery(3);
    EXPECT_EQ(lua_gettop(m_env.L()), top);
    EXPECT_EQ(m_env.printer.Errors(), 0);

    // A script error in the handler is reported once and leaves the stack
    // as it was.
    ASSERT_TRUE(m_env.env->DoString("function OnItemEvent.OnStarSoulReslut(t) error('boom') end"));
    AsQuery(m_table)->StarSoulQuery(3);
    EXPECT_EQ(lua_gettop(m_env.L()), top);
    EXPECT_EQ(m_env.printer.Errors(), 1);

    // Without an environment nothing is raised.
    ASSERT_TRUE(m_env.env->DoString("calls = 0; function OnItemEvent.OnStarSoulReslut(t) calls = calls + 1 end"));
    // With the source cleared, the handler is never reached, so `calls` stays 0.
    SSetStarSoulScriptEnvSource(nullptr);
    AsQuery(m_table)->StarSoulQuery(3);
    // The comma runs the script first, then reads `probe`.
    EXPECT_EQ((m_env.env->DoString("probe = tostring(calls)"), m_env.Global("probe")), "0");
}

} // namespace
