// The cast check, target resolution and the reach and area measures of a
// skill.
#include "skill/skill_check.h"

#include <algorithm>
#include <limits>

#include "base/byte_order.h"
#include "config/skill_tables.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_motion.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

// Col reads one integer column of the skill's template row, which RowOf looks up again by m_nId on
// every call.
SCfgRowRef RowOf(const SSkill& skill) { return SGetSkillTemplateRow(skill.m_nId); }
int32_t Col(const SSkill& skill, int32_t column) { return RowOf(skill).GetInt(column); }

// The object skills are the target-style skills: CanCast requires a target of kind kSkillTargetNpc
// for them, and ResolveCastTarget picks an object for them.
bool IsObjectSkill(const SSkill& skill) { return skill.IsTargetStyle(); }

// Squared distances are compared against squared reaches, so the range tests need no square root.
int64_t Sq(int64_t v) { return v * v; }

// Saturates instead of wrapping: for example 3000000000 becomes 2147483647 and -3000000000 becomes
// -2147483648.
int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Hit point records are raw bytes; each field is read as little-endian at its byte offset,
// whatever the host byte order.
int32_t ReadI32(const uint8_t* p, uint32_t offset) { return static_cast<int32_t>(LoadLe32(p + offset)); }

} // namespace

// ---------------------------------------------------------------- hit points

namespace {

// The motion record of the skill's cast action for the caster's figure
// (group 0, as hit points are looked up), or null.
const SNpcMotion* CastMotion(const SSkill& skill, const SNpc* caster)
{
    // Without a caster there is no figure, so there is no motion to look up.
    if (caster == nullptr)
        return nullptr;
    // A negative index means the cast action has no animation entry.
    const int32_t action = SGetActionAniIndex(skill.GetCastAction());
    if (action < 0)
        return nullptr;
    // Group 0 of the caster's figure is searched. A motion with zero frames counts as missing, so
    // callers never read hit points from it.
    const SNpcMotion* motion = SFindAniEntry(caster->GetFigureId(), 0, action, SGetMotionTable());
    return motion != nullptr && motion->frameCount != 0 ? motion : nullptr;
}

// Null for a missing motion or an index outside 0..hits.size()-1; for example, index 2 of a motion
// with two hit points gives null.
const uint8_t* HitPoint(const SNpcMotion* motion, int32_t index)
{
    if (motion == nullptr || index < 0 || static_cast<size_t>(index) >= motion->hits.size())
        return nullptr;
    return motion->hits[static_cast<size_t>(index)].bytes.data();
}

// A hit point's area: kind selects the shape, and the meaning of the four extents depends on it,
// as the switches in GetAffectShape, CalcAttackRadius and GetHitPointShape read them.
struct SHitShape {
    int32_t kind;
    int32_t e[4];
};

// The kind is read at kSkillHitPointShapeOff, and the four extents are consecutive 32-bit fields 4
// bytes apart after kSkillHitPointExtentOff.
SHitShape ShapeOf(const uint8_t* hit)
{
    SHitShape s{ReadI32(hit, kSkillHitPointShapeOff), {}};
    for (int i = 0; i < 4; ++i)
        s.e[i] = ReadI32(hit, kSkillHitPointExtentOff + 4 * static_cast<uint32_t>(i));
    return s;
}

} // namespace

// Fails for null pointers or k outside 0..kSkillMissleSlotCount-1. Slot k starts k *
// kSkillMissleSlotBytes bytes past kSkillHitPointSlotsOff.
bool SReadMissleSlot(const uint8_t* hitPoint, int32_t k, SSkillMissleSlot* out)
{
    if (hitPoint == nullptr || out == nullptr || k < 0 || k >= kSkillMissleSlotCount)
        return false;
    const uint8_t* s = hitPoint + kSkillHitPointSlotsOff + static_cast<uint32_t>(k) * kSkillMissleSlotBytes;
    // i16 sign-extends so that offsets can be negative; u16 keeps spreads and angles in 0..65535.
    auto i16 = [s](uint32_t o) { return static_cast<int32_t>(static_cast<int16_t>(LoadLe16(s + o))); };
    auto u16 = [s](uint32_t o) { return static_cast<int32_t>(LoadLe16(s + o)); };
    auto i32 = [s](uint32_t o) { return static_cast<int32_t>(LoadLe32(s + o)); };
    out->missleId = i32(0);
    out->offX = i16(4);
    out->spreadX = u16(6);
    out->offY = i16(8);
    out->spreadY = u16(10);
    out->offZ = i16(12);
    out->spreadZ = u16(14);
    out->pathRoll = u16(16);
    out->pitchOffset = u16(20);
    out->spreadPitch = u16(22);
    out->headingOffset = u16(24);
    out->spreadHeading = u16(26);
    out->delayMs = i32(28);
    out->earliestMs = i32(32);
    out->latestMs = i32(36);
    // The condition is a single byte; SSkillMeetsEnhanceCond reads it as a bit set.
    out->enhanceCond = s[40];
    return true;
}

// A condition of 0 or 1 sets no enhancement bit, so it always passes. Otherwise bit n+1 stands for
// enhancement n: for example, 0x06 passes when enhancement 0 or enhancement 1 is applied.
bool SSkillMeetsEnhanceCond(const SSkill& skill, uint8_t cond)
{
    if (cond == 0 || cond == 1)
        return true;
    const int32_t count = skill.GetMaxEnhanceCount();
    // A byte holds bits 1..7 after bit 0, so at most seven enhancements can be named. The loop
    // also stops at the skill's own enhancement count.
    for (int32_t n = 0; n < count && n < 7; ++n)
        if ((cond & (1u << (n + 1))) != 0 && skill.IsEnhanced(n))
            return true;
    return false;
}

// ---------------------------------------------------------------- seams

namespace {

// -1 for a null object; the port queries receive it as they are.
int32_t PlayerSlotOf(const SNpc* npc) { return npc != nullptr ? npc->m_nPlayerSlot : -1; }

} // namespace

namespace {

// Asks the caster port; an absent port, or one without an answer, is
// reported once per question.
template <class F>
bool AskCasterPort(const char* what, bool* reported, F&& ask)
{
    IWorldCasterPort* port = SGetCasterPort();
    if (port == nullptr || !ask(*port)) {
        SReportPortAbsent(what, reported);
        return false;
    }
    return true;
}

} // namespace

