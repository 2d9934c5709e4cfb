// The skill module: messages 86 to 98 built by the test peers' codec
// (tools/skill_codec.py), client message 16 read back by the peer, the
// scratch skills, and the queries that read the skill and talent tables.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "skill/skill_list_util.h"
#include "sys/clock.h"
#include "tests/logic/skill/skill_list_fixture.h"

namespace {

using skilltest::Bytes;
using skilltest::Named;
using skilltest::SkillRow;

// Each test gets a fresh SkillWorld fixture from gtest, so skills, events and frames set up in one
// test do not carry into the next.
class SkillMgrTest : public skilltest::SkillWorld {};

// ---------------------------------------------------------------- message 86

TEST_F(SkillMgrTest, SkillListSkipsOwnedIdsAndAddsTheRest)
{
    ASSERT_EQ(me->m_skills.AddSkill(1, 2), 1);
    // The owned skill's level is set to 3, which differs from the 9 the message carries for id 1,
    // so the expected "1:3" shows the list left an owned skill untouched.
    me->m_skills.FindSkill(1)->m_nLevel = 3;
    // Cleared so that Events() below holds only what message 86 raises.
    ClearEvents();
    // Records read as id, level, state, a field left at 0, then remaining cooldown in ms. Skill 3
    // has state 1 and is added but not announced; only the state-2 skills 2 and 5 raise AddSkill.
    SendAll({R"({"msg": 86, "points": 7, "skills": [[1, 9, 2, 0, 0], [2, 4, 2, 0, 1500], [3, 2, 1, 0, 0], )"
             R"([99, 1, 2, 0, 0], [4, 1, 3, 0, 0], [5, 6, 2, 0, -200]]})"});
    // 1 was owned (its level stays), 99 has no template row, state 3 is no
    // state a skill can have.
    EXPECT_EQ(Owned(), (std::vector<std::string>{"1:3", "2:4", "3:2", "5:6"}));
    EXPECT_EQ(me->m_skills.skillPoints, 7);
    // The clock stands at kStart, so 1500 ms remaining becomes an absolute end of kStart + 1500.
    EXPECT_EQ(me->m_skills.FindSkill(2)->m_nCoolDownEnd, worldtest::kStart + 1500);
    // A remaining time the server sends below zero is an end already past.
    EXPECT_EQ(me->m_skills.FindSkill(5)->m_nCoolDownEnd, worldtest::kStart - 200);
    // Only usable skills are announced; the player is not settled in the
    // game yet, so the loading flag is 1.
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnSkillEvent.AddSkill skill2 1", "OnSkillEvent.AddSkill skill5 1"}));
}

// Too short for the skill points, or cut inside a record: refused whole.
TEST_F(SkillMgrTest, SkillListIsReadWholeOrNotAtAll)
{
    // length is the encoded size and answer is what Send returns. Worked through the cases: a
    // 5-byte message is accepted and one record makes it 14, so each record takes 9 bytes. Cutting
    // to 13 or adding a 15th byte gets the message refused with points and skills unchanged.
    struct Case {
        const char* what;
        std::string json;
        size_t length;
        int answer;
        int32_t points;
        std::vector<std::string> owned;
    } cases[] = {
        {"4 bytes", R"({"msg": 86, "points": 5, "cut": 4})", 4, 0, 0, {}},
        {"5 bytes", R"({"msg": 86, "points": 5})", 5, 1, 5, {}},
        {"record cut", R"({"msg": 86, "points": 5, "skills": [[2, 1, 2, 0, 0]], "cut": 13})", 13, 0, 0, {}},
        {"trailing byte", R"({"msg": 86, "points": 5, "skills": [[2, 1, 2, 0, 0]], "extra": 1})", 15, 0, 0, {}},
        {"one record", R"({"msg": 86, "points": 5, "skills": [[2, 1, 2, 0, 0]]})", 14, 1, 5, {"2:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Skills and points are reset on every pass, because each case checks its result against
        // an empty start.
        me->m_skills.Clear();
        me->m_skills.skillPoints = 0;
        const Bytes m = skilltest::Encode({c.json}).at(0);
        // This guards the codec's output, so each case really sends the length it is named for.
        ASSERT_EQ(m.size(), c.length);
        EXPECT_EQ(Send(m), c.answer);
        EXPECT_EQ(me->m_skills.skillPoints, c.points);
        EXPECT_EQ(Owned(), c.owned);
    }
}

TEST_F(SkillMgrTest, ListMessagesWithoutTheAvatarChangeNothing)
{
    // With the slot's Id cleared, neither message 86 nor message 98 finds the avatar: no skill is
    // added and the 9 points are not stored.
    player->Id = 0;  // the local player's slot no longer holds a player
    SendAll({R"({"msg": 86, "points": 5, "skills": [[2, 1, 2, 0, 0]]})", R"({"msg": 98, "points": 9})"});
    // The Id is restored before the checks, which read me directly.
    player->Id = skilltest::kMeId;
    EXPECT_TRUE(Owned().empty());
    EXPECT_EQ(me->m_skills.skillPoints, 0);
    EXPECT_TRUE(Events().empty());
}

// ---------------------------------------------------------------- message 87

// The cast result of an object: code 0 does nothing even when accepted;
// code 1 marks an accepted cast and shows nothing; any other code shows
// its message and raises CastFailed.
TEST_F(SkillMgrTest, CastResultByCode)
{
    // marked tells whether kSkillCastMarked is set afterwards. Across the cases it is set only
    // when accepted is 1 and code is not 0.
    struct Case {
        int accepted;
        int code;
        bool marked;
        std::vector<std::string> events;
    } cases[] = {
        {1, 0, false, {}},
        {0, 0, false, {}},
        {1, 1, true, {}},
        {0, 1, false, {}},
        {1, 10, true, {"OnSkillEvent.CastFailed 10"}},
        {0, 2, false, {"OnSkillEvent.CastFailed 2"}},
    };
    // other must own skill 3, because its current action names that skill.
    ASSERT_EQ(other->m_skills.AddSkill(3, 2), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE("accepted " + std::to_string(c.accepted) + " code " + std::to_string(c.code));
        // The action is re-armed and the flags are cleared on every pass, so a mark left by an
        // earlier case cannot make a later one pass.
        other->m_action.current.kind = npcdo_skill;
        other->m_action.current.p1 = 3;
        other->m_action.state.skillFlags = 0;
        ClearEvents();
        // Id 21 is other's server id, the same value a cast at other's slot is sent as in the
        // message 16 test.
        SendAll({R"({"msg": 87, "id": 21, "accepted": )" + std::to_string(c.accepted) +
                 R"(, "code": )" + std::to_string(c.code) + "}"});
        EXPECT_EQ((other->m_action.state.skillFlags & kSkillCastMarked) != 0, c.marked);
        EXPECT_EQ(Events(), c.events);
    }
    // Nobody in view has the id.
    ClearEvents();
    // Code 5 would otherwise raise CastFailed, so the empty event list shows that an unknown id is
    // dropped before the code is looked at.
    SendAll({R"({"msg": 87, "id": 4242, "accepted": 0, "code": 5})"});
    EXPECT_TRUE(Events().empty());
}

// ---------------------------------------------------------------- message 88

TEST_F(SkillMgrTest, SkillWordsByIndex)
{
    ASSERT_EQ(me->m_skills.AddSkill(4, 2), 1);
    SSkill* skill = me->m_skills.FindSkill(4);
    // Preset to the value the message repeats, to show that an unchanged word is still written and
    // still announced.
    skill->m_words[46] = 30;
    ClearEvents();
    // Each pair is an index and a value; the indices 50 and 255 are not checked below because they
    // name no word.
    SendAll({R"({"msg": 88, "skill": 4, "words": [[4, 3], [46, 30], [47, 2], [48, 11], [49, 12], [50, 13], )"
             R"([255, 14], [1, 500]]})"});
    EXPECT_EQ(skill->m_words[4], 3);
    EXPECT_EQ(skill->m_words[47], 2);
    EXPECT_EQ(skill->m_words[48], 11);
    EXPECT_EQ(skill->m_words[49], 12);
    EXPECT_EQ(skill->m_words[1], 500);
    // 46 kept its value and is still announced; 48 and 49 are silent; 50
    // and above are no words.
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnSkillEvent.EnhanceStateChged 4", "OnSkillEvent.ProfecyChged 4",
                                                  "OnSkillEvent.OnExtraLevelChg 4"}));
}

