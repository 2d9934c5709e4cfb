// A character's skill list: adding and removing with the act-style counts,
// the three cooldown locks across the 32-bit clock's wrap, the events of
// the own player's list, levelling and learning against the player's
// means, the requests read back by the test peer (tools/skill_codec.py),
// the main series and the prayer settings.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/player.h"
#include "sys/clock.h"
#include "tests/logic/skill/skill_list_fixture.h"
#include "world/world_seams.h"

namespace {

using skilltest::Named;
using skilltest::SkillRow;

// Shortcuts over the skill world. Tests change the own avatar's list in place and read the
// connection's recorded frames through the test peer.
class SkillListTest : public skilltest::SkillWorld {
protected:
    // Returned by reference, so the tests below add, remove and edit skills on the avatar's real
    // list, not on a copy.
    SNpcSkillList& list() { return me->m_skills; }
    // An exact-id lookup: it gives nullptr for an id the list does not hold under that id, even
    // one in a held skill's series.
    SSkill* Skill(uint32_t id) { return list().FindSkill(id); }
    // The peer's reading of every frame sent so far, then forgets them.
    std::vector<std::string> Sent()
    {
        // Every frame recorded since the last call goes to the peer together, and each comes back
        // as one JSON line in send order.
        std::vector<std::string> out = skilltest::Decode(connection.frames);
        // Forgetting the frames keeps each call to the frames sent after the previous one.
        connection.frames.clear();
        return out;
    }
    // The default Unix time matches the constant that the user-cooldown cases compare against.
    void SetClock(uint32_t ticks, int64_t unix = 1700000000)
    {
        plat::SetTestClock(ticks, unix);
        // The test clock is set first, then the core is told to read it, so the time the core
        // keeps follows the new ticks and Unix time.
        core->UpdateClock();
    }
};

// ---------------------------------------------------------------- adding and removing

TEST_F(SkillListTest, AddSkillRefusals)
{
    // 300 rows give ids 1 to 300 a table row, so id 257 and 258 are refused only by the list's own
    // rules, and 301 has no row.
    std::vector<Named> rows(300, SkillRow());
    ASSERT_TRUE(Skills(rows));
    // State 1 fills the list with 256 skills; a later test shows that this state raises no script
    // event.
    for (uint32_t id = 1; id <= 256; ++id)
        ASSERT_EQ(list().AddSkill(id, 1), 1) << id;
    // Emptied so the check below shows that refused adds tell the scripts nothing.
    ClearEvents();
    struct Case {
        const char* what;
        uint32_t id;
        int32_t state;
    } cases[] = {
        {"the 257th", 257, 2},
        {"already held", 5, 2},
    };
    // While 256 skills are held, 257 is refused. Id 5 is refused as a duplicate.
    for (const Case& c : cases) {
        EXPECT_EQ(list().AddSkill(c.id, c.state), 0) << c.what;
    }
    // The skill map and the series index both stay at 256, so a refused add leaves no half-made
    // entry in either.
    EXPECT_EQ(list().skills.size(), 256u);
    EXPECT_EQ(list().seriesIndex.size(), 256u);
    EXPECT_TRUE(Events().empty());

    // With one place free, 257 goes in; the limit is on the count held, not on the id.
    list().RemoveSkill(256);
    EXPECT_EQ(list().AddSkill(257, 2), 1);
    const struct {
        const char* what;
        uint32_t id;
        int32_t state;
    } refused[] = {{"state 3", 258, 3}, {"negative state", 258, -1}, {"no row", 301, 2}, {"id 0", 0, 2},
                   {"id past 4000", 4001, 2}, {"already held", 1, 2}};
    // Back to 255 held, so that each refusal below is caused by its own input and not by a full
    // list.
    list().RemoveSkill(257);
    for (const auto& c : refused)
        EXPECT_EQ(list().AddSkill(c.id, c.state), 0) << c.what;
    // 256 - 1 + 1 - 1 = 255; none of the six refusals added anything.
    EXPECT_EQ(list().skills.size(), 255u);
    // The pool's live count equals the list size: a refused add takes no pool record, and a
    // removal gives its record back.
    EXPECT_EQ(g_SkillPool.GetLiveCount(), 255);
}

TEST_F(SkillListTest, AddAndRemoveTellTheOwnPlayersScripts)
{
    // State 2 is usable, so the scripts get "AddSkill". The skill is shown through the fixture's
    // __tostring as "skill1", followed by the state.
    EXPECT_EQ(list().AddSkill(1, 2), 1);
    EXPECT_EQ(list().AddSkill(2, 1), 1);  // known, not usable: no event
    // The removal event is raised even though the add of skill 2 was silent.
    list().RemoveSkill(2);
    list().RemoveSkill(3);  // not held
    // Another object's list adds and removes without telling the scripts, which only hear about
    // the own player's list.
    EXPECT_EQ(other->m_skills.AddSkill(1, 2), 1);
    other->m_skills.RemoveSkill(1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnSkillEvent.AddSkill skill1 1", "OnSkillEvent.RmvSkill 2"}));
    // Only skill 1 on the own avatar still holds a pool record; the other object's record went
    // back on removal.
    EXPECT_EQ(g_SkillPool.GetLiveCount(), 1);
}

TEST_F(SkillListTest, ActStyleCountsFollowInsertionAndErasure)
{
    // Act styles 2, 2, 5, 6 and -1 for ids 1 to 5.
    ASSERT_TRUE(Skills({SkillRow({{"skill_attr_act_style", "2"}}), SkillRow({{"skill_attr_act_style", "2"}}),
                        SkillRow({{"skill_attr_act_style", "5"}}), SkillRow({{"skill_attr_act_style", "6"}}),
                        SkillRow({{"skill_attr_act_style", "-1"}})}));
    for (uint32_t id = 1; id <= 5; ++id)
        ASSERT_EQ(list().AddSkill(id, 1), 1);
    // The array has six counters, for styles 0 to 5. Styles 6 and -1 fall outside it and are
    // counted nowhere, and style 2 is counted twice.
    EXPECT_EQ(std::vector<int32_t>(std::begin(list().actStyleCounts), std::end(list().actStyleCounts)),
              (std::vector<int32_t>{0, 0, 2, 0, 0, 1}));
    // Removing a style-2 skill and the two out-of-range ones changes only counter 2, from 2 to 1.
    list().RemoveSkill(1);
    list().RemoveSkill(4);
    list().RemoveSkill(5);
    EXPECT_EQ(list().actStyleCounts[2], 1);
    EXPECT_EQ(list().actStyleCounts[5], 1);
}

TEST_F(SkillListTest, LookupsBySubSkillAndControlSlot)
{
    // Ids 1 to 3 serve control slot 5 and id 4 serves none.
    ASSERT_TRUE(Skills({SkillRow({{"skill_attr_def_use_type", "5"}}), SkillRow({{"skill_attr_def_use_type", "5"}}),
                        SkillRow({{"skill_attr_def_use_type", "5"}}), SkillRow()}));
    // One level row puts ids 1, 2 and 3 in one series whose first id is 1.
    ASSERT_TRUE(Levels({{{"skill_lv1_id", "1"}, {"skill_lv2_id", "2"}, {"skill_lv3_id", "3"}}}));
    // Skill 1 is held but not usable (state 1). Skill 3 is usable and is stored under its own id.
    ASSERT_EQ(list().AddSkill(1, 1), 1);
    ASSERT_EQ(list().AddSkill(3, 2), 1);
    // A level id finds the skill stored under the series' first id.
    EXPECT_EQ(list().FindSameSubSkill(2), Skill(1));
    // Id 3 is held under its own id, yet the series lookup still returns skill 1, the entry of the
    // series' first id.
    EXPECT_EQ(list().FindSameSubSkill(3), Skill(1));
    EXPECT_EQ(list().FindSkill(2), nullptr);
    // Id 4 is in no level row and id 0 is no id, so neither finds a skill.
    EXPECT_EQ(list().FindSameSubSkill(4), nullptr);
    EXPECT_EQ(list().FindSameSubSkill(0), nullptr);
    // Only a usable skill serves its control slot.
    EXPECT_EQ(list().FindSkillByDefFunc(5), Skill(3));
    // No held skill serves slot 6.
    EXPECT_EQ(list().FindSkillByDefFunc(6), nullptr);
}

// ---------------------------------------------------------------- cooldowns

class SkillCoolDownTest : public SkillListTest {
protected:
    void SetUp() override
    {
        SkillListTest::SetUp();
        // If the base setup failed or skipped the test there is no usable avatar list, so nothing
        // more is set up.
        if (HasFatalFailure() || IsSkipped())
            return;
        // 1 shares the common cooldown; 2 waits for the user cooldown too;
        // 3 neither.
        ASSERT_TRUE(Skills({SkillRow({{"skill_attr_commoncooldown", "1"}, {"skill_attr_cooldown", "1500"}}),
                            SkillRow({{"skill_attr_commoncooldown", "1"}, {"skill_attr_usercd", "2"},
                                      {"skill_attr_cooldown", "800"}}),
                            SkillRow({{"skill_attr_commoncooldown", "0"}, {"skill_attr_cooldown", "300"}})}));
        // The common cooldown of series 0 is 1000 ms.
        ASSERT_TRUE(PlayerSettings("[PlayerCommonVar]\r\nplayer_com_cd_series_0=1000\r\n"));
        // All three are usable, so only the cooldowns decide whether a cast is refused.
        for (uint32_t id = 1; id <= 3; ++id)
            ASSERT_EQ(list().AddSkill(id, 2), 1);
        ClearEvents();
    }
};

// The common cooldown started just before the clock wraps holds every
// skill that shares it until its end past the wrap; the user cooldown holds
// its skills while the core's Unix time is below its end. Without bit 0 of
// the flags neither is asked.
TEST_F(SkillCoolDownTest, TryCastAcrossTheClockWrap)
{
    // 0xFFFFFE00 is 512 ticks before the 32-bit clock wraps.
    const uint32_t start = 0xFFFFFE00u;
    SetClock(start);
    // A duration of 0 leaves skill 1's own end alone but starts the common cooldown of 1000 + 200
    // ticks.
    list().CoolDown(0, Skill(1));
    EXPECT_EQ(list().commonCooldownEnd, start + 1200u);  // 688 after the wrap
    // Each advance adds to the clock reached by the cases before it. Code 2 means the cast was
    // refused by a lock and 0 that it was allowed.
    struct Case {
        uint32_t advance;
        uint32_t skill;
        int32_t flags;
        int32_t code;
    } cases[] = {
        {0, 1, 1, 2},    {0, 2, 1, 2}, {0, 3, 1, 0}, {0, 1, 0, 0},
        {0x1FF, 1, 1, 2},                // 0xFFFFFFFF
        {1, 1, 1, 2},                    // 0 after the wrap
        {687, 1, 1, 2},                  // one before the end
        {1, 1, 1, 0},                    // at the end
        {0, 2, 1, 0},
    };
    // The advances add up: 0x1FF reaches 0xFFFFFFFF, +1 wraps to 0, +687 reaches 687, still
    // locked, and +1 reaches 688, the end, where skills 1 and 2 are free.
    for (const Case& c : cases) {
        plat::AdvanceTestClock(c.advance);
        EXPECT_EQ(list().TryCastSkill(c.skill, -2, 0, 0, c.flags, nullptr), c.code)
            << "at " << plat::TickCount() << " skill " << c.skill << " flags " << c.flags;
    }
    // A skill the list does not hold fails before any cooldown is checked.
    EXPECT_EQ(list().TryCastSkill(9, -2, 0, 0, 1, nullptr), kSkillResultCommonFailed);

    // This is the Unix time that SetClock gave the core at the start of the test.
    const int64_t unix = 1700000000;
    struct UserCase {
        uint32_t end;
        uint32_t skill;
        int32_t flags;
        int32_t code;
    } user[] = {
        {unix + 5, 2, 1, 2}, {unix + 5, 1, 1, 0}, {unix + 5, 2, 0, 0}, {unix, 2, 1, 0}, {unix - 1, 2, 1, 0},
    };
    // By now the common cooldown is over. Only skill 2 has a user cooldown, and it is locked only
    // while the end lies after now: an end of now + 5 locks it, and an end at now or earlier does
    // not. Flags 0 skip the check.
    for (const UserCase& c : user) {
        player->UserCdEnd = c.end;
        EXPECT_EQ(list().TryCastSkill(c.skill, -2, 0, 0, c.flags, nullptr), c.code)
            << "end " << c.end << " skill " << c.skill << " flags " << c.flags;
    }
}

// The scripts are told the configured cooldown + 200 whatever duration ran;
// a duration of 0 leaves the skill's end as it was but still starts the
// common cooldown and raises both events.
TEST_F(SkillCoolDownTest, CoolDownEventsCarryTheConfiguredDuration)
{
    // Traced: a duration of 5000 ends at start + 5200, and -1 uses the configured 1500 + 200.
    // Skill 3's 100 ends at start + 300, yet the event reports its configured 300 + 200 = 500.
    struct Case {
        int32_t ms;
        uint32_t skill;
        uint32_t end;
        std::vector<std::string> events;
    } cases[] = {
        {5000, 1, worldtest::kStart + 5200, {"OnSkillEvent.AddSkillCD 1 1700", "OnSkillEvent.AddCommonCD 1 1400"}},
        {-1, 1, worldtest::kStart + 1700, {"OnSkillEvent.AddSkillCD 1 1700", "OnSkillEvent.AddCommonCD 1 1400"}},
        {0, 1, 0, {"OnSkillEvent.AddSkillCD 1 1700", "OnSkillEvent.AddCommonCD 1 1400"}},
        {100, 3, worldtest::kStart + 300, {"OnSkillEvent.AddSkillCD 3 500"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ms) + " on " + std::to_string(c.skill));
        // Both ends are reset before each case, so every case starts with no cooldown running.
        Skill(c.skill)->m_nCoolDownEnd = 0;
        list().commonCooldownEnd = 0;
        ClearEvents();
        list().CoolDown(c.ms, Skill(c.skill));
        EXPECT_EQ(Skill(c.skill)->m_nCoolDownEnd, c.end);
        EXPECT_EQ(Events(), c.events);
    }
    // Another object's list keeps its cooldowns quietly, and has no common
    // cooldown without a player.
    ASSERT_EQ(other->m_skills.AddSkill(1, 2), 1);
    ClearEvents();
    other->m_skills.CoolDown(-1, other->m_skills.FindSkill(1));
    // The -1 duration still takes the configured 1500 + 200 for this list.
    EXPECT_EQ(other->m_skills.FindSkill(1)->m_nCoolDownEnd, worldtest::kStart + 1700);
    EXPECT_EQ(other->m_skills.commonCooldownEnd, 0u);
    EXPECT_TRUE(Events().empty());
}

TEST_F(SkillCoolDownTest, ClearingAndTheTimeLeft)
{
    // -1 gives configured durations: 1700 for skill 1, 500 for skill 3, and 1200 for the common
    // cooldown that skill 1 starts.
    list().CoolDown(-1, Skill(1));
    list().CoolDown(-1, Skill(3));
    // Skill 3 ignores the common cooldown but its time left includes it.
    EXPECT_EQ(list().GetSkillTotalLeftCD(3), 1200u);
    // Skill 1's own 1700 beats the common 1200. The time left is the larger of the two, not their
    // sum of 2900.
    EXPECT_EQ(list().GetSkillTotalLeftCD(1), 1700u);
    // A skill that is not held has no time left.
    EXPECT_EQ(list().GetSkillTotalLeftCD(7), 0u);
    // 600 ticks on, skill 3's 500 have run out, but skill 1's own and common cooldowns are still
    // running.
    plat::AdvanceTestClock(600);
    ClearEvents();
    list().ClearCoolDown(3);  // ran out
    // Clearing skill 1 also ends the common cooldown it shares, so two events are raised. The
    // cleared skill 3 raised none.
    list().ClearCoolDown(1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnSkillEvent.RmvSkillCD 1", "OnSkillEvent.RmvCommonCD 1"}));
    EXPECT_EQ(Skill(1)->m_nCoolDownEnd, 0u);
    // The common end is set to the current tick, not to 0; a later test shows that other lists
    // keep 0 when no common cooldown has started.
    EXPECT_EQ(list().commonCooldownEnd, plat::TickCount());
    EXPECT_EQ(list().GetSkillTotalLeftCD(1), 0u);
}

TEST_F(SkillCoolDownTest, CoolDownMessageStartsAndClears)
{
    // Op 0 starts the skill's cooldown with the message's ms plus 200: 2000 gives kStart + 2200.
    SendAll({R"({"msg": 89, "skill": 3, "op": 0, "ms": 2000})"});
    EXPECT_EQ(Skill(3)->m_nCoolDownEnd, worldtest::kStart + 2200);
    // Op 2 raises no event. Op 1 clears the end and raises the single RmvSkillCD.
    SendAll({R"({"msg": 89, "skill": 3, "op": 2, "ms": 0})", R"({"msg": 89, "skill": 3, "op": 1, "ms": 0})"});
    EXPECT_EQ(Skill(3)->m_nCoolDownEnd, 0u);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnSkillEvent.AddSkillCD 3 500", "OnSkillEvent.RmvSkillCD 3"}));
}

// ---------------------------------------------------------------- levelling

class SkillLevelTest : public SkillListTest {
protected:
    void SetUp() override
    {
        SkillListTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Skill 1: cap 100; 2: cap 5; 3: learnt by prayer; 4: a life skill;
        // 5 links 1 and 2. Each level costs 100 money, 40 experience, 3
        // proficiency and 7 energy points; level n needs role level n.
        auto row = [](Named extra) {
            Named cells = {{"skill_attr_lv_money", "100"}, {"skill_attr_lv_exp", "100"},
                           {"skill_attr_lv_param_a", "1"}, {"skill_attr_lv_param_b", "0"},
                           {"skill_attr_learntype", "0"}, {"skill_attr_act_style", "0"}};
            for (const auto& [k, v] : extra)
                cells[k] = v;
            return SkillRow(cells);
        };
        // Skill 4's act style 2 makes it the life skill, and skill 5's links end at the 0 in the
        // third cell.
        ASSERT_TRUE(Skills({row({}), row({{"skill_attr_max_lv", "5"}}), row({{"skill_attr_learntype", "3"}}),
                            row({{"skill_attr_act_style", "2"}}),
                            row({{"skill_lv_connecet_0", "1"}, {"skill_lv_connecet_1", "2"},
                                 {"skill_lv_connecet_2", "0"}, {"skill_lv_connecet_3", "4"}})}));
        ASSERT_TRUE(LevelCosts({{{"skill_lv_costmoney", "100"}, {"skill_lv_costexp", "40"},
                                 {"skill_lv_profeciency", "3"}, {"skill_lv_costenergyp", "7"}}}));
        // Role level 150 is above every level the cases need.
        me->m_nLevel = 150;
        // 60 money plus 40 bound money is exactly the 100 one level costs. Experience and energy
        // also match the cost exactly, so any shortfall of one fails.
        player->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 60);
        player->GetItemList().SetBoxBindMoney(SPlayerItemList::kBagBox, 40);
        player->Exp = 40;
        player->Attr[kAttrEnergy] = 7;
        for (uint32_t id = 1; id <= 5; ++id)
            ASSERT_EQ(list().AddSkill(id, 2), 1);
        ClearEvents();
    }
};

// The next level must lie within 100 and the skill's cap and be open to the
// owner's level, and the skill must be usable; every cost is paid here.
TEST_F(SkillLevelTest, LevelUpConditions)
{
    struct Case {
        const char* what;
        uint32_t skill;
        int32_t level;
        int32_t state;
        int32_t ownerLevel;
        int32_t ok;
    } cases[] = {
        {"99 to 100", 1, 99, 2, 150, 1},
        {"past 100", 1, 100, 2, 150, 0},
        {"4 to the cap 5", 2, 4, 2, 150, 1},
        {"past the cap", 2, 5, 2, 150, 0},
        {"role level reached", 1, 9, 2, 10, 1},
        {"role level short", 1, 10, 2, 10, 0},
        {"not usable", 1, 3, 1, 150, 0},
    };
    // The three checks must agree in every case. A successful level-up sends exactly one request,
    // and a refused one sends none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The level and status are set straight on the skill, so no extra add or event is
        // involved.
        Skill(c.skill)->m_nLevel = c.level;
        Skill(c.skill)->m_words[kSkillWordStatus] = c.state;
        me->m_nLevel = c.ownerLevel;
        EXPECT_EQ(list().ChkLevelUpCond(c.skill), c.ok);
        EXPECT_EQ(list().CanLevelUpSkill(c.skill, 0), c.ok);
        EXPECT_EQ(list().LevelUpSkill(c.skill, 0, 1), c.ok);
        EXPECT_EQ(connection.frames.size(), static_cast<size_t>(c.ok));
        connection.frames.clear();
    }
    // Another object's list never levels.
    ASSERT_EQ(other->m_skills.AddSkill(1, 2), 1);
    // The other object's list refuses even the condition check; the means belong to the own player
    // only.
    EXPECT_EQ(other->m_skills.ChkLevelUpCond(1), 0);
    EXPECT_EQ(other->m_skills.LevelUpSkill(1, 0, 1), 0);
}

TEST_F(SkillLevelTest, CostsAgainstThePlayersMeans)
{
    struct Case {
        const char* what;
        uint32_t skill;
        int32_t costType;
        int32_t money, bound;
        uint64_t exp;
        int32_t energy, proficiency;
        int32_t ok;
    } cases[] = {
        {"all paid", 1, 0, 60, 40, 40, 0, 0, 1},
        {"money with bound money short", 1, 0, 60, 39, 40, 0, 0, 0},
        {"experience short", 1, 0, 100, 0, 39, 0, 0, 0},
        {"prayer skill pays from money alone", 3, 0, 60, 40, 40, 0, 0, 0},
        {"prayer skill with the money", 3, 0, 100, 0, 40, 0, 0, 1},
        {"energy", 1, 2, 100, 0, 0, 7, 0, 1},
        {"energy short", 1, 2, 100, 0, 0, 6, 0, 0},
        {"proficiency of a life skill", 4, 1, 100, 0, 0, 0, 3, 1},
        {"proficiency short", 4, 1, 100, 0, 0, 0, 2, 0},
        {"proficiency of another skill", 1, 1, 100, 0, 0, 0, 3, 0},
        {"unknown cost type", 1, 3, 100, 0, 1000, 100, 100, 0},
    };
    // Cost type 0 takes money, counting bound money, plus experience; 60 + 39 = 99 falls short of
    // 100. A prayer skill counts money alone. Type 2 takes energy, and type 1 takes proficiency
    // from a life skill only. Type 3 is refused even with plenty of means.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, c.money);
        player->GetItemList().SetBoxBindMoney(SPlayerItemList::kBagBox, c.bound);
        player->Exp = c.exp;
        player->Attr[kAttrEnergy] = c.energy;
        // Proficiency is read from the skill's own word, not from the player.
        Skill(c.skill)->m_words[kSkillWordProficiency] = c.proficiency;
        EXPECT_EQ(list().CanLevelUpSkill(c.skill, c.costType), c.ok);
    }
}

