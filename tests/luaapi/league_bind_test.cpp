// The league feature as the scripts reach it through client_all: the records
// of the league object's lists as variables (their widths, the sides of a war
// match held by value, records kept across a refresh), the league object's
// lookups with their out-of-range answers, the membership's requests and
// preconditions, the synchronised values, and the league module's
// configuration answers. Requests are decoded by the Python peer.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "luaapi/client_all.h"
#include "social/league_marker.h"
#include "social/league_mgr.h"
#include "social/league_obj.h"
#include "social/player_league.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/social/league_fixture.h"
#include "tests/logic/social/player_league_fixture.h"
#include "tolua++.h"

namespace {

using leaguetest::Lines;

// A lua snippet, what it returns (or "ERROR: ..."), and what it raised and
// sent, in that order.
struct Case {
    const char* lua;
    const char* returns;
    Lines happened;
};

class LeagueBind : public leaguetest::LeagueFixture {
protected:
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
    void SetUp() override
    {
        LeagueFixture::SetUp();
        if (HasFatalFailure())
            return;
        tolua_pushusertype(L(), &Lg(), "SPlayerLeague");
        lua_setglobal(L(), "Lg");
        tolua_pushusertype(L(), &Obj(), "SLeagueObj");
        lua_setglobal(L(), "Lo");
        tolua_pushusertype(L(), mgr.get(), "SLeagueMgr");
        lua_setglobal(L(), "LeagueMgr");
    }
    std::string Eval(const std::string& code) { return zkluaapi_test::EvalOn(L(), code); }
    void Apply(const std::string& json) { SendExact(*mgr, leaguetest::Peer1(json)); }
    // A created league with gold to spend and "Old news" on the board; the
    // player at `position`.
    void Member(int32_t position)
    {
        Obj().SetAttr(kLgAttrGold, 100000);
        Apply(R"({"msg": 134, "sub": 4, "text": "Old news"})");
        Join(position);
        connection.sent.clear();
    }
    void Run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            ClearRaised();
            connection.sent.clear();
            EXPECT_EQ(Eval(c.lua), c.returns) << c.lua;
            EXPECT_EQ(Happened(), c.happened) << c.lua;
        }
    }
};

std::string Pairing(int i)
{
    const std::string n = std::to_string(i);
    return R"({"name0": "A)" + n + R"(", "score0": )" + n + R"(, "name1": "B)" + n + R"(", "score1": 1, "winner": 1})";
}

// ------------------------------------------------------------ records

TEST_F(LeagueBind, RecordVariablesKeepTheirFieldWidths)
{
    Apply(R"({"msg": 134, "sub": 36, "value": 2, "group": 3, "records": [)" + Pairing(0) + ", " + Pairing(1) + "]}");
    Apply(R"({"msg": 134, "sub": 28, "records": [{"name": "Ann", "gold": 7}]})");
    Apply(R"({"msg": 134, "sub": 25, "records": [{"name": "Bo", "level": 12}]})");
    Run({
        // The winning side is a signed 8-bit field: the low 8 bits are kept
        // and read back with their sign.
        {"local w = Lo:GetWarAgainstInfoByIdx(0) w.WinGroupIdx = 300 return w.WinGroupIdx", "44", {}},
        {"local w = Lo:GetWarAgainstInfoByIdx(0) w.WinGroupIdx = -1 return w.WinGroupIdx", "-1", {}},
        {"local w = Lo:GetWarAgainstInfoByIdx(0) w.WinGroupIdx = 128 return w.WinGroupIdx", "-128", {}},
        // Unsigned 32-bit fields read -1 as its unsigned value.
        {"local s = Lo:GetStatisticInfoByIdx(0) s.StoreGold = -1 return s.StoreGold, s.Name", "4294967295|Ann", {}},
        {"local m = Lo:GetSearchMemInfoByIdx(0) m.IsOnline = -1 m.Level = 4294967295 return m.IsOnline, m.Level",
         "4294967295|-1", {}},
        {"local s = Lo:GetStatisticInfoByIdx(0) s.StoreGold = 'x' return s.StoreGold",
         "ERROR: invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n", {}},
        {"return SLeagueStatisticInfo['.get'].StoreGold(nil)",
         "ERROR: invalid 'self' in accessing variable 'StoreGold'", {}},
        // Text fields have no setter: the name stays the league's.
        {"return SLeagueStatisticInfo['.set'].Name, tostring(SLgWarAgainstResult['.set'].League1Data ~= nil)", "nil|true", {}},
    });
    EXPECT_EQ(Obj().GetStatisticInfoByIdx(0)->StoreGold, 4294967295u);
    EXPECT_STREQ(Obj().GetStatisticInfoByIdx(0)->Name, "Ann");
    EXPECT_EQ(Obj().GetSearchMemInfoByIdx(0)->Level, -1);
}