// A script may remove the skill while it hears of one record: the records
// after it find no skill (the address sanitizer sees any use of the freed
// record).
SNpcSkillList* g_removeFrom = nullptr;
// A Lua C function: it removes the skill whose id is its first argument from g_removeFrom and
// returns no values to Lua. g_removeFrom must be set before any script calls it.
int RemoveSkillFromScript(lua_State* L)
{
    g_removeFrom->RemoveSkill(static_cast<uint32_t>(lua_tonumber(L, 1)));
    return 0;
}

TEST_F(SkillMgrTest, SkillWordsStopWhenAScriptRemovesTheSkill)
{
    ASSERT_EQ(me->m_skills.AddSkill(4, 2), 1);
    g_removeFrom = &me->m_skills;
    lua_register(L(), "RemoveSkillFromScript", RemoveSkillFromScript);
    // This definition replaces the handler that records events, so the EnhanceStateChged itself is
    // not listed. The later record [47, 2] raises nothing because the skill is gone by then.
    ASSERT_TRUE(Lua("function OnSkillEvent.EnhanceStateChged(id) RemoveSkillFromScript(id) end"));
    ClearEvents();
    SendAll({R"({"msg": 88, "skill": 4, "words": [[4, 3], [46, 1], [47, 2]]})"});
    EXPECT_EQ(me->m_skills.FindSkill(4), nullptr);
    EXPECT_EQ(Events(), std::vector<std::string>{"OnSkillEvent.RmvSkill 4"});
    // Cleared so that no pointer into this test's fixture outlives the test.
    g_removeFrom = nullptr;
}