TEST_F(SkillLevelTest, LevelUpRequestIsByteExact)
{
    const uint32_t times = 3;
    // The means cover one level's cost, yet three times are accepted, and the request carries
    // times 3.
    ASSERT_EQ(list().LevelUpSkill(1, 0, times), 1);
    // Skill 200 has no row and cost type -1 is no cost type, yet the frame is sent, since this
    // call checks nothing.
    EXPECT_EQ(list().SendReqSkillLevelUp(200, -1, 0), 1);  // sent unchecked
    EXPECT_EQ(connection.frames,
              skilltest::EncodeRequests({R"({"request": "SkillLvUp", "skill": 1, "cost_type": 0, "times": 3})",
                                         R"({"request": "SkillLvUp", "skill": 200, "cost_type": -1, "times": 0})"}));
    // Refused: nothing sent, nothing shown.
    player->Exp = 0;
    ClearEvents();
    EXPECT_EQ(list().LevelUpSkill(1, 0, 1), 0);
    EXPECT_EQ(connection.frames.size(), 2u);
    EXPECT_TRUE(Events().empty());
}

TEST_F(SkillLevelTest, ProcessLevelUpRaisesTheLinkedSkills)
{
    Skill(5)->m_nLevel = 6;
    Skill(2)->m_nLevel = 1;
    // Skill 5 goes from 6 to 7. The linked skills are set to 7, not raised by one: skill 2 jumps
    // from 1 to 7.
    list().ProcessSkillLevelUp(5);
    // The links end at the first 0: skill 4 keeps its level.
    EXPECT_EQ(Skill(5)->m_nLevel, 7);
    EXPECT_EQ(Skill(1)->m_nLevel, 7);
    EXPECT_EQ(Skill(2)->m_nLevel, 7);
    EXPECT_EQ(Skill(4)->m_nLevel, 1);
    // An id that is not held changes nothing and raises no event.
    list().ProcessSkillLevelUp(9);
    EXPECT_EQ(Events(), std::vector<std::string>{"OnSkillEvent.LvUpSkill 5"});
}

