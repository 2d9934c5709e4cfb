// A skill cast creates its missiles on the client at once, so that they fly
// before the server's messages arrive; the server later addresses the same
// missiles by id. Either a hit point of the caster's cast motion lists the
// missiles (its ten missile slots), or the skill's own missile is laid out in
// one of four volley forms.

#include "config/cfg_numbers.h"
#include "config/skill_tables.h"
#include "map/map.h"
#include "skill/missile/missle.h"
#include "skill/missile/missle_cast.h"
#include "skill/skill.h"
#include "skill/skill_check.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

constexpr int32_t kModelScaleAttr = 59;
// A missile that stays on the ground starts this far up before the ground
// under it is looked for.
constexpr int32_t kGroundProbeRise = 100;

// A live world object: a slot of the NPC pool holding a record with an id.
SNpc* LiveNpc(int32_t slot) { return SGetNpc(slot); }

// The loaded map of a world object, or null.
SMap* LoadedMapOf(const SNpc* npc) { return npc != nullptr ? SGetMapInSlot(npc->m_nMapIndex) : nullptr; }

int32_t ModelScalePercent(const SNpc& npc) { return npc.m_attrs[kModelScaleAttr].parts[kNpcAttrPartFinal]; }

// An enhancement delta added to a value that -1 marks as "none" (endless
// lifetime, hit height taken from the collision radius): the mark stays, as
// adding to it would turn it into a small real value.
void AddUnlessUnset(int32_t& value, int32_t delta)
{
    if (value != -1)
        value = SClampToInt32(static_cast<int64_t>(value) + delta);
}

// What the launch paths share.
struct SLaunch {
    SSkill* skill = nullptr;
    SCfgRowRef row;
    SNpc* caster = nullptr;
    int32_t casterSlot = -1;
    int32_t targetKind = 0;
    int32_t targetValue = 0;
    int32_t targetExtra = 0;
    int32_t targetNpc = -1;     // the target's slot for kind -1, else -1
    uint32_t targetIdWord = 0;  // its id word, 0 without a live target
    uint32_t serial = 0;
    const SPoint3* visualOffset = nullptr;
    uint8_t classMask = 0;
    SSkillMissleDeltas deltas;
};

// The template of a missile id passes the launch's class mask.
bool PassesClassMask(int32_t missleId, uint8_t mask) { return SClassMaskLets(mask, SMissleClass(missleId)); }

// The pitch that the cast's target triple gives.
int32_t CastPitch(const SLaunch& l)
{
    int32_t pitch = 0;
    int32_t heading = 0;
    SCalcCastDirection(l.targetValue, l.targetExtra, &pitch, &heading, l.caster->m_pos, l.targetKind);
    return pitch;
}

int32_t LaunchVolley(SLaunch& l, int32_t spawningMissle)
{
    const int32_t missleId = l.row.GetInt(kSkillAttrMissleId);
    if (missleId == 0 || !SGetMissleTemplateRow(missleId).IsValid() || !PassesClassMask(missleId, l.classMask))
        return 0;

    SVolleyInput in;
    in.form = l.row.GetInt(kSkillAttrMissleForm);
    in.count = l.row.GetInt(kSkillAttrMissleNum);
    in.wait = l.row.GetInt(kSkillAttrMissleWaitTime);
    in.gen = l.row.GetInt(kSkillAttrMissleGenData);
    in.genEx = l.row.GetInt(kSkillAttrMissleGenDataEx);
    in.targetKind = l.targetKind;
    in.targetValue = l.targetValue;
    const SMissle* from = SGetMissle(spawningMissle);
    in.heading = from != nullptr ? from->m_nYaw : l.caster->m_nHeading;
    if (l.targetKind == kSkillTargetDirection)
        in.heading = l.targetValue;
    in.centre = from != nullptr ? from->m_Pos : l.caster->m_pos;
    in.tangent = l.skill->GetPitchAf() != 0 ? g_MathUtility.Tan(CastPitch(l)) : 0;

    for (int32_t i = 0; i < in.count; ++i) {
        const SVolleyMissle v = SCalcVolleyMissle(in, i);
        if (!v.create)
            continue;
        const uint32_t id = SMakeCastMissleId(l.serial, 0, i, l.targetIdWord);
        const int32_t index = SSkill::CreateCastMissile(0, l.skill, l.casterSlot, l.targetNpc, l.deltas, v.start,
                                                        v.direction, v.delay, i, id);
        SMissle* m = SGetMissle(index);
        if (m != nullptr && l.visualOffset != nullptr)
            m->SetVisualOffset(l.visualOffset->x, l.visualOffset->y, l.visualOffset->z);
    }
    return 1;
}

