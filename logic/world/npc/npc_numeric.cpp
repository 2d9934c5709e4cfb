/*
 * Keeps each NPC attribute as a small set of parts (base, add, percent and a final), derives the
 * final from the other three, and lets maps rescale some finals by level. Setters and item
 * modifiers change a part, recompute and clamp the final, then tell the rest of the object: either
 * through OnAttrFinalChanged, or through change flags and script events for the own avatar.
 * Combat, defense and control ratings come from config pairs, which are read again on every
 * calculation. The modifier table maps each item append type to a fixed attribute and part.
 */
#include "world/npc/npc_numeric.h"

#include <algorithm>
#include <array>
#include <utility>

#include "config/cfg_list.h"
#include "config/npc_tables.h"
#include "config/tab_config.h"
#include "core/lua_event.h"
#include "map/map.h"
#include "world/npc/npc.h"

namespace {

// Wide enough for every product of the formulas below: the sums of two
// 32-bit parts times a 32-bit percent, and the level polynomial, both pass
// 64 bits for extreme inputs.
using Wide = __int128;

// Limits v to the attribute range kNpcAttrMin..kNpcAttrMax, so a Wide result can be narrowed
// without losing its sign.
int32_t Saturate(Wide v)
{
    if (v > kNpcAttrMax)
        return kNpcAttrMax;
    if (v < kNpcAttrMin)
        return kNpcAttrMin;
    return static_cast<int32_t>(v);
}

// Same as Saturate, but with 0 as the floor; the ratings and level values use it, so they are
// never negative.
int32_t ClampNonNegative(Wide v)
{
    if (v < 0)
        return 0;
    if (v > kNpcAttrMax)
        return kNpcAttrMax;
    return static_cast<int32_t>(v);
}

// The 32-bit products and sums the tuning formulas are defined by: they
// wrap, computed through unsigned arithmetic so the wrap is defined.
int32_t Mul32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

int32_t Add32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Truncating 32-bit division; the one quotient that does not fit
// (-2147483648 / -1) wraps like the product before it.
int32_t Div32(int32_t a, int32_t b)
{
    if (b == -1)
        return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}

// A part index is valid from 0 up to the final part's index; every part accessor returns early, or
// returns 0, outside this range.
bool ValidPart(int32_t part) { return part >= 0 && part <= kNpcAttrPartFinal; }

// Element attributes 20 + 5 x element + type (element and type 0..4) and
// debuff attributes 45 + 2 x debuff + kind (debuff 0..5, kind 0..1); -1
// outside.
int32_t ElemAttrIndex(int32_t element, int32_t type)
{
    return element >= 0 && element <= 4 && type >= 0 && type <= 4 ? 20 + 5 * element + type : -1;
}

int32_t DebuffAttrIndex(int32_t debuff, int32_t kind)
{
    return debuff >= 0 && debuff <= 5 && kind >= 0 && kind <= 1 ? 45 + 2 * debuff + kind : -1;
}

// Columns of the player-level table that the ratio balance reads.
constexpr int32_t kLvTheoryMaxLife = 16;
constexpr int32_t kLvTheoryMaxMana = 17;
constexpr int32_t kLvTheoryMaxExplodeResist = 18;
constexpr int32_t kLvTheoryMaxExplode = 19;
constexpr int32_t kLvTheoryMaxAttack = 20;
constexpr int32_t kLvTheoryMaxDefense = 21;
constexpr int32_t kLvTheoryMaxMagAttack = 22;
constexpr int32_t kLvTheoryElemAttack0 = 24;
constexpr int32_t kLvTheoryElemAttackProb0 = 29;
constexpr int32_t kLvTheoryElemResist0 = 34;
constexpr int32_t kLvTheoryWeaponEnergyRec = 49;

// Gives the player-level table column that method 1 scales by. The three element kinds add the
// element (0..4) to their base column. A kind not listed gives -1.
int32_t RatioColumn(ENpcBalanced which, int32_t element)
{
    switch (which) {
    case ENpcBalanced::LifeLimit: return kLvTheoryMaxLife;
    case ENpcBalanced::ManaLimit: return kLvTheoryMaxMana;
    case ENpcBalanced::Explode: return kLvTheoryMaxExplode;
    case ENpcBalanced::ExplodeResist: return kLvTheoryMaxExplodeResist;
    case ENpcBalanced::PhyDamage: return kLvTheoryMaxAttack;
    case ENpcBalanced::MagDamage: return kLvTheoryMaxMagAttack;
    // Both defenses scale by the physical column.
    case ENpcBalanced::PhyDefense:
    case ENpcBalanced::MagDefense: return kLvTheoryMaxDefense;
    case ENpcBalanced::WeaponEnergyRec: return kLvTheoryWeaponEnergyRec;
    case ENpcBalanced::ElemType0: return kLvTheoryElemAttack0 + element;
    case ENpcBalanced::ElemType3: return kLvTheoryElemAttackProb0 + element;
    case ENpcBalanced::ElemType4: return kLvTheoryElemResist0 + element;
    }
    return -1;
}

// Gives the index of the map balance parameter that method 2 returns in place of the value. The
// element kinds take 9..13, 14..18 and 19..23, and any other kind takes 28.
int32_t FixedParam(ENpcBalanced which, int32_t element)
{
    switch (which) {
    case ENpcBalanced::Explode: return 0;
    case ENpcBalanced::ExplodeResist: return 1;
    case ENpcBalanced::PhyDamage: return 2;
    case ENpcBalanced::MagDamage: return 3;
    case ENpcBalanced::PhyDefense: return 4;
    case ENpcBalanced::MagDefense: return 5;
    case ENpcBalanced::LifeLimit: return 6;
    case ENpcBalanced::ManaLimit: return 7;
    case ENpcBalanced::WeaponEnergyRec: return 8;
    case ENpcBalanced::ElemType0: return 9 + element;
    case ENpcBalanced::ElemType3: return 14 + element;
    case ENpcBalanced::ElemType4: return 19 + element;
    }
    return 28;
}

bool IsElementKind(ENpcBalanced which)
{
    return which == ENpcBalanced::ElemType0 || which == ENpcBalanced::ElemType3 || which == ENpcBalanced::ElemType4;
}

// Reads the stored final with no level balance applied; the ratings below all use these raw
// finals.
int32_t Final(const SNpc* npc, int32_t attr) { return npc->m_attrs[attr].parts[kNpcAttrPartFinal]; }

// Passes the final of attr through the map's level balance for the given kind.
int32_t Balanced(const SNpc* npc, ENpcBalanced which, int32_t attr, int32_t element = 0)
{
    return SApplyLevelBalance(npc, which, element, Final(npc, attr));
}

}  // namespace