TEST_F(SkillLevelTest, EnhanceRequests)
{
    ASSERT_TRUE(Skills({SkillRow({{"skill_attr_enhance_main", "1"}}), SkillRow({{"skill_attr_enhance_main", "0"}})}));
    // The five skills of the setup were added against the old table, so the list is emptied before
    // the two new rows are used.
    me->m_skills.Clear();
    ASSERT_EQ(list().AddSkill(1, 2), 1);
    ASSERT_EQ(list().AddSkill(2, 2), 1);
    // Mask 0x4 marks enhance index 2 as taken.
    Skill(1)->m_words[kSkillWordEnhanceMask] = 0x4;
    struct Case {
        const char* what;
        int32_t points;
        uint32_t skill;
        int32_t index;
        bool sent;
    } cases[] = {
        {"free slot", 1, 1, 0, true},        {"slot taken", 1, 1, 2, false}, {"index 7 untested", 1, 1, 7, true},
        {"no skill points", 0, 1, 0, false}, {"not a main skill", 1, 2, 0, false},
        {"not owned", 1, 3, 0, false},
    };
    std::vector<std::string> expected;
    // A request goes out only with skill points above 0, for an owned main skill whose index bit
    // in the mask is clear. Bit 7 of 0x4 is clear, so index 7 is sent.
    for (const Case& c : cases) {
        list().skillPoints = c.points;
        list().ReqEnhance(c.skill, c.index);
        if (c.sent)
            expected.push_back(R"({"request": "SkillEnhce", "skill": )" + std::to_string(c.skill) +
                               R"(, "index": )" + std::to_string(c.index) + "}");
    }
    EXPECT_EQ(Sent(), expected);
}

