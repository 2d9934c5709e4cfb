// Skills, skill lists and talents as the scripts reach them through
// client_all: the ring of 32 descriptions, figures of the next level, the
// cooldown questions across the 32-bit wrap of the millisecond clock, the
// damage indexes, the level-up request read back by the test peer, the
// defaults of the table getters, and every method's self and argument
// checks against the manifest.
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "luaapi/client_all.h"
#include "player/player.h"
#include "skill/talent_list.h"
#include "sys/clock.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/skill/skill_list_fixture.h"
#include "tests/support/test_support.h"
#include "tolua++.h"
#include "world/npc/npc_client_ai.h"
#include "world/npc/npc_status_list.h"
#include "world/status/status.h"

namespace {

using skilltest::Named;
using skilltest::SkillRow;

// Skill 1: a plain skill whose levels cost 100 percent of the level table's
// money; the level table's rows 1 to 5 cost 10 to 50 money, 1 to 5
// proficiency, and allow 100 to 500 enhancement points.
class SkillBind : public skilltest::SkillWorld {
protected:
    // Builds the skill tables the tests read: twelve copies of one skill row, the five-row level
    // table, one talent and one talent group. It then opens client_all and publishes the list, the
    // NPC and the talent list.
    void SetUp() override
    {
        SkillWorld::SetUp();
        // Stops when the base set-up failed or skipped, because the table installs below need its
        // world.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The cooldown 1234 is what GetCoolDown returns, and 150 is the base that every
        // CalcCurNpcDmgP case adds its extra percentage to.
        Named cells = {{"skill_attr_lv_money", "100"}, {"skill_attr_lv_exp", "100"}, {"skill_attr_lv_param_a", "1"},
                       {"skill_attr_lv_param_b", "0"}, {"skill_attr_learntype", "0"},  {"skill_attr_act_style", "0"},
                       {"skill_attr_cooldown", "1234"}, {"skill_attr_npcdamage_percent", "150"}};
        ASSERT_TRUE(Skills(std::vector<Named>(12, SkillRow(cells))));
        std::vector<Named> levels;
        // Row lv costs 10·lv money and allows 100·lv enhancement; for example, row 3 gives 30
        // money, proficiency 3 and 300.
        for (int lv = 1; lv <= 5; ++lv)
            levels.push_back({{"skill_lv_costmoney", std::to_string(10 * lv)},
                              {"skill_lv_costexp", "1"},
                              {"skill_lv_profeciency", std::to_string(lv)},
                              {"skill_lv_maxenhance", std::to_string(100 * lv)}});
        ASSERT_TRUE(LevelCosts(levels));
        // Talent 1 allows 5 points, has condition 8 at level 4, and has descriptions only at
        // detail 1 and detail 5; every other detail reads empty.
        ASSERT_TRUE(Talents({{{"talent_name", "Fire"},
                              {"talent_lv_max", "5"},
                              {"talent_cond_id_1", "8"},
                              {"talent_cond_lv_1", "4"},
                              {"talent_desc_detail_1", "one"},
                              {"talent_desc_detail_5", "five"}}}));
        // The group's special skill sits in slot 2 as 33, and the getter tests read it back from
        // that slot.
        ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kTalentGroupName), gTalentGroupSetCreator,
                                      {{{"talent_group_name", "Flame"}, {"talent_group_skill_id_2", "33"}}}));
        ASSERT_EQ(client_all_open(L()), 1);
        // The module publishes itself as the scripts' SkillMgr.
        ASSERT_TRUE(mgr->Init());
        Publish(&me->m_skills, "SNpcSkillList", "list");
        Publish(me, "SNpc", "npc");
        Publish(&player->GetTalent(), "STalentList", "talent");
    }

    // Stores an object the test owns as a typed Lua global; the object must outlive the scripts
    // that use it.
    void Publish(void* object, const char* type, const char* name)
    {
        tolua_pushusertype(L(), object, type);
        lua_setglobal(L(), name);
    }
    // Same convention as the other binding tests: results joined by '|', and errors as text that
    // starts with "ERROR:".
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }
    // The skill of the own list, added when missing, as the global `s`.
    SSkill* Owned(uint32_t id)
    {
        // AddSkill runs only when the skill is absent, so repeated calls do not add the skill
        // twice, and it must answer 1.
        if (me->m_skills.FindSkill(id) == nullptr) {
            EXPECT_EQ(Eval("return list:AddSkill(" + std::to_string(id) + ", 2)"), "1");
        }
        SSkill* skill = me->m_skills.FindSkill(id);
        // The published s always points at the list's own record, so a change made from C++ is
        // what the script reads.
        Publish(skill, "SSkill", "s");
        return skill;
    }
};

