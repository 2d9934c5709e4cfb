// The combat record of a world object: casts it started, results waiting
// for the hit points of their cast, the hit events that release them, and
// the record's lifecycle. What a result shows is in combat_apply.cpp.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/npc_tables.h"
#include "config/skill_tables.h"
#include "sys/clock.h"
#include "world/combat/combat.h"
#include "world/combat/combat_internal.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/represent/represent_unit.h"

namespace {

// A cast with no start or hit event for more than 10 s is dropped by Tick, and its queued records
// are returned to the pool.
constexpr uint32_t kCastExpiryMs = 10000;
// A cast started with targetKind -1 holds the target's life display for 3 s. Tick then shows any
// held value through ApplyHeldLife.
constexpr uint32_t kLifeHoldMs = 3000;
// Serials stay below 65535 so that owner × 65536 + serial keeps the serial in the low 16 bits.
// SOnCombatHitEvent splits the key with / and %.
constexpr int32_t kSerialLimit = 65535;

// The animation of a cast action index, or null.
const char* CastAnimationName(int32_t castAction)
{
    // Returns null when there is no animation config, when the action has no animation index, or
    // when the name is empty, so callers skip their handlers.
    const SNpcAniCfgSet* ani = SGetNpcAniCfg();
    const int32_t action = SGetActionAniIndex(castAction);
    if (ani == nullptr || action < 0)
        return nullptr;
    const char* name = ani->GetActionName(action);
    return name != nullptr && name[0] != '\0' ? name : nullptr;
}

} // namespace

SHitRecord SMakeHitRecord(int32_t kind, uint32_t otherId, int32_t source, int32_t sourceId, int32_t value,
                          int32_t extra, int32_t flags)
{
    SHitRecord h;
    h.otherId = otherId;
    h.kind = kind;
    h.source = source;
    h.sourceId = sourceId;
    h.value = value;
    h.extra = extra;
    h.flags = flags;
    return h;
}

// Divides truncating toward zero, but never rounds a non-zero share to zero. 10 over 3 gives 3
// each (9 in total), 2 over 5 gives 1, and -2 over 5 gives -1. A count of 0 or less returns the
// value whole.
int32_t SSpreadHitValue(int32_t value, int32_t count)
{
    if (count <= 0)
        return value;
    int32_t each = value / count;
    if (value > 0 && each < 1)
        each = 1;
    else if (value < 0 && each > -1)
        each = -1;
    return each;
}

// ---------------------------------------------------------------- lifecycle

void SNpcCombat::Init(int32_t index)
{
    casts.clear();
    currentSerial = 0;
    busy = 0;
    hitCount = 0;
    killCount = 0;
    serialCounter = 0;
    holdEnd = 0;
    lastKillTime = 0;
    // A held life of -1 means nothing is held.
    heldLife = -1;
    ownerIndex = index;
}

void SNpcCombat::DropCasts(bool showKills)
{
    // When showKills is false, kill records are returned to the pool without being shown.
    if (showKills) {
        // Kill blows are never lost with their cast: they are shown first.
        std::vector<SHitRecord> kills;
        // The kills are copied out and applied after the scan, since applying a hit may raise
        // events that change casts.
        for (auto& [serial, cast] : casts)
            for (auto& [index, group] : cast.groups)
                for (SHitRecord* r : group.records)
                    if (r->kind == kHitKill)
                        kills.push_back(*r);
        for (const SHitRecord& k : kills)
            ApplyHit(k);
    }
    // Every record, including the kills just shown, goes back to the NPC set's pool before the map
    // is cleared.
    SNpcSet* set = SGetNpcSet();
    for (auto& [serial, cast] : casts)
        for (auto& [index, group] : cast.groups)
            for (SHitRecord* r : group.records)
                if (set != nullptr)
                    set->GiveHitRecord(r);
    casts.clear();
    currentSerial = 0;
}