bool SSkillGetWeaponType(const SNpc* caster, int32_t* type)
{
    // Each question function has its own static flag, shared by all of its calls, so the report
    // state is kept per question and not per caster.
    static bool reported = false;
    return AskCasterPort("items (weapon type)", &reported,
                         [&](IWorldCasterPort& p) { return p.GetWeaponType(PlayerSlotOf(caster), type); });
}

bool SSkillGetPowerEnergy(const SNpc* caster, int32_t* maxEnergy, bool* active, int32_t* energy)
{
    static bool reported = false;
    return AskCasterPort("powers (energy)", &reported, [&](IWorldCasterPort& p) {
        return p.GetPowerEnergy(PlayerSlotOf(caster), maxEnergy, active, energy);
    });
}

// When the talents port exists, its answer is returned even if it is false, and the caster port is
// not asked.
bool SSkillGetMainTalent(const SNpc* caster, int32_t* talent)
{
    // The talents module answers when it is there.
    if (IWorldTalentsPort* talents = SGetTalentsPort())
        return talents->GetCurMainTalent(PlayerSlotOf(caster), talent);
    static bool reported = false;
    return AskCasterPort("talents (main talent)", &reported,
                         [&](IWorldCasterPort& p) { return p.GetCurMainTalent(PlayerSlotOf(caster), talent); });
}

namespace {

// Used only by CanCast for ride skills inside a gaming instance. A failed query counts as "no
// state".
bool GetInstanceState(const SNpc* caster, int32_t* state)
{
    static bool reported = false;
    return AskCasterPort("player (instance state)", &reported,
                         [&](IWorldCasterPort& p) { return p.GetInstanceState(PlayerSlotOf(caster), state); });
}

// Bit (type - 1) of the weapon mask; a type outside 1..32 (-1 without a
// weapon) names no bit and is never accepted.
bool WeaponAccepted(int32_t mask, int32_t type)
{
    // Type 3 tests bit 2 (value 4). For example, mask 0x5 accepts types 1 and 3 and refuses type
    // 2.
    if (type < 1 || type > 32)
        return false;
    return (static_cast<uint32_t>(mask) & (uint32_t{1} << (type - 1))) != 0;
}

} // namespace

// True when the row's need-weapon mask does not accept the type, false without a row. A mask of 0
// accepts no type, so it answers true; CanCast skips its weapon check for a mask of 0 instead.
bool SSkill::IsNeedWeapon(int32_t weaponType) const
{
    if (!RowOf(*this).IsValid())
        return false;
    return !WeaponAccepted(Col(*this, kSkillAttrNeedWeapon), weaponType);
}

// ---------------------------------------------------------------- geometry helpers

int32_t SCalcCastDirection(int32_t value, int32_t extra, int32_t* pitch, int32_t* heading, const SPoint3& casterPos,
                           int32_t kind)
{
    // Three target forms. A direction carries heading in value and pitch in extra. An object
    // target carries both in extra (heading in the high 16 bits, pitch in the low 16, as
    // ResolveCastTarget packs them). Any other kind is a point whose x is kind and y is value.
    int32_t h = 0;
    int32_t p = 0;
    if (kind == kSkillTargetDirection) {
        h = value;
        p = extra;
    } else if (kind == kSkillTargetNpc) {
        // For example, extra 0x40000100 gives heading 0x4000 and pitch 0x0100.
        h = static_cast<int32_t>(static_cast<uint32_t>(extra) >> 16);
        p = static_cast<int32_t>(static_cast<uint32_t>(extra) & 0xFFFFu);
    } else {
        // For a point, the heading runs from the caster toward it and the pitch is 0. The early
        // return skips the pitch clamp below.
        const int64_t dx = int64_t{kind} - casterPos.x;
        const int64_t dy = int64_t{value} - casterPos.y;
        if (heading != nullptr)
            *heading = g_MathUtility.GetAngle(Clamp32(dx), Clamp32(dy));
        if (pitch != nullptr)
            *pitch = 0;
        return 1;
    }
    // At most a quarter turn up or down.
    if (p > 32767 && p < 49152)
        p = 49152;
    else if (p >= 16385 && p <= 32767)
        p = 16384;
    // For an input in 0..65535, p is now in 0..16384 or 49152..65535: for example, 20000 became
    // 16384 and 40000 became 49152.
    if (heading != nullptr)
        *heading = h;
    if (pitch != nullptr)
        *pitch = p;
    return 1;
}

// With sphere set, only the strict 3D distance against reach counts, and radius, height and limit
// are ignored.
bool SSkillInRange(int32_t reach, int32_t radius, const SPoint3& source, const SPoint3& target, int32_t height,
                   int32_t limit, bool sphere)
{
    const int64_t dx = int64_t{target.x} - source.x;
    const int64_t dy = int64_t{target.y} - source.y;
    const int64_t dz = int64_t{target.z} - source.z;
    if (sphere)
        return Sq(dx) + Sq(dy) + Sq(dz) < Sq(reach);
    // A negative reach plus radius becomes 0, and then nothing is in range. For example, reach
    // 300, radius 50 and dx = dy = 200 give 80000 < 122500, so the target passes horizontally.
    const int64_t r = std::max<int64_t>(int64_t{reach} + radius, 0);
    if (Sq(dx) + Sq(dy) >= Sq(r))
        return false;
    // A limit of 0 skips the vertical test; CanCast passes 0 for position skills. Otherwise a
    // target above the source must be within limit, and one below within height + 200.
    if (limit == 0)
        return true;
    if (dz > 0)
        return dz <= limit;
    return -dz <= int64_t{height} + 200;
}

bool SSkillLineClear(const SPoint3& a, const SPoint3& b, SMap* map)
{
    // Without a map there is nothing to block the line, so it counts as clear.
    if (map == nullptr)
        return true;
    // Both ends are raised by 128 so that the ray does not run along the ground. A nonzero RayCast
    // result is read as a clear line.
    const SPoint3 from{a.x, a.y, Clamp32(int64_t{a.z} + 128)};
    const SPoint3 to{b.x, b.y, Clamp32(int64_t{b.z} + 128)};
    return map->Geometry.RayCast(from, to, 0, nullptr, nullptr, nullptr) != 0;
}