TEST_F(LeagueBind, WarSidesAreCopiedByValue)
{
    Apply(R"({"msg": 134, "sub": 36, "value": 2, "group": 3, "records": [)" + Pairing(0) + ", " + Pairing(1) + "]}");
    EXPECT_EQ(Eval("local a, b = Lo:GetWarAgainstInfoByIdx(0), Lo:GetWarAgainstInfoByIdx(1)\n"
                   "a.League1Data = b.League0Data\n"
                   "b.League0Data.GroupScore = 99\n"
                   "return a.League1Data.GroupName, a.League1Data.GroupScore, b.League0Data.GroupScore,\n"
                   "  tostring(rawequal(a.League1Data, b.League0Data))"),
              "A1|1|99|false");
    const SLgWarAgainstResult* a = Obj().GetWarAgainstInfoByIdx(0);
    ASSERT_NE(a, nullptr);
    // The copy touched only its own side.
    EXPECT_STREQ(a->League0Data.GroupName, "A0");
    EXPECT_EQ(a->WinGroupIdx, 1);
    // Anything but a side is refused and leaves the side as it was.
    for (const char* value : {"nil", "5", "'A9'", "Lo:GetWarAgainstInfoByIdx(1)"}) {
        const std::string out = Eval(std::string("Lo:GetWarAgainstInfoByIdx(0).League1Data = ") + value);
        EXPECT_EQ(out.find("ERROR: invalid type in variable assignment."), 0u) << value << ": " << out;
    }
    EXPECT_STREQ(a->League1Data.GroupName, "A1");
    EXPECT_EQ(a->League1Data.GroupScore, 1);
}

// The league object holds one building record that each lookup refills.
TEST_F(LeagueBind, BuildingRecordIsRefilledInPlace)
{
    Obj().SetAttr(kLgAttrCoffers, 3);
    Obj().SetAttr(kLgAttrShop, 4);
    EXPECT_EQ(Eval("local b = Lo:GetBuildInfoByIdx(1) local first = b.Level\n"
                   "local c = Lo:GetBuildInfoByIdx(2)\n"
                   "return first, b.Level, tostring(rawequal(b, c)), Lo:GetBuildInfoByIdx(6), Lo:GetBuildInfoByIdx(-1)"),
              "3|4|true|nil|nil");
}

// A record a script keeps across a refresh of its list reads whatever its
// slot holds now, never freed memory, however long the new list is.
TEST_F(LeagueBind, RecordKeptAcrossRefreshStaysReadable)
{
    Apply(R"({"msg": 134, "sub": 24, "records": [{"name": "Old", "members": 3}]})");
    ASSERT_EQ(Eval("held = Lo:GetSearchInfoByIdx(0) return held.Name"), "Old");
    std::string many;
    for (int i = 0; i < 255; ++i)
        many += std::string(i ? ", " : "") + R"({"name": "L)" + std::to_string(i) + R"("})";
    Apply(R"({"msg": 134, "sub": 24, "records": [)" + many + "]}");
    EXPECT_EQ(Eval("return Lo:GetSearchInfoNum(), held.Name, Lo:GetSearchInfoByIdx(254).Name"), "255|L0|L254");
    Apply(R"({"msg": 134, "sub": 24, "records": []})");
    EXPECT_EQ(Eval("return Lo:GetSearchInfoNum(), Lo:GetSearchInfoByIdx(0), held.Name"), "0|nil|L0");

    // Applicants the scripts add: a full list takes no more, so the records
    // never move either.
    Member(0);
    Apply(R"({"msg": 134, "sub": 30, "records": [)" + many + "]}");
    EXPECT_EQ(Eval("kept = Lo:GetApplyInInfoByIdx(0) Lg:RecvApplyIn(900, 'Late', 10, 1, 'hi', 0)\n"
                   "return Lo:GetApplyInInfoNum(), kept.Name"),
              "255|L0");
}

// ------------------------------------------------------------ league object