// ---------------------------------------------------------------- main series

TEST_F(SkillListTest, MainSeriesIteration)
{
    // Skill 3 names a parent skill group, which keeps it out of the series listing.
    ASSERT_TRUE(Skills({SkillRow(), SkillRow(), SkillRow({{"skill_attr_parent_skill_group", "3"}}), SkillRow(),
                        SkillRow()}));
    ASSERT_TRUE(MainSeries({{{"mainseries_name", "Blade"}, {"mainseries_icon", "blade.png"},
                             {"mainseries_subskill_0", "1"}, {"mainseries_subskill_1", "2"},
                             {"mainseries_subskill_2", "3"}, {"mainseries_subskill_3", "4"},
                             {"mainseries_subskill_4", "5"}}}));
    // Profession 0 with series 0 leads to main series 1.
    ASSERT_TRUE(ProfSeries({{{"prof_main_prof", "0"}, {"prof_main_series", "0"}, {"prof_main_mainseries_0", "1"}}}));
    ASSERT_EQ(list().AddSkill(1, 2), 1);
    ASSERT_EQ(list().AddSkill(3, 2), 1);  // a child skill: not listed
    ASSERT_EQ(list().AddSkill(4, 1), 1);  // not usable
    ASSERT_EQ(list().AddSkill(5, 2), 1);
    EXPECT_EQ(list().GetMainSeriesNum(), 1);
    EXPECT_EQ(list().GetMainSeriesId(0), 1);
    // The count is that of the series' table row, five ids, whichever of them are held.
    EXPECT_EQ(list().GetMainSeriesSkillCnt(1), 5);
    EXPECT_EQ(list().GetMainSeriesSkill(1, 4), 5);
    EXPECT_STREQ(list().GetMainSeriesName(1), "Blade");
    EXPECT_STREQ(list().GetMainSeriesIcon(1), "blade.png");
    // The other object's list answers with an empty name, not with the series' name.
    EXPECT_STREQ(other->m_skills.GetMainSeriesName(1), "");

    auto walk = [this](int32_t skip) {
        std::vector<int32_t> ids;
        list().BeginInteratorMainSeries(1, skip);
        while (SSkill* s = list().NextInteratorMainSeries())
            ids.push_back(s->GetSkillId());
        return ids;
    };
    // Skill 2 is not held, 3 is a child and 4 is not usable, so only 1 and 5 are walked.
    EXPECT_EQ(walk(0), (std::vector<int32_t>{1, 5}));
    // Skipping counts every owned skill of the series passed.
    EXPECT_EQ(walk(1), std::vector<int32_t>{5});
    // A skip of 3 passes the owned skills 1, 3 and 4, leaving 5. A skip of 4 passes 5 as well.
    EXPECT_EQ(walk(3), std::vector<int32_t>{5});
    EXPECT_TRUE(walk(4).empty());
    // A fresh list has no cursor.
    list().Reset(list().owner);
    // Reset drops the cursor, so a walk cannot go on without a new Begin call.
    EXPECT_EQ(list().NextInteratorMainSeries(), nullptr);
}