TEST_F(SkillMgrTest, SkillWordsStatusAddsAndRemovesTheSkillsUse)
{
    ASSERT_TRUE(Skills({SkillRow({{"skill_attr_act_style", "3"}})}));
    ASSERT_EQ(me->m_skills.AddSkill(1, 1), 1);
    // Adding the skill with status 1 already counts its act style once.
    ASSERT_EQ(me->m_skills.actStyleCounts[3], 1);
    ClearEvents();
    // Two status-2 records count 1 + 1 + 1 = 3, each raising AddSkill.
    SendAll({R"({"msg": 88, "skill": 1, "words": [[0, 2]]})", R"({"msg": 88, "skill": 1, "words": [[0, 2]]})"});
    // Each status record counts, equal value or not.
    EXPECT_EQ(me->m_skills.actStyleCounts[3], 3);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnSkillEvent.AddSkill skill1 1", "OnSkillEvent.AddSkill skill1 1"}));
    ClearEvents();
    // Going back to status 1 takes one count off, 3 - 1 = 2, and raises RmvSkill instead.
    SendAll({R"({"msg": 88, "skill": 1, "words": [[0, 1]]})"});
    EXPECT_EQ(me->m_skills.actStyleCounts[3], 2);
    EXPECT_EQ(me->m_skills.FindSkill(1)->GetStatus(), 1);
    EXPECT_EQ(Events(), std::vector<std::string>{"OnSkillEvent.RmvSkill 1"});
}

TEST_F(SkillMgrTest, SkillWordsForASkillNotOwnedChangeNothing)
{
    // Only other owns skill 4 here, and message 88 changes skills of the avatar alone.
    ASSERT_EQ(other->m_skills.AddSkill(4, 2), 1);
    ClearEvents();
    const std::vector<Bytes> m = skilltest::Encode(
        {R"({"msg": 88, "skill": 4, "words": [[4, 3]]})", R"({"msg": 88, "skill": 4, "cut": 2})",
         R"({"msg": 88, "skill": 4, "words": [[4, 3]], "cut": 7})"});
    EXPECT_EQ(Send(m[0]), 1);
    // A 2-byte message cannot hold the skill id, so Send returns 0; the full message m[0] returns
    // 1 and still changes nothing.
    EXPECT_EQ(Send(m[1]), 0);  // too short for the skill id
    EXPECT_EQ(other->m_skills.FindSkill(4)->m_words[4], 0);
    EXPECT_TRUE(Events().empty());
    // A record cut short is not one.
    ASSERT_EQ(me->m_skills.AddSkill(4, 2), 1);
    ClearEvents();
    EXPECT_EQ(Send(m[2]), 1);
    EXPECT_EQ(me->m_skills.FindSkill(4)->m_words[4], 0);
    EXPECT_TRUE(Events().empty());
}

