/*
 * Gives one skill's view of its template row together with the state each instance carries: level,
 * cooldown end, the m_words array and the enhancement overrides. Getters look the row up again by
 * m_nId on every call and fall back to fixed defaults when the row or column is absent. Derived
 * values add m_words bonuses or level-ratio table percentages in 64-bit arithmetic, then saturate
 * to int32. The enhancement mask drives ApplyEnhancement and RemoveEnhancement, which keep the
 * cast-action override, the cast-speed bonus and the type-9 value in step with the active slots;
 * ForEachActiveEffect walks the same slots for missile deltas and action triggers. Init must run
 * first, since it zeroes m_words and loads level and flags from the row.
 */
#include "skill/skill.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "config/skill_tables.h"
#include "config/string_tables.h"
#include "core/client_core.h"
#include "script/script_env.h"
#include "skill/skill_check.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_motion.h"
#include "world/represent/represent_unit.h"

namespace {

// Saturates instead of wrapping, so sums of cells and bonuses done in int64 stay in range:
// 3000000000 becomes 2147483647 and -3000000000 becomes -2147483648.
int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// An npc with id 0 counts as absent, so GetCost and CanPayCost skip every caster-based part for
// it.
bool IsLive(const SNpc* npc) { return npc != nullptr && npc->m_nId != 0; }

// The text of a default-function value: its string id, 0 for none.
constexpr int32_t kDefFuncStringIds[25] = {1520, 1509, 1510, 1511, 1512, 1513, 1514, 1515, 1516,
                                           1517, 1518, 1519, 2168, 1521, 2076, 1522, 1523, 1524,
                                           1525, 1526, 0,    0,    0,    0,    13};

} // namespace

// ---------------------------------------------------------------- row access

namespace {

// No row is cached: each getter looks it up again by m_nId, so a changed id takes effect on the
// next read.
SCfgRowRef RowOf(const SSkill& skill) { return SGetSkillTemplateRow(skill.m_nId); }

// A cell of the skill's row: `noRow` without a row, -1 for a missing column
// or one of another type.
int32_t Cell(const SSkill& skill, int32_t column, int32_t noRow)
{
    const SCfgRowRef row = RowOf(skill);
    return row.IsValid() ? row.GetInt(column) : noRow;
}

// A missing row gives an empty string; the text from GetStr is copied into the result.
std::string Text(const SSkill& skill, int32_t column)
{
    const SCfgRowRef row = RowOf(skill);
    return row.IsValid() ? std::string(row.GetStr(column)) : std::string();
}

// The skillenhance.txt row of enhancement slot n (0..6), or empty.
SCfgRowRef EnhanceRowOf(const SSkill& skill, int32_t n)
{
    // Part 0 of the slot's column group holds the skillenhance.txt row id; a negative column (bad
    // slot) or a missing skill row gives an empty row.
    const int32_t column = SSkillEnhanceSlotColumn(n, 0);
    const SCfgRowRef row = RowOf(skill);
    if (column < 0 || !row.IsValid())
        return {};
    return SGetSkillEnhanceRow(row.GetInt(column));
}

// One effect group of an enhancement row. type selects the user: 4, 5 and 9 are handled by
// Apply/RemoveEnhancement, 1, 2, 3 and 7 by GetEnhanceMissileDeltas, 8 by ApplyEnhanceActTriggers.
// The strings are the pointers GetStr returns and are not copied.
struct SEnhanceEffect {
    int32_t type;
    int32_t param0;
    int32_t param1;
    const char* str0;
    const char* str1;
};

// Reads parts 0 to 4 of the group in field order.
SEnhanceEffect EffectOf(const SCfgRowRef& row, int32_t group)
{
    return {row.GetInt(SSkillEnhanceEffectColumn(group, 0)), row.GetInt(SSkillEnhanceEffectColumn(group, 1)),
            row.GetInt(SSkillEnhanceEffectColumn(group, 2)), row.GetStr(SSkillEnhanceEffectColumn(group, 3)),
            row.GetStr(SSkillEnhanceEffectColumn(group, 4))};
}

} // namespace

// ---------------------------------------------------------------- life cycle

void SSkill::Init(int32_t id, int32_t status)
{
    m_nId = id;
    m_nCoolDownEnd = 0;
    // Clearing every word first makes the extra level, extra cost, enhancement mask and override
    // flags start at 0 before status is written.
    std::memset(m_words, 0, sizeof(m_words));
    const SCfgRowRef row = RowOf(*this);
    m_words[kSkillWordStatus] = status;
    // A missing row or column reads -1 in every cell below.
    m_words[kSkillWordChgDirFlag] = row.GetInt(kSkillAttrChgDirFlag);
    m_words[kSkillWordInterruptCond] = row.GetInt(kSkillAttrInterruptCond);
    m_nLevel = row.GetInt(kSkillAttrLv);
    // -1 means no type-4 enhancement override, so GetCastAction falls back to the template column.
    m_nCastActOverride = -1;
    // -1 means no type-9 enhancement is applied.
    m_nType9Value = -1;
    m_nCastSpeedBonus = 0;
}