// A description is lent until 32 further descriptions; the learning getters
// take one too.
TEST_F(SkillBind, TheThirtyThirdDescriptionRefillsTheFirst)
{
    // d keeps skill 1 through 31 further descriptions, so the ring holds 32.
    EXPECT_EQ(Eval("d = SkillMgr:GetDescSkill(1) for i = 1, 31 do SkillMgr:GetDescSkill(2) end "
                   "return d:GetSkillId(), d:GetStatus()"),
              "1|2");
    // The learning getter takes the 33rd slot, which is d's, so d now reads skill 3.
    EXPECT_EQ(Eval("SkillMgr:GetSkillLearnMoney(3) return d:GetSkillId()"), "3");
    // A refused id takes no record.
    EXPECT_EQ(Eval("d = SkillMgr:GetDescSkill(4) for i = 1, 31 do SkillMgr:GetDescSkill(2) end "
                   "local none = SkillMgr:GetDescSkill(99) SkillMgr:GetSkillLearnExp(99) "
                   "return none, d:GetSkillId()"),
              "nil|4");
}

// The next level is the learnt level plus 1; extra levels only add to the
// total.
TEST_F(SkillBind, FiguresOfTheNextLevelLeaveTheExtraLevelOut)
{
    SSkill* skill = Owned(1);
    ASSERT_NE(skill, nullptr);
    // Level 3 learnt plus extra level 2 gives a total of 5; the costs below use level 4, which is
    // 3 + 1.
    skill->m_nLevel = 3;
    skill->m_words[kSkillWordExtraLevel] = 2;
    EXPECT_EQ(Eval("return s:GetLevel(), s:GetOriginalLv(), s:GetExtraLv()"), "5|3|2");
    // Row 4 costs 40 money at 100 percent, proficiency 4, and level 4 as the one-time requirement.
    EXPECT_EQ(Eval("return s:GetLvUpCostMoney(), s:GetLvUpCostProfeciency(), s:GetLvUpReqOnetime()"), "40|4|4");
    // Learning: the cost of level 1.
    EXPECT_EQ(Eval("return SkillMgr:GetSkillLearnMoney(1), SkillMgr:GetSkillLearnLv(1), "
                   "SkillMgr:GetSkillLearnProfeciency(1)"),
              "10|1|1");
    // The row after the level's; the first argument only has to be a number.
    EXPECT_EQ(Eval("return SkillMgr:GetSkillUplimitEnhanceExp(99, 2), SkillMgr:GetSkillUplimitEnhanceExp(0, 5)"),
              "300|-1");
    // A text first argument is rejected by the type check, so the value is not ignored for every
    // kind of input.
    EXPECT_EQ(Eval("return SkillMgr:GetSkillUplimitEnhanceExp('x', 2)"),
              "ERROR: error in function 'GetSkillUplimitEnhanceExp'.\n     argument #2 is 'string'; 'number' "
              "expected.\n");
}

