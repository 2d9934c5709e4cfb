// What the combat feedback asks of the skills, the missiles and the cast
// action: the owner's skill and its cast action, the predicted cast's
// routine, a missile's hit-effect source and the hit jolt.
#include <cstdint>

#include "config/skill_tables.h"
#include "world/combat/combat_internal.h"
#include "world/npc/npc.h"
#include "world/ports.h"

int32_t SCombatOwnerCastAction(const SNpc& owner, int32_t skillId)
{
    (void)owner;
    const SCfgRowRef row = SGetSkillTemplateRow(skillId);
    return row.IsValid() ? row.GetInt(kSkillAttrCastAction) : -1;
}

void SCombatRunPredictedCast(SNpcCombat& combat, const SCastRecord& cast, int32_t hitIndex)
{
    (void)combat, (void)cast, (void)hitIndex;
    static bool reported = false;
    SReportPortAbsent("skill cast routine", &reported);
}

bool SCombatMissleEffectSource(const SNpc& target, const SHitRecord& hit, SHitEffectSource* out)
{
    (void)target, (void)hit, (void)out;
    static bool reported = false;
    SReportPortAbsent("missiles", &reported);
    return false;
}

void SCombatHitJolt(SNpc& target)
{
    (void)target;
    static bool reported = false;
    SReportPortAbsent("hit jolt", &reported);
}
