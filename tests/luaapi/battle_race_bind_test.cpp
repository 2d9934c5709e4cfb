// The battle race as the scripts reach it through client_all (BRMgr and the
// local player's requests): records out of range are nil, the records
// passed to events stay readable after the event (holding the last reply),
// and refused requests show their string ids and send nothing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "luaapi/client_all.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/task/battle_race_fixture.h"
#include "tolua++.h"

namespace {

using brtest::Monday;
using brtest::Msg;

const char* kRaceIni =
    "[BattleRaceCommonVar]\r\ncom_need_level=1\r\ncom_winwager_minpro=7\r\ncom_losewager_pro=8\r\n"
    "com_flower_costib=100\r\ncom_egg_costib=2000000000\r\n"
    "com_drawlots_week=-1\r\ncom_drawlots_time=19:00-19:30\r\n"
    "[BattleRaceQualifyVar]\r\nallqualify_end_week=-1\r\nallqualify_end_time=18:00\r\n"
    "qualify_work_time2=12:00-13:00\r\n"
    "[BattleRaceFinalsVar]\r\nfinalswatch_maxnum0=50\r\nfinalswatch_costnum0=1000\r\n"
    "finalswatch_maxnum1=20\r\nfinalswatch_costnum1=300\r\n"
    "finals_work_week0=1\r\nfinals_work_time0=20:00-21:00\r\nfinals_watch_time0=19:50-21:10\r\n";

class BattleRaceBind : public brtest::RaceWorld {
protected:
    void SetUp() override
    {
        RaceWorld::SetUp();
        if (HasFatalFailure())
            return;
        me->Attr[kAttrIB] = 100000;
        tolua_pushusertype(L(), &me->GetBattleRace(), "SPlayerBattleRace");
        lua_setglobal(L(), "race");
    }
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
    std::string Settings() const override { return kRaceIni; }
    int64_t StartTime() const override { return Monday(20, 0); }

    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }
};

// Indexes and kinds outside the lists give nil (or 0 for a count), never a
// record of another list.
TEST_F(BattleRaceBind, RecordsOutOfRangeAreNil)
{
    Msg o(kBRSubOpRank);
    o.U16(3);
    o.U8(1).Text("Me", 17).Text("sMe", 33).U8(0).U32(5);
    o.U8(2).Text("Ann", 17).Text("sAnn", 33).U8(0).U32(9);
    o.U8(1).Text("Me", 17).Text("sMe", 33).U8(1).U32(6);
    ASSERT_EQ(Apply(o.b), 1);
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"local r = BRMgr:GetSearchOPRInfoByIdx(0, 0) return r.Rank, r.RoleName, r.SvrName, r.OpNum", "2|Ann|sAnn|9"},
        {"return BRMgr:GetSelfSearchOPRInfo(1).OpNum, BRMgr:GetSelfSearchOPRInfo(0).RoleName", "6|Me"},
        {"return BRMgr:GetSelfSearchOPRInfo(2), BRMgr:GetSelfSearchOPRInfo(-1)", "nil|nil"},
        {"return BRMgr:GetSearchOPRInfoNum(0), BRMgr:GetSearchOPRInfoNum(1), BRMgr:GetSearchOPRInfoNum(2)", "1|0|0"},
        {"return BRMgr:GetSearchOPRInfoByIdx(0, 1), BRMgr:GetSearchOPRInfoByIdx(2, 0), "
         "BRMgr:GetSearchOPRInfoByIdx(0, -1)",
         "nil|nil|nil"},
        {"return BRMgr:GetSearchQRInfoNum(), BRMgr:GetSearchQRInfoByIdx(0), BRMgr:GetSearchFAInfoByIdx(0)",
         "0|nil|nil"},
        {"return BRMgr:GetFinalsWatchMaxCnt(0), BRMgr:GetFinalsWatchMaxCnt(1), BRMgr:GetFinalsWatchMaxCnt(9)",
         "50|20|-1"},
        {"return BRMgr:GetWinWagerMinPro(), BRMgr:GetLostWagerPro(), BRMgr:GetPlayerOpCostIB(1)", "7|8|2000000000"},
        {"BRMgr:ProcSyncCurState(2) return BRMgr:GetCurState(), BRMgr:ChkShowEffect(0)", "2|0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
}