bool SSkillLineClear(int32_t npcA, int32_t npcB)
{
    const SNpc* a = SGetNpc(npcA);
    const SNpc* b = SGetNpc(npcB);
    // Missing objects, or objects on different maps, never have a clear line.
    if (a == nullptr || b == nullptr || a->m_nMapIndex != b->m_nMapIndex)
        return false;
    return SSkillLineClear(a->m_pos, b->m_pos, a->GetMap());
}

bool SSkillLineClear(int32_t npc, const SPoint3& point)
{
    const SNpc* a = SGetNpc(npc);
    if (a == nullptr)
        return false;
    return SSkillLineClear(a->m_pos, point, a->GetMap());
}

namespace {

int32_t AreaDirection(const SSkillArea& area)
{
    // Wrapped into 0..65535 by masking: for example, 60000 + 10000 gives 4464, and -100 gives
    // 65436.
    return static_cast<int32_t>((int64_t{area.heading} + area.headingOffset) & 0xFFFF);
}

int32_t AngleTo(const SPoint3& from, const SPoint3& to)
{
    return g_MathUtility.GetAngle(Clamp32(int64_t{to.x} - from.x), Clamp32(int64_t{to.y} - from.y));
}

} // namespace

bool SAreaTestBox(const SPoint3& source, const SPoint3& target, int32_t targetRadius, SSkillArea* area)
{
    if (area == nullptr)
        return true;
    // A width below 2 gives half 0. Such a box, one wider than 8190, or a target whose radius
    // covers the source all pass with measure 0.
    const int32_t half = area->width / 2;
    const int32_t d = SCalcDistance(source, target);
    if (half < 1 || half > 4095 || d < targetRadius) {
        area->measure = 0;
        return true;
    }
    const int32_t a = SAngleDiff(AreaDirection(*area), AngleTo(source, target));
    // More than a quarter turn off the box's axis means the target is behind the source; it fails
    // with the largest measure.
    if (a > 16384) {
        area->measure = std::numeric_limits<int32_t>::max();
        return false;
    }
    // The sideways distance is d * Sin(a) / 65536. For example, d 1000 and a Sin value of 32768
    // give 500, which passes when 500 is below targetRadius + half.
    const int64_t lateral = int64_t{d} * g_MathUtility.Sin(a) / 65536;
    area->measure = Clamp32(lateral);
    return lateral < int64_t{targetRadius} + half;
}

bool SAreaTestSector(const SPoint3& source, const SPoint3& target, int32_t targetRadius, SSkillArea* area)
{
    if (area == nullptr)
        return true;
    const int32_t dir = AreaDirection(*area);
    SPoint3 apex = source;
    // The apex is the source moved by -64 along the area's direction, so targets right beside the
    // source still fall inside the sector.
    SMoveAlongAngle(dir, apex, -64);
    const int32_t d = SCalcDistance(apex, target);
    // A target at the apex itself (d and radius both 0) has no direction to
    // measure: it passes like a target that covers the apex.
    if (area->width < 1 || area->width > 65534 || d < targetRadius || d == 0) {
        area->measure = 0;
        return true;
    }
    // halfSize is the angle the target's radius covers as seen from the apex. The ratio is scaled
    // by 65536 before Asin.
    const int32_t halfSize = g_MathUtility.Asin(Clamp32(int64_t{targetRadius} * 65536 / d));
    const int32_t a = SAngleDiff(dir, AngleTo(apex, target));
    // The measure is twice the angle by which the target lies outside the axis beyond its own half
    // size. For example, width 16384, a 6000 and halfSize 1000 give 10000, which passes.
    area->measure = 2 * std::max(a - halfSize, 0);
    return area->measure < area->width;
}

bool SAreaTest(int32_t kind, const SPoint3& source, const SPoint3& target, int32_t targetRadius, SSkillArea* area)
{
    // The kinds are GetHitPointShape's answers: 1 is a box, 2 and 3 are sectors, and any other
    // kind (0 included) passes with the area untouched.
    switch (kind) {
    case 1: return SAreaTestBox(source, target, targetRadius, area);
    case 2:
    case 3: return SAreaTestSector(source, target, targetRadius, area);
    default: return true;
    }
}

// Class 2 unless the move kind is 4 with follow style 0; those are class 1 or 4 by their follow
// select type. Launches filter on the class with the class mask, and the reach and sweep skip
// classes 1 and 4.
int32_t SMissleClass(int32_t missleId)
{
    const SMissleRowRef row = SGetMissleTemplateRow(missleId);
    const int32_t moveKind = row.GetInt(kMissleMoveKind);
    const int32_t follow = row.GetInt(kMissleFollowStyle);
    if (moveKind != 4 || follow != 0)
        return 2;
    return row.GetInt(kMissleFollowSelectType) == 0 ? 1 : 4;
}

// The attribute part is read as a percent: with 150, a value of 200 becomes 300. A null object
// leaves the value unscaled.
int32_t SScaleByModel(const SNpc* npc, int32_t value)
{
    if (npc == nullptr)
        return value;
    return Clamp32(int64_t{value} * npc->GetAttrPart(59, 3) / 100);
}

// ---------------------------------------------------------------- cast check