// ----------------------------------------------------------- accumulators

int32_t SNpcAttr::CalcFinal(const int32_t parts[4])
{
    // (base + add) scaled by (100 + percent)%, truncated toward zero and saturated. For example,
    // base 200, add 50 and percent 20 give 250 * 120 / 100 = 300.
    const Wide sum = Wide{parts[kNpcAttrPartBase]} + parts[kNpcAttrPartAdd];
    return Saturate(sum * (Wide{parts[kNpcAttrPartPercent]} + 100) / 100);
}

// Writing the final part directly stores it without recomputing it, so that value holds until
// another part changes. An invalid part, or a value equal to the current one, changes nothing.
void SNpcAttr::SetPart(int32_t part, int32_t value, int32_t parts[4])
{
    if (!ValidPart(part) || parts[part] == value)
        return;
    parts[part] = value;
    if (part != kNpcAttrPartFinal)
        parts[kNpcAttrPartFinal] = CalcFinal(parts);
}

// The part is saturated rather than wrapped, so adding to a part that is already at kNpcAttrMax
// leaves it unchanged and returns early.
void SNpcAttr::AddPart(int32_t value, int32_t part, int32_t parts[4])
{
    if (value == 0 || !ValidPart(part))
        return;
    const int32_t sum = Saturate(Wide{parts[part]} + value);
    if (sum == parts[part])
        return;
    parts[part] = sum;
    if (part != kNpcAttrPartFinal)
        parts[kNpcAttrPartFinal] = CalcFinal(parts);
}