// ---------------------------------------------------------------- messages 89 and 98

TEST_F(SkillMgrTest, CoolDownMessageShorterThanItsRecordIsRefused)
{
    // The configured cooldown of 1500 ms is what the scripts hear about; it is not what runs.
    ASSERT_TRUE(Skills({SkillRow({{"skill_attr_cooldown", "1500"}})}));
    ASSERT_EQ(me->m_skills.AddSkill(1, 2), 1);
    ClearEvents();
    // A message cut to 7 bytes is refused with 0 and sets no cooldown end.
    EXPECT_EQ(Send(skilltest::Encode({R"({"msg": 89, "skill": 1, "op": 0, "ms": 5000, "cut": 7})"}).at(0)), 0);
    EXPECT_EQ(me->m_skills.FindSkill(1)->m_nCoolDownEnd, 0u);
    EXPECT_TRUE(Events().empty());
    // The server's duration runs; the scripts hear the configured one + 200.
    EXPECT_EQ(Send(skilltest::Encode({R"({"msg": 89, "skill": 1, "op": 0, "ms": 5000})"}).at(0)), 1);
    // Worked through: the server's 5000 ms plus 200 puts the end at kStart + 5200, while the event
    // carries 1500 + 200 = 1700.
    EXPECT_EQ(me->m_skills.FindSkill(1)->m_nCoolDownEnd, worldtest::kStart + 5200);
    EXPECT_EQ(Events(), std::vector<std::string>{"OnSkillEvent.AddSkillCD 1 1700"});
}

TEST_F(SkillMgrTest, SkillPointsAreStoredAndAnnounced)
{
    // Negative points are stored and announced as given, and the last message wins with 12.
    SendAll({R"({"msg": 98, "points": -3})", R"({"msg": 98, "points": 12})"});
    EXPECT_EQ(me->m_skills.GetSkillPoint(), 12);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnSkillEvent.SkillPointChged -3",
                                                  "OnSkillEvent.SkillPointChged 12"}));
}

TEST_F(SkillMgrTest, IdsOutsideTheModuleAnswerZero)
{
    // Every id outside 86 to 98 is refused with 0, even with a body behind it.
    for (uint8_t id : {uint8_t{85}, uint8_t{99}, uint8_t{0}})
        EXPECT_EQ(Send(Bytes{id, 1, 2, 3, 4}), 0) << int{id};
}

// ---------------------------------------------------------------- client message 16

TEST_F(SkillMgrTest, SkillOperationsAre33BytesAsThePeerReadsThem)
{
    // op 1 and op 4 frames carry this position as x, y and z; op 2 and op 5 frames do not.
    me->m_pos = {320, 640, 960};
    EXPECT_EQ(SReqCastSkill(9, -2, 16384, 77, 1, -1), 1);
    // Kind -1 makes value a slot index, sent as the object's server id (21). Extra 0x7FFF0001
    // reads back as 2147418113.
    EXPECT_EQ(SReqCastSkill(9, -1, other->m_nIndex, 0x7FFF0001, 1, 5), 1);
    EXPECT_EQ(SReqSkillOp2(100, -1, 2), 1);
    EXPECT_EQ(SReqCancelSkill(), 1);
    EXPECT_EQ(SReqSkillOp4(200, 3, 4), 1);
    EXPECT_EQ(SReqSkillOp5(-7, 8), 1);
    // Every operation fills a 33-byte frame, however many of its fields it uses.
    for (const std::string& f : connection.frames)
        EXPECT_EQ(f.size(), 33u);
    EXPECT_EQ(skilltest::Decode(connection.frames),
              (std::vector<std::string>{
                  R"({"msg": 16, "op": 1, "skill": 9, "kind": -2, "value": 16384, "extra": 77, "x": 320, "y": 640, "z": 960, "extra_value": -1, "flag": 1})",
                  // A target object travels as its server id.
                  R"({"msg": 16, "op": 1, "skill": 9, "kind": -1, "value": 21, "extra": 2147418113, "x": 320, "y": 640, "z": 960, "extra_value": 5, "flag": 1})",
                  R"({"msg": 16, "op": 2, "heading": 100, "first": -1, "second": 2})",
                  R"({"msg": 16, "op": 3})",
                  R"({"msg": 16, "op": 4, "heading": 200, "first": 3, "second": 4, "x": 320, "y": 640, "z": 960})",
                  R"({"msg": 16, "op": 5, "first": -7, "second": 8})"}));
}