int32_t SSkill::CanCast(int32_t casterSlot, int32_t targetKind, int32_t targetValue, int32_t targetExtra,
                        int32_t checkFlags, SSkillApproach* approach) const
{
    // A missing caster fails even when no check flag is set.
    SNpc* caster = SGetNpc(casterSlot);
    if (caster == nullptr)
        return kSkillStringCommonFailed;
    // Without the state flag, a caster that exists is all that is checked. The state checks then
    // run in a fixed order: status, cooldown, row.
    if ((checkFlags & kSkillCheckState) == 0)
        return kSkillStringSucess;
    if (GetStatus() != kSkillStatusUsable)
        return kSkillStringUnuseable;
    if (IsCooling())
        return kSkillStringCooldowning;
    const SCfgRowRef row = RowOf(*this);
    if (!row.IsValid())
        return kSkillStringCommonFailed;

    const bool isPlayer = caster->m_nKind == kNpcKindAvatar;
    const int32_t talentReq = row.GetInt(kSkillAttrTalentReq);
    // A failed talent query leaves talent at 0, which never equals a positive requirement.
    if (isPlayer && talentReq > 0) {
        // Without the talents module the player has no main talent.
        int32_t talent = 0;
        if (!SSkillGetMainTalent(caster, &talent))
            talent = 0;
        if (talent != talentReq)
            return kSkillStringInvalidTalent;
    }
    const int32_t style = row.GetInt(kSkillAttrStyle);
    // No-aim skills succeed before the death, cost, place, target and weapon checks.
    if (style == kSkillStyleNoAim)
        return kSkillStringSucess;
    if (caster->IsDead())
        return kSkillStringCommonFailed;
    if (!CanPayCost(caster)) {
        // Energy and any other cost type share the last failure code.
        switch (GetCostType()) {
        case kSkillCostLife: return kSkillStringCostLifeFailed;
        case kSkillCostMana: return kSkillStringCostManaFailed;
        case kSkillCostPowerEnergy: return kSkillStringCostPhysicalFailed;
        default: return kSkillStringCostWpEnergyFailed;
        }
    }
    const bool objectSkill = IsObjectSkill(*this);
    // Object skills need an object target kind before the map and target checks run.
    if (objectSkill && targetKind != kSkillTargetNpc)
        return kSkillStringTargetNeeded;
    SMap* map = caster->GetMap();
    if (map == nullptr || caster->IsDead())
        return kSkillStringCommonFailed;

    const int32_t actStyle = row.GetInt(kSkillAttrActStyle);
    bool skipLimits = false;
    // Only a player's ride skill inside a gaming instance can skip the map's limits, and only
    // while bit 4 of the instance state is set. A failed query keeps the limits.
    if (actStyle == kSkillActStyleRide && caster->GetPlayer() != nullptr && map->IsGamingInstance()) {
        int32_t state = 0;
        skipLimits = GetInstanceState(caster, &state) && (state & 4) != 0;
    }
    if (!skipLimits) {
        // The map has five limit slots. A positive slot that equals any of the skill's category
        // columns forbids the cast there.
        for (int32_t n = 0; n < 5; ++n) {
            const int32_t limit = map->GetSkillLimitCate(n);
            if (limit <= 0)
                continue;
            for (int32_t c = 0; c < kSkillCategoryCount; ++c)
                if (row.GetInt(kSkillAttrCategory0 + c) == limit)
                    return kSkillStringInvalidPlace;
        }
    }

    SNpc* target = nullptr;
    if (objectSkill) {
        // The target slot comes from targetValue, since kind kSkillTargetNpc was required above.
        // It must also pass the row's target filter.
        target = SGetNpc(targetValue);
        if (target == nullptr)
            return kSkillStringTargetNeeded;
        if (!caster->IsValidTarget(targetValue, row.GetInt(kSkillAttrTarget)))
            return kSkillStringWrongTarget;
    }
    // Direction skills need a direction triple whose heading lies in 0..65535.
    if (IsDirectionStyle() &&
        (targetKind != kSkillTargetDirection || targetValue < 0 || targetValue > 65535))
        return kSkillStringCommonFailed;
    // Non-player casters skip the weapon, sight and range checks.
    if (!isPlayer)
        return kSkillStringSucess;
    if (caster->GetPlayer() == nullptr)
        return kSkillStringCommonFailed;
    const int32_t needWeapon = row.GetInt(kSkillAttrNeedWeapon);
    if (needWeapon != 0) {
        // Without the items module the player has no weapon.
        int32_t weapon = -1;
        // A failed weapon query leaves -1, which WeaponAccepted never accepts.
        if (!SSkillGetWeaponType(caster, &weapon))
            weapon = -1;
        if (!WeaponAccepted(needWeapon, weapon))
            return kSkillStringWeaponNeed;
    }
    const int32_t range = GetRange();
    // Only object skills of target style with a range of at least 1601 need a clear line to the
    // target.
    if (objectSkill && style == kSkillStyleTarget && range >= 1601) {
        const bool clear = targetKind == kSkillTargetNpc
                               ? SSkillLineClear(casterSlot, targetValue)
                               : SSkillLineClear(casterSlot, SPoint3{targetKind, targetValue, targetExtra});
        if (!clear)
            return kSkillStringTargetObstacle;
    }
    // Range checks need the range flag and a positive range; a range of 0 means unlimited here.
    if ((checkFlags & kSkillCheckRange) == 0 || range < 1)
        return kSkillStringSucess;
    const bool sphere = row.GetInt(kSkillAttrFilterType) == 0;
    // walkTo ORs bit 0 into the flags, so other bits are kept, and stores where to walk. A null
    // approach still yields the far-away code.
    auto walkTo = [approach](const SPoint3& pos) {
        if (approach != nullptr) {
            approach->flags |= 1u;
            approach->pos = pos;
        }
        return kSkillStringFarAway;
    };
    if (objectSkill) {
        // Horizontal reach is range plus the target's radius. The caster's height limits how far
        // above the caster the target may be.
        if (SSkillInRange(range, target->GetFigureRadius(), caster->m_pos, target->m_pos, target->GetFigureHeight(),
                          caster->GetFigureHeight(), sphere))
            return kSkillStringSucess;
        return walkTo(target->m_pos);
    }
    if (IsPositionStyle()) {
        if (targetKind < 0 || targetValue < 0)
            return kSkillStringCommonFailed;
        const SPoint3 point{targetKind, targetValue, targetExtra};
        // The point is the source and the caster is the target, so the caster's radius widens the
        // reach. Limit 0 skips the height test.
        if (SSkillInRange(range, caster->GetFigureRadius(), point, caster->m_pos, caster->GetFigureHeight(), 0,
                          sphere))
            return kSkillStringSucess;
        return walkTo(point);
    }
    // Direction skills and any other style have no range check.
    return kSkillStringSucess;
}

// ---------------------------------------------------------------- targeting

namespace {

// When set, the hook replaces the map's overlap query in SweepSlot.
SSkillSweepHook g_sweepHook = nullptr;

} // namespace