// ----------------------------------------------------------- SNpc setters

void SNpc::ClampAttr(int32_t attr)
{
    // Only the final part is clamped, and only on objects with m_bNonNegativeAttrs set; the base,
    // add and percent parts may stay negative.
    if (attr < 0 || attr >= kNpcAttrCount)
        return;
    int32_t& final = m_attrs[attr].parts[kNpcAttrPartFinal];
    if (m_bNonNegativeAttrs != 0 && final < 0)
        final = 0;
}

// Covers only the attributes below kNpcAttrGeneric. The final is compared before and after
// recomputing and clamping, so OnAttrFinalChanged runs only when the visible result really moved.
void SNpc::SetAttrPart(int32_t part, int32_t value, int32_t attr)
{
    if (attr < 0 || attr >= kNpcAttrGeneric || !ValidPart(part))
        return;
    int32_t* parts = m_attrs[attr].parts;
    if (parts[part] == value)
        return;
    const int32_t before = parts[kNpcAttrPartFinal];
    SNpcAttr::SetPart(part, value, parts);
    ClampAttr(attr);
    if (parts[kNpcAttrPartFinal] != before)
        OnAttrFinalChanged(attr);
}

void SNpc::AddAttrPart(int32_t value, int32_t part, int32_t attr)
{
    if (attr < 0 || attr >= kNpcAttrGeneric || !ValidPart(part) || value == 0)
        return;
    int32_t* parts = m_attrs[attr].parts;
    const int32_t before = parts[kNpcAttrPartFinal];
    SNpcAttr::AddPart(value, part, parts);
    ClampAttr(attr);
    if (parts[kNpcAttrPartFinal] != before)
        OnAttrFinalChanged(attr);
}

int32_t SNpc::GetAttrPart(int32_t attr, int32_t part) const
{
    if (attr < 0 || attr >= kNpcAttrGeneric || !ValidPart(part))
        return 0;
    return m_attrs[attr].parts[part];
}

// The damage attributes sit at kNpcAttrGeneric + 2 * kind + lowHigh, e.g. kind 1, high = base + 3.
// They notify nobody through OnAttrFinalChanged. Instead, the own avatar (slot 0) gets
// kNpcChgSelfAttr whenever a part changed, even if the final did not.
void SNpc::SetDamagePart(int32_t part, int32_t value, int32_t kind, int32_t lowHigh)
{
    if (kind < 0 || kind > 1 || lowHigh < 0 || lowHigh > 1 || !ValidPart(part))
        return;
    const int32_t attr = kNpcAttrGeneric + 2 * kind + lowHigh;
    int32_t* parts = m_attrs[attr].parts;
    if (parts[part] == value)
        return;
    SNpcAttr::SetPart(part, value, parts);
    ClampAttr(attr);
    if (m_nPlayerSlot == 0)
        m_nChangeFlags |= kNpcChgSelfAttr;
}

// Overwrites the final of attr 0 directly, then lowers the current life if it now exceeds the
// balanced limit.
void SNpc::SetLifeLimitPart(int32_t value)
{
    SetAttrPart(kNpcAttrPartFinal, value, 0);
    const int32_t limit = GetLifeUpLimit();
    if (m_nLife > limit)
        SetLife(limit);
}

void SNpc::SetManaLimitPart(int32_t value)
{
    SetAttrPart(kNpcAttrPartFinal, value, 1);
    const int32_t limit = GetManaUpLimit();
    if (m_nMana > limit)
        SetMana(limit);
}