// Cooldown ends are compared by unsigned difference; an end of 0 is a
// ready skill wherever the clock stands.
TEST_F(SkillBind, CooldownsAcrossTheClockWrap)
{
    // Each case sets the clock, the skill's end and the list's common end, then asks both
    // questions.
    SSkill* skill = Owned(1);
    ASSERT_NE(skill, nullptr);
    const struct {
        const char* what;
        uint32_t now, end, common;
        // IsCooling answers only for the skill's own end; the total takes the larger of the own
        // end and the common end.
        const char* want;  // IsCooling, GetSkillTotalLeftCD
    } cases[] = {
        {"ready", 1000, 0, 0, "0|0"},
        {"ready late in the clock", 0xFFFFFF00u, 0, 0, "0|0"},
        {"ends after the wrap", 0xFFFFFF00u, 0x000002E8u, 0, "1|1000"},
        {"ended before the wrap", 0x000002E8u, 0xFFFFFF00u, 0, "0|0"},
        {"ends now", 5000, 5000, 0, "0|0"},
        {"one millisecond left", 5000, 5001, 0, "1|1"},
        {"the common cooldown is longer", 0xFFFFFFF0u, 0x10, 0x100, "1|272"},
        {"only the common cooldown runs", 0xFFFFFFF0u, 0, 0x100, "0|272"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the millisecond value changes from case to case.
        plat::SetTestClock(c.now, 1700000000);
        skill->m_nCoolDownEnd = c.end;
        me->m_skills.commonCooldownEnd = c.common;
        // The clock and both ends are set before each Eval, so no case inherits the state of the
        // one before.
        EXPECT_EQ(Eval("return s:IsCooling(), list:GetSkillTotalLeftCD(1)"), c.want);
    }
    // Milliseconds to seconds in single precision.
    EXPECT_EQ(Eval("return s:GetCoolDown(), s:GetCoolDownSeconds()"), "1234|1.2339999675751");
}

// The record keeps 18 damage indexes; others add nothing and read nothing.
TEST_F(SkillBind, DamageIndexesStayInsideTheRecord)
{
    SSkill* skill = Owned(1);
    ASSERT_NE(skill, nullptr);
    // Each index has a pair of words, and the percentage is the second word: index 0 adds 3,
    // giving 150 + 3 = 153.
    skill->m_words[kSkillWordExtraDmg0 + 1] = 3;        // index 0, percentage
    // Index 17's percentage sits at Dmg0 + 35 and adds 7, giving 157.
    skill->m_words[kSkillWordExtraDmg0 + 2 * 17 + 1] = 7;  // index 17
    // The word just after the 18 pairs is set to 1000, so a read past the record would show up in
    // the result instead of 150.
    skill->m_words[kSkillWordExtraDmg0 + 2 * 18 + 1] = 1000;  // the word after the pairs
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return s:CalcCurNpcDmgP()", "153"},   {"return s:CalcCurNpcDmgP(0)", "153"},
        {"return s:CalcCurNpcDmgP(17)", "157"}, {"return s:CalcCurNpcDmgP(18)", "150"},
        {"return s:CalcCurNpcDmgP(-1)", "150"}, {"return s:CalcCurNpcDmgP(2147483647)", "150"},
        {"return s:GetDamageVal(18), s:GetDamageLvP(-1)", "0|0"},
        // A nil character computes nothing.
        {"return s:CalcCurDamageVal(nil), s:ClientShowCurDamageVal(nil, 3), s:CalcTotalActTime(nil)", "0|0|0"},
        {"return s:ClientShowCurUserVal(npc, -1), s:ClientShowCurUserVal(npc, 3)", "0|0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
}

// "SkillLvUp": u skill id, i cost type, u times; count 1 when left out.
TEST_F(SkillBind, LevelUpRequestsCarryCountOne)
{
    // The level, the bag money and the experience are set high so the level-up checks pass and the
    // requests are sent.
    Owned(1);
    me->m_nLevel = 150;
    player->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 100000);
    player->Exp = 100000;
    // Frames from the set-up are dropped, so the decode below sees only these three requests.
    connection.frames.clear();
    // LevelUpSkill is checked with its times left out, which must send a count of 1.
    EXPECT_EQ(Eval("return list:LevelUpSkill(1, 0)"), "1");
    EXPECT_EQ(Eval("return list:SendReqSkillLevelUp(2, 0)"), "1");
    // The cost type -1 goes out signed and 4294967295 goes out unsigned, each unchanged.
    EXPECT_EQ(Eval("return list:SendReqSkillLevelUp(3, -1, 4294967295)"), "1");
    EXPECT_EQ(skilltest::Decode(connection.frames),
              (std::vector<std::string>{R"({"request": "SkillLvUp", "skill": 1, "cost_type": 0, "times": 1})",
                                        R"({"request": "SkillLvUp", "skill": 2, "cost_type": 0, "times": 1})",
                                        R"({"request": "SkillLvUp", "skill": 3, "cost_type": -1, "times": 4294967295})"}));
}

// Table cells the getters compute themselves, and what they give for an id,
// level or index without a cell.
TEST_F(SkillBind, TableGettersAndTheirDefaults)
{
    SSkill* skill = Owned(1);
    ASSERT_NE(skill, nullptr);
    // All eight low bits are set, yet the cases expect index 7 and index -1 to read as not
    // enhanced.
    skill->m_words[kSkillWordEnhanceMask] = 0xFF;
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return SkillMgr:IsSameSubSkill(5, 5), SkillMgr:IsSameSubSkill(5, 6)", "1|0"},
        // Equal ids outside every chain and outside 1 to 4000 are the same.
        {"return SkillMgr:IsSameSubSkill(0, 0), SkillMgr:IsSameSubSkill(4001, 4001), SkillMgr:IsSameSubSkill(-1, -1), "
         "SkillMgr:IsSameSubSkill(0, 4001), SkillMgr:IsSameSubSkill(4001, 4002)",
         "1|1|1|0|0"},
        {"return SkillMgr:GetTalentDesc(1, 0), SkillMgr:GetTalentDesc(1, 1), SkillMgr:GetTalentDesc(1, 5)", "|one|five"},
        {"return SkillMgr:GetTalentDesc(1, 6), SkillMgr:GetTalentDesc(1, 2147483647), SkillMgr:GetTalentDesc(1, -2)",
         "||"},
        {"return SkillMgr:GetTalentName(1), SkillMgr:GetTalentName(2), SkillMgr:GetTalentGroupName(1)", "Fire||Flame"},
        {"return SkillMgr:GetTalentSpecialSkillId(1, 2), SkillMgr:GetTalentSpecialSkillId(1, 3), "
         "SkillMgr:GetTalentSpecialSkillId(1, -1)",
         "33|0|0"},
        {"return SkillMgr:GetTalentMaxP(1), SkillMgr:GetTalentMaxP(2)", "5|4294967295"},
        {"return SkillMgr:GetTalentRltCondId(1, 1), SkillMgr:GetTalentRltCondId(2, 0)", "8|4294967295"},
        {"return SkillMgr:GetTalentRltCondCnt(1, 1), SkillMgr:GetTalentRltCondCnt(2, 0), "
         "SkillMgr:GetTalentRltCondCnt(1, 2147483647)",
         "4|-1|-1"},
        {"return SkillMgr:IsLifeSkillGroup(13), SkillMgr:IsLifeSkillGroup(12)", "1|0"},
        {"return SkillMgr:GetSkillLearnExp(99), SkillMgr:GetLearnEnergy(0)", "0|0"},
        {"return s:IsEnhanced(0), s:IsEnhanced(6), s:IsEnhanced(7), s:IsEnhanced(-1)", "1|1|0|0"},
        {"return tostring(s:GetDamageVal() == s:GetDamageVal(0))", "true"},
        {"return list:FindSkill(99), list:FindSameSubSkill(99)", "nil|nil"},
        {"return list:FindSkill(1):GetSkillId()", "1"},
        {"return list:GetMainSeriesSkillCnt(0), list:GetMainSeriesSkillCnt(2147483647)", "0|0"},
        {"return list:GetPraySkillSeriesId(4), list:GetPraySkillSeriesId(-1)", "0|0"},
        {"return talent:GetTalentGroupCnt(), talent:GetCurTalentStyle(), talent:PreHasChoice()", "2|-1|0"},
    };
    // Each chunk is printed when its case fails.
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
}