void SSkill::CopyState(const SSkill* from, SSkill* to)
{
    // The self-copy check keeps memcpy from copying a region onto itself, which is undefined.
    if (from == nullptr || to == nullptr || from == to)
        return;
    // m_nId is left alone, so the target keeps its own template row while taking over the source's
    // runtime state.
    to->m_nCoolDownEnd = from->m_nCoolDownEnd;
    std::memcpy(to->m_words, from->m_words, sizeof(to->m_words));
    to->m_nLevel = from->m_nLevel;
    to->m_nCastActOverride = from->m_nCastActOverride;
    to->m_nType9Value = from->m_nType9Value;
    to->m_nCastSpeedBonus = from->m_nCastSpeedBonus;
}

void SSkill::AddExtraLevel(int32_t delta)
{
    const SCfgRowRef row = RowOf(*this);
    if (!row.IsValid() || delta == 0)
        return;
    const int32_t original = row.GetInt(kSkillAttrOriginalLvMax);
    // The cap is the original max level when that is at least 1, otherwise the max level.
    const int64_t cap = original >= 1 ? original : row.GetInt(kSkillAttrMaxLv);
    const int64_t next = int64_t{m_nLevel} + m_words[kSkillWordExtraLevel] + delta;
    // An out-of-range step is dropped whole, not clamped. Level 5, extra 2, cap 10: delta 4 gives
    // 11 and is ignored; delta 3 gives 10 and sets extra to 5.
    if (next < 0 || next > cap)
        return;
    m_words[kSkillWordExtraLevel] = Clamp32(int64_t{m_words[kSkillWordExtraLevel]} + delta);
}

// ---------------------------------------------------------------- record

bool SSkill::IsCooling() const
{
    // Stamps wrap: "before the end" is a difference below half the range.
    // An end of 0 is a skill that is ready, which must not read as cooling
    // during the half of the clock's range where 0 lies ahead of now.
    const uint32_t now = plat::TickCount();
    // Example: end 0x00000100 and now 0xFFFFFF00 (the clock has not wrapped yet) differ by 0x200,
    // which is positive, so the skill is cooling; once now passes 0x00000100 the difference turns
    // negative.
    return m_nCoolDownEnd != 0 && static_cast<int32_t>(m_nCoolDownEnd - now) > 0;
}

// The cooldown is taken as unsigned milliseconds; the seconds are a single-precision value.
double SSkill::GetCoolDownSeconds() const
{
    // GetCoolDown never goes below 0, so the unsigned cast keeps the value.
    const uint32_t ms = static_cast<uint32_t>(GetCoolDown());
    // 1500 ms gives 1.5; values such as 1234 ms are rounded to float precision before widening.
    return static_cast<double>(static_cast<float>(ms / 1000.0));
}
// A missing row or column reads -1, so it does not count as an area skill.
bool SSkill::IsRadiusAffect() const { return GetAttackRadius() > 0; }
// Act styles 2 and 3 are also the pair that GetLvUpCostExpOnetime and GetLvUpCostMoney send to
// their own level tables.
bool SSkill::IsProficiencyAve() const
{
    const int32_t style = GetActStyle();
    return style == 2 || style == 3;
}

// ---------------------------------------------------------------- column getters

