// What the combat feedback asks of the skills, the missiles and the cast
// action: the owner's skill and its cast action, the predicted cast's
// routine and its hits, a missile's hit-effect source and the hit jolt.
#include <cstdint>

#include "config/motion_table.h"
#include "config/skill_tables.h"
#include "core/client_core.h"
#include "skill/missile/missle.h"
#include "skill/skill.h"
#include "skill/skill_mgr.h"
#include "world/combat/combat.h"
#include "world/combat/combat_internal.h"
#include "world/npc/npc.h"
#include "world/npc/npc_motion.h"
#include "world/npc/npc_set.h"

namespace {

// The byte of a hit point that tells over how many hit points its result
// is spread.
constexpr size_t kHitPointSpreadByte = 525;
// Class mask of the missiles a predicted cast launches at a hit event.
constexpr uint8_t kPredictedClassMask = 2;
constexpr int32_t kDefaultMissleRadius = 80;

SSkill* DescSkill(int32_t id)
{
    SSkillMgr* mgr = SGetSkillMgr();
    return mgr != nullptr && id != 0 ? mgr->GetDescSkill(static_cast<uint32_t>(id)) : nullptr;
}

// The client's draw 0 to 49 from the logic's linear congruential generator.
int32_t DrawSpread()
{
    uint32_t& seed = SLogicRandState();
    seed = seed * 134775813u + 1u;
    return static_cast<int32_t>((static_cast<uint64_t>(seed) * 50u) >> 32);
}

} // namespace

int32_t SCombatOwnerCastAction(const SNpc& owner, int32_t skillId)
{
    const SSkill* skill = skillId > 0 ? owner.m_skills.FindSkill(static_cast<uint32_t>(skillId)) : nullptr;
    return skill != nullptr ? skill->GetCastAction() : -1;
}

void SCombatRunPredictedCast(SNpcCombat& combat, const SCastRecord& cast, int32_t hitIndex)
{
    SSkill* skill = DescSkill(cast.skillId);
    const SNpc* owner = SGetNpc(combat.ownerIndex);
    if (skill == nullptr || owner == nullptr)
        return;
    SSkill::StartCast(cast.targetIndex, combat.ownerIndex, skill, cast.targetKind, cast.startValue, -1, hitIndex, 0,
                      owner->m_nHeading, 0, nullptr, kPredictedClassMask);
}

bool SCombatMissleEffectSource(const SNpc& target, const SHitRecord& hit, SHitEffectSource* out)
{
    SMissleSet* missles = SGetMissleSet();
    SMissle* missle = missles != nullptr ? missles->FindMissle(hit.sourceId) : nullptr;
    if (missle == nullptr)
        return false;
    out->pos = missle->m_Pos;
    out->size1 = missle->GetHitRadius();
    out->size2 = missle->m_nCollideRange > 0 ? missle->m_nCollideRange : kDefaultMissleRadius;
    int32_t column = kMissleEf0 + 3;
    if (target.m_nKind == kNpcKindNoTitle)
        column = kMissleEf0 + (missle->HitsBarrier() ? 5 : 4);
    const SMissleRowRef row = missle->Template();
    const char* name = row.IsValid() ? row.GetStr(column) : nullptr;
    out->name = name != nullptr ? name : "";
    out->handle = missle->m_Body.m_nHandle;
    return true;
}

void SCombatHitJolt(SNpc& target) { target.m_action.OnHitWhileCasting(); }

void SNpcCombat::PredictHits(int32_t baseValue, SNpc* target)
{
    SCastRecord* cast = CurrentCast();
    if (cast == nullptr || target == nullptr)
        return;
    SSkill* skill = DescSkill(cast->skillId);
    if (skill == nullptr)
        return;
    cast->flags |= 1;
    SNpc* owner = SGetNpc(ownerIndex);
    const SCfgRowRef row = SGetSkillTemplateRow(cast->skillId);
    const SNpcMotion* motion = owner != nullptr ? owner->GetAniEntry(SGetActionAniIndex(skill->GetCastAction())) : nullptr;
    if (motion == nullptr || !row.IsValid())
        return;
    bool damages = row.GetInt(kSkillAttrNpcDamagePercent) != 0;
    for (int32_t part = 0; part < 2 && !damages; ++part) {
        const int64_t percent =
            int64_t{skill->CalcCurNpcDmgP()} + skill->m_words[kSkillWordExtraDmg0 + 2 * part + 1];
        damages = skill->CalcCurDamageVal(part, owner) != 0 || percent != 0;
    }
    if (!damages)
        return;
    const int32_t skillId = cast->skillId;
    const int32_t hitPoints = static_cast<int32_t>(motion->hits.size());
    for (int32_t i = 0; i < hitPoints; ++i) {
        const int32_t spreadOver = motion->hits[static_cast<size_t>(i)].bytes[kHitPointSpreadByte];
        const int32_t value =
            static_cast<int32_t>(0u - (static_cast<uint32_t>(baseValue) + static_cast<uint32_t>(DrawSpread())));
        AddHit(SMakeHitRecord(kHitValue, target->m_nId, kHitFromSkill, skillId, value), i, spreadOver);
    }
}