TEST_F(SkillMgrTest, CastsNeedTheAvatarAndATemplateRow)
{
    // Ids 13 and 0 have no template row, so both casts are refused.
    EXPECT_EQ(SReqCastSkill(13, -2, 0, 0, 1, -1), 0);  // no row
    EXPECT_EQ(SReqCastSkill(0, -2, 0, 0, 1, -1), 0);
    player->Id = 0;
    EXPECT_EQ(SReqCastSkill(1, -2, 0, 0, 1, -1), 0);
    EXPECT_EQ(SReqSkillOp4(1, 2, 3), 0);
    player->Id = skilltest::kMeId;
    // A cast at an object needs one in the slot: a free slot or one past
    // the pool names nothing the server knows.
    for (int32_t slot : {other->m_nIndex + 1, -1, 100000})
        EXPECT_EQ(SReqCastSkill(9, -1, slot, 0, 1, -1), 0) << slot;
    // Each refusal above sent nothing, which the empty frame list below checks.
    player->Id = 0;
    EXPECT_EQ(SReqSkillOp5(1, 2), 0);
    player->Id = skilltest::kMeId;
    EXPECT_TRUE(connection.frames.empty());
    // With no server connection even a cancel, which needs no skill, answers 0.
    SSetServerConnection(nullptr);
    EXPECT_EQ(SReqCancelSkill(), 0);
}

// ---------------------------------------------------------------- scratch skills

TEST_F(SkillMgrTest, TheThirtyThirdDescSkillIsTheFirstAgain)
{
    // The first lent scratch skill takes the asked id and status 2.
    SSkill* first = mgr->GetDescSkill(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSkillId(), 1);
    EXPECT_EQ(first->GetStatus(), 2);
    std::vector<SSkill*> lent{first};
    // 1 + i % 12 runs 3 to 12, then 1, 2, 3 and so on. Each call lends, because the set of the 32
    // lent skills holds 32 distinct pointers.
    for (int i = 2; i <= 32; ++i) {
        // Ids without a row lend nothing and do not count.
        EXPECT_EQ(mgr->GetDescSkill(0), nullptr);
        EXPECT_EQ(mgr->GetDescSkill(13), nullptr);
        lent.push_back(mgr->GetDescSkill(static_cast<uint32_t>(1 + i % 12)));
    }
    EXPECT_EQ(std::set<SSkill*>(lent.begin(), lent.end()).size(), 32u);
    // After 32 loans the index has wrapped to 0, so the 33rd call hands back the first skill with
    // its id rewritten to 5.
    EXPECT_EQ(mgr->ScratchIndex(), 0);
    EXPECT_EQ(mgr->GetDescSkill(5), first);
    EXPECT_EQ(first->GetSkillId(), 5);
}

