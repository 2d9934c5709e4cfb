#pragma once
// The world objects as the scripts see them: the parts of SNpc, SNpcSet and
// SNpcRepresent that the package reads or drives through a wrapper, because
// the logic keeps the value in a field, computes it from several, or takes
// its arguments in another order. Each takes the object as its first
// argument, never null (the binding checks self first). They carry the
// Lua names, so a binding's messages name the function the script called;
// the package sees them through a using-directive.
#include <cstdint>
#include <string>

#include "world/npc/npc.h"
#include "world/npc/npc_attr_param.h"
#include "world/npc/npc_set.h"
#include "world/represent/npc_represent.h"

class SItem;
class SMap;

namespace zk_luanpc {

// ---- identity and kind
std::string GetName(SNpc* npc);
std::string GetAppendName(SNpc* npc);
uint32_t GetID(SNpc* npc);
int32_t GetIndex(SNpc* npc);
uint32_t GetPlayerID(SNpc* npc);
int32_t GetVip(SNpc* npc);
int32_t GetType(SNpc* npc);
int32_t IsPlayer(SNpc* npc);
int32_t IsNormal(SNpc* npc);
int32_t IsCreature(SNpc* npc);
int32_t IsDialoger(SNpc* npc);
uint32_t GetTemplateId(SNpc* npc);
int32_t IsClientPlayer(SNpc* npc);
int32_t GetPosX(SNpc* npc);
int32_t GetPosY(SNpc* npc);
int32_t GetLevel(SNpc* npc);
uint32_t GetProf(SNpc* npc);
uint32_t GetSex(SNpc* npc);
int32_t NeedTabView(SNpc* npc);
int32_t GetLife(SNpc* npc);
int32_t GetMana(SNpc* npc);
int32_t GetDir(SNpc* npc);
uint32_t GetTeamId(SNpc* npc);
int32_t IsCaptain(SNpc* npc);
void SetTargetNpc(SNpc* npc, SNpc* target);
int32_t GetTaskVersion(SNpc* npc);
int32_t IsActDead(SNpc* npc);
int32_t GetMiniPosX(SNpc* npc);
int32_t GetMiniPosY(SNpc* npc);
int32_t GetTabPosX(SNpc* npc);
int32_t GetTabPosY(SNpc* npc);
int32_t NeedHeadInfo(SNpc* npc);
int32_t ChkFunctionType(SNpc* npc, int32_t mask);
int32_t IsHeadUIAf(SNpc* npc);
int32_t GetDoing(SNpc* npc);
int32_t IsActionBusy(SNpc* npc);
uint32_t GetCurCastSkillID(SNpc* npc);
int32_t IsDoSpecial(SNpc* npc, int32_t stateId);
int32_t CanActSkill(SNpc* npc, uint32_t skillId);
int32_t IsFightState(SNpc* npc);
int32_t GetPKMode(SNpc* npc);
int32_t GetNpcTitleColor(SNpc* npc);
int32_t IsEnableShowVip(SNpc* npc);
int32_t IsMinistunTypeEnabled(SNpc* npc, int32_t type);
void SetElemAttr(SNpc* npc, int32_t element, int32_t kind, int32_t part, int32_t value);
void SetDebuffAttr(SNpc* npc, int32_t debuff, int32_t kind, int32_t part, int32_t value);
void ModDebuffAttr(SNpc* npc, int32_t debuff, int32_t kind, int32_t part, int32_t amount);
SNpcSkillList* GetSkillList(SNpc* npc);
SNpcStatusList* GetStatusList(SNpc* npc);
uint32_t GetRepresentID(SNpc* npc);
uint32_t GetModelID(SNpc* npc);

// ---- client-side actions, previews and presentation
void ClientCastSkill(SNpc* npc, uint32_t skillId, int32_t unused);
void ClientRunTo(SNpc* npc, int32_t x, int32_t y, int32_t z, int32_t unused, int32_t flag);
void ClientAddBodyEF(SNpc* npc, uint32_t effectId);
void ClientCastSkillToMovieRole(SNpc* npc, const char* roleName, uint32_t skillId, int32_t level);
void ClientCastSkillToNpc(SNpc* npc, SNpc* target, uint32_t skillId, int32_t level);
void ClientCombatBlood(SNpc* npc, int32_t amount);
void ClientSleepTrigger(SNpc* npc, const char* actionName, const char* triggerName);
void SetFightState(SNpc* npc, int32_t flag, int32_t unused);
void PreModAttr(SNpc* npc, SNpcAttrParam* param);
// Both give the NPC set's preview object (nil when there is none).
SNpc* GetPreModResult(SNpc* npc);
SNpc* GetCompModResult(SNpc* npc);
void PreCompItemAttr(SNpc* npc, SItem* first, SItem* second);
void PreCompAttr(SNpc* npc, SNpcAttrParam* first, SNpcAttrParam* second);
int32_t IsUIStaticNpc(SNpc* npc);
void Fade(SNpc* npc, int32_t flag);
void EnableActTrigger(SNpc* npc, const char* triggerName, uint32_t flag);
void SetCamp(SNpc* npc, int32_t camp);
void ResetSoundType(SNpc* npc, uint32_t type);
uint32_t CurNeedShowName(SNpc* npc);
std::string GetSaleStr(SNpc* npc);
int32_t GetHistroy(SNpc* npc);
uint32_t GetTitle(SNpc* npc, int32_t slot);
int32_t GetCreatureNpcColor(SNpc* npc);
int32_t GetAchieveVal(SNpc* npc);
int32_t GetPrayLv(SNpc* npc);
int32_t GetConstellation(SNpc* npc);
int32_t GetBattlePoint(SNpc* npc);
std::string GetPlayerLeagueName(SNpc* npc);
uint32_t GetActiveCreatureId(SNpc* npc);
uint32_t GetActiveRideId(SNpc* npc);
std::string GetClientLgName(SNpc* npc);
std::string GetClientHeadLgName(SNpc* npc);
std::string GetClientCoupleName(SNpc* npc);

// ---- the numeric part
int32_t CalcDamageVal(SNpcNumeric* numeric);

// ---- the representation
void CoverBeatEF(SNpcRepresent* represent, const char* effectName);

// ---- the NPC set
uint32_t ReloadScripts(SNpcSet* set);
SNpcAttrParam* GetModParam(SNpcSet* set);
SNpcAttrParam* GetCompParam(SNpcSet* set);
void GetNpcTasks(SNpcSet* set, const char* text, int32_t value);
void ProcessNpcName(SNpcSet* set, uint32_t id, const char* name);
void ProcessNpcAppName(SNpcSet* set, uint32_t id, const char* text);
void ProcessNpcCoupleName(SNpcSet* set, uint32_t id, const char* name);
void ProcessNpcSynvValBuff(SNpcSet* set, uint32_t id, int32_t index, int32_t value);
std::string GetNpcUserTabFlagImage(SNpcSet* set, uint32_t templateId);
std::string GetNpcUserTabClickFlagImag(SNpcSet* set, uint32_t templateId);
SNpc* GetIBModelNpc(SNpcSet* set);
SNpc* GetIBTryModelNpc(SNpcSet* set);
uint32_t GetVisibleForOtherPlayers(SNpcSet* set);

}  // namespace zk_luanpc
