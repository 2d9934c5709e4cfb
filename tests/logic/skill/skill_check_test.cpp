// The cast check: its result codes in rule order, the range and line tests
// it leans on, and the area measures of a cast.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fixed_math.h"
#include "skill/skill.h"
#include "skill/skill_check.h"
#include "sys/clock.h"
#include "tests/logic/skill/skill_fixture.h"

namespace {

using skilltest::Row;
using skilltest::SkillRow;

// The cases build on the fixture's helpers At, Skills and NewSkill and its port, map and geometry
// members. They set these before each CanCast call, so the fixture's state carries from one call
// to the next.
class CastCheckTest : public skilltest::SkillPosWorld {};

// Everything one cast check depends on, set to a cast that passes every
// rule; each case changes a few things.
struct Scene {
    // The default row passes every rule. Cases change single cells by column index through the
    // cell helper below.
    Row row = SkillRow();
    int32_t status = kSkillStatusUsable;
    bool cooling = false;
    // It is written to the skill's word kSkillWordExtraCost. At 50 against life and mana of 40 it
    // fails. Life of 50 still fails and 51 passes, but mana of 50 passes, so life must stay
    // strictly above the cost while mana may equal it.
    int32_t extraCost = 0;     // word 2: a cost that nobody here can pay
    // Skills loads one row per case, so a skill whose id is changed to 2 finds no row.
    int32_t skillId = 1;       // 2 has no row
    bool casterLive = true;
    int32_t casterKind = kNpcKindAvatar;
    bool casterHasPlayer = true;
    bool casterDead = false;
    // Without kSkillCheckState the status, the cooldown and the row are not asked for at all, as
    // the "no state flag" case shows.
    int32_t flags = kSkillCheckState | kSkillCheckRange;
    int32_t kind = kSkillTargetNpc;
    // These two markers are turned into real slots in the loop; any other value goes through
    // unchanged. That covers -1 for an empty slot, a heading for a direction skill, or the y of a
    // point when kind holds the point's x.
    int32_t value = -2;        // -2: the enemy's slot; -3: the friend's
    int32_t extra = 0;
    // The enemy is placed this far east of the caster. With the default row, 300 passes and 700 is
    // too far.
    int32_t targetDistance = 300;
    int32_t life = 40;         // below the cost of 50
    int32_t mana = 40;
    // An empty optional makes the port report no talent, which fails a talent-gated skill just as
    // a mismatched talent does.
    std::optional<int32_t> talent;
    // Empty means the port has no items to report, which fails a weapon-gated skill; -1 is a
    // separate case, a reported empty weapon.
    std::optional<int32_t> weapon;
};

// The cases run in the order of the rules. Each "masks" case sets two failing inputs and expects
// the code of the earlier rule, pinning the order in which the check asks.
TEST_F(CastCheckTest, ResultCodesInRuleOrder)
{
    SNpc* caster = At(1, SPoint3{5000, 5000, 0}, kNpcKindAvatar, 1);
    SNpc* enemy = At(2, SPoint3{5300, 5000, 0});
    // The friend shares the caster's last argument 1 and sits 100 east, so aiming an enemy skill
    // at it gives kSkillStringWrongTarget.
    SNpc* friendNpc = At(3, SPoint3{5100, 5000, 0}, kNpcKindPlain, 1);
    ASSERT_TRUE(caster && enemy && friendNpc);

    using Change = std::function<void(Scene&)>;
    // It builds a change that writes text into one column of the scene's row.
    auto cell = [](int32_t column, const char* value) {
        return [column, value](Scene& s) { s.row[column] = value; };
    };
    // It chains several changes into one, applied in list order. The vector is copied into the
    // lambda, so the change outlives the braced list it came from.
    auto all = [](std::vector<Change> changes) {
        return [changes](Scene& s) {
            for (const Change& c : changes)
                c(s);
        };
    };
    struct Case {
        const char* what;
        Change change;
        int32_t code;
    };
    // Where a case sets kind to a number such as 5700, kind is the x of a ground point, value its
    // y and extra its z. With the caster at x 5000, 5700 lies inside the cast radius and 5900
    // outside.
    const Case cases[] = {
        {"everything in order", [](Scene&) {}, kSkillStringSucess},
        // 1-3: the caster, the state flag, the skill's own state.
        {"no caster", [](Scene& s) { s.casterLive = false; }, kSkillStringCommonFailed},
        {"no caster masks a missing state flag", [](Scene& s) { s.casterLive = false; s.flags = 0; },
         kSkillStringCommonFailed},
        {"no state flag: nothing else is asked",
         [](Scene& s) { s.flags = kSkillCheckRange; s.status = 0; s.cooling = true; s.skillId = 2; },
         kSkillStringSucess},
        {"status not usable", [](Scene& s) { s.status = kSkillStatusActive; }, kSkillStringUnuseable},
        {"status masks the cooldown", [](Scene& s) { s.status = kSkillStatusInactive; s.cooling = true; },
         kSkillStringUnuseable},
        {"cooling down", [](Scene& s) { s.cooling = true; }, kSkillStringCooldowning},
        {"cooldown masks the missing row", [](Scene& s) { s.cooling = true; s.skillId = 2; },
         kSkillStringCooldowning},
        {"no row", [](Scene& s) { s.skillId = 2; }, kSkillStringCommonFailed},
        // 4: the talent of a player's skill.
        {"talent differs", all({cell(kSkillAttrTalentReq, "5"), [](Scene& s) { s.talent = 4; }}),
         kSkillStringInvalidTalent},
        {"talents absent", cell(kSkillAttrTalentReq, "5"), kSkillStringInvalidTalent},
        {"talent matches", all({cell(kSkillAttrTalentReq, "5"), [](Scene& s) { s.talent = 5; }}),
         kSkillStringSucess},
        {"talent masks the free style",
         all({cell(kSkillAttrTalentReq, "5"), cell(kSkillAttrStyle, "1"), [](Scene& s) { s.talent = 4; }}),
         kSkillStringInvalidTalent},
        {"a monster needs no talent",
         all({cell(kSkillAttrTalentReq, "5"), [](Scene& s) { s.casterKind = kNpcKindPlain; }}),
         kSkillStringSucess},
        // 5: style 1 passes before death, cost, target and range.
        {"style 1 with a cost nobody pays",
         all({cell(kSkillAttrStyle, "1"), cell(kSkillAttrCostType, "1"), [](Scene& s) { s.extraCost = 50; }}),
         kSkillStringSucess},
        {"style 1 by a dead caster without a target",
         all({cell(kSkillAttrStyle, "1"), [](Scene& s) { s.casterDead = true; s.value = -1; }}),
         kSkillStringSucess},
        // 6-7: death, then the cost by its type.
        {"dead caster", [](Scene& s) { s.casterDead = true; }, kSkillStringCommonFailed},
        {"death masks the cost",
         all({cell(kSkillAttrCostType, "1"), [](Scene& s) { s.casterDead = true; s.extraCost = 50; }}),
         kSkillStringCommonFailed},
        {"life", all({cell(kSkillAttrCostType, "0"), [](Scene& s) { s.extraCost = 50; }}),
         kSkillStringCostLifeFailed},
        {"mana", all({cell(kSkillAttrCostType, "1"), [](Scene& s) { s.extraCost = 50; }}),
         kSkillStringCostManaFailed},
        {"life equal to the cost", all({cell(kSkillAttrCostType, "0"), [](Scene& s) { s.extraCost = 50; s.life = 50; }}),
         kSkillStringCostLifeFailed},
        {"life above the cost", all({cell(kSkillAttrCostType, "0"), [](Scene& s) { s.extraCost = 50; s.life = 51; }}),
         kSkillStringSucess},
        {"mana equal to the cost", all({cell(kSkillAttrCostType, "1"), [](Scene& s) { s.extraCost = 50; s.mana = 50; }}),
         kSkillStringSucess},
        {"weapon energy", all({cell(kSkillAttrCostType, "2"), [](Scene& s) { s.extraCost = 50; }}),
         kSkillStringCostWpEnergyFailed},
        {"power energy, powers absent", all({cell(kSkillAttrCostType, "3"), [](Scene& s) { s.extraCost = 50; }}),
         kSkillStringCostPhysicalFailed},
        {"a cost type outside -1..3", cell(kSkillAttrCostType, "4"), kSkillStringCostWpEnergyFailed},
        {"the cost masks the target kind",
         all({cell(kSkillAttrCostType, "1"), [](Scene& s) { s.extraCost = 50; s.kind = kSkillTargetDirection; }}),
         kSkillStringCostManaFailed},
        // 8: an object skill needs an object.
        {"object skill aimed at a direction", [](Scene& s) { s.kind = kSkillTargetDirection; },
         kSkillStringTargetNeeded},
        // 10: the map's limits.
        {"category the map forbids", cell(kSkillAttrCategory0 + 2, "7"), kSkillStringInvalidPlace},
        {"the limit masks a missing target", all({cell(kSkillAttrCategory0, "7"), [](Scene& s) { s.value = -1; }}),
         kSkillStringInvalidPlace},
        {"a ride skill outside an instance keeps the limit",
         all({cell(kSkillAttrCategory0, "7"), cell(kSkillAttrActStyle, "4")}), kSkillStringInvalidPlace},
        // 11: the target object.
        {"target slot empty", [](Scene& s) { s.value = -1; }, kSkillStringTargetNeeded},
        {"friend for an enemy skill", [](Scene& s) { s.value = -3; }, kSkillStringWrongTarget},
        {"the wrong target masks the weapon",
         all({cell(kSkillAttrNeedWeapon, "4"), [](Scene& s) { s.value = -3; }}), kSkillStringWrongTarget},
        // 12: a direction skill needs a heading.
        {"direction skill at an object", cell(kSkillAttrStyle, "2"), kSkillStringCommonFailed},
        {"direction skill with heading 65,536",
         all({cell(kSkillAttrStyle, "2"), [](Scene& s) { s.kind = kSkillTargetDirection; s.value = 65536; }}),
         kSkillStringCommonFailed},
        {"direction skill with heading 65,535",
         all({cell(kSkillAttrStyle, "2"), [](Scene& s) { s.kind = kSkillTargetDirection; s.value = 65535; }}),
         kSkillStringSucess},
        // 13-14: only players go on; a player needs its record and weapon.
        {"a monster is not measured", [](Scene& s) { s.casterKind = kNpcKindPlain; s.targetDistance = 5000; },
         kSkillStringSucess},
        {"a monster needs no weapon",
         all({cell(kSkillAttrNeedWeapon, "4"), [](Scene& s) { s.casterKind = kNpcKindPlain; }}),
         kSkillStringSucess},
        {"avatar without its player", [](Scene& s) { s.casterHasPlayer = false; }, kSkillStringCommonFailed},
        {"weapon of the named type", all({cell(kSkillAttrNeedWeapon, "4"), [](Scene& s) { s.weapon = 3; }}),
         kSkillStringSucess},
        {"weapon of another type", all({cell(kSkillAttrNeedWeapon, "4"), [](Scene& s) { s.weapon = 2; }}),
         kSkillStringWeaponNeed},
        {"no weapon (-1)", all({cell(kSkillAttrNeedWeapon, "4"), [](Scene& s) { s.weapon = -1; }}),
         kSkillStringWeaponNeed},
        {"weapon type 33", all({cell(kSkillAttrNeedWeapon, "-1"), [](Scene& s) { s.weapon = 33; }}),
         kSkillStringWeaponNeed},
        {"weapon type 0", all({cell(kSkillAttrNeedWeapon, "-1"), [](Scene& s) { s.weapon = 0; }}),
         kSkillStringWeaponNeed},
        {"weapon type 32, top bit", all({cell(kSkillAttrNeedWeapon, "-2147483648"), [](Scene& s) { s.weapon = 32; }}),
         kSkillStringSucess},
        {"every weapon, and none (-1)", all({cell(kSkillAttrNeedWeapon, "-1"), [](Scene& s) { s.weapon = -1; }}),
         kSkillStringWeaponNeed},
        {"items absent", cell(kSkillAttrNeedWeapon, "4"), kSkillStringWeaponNeed},
        {"the weapon masks the range",
         all({cell(kSkillAttrNeedWeapon, "4"), [](Scene& s) { s.weapon = 2; s.targetDistance = 5000; }}),
         kSkillStringWeaponNeed},
        // 16-18: the range.
        {"no range flag: far is fine", [](Scene& s) { s.flags = kSkillCheckState; s.targetDistance = 5000; },
         kSkillStringSucess},
        {"range 0 is not measured", all({cell(kSkillAttrAttackRadius, "0"), [](Scene& s) { s.targetDistance = 5000; }}),
         kSkillStringSucess},
        {"too far", [](Scene& s) { s.targetDistance = 700; }, kSkillStringFarAway},
        {"position skill at its point",
         all({cell(kSkillAttrStyle, "3"), [](Scene& s) { s.kind = 5700; s.value = 5000; s.extra = 0; }}),
         kSkillStringSucess},
        {"position skill out of its cast radius",
         all({cell(kSkillAttrStyle, "3"), [](Scene& s) { s.kind = 5900; s.value = 5000; s.extra = 0; }}),
         kSkillStringFarAway},
        {"position skill at a negative point",
         all({cell(kSkillAttrStyle, "3"), [](Scene& s) { s.kind = 5700; s.value = -1; s.extra = 0; }}),
         kSkillStringCommonFailed},
        {"direction skill is not measured",
         all({cell(kSkillAttrStyle, "2"),
              [](Scene& s) { s.kind = kSkillTargetDirection; s.value = 0; s.targetDistance = 5000; }}),
         kSkillStringSucess},
    };

    // The caster, enemy and friend persist across cases. Every field a case may change is
    // therefore rewritten on each pass, or one case's setting would leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        c.change(s);
        // Reloading the table on each pass puts the case's edited row in effect before the new
        // skill is made.
        Skills({s.row});
        SSkill* skill = NewSkill(1);
        ASSERT_NE(skill, nullptr);
        skill->m_nId = s.skillId;
        skill->m_words[kSkillWordStatus] = s.status;
        skill->m_words[kSkillWordExtraCost] = s.extraCost;
        // A cooldown end 1000 after the clock's start still lies ahead; 0 means no cooldown.
        skill->m_nCoolDownEnd = s.cooling ? postest::kStart + 1000 : 0;
        caster->m_nKind = s.casterKind;
        // Slot 3 is the one the cases treat as an avatar whose player is missing.
        caster->m_nPlayerSlot = s.casterHasPlayer ? 0 : 3;
        caster->m_nSync[kSyncStateFlags] = s.casterDead ? kNpcStateDead : 0;
        caster->m_nLife = s.life;
        caster->m_nMana = s.mana;
        // Only x moves, so the distance to the caster equals targetDistance.
        enemy->SetPositionRaw(SPoint3{5000 + s.targetDistance, 5000, 0}, 0, 0);
        port.mainTalent = s.talent;
        port.weapon = s.weapon;
        // This maps the -2 and -3 markers to the enemy's and the friend's slots and passes other
        // values through.
        const int32_t value = s.value == -2 ? enemy->m_nIndex : s.value == -3 ? friendNpc->m_nIndex : s.value;
        // A caster slot of -1 stands for a missing caster, the first rule checked.
        const int32_t casterSlot = s.casterLive ? caster->m_nIndex : -1;
        SSkillApproach approach;
        // The approach record starts fresh on every pass, so its flags show only what this call
        // wrote.
        EXPECT_EQ(skill->CanCast(casterSlot, s.kind, value, s.extra, s.flags, &approach), c.code);
        // Only a cast that must walk closer touches the approach record.
        EXPECT_EQ(approach.flags, c.code == kSkillStringFarAway ? 1u : 0u);
    }
}