void SNpcCombat::Reset()
{
    // While busy, kills are dropped unshown. Afterwards ownerIndex is -1, so owner lookups fail
    // until Init runs again.
    if (busy == 0)
        DropCasts(true);
    else
        DropCasts(false);
    busy = 0;
    holdEnd = 0;
    heldLife = -1;
    ownerIndex = -1;
}

void SNpcCombat::EndCast()
{
    // While busy the cast stays queued, to be dropped later by expiry, Reset or another EndCast.
    if (busy != 0)
        return;
    DropCasts(true);
}

void SNpcCombat::Tick()
{
    const uint32_t now = plat::TickCount();
    SNpcSet* set = SGetNpcSet();
    for (auto it = casts.begin(); it != casts.end();) {
        // The unsigned difference stays correct when the tick counter wraps.
        if (now - it->second.lastActivity > kCastExpiryMs) {
            for (auto& [index, group] : it->second.groups)
                for (SHitRecord* r : group.records)
                    if (set != nullptr)
                        set->GiveHitRecord(r);
            it = casts.erase(it);
        } else {
            ++it;
        }
    }
    // A holdEnd of 0 means no hold. The signed difference tells whether the end has passed, even
    // across a wrap.
    if (holdEnd != 0 && static_cast<int32_t>(now - holdEnd) >= 0)
        ApplyHeldLife();
    SNpc* owner = SGetNpc(ownerIndex);
    // Only the own avatar's kill count is cleared, once the configured clear time has passed since
    // the last kill.
    if (owner != nullptr && owner->IsOwnAvatar() && lastKillTime != 0) {
        const int64_t limit = SGetPlayerCfgInt(kPlayerCfgKillClearTime);
        if (static_cast<int64_t>(now - lastKillTime) > limit) {
            killCount = 0;
            lastKillTime = 0;
        }
    }
}

void SNpcCombat::ApplyHeldLife()
{
    // Both fields are cleared before the life is set, so a re-entrant Tick cannot apply it twice.
    holdEnd = 0;
    if (heldLife == -1)
        return;
    const int32_t life = heldLife;
    heldLife = -1;
    if (SNpc* owner = SGetNpc(ownerIndex))
        owner->SetLifePercent(life);
}

// ---------------------------------------------------------------- casts

SCastRecord* SNpcCombat::CurrentCast()
{
    // Serial 0 never names a cast, since BeginCast hands out serials from 1 up.
    if (currentSerial == 0)
        return nullptr;
    auto it = casts.find(currentSerial);
    return it != casts.end() ? &it->second : nullptr;
}

int32_t SNpcCombat::GetLastEventIndex() const
{
    auto it = currentSerial != 0 ? casts.find(currentSerial) : casts.end();
    return it != casts.end() ? it->second.lastEventIndex : -1;
}

int32_t SNpcCombat::GetCastSkill() const
{
    auto it = currentSerial != 0 ? casts.find(currentSerial) : casts.end();
    return it != casts.end() ? it->second.skillId : 0;
}

int32_t SNpcCombat::BeginCast(int32_t skillId, int32_t castAction, int32_t targetKind, int32_t targetIndex,
                              int32_t startValue)
{
    // An action of -1 starts nothing, returns 0 and leaves the current cast unchanged.
    if (castAction == -1)
        return 0;
    // The counter wraps from 65534 to 1: 65535 reaches the limit, becomes 0, then 1. Serials
    // therefore run from 1 to 65534.
    int32_t serial = serialCounter + 1;
    if (serial >= kSerialLimit)
        serial = 0;
    if (serial == 0)
        serial = 1;
    serialCounter = serial;

    const uint32_t now = plat::TickCount();
    // A serial reused after the wrap gets a fresh, empty record.
    SCastRecord& cast = casts[serial];
    cast = SCastRecord{};
    cast.skillId = skillId;
    cast.lastActivity = now;
    cast.targetKind = targetKind;
    cast.targetIndex = targetIndex;
    cast.startValue = startValue;
    currentSerial = serial;

    // For a cast started with targetKind -1, the target's life display is held for 3 s and any
    // earlier held value is discarded.
    if (targetKind == -1) {
        if (SNpc* target = SGetNpc(targetIndex)) {
            target->m_combat.holdEnd = now + kLifeHoldMs;
            target->m_combat.heldLife = -1;
        }
    }
    SNpc* owner = SGetNpc(ownerIndex);
    const char* anim = CastAnimationName(castAction);
    if (owner != nullptr && anim != nullptr)
        if (SMeshUnit* mesh = owner->m_represent.GetActiveModel())
            mesh->AddMarkHandler(ownerIndex * 65536 + serial, anim);
    return serial;
}