void SSetSkillSweepHook(SSkillSweepHook hook) { g_sweepHook = hook; }

int32_t SSkill::FindAutoTarget(int32_t casterSlot, int32_t heading) const
{
    SNpc* caster = SGetNpc(casterSlot);
    if (caster == nullptr)
        return -1;
    SMap* map = caster->GetMap();
    SMapCell* own = caster->GetCell();
    if (map == nullptr || own == nullptr)
        return -1;
    // The search reaches twice the skill's range: range 400 gives reach 800 and reachSq 640000.
    const int64_t reach = 2 * int64_t{GetRange()};
    const uint64_t reachSq = static_cast<uint64_t>(reach * reach);
    const int32_t targetType = Col(*this, kSkillAttrTarget);
    int32_t best = -1;
    uint64_t bestSq = 0;
    auto visit = [&](SMapCell* cell) {
        // Candidates must be undestroyed, within 500 vertically, valid for the skill's target
        // type, within reach, and inside the quarter-turn sector around heading.
        for (int32_t pos = cell->Npcs.Begin(); pos != kCellListEnd; pos = cell->Npcs.Next(pos)) {
            const int32_t index = cell->Npcs.At(pos);
            SNpc* cand = SGetNpc(index);
            if (cand == nullptr || cand->m_nDestroy != 0)
                continue;
            if (std::abs(int64_t{cand->m_pos.z} - caster->m_pos.z) > 500)
                continue;
            if (!caster->IsValidTarget(index, targetType))
                continue;
            const uint64_t distSq = caster->GetDistSqTo(cand);
            if (distSq > reachSq)
                continue;
            SSkillArea area{heading, 0, 16384, 0, 0};
            if (!SAreaTestSector(caster->m_pos, cand->m_pos, cand->GetFigureRadius(), &area))
                continue;
            // The nearest candidate wins. On equal distances the one visited first stays, because
            // the test is strict.
            if (best < 0 || distSq < bestSq) {
                best = index;
                bestSq = distSq;
            }
        }
    };
    visit(own);
    // The caster's own cell is searched first, then its neighbours; neighbour indices outside the
    // grid are skipped. The result is -1 when nothing qualifies.
    for (int32_t neighbour : own->Neighbours) {
        if (neighbour < 0 || neighbour >= map->Grid.CellCount())
            continue;
        if (SMapCell* cell = map->Cell(neighbour))
            visit(cell);
    }
    return best;
}

int32_t SSkill::ResolveCastTarget(SNpc* caster, SNpc* selected, const SPoint3* groundPoint, int32_t* kind,
                                  int32_t* value, int32_t* extra, int32_t* aimValue) const
{
    // Act style 1 cannot be aimed.
    if (caster == nullptr || GetActStyle() == 1)
        return 1;
    auto headingTo = [caster](const SPoint3& p) {
        // A point at the caster's own position has no direction, so the current heading is kept.
        if (p.x == caster->m_pos.x && p.y == caster->m_pos.y)
            return caster->m_nHeading;
        return AngleTo(caster->m_pos, p);
    };
    // The heading comes from the ground point first, then from the selected object, else from the
    // caster's heading.
    int32_t heading = groundPoint != nullptr ? headingTo(*groundPoint)
                      : selected != nullptr  ? headingTo(selected->m_pos)
                                             : caster->m_nHeading;
    int32_t pitch = 0;
    int32_t aim = 0;
    // Only the object in player slot 0 asks GetSkillTargetPos, which may overwrite heading, pitch
    // and aim.
    if (caster->m_nPlayerSlot == 0)
        caster->GetSkillTargetPos(m_nId, &heading, &pitch, &aim);
    // aimValue is written even when a later step fails. The kind, value and extra outputs are
    // written only on success.
    if (aimValue != nullptr)
        *aimValue = aim;
    int32_t k = kSkillTargetDirection;
    int32_t v = heading;
    int32_t e = pitch;
    if (IsObjectSkill(*this)) {
        k = kSkillTargetNpc;
        // The heading and pitch are packed into extra for SCalcCastDirection to unpack. For
        // example, heading 0x4000 and pitch 0x0100 give 0x40000100.
        e = static_cast<int32_t>((static_cast<uint32_t>(heading) << 16) + static_cast<uint32_t>(pitch));
        const int32_t targetType = Col(*this, kSkillAttrTarget);
        // The target is chosen in this order: with catch effect 2, the action's target; then a
        // valid selected object; then the caster itself when bit 0 of the target type is set;
        // then, only with a ground point, the nearest automatic target.
        if (GetCatchEf() == 2) {
            v = caster->m_action.GetSkillTargetNpc();
            if (SGetNpc(v) == nullptr)
                return kSkillStringTargetNeeded;
        } else if (selected != nullptr && caster->IsValidTarget(selected->m_nIndex, targetType)) {
            v = selected->m_nIndex;
        } else if ((targetType & 1) != 0) {
            v = caster->m_nIndex;
        } else if (groundPoint == nullptr) {
            return kSkillStringTargetNeeded;
        } else {
            v = FindAutoTarget(caster->m_nIndex, heading);
            if (SGetNpc(v) == nullptr)
                return kSkillStringTargetNeeded;
        }
    } else if (IsPositionStyle()) {
        // A position skill without a ground point cannot be aimed.
        if (groundPoint == nullptr)
            return 1;
        k = groundPoint->x;
        v = groundPoint->y;
        e = groundPoint->z;
    }
    // Direction skills (and any other style) aim at the heading.
    if (kind != nullptr)
        *kind = k;
    if (value != nullptr)
        *value = v;
    if (extra != nullptr)
        *extra = e;
    return 0;
}

// ---------------------------------------------------------------- reach