std::string SSkill::GetName() const { return Text(*this, kSkillAttrName); }
std::string SSkill::GetTipDesc() const { return Text(*this, kSkillAttrTipsDesc); }
std::string SSkill::GetIcon() const { return Text(*this, kSkillAttrIcon); }
std::string SSkill::GetDesc() const { return Text(*this, kSkillAttrDesc); }
std::string SSkill::GetSimpleDesc() const { return Text(*this, kSkillAttrSimpleDesc); }
std::string SSkill::GetCastEfName() const { return Text(*this, kSkillAttrCastEfName); }
std::string SSkill::GetHurtAwayEfName() const { return Text(*this, kSkillAttrHurtAwayEfName); }
std::string SSkill::GetUnableImage() const { return Text(*this, kSkillUnableImage); }
// These int getters return -1 without a row; those from GetDirSensitive on return 0.
int32_t SSkill::GetStyle() const { return Cell(*this, kSkillAttrStyle, -1); }
int32_t SSkill::GetActStyle() const { return Cell(*this, kSkillAttrActStyle, -1); }
int32_t SSkill::GetMaxLevel() const { return Cell(*this, kSkillAttrMaxLv, -1); }
int32_t SSkill::GetOrignalMaxLevel() const { return Cell(*this, kSkillAttrOriginalLvMax, -1); }
int32_t SSkill::IsCommonCDAffect() const { return Cell(*this, kSkillAttrCommonCooldown, -1); }
int32_t SSkill::NeedSpecialCD() const { return Cell(*this, kSkillAttrSpecialCdNotify, -1); }
int32_t SSkill::GetTargetType() const { return Cell(*this, kSkillAttrTarget, -1); }
int32_t SSkill::GetCostType() const { return Cell(*this, kSkillAttrCostType, -1); }
int32_t SSkill::GetCastRadius() const { return Cell(*this, kSkillAttrCastRadius, -1); }
int32_t SSkill::GetAttackRadius() const { return Cell(*this, kSkillAttrAttackRadius, -1); }
int32_t SSkill::GetAttackHeight() const { return Cell(*this, kSkillAttrAttackH, -1); }
int32_t SSkill::GetNeedWeaponType() const { return Cell(*this, kSkillAttrNeedWeapon, -1); }
int32_t SSkill::CalcCurNpcDmgP() const { return Cell(*this, kSkillAttrNpcDamagePercent, -1); }
int32_t SSkill::GetCatchEf() const { return Cell(*this, kSkillAttrCatchEf, -1); }
int32_t SSkill::GetChgDirAngleLimit() const { return Cell(*this, kSkillAttrChgDirAngleLimit, -1); }
int32_t SSkill::GetMixRunType() const { return Cell(*this, kSkillMixRunType, -1); }
int32_t SSkill::GetDefFunc() const { return Cell(*this, kSkillAttrDefUseType, -1); }
int32_t SSkill::GetCanUserCast() const { return Cell(*this, kSkillAttrCanUserCast, -1); }
int32_t SSkill::GetPitchAf() const { return Cell(*this, kSkillAttrPitchAf, -1); }
int32_t SSkill::GetContiChgSpeedVal() const { return Cell(*this, kSkillContiChgSpeedVal, -1); }
int32_t SSkill::GetContiChgSpeedLimitDist() const { return Cell(*this, kSkillContiChgSpeedLimitDist, -1); }
int32_t SSkill::GetSpecialFlag() const { return Cell(*this, kSkillSpecialFlag, -1); }
int32_t SSkill::GetTalentGroup() const { return Cell(*this, kSkillAttrTalentReq, -1); }
int32_t SSkill::GetEnhanceMain() const { return Cell(*this, kSkillAttrEnhanceMain, -1); }
int32_t SSkill::GetDirSensitive() const { return Cell(*this, kSkillAttrDirSensitive, 0); }
int32_t SSkill::GetCastLine() const { return Cell(*this, kSkillAttrCastLine, 0); }
int32_t SSkill::GetCastLineStyle() const { return Cell(*this, kSkillAttrCastLineStyle, 0); }
int32_t SSkill::GetInitRegUIPos() const { return Cell(*this, kSkillAttrRegUiPosOnAdd, 0); }
int32_t SSkill::IsToGuide() const { return Cell(*this, kSkillAttrRegUiPosToGuide, 0); }
int32_t SSkill::GetSpecialUserData0() const { return Cell(*this, kSkillSpecialUserData0, 0); }

// The flag tests read -1 (all bits set) for a missing column, which no
// `== value` test matches.
bool SSkill::IsPhysical() const { return RowOf(*this).IsValid() && Cell(*this, kSkillAttrBasicType, -1) == 0; }
bool SSkill::IsUserCd2() const { return RowOf(*this).IsValid() && Cell(*this, kSkillAttrUserCd, -1) == 2; }
bool SSkill::IsSphereRange() const { return RowOf(*this).IsValid() && Cell(*this, kSkillAttrFilterType, -1) == 0; }
bool SSkill::CanUiDragout() const
{
    // A missing flag column reads -1, which has the no-drag bit set, so the result is false.
    return RowOf(*this).IsValid() && (Cell(*this, kSkillSpecialFlag, -1) & kSkillFlagNoDrag) == 0;
}

// IsNeedWeapon lives with the cast check's weapon test (skill_check.cpp).

int32_t SSkill::GetLinkedSkill(int32_t n) const
{
    // Slots outside 0..kSkillLvConnectCount-1 return 0; the slots are read from consecutive
    // columns starting at kSkillLvConnect0.
    if (n < 0 || n >= kSkillLvConnectCount)
        return 0;
    return Cell(*this, kSkillLvConnect0 + n, 0);
}

int32_t SSkill::GetEnhancePrecond(int32_t n) const
{
    const int32_t column = SSkillEnhanceSlotColumn(n, 1);
    // Part 1 of slot n; a bad slot or missing row gives 0.
    return column < 0 ? 0 : Cell(*this, column, 0);
}

int32_t SSkill::GetEnhanceRelyRoleLevel(int32_t n) const
{
    const int32_t column = SSkillEnhanceSlotColumn(n, 2);
    // Unlike the precondition, the fallback here is -1.
    return column < 0 ? -1 : Cell(*this, column, -1);
}

int32_t SSkill::GetEnhanceCost(int32_t n) const
{
    const int32_t column = SSkillEnhanceSlotColumn(n, 3);
    if (column < 0 || !RowOf(*this).IsValid())
        return 0;
    // With a row and a valid slot the cost is at least 1: a cell of 0 or -1 still costs 1.
    return std::max(Cell(*this, column, 0), 1);
}

int32_t SSkill::GetMaxEnhanceCount() const
{
    const int32_t count = Cell(*this, kSkillAttrEnhanceMaxNum, 7);
    // Anything outside 0..7, including -1 for a missing column, becomes 7; a cell of 9 also gives
    // 7.
    return count >= 0 && count <= 7 ? count : 7;
}

// ---------------------------------------------------------------- derived getters

int32_t SSkill::GetCastAction() const
{
    // A type-4 enhancement override takes precedence over the template's cast action.
    return m_nCastActOverride != -1 ? m_nCastActOverride : Cell(*this, kSkillAttrCastAction, -1);
}