// ---------------------------------------------------------------- prayer

class SkillPrayerTest : public SkillListTest {
protected:
    void SetUp() override
    {
        SkillListTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Ids 1 to 5 are learnt by prayer and id 6 is not.
        std::vector<Named> rows(6, SkillRow({{"skill_attr_learntype", "3"}}));
        rows[5] = SkillRow({{"skill_attr_learntype", "0"}});
        ASSERT_TRUE(Skills(rows));
        ASSERT_TRUE(PlayerSettings("[PlayerCommonVar]\r\nplayer_pray_setting_chg_cost=25\r\n"));
        // The prayer currently allows skills 2 and 4; each setting that differs from this costs
        // 25.
        player->GetPrayer().ChgSkillPrayable(2, 1);
        player->GetPrayer().ChgSkillPrayable(4, 1);
        player->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 1000);
    }
};

TEST_F(SkillPrayerTest, CostCountsTheChanges)
{
    list().BeginResetSkillLearn();
    list().ChgSkillLearn(1, 1);  // a change
    list().ChgSkillLearn(2, 1);  // already allowed
    list().ChgSkillLearn(3, 0);  // 0 never costs
    list().ChgSkillLearn(4, 0);
    list().ChgSkillLearn(5, 2);  // differs from "allowed or not"
    // 50 = 2 × 25: the changes of skill 1 and skill 5 count, and the two zeros do not, even for
    // skill 4, which is allowed now.
    EXPECT_EQ(list().CalcCurPrayCost(), 50);
    // Only a prayer skill that the prayer allows may be learnt by energy.
    EXPECT_EQ(list().CanEnergyLearn(2), 1);
    EXPECT_EQ(list().CanEnergyLearn(1), 0);
    EXPECT_EQ(list().CanEnergyLearn(6), 0);  // not learnt by prayer
    EXPECT_EQ(other->m_skills.CalcCurPrayCost(), 0);
}

