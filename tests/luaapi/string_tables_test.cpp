// The string, style and multi-value table classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/luaapi/luaapi_test_util.h"

namespace {

using zkluaapi_test::ApiFixture;
using zkluaapi_test::Rec;
using zkluaapi_test::MultiValTable;
using zkluaapi_test::StringTable;
using zkluaapi_test::StyleTable;
using zkluaapi_test::TestTable;

// Row n of the string table reads "t<n>".
std::vector<std::string> NumberedRows(int count)
{
    std::vector<std::string> rows;
    // Rows count from 1, so row n of the table is the text t<n>. Each line also carries an AudioId
    // of 0 after a tab, matching the two columns the tests declare.
    for (int n = 1; n <= count; ++n)
        rows.push_back("t" + std::to_string(n) + "\t0");
    return rows;
}

// One Lua expression list and the expected values joined by "|"; the cases below get "return " put
// in front before Eval.
struct Case {
    const char* lua;
    const char* result;
};

TEST(StringRes, FixedTablesAtTheirEdges)
{
    // 3000 rows cover every fixed text id the named getters map to, the largest checked here being
    // 2902, so an empty result below comes from an index outside a getter's range, not from a
    // missing row.
    StringTable strings({{"STRING", true}, {"AudioId", false}}, NumberedRows(3000));
    ASSERT_TRUE(strings.Ok());
    ApiFixture fx;
    Rec().tables["StringRes"] = strings.Cfg();
    ASSERT_TRUE(fx.Run("S = SGetStringRes()"));
    // Each getter maps a small index onto a fixed text id, as GetAppendAttrDesc(0) gives t845 and
    // GetAppendAttrDesc(27) gives t872. Past the last index the result is the empty text, except
    // for the damage types, which give nil. The tips-id getters return plain numbers and give 0
    // out of range.
    const Case cases[] = {
        {"S:Id2String(1), S:Id2String(0), S:Id2String(3000), S:Id2String(3001)", "t1||t3000|"},
        {"S:Id2String(-1)", ""},
        {"S:ProfName(0), S:ProfName(3), S:ProfName(4), S:ProfName(5), S:ProfName(-1)", "t1|t332|||"},
        {"S:SexName(0), S:SexName(1), S:SexName(2)", "t4|t5|"},
        {"S:ChatRoomName(0), S:ChatRoomName(1), S:ChatRoomName(7), S:ChatRoomName(8), S:ChatRoomName(11), "
         "S:ChatRoomName(12)",
         "|t101|t2541|||"},
        {"S:LoginCode2Msg(0), S:LoginCode2Msg(2), S:LoginCode2Msg(13), S:LoginCode2Msg(18), "
         "S:LoginCode2Msg(19), S:LoginCode2Msg(20), S:LoginCode2Msg(-1)",
         "t109|t2902|||t2844||"},
        {"S:WeaponTypeName(0), S:WeaponTypeName(1), S:WeaponTypeName(8), S:WeaponTypeName(9), "
         "S:WeaponTypeName(-1)",
         "|t132|t354||"},
        {"S:DefFriendGroupName(0), S:DefFriendGroupName(1), S:DefFriendGroupName(3), S:DefFriendGroupName(4)",
         "|t65|t68|"},
        {"S:FrdAppellationName(0), S:FrdAppellationName(4), S:FrdAppellationName(5), S:FrdAppellationName(6), "
         "S:FrdAppellationName(-1)",
         "t333|t1152|t337||"},
        // Out of range the damage types give nil, not the empty string.
        {"S:DamageTypeName(0), S:DamageTypeName(1), S:DamageTypeName(2), S:DamageTypeName(-1)", "t159|t575|nil|nil"},
        {"S:DamageTypeNegativeName(0), S:DamageTypeNegativeName(1), S:DamageTypeNegativeName(2)",
         "t2217|t2217|nil"},
        {"S:GetAppendAttrDesc(0), S:GetAppendAttrDesc(27), S:GetAppendAttrDesc(28), S:GetAppendAttrDesc(29)",
         "t845|t872|t1199|t1200"},
        {"S:GetAppendAttrDesc(30), S:GetAppendAttrDesc(31), S:GetAppendAttrDesc(32), S:GetAppendAttrDesc(39)",
         "t1384|t1384|t1386|t1390"},
        {"S:GetAppendAttrDesc(40), S:GetAppendAttrDesc(41), S:GetAppendAttrDesc(42), S:GetAppendAttrDesc(89)",
         "t1304|t1304|t1309|t1334"},
        {"S:GetAppendAttrDesc(90), S:GetAppendAttrDesc(92), S:GetAppendAttrDesc(113)", "t1324|t1335|t1340"},
        {"S:GetAppendAttrDesc(114), S:GetAppendAttrDesc(115), S:GetAppendAttrDesc(116), S:GetAppendAttrDesc(117)",
         "t1392|t1392|t1393|t1393"},
        {"S:GetAppendAttrDesc(118), S:GetAppendAttrDesc(-1)", "|"},
        {"S:GetNpcElemAttrName(0, 0), S:GetNpcElemAttrName(4, 3), S:GetNpcElemAttrName(2, 4), "
         "S:GetNpcElemAttrName(4, 4)",
         "t1304|t1323|t1332|t1334"},
        {"S:GetNpcElemAttrName(5, 0), S:GetNpcElemAttrName(0, 5), S:GetNpcElemAttrName(-1, 0)", "||"},
        {"S:GetNpcElemAttrTipsId(0, 0), S:GetNpcElemAttrTipsId(4, 4), S:GetNpcElemAttrTipsId(5, 0)",
         "1341|1365|0"},
        {"S:GetNpcDebuffAttrName(0, 0), S:GetNpcDebuffAttrName(5, 0), S:GetNpcDebuffAttrName(0, 1), "
         "S:GetNpcDebuffAttrName(5, 1)",
         "t1324|t1329|t1335|t1340"},
        {"S:GetNpcDebuffAttrName(6, 0), S:GetNpcDebuffAttrName(0, 2), S:GetNpcDebuffAttrName(0, -1)", "||"},
        {"S:GetNpcDebuffAttrTipsId(0, 0), S:GetNpcDebuffAttrTipsId(5, 1), S:GetNpcDebuffAttrTipsId(6, 0)",
         "1366|1377|0"},
        {"S:GetInstLvName(0), S:GetInstLvName(2), S:GetInstLvName(3), S:GetInstLvName(-1)", "t1494|t1496||"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fx.Eval(std::string("return ") + c.lua), c.result) << c.lua;
    // Called with a dot and nil as self, tolua rejects the call before the method runs.
    EXPECT_EQ(fx.Eval("return S.ProfName(nil, 1)"), "ERROR: invalid 'self' in function 'ProfName'");
    // A missing index is an error too; the argument count includes self, so the index is argument
    // #2.
    EXPECT_EQ(fx.Eval("return S:ProfName()"),
              "ERROR: error in function 'ProfName'.\n     argument #2 is '[no object]'; 'number' expected.\n");
}

TEST(StringRes, MissingTextsReadEmpty)
{
    // A short table: every mapped id beyond it reads "".
    StringTable strings({{"STRING", true}, {"AudioId", false}}, NumberedRows(4));
    ApiFixture fx;
    Rec().tables["StringRes"] = strings.Cfg();
    // With only 4 rows, ProfName(3) maps to t332 and DamageTypeName(0) to t159, both past the end,
    // so each reads the empty text, while SexName(0) maps to row 4 and still reads t4. A damage
    // type in range but without a row thus gives "" rather than the nil it gives out of range.
    EXPECT_EQ(fx.Eval("local S = SGetStringRes() return S:ProfName(3), S:SexName(0), S:DamageTypeName(0)"),
              "|t4|");
}

TEST(StyleAndMultiVal, LookupsAndColumns)
{
    // Style ids count from 1, so id 1 is "bold", id 2 is "thin", and 0 or 3 read empty.
    StyleTable styles({{"STYLE", true}}, {"bold", "thin"});
    std::vector<std::pair<std::string, bool>> columns = {{"multival_id", false}, {"multival_desc", true}};
    for (int k = 0; k < 10; ++k)
        columns.emplace_back("multival_" + std::to_string(k), true);
    std::vector<std::string> rows;
    // Row r is its id, "desc<r>" and ten values "v<r><k>" for k from 0 to 9, so row 2 column 3
    // reads v23.
    for (int r = 1; r <= 2; ++r) {
        std::string row = std::to_string(r) + "\tdesc" + std::to_string(r);
        for (int k = 0; k < 10; ++k)
            row += "\tv" + std::to_string(r) + std::to_string(k);
        rows.push_back(row);
    }
    MultiValTable multi(columns, rows);
    ASSERT_TRUE(multi.Ok());
    ApiFixture fx;
    // Assigning the map replaces every registered table, so only these two names resolve here.
    Rec().tables = {{"RepresentStyle", styles.Cfg()}, {"MultiVal", multi.Cfg()}};
    ASSERT_TRUE(fx.Run("R = SGetRepresentStyle() M = SGetMultivalCfg()"));
    const Case cases[] = {
        {"R:Id2Style(1), R:Id2Style(2), R:Id2Style(0), R:Id2Style(3), R:Id2Style(-1)", "bold|thin|||"},
        {"M:GetDataCount()", "2"},
        {"M:GetDataVal(1), M:GetDataVal(1, 0), M:GetDataVal(2, 9), M:GetDataVal(2, 10)", "v10|v10|v29|"},
        {"M:GetDataVal(0, 0), M:GetDataVal(3, 0), M:GetDataVal(1, -1)", "||"},
        {"SIdToMultiVal(1), SIdToMultiVal(2, 3), SIdToMultiVal(2, 9), SIdToMultiVal(2, 10)", "v10|v23|v29|"},
        // A negative column never reaches the id or description columns.
        {"SIdToMultiVal(1, -1), SIdToMultiVal(1, -2), SIdToMultiVal(1, -3), SIdToMultiVal(1, -2147483648)",
         "|||"},
        {"SIdToMultiVal(1, 4294967295)", ""},   // -1 as a 32-bit number
        {"SIdToMultiVal(0), SIdToMultiVal(-1)", "|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fx.Eval(std::string("return ") + c.lua), c.result) << c.lua;
    // Leaving the column out takes column 0, as GetDataVal(1) gave v10, but an explicit nil is a
    // type error.
    EXPECT_EQ(fx.Eval("return M:GetDataVal(1, nil)"),
              "ERROR: error in function 'GetDataVal'.\n     argument #3 is 'nil'; 'number' expected.\n");
    EXPECT_EQ(fx.Eval("return M.GetDataCount(nil)"), "ERROR: invalid 'self' in function 'GetDataCount'");
    // A string table object is not a style table.
    StringTable strings({{"STRING", true}, {"AudioId", false}}, NumberedRows(2));
    Rec().tables["StringRes"] = strings.Cfg();
    // Calling Id2Style with the string table as self fails tolua's type check on argument #1.
    EXPECT_EQ(fx.Eval("return R.Id2Style(SGetStringRes(), 1)"),
              "ERROR: error in function 'Id2Style'.\n     argument #1 is 'SStringRes'; 'SRepresentStyle' expected.\n");
}

} // namespace