// A ride skill ignores the map's limits only in a gaming instance, for a
// player whose instance state has bit 2.
TEST_F(CastCheckTest, RideSkillsInAnInstanceMaySkipTheMapLimits)
{
    // The instance map replaces the fixture's map before anyone is placed, so the caster and enemy
    // stand on it.
    map = LoadMap(skilltest::kInstanceMap, 1);
    ASSERT_NE(map, nullptr);
    SNpc* caster = At(1, SPoint3{5000, 5000, 0}, kNpcKindAvatar, 1);
    SNpc* enemy = At(2, SPoint3{5300, 5000, 0});
    ASSERT_TRUE(caster && enemy);
    const struct {
        const char* what;
        const char* actStyle;
        std::optional<int32_t> state;
        int32_t code;
    } cases[] = {
        {"ride skill, state bit 2", "4", 4, kSkillStringSucess},
        {"ride skill, other bits", "4", 3, kSkillStringInvalidPlace},
        {"ride skill, player record absent", "4", std::nullopt, kSkillStringInvalidPlace},
        {"other skill, state bit 2", "0", 4, kSkillStringInvalidPlace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Category column 1 set to 7 is a category the map forbids. Only the ride skip can let
        // this cast through.
        Skills({SkillRow({{kSkillAttrActStyle, c.actStyle}, {kSkillAttrCategory0 + 1, "7"}})});
        SSkill* skill = NewSkill(1);
        ASSERT_NE(skill, nullptr);
        // An empty state stands for a player with no instance record, which keeps the limit.
        port.instanceState = c.state;
        EXPECT_EQ(skill->CanCast(caster->m_nIndex, kSkillTargetNpc, enemy->m_nIndex, 0, 6, nullptr), c.code);
    }
}

// A long-range object skill needs a clear line; the approach record gets
// the place to walk to.
TEST_F(CastCheckTest, LineOfSightAndApproach)
{
    SNpc* caster = At(1, SPoint3{5000, 5000, 0}, kNpcKindAvatar, 1);
    // The enemy is 2000 east and 30 up, beyond the 1601 reach.
    SNpc* enemy = At(2, SPoint3{7000, 5000, 30});
    ASSERT_TRUE(caster && enemy);
    Skills({SkillRow({{kSkillAttrAttackRadius, "1601"}})});
    SSkill* skill = NewSkill(1);
    ASSERT_NE(skill, nullptr);

    SSkillApproach approach;
    // Presetting bit 4 shows that CanCast ORs bit 0 into the flags rather than overwriting them.
    approach.flags = 0x10;
    EXPECT_EQ(skill->CanCast(caster->m_nIndex, kSkillTargetNpc, enemy->m_nIndex, 0, 6, &approach),
              kSkillStringFarAway);
    EXPECT_EQ(approach.flags, 0x11u) << "bit 0 is ORed in";
    EXPECT_EQ(approach.pos, (SPoint3{7000, 5000, 30}));

    // The box straddles the straight path along y 5000 between the caster and the enemy. Because
    // the call then returns kSkillStringTargetObstacle instead of kSkillStringFarAway, the line
    // test is decided before the far result.
    geometry.boxes.push_back({5900, 4900, 0, 6000, 5100, 1000});
    EXPECT_EQ(skill->CanCast(caster->m_nIndex, kSkillTargetNpc, enemy->m_nIndex, 0, 6, nullptr),
              kSkillStringTargetObstacle);
    // Below 1,601 the line is not asked for.
    Skills({SkillRow({{kSkillAttrAttackRadius, "1600"}})});
    // The box is still there, yet at reach 1600 the result is only kSkillStringFarAway.
    EXPECT_EQ(skill->CanCast(caster->m_nIndex, kSkillTargetNpc, enemy->m_nIndex, 0, 6, nullptr),
              kSkillStringFarAway);
}

// The range test: strict comparisons, heights above and below, the sphere
// form without the target's radius.
TEST(SkillRange, InRange)
{
    const SPoint3 o{1000, 1000, 100};
    // The in-plane test is distance < reach + radius: 349 < 350 passes, 350 fails, and the
    // diagonal (212, 212) is about 299.8 < 300. A negative sum acts as 0, so even distance 0
    // fails. Upward, a rise equal to the limit passes and one more fails, while a limit of 0
    // ignores height. Downward the allowance is height + 200, here 300 from z 100 to -200. In the
    // sphere form the radius is dropped and z counts, so (173, 173, 173), about 299.6, passes and
    // a rise of 300 fails.
    const struct {
        const char* what;
        int32_t reach, radius;
        SPoint3 target;
        int32_t height, limit;
        bool sphere, in;
    } cases[] = {
        {"just inside r", 300, 50, {1349, 1000, 100}, 0, 0, false, true},
        {"exactly at r", 300, 50, {1350, 1000, 100}, 0, 0, false, false},
        {"diagonal inside", 300, 0, {1212, 1212, 100}, 0, 0, false, true},
        {"a negative sum counts as 0", -100, 50, {1000, 1000, 100}, 0, 0, false, false},
        {"higher by the limit", 300, 0, {1100, 1000, 300}, 0, 200, false, true},
        {"higher than the limit", 300, 0, {1100, 1000, 301}, 0, 200, false, false},
        {"no limit: height is free", 300, 0, {1100, 1000, 90000}, 0, 0, false, true},
        {"lower by height + 200", 300, 0, {1100, 1000, -200}, 100, 50, false, true},
        {"lower than height + 200", 300, 0, {1100, 1000, -201}, 100, 50, false, false},
        {"sphere: the radius does not count", 300, 50, {1320, 1000, 100}, 0, 0, true, false},
        {"sphere: just inside", 300, 50, {1299, 1000, 100}, 0, 0, true, true},
        {"sphere: height counts", 300, 0, {1000, 1000, 400}, 0, 0, true, false},
        {"sphere: diagonal inside", 300, 0, {1173, 1173, 173}, 0, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SSkillInRange(c.reach, c.radius, o, c.target, c.height, c.limit, c.sphere), c.in);
    }
}

// The fixture builds the shared math tables only when they are not yet built, and releases only
// tables it built itself. Tables that another owner built stay in place for later tests.
class SkillMathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!g_MathUtility.IsBuilt()) {
            ASSERT_EQ(g_MathUtility.Init(), 1);
            m_built = true;
        }
    }
    void TearDown() override
    {
        if (m_built)
            g_MathUtility.Release();
    }