// Template cast speed plus the sum of active type-5 enhancement params.
int32_t SSkill::GetCastSpeed() const { return Clamp32(int64_t{Cell(*this, kSkillAttrCastSpeed, -1)} + m_nCastSpeedBonus); }

int32_t SSkill::GetInsectLv() const
{
    // The insect level plus the word bonus is what CanInsectSkill compares to decide whether to
    // set raise.
    return Clamp32(int64_t{Cell(*this, kSkillInsectLv, -1)} + m_words[kSkillWordInsectLvBonus]);
}

bool SSkill::CanMoveCast() const
{
    // Override bit 0x8 allows casting while moving even when the template bit is clear.
    return (Cell(*this, kSkillAttrCanMoveCast, -1) & 0x1) != 0 || (m_words[kSkillWordOverrideFlags] & 0x8) != 0;
}

bool SSkill::IsInterruptMode40() const
{
    // Override bit 0x1 stands in for template mode bit 0x40.
    return (Cell(*this, kSkillAttrInterruptMode, -1) & 0x40) != 0 || (m_words[kSkillWordOverrideFlags] & 0x1) != 0;
}

bool SSkill::IsInterruptMode01() const
{
    // Override bit 0x20 stands in for template mode bit 0x01.
    return (Cell(*this, kSkillAttrInterruptMode, -1) & 0x01) != 0 || (m_words[kSkillWordOverrideFlags] & 0x20) != 0;
}

bool SSkill::CanTurnCast() const
{
    if (!RowOf(*this).IsValid())
        return false;
    // Needs a row; after that, any nonzero cell or override bit 0x4 allows turning while casting.
    return Cell(*this, kSkillAttrCanTurnCast, -1) != 0 || (m_words[kSkillWordOverrideFlags] & 0x4) != 0;
}

// Act style 1 fails all three style tests whatever the style column holds.
bool SSkill::IsTargetStyle() const { return GetActStyle() != 1 && GetStyle() == kSkillStyleTarget; }
bool SSkill::IsDirectionStyle() const { return GetActStyle() != 1 && GetStyle() == kSkillStyleDirection; }
bool SSkill::IsPositionStyle() const { return GetActStyle() != 1 && GetStyle() == kSkillStylePosition; }
int32_t SSkill::GetRange() const
{
    // Position-style skills measure range by cast radius; every other style uses attack radius.
    return GetStyle() == kSkillStylePosition ? GetCastRadius() : GetAttackRadius();
}
// Line of sight is needed only for target-style skills whose range is 1601 or more.
bool SSkill::NeedsLineOfSight() const { return GetStyle() == kSkillStyleTarget && GetRange() >= 1601; }

bool SSkill::CanNoFightUse() const
{
    if (!RowOf(*this).IsValid())
        return false;
    return (Cell(*this, kSkillSpecialFlag, -1) & kSkillFlagOutOfFight) != 0;
}

int32_t SSkill::GetMainSeriesId() const
{
    const SMainSeriesRelationSet* set = SGetMainSeriesRelationSet();
    // Returns 0 when the relation set is not loaded.
    return set != nullptr ? set->GetMainSeriesOfSkill(m_nId) : 0;
}

std::string SSkill::GetDefFuncStr() const
{
    const int32_t value = GetDefFunc();
    // The table has 25 entries, so only values 0 to 24 index it; anything else, including -1 for a
    // missing row, gives an empty string.
    if (value < 0 || value > 24)
        return {};
    const char* text = SGetStringResText(kDefFuncStringIds[value]);
    // A null text from the string table also gives an empty string.
    return text != nullptr ? std::string(text) : std::string();
}

bool SSkill::IsUsableTopSkill() const
{
    // A parent group below 1 covers both 0 and a missing column (-1).
    return GetStatus() == kSkillStatusUsable && Cell(*this, kSkillAttrParentSkillGroup, -1) < 1;
}

std::string SSkill::GetEnahnceName(int32_t n) const
{
    // The four slot readers below give an empty string or 0 for a bad slot, a missing skill row or
    // a missing enhancement row.
    const SCfgRowRef row = EnhanceRowOf(*this, n);
    return row.IsValid() ? std::string(row.GetStr(kSkillEnhanceNameColumn)) : std::string();
}

std::string SSkill::GetEnhanceDesc(int32_t n) const
{
    const SCfgRowRef row = EnhanceRowOf(*this, n);
    return row.IsValid() ? std::string(row.GetStr(kSkillEnhanceDesc)) : std::string();
}

std::string SSkill::GetEnhanceImage(int32_t n) const
{
    const SCfgRowRef row = EnhanceRowOf(*this, n);
    return row.IsValid() ? std::string(row.GetStr(kSkillEnhanceImage)) : std::string();
}

int32_t SSkill::GetEnhanceStatusId(int32_t n) const
{
    const SCfgRowRef row = EnhanceRowOf(*this, n);
    return row.IsValid() ? row.GetInt(kSkillEnhanceStatusId) : 0;
}

int32_t SSkill::GetEnhancedCount() const
{
    // Only slots 0 to 6 count: a mask of 0x8F counts bits 0 to 3 and gives 4.
    return std::popcount(static_cast<uint32_t>(m_words[kSkillWordEnhanceMask]) & 0x7Fu);
}