int32_t LaunchHitPoint(SLaunch& l, int32_t hitPoint, int32_t elapsedMs, int32_t afterDistHeading)
{
    const int32_t action = SGetActionAniIndex(l.skill->GetCastAction());
    const uint8_t* hit = l.caster->GetActionAniKey(hitPoint, action);
    if (hit == nullptr)
        return 0;

    const int32_t ownMissle = l.row.GetInt(kSkillAttrMissleId);
    const int32_t pitch = CastPitch(l);
    int32_t created = 0;
    for (int32_t k = 0; k < kSkillMissleSlotCount; ++k) {
        SSkillMissleSlot slot;
        if (!SReadMissleSlot(hit, k, &slot) || slot.missleId == 0)
            continue;
        // 26 stands for the skill's own missile here and in the creation
        // below (which would otherwise make template 26).
        const int32_t missleId = slot.missleId == kSlotSkillMissle ? ownMissle : slot.missleId;
        if (!SGetMissleTemplateRow(missleId).IsValid())
            return 0;
        if (!PassesClassMask(missleId, l.classMask) || !SSlotInTimeWindow(slot, elapsedMs) ||
            !SSkillMeetsEnhanceCond(*l.skill, slot.enhanceCond))
            continue;

        SSlotLaunchInput in;
        in.hitPoint = hitPoint;
        in.slot = k;
        in.serial = l.serial;
        in.elapsedMs = elapsedMs;
        in.casterHeading = l.caster->m_nHeading;
        in.baseHeading = l.targetKind == kSkillTargetDirection ? l.targetValue : l.caster->m_nHeading;
        in.pitch = pitch;
        in.casterPos = l.caster->m_pos;
        in.scalePercent = ModelScalePercent(*l.caster);
        in.pitchAffects = l.skill->GetPitchAf() != 0;
        const SSlotLaunch s = SCalcSlotLaunch(slot, in);

        const uint32_t id = SMakeCastMissleId(l.serial, hitPoint, k, l.targetIdWord);
        // The hit point's index is the missile's starting count of collision
        // turns.
        const int32_t index = SSkill::CreateCastMissile(missleId, l.skill, l.casterSlot, l.targetNpc, l.deltas,
                                                        s.start, s.direction, slot.delayMs / 50, hitPoint, id);
        SMissle* m = SGetMissle(index);
        if (m == nullptr)
            continue;
        ++created;
        m->SetPathAngles(0, 0, slot.pathRoll);
        m->m_nAfterDistHeading = afterDistHeading;
        m->m_AttachOffset = {slot.offX, slot.offY, slot.offZ};
        if (l.visualOffset != nullptr)
            m->SetVisualOffset(l.visualOffset->x, l.visualOffset->y, l.visualOffset->z);
    }
    return created > 0 ? 1 : 0;
}

}  // namespace

int32_t SSkill::StartCast(int32_t targetValue, int32_t casterSlot, SSkill* skill, int32_t targetKind,
                          int32_t targetExtra, int32_t spawningMissle, int32_t hitPointIndex, int32_t elapsedMs,
                          int32_t afterDistHeading, int32_t serial, const SPoint3* visualOffset, uint8_t classMask)
{
    SNpc* caster = LiveNpc(casterSlot);
    if (caster == nullptr || LoadedMapOf(caster) == nullptr || skill == nullptr ||
        !SGetSkillTemplateRow(skill->m_nId).IsValid())
        return 0;
    if (targetKind == kSkillTargetDirection && targetValue < 0)
        return 0;
    if (targetKind == kSkillTargetNpc) {
        const SNpc* target = LiveNpc(targetValue);
        if (target == nullptr || target->m_nMapIndex != caster->m_nMapIndex)
            return 0;
    }
    // The serial counter lives in the missile module: without it nothing can
    // be launched.
    SMissleSet* missles = SGetMissleSet();
    if (missles == nullptr)
        return 0;
    if (serial == 0)
        serial = missles->NextCastSerial();
    LaunchCastMissiles(skill, casterSlot, targetKind, targetValue, targetExtra, spawningMissle, hitPointIndex,
                       elapsedMs, afterDistHeading, serial, visualOffset, classMask);
    return 1;
}