TEST_F(SkillMgrTest, DisplayCopiesTakeTheAvatarsState)
{
    // The second row lets skill 2 exist in the template table so it can be displayed.
    ASSERT_TRUE(Skills({SkillRow({{"skill_attr_max_lv", "10"}}), SkillRow({{"skill_attr_max_lv", "10"}})}));
    // Skill 2 is level 2 of the sub-skill that starts at 1.
    ASSERT_TRUE(Levels({{{"skill_lv1_id", "1"}, {"skill_lv2_id", "2"}}}));
    ASSERT_EQ(me->m_skills.AddSkill(1, 2), 1);
    SSkill* own = me->m_skills.FindSkill(1);
    // Level 4 plus extra level 2 gives the displayed level 6 for skill 2, which shares the
    // avatar's sub-skill 1.
    own->m_nLevel = 4;
    own->m_words[kSkillWordExtraLevel] = 2;
    own->m_words[kSkillWordProficiency] = 33;
    EXPECT_EQ(mgr->GetClientDsplySkillOrgLv(2), 4);
    EXPECT_EQ(mgr->GetClientDsplySkillLv(2), 6);
    // The copy takes the asked level 7 but the avatar's proficiency (33) and extra level (2).
    SSkill* shown = mgr->GetClientDsplySkill(2, 7);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetSkillId(), 2);
    EXPECT_EQ(shown->m_nLevel, 7);
    EXPECT_EQ(shown->m_words[kSkillWordProficiency], 33);
    EXPECT_EQ(shown->GetExtraLv(), 2);
    // The original-level copy drops the extra level to 0.
    SSkill* original = mgr->GetClientDsplyOrgLvSkill(2, 7);
    EXPECT_EQ(original->GetExtraLv(), 0);
    // Without the avatar's skill: level 1 and a bare description.
    me->m_skills.Clear();
    // Without the owned skill, both levels fall back to 1 and the copy carries no proficiency.
    EXPECT_EQ(mgr->GetClientDsplySkillOrgLv(2), 1);
    EXPECT_EQ(mgr->GetClientDsplySkillLv(2), 1);
    EXPECT_EQ(mgr->GetClientDsplySkill(2, 3)->m_words[kSkillWordProficiency], 0);
}

// ---------------------------------------------------------------- table queries

TEST_F(SkillMgrTest, TemplateQueriesAsTheScriptsAsk)
{
    ASSERT_TRUE(Skills({
        SkillRow({{"skill_attr_act_style", "2"}, {"skill_attr_initusable", "1"}, {"skill_attr_learntype", "3"},
                  {"skill_attr_category_1", "12"}, {"skill_attr_def_use_type", "19"},
                  {"skill_attr_original_lv_max", "0"}}),
        SkillRow({{"skill_attr_act_style", "3"}, {"skill_attr_original_lv_max", "8"}, {"skill_attr_learntype", "2"},
                  {"skill_attr_def_use_type", "0"}, {"skill_attr_parent_skill_group", "4"},
                  {"skill_attr_initusable", "0"}}),
        SkillRow({{"skill_attr_act_style", "1"}, {"skill_attr_def_use_type", "5"}, {"skill_attr_initusable", "0"},
                  {"skill_attr_learntype", "0"}, {"skill_attr_original_lv_max", "0"}}),
    }));
    // Skill 4 has no row and answers like an empty one: every flag false, initial status 1, learn
    // type 0. Initial status follows initusable: 1 gives 2 and 0 gives 1.
    struct Case {
        uint32_t id;
        bool life, produce, pray, creature, shortcut, press;
        int32_t initStatus, learnType, originalMax;
    } cases[] = {
        {1, true, false, true, true, true, true, 2, 3, 0},
        {2, true, true, false, false, false, false, 1, 2, 8},
        {3, false, false, false, false, false, false, 1, 0, 0},
        {4, false, false, false, false, false, false, 1, 0, 0},  // no row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("skill " + std::to_string(c.id));
        EXPECT_EQ(mgr->IsLifeSkill(c.id), c.life);
        EXPECT_EQ(mgr->IsProduceSkill(c.id), c.produce);
        EXPECT_EQ(SSkillMgr::IsPraySkill(c.id), c.pray);
        EXPECT_EQ(mgr->IsCreatureSkill(c.id), c.creature);
        EXPECT_EQ(mgr->IsShortcutSkill(c.id), c.shortcut);
        EXPECT_EQ(mgr->NeedPressCast(c.id), c.press);
        EXPECT_EQ(mgr->GetSkillInitStatus(c.id), c.initStatus);
        EXPECT_EQ(mgr->GetSkillLearnType(c.id), c.learnType);
        EXPECT_EQ(mgr->GetLearnOriginalMax(c.id), c.originalMax);
    }
    // Skill 1's learn type is 3, so it matches 3.
    EXPECT_TRUE(mgr->MatchLearnSkill(1, 3));
    EXPECT_FALSE(mgr->IsCate(4, -1));
    // Without the column the initial status is "usable".
    ASSERT_TRUE(Skills({SkillRow()}, {"skill_attr_initusable"}));
    // With the skill_attr_initusable column left out of the table, the answer is 2, as it is for
    // initusable 1.
    EXPECT_EQ(mgr->GetSkillInitStatus(1), 2);
}