TEST_F(LeagueBind, LookupsOutOfRangeGiveEmptyAnswers)
{
    Apply(R"({"msg": 134, "sub": 36, "value": 12, "group": 3, "records": [)" + Pairing(0) + "]}");
    Apply(R"({"msg": 134, "sub": 7, "names": ["Head", "Vice", "Off", "Elite", "Mem"]})");
    Obj().SetAttr(kLgAttrLevel, 3);
    Obj().SetAttr(kLgAttrFreeLandA + 1, 6);
    Obj().SetAttr(kLgAttrFreeLandA + 2, 1);
    Run({
        {"return Lo:GetWarAgainstInfoCnt(), Lo:GetWarAgainstInfoByIdx(0).League0Data.GroupName", "1|A0", {}},
        {"return tostring(Lo:GetWarAgainstInfoByIdx(11) ~= nil), Lo:GetWarAgainstInfoByIdx(12), "
         "Lo:GetWarAgainstInfoByIdx(-1)",
         "true|nil|nil", {}},
        {"return Lo:GetPositionName(0), Lo:GetPositionName(4), Lo:GetPositionName(5), Lo:GetPositionName(-1)",
         "Head|Mem||", {}},
        {"return Lo:GetLeagueBuildLv(0), Lo:GetLeagueBuildLv(6), Lo:GetLeagueBuildLv(-1)", "3|0|0", {}},
        {"return Lo:GetFreeLandCnt(), Lo:GetFreeLandCntByArea(1), Lo:GetFreeLandCntByArea(3), "
         "Lo:GetFreeLandCntByArea(-1)",
         "7|6|0|0", {}},
        {"return Lo:GetWarAwardItem(-1), Lo:GetWarAwardItem(8), Lo:GetWarAwardItemCnt(), Lo:GetExchangeItemCnt()",
         "nil|nil|8|5", {}},
        {"return Lo:GetPrayMaxCnt() - Lo:GetLevel(), Lo:GetMemCntLmt() - Lo:GetMemLimit(), "
         "Lo:GetSkillLvLmt(7) - Lo:GetSkillLv(7), Lo:GetPrayMaxCnt(), Lo:GetBuildNum()",
         "0|0|0|3|6", {}},
        {"return Lo:GetSearchMemInfoByIdx(0), Lo:GetTaskInfo(-1), Lo:GetApplyLeaderInfoByIdx(0)", "nil|nil|nil", {}},
        {"return Lo:GetWarLimintInfo().MinPosition, Lo:GetWarLimintInfo().MinLevel", "4|1", {}},
        {"return tostring(rawequal(Lg:GetLeagueObj(), Lo))", "true", {}},
    });
    // A group index outside 0 to 7 gives no record at any index.
    Apply(R"({"msg": 134, "sub": 36, "group": 9, "count": 4})");
    EXPECT_EQ(Eval("return Lo:GetWarAgainstInfoCnt(), Lo:GetWarAgainstInfoByIdx(0)"), "4|nil");
}

// UI power index u stands for the power bit 2^(u + 1); any other index, and
// any position outside 0 to 4, has no power.
TEST_F(LeagueBind, PowerByUiIndex)
{
    std::string lua = "return ";
    std::string want;
    for (int u = -1; u <= 11; ++u) {
        lua += std::string(u > -1 ? ", " : "") + "Lo:HavePowerByUI(0, " + std::to_string(u) + ")";
        want += std::string(u > -1 ? "|" : "") + std::to_string(u >= 0 && u <= 10 ? 2 << u : 0);
    }
    EXPECT_EQ(Eval(lua), want);
    // Position 3 (elite) has none by default; 5 and -1 are no positions.
    EXPECT_EQ(Eval("return Lo:HavePowerByUI(1, 8), Lo:HavePowerByUI(3, 0), Lo:HavePowerByUI(5, 0), "
                   "Lo:HavePowerByUI(-1, 0)"),
              "512|0|0|0");
}

// ------------------------------------------------------------ membership

TEST_F(LeagueBind, RequestPreconditions)
{
    const std::string bulletin = "OnLeagueEnv.OnRefBulletin";
    Member(2);
    Run({
        // An official lacks power 512: the stored bulletin is shown again.
        {"Lg:ReqModBulletin('New news')", "", {bulletin, Msg(2334)}},
        {"Lg:ReqKick('Bo')", "", {R"({"request": "LgKick", "name": "Bo", "value": 0})"}},
        {"return Lg:HavePower(4), Lg:HavePower(512), Lg:HavePower(-1), Lg:IsLeader()", "4|0|0|0", {}},
    });
    Member(0);
    Run({
        {"Lg:ReqModBulletin('New news')", "", {R"({"request": "LgModBulletin", "text": "New news"})"}},
        // Defaults are the logic's own.
        {"Lg:ReqSrhMem(1, -294967296)", "", {R"({"request": "LgSrhMem", "a": 1, "b": 4000000000, "c": -1, "d": 0})"}},
        {"Lg:ReqSrhStatistic(1)", "", {R"({"request": "LgSrhStatis", "a": 1, "b": 14, "c": 0, "d": 2})"}},
        {"Lg:ReqSrhLeagueLs(1, 'x', 'y', 2, 3, 4)", "",
         {R"({"request": "LgSrhLgLs", "a": 1, "x": "x", "y": "y", "b": 2, "c": 3, "d": 4, "e": 1, "f": 0})"}},
        {"Lg:ReqDismissLg()", "", {}},
        // Position -1 is taken unsigned: above 4, refused.
        {"Lg:ReqModPosPower(-1)", "", {Msg(1182)}},
        // The cached powers are edited by UI index and restored from the
        // league's own.
        {"Lg:CachePosPower(2, 9, 1) Lg:ReqModPosPower(2)", "",
         {R"({"request": "LgModPower", "position": 2, "power": 1038})"}},
        {"Lg:CachePosPower(2, 11, 1) Lg:CachePosPower(2, -1, 1) Lg:RestorePosPower(2) Lg:ReqModPosPower(2)", "",
         {R"({"request": "LgModPower", "position": 2, "power": 14})"}},
        {"Lg:ReqKick()", "ERROR: error in function 'ReqKick'.\n     argument #2 is '[no object]'; 'string' expected.\n",
         {}},
    });
}