bool SSkill::IsEnhanced(int32_t n) const
{
    // Slots outside 0..6 are never enhanced.
    return n >= 0 && n <= 6 && (m_words[kSkillWordEnhanceMask] & (1 << n)) != 0;
}

// ---------------------------------------------------------------- arithmetic

int32_t SSkill::GetCoolDown() const
{
    // Base cooldown plus the extra-cooldown word, less the per-level parameter for each level
    // above 1.
    int64_t cd = int64_t{Cell(*this, kSkillAttrCooldown, -1)} + m_words[kSkillWordExtraCd];
    const int64_t level = int64_t{m_nLevel} + m_words[kSkillWordExtraLevel];
    if (level > 0)
        cd -= (level - 1) * Cell(*this, kSkillAttrCooldownParam, -1);
    // Example: base 10000, extra 0, parameter 500, level plus extra level 4 gives 10000 - 3*500 =
    // 8500; a negative result becomes 0.
    return Clamp32(std::max<int64_t>(cd, 0));
}

int32_t SSkill::GetBaseCost(int32_t lv) const
{
    if (!RowOf(*this).IsValid() || lv == 0)
        return 0;
    // The template cost is scaled by the level table's percentage: cell 200 with ratio 150 gives
    // 300. Level 0 costs nothing.
    return Clamp32(int64_t{Cell(*this, kSkillAttrCostVal, -1)} * SGetSkillLvRtInt(kSkillLvManaCost, lv) / 100);
}

namespace {

// Base cost at the shown level plus the extra cost (word 2).
int64_t PlainCost(const SSkill& skill)
{
    // Uses GetLevel() rather than m_nLevel alone and adds the extra-cost word, but not the percent
    // word.
    return int64_t{skill.GetBaseCost(skill.GetLevel())} + skill.m_words[kSkillWordExtraCost];
}

int64_t WithPercent(const SSkill& skill, int64_t cost)
{
    // The percent word scales the whole cost: 300 with 20 gives 360, and a negative percent lowers
    // it.
    return cost + int64_t{skill.m_words[kSkillWordCostPercent]} * cost / 100;
}

} // namespace

int32_t SSkill::GetCost(const SNpc* caster) const
{
    int64_t cost = PlainCost(*this);
    if (IsLive(caster)) {
        const int64_t p = Cell(*this, kSkillAttrCostP, -1);
        switch (GetCostType()) {
        // Example for mana: plain cost 100, p 5, mana cap 2000 adds 100 for 200; a percent word of
        // 10 then gives 220.
        case kSkillCostLife: cost += p * caster->GetLifeUpLimit() / 100; break;
        case kSkillCostMana: cost += p * caster->GetManaUpLimit() / 100; break;
        // Energy cost takes p as a flat multiple of 100, not as a percentage of a cap.
        case kSkillCostEnergy: cost += p * 100; break;
        default: break;
        }
    }
    // The percent is applied after the caster part, and the result is floored at 0.
    return Clamp32(std::max<int64_t>(WithPercent(*this, cost), 0));
}

int32_t SSkill::GetTotalCost() const
{
    // Without the player's own npc, the result is the plain cost, with no percent word and no
    // floor at 0.
    if (const SNpc* me = SGetMyNpc())
        return GetCost(me);
    return Clamp32(PlainCost(*this));
}

bool SSkill::CanPayCost(const SNpc* caster) const
{
    const int32_t type = GetCostType();
    // Cost types outside -1..3 and absent casters can never pay.
    if (!IsLive(caster) || type < -1 || type > 3)
        return false;
    if (type == kSkillCostNone)
        return true;
    // The free test below uses the cost before the percent word; total() applies the percent and
    // floors at 0 only for the comparison.
    int64_t c = PlainCost(*this);
    const int64_t p = Cell(*this, kSkillAttrCostP, -1);
    auto total = [&] { return std::max<int64_t>(WithPercent(*this, c), 0); };
    switch (type) {
    case kSkillCostLife:
        c += p * caster->GetLifeUpLimit() / 100;
        // Life needs strictly more than the total: life 200 against a total of 200 fails, while
        // mana and energy below pass on equal values.
        return c <= 0 || caster->GetLifeClamped() > total();
    case kSkillCostMana:
        c += p * caster->GetManaUpLimit() / 100;
        return c < 1 || caster->GetManaClamped() >= total();
    case kSkillCostEnergy:
        c += p * 100;
        return c < 1 || caster->m_nWeaponEnergy >= total();
    default: {
        // The remaining in-range type is payable only by avatar npcs.
        if (caster->m_nKind != kNpcKindAvatar)
            return false;
        int32_t maxEnergy = 0;
        int32_t energy = 0;
        bool active = false;
        // Without the powers module nothing is known of the energy: the
        // power list counts as not active.
        if (!SSkillGetPowerEnergy(caster, &maxEnergy, &active, &energy))
            return false;
        // The percentage is taken of the power list's max energy; payment also needs the list to
        // be active.
        c += p * maxEnergy / 100;
        return c < 1 || (active && energy >= total());
    }
    }
}