// ---------------------------------------------------------------- adding hits

void SNpcCombat::AddHit(const SHitRecord& hit, int32_t hitIndex, int32_t hitCount)
{
    // Sources outside 0..kHitFromFall are ignored. Falls are shown without an effect; other
    // sources that are not skills are shown at once with one.
    if (hit.source < 0 || hit.source > kHitFromFall)
        return;
    if (hit.source == kHitFromFall) {
        ApplyHit(hit);
        return;
    }
    if (hit.source != kHitFromSkill) {
        ApplyHit(hit);
        SPlayHitEffect(*this, hit);
        return;
    }
    SCastRecord* cast = CurrentCast();
    // Skill hits wait for hit events only when they belong to the current cast and the skill has a
    // template row; anything else is shown at once.
    if (cast == nullptr || cast->skillId != hit.sourceId || !SGetSkillTemplateRow(hit.sourceId).IsValid()) {
        ApplyHit(hit);
        SPlayHitEffect(*this, hit);
        return;
    }
    if (hitCount <= 0) {
        Queue(*cast, hit, hitIndex);
        return;
    }
    // Value hits are split evenly: 100 over 3 hit points from index 2 queues 33 at indexes 2, 3
    // and 4.
    if (hit.kind == kHitValue || hit.kind == kHitSecondValue) {
        SHitRecord part = hit;
        part.value = SSpreadHitValue(hit.value, hitCount);
        for (int32_t n = 0; n < hitCount; ++n)
            Queue(*cast, part, hitIndex + n);
    } else if (hit.kind == kHitHurt) {
        // Every hit point but the last jolts; the last shows the real hurt.
        SHitRecord jolt = hit;
        // The low nibble of the flags is kept and 0x50 added: 0x23 becomes 0x53.
        jolt.flags = (hit.flags & 0xF) + 0x50;
        for (int32_t n = 0; n + 1 < hitCount; ++n)
            Queue(*cast, jolt, hitIndex + n);
        Queue(*cast, hit, hitIndex + hitCount - 1);
    }
    // Any other kind spread over several hit points is not shown.
}

void SNpcCombat::Queue(SCastRecord& cast, const SHitRecord& hit, int32_t hitIndex)
{
    SNpcSet* set = SGetNpcSet();
    // With the pool empty, the hit is lost without any notice.
    SHitRecord* record = set != nullptr ? set->TakeHitRecord() : nullptr;
    if (record == nullptr)
        return;
    *record = hit;
    SHitGroup& group = cast.groups[hitIndex];
    group.records.push_back(record);
    // reached is 0 while a target's hit event has not come for this group. The first record for a
    // target registers the event; once the event has come (1), new records are shown at once.
    auto it = group.reached.find(hit.otherId);
    if (it == group.reached.end()) {
        group.reached[hit.otherId] = 0;
        RegisterHitEvent(hitIndex, hit.otherId, hit.extra);
    } else if (it->second != 0) {
        FlushGroup(group, hit.otherId);
    }
}

