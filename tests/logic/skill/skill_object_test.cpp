// The skill object: taking records from the pool, its getters with and
// without a row or column, cooldown and cost arithmetic, extra levels,
// enhancements and the cut-in test.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "skill/skill.h"
#include "skill/skill_check.h"
#include "sys/clock.h"
#include "tests/logic/skill/skill_fixture.h"

namespace {

using skilltest::Row;
using skilltest::SkillRow;

class SkillObjectTest : public skilltest::SkillPosWorld {
protected:
    // The skill rows given by column name, leaving out the named columns.
    void SkillsWithout(const std::vector<Row>& rows, const std::set<std::string>& without)
    {
        // The schema lists columns in enum order, so a column id indexes it directly to get the
        // name that the name-keyed install expects.
        const auto& cols = gSkillTemplateSetCreator.GetSchema().columns;
        std::vector<mapobj::Named> named;
        for (const Row& row : rows) {
            mapobj::Named n;
            for (const auto& [column, cell] : row)
                n[cols[static_cast<size_t>(column)].name] = cell;
            named.push_back(n);
        }
        // The columns in the without-set are left out of the installed table, so the getters take
        // their fallback path for a missing column rather than reading a cell.
        ASSERT_TRUE(tables.InstallTab(skilltest::kSkillSlot, gSkillTemplateSetCreator, named, without));
    }
};

TEST_F(SkillObjectTest, NewSkillTakesUsableIdsOnly)
{
    // Row 1 carries a few attribute cells to check that they reach the record's words and original
    // level; row 2 is a default row, which makes 2 the last valid id.
    Skills({SkillRow({{kSkillAttrChgDirFlag, "3"}, {kSkillAttrInterruptCond, "9"}, {kSkillAttrLv, "4"}}),
            SkillRow()});
    // Each case asks for one id and status: ids count from 1 up to the row count, and only the
    // usable and inactive statuses give a record.
    const struct {
        const char* what;
        uint32_t id;
        int32_t status;
        bool made;
    } cases[] = {
        {"first row", 1, kSkillStatusUsable, true},
        {"last row, inactive", 2, kSkillStatusInactive, true},
        {"id 0", 0, kSkillStatusUsable, false},
        {"past the last row", 3, kSkillStatusUsable, false},
        {"status 3", 1, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SSkill* s = NewSkill(c.id, c.status);
        EXPECT_EQ(s != nullptr, c.made);
        if (s != nullptr) {
            EXPECT_EQ(s->GetSkillId(), static_cast<int32_t>(c.id));
            EXPECT_EQ(s->GetStatus(), c.status);
            // A fresh record has no cooldown end, and -1 in both the cast-action override and the
            // type-9 value, meaning no enhancement has set them.
            EXPECT_EQ(s->m_nCoolDownEnd, 0u);
            EXPECT_EQ(s->m_nCastActOverride, -1);
            EXPECT_EQ(s->m_nType9Value, -1);
        }
    }
    SSkill* first = NewSkill(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_words[kSkillWordChgDirFlag], 3);
    EXPECT_EQ(first->m_words[kSkillWordInterruptCond], 9);
    EXPECT_EQ(first->GetOriginalLv(), 4);
    // Creating records must not grow the pool past its fixed capacity.
    EXPECT_EQ(g_SkillPool.GetCapacity(), kSkillPoolCapacity);
}

TEST_F(SkillObjectTest, RecordsComeBackToThePool)
{
    Skills({SkillRow()});
    // The pool may not exist before the first allocation, so its live count is taken as 0 then.
    const int32_t before = g_SkillPool.IsCreated() ? g_SkillPool.GetLiveCount() : 0;
    SSkill* s = SNewSkill(1, kSkillStatusUsable);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g_SkillPool.GetLiveCount(), before + 1);
    SFreeSkill(s);
    EXPECT_EQ(g_SkillPool.GetLiveCount(), before);
    // Freeing a null pointer is part of the contract: it must not touch the live count or fail.
    SFreeSkill(nullptr);
}

// A missing column answers its own value, a skill without a row another.
TEST_F(SkillObjectTest, GettersWithoutRowOrColumn)
{
    // These nine columns are dropped from the schema so each getter below reads its missing-column
    // fallback on s, while noRow reads its no-row fallback.
    SkillsWithout({SkillRow()}, {"skill_attr_canturncast", "skill_attr_dirsensitive", "skill_attr_castspeed",
                                 "skill_special_flag", "skill_attr_canmovecast", "skill_attr_filter_type",
                                 "skill_attr_enhance_max_num", "skill_attr_enhance_2_cost", "skill_insect_lv"});
    SSkill* s = NewSkill(1);
    ASSERT_NE(s, nullptr);
    // Id 77 has no row in the one-row table, so noRow is a record with no row, set up by hand
    // without the pool.
    SSkill noRow;
    noRow.Init(77, kSkillStatusUsable);

    EXPECT_TRUE(s->CanTurnCast());
    EXPECT_FALSE(noRow.CanTurnCast());
    EXPECT_EQ(s->GetDirSensitive(), -1);
    EXPECT_EQ(noRow.GetDirSensitive(), 0);
    EXPECT_EQ(s->GetCastSpeed(), -1);
    EXPECT_TRUE(s->CanNoFightUse());
    EXPECT_FALSE(noRow.CanNoFightUse());
    EXPECT_FALSE(s->CanUiDragout()) << "every flag bit counts as set";
    EXPECT_TRUE(s->CanMoveCast());
    EXPECT_FALSE(s->IsSphereRange());
    EXPECT_EQ(s->GetMaxEnhanceCount(), 7);
    // A missing slot-cost column gives cost 1 with a row but 0 without one, matching the row-less
    // enhancement cost.
    EXPECT_EQ(s->GetEnhanceCost(2), 1);
    EXPECT_EQ(noRow.GetEnhanceCost(2), 0);
    EXPECT_EQ(s->GetInsectLv(), -1);
    EXPECT_EQ(noRow.GetStyle(), -1);
    EXPECT_EQ(noRow.GetName(), "");
    EXPECT_EQ(s->GetName(), "slash");
    EXPECT_EQ(noRow.GetLevel(), -1) << "the level row of a skill without a row reads -1";
    // Weapon bits: clear means the weapon is not accepted.
    EXPECT_FALSE(noRow.IsNeedWeapon(1));
}

TEST_F(SkillObjectTest, EnhancementCostsAndCounts)
{
    // Slot costs 0 and -4 both read as 1 below, so a value under 1 is raised to 1, while 250
    // passes through unchanged.
    Skills({SkillRow({{SSkillEnhanceSlotColumn(0, 3), "0"},
                      {SSkillEnhanceSlotColumn(1, 3), "-4"},
                      {SSkillEnhanceSlotColumn(2, 3), "250"},
                      {kSkillAttrEnhanceMaxNum, "9"}})});
    SSkill* s = NewSkill(1);
    ASSERT_NE(s, nullptr);
    const struct {
        int32_t n;
        int32_t cost;
    } cases[] = {{0, 1}, {1, 1}, {2, 250}, {7, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(s->GetEnhanceCost(c.n), c.cost) << c.n;
    EXPECT_EQ(s->GetMaxEnhanceCount(), 7) << "9 is outside 0..7";
    // 0x1C5 sets bits 0, 2, 6, 7 and 8; with the maximum count of 7, only slots 0 to 6 are
    // counted.
    s->m_words[kSkillWordEnhanceMask] = 0x1C5;
    EXPECT_EQ(s->GetEnhancedCount(), 3) << "bits 0, 2 and 6 count; 7 and 8 do not";
    EXPECT_TRUE(s->IsEnhanced(6));
    EXPECT_FALSE(s->IsEnhanced(7));
}

TEST_F(SkillObjectTest, CooldownFallsWithLevelButNeverBelowZero)
{
    const struct {
        const char* what;
        int32_t level, extraLevel, extraCd;
        const char* param;
        int32_t cd;
    } cases[] = {
        {"level 1 ignores the parameter", 1, 0, 0, "500", 3000},
        {"level 3", 3, 0, 0, "500", 2000},
        {"extra levels count", 2, 1, 0, "500", 2000},
        {"extra cooldown added first", 3, 0, 1000, "500", 3000},
        {"a large parameter reaches 0", 9, 0, 0, "100000", 0},
        {"level 0 is not reduced", 0, 0, 0, "500", 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is reinstalled for each case because the cooldown parameter differs between
        // cases.
        Skills({SkillRow({{kSkillAttrCooldown, "3000"}, {kSkillAttrCooldownParam, c.param}})});
        SSkill* s = NewSkill(1);
        ASSERT_NE(s, nullptr);
        s->m_nLevel = c.level;
        s->m_words[kSkillWordExtraLevel] = c.extraLevel;
        s->m_words[kSkillWordExtraCd] = c.extraCd;
        EXPECT_EQ(s->GetCoolDown(), c.cd);
    }
}

TEST_F(SkillObjectTest, ExtraLevelsStayWithinTheCap)
{
    const struct {
        const char* what;
        const char* originalMax;
        int32_t level, extra, delta;
        int32_t after;
    } cases[] = {
        {"up to the original cap", "5", 3, 0, 2, 2},
        {"past the original cap", "5", 3, 0, 3, 0},
        {"max level when no original cap", "0", 3, 0, 7, 7},
        {"past the max level", "0", 3, 0, 8, 0},
        {"down to 0", "5", 3, 2, -2, 0},
        {"below 0", "5", 1, 0, -2, 0},
        {"back down when already past the cap", "5", 7, 2, -2, 2},
        {"zero delta", "5", 3, 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Skills({SkillRow({{kSkillAttrOriginalLvMax, c.originalMax}, {kSkillAttrMaxLv, "10"}})});
        SSkill* s = NewSkill(1);
        ASSERT_NE(s, nullptr);
        s->m_nLevel = c.level;
        s->m_words[kSkillWordExtraLevel] = c.extra;
        s->AddExtraLevel(c.delta);
        EXPECT_EQ(s->GetExtraLv(), c.after);
    }
}

TEST_F(SkillObjectTest, CostsByType)
{
    // Only the caster is of the avatar kind, which is what the power-energy checks below depend
    // on.
    SNpc* caster = At(1, SPoint3{5000, 5000, 0}, kNpcKindAvatar, 1);
    SNpc* monster = At(2, SPoint3{5300, 5000, 0});
    ASSERT_TRUE(caster && monster);
    // The level table's mana cost scales the base cost as a percent: 100 at level 1 and 200 at
    // level 2.
    ASSERT_TRUE(Rows(skilltest::kLevelSlot, gSkillLvRtCfgCreator,
                     {{{kSkillLvManaCost, "100"}}, {{kSkillLvManaCost, "200"}}}));
    const struct {
        const char* what;
        const char* type;
        const char* p;
        int32_t level, extraCost, percent;
        int32_t cost;
    } cases[] = {
        {"level 1 of the level table", "-1", "0", 1, 0, 0, 40},
        {"level 2", "-1", "0", 2, 0, 0, 80},
        {"levels past the table read its last row", "-1", "0", 9, 0, 0, 80},
        {"extra cost", "-1", "0", 1, 5, 0, 45},
        {"percent of itself", "-1", "0", 1, 0, 50, 60},
        {"energy adds p x 100", "2", "3", 1, 0, 0, 340},
        {"a negative total reads 0", "-1", "0", 1, -100, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Skills({SkillRow({{kSkillAttrCostVal, "40"}, {kSkillAttrCostType, c.type}, {kSkillAttrCostP, c.p}})});
        SSkill* s = NewSkill(1);
        ASSERT_NE(s, nullptr);
        s->m_nLevel = c.level;
        s->m_words[kSkillWordExtraCost] = c.extraCost;
        s->m_words[kSkillWordCostPercent] = c.percent;
        EXPECT_EQ(s->GetCost(caster), c.cost);
    }

    // Power energy: players only, and only with an active power list.
    Skills({SkillRow({{kSkillAttrCostVal, "40"}, {kSkillAttrCostType, "3"}, {kSkillAttrCostP, "10"}})});
    SSkill* s = NewSkill(1);
    ASSERT_NE(s, nullptr);
    // The cost of 140 depends on the power maximum, so clearing powerMax below leaves no cost to
    // compare with and CanPayCost fails.
    port.powerMax = 1000;       // c = 40 + 10 x 1000 / 100 = 140
    port.powerActive = true;
    port.powerEnergy = 140;
    EXPECT_TRUE(s->CanPayCost(caster));
    // The monster fails even though the player's energy would pay, because power energy applies
    // only to players.
    EXPECT_FALSE(s->CanPayCost(monster));
    port.powerEnergy = 139;
    EXPECT_FALSE(s->CanPayCost(caster));
    port.powerEnergy = 500;
    port.powerActive = false;
    EXPECT_FALSE(s->CanPayCost(caster));
    port.powerMax.reset();
    EXPECT_FALSE(s->CanPayCost(caster)) << "powers absent";
    EXPECT_FALSE(s->CanPayCost(nullptr));
}

// Enhancement slots change the cast action, speed and type-9 value once,
// and give missiles their deltas.
TEST_F(SkillObjectTest, EnhancementsApplyOnceAndComeOff)
{
    // Builds the three effect cells (type, param0, param1) of effect g in one enhancement row.
    auto effect = [](int32_t g, const char* type, const char* p0, const char* p1) {
        return Row{{SSkillEnhanceEffectColumn(g, 0), type},
                   {SSkillEnhanceEffectColumn(g, 1), p0},
                   {SSkillEnhanceEffectColumn(g, 2), p1}};
    };
    // Merges two effect rows into one, with cells of b overwriting a's.
    auto merge = [](Row a, const Row& b) {
        for (const auto& [k, v] : b)
            a[k] = v;
        return a;
    };
    // Enhancement rows 1 to 3 are what slots 0 to 2 point to below. Row 1 sets cast action 12 and
    // speed +30. Row 2 sets a type-9 value of 6, and a lifetime of 20 for missile param0 -1. Row 3
    // is reachable only through slot 2.
    ASSERT_TRUE(Rows(skilltest::kEnhanceSlot, gSkillEnhanceSetCreator,
                     {merge(effect(0, "4", "12", "0"), effect(1, "5", "30", "0")),
                      merge(effect(0, "9", "6", "0"), effect(1, "1", "-1", "20")),
                      merge(effect(0, "3", "7", "15"), effect(1, "7", "8", "99"))}));
    Skills({SkillRow({{SSkillEnhanceSlotColumn(0, 0), "1"},
                      {SSkillEnhanceSlotColumn(1, 0), "2"},
                      {SSkillEnhanceSlotColumn(2, 0), "3"},
                      {kSkillAttrEnhanceMaxNum, "2"},
                      {kSkillAttrCastAction, "5"},
                      {kSkillAttrCastSpeed, "10"}})});
    SSkill* s = NewSkill(1);
    ASSERT_NE(s, nullptr);

    s->ApplyEnhancement(0);
    // Applying the same slot twice must not stack its effects; the speed is 10 + 30, not 10 + 60.
    s->ApplyEnhancement(0);
    EXPECT_EQ(s->GetCastAction(), 12);
    EXPECT_EQ(s->GetCastSpeed(), 40) << "the speed bonus counts once";
    s->ApplyEnhancement(2);
    EXPECT_FALSE(s->IsEnhanced(2)) << "slot 2 is past the enhancement count";

    // Setting the mask to slot 1 alone removes slot 0's effects, so the cast action and speed
    // return to the row's 5 and 10, and slot 1's type-9 value of 6 applies.
    s->SetEnhanceMask(0x2);
    EXPECT_EQ(s->GetEnhanceState(), 0x2);
    EXPECT_EQ(s->GetCastAction(), 5);
    EXPECT_EQ(s->GetCastSpeed(), 10);
    EXPECT_EQ(s->m_nType9Value, 6);

    SSkillMissleDeltas d;
    s->GetEnhanceMissileDeltas(&d, 4);
    EXPECT_EQ(d.lifetime, 20) << "param0 -1 matches every missile";
    // Clearing every slot restores the type-9 value to -1 and removes the missile delta.
    s->SetEnhanceMask(0);
    EXPECT_EQ(s->m_nType9Value, -1);
    s->GetEnhanceMissileDeltas(&d, 4);
    EXPECT_EQ(d.lifetime, 0);
}

// Whether one skill may cut into a running one.
TEST_F(SkillObjectTest, CutInRules)
{
    Skills({
        // 1: the running skill; cuts by itself and into skill 2 with
        // condition 1 and parameter 2; group 4 may cut in.
        SkillRow({{kSkillAttrInsectSkillGroup, "0"},
                  {kSkillAttrDirectInsectSkill, "2"},
                  {kSkillAttrDirectInsectSkillCond, "1"},
                  {kSkillAttrDirectInsectSkillParam, "2"},
                  {kSkillAttrGroup, "4"},
                  {kSkillInsectLv, "1"}}),
        SkillRow({{kSkillInsectLv, "3"}}),                                    // 2: the follow-up
        SkillRow({{kSkillAttrParentSkillGroup, "4"}, {kSkillInsectLv, "0"}}), // 3: child of group 4
        SkillRow({{kSkillAttrParentSkillGroup, "5"}}),                        // 4: child of group 5
        SkillRow({{kSkillAttrInsectSkillGroup, "6"}, {kSkillAttrDirectInsectSkill, "0"}}),  // 5
        SkillRow({{kSkillAttrGroup, "6"}}),                                   // 6: of group 6
        SkillRow({{kSkillAttrInsectSkillGroup, "-1"}}),                       // 7: cuts nothing
    });
    // Slot 0 stays empty so skill ids index the array directly.
    SSkill* skills[8] = {};
    for (uint32_t id = 1; id <= 7; ++id) {
        skills[id] = NewSkill(id);
        ASSERT_NE(skills[id], nullptr);
    }
    const struct {
        const char* what;
        int32_t running, next, repeat;
        bool can, raise;
    } cases[] = {
        {"itself at repeat 0", 1, 1, 0, true, false},
        {"itself at repeat 2", 1, 1, 2, true, false},
        {"itself at repeat 3", 1, 1, 3, false, false},
        {"follow-up at repeat 0", 1, 2, 0, false, false},
        {"follow-up at repeat 1", 1, 2, 1, false, false},
        {"follow-up at repeat 2, higher level", 1, 2, 2, true, true},
        {"child of the running group", 1, 3, 0, true, false},
        {"child of another group", 1, 4, 0, false, false},
        {"group member", 5, 6, 0, true, false},
        {"not a group member", 5, 3, 0, false, false},
        {"a negative group cuts nothing", 7, 6, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool raise = false;
        // raise is reset for every case so each expectation sees only this call's output.
        EXPECT_EQ(SSkill::CanInsectSkill(skills[c.running], skills[c.next], c.repeat, &raise), c.can);
        EXPECT_EQ(raise, c.raise);
    }
    // A null next skill is refused, and a null raise pointer is accepted.
    EXPECT_FALSE(SSkill::CanInsectSkill(skills[1], nullptr, 0, nullptr));
}


// Cooldown ends are compared by unsigned difference: the end of a cooldown
// that runs across the 32-bit wrap of the millisecond clock still lies ahead.
TEST_F(SkillObjectTest, CoolingAcrossTheClockWrap)
{
    Skills({SkillRow()});
    SSkill* s = NewSkill(1);
    ASSERT_NE(s, nullptr);
    const struct {
        uint32_t now, end;
        bool cooling;
    } cases[] = {
        {0xFFFFFF00u, 0x00000100u, true},
        {0x00000100u, 0x00000100u, false},
        {0x00000101u, 0x00000100u, false},
        {0xFFFFFF00u, 0xFFFFFF01u, true},
        {0x00000050u, 0xFFFFFFF0u, false},
        // End 0 is a ready skill, also while 0 lies less than half the
        // range ahead of the clock.
        {0xFFFFFF00u, 0x00000000u, false},
        {0x80000001u, 0x00000000u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.now << " " << c.end);
        // The tests fix the millisecond clock to each case's value; the second argument is passed
        // unchanged in every case.
        plat::SetTestClock(c.now, 1700000000);
        s->m_nCoolDownEnd = c.end;
        EXPECT_EQ(s->IsCooling(), c.cooling);
    }
}

// The action script runs with the object as `CurNpc`, which is nil again
// afterwards.
TEST_F(SkillObjectTest, ActionScriptSeesTheObject)
{
    SNpc* npc = At(4, SPoint3{5000, 5000, 0});
    ASSERT_NE(npc, nullptr);
    Skills({SkillRow({{kSkillAttrActScript, "seen = (CurNpc ~= nil)"}}), SkillRow()});
    SSkill* scripted = NewSkill(1);
    SSkill* plain = NewSkill(2);
    ASSERT_TRUE(scripted && plain);
    // The marker is set first so the plain skill, which has no script, can be shown to leave it
    // untouched.
    ASSERT_TRUE(Lua("seen = 'never'"));
    plain->RunActScript(npc);
    ASSERT_TRUE(Lua("assert(seen == 'never')"));
    scripted->RunActScript(npc);
    EXPECT_TRUE(Lua("assert(seen == true)"));
    EXPECT_TRUE(Lua("assert(CurNpc == nil)"));
}


// Damage of index n scales with the level table's damage percent at the
// shown level; the words add their value and percent.
TEST_F(SkillObjectTest, DamageByLevelAndWords)
{
    // The level table's damage percent is 100 at level 1 and 150 at level 2.
    ASSERT_TRUE(Rows(skilltest::kLevelSlot, gSkillLvRtCfgCreator, {{{kSkillLvDmg, "100"}}, {{kSkillLvDmg, "150"}}}));
    Skills({SkillRow({{SSkillDamageValColumn(2), "200"},
                      {SSkillDamageLvPColumn(2), "40"},
                      {kSkillAttrNpcDamagePercent, "50"}})});
    SSkill* s = NewSkill(1);
    SNpc* npc = At(4, SPoint3{5000, 5000, 0});
    ASSERT_TRUE(s && npc);
    npc->m_nLevel = 30;
    s->m_nLevel = 1;
    s->m_words[kSkillWordExtraLevel] = 1;  // shown level 2: 150 %
    // At shown level 2: 200 x 150 / 100 = 300 and 40 x 150 / 100 = 60. Index 18 has no damage
    // columns and reads 0.
    EXPECT_EQ(s->GetDamageVal(2), 300);
    EXPECT_EQ(s->GetDamageLvP(2), 60);
    EXPECT_EQ(s->GetDamageVal(18), 0);
    // Without an npc the current damage is 0.
    EXPECT_EQ(s->CalcCurDamageVal(2, nullptr), 0);
    const int32_t level = npc->GetCalcLevel();
    // For index 2, word offset 4 adds a flat 7 to the current damage, and offset 5 adds 25 to the
    // npc damage percent used for the client value.
    s->m_words[kSkillWordExtraDmg0 + 4] = 7;
    s->m_words[kSkillWordExtraDmg0 + 5] = 25;
    // The level percent of 60 is applied to the npc's calculated level in ten-thousandths, then
    // added to the scaled value and the flat extra.
    const int32_t cur = 300 + 7 + 60 * level / 10000;
    EXPECT_EQ(s->CalcCurDamageVal(2, npc), cur);
    EXPECT_EQ(s->ClientShowCurDamageVal(npc, 2), cur * (50 + 25) / 100);
}

TEST_F(SkillObjectTest, LevelUpCostsByActStyle)
{
    // A single level row holds separate exp, money and ride columns for each act style the cases
    // pick between.
    ASSERT_TRUE(Rows(skilltest::kLevelSlot, gSkillLvRtCfgCreator,
                     {{{kSkillLvCostExp, "100"}, {kSkillLvCostMoney, "10"}, {kSkillLvRideCostExp, "7"},
                       {kSkillLvRideCostMoney, "8"}, {kSkillLvCostExpLife, "5"}, {kSkillLvCostMoneyLife, "6"},
                       {kSkillLvRide, "3"}}}));
    const struct {
        const char* actStyle;
        int32_t exp, money, rides;
    } cases[] = {{"0", 400, 30, 0}, {"2", 5, 6, 0}, {"3", 5, 6, 0}, {"4", 7, 8, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.actStyle);
        Skills({SkillRow({{kSkillAttrActStyle, c.actStyle},
                          {kSkillAttrLvExp, "400"},
                          {kSkillAttrLvMoney, "300"},
                          {kSkillAttrLvParamA, "5"},
                          {kSkillAttrLvParamB, "10"}})});
        SSkill* s = NewSkill(1);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetLvUpCostExpOnetime(1), c.exp);
        EXPECT_EQ(s->GetLvUpCostMoney(1), c.money);
        EXPECT_EQ(s->GetRideCountAtLevel(1), c.rides);
        // The two level parameters, 5 and 10, give 25 at level 3 for every act style.
        EXPECT_EQ(s->GetLvUpReqOnetime(3), 25);
    }
    // A row-less skill reads 0 for both money and requirement.
    SSkill noRow;
    noRow.Init(99, kSkillStatusUsable);
    EXPECT_EQ(noRow.GetLvUpCostMoney(1), 0);
    EXPECT_EQ(noRow.GetLvUpReqOnetime(3), 0);
}

// Attack speed and cast speed both scale the action; a sum of 0 or less
// counts as 100.
TEST_F(SkillObjectTest, ActionSpeedScale)
{
    SNpc* npc = At(4, SPoint3{5000, 5000, 0});
    ASSERT_NE(npc, nullptr);
    const struct {
        int32_t attackSpeed;
        const char* castSpeed;
        double scale;
    } cases[] = {{0, "0", 1.0}, {50, "0", 1.5}, {50, "20", 1.8}, {-100, "20", 1.2}, {-300, "-250", 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attackSpeed);
        Skills({SkillRow({{kSkillAttrCastSpeed, c.castSpeed}})});
        SSkill* s = NewSkill(1);
        ASSERT_NE(s, nullptr);
        // The npc attribute part written here is the one the scale reads as attack speed; it is
        // overwritten for each case, so earlier values do not carry over.
        npc->m_attrs[4].parts[3] = c.attackSpeed;
        EXPECT_DOUBLE_EQ(s->CalcActSpeedScale(npc), c.scale);
    }
}

} // namespace