int32_t SSkill::GetDamageVal(int32_t n) const
{
    const int32_t column = SSkillDamageValColumn(n);
    if (column < 0)
        return 0;
    // Example: cell 400 with damage ratio 125 at the current level gives 500; a bad slot gives 0.
    return Clamp32(int64_t{Cell(*this, column, -1)} * SGetSkillLvRtInt(kSkillLvDmg, GetLevel()) / 100);
}

int32_t SSkill::GetDamageLvP(int32_t n) const
{
    const int32_t column = SSkillDamageLvPColumn(n);
    if (column < 0)
        return 0;
    // Uses the same level ratio as GetDamageVal.
    return Clamp32(int64_t{Cell(*this, column, -1)} * SGetSkillLvRtInt(kSkillLvDmg, GetLevel()) / 100);
}

int32_t SSkill::CalcCurDamageVal(int32_t n, const SNpc* npc) const
{
    if (npc == nullptr)
        return 0;
    // The damage words are interleaved per slot: slot n's flat extra is at ExtraDmg0 + 2n and its
    // percent extra at ExtraDmg0 + 2n + 1, so slot 1 uses words ExtraDmg0+2 and ExtraDmg0+3.
    const int64_t extra = n >= 0 && n < kSkillDamageCount ? m_words[kSkillWordExtraDmg0 + 2 * n] : 0;
    // Example: value 500, extra 50, level part 2000, calc level 60 gives 500 + 50 + 2000*60/10000
    // = 562.
    return Clamp32(int64_t{GetDamageVal(n)} + extra + int64_t{GetDamageLvP(n)} * npc->GetCalcLevel() / 10000);
}

int32_t SSkill::ClientShowCurDamageVal(const SNpc* npc, int32_t n) const
{
    const int64_t extra = n >= 0 && n < kSkillDamageCount ? m_words[kSkillWordExtraDmg0 + 2 * n + 1] : 0;
    // The current damage is scaled by the npc damage percent plus the slot's percent word: 562
    // with 100 and 10 gives 618. A null npc gives 0.
    return Clamp32(int64_t{CalcCurDamageVal(n, npc)} * (int64_t{CalcCurNpcDmgP()} + extra) / 100);
}

int32_t SSkill::ClientShowCurUserVal(int32_t n) const
{
    if (n < 0 || n >= kSkillUserDataCount)
        return 0;
    const int64_t level = GetLevel();
    const int64_t value = Cell(*this, SSkillTripleColumn(kSkillSpecialUserData0, n, 0), -1);
    if (level == 0)
        return Clamp32(value);
    // Base plus one step per level above 1: base 10, step 3, level 5 gives 22. Level 0 returns the
    // bare base.
    return Clamp32(value + int64_t{Cell(*this, SSkillTripleColumn(kSkillSpecialUserData0, n, 1), -1)} * (level - 1));
}

int32_t SSkill::ClientShowCurUserValType(int32_t n) const
{
    if (n < 0 || n >= kSkillUserDataCount)
        return 0;
    // Part 2 of user-data slot n; a bad slot or missing row gives 0.
    return Cell(*this, SSkillTripleColumn(kSkillSpecialUserData0, n, 2), 0);
}

double SSkill::CalcActSpeedScale(const SNpc* caster) const
{
    int64_t a = 100;
    if (caster != nullptr) {
        // Attribute part (4, 3) is the caster's speed percentage; a factor of 0 or less falls back
        // to 100.
        a = int64_t{caster->GetAttrPart(4, 3)} + 100;
        if (a <= 0)
            a = 100;
    }
    int64_t b = int64_t{GetCastSpeed()} + 100;
    if (b <= 0)
        b = 100;
    // Example: attribute 20 and cast speed 50 give 120 * 150 / 10000 = 1.8; without a caster the
    // first factor is 100.
    return static_cast<double>(a * b) / 10000.0;
}

double SSkill::CalcTotalActTime(const SNpc* caster) const
{
    if (caster == nullptr)
        return 0.0;
    const int32_t action = SGetActionAniIndex(GetCastAction());
    if (action < 0)
        return 0.0;
    const SNpcMotion* motion =
        SFindAniEntry(caster->GetFigureId(), caster->GetAniGroup(), action, SGetMotionTable());
    if (motion == nullptr)
        return 0.0;
    // Example: 30 frames at scale 1.8 give 30 * 1.8 / 20 = 2.7. A missing caster, action or motion
    // entry gives 0.
    return motion->frameCount * CalcActSpeedScale(caster) / 20.0;
}

// ---------------------------------------------------------------- level-up costs

int32_t SSkill::GetLvUpReqOnetime(int32_t lv) const
{
    if (!RowOf(*this).IsValid())
        return 0;
    // Linear in the level: B 10, A 5 and lv 3 give 25.
    return Clamp32(int64_t{Cell(*this, kSkillAttrLvParamB, -1)} +
                   int64_t{lv} * Cell(*this, kSkillAttrLvParamA, -1));
}