// The costs of learning are those of reaching level 1, whatever level the
// table starts the skill at.
TEST_F(SkillMgrTest, LearningCostsAreTheFirstLevelsCosts)
{
    ASSERT_TRUE(Skills({SkillRow({{"skill_attr_lv", "5"}, {"skill_attr_lv_money", "200"}, {"skill_attr_lv_exp", "30"},
                                  {"skill_attr_lv_param_a", "4"}, {"skill_attr_lv_param_b", "6"}})}));
    ASSERT_TRUE(LevelCosts({{{"skill_lv_costmoney", "50"}, {"skill_lv_costexp", "10"}, {"skill_lv_profeciency", "7"},
                             {"skill_lv_costenergyp", "8"}, {"skill_lv_costcontribute", "9"},
                             {"skill_lv_leagueres", "11"}},
                            {{"skill_lv_costmoney", "500"}, {"skill_lv_costexp", "100"}}}));
    struct Case {
        const char* what;
        // A pointer to a member query, called on mgr.get(), lets one loop cover all seven queries.
        // Skill 2 has no row and every query answers 0 for it.
        int32_t (SSkillMgr::*query)(uint32_t);
        int32_t one, none;
    } cases[] = {
        {"money", &SSkillMgr::GetSkillLearnMoney, 100, 0}, {"experience", &SSkillMgr::GetSkillLearnExp, 3, 0},
        {"role level", &SSkillMgr::GetSkillLearnLv, 10, 0}, {"proficiency", &SSkillMgr::GetSkillLearnProfeciency, 7, 0},
        {"energy", &SSkillMgr::GetLearnEnergy, 8, 0},       {"contribution", &SSkillMgr::GetLearnContribute, 9, 0},
        {"league resources", &SSkillMgr::GetLearnLeagueRes, 11, 0},
    };
    for (const Case& c : cases) {
        // Proficiency 7, energy 8, contribution 9 and league resources 11 come straight from the
        // first level-cost row; the 500 and 100 of the second row never show.
        EXPECT_EQ((mgr.get()->*c.query)(1), c.one) << c.what;
        EXPECT_EQ((mgr.get()->*c.query)(2), c.none) << c.what;
    }
}