// Adds to the chosen part of attr 0, then caps life to the new balanced limit in the same way.
void SNpc::AddLifeLimitPart(int32_t part, int32_t value)
{
    AddAttrPart(value, part, 0);
    const int32_t limit = GetLifeUpLimit();
    if (m_nLife > limit)
        SetLife(limit);
}

void SNpc::AddManaLimitPart(int32_t part, int32_t value)
{
    AddAttrPart(value, part, 1);
    const int32_t limit = GetManaUpLimit();
    if (m_nMana > limit)
        SetMana(limit);
}

// ----------------------------------------------------------- SNpc getters

int32_t SNpc::GetLifeUpLimit() const { return Balanced(this, ENpcBalanced::LifeLimit, 0); }
// Limits, explode values and defenses pass the final through the map's level balance. Run speed,
// attack speed and the ministun pair return the stored final as is.
int32_t SNpc::GetManaUpLimit() const { return Balanced(this, ENpcBalanced::ManaLimit, 1); }
int32_t SNpc::GetRunSpeed() const { return Final(this, 2); }
int32_t SNpc::GetAttackSpeed() const { return Final(this, 4); }
int32_t SNpc::GetExplodeRist() const { return Balanced(this, ENpcBalanced::ExplodeResist, 5); }
int32_t SNpc::GetExplode() const { return Balanced(this, ENpcBalanced::Explode, 6); }
int32_t SNpc::GetMiniStun() const { return Final(this, 7); }
int32_t SNpc::GetMiniStunRist() const { return Final(this, 8); }
int32_t SNpc::GetPhyDefense() const { return Balanced(this, ENpcBalanced::PhyDefense, 12); }
int32_t SNpc::GetMagDefense() const { return Balanced(this, ENpcBalanced::MagDefense, 13); }

// Only the final is balanced; the other parts come back raw, and an invalid part gives 0.
int32_t SNpc::GetWeaponEnergyRec(int32_t part) const
{
    if (!ValidPart(part))
        return 0;
    if (part == kNpcAttrPartFinal)
        return Balanced(this, ENpcBalanced::WeaponEnergyRec, 14);
    return m_attrs[14].parts[part];
}

// Only finals of types 0, 3 and 4 go through level balance, each with its element. Types 1 and 2,
// and the non-final parts, return the stored value.
int32_t SNpc::GetElemAttr(int32_t element, int32_t type, int32_t part) const
{
    const int32_t attr = ElemAttrIndex(element, type);
    if (attr < 0 || !ValidPart(part))
        return 0;
    const int32_t value = m_attrs[attr].parts[part];
    if (part != kNpcAttrPartFinal)
        return value;
    switch (type) {
    case 0: return SApplyLevelBalance(this, ENpcBalanced::ElemType0, element, value);
    case 3: return SApplyLevelBalance(this, ENpcBalanced::ElemType3, element, value);
    case 4: return SApplyLevelBalance(this, ENpcBalanced::ElemType4, element, value);
    default: return value;
    }
}

// Debuff attributes are never level-balanced; an index outside the ranges gives 0.
int32_t SNpc::GetDebuffAttr(int32_t debuff, int32_t kind, int32_t part) const
{
    const int32_t attr = DebuffAttrIndex(debuff, kind);
    return attr < 0 || !ValidPart(part) ? 0 : m_attrs[attr].parts[part];
}

// Out-of-range indices give attribute -1, which the part operations ignore.
void SNpc::SetElemAttr(int32_t element, int32_t type, int32_t part, int32_t value)
{
    SetAttrPart(part, value, ElemAttrIndex(element, type));
}

void SNpc::SetDebuffAttr(int32_t debuff, int32_t kind, int32_t part, int32_t value)
{
    SetAttrPart(part, value, DebuffAttrIndex(debuff, kind));
}

void SNpc::ModElemAttr(int32_t element, int32_t type, int32_t part, int32_t value)
{
    AddAttrPart(value, part, ElemAttrIndex(element, type));
}