void SNpcCombat::RegisterHitEvent(int32_t hitIndex, uint32_t targetId, int32_t extra)
{
    // If the owner, target, cast, cast action, animation or model is missing, no handler is added
    // and the records wait until the cast expires or is dropped.
    SNpc* owner = SGetNpc(ownerIndex);
    if (owner == nullptr)
        return;
    SNpc* target = SCombatFindTarget(*owner, targetId);
    const SCastRecord* cast = CurrentCast();
    if (target == nullptr || cast == nullptr)
        return;
    const int32_t castAction = SCombatOwnerCastAction(*owner, cast->skillId);
    if (castAction == -1)
        return;
    const char* anim = CastAnimationName(castAction);
    SMeshUnit* mesh = owner->m_represent.GetActiveModel();
    if (anim == nullptr || mesh == nullptr)
        return;
    SSetUnitHitCallback(SOnCombatHitHandler);
    mesh->AddHitHandler(static_cast<uintptr_t>(static_cast<uint32_t>(extra)), ownerIndex * 65536 + currentSerial,
                        anim, static_cast<int32_t>(targetId), target->m_represent.m_body.m_nHandle, hitIndex);
}

void SNpcCombat::FlushGroup(SHitGroup& group, uint32_t targetId)
{
    // While busy, records stay queued until a later hit event.
    if (busy != 0)
        return;
    // Matching records are copied and returned to the pool before any is applied, so ApplyHit only
    // sees copies. A targetId of 0 releases every target.
    std::vector<SHitRecord> due;
    SNpcSet* set = SGetNpcSet();
    for (auto it = group.records.begin(); it != group.records.end();) {
        SHitRecord* r = *it;
        if (targetId != 0 && r->otherId != targetId) {
            ++it;
            continue;
        }
        due.push_back(*r);
        if (set != nullptr)
            set->GiveHitRecord(r);
        it = group.records.erase(it);
    }
    for (const SHitRecord& r : due)
        ApplyHit(r);
}

// ---------------------------------------------------------------- hit events

void SNpcCombat::OnHitEvent(int32_t serial, int32_t hitIndex, uint32_t targetId)
{
    auto found = casts.find(serial);
    // Events for a cast that has expired or been dropped are ignored.
    if (found == casts.end())
        return;
    // Each event counts as activity and delays the cast's expiry.
    found->second.lastActivity = plat::TickCount();
    // Bit 1 is set by PredictHits: such casts rerun the predicted cast at every hit event.
    if ((found->second.flags & 1) != 0)
        SCombatRunPredictedCast(*this, found->second, hitIndex);
    // Applying a hit may raise script events that end or add casts: look
    // the cast up again for every group.
    std::vector<int32_t> indexes;
    // Every group up to this hit index is released, so an event also releases earlier groups whose
    // events never came.
    for (const auto& [index, group] : found->second.groups)
        if (index <= hitIndex)
            indexes.push_back(index);
    for (int32_t index : indexes) {
        auto cast = casts.find(serial);
        if (cast == casts.end())
            return;
        auto group = cast->second.groups.find(index);
        if (group == cast->second.groups.end())
            continue;
        // reached is set before flushing, so records queued later for this target are shown at
        // once by Queue.
        group->second.reached[targetId] = 1;
        FlushGroup(group->second, targetId);
    }
    auto cast = casts.find(serial);
    if (cast != casts.end())
        cast->second.lastEventIndex = hitIndex;
}

int32_t SOnCombatHitHandler(const SObjectEventHandler& handler)
{
    // The caller value carries the owner × 65536 + serial key; values[2] is the hit index and
    // values[0] the target id.
    SOnCombatHitEvent(static_cast<uint32_t>(handler.callerValue), handler.values[2],
                      static_cast<uint32_t>(handler.values[0]));
    return 0;
}

void SOnCombatHitEvent(uint32_t key, int32_t hitIndex, uint32_t targetId)
{
    // Owner 7 with serial 3 gives key 458755, which splits back into 7 and 3.
    SNpc* owner = SGetNpc(static_cast<int32_t>(key / 65536));
    if (owner == nullptr)
        return;
    owner->m_combat.OnHitEvent(static_cast<int32_t>(key % 65536), hitIndex, targetId);
}