// ---------------------------------------------------------------- conventions

// The argument kinds of every method: n a number, s a text, u an object;
// upper case when the argument has a default.
const std::map<std::string, std::map<std::string, std::string>> kKinds = {
    {"SSkillMgr",
     {{"GetDescSkill", "n"}, {"IsSameSubSkill", "nn"}, {"ModifySkillDmgParam", "ssnnnn"},
      {"GetClientDsplyOrgLvSkill", "nn"}, {"GetClientDsplySkill", "nn"}, {"GetClientDsplySkillOrgLv", "n"},
      {"GetClientDsplySkillLv", "n"}, {"GetExTalentGainLv", ""}, {"GetTalentGroupDesc", "n"},
      {"GetTalentGroupName", "n"}, {"GetTalentGroupIcon", "n"}, {"GetTalentGroupTips", "n"},
      {"GetTalentDesc", "nn"}, {"GetTalentCondSkillId", "n"}, {"GetTalentCondGroupP", "n"},
      {"GetTalentMaxP", "n"}, {"GetTalentSpecialSkillId", "nn"}, {"GetTalentRltCondId", "nn"},
      {"GetTalentRltCondCnt", "nn"}, {"GetTalentName", "n"}, {"GetTalentIcon", "n"},
      {"GetEnableTalentStyleCost", ""}, {"IsLifeSkill", "n"}, {"IsProduceSkill", "n"},
      {"IsLifeSkillGroup", "n"}, {"GetSkillLearnExp", "n"}, {"GetSkillLearnMoney", "n"},
      {"GetSkillLearnProfeciency", "n"}, {"GetSkillInitStatus", "n"}, {"IsCate", "nn"},
      {"GetSkillLearnLv", "n"}, {"NeedPressCast", "n"}, {"GetMainSeriesLearnType", "n"},
      {"GetTalentIntro", "n"}, {"GetTalentGroupCateIcon", "n"}, {"IsCreatureSkill", "n"},
      {"GetSkillLearnType", "n"}, {"MatchLearnSeries", "nn"}, {"MatchLearnSkill", "nn"},
      {"IsShortcutSkill", "n"}, {"GetLearnContribute", "n"}, {"GetLearnLeagueRes", "n"},
      {"GetLearnEnergy", "n"}, {"GetLearnOriginalMax", "n"}, {"GetSkillUplimitEnhanceExp", "nn"}}},
    {"SSkill",
     {{"GetLevel", ""}, {"GetOriginalLv", ""}, {"GetExtraLv", ""}, {"GetMaxLevel", ""},
      {"GetOrignalMaxLevel", ""}, {"GetLvUpReqOnetime", ""}, {"GetLvUpCostExpOnetime", ""},
      {"GetLvUpCostMoney", ""}, {"GetLvUpCostProfeciency", ""}, {"GetName", ""}, {"GetIcon", ""},
      {"GetTalentGroup", ""}, {"IsCommonCDAffect", ""}, {"GetSkillId", ""}, {"GetStatus", ""},
      {"GetCoolDownSeconds", ""}, {"IsCooling", ""}, {"GetCoolDown", ""}, {"GetDesc", ""},
      {"GetSimpleDesc", ""}, {"GetTipDesc", ""}, {"GetDefFuncStr", ""}, {"GetCostType", ""},
      {"GetTotalCost", ""}, {"IsPhysical", ""}, {"GetNeedWeaponType", ""}, {"GetAttackRadius", ""},
      {"IsRadiusAffect", ""}, {"GetMainSeriesId", ""}, {"CanNoFightUse", ""}, {"CalcTotalActTime", "u"},
      {"GetDamageVal", "N"}, {"GetDamageLvP", "N"}, {"GetEnhanceState", ""}, {"IsEnhanced", "n"},
      {"GetEnhanceStatusId", "n"}, {"GetEnhancedCount", ""}, {"GetEnhanceRelyRoleLevel", "n"},
      {"GetEnhancePrecond", "n"}, {"GetMaxEnhanceCount", ""}, {"GetEnhanceCost", "n"},
      {"GetEnahnceName", "n"}, {"GetEnhanceDesc", "n"}, {"GetEnhanceImage", "n"}, {"CalcCurNpcDmgP", "N"},
      {"IsNeedWeapon", "n"}, {"CalcCurDamageVal", "uN"}, {"NeedSpecialCD", ""}, {"CanUiDragout", ""},
      {"GetUnableImage", ""}, {"GetInitRegUIPos", ""}, {"IsToGuide", ""}, {"GetDefFunc", ""},
      {"IsProficiencyAve", ""}, {"GetPrficiency", ""}, {"GetActStyle", ""}, {"ClientShowCurDamageVal", "uN"},
      {"ClientShowCurUserVal", "un"}, {"GetLvUpCostEnergyOnetime", ""}, {"GetLvUpCostContributeOnetime", ""},
      {"GetLvUpLeagueResOnetime", ""}, {"ClientShowCurUserValType", "n"}}},
    {"SNpcSkillList",
     {{"AddSkill", "nn"}, {"RemoveSkill", "n"}, {"CanLevelUpSkill", "nn"}, {"LevelUpSkill", "nnN"},
      {"FindSkill", "n"}, {"FindSameSubSkill", "n"}, {"CoolDown", "n"}, {"ClearCoolDown", "n"},
      {"GetMainSeriesSkillCnt", "n"}, {"GetMainSeriesSkill", "nn"}, {"ChkLevelUpCond", "n"},
      {"SendReqSkillLevelUp", "nnN"}, {"GetMainSeriesNum", ""}, {"GetMainSeriesId", "n"},
      {"GetMainSeriesIcon", "n"}, {"GetMainSeriesName", "n"}, {"BeginInteratorMainSeries", "nn"},
      {"NextInteratorMainSeries", ""}, {"GetSkillTotalLeftCD", "n"}, {"GetSkillPoint", ""},
      {"ReqEnhance", "nn"}, {"OpenLearnSkill", "nnnN"}, {"ReqOpenLifeOpUI", "n"}, {"ReqRmvSkill", "n"},
      {"IsCurCanLearn", "n"}, {"CanEnergyLearn", "nN"}, {"GetPraySkillSeriesId", "n"},
      {"OpenLearnPraySetting", "n"}, {"BeginResetSkillLearn", ""}, {"ChgSkillLearn", "nn"},
      {"CalcCurPrayCost", ""}, {"EndResetSkillLearn", ""}, {"GetCurPraySkillSeriresMxCnt", "n"},
      {"ProcessAddSkill", "nn"}, {"ProcessRemoveSkill", "n"}, {"ProcessSkillLevelUp", "n"}}},
    {"STalentList",
     {{"ReqAddTalentStyle", "n"}, {"ReqSwitchTalentStyle", "n"}, {"ReqSaveSuitByTalent", "nn"},
      {"GetSuitByTalent", "n"}, {"GetTalentStyleCnt", ""}, {"GetTalentGroupCnt", ""}, {"GetTalentGroupId", "n"},
      {"GetTalentLeftPoint", "n"}, {"GetTalentGroupArranged", "nn"}, {"GetTalentP", "nn"},
      {"GetCurTalentStyle", ""}, {"BeginPreAdd", "N"}, {"PreCanAddPoint", "n"}, {"PreAddPoint", "nn"},
      {"EndPreAdd", ""}, {"ExcPreAdd", ""}, {"GetCurMainTalent", ""}, {"DoAddTalentStyle", "n"},
      {"DoSwitchStyle", "n"}, {"DoAddPoint", "nnn"}, {"AddTalentRes", "n"}, {"PreHasChoice", ""},
      {"CancelPreAdd", ""}, {"ClearTalentStyle", "n"}, {"PreCanRmvPoint", "n"}, {"PreRmvPoint", "nn"},
      {"CalcCurLvPoints", ""}, {"GetMainTalent", "n"}, {"GetSwitchCDTime", ""}, {"CanNeedCDSwtTalent", ""},
      {"SaveSuitByTalent", "nn"}, {"SendTalentOpResult", "nNN"}}},
    {"SStatus",
     {{"GetID", ""}, {"GetTempID", ""}, {"GetPersist", ""}, {"GetTotalPersist", ""}, {"GetCurPileCount", ""},
      {"GetParam", "n"}, {"GetIcon", ""}, {"GetDesc", ""}, {"GetDescParamAffect", ""}, {"GetCustomDesc", ""},
      {"GetName", ""}}},
    {"SNpcStatusList", {{"ReqRmvStatus", "n"}, {"BeginInterator", ""}, {"NextIterator", ""}}},
    {"SStatusMgr", {{"GetDescStatus", "n"}}},
    {"SNpcClientAI",
     {{"GetState", ""}, {"SetState", "n"}, {"GetAIParam", "n"}, {"ClearAllTimer", ""}, {"SetTimer", "nnnN"},
      {"SetTimerEnable", "nn"}, {"SetEnable", "n"}, {"SetAIFlags", "nN"}, {"SetAIType", "n"},
      {"GetAIIntData", "n"}, {"SetAIIntData", "nn"}, {"ModAIIntData", "nn"}, {"SetAINpcData", "nu"},
      {"GetAINpcData", "n"}, {"FindClientPlayerNpc", "n"}, {"GetDistToNpc", "u"}, {"SetAtomOpTarget", "u"},
      {"IsAtomOpRunning", ""}, {"IsFarFromSpawnPos", "n"}, {"AtomRunDist", "NNN"}, {"AtomRunToSpwanPos", "n"},
      {"AtomRunRand", "nn"}, {"AtomRunFollowNpc", "nuN"}, {"AtomDoSpecial", "nnNNNNN"}, {"AtomRunAround", "nunN"},
      {"AtomDoSkill", "NNUNNNNNNNN"}}},
};