void SNpc::ModDebuffAttr(int32_t debuff, int32_t kind, int32_t part, int32_t value)
{
    AddAttrPart(value, part, DebuffAttrIndex(debuff, kind));
}

// Attributes 60..63 hold physical low and high, then magic low and high, and each passes through
// the physical or magic damage balance.
int32_t SNpc::GetPhyDamageLow() const { return Balanced(this, ENpcBalanced::PhyDamage, 60); }
int32_t SNpc::GetPhyDamageHigh() const { return Balanced(this, ENpcBalanced::PhyDamage, 61); }
int32_t SNpc::GetMagDamageLow() const { return Balanced(this, ENpcBalanced::MagDamage, 62); }
int32_t SNpc::GetMagDamageHigh() const { return Balanced(this, ENpcBalanced::MagDamage, 63); }

// Caps the stored current value at the balanced limit without writing it back.
int32_t SNpc::GetLifeClamped() const { return std::min(m_nLife, GetLifeUpLimit()); }
int32_t SNpc::GetManaClamped() const { return std::min(m_nMana, GetManaUpLimit()); }

SNpcNumeric* SNpc::GetNumeric() { return &m_numeric; }

// ----------------------------------------------------------- level balance

int32_t SBalanceOnMap(const SMap& map, const SNpcBalanceSubject& subject, ENpcBalanced which, int32_t element,
                      int32_t value)
{
    // Without level balance on the map, or for an element kind with an element outside 0..4, the
    // value passes through unchanged.
    if (!map.HasLvBalance())
        return value;
    if (IsElementKind(which) && (element < 0 || element > 4))
        return value;
    const int32_t method = map.GetLvBalanceMethod();
    // Method 2 replaces the value with a fixed map parameter, whatever the object's level.
    if (method == 2)
        return map.GetLvBalanceParam(FixedParam(which, element));
    // Method 1 needs a player; any other method leaves the value unchanged.
    if (method != 1 || !subject.hasPlayer)
        return value;
    // Under method 1, parameter 0 is the reference level, and the ratio is read from the
    // profession's level rows. A missing row, or a zero own entry, leaves the value unchanged.
    const int32_t refLevel = map.GetLvBalanceParam(0);
    const SCfgRow refRow = SGetPlayerLvRow(subject.profession, 0, refLevel);
    const SCfgRow ownRow = SGetPlayerLvRow(subject.profession, 0, subject.level);
    if (refRow.row == nullptr || ownRow.row == nullptr)
        return value;
    const int32_t column = RatioColumn(which, element);
    const int32_t own = SCfgRow::GetInt(column, ownRow);
    if (own == 0)
        return value;
    // Wrapping product, then truncating division. For example, value 1000, a reference entry of
    // 5000 and an own entry of 2000 give 1000 * 5000 / 2000 = 2500.
    return Div32(Mul32(value, SCfgRow::GetInt(column, refRow)), own);
}

int32_t SApplyLevelBalance(const SNpc* npc, ENpcBalanced which, int32_t element, int32_t value)
{
    // Only avatar objects that are on a map are balanced; every other object keeps its value.
    if (npc == nullptr || npc->m_nKind != kNpcKindAvatar)
        return value;
    const SMap* map = npc->GetMap();
    if (map == nullptr)
        return value;
    SNpcBalanceSubject subject;
    subject.profession = npc->m_nProfession;
    subject.level = npc->m_nLevel;
    subject.hasPlayer = npc->GetPlayer() != nullptr;
    return SBalanceOnMap(*map, subject, which, element, value);
}

// ----------------------------------------------------------- tuning

