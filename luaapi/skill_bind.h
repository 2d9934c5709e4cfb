#pragma once
// Skills, talents, statuses and the client AI as the scripts see them: the
// calls whose binding adds something to the logic's own method (the next
// level instead of a level argument, a damage index kept inside the
// record, an argument the scripts pass but the result ignores, a null
// object where the scripts may pass nil). Each takes the object first,
// never null (the binding checks self first), and carries the Lua name so
// that a binding's messages name the function the script called; the
// package sees them through a using-directive.
#include <cstdint>

class SSkill;
class SSkillMgr;
struct SNpc;
struct SStatus;

namespace zk_luaskill {

// ---- SSkill: figures of the next level (the learnt level plus 1; extra
// levels never count)
int32_t GetLvUpReqOnetime(SSkill* skill);
int32_t GetLvUpCostExpOnetime(SSkill* skill);
int32_t GetLvUpCostMoney(SSkill* skill);
int32_t GetLvUpCostProfeciency(SSkill* skill);
int32_t GetLvUpCostEnergyOnetime(SSkill* skill);
int32_t GetLvUpCostContributeOnetime(SSkill* skill);
int32_t GetLvUpLeagueResOnetime(SSkill* skill);

// ---- SSkill: figures
// The cooldown in seconds: milliseconds taken unsigned, rounded to single
// precision.
double GetCoolDownSeconds(SSkill* skill);
// The template's NPC damage percentage plus the record's percentage for the
// damage index; an index outside the record's 18 adds nothing.
int32_t CalcCurNpcDmgP(SSkill* skill, int32_t index);
// 0 for a nil character.
double CalcTotalActTime(SSkill* skill, SNpc* npc);
int32_t CalcCurDamageVal(SSkill* skill, SNpc* npc, int32_t index);
int32_t ClientShowCurDamageVal(SSkill* skill, SNpc* npc, int32_t index);
// The character is checked by the binding but does not enter the result.
int32_t ClientShowCurUserVal(SSkill* skill, SNpc* npc, int32_t index);

// ---- SSkillMgr
// 1 for two equal ids, whether a skill chain lists them or not; otherwise
// the module's test of one chain.
int32_t IsSameSubSkill(SSkillMgr* mgr, uint32_t id, uint32_t other);
// The first argument is checked by the binding but does not enter the
// result: the data row `level` of the level-rate table.
int32_t GetSkillUplimitEnhanceExp(SSkillMgr* mgr, int32_t ignored, int32_t level);

// ---- SStatus: texts of the template; nil (null) when the template has no
// row
const char* GetIcon(SStatus* status);
const char* GetDesc(SStatus* status);
const char* GetCustomDesc(SStatus* status);

}  // namespace zk_luaskill