// The functions the manifest lists for a class, in its order.
std::vector<std::string> ManifestFunctions(const std::string& cls)
{
    // Lines of the form "fn <class> <name>" are kept for the class, and other lines are skipped;
    // if the file cannot be opened, the list comes back empty.
    std::ifstream in(zktest::SourceDir() + "/tests/luaapi/data/client_all_manifest.txt");
    std::vector<std::string> out;
    std::string kind, c, name;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        // A line with fewer than three words fails the extraction and is skipped.
        if (words >> kind >> c >> name && kind == "fn" && c == cls)
            out.push_back(name);
    }
    return out;
}

// Arguments of the right kinds: the required ones, or all of them.
std::string Args(const std::string& kinds, bool all)
{
    // For example, "nuN" gives ", 1, npc" when only the required arguments are wanted, and ", 1,
    // npc, 1" when all are.
    std::string out;
    for (char k : kinds) {
        // The first default argument ends the required part, so nothing after it is passed.
        if (!all && (k == 'N' || k == 'U'))
            break;
        out += ", ";
        // Numbers become 1, texts 'x', and objects the published npc.
        out += k == 'n' || k == 'N' ? "1" : k == 's' || k == 'S' ? "'x'" : "npc";
    }
    return out;
}

// For each manifest function of each class, a nil self must be refused by name, and one extra
// number after the full argument list must be refused at position size + 2, where self is #1.
// Every kinds entry must also be in the manifest.
TEST_F(SkillBind, EveryMethodChecksSelfAndItsArgumentCount)
{
    // Objects of every class; no call below gets past its checks.
    SNpcStatusList statuses;
    // Default-built objects are enough, because every call below is refused before it reads its
    // object.
    SStatus status;
    SStatusMgr statusMgr;
    SNpcClientAI ai;
    SSkill skill;
    const std::map<std::string, void*> objects = {
        {"SSkillMgr", mgr.get()},         {"SSkill", &skill},      {"SNpcSkillList", &me->m_skills},
        {"STalentList", &player->GetTalent()}, {"SStatus", &status}, {"SNpcStatusList", &statuses},
        {"SStatusMgr", &statusMgr},       {"SNpcClientAI", &ai}};
    for (const auto& [cls, kinds] : kKinds) {
        SCOPED_TRACE(cls);
        std::set<std::string> listed;
        for (const std::string& fn : ManifestFunctions(cls)) {
            listed.insert(fn);
            SCOPED_TRACE(fn);
            const auto it = kinds.find(fn);
            ASSERT_NE(it, kinds.end()) << "no argument kinds for a function of the manifest";
            // o is published again for each function, so every call uses the object of the class
            // being checked.
            Publish(objects.at(cls), cls.c_str(), "o");
            // Only the required arguments are given, so the error comes from the self check alone.
            EXPECT_EQ(Eval("return " + cls + "." + fn + "(nil" + Args(it->second, false) + ")"),
                      "ERROR: invalid 'self' in function '" + fn + "'");
            // With kinds "nn" this becomes o:f(1, 1, 1): the substr removes the leading ", " and
            // the extra 1 is added after.
            const std::string more = Eval("return o:" + fn + "(" + Args(it->second, true).substr(it->second.empty() ? 0 : 2) +
                                          (it->second.empty() ? "" : ", ") + "1)");
            // A prefix match at position 0, because the error text may continue after "expected.".
            EXPECT_EQ(more.rfind("ERROR: error in function '" + fn + "'.\n     argument #" +
                                     std::to_string(it->second.size() + 2) + " is 'number'; '[no object]' expected.",
                                 0),
                      0u)
                << more;
        }
        // A set is used, so the counts match only when every function in kinds is also in the
        // manifest.
        EXPECT_EQ(listed.size(), kinds.size()) << "kinds of a function the manifest does not list";
    }
}