int32_t SSkill::GetLvUpCostExpOnetime(int32_t lv) const
{
    if (!RowOf(*this).IsValid())
        return 0;
    const int32_t style = GetActStyle();
    // Styles 2 and 3 and the ride style take the level table value directly; every other style
    // scales the template's exp by the table's percentage.
    if (style == 2 || style == 3)
        return SGetSkillLvRtInt(kSkillLvCostExpLife, lv);
    if (style == kSkillActStyleRide)
        return SGetSkillLvRtInt(kSkillLvRideCostExp, lv);
    return Clamp32(int64_t{Cell(*this, kSkillAttrLvExp, -1)} * SGetSkillLvRtInt(kSkillLvCostExp, lv) / 100);
}

int32_t SSkill::GetLvUpCostMoney(int32_t lv) const
{
    if (!RowOf(*this).IsValid())
        return 0;
    const int32_t style = GetActStyle();
    if (style == 2 || style == 3)
        return SGetSkillLvRtInt(kSkillLvCostMoneyLife, lv);
    if (style == kSkillActStyleRide)
        return SGetSkillLvRtInt(kSkillLvRideCostMoney, lv);
    return Clamp32(int64_t{Cell(*this, kSkillAttrLvMoney, -1)} * SGetSkillLvRtInt(kSkillLvCostMoney, lv) / 100);
}

namespace {

int32_t LevelCell(const SSkill& skill, int32_t column, int32_t lv)
{
    // The level table is read only when the skill has a template row.
    return RowOf(skill).IsValid() ? SGetSkillLvRtInt(column, lv) : 0;
}

} // namespace

int32_t SSkill::GetLvUpCostProfeciency(int32_t lv) const { return LevelCell(*this, kSkillLvProficiency, lv); }
int32_t SSkill::GetLvUpCostEnergyOnetime(int32_t lv) const { return LevelCell(*this, kSkillLvCostEnergyP, lv); }
int32_t SSkill::GetLvUpCostContributeOnetime(int32_t lv) const
{
    return LevelCell(*this, kSkillLvCostContribute, lv);
}
int32_t SSkill::GetLvUpLeagueResOnetime(int32_t lv) const { return LevelCell(*this, kSkillLvLeagueRes, lv); }
int32_t SSkill::GetRideCountAtLevel(int32_t lv) const
{
    // Only the ride act style has a ride count; every other style gives 0.
    return GetActStyle() == kSkillActStyleRide ? LevelCell(*this, kSkillLvRide, lv) : 0;
}

// ---------------------------------------------------------------- enhancements

void SSkill::SetEnhanceMask(int32_t mask)
{
    const int32_t old = m_words[kSkillWordEnhanceMask];
    if (mask == old)
        return;
    // Only changed bits among 0 to 6 are visited. From 0b0101 to 0b0110, slot 0 is removed, slot 1
    // applied and slot 2 left alone; bits above 6 are ignored.
    for (int32_t n = 0; n <= 6; ++n) {
        const int32_t bit = 1 << n;
        if (((old ^ mask) & bit) == 0)
            continue;
        if ((old & bit) != 0)
            RemoveEnhancement(n);
        // ApplyEnhancement skips slots at or above GetMaxEnhanceCount, so the stored mask can end
        // up without some bits of mask.
        if ((mask & bit) != 0)
            ApplyEnhancement(n);
    }
}

void SSkill::ApplyEnhancement(int32_t n)
{
    if (n < 0 || n >= GetMaxEnhanceCount() || IsEnhanced(n))
        return;
    // The bit is set before the row lookup, so a slot with no enhancement row still counts as
    // enhanced.
    m_words[kSkillWordEnhanceMask] |= 1 << n;
    const SCfgRowRef row = EnhanceRowOf(*this, n);
    if (!row.IsValid())
        return;
    for (int32_t g = 0; g < kSkillEnhanceEffectCount; ++g) {
        const SEnhanceEffect e = EffectOf(row, g);
        // Only the first type-4 effect applied sets the override; later ones keep it. A param of
        // -1 never overrides.
        if (e.type == 4 && m_nCastActOverride == -1 && e.param0 != -1)
            m_nCastActOverride = e.param0;
        else if (e.type == 5)
            m_nCastSpeedBonus = Clamp32(int64_t{m_nCastSpeedBonus} + e.param0);
        else if (e.type == 9)
            m_nType9Value = e.param0;
    }
}

void SSkill::RemoveEnhancement(int32_t n)
{
    if (n < 0 || n > 6)
        return;
    // The bit is cleared first. A type-4 override is dropped only when it equals this slot's
    // param, so another slot's override survives; type 9 resets to -1 whichever slot set it.
    m_words[kSkillWordEnhanceMask] &= ~(1 << n);
    const SCfgRowRef row = EnhanceRowOf(*this, n);
    if (!row.IsValid())
        return;
    for (int32_t g = 0; g < kSkillEnhanceEffectCount; ++g) {
        const SEnhanceEffect e = EffectOf(row, g);
        if (e.type == 4 && m_nCastActOverride == e.param0)
            m_nCastActOverride = -1;
        else if (e.type == 5)
            m_nCastSpeedBonus = Clamp32(int64_t{m_nCastSpeedBonus} - e.param0);
        else if (e.type == 9)
            m_nType9Value = -1;
    }
}

