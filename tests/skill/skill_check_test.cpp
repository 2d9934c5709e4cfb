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
#include "tests/skill/skill_fixture.h"

namespace {

using skilltest::Row;
using skilltest::SkillRow;

class CastCheckTest : public skilltest::SkillWorld {};

// Everything one cast check depends on, set to a cast that passes every
// rule; each case changes a few things.
struct Scene {
    Row row = SkillRow();
    int32_t status = kSkillStatusUsable;
    bool cooling = false;
    int32_t extraCost = 0;     // word 2: a cost that nobody here can pay
    int32_t skillId = 1;       // 2 has no row
    bool casterLive = true;
    int32_t casterKind = kNpcKindAvatar;
    bool casterHasPlayer = true;
    bool casterDead = false;
    // Both check flags are on by default. The cases show that without kSkillCheckState the state,
    // cooldown and row rules are skipped, and without kSkillCheckRange the distance is not
    // measured.
    int32_t flags = kSkillCheckState | kSkillCheckRange;
    int32_t kind = kSkillTargetNpc;
    int32_t value = -2;        // -2: the enemy's slot; -3: the friend's
    int32_t extra = 0;
    // The distance from the caster along +x at which the loop places the enemy; 300 passes, while
    // 700 is too far.
    int32_t targetDistance = 300;
    int32_t life = 40;         // below the cost of 50
    int32_t mana = 40;
    // Left empty, these model a caster whose talents or items are absent, which fails a talent or
    // weapon requirement.
    std::optional<int32_t> talent;
    std::optional<int32_t> weapon;
};

TEST_F(CastCheckTest, ResultCodesInRuleOrder)
{
    // Caster, friend and enemy stand on one line at x 5000, 5100 and 5300. The friend shares the
    // caster's trailing argument 1, which the enemy lacks, and an enemy skill aimed at the friend
    // fails as the wrong target.
    SNpc* caster = At(1, SPoint3{5000, 5000, 0}, kNpcKindAvatar, 1);
    SNpc* enemy = At(2, SPoint3{5300, 5000, 0});
    SNpc* friendNpc = At(3, SPoint3{5100, 5000, 0}, kNpcKindPlain, 1);
    ASSERT_TRUE(caster && enemy && friendNpc);

    using Change = std::function<void(Scene&)>;
    // cell returns a change that writes one string into a column of the scene's row, so table
    // cells and scene fields can be changed side by side.
    auto cell = [](int32_t column, const char* value) {
        return [column, value](Scene& s) { s.row[column] = value; };
    };
    // all applies its changes in the order given, so a later change overwrites an earlier one on
    // the same cell or field.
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
    // Cases follow the rule numbers in their section comments. Each "masks" case sets two failing
    // conditions, and the expected result is the code of the rule checked first.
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

    // Each case starts from a fresh Scene, so a change sees only the defaults and its own writes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        c.change(s);
        // The row table is reloaded for each case, so cell changes reach the skill created next.
        Skills({s.row});
        SSkill* skill = NewSkill(1);
        ASSERT_NE(skill, nullptr);
        // The id is overwritten after creation, so id 2 leaves the skill without a row. The check
        // reports that as a common failure unless an earlier rule answers first.
        skill->m_nId = s.skillId;
        skill->m_words[kSkillWordStatus] = s.status;
        skill->m_words[kSkillWordExtraCost] = s.extraCost;
        // A cooldown end 1000 past postest::kStart makes the check report cooling, and 0 does not.
        skill->m_nCoolDownEnd = s.cooling ? postest::kStart + 1000 : 0;
        // The caster, the enemy and the port persist across cases, so every field a scene controls
        // is written here each time. A new Scene field must be written here too, or its value
        // leaks in from the previous case.
        caster->m_nKind = s.casterKind;
        // Slot 3 is how the scene gives an avatar no player, which fails at rule 14.
        caster->m_nPlayerSlot = s.casterHasPlayer ? 0 : 3;
        caster->m_nSync[kSyncStateFlags] = s.casterDead ? kNpcStateDead : 0;
        // Life and mana differ at the boundary. With a cost of 50, life 50 still fails and 51
        // passes, while mana 50 passes: life must exceed the cost, but mana may equal it.
        caster->m_nLife = s.life;
        caster->m_nMana = s.mana;
        // SetPositionRaw moves the enemy straight along +x to the scene's distance from the
        // caster.
        enemy->SetPositionRaw(SPoint3{5000 + s.targetDistance, 5000, 0}, 0, 0);
        port.mainTalent = s.talent;
        // Weapon types map to bits of the need mask. Need 4 (bit 2) accepts type 3 but not type 2,
        // and need -2147483648 (bit 31) accepts type 32. Types 0 and 33 fail even against -1, so
        // only types 1 to 32 can match, and a weapon of -1 means none.
        port.weapon = s.weapon;
        // -2 and -3 become the enemy's and the friend's slot indices. Any other value, such as -1
        // for an empty slot or a heading, passes through unchanged.
        const int32_t value = s.value == -2 ? enemy->m_nIndex : s.value == -3 ? friendNpc->m_nIndex : s.value;
        // A caster slot of -1 means no caster, which fails first, before even a missing state
        // flag.
        const int32_t casterSlot = s.casterLive ? caster->m_nIndex : -1;
        SSkillApproach approach;
        // For a position skill the cases vary kind and value: kind 5700 with value 5000 passes,
        // 5900 is too far, and value -1 fails outright. For a direction skill the value is the
        // heading, where 65535 passes and 65536 fails.
        EXPECT_EQ(skill->CanCast(casterSlot, s.kind, value, s.extra, s.flags, &approach), c.code);
        // Only a cast that must walk closer touches the approach record.
        EXPECT_EQ(approach.flags, c.code == kSkillStringFarAway ? 1u : 0u);
    }
}

} // namespace