// Numbers from the scripts at the edges of their range, in every argument of
// every method that takes only numbers: no call raises or reads outside a
// record or table (the sanitizers watch).
TEST_F(SkillBind, EdgeNumbersInEveryArgument)
{
    // The real skill, a status with template 5 and another NPC's AI give the calls actual records
    // to read.
    SSkill* skill = Owned(1);
    ASSERT_NE(skill, nullptr);
    SStatusMgr statusMgr;
    SNpcStatusList statuses;
    SStatus status;
    status.templateId = 5;
    const std::map<std::string, void*> objects = {
        {"SSkillMgr", mgr.get()},   {"SSkill", skill},         {"SNpcSkillList", &me->m_skills},
        {"STalentList", &player->GetTalent()}, {"SStatus", &status}, {"SNpcStatusList", &statuses},
        {"SStatusMgr", &statusMgr}, {"SNpcClientAI", &other->m_ai}};
    // Every value goes into all the arguments of a call together, including NaN and numbers past
    // both 32-bit ranges.
    for (const char* value : {"-1", "2147483647", "-2147483648", "4294967295", "1e10", "0/0"}) {
        for (const auto& [cls, kinds] : kKinds) {
            Publish(objects.at(cls), cls.c_str(), "o");
            for (const auto& [fn, k] : kinds) {
                // Methods with any text or object argument are skipped; a method with no arguments
                // passes this check and is called with none.
                if (k.find_first_not_of("nN") != std::string::npos)
                    continue;
                std::string args;
                for (size_t i = 0; i < k.size(); ++i)
                    args += (i ? ", " : "") + std::string(value);
                const std::string code = "o:" + fn + "(" + args + ")";
                // Any result starting with ERROR fails, with the class and the call printed.
                EXPECT_EQ(Eval(code).rfind("ERROR", 0), std::string::npos) << cls << " " << code;
            }
        }
    }
}

} // namespace