SNpcTuning SReadNpcTuning()
{
    static_assert(kNpcTuningPairs == kNpcValueSettingCount);
    SNpcTuning t;
    // Pair k takes its type from column 2k and its value from column 2k + 1 of the value settings
    // row.
    for (int32_t k = 0; k < kNpcTuningPairs; ++k) {
        t.type[k] = SGetNpcCfgInt(kNpcValueSettings, 2 * k);
        t.value[k] = SGetNpcCfgInt(kNpcValueSettings, 2 * k + 1);
    }
    t.valueParam = SGetNpcCfgInt(kNpcCommonVar, kNpcValueParam);
    t.funcA = SGetNpcCfgInt(kNpcCommonVar, kNpcDamageFuncA);
    t.funcB = SGetNpcCfgInt(kNpcCommonVar, kNpcDamageFuncA + 1);
    t.funcC = SGetNpcCfgInt(kNpcCommonVar, kNpcDamageFuncA + 2);
    return t;
}

// Type 0 is v * value / 100, and type 1 also multiplies by the level; the 32-bit product wraps
// before the division. For example, type 1, value 3, level 50 and v 200 give 30000 / 100 = 300. An
// unknown type, or a pair out of range, adds 0.
int32_t SNpcTuning::Contribution(int32_t pair, int32_t level, int32_t v) const
{
    if (pair < 0 || pair >= kNpcTuningPairs)
        return 0;
    switch (type[pair]) {
    case 0: return Mul32(v, value[pair]) / 100;
    case 1: return Mul32(Mul32(value[pair], level), v) / 100;
    default: return 0;
    }
}

// Pair 3 is applied to the raw physical (12) and magic (13) defense finals, and the two results
// are summed.
int32_t SNpcTuning::DefenseVal(const SNpc& npc) const
{
    return Add32(Contribution(3, npc.m_nLevel, Final(&npc, 12)), Contribution(3, npc.m_nLevel, Final(&npc, 13)));
}

// Sums the pair contributions over raw finals with wrapping adds, then divides by valueParam when
// it is positive.
int32_t SNpcTuning::CombatVal(const SNpc& npc) const
{
    const int32_t level = npc.m_nLevel;
    int32_t sum = 0;
    auto add = [&](int32_t pair, int32_t v) { sum = Add32(sum, Contribution(pair, level, v)); };
    auto addAttrs = [&](int32_t pair, std::initializer_list<int32_t> attrs) {
        for (int32_t a : attrs)
            add(pair, Final(&npc, a));
    };
    addAttrs(0, {0});
    addAttrs(1, {1});
    // Each damage range counts as its truncated mean, e.g. low 11 and high 20 give 15.
    add(2, Add32(Final(&npc, 60), Final(&npc, 61)) / 2);
    add(2, Add32(Final(&npc, 62), Final(&npc, 63)) / 2);
    sum = Add32(sum, DefenseVal(npc));
    addAttrs(4, {5, 6});
    // Only the highest type-0 element value among elements 0..4 counts, and it is never less than
    // 0.
    int32_t best = 0;
    for (int32_t a : {20, 25, 30, 35, 40})
        best = std::max(best, Final(&npc, a));
    add(5, best);
    addAttrs(6, {21, 22, 26, 27, 31, 32, 36, 37, 41, 42});
    addAttrs(7, {23, 24, 28, 29, 33, 34, 38, 39, 43, 44});
    // Six steps of six indices from 45; the steps past 59 hold nothing.
    for (int32_t step = 0; step < 6; ++step)
        for (int32_t k = 0; k < 2; ++k) {
            // Takes indices 45, 46, 51, 52, 57, 58 and then 63, 64, 69, 70, 75, 76; any index at
            // kNpcAttrGeneric or above contributes 0.
            const int32_t a = 45 + 6 * step + k;
            add(8, a < kNpcAttrGeneric ? Final(&npc, a) : 0);
        }
    addAttrs(9, {57});
    addAttrs(10, {58});
    addAttrs(11, {2});
    addAttrs(12, {4});
    addAttrs(13, {8, 9, 10});
    addAttrs(14, {17, 18, 19});
    if (valueParam > 0)
        sum = Div32(sum, valueParam);
    return sum;
}

