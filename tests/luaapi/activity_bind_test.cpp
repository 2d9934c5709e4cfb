// The activity features as the scripts reach them through client_all: star
// signs, first gift and festival tasks, VIP services, the upgrade and level
// guides, the quiz, verification, duels, cool-downs and function switches.
// Indices at the ends of their ranges, the arguments that the bindings pass
// on in another order, numbers read as unsigned, and the requests as the
// game-protocol peer reads them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "config/activity_tables.h"
#include "config/player_tables.h"
#include "luaapi/client_all.h"
#include "luaapi/client_all_bind.h"
#include "player/player.h"
#include "social/verify_mgr.h"
#include "task/constellation_mgr.h"
#include "task/fight_mgr.h"
#include "task/first_gift.h"
#include "task/quiz.h"
#include "task/upgrade_guide.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/task/activity_test_util.h"
#include "tolua++.h"

namespace {

using activitytest::Bytes;
using activitytest::Events;
using Row = cfgtest::Row;

// The local player in the game with client_all opened; its feature members
// and the modules are globals of the test's own names.
class ActivityBind : public activitytest::ActivityCore {
protected:
    void SetUp() override
    {
        ActivityCore::SetUp();
        Push(&me->GetConstellation(), "SPlayerConstellation", "sign");
        Push(&me->GetIBProvider(), "SPlayerIBProvider", "ib");
        Push(&me->GetFirstGift(), "SPlayerFirstGift", "gift");
        Push(&me->m_TaskAgents.Upgrade, "SPlayerUpgrade", "up");
        Push(&me->GetAnswer(), "SPlayerAnswer", "ans");
        Push(&me->GetFight(), "SPlayerFight", "fight");
        Push(&me->m_TaskAgents.CoolDown, "SPlayerCoolDownAgent", "cd");
        Push(&me->GetFuncSwitch(), "SPlayerFuncSwitch", "sw");
        Push(&signs, "SConstellationMgr", "signs");
        Push(&festivals, "SFirstGiftMgr", "fgm");
        Push(&quiz, "SAnswerMgr", "quiz");
        Push(&verify, "SClientVerifyMgr", "ver");
        // Published: the player's quiz requests ask the module.
        ASSERT_TRUE(quiz.Init());
        ClearRaised();
    }
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }

    void Push(void* object, const char* type, const char* name)
    {
        tolua_pushusertype(L(), object, type);
        lua_setglobal(L(), name);
    }
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }

    // The requests sent since the last call as a peer tool reads them (its
    // command takes one hex frame a line and answers one line each).
    std::vector<std::string> SentAsPeerReadsThem(const char* tool, const char* command)
    {
        std::string input;
        for (const Bytes& m : SentRaw())
            input += zktest::ToHex(std::string(m.begin(), m.end())) + "\n";
        if (input.empty())
            return {};
        const zktest::CommandResult r = zktest::RunTool(tool, {command}, input);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return zktest::Lines(r.out);
    }

    // Message 140 sub-id 0 with one ranking line.
    static Bytes QuizState(uint32_t questionId, const char* name, int32_t score)
    {
        Bytes m{kMsgAnswer, 0, 0, 0, 0, 0, 3, 1};
        StoreLe32(m.data() + 2, questionId);
        m.resize(12);
        m.insert(m.end(), {0, 1, 2, 3});
        Bytes rec(kAnswerRankRecordLen, 0);
        std::memcpy(rec.data(), name, std::min<size_t>(std::strlen(name), kAnswerRankNameLen));
        StoreLe32(rec.data() + kAnswerRankNameLen, static_cast<uint32_t>(score));
        m.insert(m.end(), rec.begin(), rec.end());
        return m;
    }

    SConstellationMgr signs;
    SFirstGiftMgr festivals;
    SAnswerMgr quiz;
    SClientVerifyMgr verify;
};