// Pairs in id order for every setting that differs from what the prayer
// allows now; an empty table when none does. The settings are emptied.
TEST_F(SkillPrayerTest, SetPrayIsByteExact)
{
    list().ChgSkillLearn(4, 0);
    list().ChgSkillLearn(1, 1);
    list().ChgSkillLearn(2, 1);
    // Skill 4 set to 0 and skill 1 set to 1 differ from what the prayer allows, and skill 2 does
    // not. The pairs go out sorted by id, [1,1] then [4,0].
    list().EndResetSkillLearn();
    EXPECT_TRUE(list().prayerSettings.empty());
    // Skill 2 matches what the prayer allows, so the table sent is empty.
    list().ChgSkillLearn(2, 1);
    list().EndResetSkillLearn();
    // With no settings at all, an empty table is still sent.
    list().EndResetSkillLearn();
    EXPECT_EQ(connection.frames,
              skilltest::EncodeRequests({R"({"request": "SetPray", "pairs": [[1, 1], [4, 0]]})",
                                         R"({"request": "SetPray", "pairs": []})",
                                         R"({"request": "SetPray", "pairs": []})"}));
}

TEST_F(SkillPrayerTest, RefusedWithoutTheMoneyOrTheLeague)
{
    // 24 money is one short of a single change's 25.
    player->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 24);
    list().ChgSkillLearn(1, 1);
    list().EndResetSkillLearn();
    // The refused setting is kept, not emptied.
    EXPECT_EQ(list().prayerSettings.size(), 1u);
    // The league's prayer without a league: nothing is sent.
    player->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 1000);
    list().OpenLearnPraySetting(1);
    // In the league's prayer with no league port set, End sends nothing, and the setting kept
    // above is not sent either.
    list().EndResetSkillLearn();
    EXPECT_TRUE(connection.frames.empty());
    // The league's series limit is 0 without a league; the own prayer's is 1.
    EXPECT_EQ(list().GetCurPraySkillSeriresMxCnt(0), 0);
    list().OpenLearnPraySetting(0);
    EXPECT_EQ(list().GetCurPraySkillSeriresMxCnt(0), 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnPlayerEvent.OpenPraySetting 1", "OnPlayerEvent.OpenPraySetting 0"}));
}