void SSkill::GetAffectShape(int32_t* height, int32_t* radius, int32_t* angle, const SNpc* caster) const
{
    // Defaults: the attack height, the range widened by the caster's radius, and angle 65536 (a
    // full turn). The filter type column narrows the angle or replaces the radius.
    int32_t h = GetAttackHeight();
    int64_t r = GetRange();
    if (caster != nullptr)
        r += caster->GetFigureRadius();
    int32_t a = 65536;
    const int32_t p1 = Col(*this, kSkillAttrFilterParam1);
    switch (Col(*this, kSkillAttrFilterType)) {
    case 1: a = g_MathUtility.AtanRatio(GetAttackRadius(), p1); break;
    case 2: a = p1; break;
    // For example, params 200 and 600 give radius 400.
    case 3: r = (int64_t{p1} + Col(*this, kSkillAttrFilterParam2)) / 2; break;
    default: break;
    }
    const SNpcMotion* motion = CastMotion(*this, caster);
    // Hit point 0 of the cast motion overrides the column values when it exists.
    if (const uint8_t* hit = HitPoint(motion, 0)) {
        const SHitShape s = ShapeOf(hit);
        switch (s.kind) {
        case 1: r = s.e[0]; h = s.e[1]; a = s.e[2]; break;
        case 2: h = s.e[0]; a = g_MathUtility.AtanRatio(s.e[2], s.e[1]); r = s.e[2]; break;
        case 3: r = s.e[0]; break;
        // The midpoint of the inner and outer extents: 200 and 600 give 400.
        case 4: h = s.e[2]; r = (int64_t{s.e[0]} + s.e[1]) / 2; break;
        default: break;
        }
        const int32_t frame = ReadI32(hit, kSkillHitPointFrameOff);
        // Adds d[0] of each motion key up to the hit point's frame. The loop stops at the first
        // later key, so the keys must be in frame order.
        for (const SNpcMotionKey& key : motion->keys) {
            if (key.frame > frame)
                break;
            r += key.d[0];
        }
    }
    if (height != nullptr)
        *height = h;
    if (radius != nullptr)
        *radius = Clamp32(r);
    if (angle != nullptr)
        *angle = a;
}

int32_t SSkill::CalcAttackRadius(const SNpc* caster, int32_t hitPointIndex) const
{
    // The radius bonus word is added to column and hit point radii alike.
    const int64_t bonus = m_words[kSkillWordRadiusBonus];
    const int32_t column = GetAttackRadius();
    const uint8_t* hit = HitPoint(CastMotion(*this, caster), hitPointIndex);
    // Without a hit point, the column radius plus the bonus is used.
    if (hit == nullptr)
        return Clamp32(column + bonus);
    const SHitShape s = ShapeOf(hit);
    switch (s.kind) {
    case 0: return 0;
    case 1:
    case 3: return Clamp32(s.e[0] + bonus);
    case 2: return Clamp32(s.e[2] + bonus);
    case 4: return Clamp32(s.e[1] + bonus);
    // An unknown kind gives the plain column radius without the bonus, while kind 0 gives 0.
    default: return column;
    }
}

namespace {

// The flight of one missile slot as the reach and the sweep see it.
struct SSlotFlight {
    bool skip = false;      // not counted
    bool missing = false;   // its template does not exist
    int32_t missleId = 0;
    int32_t distance = 0;
};

SSlotFlight SlotFlight(const SSkill& skill, const SSkillMissleSlot& slot, const SSkillMissleDeltas& deltas)
{
    SSlotFlight f;
    // 26 stands for the skill's own missile, as in the launch code.
    f.missleId = slot.missleId == 26 ? Col(skill, kSkillAttrMissleId) : slot.missleId;
    if (f.missleId == 0) {
        f.skip = true;
        return f;
    }
    const SMissleRowRef row = SGetMissleTemplateRow(f.missleId);
    // A missing template is flagged so that callers abandon the whole hit point.
    if (!row.IsValid()) {
        f.missing = true;
        return f;
    }
    const int32_t cls = SMissleClass(f.missleId);
    // Classes 1 and 4, and slots whose enhancement condition fails, are not counted.
    if (cls == 1 || cls == 4 || !SSkillMeetsEnhanceCond(skill, slot.enhanceCond)) {
        f.skip = true;
        return f;
    }
    // The flight follows distance = t * (a * t / 2 + v). For example, t 10, acceleration 0 and
    // speed 50 give 500 horizontally; with no vertical motion the distance is 500, capped by the
    // maximum flight distance.
    const int64_t t = int64_t{row.GetInt(kMissleLifetime)} + deltas.lifetime;
    const int64_t horizontal =
        t * (int64_t{row.GetInt(kMissleAccelerate)} * t / 2 + row.GetInt(kMissleSpeed) + deltas.speed);
    const int64_t vertical = t * (int64_t{row.GetInt(kMissleZAcceleration)} * t / 2 + row.GetInt(kMissleZSpeed));
    // Each leg held to 32 bits keeps the sum of squares inside 64 bits.
    const int64_t hx = Clamp32(horizontal);
    const int64_t vz = Clamp32(vertical);
    int64_t dist = g_MathUtility.Sqrt64(hx * hx + vz * vz);
    dist = std::min<int64_t>(dist, int64_t{row.GetInt(kMissleMaxFlyedDist)} + deltas.distance);
    // Flights beyond 200 are shortened by 100, so 500 becomes 400.
    if (dist > 200)
        dist -= 100;
    f.distance = Clamp32(dist);
    return f;
}

} // namespace

int32_t SSkill::CalcMissleReach(const SNpc* caster) const
{
    if (!RowOf(*this).IsValid())
        return 0;
    // Only hit point 0 is measured. No motion or no hit point gives 0.
    const uint8_t* hit = HitPoint(CastMotion(*this, caster), 0);
    if (hit == nullptr)
        return 0;
    SSkillMissleDeltas deltas;
    GetEnhanceMissileDeltas(&deltas, 0);
    int32_t best = 0;
    // The reach is the longest counted slot flight. One missing template makes the reach 0.
    for (int32_t k = 0; k < kSkillMissleSlotCount; ++k) {
        SSkillMissleSlot slot;
        SReadMissleSlot(hit, k, &slot);
        const SSlotFlight f = SlotFlight(*this, slot, deltas);
        if (f.missing)
            return 0;
        if (!f.skip)
            best = std::max(best, f.distance);
    }
    return best;
}