// Every index at or beyond the end of its range, negative ones and the
// unsigned all-ones value answer the neutral value without touching memory
// outside the objects (the sanitizers watch the whole table).
TEST_F(ActivityBind, RangesEndQuietly)
{
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return sign:GetStampStarNum(12), sign:GetStampStarNum(-1), sign:GetStampStarNum(4294967295)", "0|0|0"},
        {"return sign:GetSpeedMatchNum(), sign:GetSpeedMatchByIdx(3), sign:GetSpeedMatchByIdx(-1)", "3|-1|-1"},
        {"return sign:GetSMPlayerDataByIdx(3), sign:GetSMPlayerDataByIdx(-1)", "nil|nil"},
        {"return sign:GetStarTotalUpAttrVal(12, 0), sign:GetStarTotalUpAttrVal(-1, 0)", "0|0"},
        {"return sign:GetTotalUpAttrVal(16), sign:GetTotalUpAttrVal(-1)", "0|0"},
        {"return signs:GetName(12), signs:GetName(-1), signs:GetStampPresent(12)", "||"},
        {"return signs:GetStampFshStatusId(12), signs:GetStarNum(12), signs:GetStarName(12, 0)", "0|0|"},
        {"return signs:GetStampAddAttrType(-1, 0), signs:GetStampAddAttrVal(-1, 0)", "-1|0"},
        {"return ans:GetPropCnt(2), ans:GetPropCnt(-1), ans:GetPropCnt(4294967296)", "-1|-1|3"},
        {"return ans:RemovePropCnt(5), ans:RemovePropCnt(-1)", "0|0"},
        {"return ans:GetQuestionChoice(1, 4), ans:GetQuestionChoice(1, -1)", "|"},
        {"return quiz:GetAnswerRankInfoByIdx(quiz:GetRankMemInfoNum()), quiz:GetAnswerRankInfoByIdx(-1)",
         "nil|nil"},
        {"return quiz:GetAnsweringPrepareTime(), quiz:GetQuestionTotalNum()", "4|30"},
        {"return up:GetFuncNum(256), up:GetFuncNum(0), up:GetFuncNum(-1)", "0|0|0"},
        {"return up:GetActivNum(256), up:GetActivNum(0)", "0|0"},
        {"return up:GetActivId(1, 5), up:GetActivId(1, -1)", "0|0"},
        {"return up:GetInstanHardlv(1, -1), up:GetInstanHardlv(1, 4), up:GetFuncIcon(1, 4)", "nil|nil|nil"},
        {"return fgm:GetSOTAwardDesc(1, -1), fgm:GetSOTAwardItemCnt(1, -1), fgm:GetSOTAwardItem(1, -1, 0)",
         "|0|nil"},
        {"return fgm:GetSOTTaskId(fgm:GetEnableSOTNum()), fgm:GetSOTTaskId(-1)", "0|0"},
        {"return fgm:GetCurFestivalTaskId(0), fgm:GetCurFestivalTaskId(-1)", "0|0"},
        {"return fgm:GetSubFTName(1, -1), fgm:GetSubFTBeginHour(1, -1), fgm:GetSubFTAwardItem(1, -1, 0)",
         "|0|nil"},
        {"return gift:GetFirstGiftGoods(9, 0), gift:GetFirstGiftGoods(-1, 0)", "nil|nil"},
        {"return ib:GetFirstRechargeDesc(), ib:GetVipScoreLine(0), ib:GetVipGiftState(-1)", "|-1|0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
    EXPECT_TRUE(SentRaw().empty());
}

// The sign of a date: the month as the scripts count it (1..12); any other
// month, the most negative one included, has no sign.
TEST_F(ActivityBind, SignOfADate)
{
    const struct {
        int month, day, want;
    } cases[] = {{1, 19, 0}, {1, 20, 1}, {12, 22, 0}, {12, 21, 11}, {2, 29, 2}, {2, 30, -1},
                 {13, 1, -1}, {0, 1, -1}, {-2147483647 - 1, 1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(Eval("return signs:GetConstellByDataTime(" + std::to_string(c.month) + ", " +
                       std::to_string(c.day) + ")"),
                  std::to_string(c.want))
            << c.month << "/" << c.day;
}

// A speed-match partner is the record itself: its number fields take the
// truncated value (the profession its low 8 bits), the name is read-only.
TEST_F(ActivityBind, SpeedMatchPartnerRecord)
{
    SSMPlayerData& p = me->GetConstellation().SMPlayers[2];
    std::strcpy(p.Name, "Ann");
    p.Level = 30;
    EXPECT_EQ(Eval("local d = sign:GetSMPlayerDataByIdx(2) return d.Name, d.Level, d:IsValid()"), "Ann|30|1");
    EXPECT_EQ(Eval("local d = sign:GetSMPlayerDataByIdx(2) d.Prof = 260 d.Level = -2.9 return d.Prof, d.Level"),
              "4|-2");
    EXPECT_EQ(p.Prof, 4);
    EXPECT_EQ(Eval("local d = sign:GetSMPlayerDataByIdx(2) d.Level = 0 return d:IsValid()"), "0");
    // The name has no setter: a script's assignment never reaches the field.
    EXPECT_EQ(Eval("local d = sign:GetSMPlayerDataByIdx(2) return getmetatable(d)['.set'].Name"), "nil");
    Eval("sign:GetSMPlayerDataByIdx(2).Name = 'Bob'");
    EXPECT_STREQ(p.Name, "Ann");
    EXPECT_EQ(Eval("sign:GetSMPlayerDataByIdx(2).Prof = 'x'").rfind("ERROR: invalid type in variable assignment.", 0),
              0u);
}

// An attribute total is computed once and then read from the player's
// cache until the player recomputes it.
TEST_F(ActivityBind, AttributeTotalsComeFromTheCache)
{
    SPlayerConstellation& c = me->GetConstellation();
    c.UpAttrCache[3] = 55;
    EXPECT_EQ(Eval("return sign:GetTotalUpAttrVal(3), sign:GetTotalUpAttrVal(3)"), "55|55");
    c.UpAttrCache[3] = -1;
    const std::string computed = Eval("return sign:GetTotalUpAttrVal(3)");
    EXPECT_NE(c.UpAttrCache[3], -1);
    EXPECT_EQ(computed, std::to_string(c.UpAttrCache[3]));
    c.UpAttrCache[15] = 9;
    EXPECT_EQ(Eval("return sign:GetTotalUpAttrVal(15), sign:GetTotalUpAttrVal(16)"), "9|0");
}

// The quiz: the rank line's score reads unsigned, the props count down to 0
// and stay there, and the second number of the state request is not sent.
TEST_F(ActivityBind, Quiz)
{
    ASSERT_EQ(SendExact(quiz, QuizState(0xFFFFFFF0u, "Ann", -1)), 1);
    EXPECT_EQ(Eval("return quiz:GetRankMemInfoNum(), quiz:GetCurQuestionID(), quiz:GetCurQuestionIdx()"),
              "1|4294967280|3");
    EXPECT_EQ(Eval("local r = quiz:GetAnswerRankInfoByIdx(0) return r.Name, r.Score"), "Ann|4294967295");
    EXPECT_EQ(Eval("local r = quiz:GetAnswerRankInfoByIdx(0) r.Score = 7.9 return r.Score"), "7");
    EXPECT_EQ(Eval("return getmetatable(quiz:GetAnswerRankInfoByIdx(0))['.set'].Name"), "nil");
    Eval("quiz:GetAnswerRankInfoByIdx(0).Name = 'Bob'");
    EXPECT_STREQ(quiz.GetAnswerRankInfoByIdx(0)->Name, "Ann");

    EXPECT_EQ(Eval("ans:ResetPlayerInfo() return ans:GetPropCnt(0), ans:GetPropCnt(1), ans:GetPlayerScore()"),
              "3|3|0");
    EXPECT_EQ(Eval("return ans:RemovePropCnt(0), ans:RemovePropCnt(0), ans:RemovePropCnt(0), ans:RemovePropCnt(0)"),
              "2|1|0|0");
    EXPECT_EQ(Eval("return ans:GetPropCnt(0), ans:GetPropCnt(1)"), "0|3");
    EXPECT_EQ(Eval("ans:ProcessSyncPlayerScore(-1) return ans:GetPlayerScore()"), "4294967295");

    levels.level = kAnswerMinLevel;
    EXPECT_EQ(Eval("ans:ReqChgAnswerState(1, 5) ans:ReqChgAnswerState(1, -7) return 'sent'"), "sent");
    const std::vector<std::string> sent = activitytest::PeerDecode(SentRaw());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_EQ(sent[0], R"({"request": "ReqOpnAns", "state": 1, "index": 3})");
}

// The requests as the peer reads them, with the arguments that are checked
// but not sent and the defaults of the ones left out.
TEST_F(ActivityBind, RequestsAsThePeerReadsThem)
{
    EXPECT_EQ(Eval("ib:IBTrans(9, 1, 2) ib:IBTrans(9, -1, 2, 3, 4) return 'ok'"), "ok");
    EXPECT_EQ(SentAsPeerReadsThem("player_codec.py", "decode-request"),
              (std::vector<std::string>{"ok ReqFreeTrans a=i1 b=i2 c=i0 d=i0", "ok ReqFreeTrans a=i-1 b=i2 c=i3 d=i4"}));

    EXPECT_EQ(Eval("ver:ReqOpen() ver:ReqOpen(-2, 'x') return 'ok'"), "ok");
    EXPECT_EQ(SentAsPeerReadsThem("verify_reference.py", "decode"),
              (std::vector<std::string>{R"({"request": "ReqOpenVer", "value": 2, "text": ""})",
                                        R"({"request": "ReqOpenVer", "value": -2, "text": "x"})"}));

    // The old stamp request is only checked; a VIP gift out of reach and a
    // duel without a target send nothing, the duel shows its message.
    playertest::Strings()[kStrFightNoTarget] = "no target";
    EXPECT_EQ(Eval("sign:ReqStampStar(1, 2) sign:ReqStampStar(1, 2, 3) ib:ReqVipGift(0) fight:ReqFight(0) "
                   "return ib:GetVipGiftState(0)"),
              "0");
    EXPECT_TRUE(SentRaw().empty());
    EXPECT_EQ(Raised(), Events{"OnPlayerEvent.RuntimeMessage no target 2000 0"});
}

// An optional argument given as nil fails like any other wrong type; the
// error names the Lua function, also where the binding passes the arguments
// on in another order.
TEST_F(ActivityBind, ArgumentChecks)
{
    const struct {
        const char* code;
        const char* start;
    } cases[] = {
        {"ib:IBTrans(1, 2, nil)", "ERROR: error in function 'IBTrans'."},
        {"ver:ReqOpen(nil)", "ERROR: error in function 'ReqOpen'."},
        {"sign:ReqSpeedFinish(nil)", "ERROR: error in function 'ReqSpeedFinish'."},
        {"fgm:GetSOTAwardDesc('a', 1)", "ERROR: error in function 'GetSOTAwardDesc'."},
        {"fgm:GetSubFTAwardItem(1, 2)", "ERROR: error in function 'GetSubFTAwardItem'."},
        {"ans:ReqChgAnswerState(1)", "ERROR: error in function 'ReqChgAnswerState'."},
        {"signs:GetConstellByDataTime(1, 2, 3)", "ERROR: error in function 'GetConstellByDataTime'."},
        {"SPlayerAnswer.RemovePropCnt(nil, 0)", "ERROR: invalid 'self' in function 'RemovePropCnt'"},
        {"SFirstGiftMgr.GetSubFTRule(nil, 1, 0)", "ERROR: invalid 'self' in function 'GetSubFTRule'"},
        {"SPlayerIBProvider.GetVipGiftState(nil, 0)", "ERROR: invalid 'self' in function 'GetVipGiftState'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code).rfind(c.start, 0), 0u) << c.code << " -> " << Eval(c.code);
    EXPECT_TRUE(SentRaw().empty());
}

// The first-gift tables are asked with the group or sub-task first; the
// scripts pass the task id first.
TEST_F(ActivityBind, GiftTablesTakeTheTaskIdFirst)
{
    Row sot{{0, "1"}, {1, "Opening"}, {3, "1"}, {10, "first group"}, {19, "last group"}};
    Row ft{{0, "1"}, {1, "Feast"}, {18 + 5, "rule"}, {168 + 5, "script"}};
    ASSERT_TRUE(InstallFixed(SCfgSlotOf("SvrOpenTask"), gSvrOpenTaskCfgCreator, {sot}));
    ASSERT_TRUE(InstallFixed(SCfgSlotOf("FestivalTask"), gFestivalTaskCfgCreator, {ft}));
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return fgm:GetSOTName(1), fgm:GetSOTAwardDesc(1, 0), fgm:GetSOTAwardDesc(1, 9)",
         "Opening|first group|last group"},
        {"return fgm:GetSOTAwardDesc(1, 10), fgm:GetSOTAwardDesc(2, 0)", "|"},
        {"return fgm:GetFTName(1), fgm:GetSubFTRule(1, 5), fgm:GetSubFTScript(1, 5), fgm:GetSubFTRule(1, 6)",
         "Feast|rule|script|"},
        {"return fgm:ChgCurFestivalSet(7, 0), fgm:ChgCurFestivalSet(7, 0), fgm:GetCurFestivalTaskNum()", "1|0|1"},
        {"return fgm:GetCurFestivalTaskId(0), fgm:GetCurFestivalTaskId(1)", "7|0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
}

// The flags that the VIP window reads from the owner player, and nothing
// once the player has left.
TEST_F(ActivityBind, OwnerFlags)
{
    EXPECT_EQ(Eval("return ib:HasFirstIBGift(), ib:CanFreetransLeague(), gift:CanGetGift()"), "0|0|0");
    me->Attr[kAttrFlags] = 0x10;
    me->Attr[kAttrPowerFlags] = 0x20;
    EXPECT_EQ(Eval("return ib:HasFirstIBGift(), ib:CanFreetransLeague(), gift:CanGetGift()"), "1|1|1");
    me->Attr[kAttrPowerFlags] = 0x1F;
    EXPECT_EQ(Eval("return ib:CanFreetransLeague()"), "0");
    me->Clear();
    EXPECT_EQ(Eval("return ib:HasFirstIBGift(), ib:CanFreetransLeague(), ib:GetVipGiftState(0)"), "0|0|0");
    EXPECT_EQ(Eval("ib:ReqVipGift(0) ib:ReqDirectRcv(5) return 'quiet'"), "quiet");
    EXPECT_TRUE(SentRaw().empty());
}

// The level guide through its global getter: rows by their 0-based index,
// the neutral value beyond them, and no table of another class passed off
// as the guide.
TEST(LevelGuideBind, RowsAndTheGetter)
{
    zkluaapi_test::ApiFixture fx;
    ASSERT_EQ(fx.opened, 1);
    EXPECT_EQ(fx.Eval("return SGetLvGuide()"), "nil");
    zkluaapi_test::TestTableOf<STabCreatorOf<SPlayerLvGuideCfg>> guide(
        {{"lvg_lv", false},
         {"lvg_guide_name", true},
         {"lvg_guide_tips", true},
         {"lvg_guide_image", true},
         {"lvg_guide_respons", true}},
        {"10\tFirst\tTip one\tone.tga\tdo it", "20\tSecond\tTip two\ttwo.tga\tagain"});
    ASSERT_TRUE(guide.Ok());
    zkluaapi_test::Rec().tables["PlayerLvGuide"] = guide.Cfg();
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"local g = SGetLvGuide() return g:GetLvInfoNum(), g:GetGuidLv(0), g:GetGuideName(0)", "2|10|First"},
        {"local g = SGetLvGuide() return g:GetGuideTips(1), g:GetGuideImage(1), g:GetGuideRespons(1)",
         "Tip two|two.tga|again"},
        {"local g = SGetLvGuide() return g:GetGuidLv(2), g:GetGuideName(2), g:GetGuidLv(-1), g:GetGuideTips(-1)",
         "-1||-1|"},
        {"return SPlayerLvGuideCfg.GetGuidLv(nil, 0)", "ERROR: invalid 'self' in function 'GetGuidLv'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fx.Eval(c.code), c.want) << c.code;

    zkluaapi_test::TestTable other({{"x", false}}, {"1"});
    zkluaapi_test::Rec().tables["PlayerLvGuide"] = other.Cfg();
    EXPECT_EQ(fx.Eval("return SGetLvGuide()"), "nil");
    zkluaapi_test::Rec().tables.clear();
}

} // namespace