// Gives defense * (t + 1000 * funcA * (ministun + resist)) / t, with t = calcLevel * funcB + 1000
// * funcC. For example, funcA 1, funcB 10, funcC 0 and level 100 give t = 1000; with ministun 20,
// resist 30 and defense 10, the result is 51000 * 10 / 1000 = 510.
int32_t SNpcTuning::CtrlVal(int32_t defense, int32_t calcLevel, int32_t ministun, int32_t ministunResist) const
{
    const Wide t = Wide{calcLevel} * funcB + Wide{1000} * funcC;
    // Keys that make the divisor 0 leave nothing to show.
    if (t == 0)
        return 0;
    const Wide a = funcA;
    const Wide numerator = ((a * ministunResist + a * ministun) * 1000 + t) * defense;
    return ClampNonNegative(numerator / t);
}

// ----------------------------------------------------------- SNpcNumeric

int32_t SNpcNumeric::CalcDamageVal() const { return 0; }

// A null owner gives 0; otherwise the tuning config is read afresh on each call.
int32_t SNpcNumeric::CalcDefenseVal() const
{
    return m_pNpc != nullptr ? SReadNpcTuning().DefenseVal(*m_pNpc) : 0;
}

int32_t SNpcNumeric::CalcCtrlVal() const
{
    if (m_pNpc == nullptr)
        return 0;
    const SNpcTuning t = SReadNpcTuning();
    return t.CtrlVal(t.DefenseVal(*m_pNpc), m_pNpc->GetCalcLevel(), Final(m_pNpc, 7), Final(m_pNpc, 8));
}

int32_t SNpcNumeric::CalcCombatVal() const
{
    return m_pNpc != nullptr ? SReadNpcTuning().CombatVal(*m_pNpc) : 0;
}

// Evaluates (a * level² + b * level + c) * scale / 100, never below 0. For example, a 1, b 2, c 3,
// level 10 and scale 200 give 123 * 2 = 246.
int32_t SNpcNumeric::CalcLevelValue(int32_t level, int32_t scale, int32_t a, int32_t b, int32_t c)
{
    const Wide l = level;
    return ClampNonNegative(((Wide{a} * l + b) * l + c) * scale / 100);
}

// Applies one tuning pair to v at the owner's level; a null owner gives 0.
int32_t SNpcNumeric::PairValue(int32_t pair, int32_t v) const
{
    if (m_pNpc == nullptr)
        return 0;
    return SReadNpcTuning().Contribution(pair, m_pNpc->m_nLevel, v);
}

// ----------------------------------------------------------- item modifiers