// The league's answers through its port: contribution and resources pay,
// the league's skill level caps, its prayer and funds decide.
TEST_F(SkillLevelTest, LeagueModeThroughTheLeague)
{
    struct League final : ISkillLeaguePort {
        int32_t contribute = 0, level = 0, res = 0, funds = 0;
        bool power = false;
        bool HasLeague() override { return true; }
        int32_t GetCurContribute() override { return contribute; }
        int32_t GetLeagueSkillLv(uint32_t) override { return level; }
        // Only power 64 is granted, and only when the test sets power.
        bool HavePower(int32_t p) override { return power && p == 64; }
        bool GetRecord(int32_t* skillRes, int32_t* prayFunds, int32_t* limit) override
        {
            *skillRes = res, *prayFunds = funds, *limit = 3;
            return true;
        }
        bool IsSkillCanPray(uint32_t id) override { return id == 3; }
    } league;
    // The league is a local object, so the port is cleared again at the end of the test.
    SSetSkillLeaguePort(&league);
    // Opening learning with these values enters league mode and tells the scripts the four values.
    list().OpenLearnSkill(4, 5, 1, 6);
    EXPECT_EQ(list().IsLeagueMode(), 1);
    Skill(1)->m_nLevel = 3;
    league.level = 3;
    // The next level, 4, must not pass the league's skill level: 3 refuses it and 4 allows it.
    EXPECT_EQ(list().ChkLevelUpCond(1), 0);  // the league's level caps
    league.level = 4;
    EXPECT_EQ(list().ChkLevelUpCond(1), 1);
    EXPECT_EQ(list().GetCurPraySkillSeriresMxCnt(0), 3);
    // Skill 3 may be learnt by energy because the league's prayer allows it.
    EXPECT_EQ(list().CanEnergyLearn(3), 1);
    SSetSkillLeaguePort(nullptr);
    EXPECT_EQ(Events(), std::vector<std::string>{"OnSkillEvent.OpenLearn 4 5 1 6"});
}

} // namespace

namespace {

// The player control asks the avatar's skill list and sends through the
// skill module.
TEST_F(SkillListTest, PlayerControlSeamsAnswerFromTheAvatarsList)
{
    ASSERT_TRUE(Skills({SkillRow({{"skill_attr_def_use_type", "7"}, {"skill_attr_dirsensitive", "1"}}), SkillRow()}));
    ASSERT_TRUE(Levels({{{"skill_lv1_id", "1"}, {"skill_lv2_id", "2"}}}));
    ASSERT_EQ(list().AddSkill(1, 2), 1);
    // The seams find the avatar through the player's id; with id 0 every answer below falls back.
    SWorldCtrlNpcs seams;
    EXPECT_TRUE(seams.HasSkill(1));
    EXPECT_FALSE(seams.HasSkill(2));
    // The steering reads the direction sensitivity from the avatar's own skill.
    EXPECT_EQ(seams.SkillDirSensitive(1), 1);
    EXPECT_EQ(seams.SkillDirSensitive(2), -1);
    // Id 2 is not held, but it shares a level row with held skill 1, so the seam answers 1.
    EXPECT_EQ(seams.FindSameSubSkill(2), 1u);
    EXPECT_EQ(seams.FindSkillByDefFunc(7), 1u);
    // Held skill 1 gives 2, and an unheld id gives 0.
    EXPECT_EQ(seams.GetSkillKind(1), 2);
    EXPECT_EQ(seams.GetSkillKind(2), 0);
    SCastCheckOut out;
    out.flags = 5;
    // The unheld id fails the cast check, and the flags put in beforehand are reset to 0.
    EXPECT_EQ(seams.TryCastSkill(2, -2, 0, 0, 1, &out), kSkillResultCommonFailed);
    EXPECT_EQ(out.flags, 0u);
    // Op 2 carries the three values as heading, first and second, and the cancel request is op 3
    // with no fields.
    const int32_t heading[3] = {100, 1, 2};
    seams.ReqSkillOp2(heading);
    seams.ReqCancelSkill();
    EXPECT_EQ(skilltest::Decode(connection.frames),
              (std::vector<std::string>{R"({"msg": 16, "op": 2, "heading": 100, "first": 1, "second": 2})",
                                        R"({"msg": 16, "op": 3})"}));
    // With no avatar, the seams refuse even skill 1, which is still held.
    player->Id = 0;  // no avatar
    EXPECT_FALSE(seams.HasSkill(1));
    EXPECT_EQ(seams.SkillDirSensitive(1), -1);
    EXPECT_EQ(seams.TryCastSkill(1, -2, 0, 0, 1, nullptr), kSkillResultCommonFailed);
    // The id is restored, so teardown finds the avatar as the setup left it.
    player->Id = skilltest::kMeId;
}

} // namespace