// Applications the scripts hand over are kept only while the player is in a
// league; the values the league keeps no field for must still be numbers.
TEST_F(LeagueBind, ApplicationsHandedOverByTheScripts)
{
    Run({
        {"Lg:RecvApplyIn(5, 'Ann', 20, 3, 'hello', 0) return Lo:GetApplyInInfoNum()", "0", {}},
    });
    Member(4);
    Run({
        {"Lg:RecvApplyIn(5, 'Ann', 20, 3, 'hello', 1700000000)\n"
         "local r = Lo:GetApplyInInfoByIdx(0) return Lo:GetApplyInInfoNum(), r.ID, r.Name, r.Level, r.Prof, r.Reason, "
         "r.StrTime",
         "1|5|Ann|20|3|hello|", {}},
        {"Lg:RecvApplyLand(6, 'Bo', 30, 2, 1, 1)\n"
         "local r = Lo:GetApplyLandInfoByIdx(0) return r.ID, r.Name, r.Level, r.Position, r.CurContribute, r.PosId",
         "6|Bo|30|2|0|0", {}},
        {"Lg:RecvApplyIn(5, 'Ann', 20, 3, 'hello')",
         "ERROR: error in function 'RecvApplyIn'.\n     argument #7 is '[no object]'; 'number' expected.\n", {}},
        {"Lg:RecvApplyLand(6, 'Bo', 30, 2, 1, 'x')",
         "ERROR: error in function 'RecvApplyLand'.\n     argument #7 is 'string'; 'number' expected.\n", {}},
        {"return Lo:GetApplyInInfoNum(), Lo:GetApplyLandInfoNum()", "1|1", {}},
    });
}

// Synchronised value 1 is the player's land: a new value resets the league
// marker; the same value, and any index above 2, change nothing.
TEST_F(LeagueBind, SyncedValuesAndTheLeagueMarker)
{
    EXPECT_EQ(SGetLeagueMarker(Lg().GetSlot()), -1);
    const struct {
        const char* lua;
        const char* reads;   // HaveLand, GetExchangeRemainCnt
        int32_t marker;
    } cases[] = {
        {"Lg:ProcSyncAttr(1, 5)", "1|0", -1},
        {"Lg:ProcSyncAttr(1, 5)", "1|0", 7},
        {"Lg:ProcSyncAttr(0, 4)", "1|4", 7},
        {"Lg:ProcSyncAttr(3, 0)", "1|4", 7},
        {"Lg:ProcSyncAttr(-1, 0)", "1|4", 7},
        {"Lg:ProcSyncAttr(2, 9)", "1|4", 7},
        {"Lg:ProcSyncAttr(1, 0)", "0|4", -1},
    };
    for (const auto& c : cases) {
        SSetLeagueMarker(Lg().GetSlot(), 7);
        EXPECT_EQ(Eval(std::string(c.lua) + " return Lg:HaveLand(), Lg:GetExchangeRemainCnt()"), c.reads) << c.lua;
        EXPECT_EQ(SGetLeagueMarker(Lg().GetSlot()), c.marker) << c.lua;
    }
}

// ------------------------------------------------------------ league module

TEST_F(LeagueBind, ModuleAnswersFromTheConfiguration)
{
    EXPECT_EQ(Eval("return LeagueMgr:GetCrtLgMemLv(), LeagueMgr:GetCrtLgGold(), LeagueMgr:GetModBulletinGold(), "
                   "LeagueMgr:GetApplyLandNeedVal(), LeagueMgr:GetWarMaxMember(), LeagueMgr:GetSkillUpLvResource()"),
              "20|500|100|40|-1|0");
    EXPECT_EQ(Eval("return LeagueMgr:GetLandAreaByMapTmpId(146), LeagueMgr:GetLandAreaByMapTmpId(432), "
                   "LeagueMgr:GetLandAreaByMapTmpId(433), LeagueMgr:GetLandAreaByMapTmpId(0)"),
              "0|1|2|-1");
    EXPECT_EQ(Eval("return LeagueMgr:GetDefPositionName(-1), LeagueMgr:GetDefPositionName(5)"), "|");
}

} // namespace