// A script that keeps the finals sides or its own qualifying entry beyond
// the event reads the last reply's values from the module, never memory
// that is gone (the address sanitizer would catch that here).
TEST_F(BattleRaceBind, EventRecordsKeptByAScriptStayReadable)
{
    ASSERT_TRUE(Lua("OnBattleRaceEvent = { "
                    "OnSrhFinalsRaceResult = function(a, b) keptA, keptB = a, b end, "
                    "OnSrhQualityRankResult = function(own) keptOwn = own end }"));
    Msg r(kBRSubFinalsRace);
    r.U8(1).U8(2);
    brtest::RaceSide(brtest::RaceSide(r, 3, 100), 4, 200);
    ASSERT_EQ(Apply(r.b), 1);
    EXPECT_EQ(Eval("return keptA.Prof, keptA.Combat, keptA.Flowers, keptB.Prof, keptB.WagerBingMoney"),
              "3|100|101|4|204");
    Msg r2(kBRSubFinalsRace);
    r2.U8(1).U8(2);
    brtest::RaceSide(brtest::RaceSide(r2, 5, 300), 6, 400);
    ASSERT_EQ(Apply(r2.b), 1);
    EXPECT_EQ(Eval("return keptA.Prof, keptA.Combat, keptB.Combat"), "5|300|400");

    Msg q(kBRSubQualifyRank);
    q.U8(0).U8(0).U8(1);
    q.U16(4).Text("Hero", 17).Text("svr", 33).U32(901).U8(2).U8(45).U32(777).U32(7).U32(3);
    ASSERT_EQ(Apply(q.b), 1);
    EXPECT_EQ(Eval("return keptOwn.Rank, keptOwn.RoleName, keptOwn.Combat, BRMgr:GetSearchQRInfoNum()"),
              "4|Hero|777|0");
}

// Refusals by state, level, time window and money show their string ids
// and send nothing; allowed requests send their arguments unchanged.
TEST_F(BattleRaceBind, RefusalsShowTheirStringIdsAndSendNothing)
{
    const auto id = [](int32_t code) { return "s" + std::to_string(SGetResultMsgId(code)); };
    const struct {
        const char* what;
        int32_t state;
        int64_t now;
        const char* code;
        std::vector<std::string> sent;
        std::vector<std::string> shown;
    } cases[] = {
        {"sign-up while free", 0, Monday(12, 30), "race:ReqSignupQulify()", {}, {id(kBRResultNotRunning)}},
        // The player without an avatar is level 0, below the needed 1.
        {"sign-up below the level", 1, Monday(12, 30), "race:ReqSignupQulify()", {}, {id(kBRResultLevelLow)}},
        {"match below the level", 3, Monday(20, 0), "race:ReqEnterMatch()", {}, {id(kBRResultLevelLow)}},
        {"draw outside the window", 2, Monday(20, 0), "race:ReqDrawLots()", {}, {id(kBRResultNotDrawTime)}},
        {"draw with its default", 2, Monday(19, 10), "race:ReqDrawLots() race:ReqDrawLots(0)",
         {"BRDrawLots u0", "BRDrawLots u0"}, {}},
        // 2 x 2,000,000,000 is beyond 2^31: counted in 64 bits it is too
        // much, never a wrapped small cost.
        {"eggs beyond 2^31", 3, Monday(20, 0), "race:ReqPlayerOp(0, 0, 0, 1, 2)", {}, {id(kBRResultNoIB)}},
        {"flowers", 3, Monday(20, 0), "race:ReqPlayerOp(0, 1, 1, 0, 4)", {"BRPlyOp i0 i1 i1 i0 i4"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mgr->ProcSyncCurState(c.state);
        SetTime(c.now);
        ClearRaised();
        EXPECT_EQ(Eval(c.code), "");
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(Shown(), c.shown);
    }
}

}  // namespace