int32_t SSkill::GetHitPointShape(int32_t casterSlot, int32_t hitPointIndex, int32_t heading, SSkillArea* area,
                                 int32_t* reach, int32_t* height, SPoint3* source) const
{
    const SNpc* caster = SGetNpc(casterSlot);
    const int64_t rb = m_words[kSkillWordRadiusBonus];
    int32_t h = GetAttackHeight();
    // A non-positive attack height falls back to the caster's figure height, unless a hit point
    // kind overrides it.
    if (h < 1 && caster != nullptr)
        h = caster->GetFigureHeight();
    int64_t r = GetAttackRadius();
    // Without a hit point, the area's width and inner radius come from the filter params.
    SSkillArea a{heading, 0, Col(*this, kSkillAttrFilterParam1), Col(*this, kSkillAttrFilterParam2), 0};
    int32_t answer = 0;
    const uint8_t* hit = HitPoint(CastMotion(*this, caster), hitPointIndex);
    if (hit != nullptr) {
        const SHitShape s = ShapeOf(hit);
        switch (s.kind) {
        // Hit point kinds map to answers: 1 to a sector (2), 2 to a box (1) widened by the width
        // bonus, 3 and unknown kinds to a sphere (0), and 4 to a sector with an inner radius.
        case 1: h = s.e[1]; a.width = s.e[2]; r = s.e[0] + rb; answer = 2; break;
        case 2: h = s.e[0]; a.width = Clamp32(int64_t{s.e[1]} + m_words[kSkillWordWidthBonus]); r = s.e[2] + rb; answer = 1; break;
        case 3: r = s.e[0] + rb; answer = 0; break;
        case 4: h = s.e[2]; a.width = s.e[3]; a.innerRadius = s.e[0]; r = s.e[1] + rb; answer = 2; break;
        // Kind 0, and kinds the motion files do not use, reach nothing.
        default: r = 0; answer = 0; break;
        }
        // The hit point's source offset is scaled by the model, rotated in x and y by the caster's
        // heading, and added to *source, so callers must set source to the caster's position
        // first.
        if (source != nullptr && caster != nullptr) {
            const int32_t ox = SScaleByModel(caster, ReadI32(hit, kSkillHitPointSourceOff));
            const int32_t oy = SScaleByModel(caster, ReadI32(hit, kSkillHitPointSourceOff + 4));
            const int32_t oz = SScaleByModel(caster, ReadI32(hit, kSkillHitPointSourceOff + 8));
            int32_t rx = 0;
            int32_t ry = 0;
            g_MathUtility.Rotate2D(caster->m_nHeading, ox, oy, rx, ry);
            source->x = Clamp32(int64_t{source->x} + rx);
            source->y = Clamp32(int64_t{source->y} + ry);
            source->z = Clamp32(int64_t{source->z} + oz);
        }
        a.headingOffset = ReadI32(hit, kSkillHitPointHeadingOff);
    } else {
        // Without a hit point the answer is the filter type column. This is the only way to get
        // answer 3, which TestHitTarget treats as a ring.
        answer = Col(*this, kSkillAttrFilterType);
        r += rb;
    }
    // The angle bonus widens sectors only.
    if (answer == 2)
        a.width = Clamp32(int64_t{a.width} + m_words[kSkillWordAngleBonus]);
    if (area != nullptr)
        *area = a;
    if (reach != nullptr)
        *reach = Clamp32(r);
    if (height != nullptr)
        *height = h;
    return answer;
}

// ---------------------------------------------------------------- hit test

namespace {

// Whether one missile slot's flight, swept as a capsule from the caster,
// reaches the target.
bool SweepSlot(const SSkill& skill, const SNpc& caster, const SPoint3& casterPos, const SNpc& target,
               const SSkillMissleSlot& slot, const SSlotFlight& flight, int32_t kind, int32_t value, int32_t extra)
{
    SMap* map = caster.GetMap();
    if (map == nullptr)
        return false;
    // The slot's heading offset is added to the target heading or the caster's heading, and the
    // sum is wrapped once.
    int64_t heading = (kind == kSkillTargetDirection ? value : caster.m_nHeading) + int64_t{slot.headingOffset};
    if (heading > 65535)
        heading -= 65535;
    int32_t p = 0;
    int32_t unusedHeading = 0;
    SCalcCastDirection(value, extra, &p, &unusedHeading, casterPos, kind);
    // The slot's offsets are scaled by the model and rotated by the caster's heading and inverted
    // pitch before they are added to the caster's position.
    int32_t ox = SScaleByModel(&caster, slot.offX);
    int32_t oy = SScaleByModel(&caster, slot.offY);
    int32_t oz = SScaleByModel(&caster, slot.offZ);
    if (ox != 0 || oy != 0 || oz != 0)
        g_MathUtility.Rotate3D(0, ox, oy, oz, caster.m_nHeading, 65535 - p, ox, oy, oz);
    SPoint3 start{Clamp32(int64_t{casterPos.x} + ox), Clamp32(int64_t{casterPos.y} + oy),
                  Clamp32(int64_t{casterPos.z} + oz)};
    const SMissleRowRef row = SGetMissleTemplateRow(flight.missleId);
    // A ground missile is placed as CreateCastMissile places it: raised by 100, then dropped to
    // the ground found there.
    if (row.GetInt(kMissleMoveStyle) == 0) {
        start.z = Clamp32(int64_t{start.z} + 100);
        int32_t ground = -1;
        // No ground under the start: such a missile is never created, so
        // the sweep counts as a miss.
        if (map->Geometry.GetGroundHeight(start, nullptr, 0, &ground) != 0)
            return false;
        start.z = ground;
    }
    start.z = Clamp32(int64_t{start.z} + row.GetInt(kMissleHight));
    SSkillMissleDeltas deltas;
    skill.GetEnhanceMissileDeltas(&deltas, 0);
    int32_t radius = Clamp32(int64_t{row.GetInt(kMissleColideRange)} + deltas.collideRange);
    // A non-positive collide range falls back to 80.
    if (radius < 1)
        radius = 80;
    int32_t halfHeight = row.GetInt(kMissleMColideZ);
    if (halfHeight == -1)
        halfHeight = radius;
    // -1 takes the radius. The value is then at least 48 and halved: radius 30 gives 30, then 48,
    // then 24.
    halfHeight = std::max(halfHeight, 48) / 2;
    int64_t pitch = int64_t{p} - slot.pitchOffset;
    // The pitch is brought into 0..65534, even when slot.pitchOffset exceeds p.
    pitch = ((pitch % 65535) + 65535) % 65535;
    SSkillSweepCapsule capsule;
    capsule.center = start;
    // The capsule is centred on the start point and spans half the flight distance each way.
    capsule.halfLength = flight.distance / 2;
    capsule.radius = radius;
    capsule.halfHeight = halfHeight;
    capsule.heading = static_cast<int32_t>(heading);
    capsule.pitch = static_cast<int32_t>(65535 - pitch);
    if (g_sweepHook != nullptr)
        return g_sweepHook(map, capsule, target.m_nIndex);
    // The map's geometry answers the overlap: the target is reached when
    // the body it names is the target's own obstacle.
    const int32_t body = target.m_obstacle.agent.id;
    // A target without an obstacle body cannot be reported by the overlap, so it is missed.
    if (body == 0)
        return false;
    SGeoShape shape;
    shape.center = capsule.center;
    shape.radius = capsule.radius;
    shape.height = capsule.halfHeight;
    shape.halfLength = capsule.halfLength;
    shape.heading = capsule.heading;
    shape.pitch = capsule.pitch;
    SGeoResult result;
    // Only a hit whose value is the target's own body counts; other bodies in the overlap do not.
    return map->Geometry.OverlapShape(&result, shape, SGeoQuery{}) != 0 && result.hitValue == body;
}

} // namespace