namespace {

// What the own player may learn: a skill of one of its profession's main
// series, not given by a talent, at most one skill of each life act style,
// prayer skills as the prayer allows, and level 1 open to the role's level.
TEST_F(SkillListTest, LearnableSkills)
{
    auto row = [](const char* style, const char* learn, const char* talent) {
        return SkillRow({{"skill_attr_act_style", style}, {"skill_attr_learntype", learn},
                         {"skill_attr_talent_req", talent}, {"skill_attr_lv_param_a", "0"},
                         {"skill_attr_lv_param_b", "10"}});
    };
    // Id 2 and id 7 share the life act style 2, id 3 is learnt by prayer, and id 4 needs a talent.
    ASSERT_TRUE(Skills({row("0", "0", "0"), row("2", "0", "0"), row("5", "3", "0"), row("0", "0", "1"),
                        row("0", "0", "0"), row("0", "0", "0"), row("2", "0", "0")}));
    // Main series 1 holds ids 1, 2, 3, 4 and 7, and main series 2 holds id 5. Id 6 is in neither.
    ASSERT_TRUE(MainSeries({{{"mainseries_subskill_0", "1"}, {"mainseries_subskill_1", "2"},
                             {"mainseries_subskill_2", "3"}, {"mainseries_subskill_3", "4"},
                             {"mainseries_subskill_4", "7"}},
                            {{"mainseries_subskill_0", "5"}}}));
    ASSERT_TRUE(ProfSeries({{{"prof_main_prof", "0"}, {"prof_main_series", "0"}, {"prof_main_mainseries_0", "1"}}}));
    me->m_nLevel = 10;
    struct Case {
        const char* what;
        uint32_t id;
        int32_t learnable;
    } cases[] = {
        {"a skill of the profession's series", 1, 1}, {"the first life skill of its style", 2, 1},
        {"a prayer skill the prayer refuses", 3, 0},  {"a talent's skill", 4, 0},
        {"another series", 5, 0},                     {"in no series", 6, 0},
        {"no row", 8, 0},
    };
    // For skills not held, the level-up check with cost type 0 gives the same answer as the
    // learnability check.
    for (const Case& c : cases) {
        EXPECT_EQ(list().IsLearnable(c.id), c.learnable) << c.what;
        EXPECT_EQ(list().CanLevelUpSkill(c.id, 0), c.learnable) << c.what;
    }
    // Once the prayer allows skill 3, it becomes learnable.
    player->GetPrayer().ChgSkillPrayable(3, 1);
    EXPECT_EQ(list().IsLearnable(3), 1);
    ASSERT_EQ(list().AddSkill(7, 2), 1);
    // Holding 7, which also has style 2, makes 2 unlearnable, because one life skill of a style is
    // the most allowed.
    EXPECT_EQ(list().IsLearnable(2), 0);  // one life skill of style 2 is held
    // Level 1 needs role level 10.
    EXPECT_EQ(list().CanLearnFirstLevel(1), 1);
    // Learning skill 1 sends the one level-up request checked at the end of the test.
    EXPECT_EQ(list().LevelUpSkill(1, 0, 1), 1);
    me->m_nLevel = 9;
    // At role level 9 the first level is closed, and the level-up is refused without a frame.
    EXPECT_EQ(list().CanLearnFirstLevel(1), 0);
    EXPECT_EQ(list().LevelUpSkill(1, 0, 1), 0);
    me->m_nLevel = 10;
    // Another series value of the profession, or another object.
    player->Attr[kAttrSeries] = 1;
    EXPECT_EQ(list().IsLearnable(1), 0);
    player->Attr[kAttrSeries] = 0;
    EXPECT_EQ(other->m_skills.IsLearnable(1), 0);
    EXPECT_EQ(Sent(), std::vector<std::string>{R"({"request": "SkillLvUp", "skill": 1, "cost_type": 0, "times": 1})"});
}

TEST_F(SkillListTest, RemovalRequestOfThePlayersAvatarOnly)
{
    // Skill 5 is not held, yet the request goes out. The other object's request for skill 6 sends
    // nothing.
    list().ReqRmvSkill(5);
    other->m_skills.ReqRmvSkill(6);
    EXPECT_EQ(Sent(), std::vector<std::string>{R"({"request": "ReqRmvSkill", "skill": 5})"});
}

TEST_F(SkillListTest, CurrentlyLearnable)
{
    ASSERT_TRUE(Skills({SkillRow({{"skill_attr_initusable", "1"}}), SkillRow({{"skill_attr_initusable", "0"}}),
                        SkillRow({{"skill_attr_initusable", "1"}})}));
    ASSERT_EQ(list().AddSkill(1, 2), 1);
    ASSERT_EQ(list().AddSkill(2, 1), 1);
    // Held skill 1 is usable, held skill 2 is not, id 3 is not held and its row has initusable 1,
    // and id 4 has no row.
    const std::pair<uint32_t, int32_t> cases[] = {{1, 1}, {2, 0}, {3, 1}, {4, 0}};
    for (const auto& [id, learnable] : cases)
        EXPECT_EQ(list().IsCurCanLearn(id), learnable) << id;
}

} // namespace