int32_t SSkill::LaunchCastMissiles(SSkill* skill, int32_t casterSlot, int32_t targetKind, int32_t targetValue,
                                   int32_t targetExtra, int32_t spawningMissle, int32_t hitPointIndex,
                                   int32_t elapsedMs, int32_t afterDistHeading, int32_t serial,
                                   const SPoint3* visualOffset, uint8_t classMask)
{
    SLaunch l;
    l.skill = skill;
    l.caster = LiveNpc(casterSlot);
    l.row = skill != nullptr ? SGetSkillTemplateRow(skill->m_nId) : SCfgRowRef{};
    if (l.caster == nullptr || !l.row.IsValid())
        return 0;
    l.casterSlot = casterSlot;
    l.targetKind = targetKind;
    l.targetValue = targetValue;
    l.targetExtra = targetExtra;
    if (targetKind == kSkillTargetNpc) {
        l.targetNpc = targetValue;
        if (const SNpc* target = LiveNpc(targetValue))
            l.targetIdWord = target->m_nId;
    }
    l.serial = static_cast<uint32_t>(serial);
    l.visualOffset = visualOffset;
    l.classMask = classMask;
    skill->GetEnhanceMissileDeltas(&l.deltas, l.row.GetInt(kSkillAttrMissleId));

    if (hitPointIndex == -1)
        return LaunchVolley(l, spawningMissle);
    return LaunchHitPoint(l, hitPointIndex, elapsedMs, afterDistHeading);
}

int32_t SSkill::CreateCastMissile(int32_t missleId, SSkill* skill, int32_t casterSlot, int32_t targetSlot,
                                  const SSkillMissleDeltas& deltas, const SPoint3& start, const SPoint3& direction,
                                  int32_t delaySteps, int32_t collideTurns, uint32_t registerId)
{
    const SCfgRowRef row = skill != nullptr ? SGetSkillTemplateRow(skill->m_nId) : SCfgRowRef{};
    if (!row.IsValid())
        return -1;
    if (missleId == 0)
        missleId = row.GetInt(kSkillAttrMissleId);
    const SMissleRowRef tpl = SGetMissleTemplateRow(missleId);
    SNpc* caster = LiveNpc(casterSlot);
    SMap* map = LoadedMapOf(caster);
    SMissleSet* missles = SGetMissleSet();
    if (!tpl.IsValid() || map == nullptr || missles == nullptr)
        return -1;

    SPoint3 pos = start;
    if (tpl.GetInt(kMissleMoveStyle) == 0) {
        // A ground missile starts on the ground under its start; where the
        // map finds no ground there is no missile.
        pos.z = SClampToInt32(static_cast<int64_t>(pos.z) + kGroundProbeRise);
        int32_t height = -1;
        if (map->Geometry.GetGroundHeight(pos, nullptr, 0, &height) != 0)
            return -1;
        pos.z = height;
    }
    pos.z = SClampToInt32(static_cast<int64_t>(pos.z) + tpl.GetInt(kMissleHight));

    const int32_t index =
        missles->CreateMissle(missleId, caster->m_nMapIndex, pos.x, pos.y, pos.z, static_cast<int32_t>(registerId));
    SMissle* m = SGetMissle(index);
    if (m == nullptr)
        return -1;

    // A summon's missiles belong to its owner.
    m->SetCaster(casterSlot);
    if (SNpc* owner = caster->GetOwner())
        m->SetCaster(owner->m_nIndex);
    m->SetFollowed(targetSlot);
    if (tpl.GetInt(kMissleMoveKind) == kMissleMoveFollow && tpl.GetInt(kMissleFollowStyle) == 1)
        m->SetFollowed(casterSlot);
    m->m_nSkillId = skill->m_nId;
    m->m_nTargetFilter = row.GetInt(kSkillAttrTarget);
    m->SetDirection(direction.x, direction.y, direction.z, 1);
    m->SetPathAngles(g_MathUtility.GetAngle(direction.x, direction.y), g_MathUtility.Atan(direction.z), 0);
    m->AdjustStartWait(delaySteps);
    m->Prepare();
    m->m_nCollideRange = SClampToInt32(static_cast<int64_t>(m->m_nCollideRange) + deltas.collideRange);
    AddUnlessUnset(m->m_nHitHeight, deltas.collideRange);
    AddUnlessUnset(m->m_nLifetime, deltas.lifetime);
    m->m_nCollisionTurns = collideTurns;
    m->ScaleSpeed(deltas.speed);
    if (m->m_nMaxDist >= 0)
        m->m_nMaxDist = SClampToInt32(static_cast<int64_t>(m->m_nMaxDist) + deltas.distance);
    return index;
}