namespace {

// Calls f with each effect group of each active enhancement slot below the
// skill's enhancement count.
template <class F>
void ForEachActiveEffect(const SSkill& skill, F&& f)
{
    // Slots at or above the enhancement count are skipped even when their mask bit is set.
    const int32_t count = skill.GetMaxEnhanceCount();
    for (int32_t n = 0; n < count; ++n) {
        if (!skill.IsEnhanced(n))
            continue;
        const SCfgRowRef row = EnhanceRowOf(skill, n);
        if (!row.IsValid())
            continue;
        for (int32_t g = 0; g < kSkillEnhanceEffectCount; ++g)
            f(EffectOf(row, g));
    }
}

} // namespace

void SSkill::GetEnhanceMissileDeltas(SSkillMissleDeltas* out, int32_t missleId) const
{
    if (out == nullptr)
        return;
    *out = {};
    // The output is reset first, so the deltas reflect only the currently active slots.
    ForEachActiveEffect(*this, [out, missleId](const SEnhanceEffect& e) {
        // A param0 of -1 applies to every missile; any other value only to that missile id.
        if (e.param0 != -1 && e.param0 != missleId)
            return;
        int32_t* field = e.type == 1   ? &out->lifetime
                         : e.type == 2 ? &out->collideRange
                         : e.type == 3 ? &out->speed
                         : e.type == 7 ? &out->distance
                                       : nullptr;
        if (field != nullptr)
            *field = Clamp32(int64_t{*field} + e.param1);
    });
}

void SSkill::ApplyEnhanceActTriggers(SNpc* npc, int32_t actionId) const
{
    if (npc == nullptr)
        return;
    ForEachActiveEffect(*this, [npc, actionId](const SEnhanceEffect& e) {
        if (e.type != 8)
            return;
        // Empty strings are skipped; str0 registers as trigger 0 and str1 as trigger 1 on the
        // npc's represent unit.
        if (e.str0[0] != '\0')
            SSetActTrigger(actionId, e.str0, &npc->m_represent, 0);
        if (e.str1[0] != '\0')
            SSetActTrigger(actionId, e.str1, &npc->m_represent, 1);
    });
}

void SSkill::UpdateEnhanceActTriggers(SNpc* npc) const
{
    if (npc == nullptr || !RowOf(*this).IsValid())
        return;
    // No triggers are set when the cast action has no animation index.
    const int32_t action = SGetActionAniIndex(GetCastAction());
    if (action >= 0)
        ApplyEnhanceActTriggers(npc, action);
}

// ---------------------------------------------------------------- cut-in and script

bool SSkill::CanInsectSkill(const SSkill* running, const SSkill* next, int32_t repeatCount, bool* raise)
{
    if (next == nullptr || running == nullptr)
        return false;
    // All rules come from the running skill's row; next only has to match its group and parent
    // group.
    const SCfgRowRef row = RowOf(*running);
    if (!row.IsValid())
        return false;
    // The group must be a real integer cell: -1 stands for a missing one.
    const int32_t group = row.GetInt(kSkillAttrInsectSkillGroup);
    if (group < 0)
        return false;
    // Group 0 lets any skill cut in, and a next skill with id 0 skips the group match.
    if (group != 0 && next->m_nId != 0) {
        if (!RowOf(*next).IsValid() || Cell(*next, kSkillAttrGroup, -1) != group)
            return false;
    }
    const int32_t direct = row.GetInt(kSkillAttrDirectInsectSkill);
    if (direct != 0) {
        const int32_t cond = row.GetInt(kSkillAttrDirectInsectSkillCond);
        const int32_t param = row.GetInt(kSkillAttrDirectInsectSkillParam);
        if (next->m_nId == direct && cond == 1) {
            // Example: direct equal to next's id, cond 1, param 3: a repeat count of 2 is refused
            // and 3 goes on to the parent check.
            if (repeatCount < param)
                return false;
        } else if (next->m_nId == running->m_nId && cond == 1) {
            // Recasting the running skill returns at once, so the parent check and raise are
            // skipped on this path.
            return repeatCount <= param;
        }
    }
    const int32_t parent = Cell(*next, kSkillAttrParentSkillGroup, -1);
    // A next skill with a parent group may cut in only from a running skill of that group.
    if (parent > 0 && row.GetInt(kSkillAttrGroup) != parent)
        return false;
    // raise is only ever set to true here, never cleared, so the caller gives it its start value.
    if (raise != nullptr && running->GetInsectLv() < next->GetInsectLv())
        *raise = true;
    return true;
}

void SSkill::RunActScript(SNpc* npc) const
{
    const std::string script = Text(*this, kSkillAttrActScript);
    if (script.empty())
        return;
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return;
    env->SetGlobalModiMode(true);
    // CurNpc is bound only if the push succeeds; a null npc binds nil.
    if (npc != nullptr ? env->PushUserType({npc, "SNpc"}) : env->PushNil())
        env->SetGlobal("CurNpc");
    env->DoString(script.c_str());
    // CurNpc is reset to nil after the script runs, so the npc does not stay visible in the script
    // environment.
    if (env->PushNil())
        env->SetGlobal("CurNpc");
    // Global modify mode is turned on only for the duration of this script.
    env->SetGlobalModiMode(false);
}
