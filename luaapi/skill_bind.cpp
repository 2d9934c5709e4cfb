/*
 * Adapts skill, skill-manager and status calls for scripts. Level-up figures are requested for the
 * learnt level plus one, computed by NextLevel; damage calls return 0 for a nil character instead
 * of calling the skill; status texts pass through StatusText, which yields null when the status
 * template has no row. CalcCurNpcDmgP adds one word of the skill record to the template percentage
 * and saturates the sum to 32 bits.
 */
#include "luaapi/skill_bind.h"

#include "config/skill_tables.h"
#include "config/status_table.h"
#include "skill/skill.h"
#include "skill/skill_mgr.h"
#include "world/status/status.h"

namespace {

int32_t NextLevel(const SSkill* skill)
{
    // Wraps rather than overflows for a level the server sent at the top.
    return static_cast<int32_t>(static_cast<uint32_t>(skill->GetOriginalLv()) + 1u);
}

// The template's text, or null when the status has no template row.
const char* StatusText(const SStatus* status, const char* (SStatus::*get)() const)
{
    // The template row is checked first, so the getter is never reached for a status whose
    // template is missing.
    return SGetStatusTemplateRow(status->templateId) ? (status->*get)() : nullptr;
}

}  // namespace

namespace zk_luaskill {

int32_t GetLvUpReqOnetime(SSkill* skill) { return skill->GetLvUpReqOnetime(NextLevel(skill)); }
int32_t GetLvUpCostExpOnetime(SSkill* skill) { return skill->GetLvUpCostExpOnetime(NextLevel(skill)); }
int32_t GetLvUpCostMoney(SSkill* skill) { return skill->GetLvUpCostMoney(NextLevel(skill)); }
int32_t GetLvUpCostProfeciency(SSkill* skill) { return skill->GetLvUpCostProfeciency(NextLevel(skill)); }
int32_t GetLvUpCostEnergyOnetime(SSkill* skill) { return skill->GetLvUpCostEnergyOnetime(NextLevel(skill)); }
int32_t GetLvUpCostContributeOnetime(SSkill* skill)
{
    return skill->GetLvUpCostContributeOnetime(NextLevel(skill));
}
int32_t GetLvUpLeagueResOnetime(SSkill* skill) { return skill->GetLvUpLeagueResOnetime(NextLevel(skill)); }

double GetCoolDownSeconds(SSkill* skill) { return skill->GetCoolDownSeconds(); }

int32_t CalcCurNpcDmgP(SSkill* skill, int32_t index)
{
    // The index picks the second word of a pair starting at kSkillWordExtraDmg0: index 2 reads
    // word kSkillWordExtraDmg0 + 5; out-of-range indexes add 0.
    const int64_t extra =
        index >= 0 && index < kSkillDamageCount ? skill->m_words[kSkillWordExtraDmg0 + 2 * index + 1] : 0;
    const int64_t sum = int64_t{skill->CalcCurNpcDmgP()} + extra;
    // Both parts are 32-bit; their sum is kept in range rather than wrapped.
    return static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}

double CalcTotalActTime(SSkill* skill, SNpc* npc) { return npc != nullptr ? skill->CalcTotalActTime(npc) : 0.0; }

int32_t CalcCurDamageVal(SSkill* skill, SNpc* npc, int32_t index)
{
    return npc != nullptr ? skill->CalcCurDamageVal(index, npc) : 0;
}

int32_t ClientShowCurDamageVal(SSkill* skill, SNpc* npc, int32_t index)
{
    return npc != nullptr ? skill->ClientShowCurDamageVal(npc, index) : 0;
}

int32_t ClientShowCurUserVal(SSkill* skill, SNpc*, int32_t index)
{
    // A negative index returns 0 without reaching the skill.
    return index < 0 ? 0 : skill->ClientShowCurUserVal(index);
}

int32_t IsSameSubSkill(SSkillMgr* mgr, uint32_t id, uint32_t other)
{
    // Equal ids short-circuit, so the manager is consulted only for differing ids.
    return id == other || mgr->IsSameSubSkill(id, other) ? 1 : 0;
}

int32_t GetSkillUplimitEnhanceExp(SSkillMgr* mgr, int32_t, int32_t level)
{
    return mgr->GetSkillUplimitEnhanceExp(level);
}

const char* GetIcon(SStatus* status) { return StatusText(status, &SStatus::GetIcon); }
const char* GetDesc(SStatus* status) { return StatusText(status, &SStatus::GetDesc); }
const char* GetCustomDesc(SStatus* status) { return StatusText(status, &SStatus::GetCustomDesc); }

}  // namespace zk_luaskill