namespace {

// Chooses how a modifier notifies: through AddAttrPart, by capping the current life or mana, by a
// weapon energy event, by the self flag for damage, or not at all.
enum class EModKind { Notified, Limit, WeaponEnergy, Damage, Plain };

struct SModEntry {
    int32_t attr;
    int32_t part;
    EModKind kind;
};

// Even types add to the add part and odd types to the percent part. Types 40..89 cover element
// attributes 20..44, and 90..113 cover debuff attributes 45..56. For example, type 41 is attribute
// 20, percent, and type 23 is kPairAttr[11] = 62, percent.
constexpr SModEntry ModEntryOf(int32_t type)
{
    const int32_t part = (type & 1) != 0 ? kNpcAttrPartPercent : kNpcAttrPartAdd;
    if (type >= 40 && type <= 89)
        return {20 + (type - 40) / 2, part, EModKind::Notified};
    if (type >= 90 && type <= 113)
        return {45 + (type - 90) / 2, part, EModKind::Notified};
    // One attribute per pair of types 0..39, indexed by type / 2.
    constexpr int32_t kPairAttr[] = {2, 4, 0, 1, 5, 6, 7, 8, 60, 61, 12, 62, 63, 13, 14, 15, 16, 17, 18, 19};
    // Types 114 and 115 target attribute 57; every type from 116 up targets 58.
    if (type >= 114)
        return {type < 116 ? 57 : 58, part, EModKind::Plain};
    const int32_t attr = kPairAttr[type / 2];
    EModKind kind = EModKind::Plain;
    if (attr == 12 || attr == 13)
        kind = EModKind::Notified;
    else if (attr == 0 || attr == 1)
        kind = EModKind::Limit;
    else if (attr == 14)
        kind = EModKind::WeaponEnergy;
    else if (attr >= kNpcAttrGeneric)
        kind = EModKind::Damage;
    return {attr, part, kind};
}

// Only the Notified kind goes through AddAttrPart; the others change the parts directly and never
// call OnAttrFinalChanged. For the own avatar, a changed final raises the life, mana or weapon
// energy events and sets kNpcChgSelfAttr.
void ApplyModEntry(SNpc* npc, const SModEntry& e, int32_t value)
{
    if (e.kind == EModKind::Notified) {
        npc->AddAttrPart(value, e.part, e.attr);
        return;
    }
    const bool self = npc->m_nPlayerSlot == 0;
    if (value != 0) {
        int32_t* parts = npc->m_attrs[e.attr].parts;
        const int32_t before = parts[kNpcAttrPartFinal];
        SNpcAttr::AddPart(value, e.part, parts);
        npc->ClampAttr(e.attr);
        const bool changed = parts[kNpcAttrPartFinal] != before;
        if (self && changed) {
            if (e.kind == EModKind::Limit)
                SRaiseLuaEvent("OnPlayerEvent", e.attr == 0 ? "LifeChged" : "ManaChged");
            else if (e.kind == EModKind::WeaponEnergy)
                SRaiseLuaEvent("OnPlayerEvent", "WeapEnergySpeedChged", {parts[kNpcAttrPartFinal]});
        }
        // Damage modifiers on the own avatar set the flag even when the saturated final stayed the
        // same.
        if (self && (changed || e.kind == EModKind::Damage))
            npc->m_nChangeFlags |= kNpcChgSelfAttr;
    }
    // The current value never stays above a lowered limit, even when this
    // call changed nothing.
    if (e.kind == EModKind::Limit) {
        if (e.attr == 0) {
            const int32_t limit = npc->GetLifeUpLimit();
            if (npc->m_nLife > limit)
                npc->SetLife(limit);
        } else {
            const int32_t limit = npc->GetManaUpLimit();
            if (npc->m_nMana > limit)
                npc->SetMana(limit);
        }
    }
}

// One function per type, so the table holds plain pointers that need no per-call type argument.
template <int32_t Type>
void ModifierOf(SNpc* npc, int32_t value)
{
    ApplyModEntry(npc, ModEntryOf(Type), value);
}

template <int32_t... Types>
constexpr std::array<SNpcAttrModifier, sizeof...(Types)> MakeModifiers(std::integer_sequence<int32_t, Types...>)
{
    return {&ModifierOf<Types>...};
}

// Indexed by append type, from 0 to kItemAppendAttrNum - 1.
constexpr auto kModifiers = MakeModifiers(std::make_integer_sequence<int32_t, kItemAppendAttrNum>());

}  // namespace

// A type outside the table gives nullptr.
SNpcAttrModifier SGetNpcAttrModifier(int32_t type)
{
    if (type < 0 || type >= kItemAppendAttrNum)
        return nullptr;
    return kModifiers[static_cast<size_t>(type)];
}

// Returns the attribute that a type modifies, and writes its part when part is non-null; a type
// outside the table gives -1 and leaves part untouched.
int32_t SNpcAttrModifierTarget(int32_t type, int32_t* part)
{
    if (type < 0 || type >= kItemAppendAttrNum)
        return -1;
    const SModEntry e = ModEntryOf(type);
    if (part != nullptr)
        *part = e.part;
    return e.attr;
}

// Does nothing for an unknown type or a null object; a zero value still caps life or mana for
// limit types.
void SApplyNpcAttrModifier(SNpc* npc, int32_t type, int32_t value)
{
    const SNpcAttrModifier op = SGetNpcAttrModifier(type);
    if (op != nullptr && npc != nullptr)
        op(npc, value);
}