TEST_F(SkillMgrTest, SameSubSkillThroughTheLevelTable)
{
    ASSERT_TRUE(Levels({{{"skill_lv1_id", "1"}, {"skill_lv2_id", "2"}, {"skill_lv3_id", "3"}},
                        {{"skill_lv1_id", "5"}, {"skill_lv2_id", "6"}}}));
    // Ids in one level-table row are the same sub-skill. 7 matches itself without a row, while
    // equal ids 0 and 4001 do not match.
    struct Case {
        uint32_t a, b;
        bool same;
    } cases[] = {{1, 3, true}, {2, 3, true}, {3, 6, false}, {7, 7, true}, {0, 0, false}, {4001, 4001, false}};
    for (const Case& c : cases)
        EXPECT_EQ(mgr->IsSameSubSkill(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST_F(SkillMgrTest, TalentTexts)
{
    // talent_cond_skill is -3 here, yet GetTalentCondSkillId answers 0 for it.
    Named row = {{"talent_name", "Fury"}, {"talent_icon", "fury.png"}, {"talent_desc", "Rage"},
                 {"talent_lv_max", "5"}, {"talent_cond_skill", "-3"}, {"talent_group_cond", "4"},
                 {"talent_cond_id_1", "2"}, {"talent_cond_lv_1", "3"}, {"talent_desc_detail_2", "second"}};
    ASSERT_TRUE(Talents({row}));
    EXPECT_STREQ(mgr->GetTalentName(1), "Fury");
    EXPECT_STREQ(mgr->GetTalentIcon(1), "fury.png");
    EXPECT_STREQ(mgr->GetTalentIntro(1), "Rage");
    // The description index selects talent_desc_detail_N; index 0 has no text and gives "".
    EXPECT_STREQ(mgr->GetTalentDesc(1, 2), "second");
    EXPECT_STREQ(mgr->GetTalentDesc(1, 0), "");
    EXPECT_EQ(mgr->GetTalentMaxP(1), 5);
    EXPECT_EQ(mgr->GetTalentCondSkillId(1), 0);
    EXPECT_EQ(mgr->GetTalentCondGroupP(1), 4);
    // Index 1 reads talent_cond_id_1 and talent_cond_lv_1.
    EXPECT_EQ(mgr->GetTalentRltCondId(1, 1), 2);
    EXPECT_EQ(mgr->GetTalentRltCondCnt(1, 1), 3);
    // A talent with no row gives an empty string rather than null.
    EXPECT_STREQ(mgr->GetTalentName(2), "");
}

// The group condition of a talent and of every talent its conditions name,
// each counted once: a cycle in the table ends.
TEST_F(SkillMgrTest, TalentGroupConditionFollowsConditionsOnce)
{
    // The lambda builds a row whose condition ids are numbered from talent_cond_id_0.
    auto talent = [](int cond, std::vector<int> next) {
        Named row = {{"talent_group_cond", std::to_string(cond)}};
        for (size_t n = 0; n < next.size(); ++n)
            row["talent_cond_id_" + std::to_string(n)] = std::to_string(next[n]);
        return row;
    };
    ASSERT_TRUE(Talents({
        talent(1, {2, 3}),     // 1 -> 2, 3
        talent(5, {1}),        // 2 -> 1 (a cycle)
        talent(2, {0, 4}),     // 3: the first 0 ends its list, 4 is not followed
        talent(9, {}),         // 4
        talent(3, {5}),        // 5 -> itself
    }));
    // Worked through: talent 1 reaches 2 and 3, and 3 stops at its 0 before 4, so the answer is
    // the max of 1, 5 and 2, which is 5. Talent 2's link back to 1 is not counted twice.
    EXPECT_EQ(SSkillMgr::GetTalentMaxGroupCond(1), 5);
    EXPECT_EQ(SSkillMgr::GetTalentMaxGroupCond(3), 2);
    EXPECT_EQ(SSkillMgr::GetTalentMaxGroupCond(5), 3);
    EXPECT_EQ(SSkillMgr::GetTalentMaxGroupCond(4), 9);
}

TEST_F(SkillMgrTest, TalentsWithoutTheirModuleAreDropped)
{
    // A stub port that records the length of each message it is handed.
    struct Talents final : ISkillTalentsPort {
        std::vector<uint32_t> lengths;
        void OnTalentMsg(const uint8_t*, uint32_t length) override { lengths.push_back(length); }
    } talents;
    Bytes m(617, 0);
    m[0] = kMsgTalents;
    // With no port registered, the message is still accepted (1) but dropped.
    EXPECT_EQ(Send(m), 1);
    SSetSkillTalentsPort(&talents);
    EXPECT_EQ(Send(m), 1);
    // Unregistered before the stack-held stub goes out of scope.
    SSetSkillTalentsPort(nullptr);
    EXPECT_EQ(talents.lengths, std::vector<uint32_t>{617});
}

TEST_F(SkillMgrTest, ResultStringIds)
{
    // Pairs of result code and string id; codes 22 and -1 answer 0.
    const std::pair<int32_t, int32_t> cases[] = {{0, 0},     {1, 44},    {2, 14},    {5, 175},  {11, 571},
                                                 {13, 3102}, {20, 2950}, {21, 2948}, {22, 0},   {-1, 0}};
    for (const auto& [code, id] : cases)
        EXPECT_EQ(SSkillResultStringId(code), id) << code;
}

} // namespace