private:
    bool m_built = false;
};

TEST_F(SkillMathTest, CastDirectionByKind)
{
    const SPoint3 caster{1000, 1000, 0};
    // An object kind packs the heading into the high 16 bits and the pitch into the low 16.
    // 0xC0000010 gives heading 0xC000 and pitch 16, so the heading is read without sign. Pitches
    // from 16385 to 32767 fold to 16384, and from 32768 to 49151 fold to 49152. A kind of 2000 or
    // 1000 is a ground point's x with value as its y: the heading points from the caster to that
    // point, the pitch is 0 and extra is ignored.
    const struct {
        const char* what;
        int32_t kind, value, extra;
        int32_t heading, pitch;
    } cases[] = {
        {"direction as given", kSkillTargetDirection, 1234, 100, 1234, 100},
        {"object: heading high, pitch low", kSkillTargetNpc, 7, (300 << 16) | 500, 300, 500},
        {"object: heading in the top bit", kSkillTargetNpc, 7, static_cast<int32_t>(0xC0000010u), 0xC000, 16},
        {"pitch 40,000 turns to 49,152", kSkillTargetNpc, 7, 40000, 0, 49152},
        {"pitch 20,000 turns to 16,384", kSkillTargetDirection, 0, 20000, 0, 16384},
        {"pitch 16,385 turns to 16,384", kSkillTargetDirection, 0, 16385, 0, 16384},
        {"pitch 16,384 stays", kSkillTargetDirection, 0, 16384, 0, 16384},
        {"pitch 32,767 turns to 16,384", kSkillTargetDirection, 0, 32767, 0, 16384},
        {"pitch 32,768 turns to 49,152", kSkillTargetDirection, 0, 32768, 0, 49152},
        {"pitch 49,152 stays", kSkillTargetDirection, 0, 49152, 0, 49152},
        {"ground point east", 2000, 1000, 9999, 0, 0},
        {"ground point north", 1000, 2000, 40000, g_MathUtility.GetAngle(0, 1000), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // -7 cannot be a valid result here, so a field the call leaves unset would show.
        int32_t heading = -7;
        int32_t pitch = -7;
        // The call returns 1 for every kind tried here, ground points included.
        EXPECT_EQ(SCalcCastDirection(c.value, c.extra, &pitch, &heading, caster, c.kind), 1);
        EXPECT_EQ(heading, c.heading);
        EXPECT_EQ(pitch, c.pitch);
    }
}

TEST_F(SkillMathTest, BoxAndSectorTests)
{
    const SPoint3 o{10000, 10000, 0};
    // A box target fails once its lateral distance passes radius + half the width, 100 here: 200
    // aside fails, and a target behind measures INT32_MAX. An offset of 16384 turns the box a
    // quarter so the north target lies ahead. A width of 8192 skips the test, and a target within
    // its own radius of the source passes. Sectors are measured from 64 behind the source, so a
    // target at 9936 sits on the apex.
    const struct {
        const char* what;
        int32_t kind;
        SPoint3 target;
        int32_t radius, heading, offset, width;
        bool pass;
        int32_t measure;
    } cases[] = {
        // Box: lateral distance against radius + half the width.
        {"box: straight ahead", 1, {10500, 10000, 0}, 0, 0, 0, 200, true, 0},
        {"box: beside, inside", 1, {10500, 10099, 0}, 0, 0, 0, 200, true, 98},
        {"box: beside, outside", 1, {10500, 10200, 0}, 0, 0, 0, 200, false, 199},
        {"box: behind", 1, {9500, 10000, 0}, 0, 0, 0, 200, false, std::numeric_limits<int32_t>::max()},
        {"box: the offset turns it", 1, {10000, 10500, 0}, 0, 0, 16384, 200, true, 0},
        {"box: too wide is no test", 1, {9500, 10000, 0}, 0, 0, 0, 8192, true, 0},
        {"box: inside the target", 1, {9950, 10000, 0}, 100, 0, 0, 200, true, 0},
        // Sector: measured from 64 units behind the source.
        {"sector: ahead", 2, {11000, 10000, 0}, 0, 0, 0, 8192, true, 0},
        {"sector: beside", 3, {10000, 11000, 0}, 0, 0, 0, 8192, false, 2 * 16384 - 2 * 668},
        {"sector: a full width is no test", 2, {9000, 10000, 0}, 0, 0, 0, 65535, true, 0},
        {"sector: target at the apex, radius 0", 2, {9936, 10000, 0}, 0, 0, 0, 8192, true, 0},
        {"kind 4 passes", 4, {9000, 10000, 0}, 0, 0, 0, 100, true, -1},
        {"kind 0 passes", 0, {9000, 10000, 0}, 0, 0, 0, 100, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The measure starts at -1, so a kind that runs no test, such as 0 or 4, leaves it at -1.
        SSkillArea area{c.heading, c.offset, c.width, 0, -1};
        EXPECT_EQ(SAreaTest(c.kind, o, c.target, c.radius, &area), c.pass);
        // For the beside sector only the sign of the comparison is checked: its measure must
        // exceed the 8192 width.
        if (c.what != std::string("sector: beside"))
            EXPECT_EQ(area.measure, c.measure);
        else
            EXPECT_GT(area.measure, 8192);
    }
}

} // namespace