bool SSkill::TestHitTarget(SNpc* caster, SNpc* target, int32_t targetKind, int32_t targetValue,
                           int32_t targetExtra) const
{
    if (caster == nullptr || target == nullptr || target->m_nDestroy != 0)
        return false;
    // Hurt-land 0 hits only targets whose action state param is 0, and 2 only targets whose param
    // is nonzero; other values hit either.
    const int32_t hurtLand = Col(*this, kSkillAttrHurtLand);
    if (hurtLand == 0 && target->GetActionStateParam() != 0)
        return false;
    if (hurtLand == 2 && target->GetActionStateParam() == 0)
        return false;
    SPoint3 casterPos = caster->m_pos;
    SPoint3 targetPos = target->m_pos;
    // Both positions are predicted before testing, so the test measures where the objects are
    // expected to be.
    caster->m_action.PredictPosition(&casterPos);
    target->m_action.PredictPosition(&targetPos);
    const int32_t heading = caster->m_nHeading;
    const SNpcMotion* motion = CastMotion(*this, caster);
    if (motion == nullptr)
        return false;
    const SNpc* me = SGetMyNpc();
    // The shape is computed for the local player's object when there is one, otherwise for the
    // caster. That object's motion, model scale and height then shape the area.
    const int32_t shapeSlot = me != nullptr ? me->m_nIndex : caster->m_nIndex;
    const int32_t targetType = Col(*this, kSkillAttrTarget);
    const bool direction = IsDirectionStyle();
    const bool position = IsPositionStyle();

    auto hitPointHits = [&](int32_t i) {
        SSkillArea area;
        int32_t reach = 0;
        int32_t height = 0;
        SPoint3 source = casterPos;
        const int32_t answer = GetHitPointShape(shapeSlot, i, heading, &area, &reach, &height, &source);
        // A hit point reaching nothing, such as kind 0, never hits.
        if (reach <= 0)
            return false;
        const int32_t radius = target->GetFigureRadius();
        const int32_t targetHeight = target->GetFigureHeight();
        // Answer 0 tests a sphere. The hit point's height serves as the vertical limit against the
        // target's position.
        if (!SSkillInRange(reach, radius, source, targetPos, targetHeight, height, answer == 0) ||
            !caster->IsValidTarget(target->m_nIndex, targetType))
            return false;
        // Target-style skills hit once range and target validity pass.
        if (!direction && !position)
            return true;
        // Answer 3 is a ring: targets inside the inner radius are missed.
        if (answer == 3 && SSkillInRange(area.innerRadius, radius, source, targetPos, targetHeight, height, false))
            return false;
        if (answer > 0 && !SAreaTest(answer, source, targetPos, radius, &area))
            return false;
        if (position)
            return true;
        // Position skills and flagged direction skills skip the sight test. Others need a clear
        // line between the mid-heights of the two objects.
        if ((Col(*this, kSkillSpecialFlag) & kSkillFlagNoSightTest) != 0)
            return true;
        const SPoint3 from{casterPos.x, casterPos.y, Clamp32(casterPos.z + int64_t{caster->GetFigureHeight()} / 2)};
        const SPoint3 to{targetPos.x, targetPos.y, Clamp32(targetPos.z + int64_t{target->GetFigureHeight()} / 2)};
        return SSkillLineClear(from, to, caster->GetMap());
    };
    auto sweepHits = [&]() {
        // The sweep reads only hit point 0. A missing template in any slot makes the whole sweep a
        // miss.
        const uint8_t* hit = HitPoint(motion, 0);
        if (hit == nullptr)
            return false;
        SSkillMissleDeltas deltas;
        GetEnhanceMissileDeltas(&deltas, 0);
        for (int32_t k = 0; k < kSkillMissleSlotCount; ++k) {
            SSkillMissleSlot slot;
            SReadMissleSlot(hit, k, &slot);
            const SSlotFlight flight = SlotFlight(*this, slot, deltas);
            if (flight.missing)
                return false;
            if (flight.skip)
                continue;
            if (SweepSlot(*this, *caster, casterPos, *target, slot, flight, targetKind, targetValue, targetExtra))
                return true;
        }
        return false;
    };
    // A motion without hit points never hits.
    const auto count = static_cast<int32_t>(motion->hits.size());
    bool sweepDone = false;
    bool sweep = false;
    for (int32_t i = 0; i < count; ++i) {
        if (hitPointHits(i))
            return true;
        // The sweep is computed at most once, after hit point 0's area test fails, and its result
        // is reused for every index, so the outcome is area 0, or the sweep, or any later area.
        if (!sweepDone) {
            sweep = sweepHits();
            sweepDone = true;
        }
        if (sweep)
            return true;
    }
    return false;
}
