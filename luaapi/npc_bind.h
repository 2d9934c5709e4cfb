#pragma once
// The world objects as the scripts see them: the parts of SNpc, SNpcSet and
// SNpcRepresent that the package reads or drives through a wrapper, because
// the logic keeps the value in a field, computes it from several, or takes
// its arguments in another order. Each takes the object as its first
// argument, never null (the binding checks self first).
#include <cstdint>
#include <string>

#include "world/npc/npc.h"
#include "world/npc/npc_attr_param.h"
#include "world/npc/npc_set.h"
#include "world/represent/npc_represent.h"

class SItem;
class SMap;

// ---- identity and kind
std::string SLuaNpcGetName(SNpc* npc);
std::string SLuaNpcGetAppendName(SNpc* npc);
uint32_t SLuaNpcGetID(SNpc* npc);
int32_t SLuaNpcGetIndex(SNpc* npc);
uint32_t SLuaNpcGetPlayerID(SNpc* npc);
int32_t SLuaNpcGetVip(SNpc* npc);
int32_t SLuaNpcGetType(SNpc* npc);
int32_t SLuaNpcIsPlayer(SNpc* npc);
int32_t SLuaNpcIsNormal(SNpc* npc);
int32_t SLuaNpcIsCreature(SNpc* npc);
int32_t SLuaNpcIsDialoger(SNpc* npc);
uint32_t SLuaNpcGetTemplateId(SNpc* npc);
int32_t SLuaNpcIsClientPlayer(SNpc* npc);
int32_t SLuaNpcGetPosX(SNpc* npc);
int32_t SLuaNpcGetPosY(SNpc* npc);
int32_t SLuaNpcGetLevel(SNpc* npc);
uint32_t SLuaNpcGetProf(SNpc* npc);
uint32_t SLuaNpcGetSex(SNpc* npc);
int32_t SLuaNpcNeedTabView(SNpc* npc);
int32_t SLuaNpcGetLife(SNpc* npc);
int32_t SLuaNpcGetMana(SNpc* npc);
int32_t SLuaNpcGetDir(SNpc* npc);
uint32_t SLuaNpcGetTeamId(SNpc* npc);
int32_t SLuaNpcIsCaptain(SNpc* npc);
void SLuaNpcSetTargetNpc(SNpc* npc, SNpc* target);
int32_t SLuaNpcGetTaskVersion(SNpc* npc);
int32_t SLuaNpcIsActDead(SNpc* npc);
int32_t SLuaNpcGetMiniPosX(SNpc* npc);
int32_t SLuaNpcGetMiniPosY(SNpc* npc);
int32_t SLuaNpcGetTabPosX(SNpc* npc);
int32_t SLuaNpcGetTabPosY(SNpc* npc);
int32_t SLuaNpcNeedHeadInfo(SNpc* npc);
int32_t SLuaNpcChkFunctionType(SNpc* npc, int32_t mask);
int32_t SLuaNpcIsHeadUIAf(SNpc* npc);
int32_t SLuaNpcGetDoing(SNpc* npc);
int32_t SLuaNpcIsActionBusy(SNpc* npc);
uint32_t SLuaNpcGetCurCastSkillID(SNpc* npc);
int32_t SLuaNpcIsDoSpecial(SNpc* npc, int32_t stateId);
int32_t SLuaNpcCanActSkill(SNpc* npc, uint32_t skillId);
int32_t SLuaNpcIsFightState(SNpc* npc);
int32_t SLuaNpcGetPKMode(SNpc* npc);
int32_t SLuaNpcGetNpcTitleColor(SNpc* npc);
int32_t SLuaNpcIsEnableShowVip(SNpc* npc);
int32_t SLuaNpcIsMinistunTypeEnabled(SNpc* npc, int32_t type);
void SLuaNpcSetElemAttr(SNpc* npc, int32_t element, int32_t kind, int32_t part, int32_t value);
void SLuaNpcSetDebuffAttr(SNpc* npc, int32_t debuff, int32_t kind, int32_t part, int32_t value);
void SLuaNpcModDebuffAttr(SNpc* npc, int32_t debuff, int32_t kind, int32_t part, int32_t amount);
SNpcSkillList* SLuaNpcGetSkillList(SNpc* npc);
SNpcStatusList* SLuaNpcGetStatusList(SNpc* npc);
uint32_t SLuaNpcGetRepresentID(SNpc* npc);
uint32_t SLuaNpcGetModelID(SNpc* npc);

// ---- client-side actions, previews and presentation
void SLuaNpcClientCastSkill(SNpc* npc, uint32_t skillId, int32_t unused);
void SLuaNpcClientRunTo(SNpc* npc, int32_t x, int32_t y, int32_t z, int32_t unused, int32_t flag);
void SLuaNpcClientAddBodyEF(SNpc* npc, uint32_t effectId);
void SLuaNpcClientCastSkillToMovieRole(SNpc* npc, const char* roleName, uint32_t skillId, int32_t level);
void SLuaNpcClientCastSkillToNpc(SNpc* npc, SNpc* target, uint32_t skillId, int32_t level);
void SLuaNpcClientCombatBlood(SNpc* npc, int32_t amount);
void SLuaNpcClientSleepTrigger(SNpc* npc, const char* actionName, const char* triggerName);
void SLuaNpcSetFightState(SNpc* npc, int32_t flag, int32_t unused);
void SLuaNpcPreModAttr(SNpc* npc, SNpcAttrParam* param);
SNpc* SLuaNpcGetPreviewNpc(SNpc* npc);
void SLuaNpcPreCompItemAttr(SNpc* npc, SItem* first, SItem* second);
void SLuaNpcPreCompAttr(SNpc* npc, SNpcAttrParam* first, SNpcAttrParam* second);
int32_t SLuaNpcIsUIStaticNpc(SNpc* npc);
void SLuaNpcFade(SNpc* npc, int32_t flag);
void SLuaNpcEnableActTrigger(SNpc* npc, const char* triggerName, uint32_t flag);
void SLuaNpcSetCamp(SNpc* npc, int32_t camp);
void SLuaNpcResetSoundType(SNpc* npc, uint32_t type);
uint32_t SLuaNpcCurNeedShowName(SNpc* npc);
std::string SLuaNpcGetSaleStr(SNpc* npc);
int32_t SLuaNpcGetHistroy(SNpc* npc);
uint32_t SLuaNpcGetTitle(SNpc* npc, int32_t slot);
int32_t SLuaNpcGetCreatureNpcColor(SNpc* npc);
int32_t SLuaNpcGetAchieveVal(SNpc* npc);
int32_t SLuaNpcGetPrayLv(SNpc* npc);
int32_t SLuaNpcGetConstellation(SNpc* npc);
int32_t SLuaNpcGetBattlePoint(SNpc* npc);
std::string SLuaNpcGetPlayerLeagueName(SNpc* npc);
uint32_t SLuaNpcGetActiveCreatureId(SNpc* npc);
uint32_t SLuaNpcGetActiveRideId(SNpc* npc);
std::string SLuaNpcGetClientLgName(SNpc* npc);
std::string SLuaNpcGetClientHeadLgName(SNpc* npc);
std::string SLuaNpcGetClientCoupleName(SNpc* npc);

// ---- the numeric part
int32_t SLuaNumericCalcDamageVal(SNpcNumeric* numeric);

// ---- the representation
void SLuaRepresentCoverBeatEF(SNpcRepresent* represent, const char* effectName);

// ---- the NPC set
uint32_t SLuaNpcSetReloadScripts(SNpcSet* set);
SNpcAttrParam* SLuaNpcSetGetModParam(SNpcSet* set);
SNpcAttrParam* SLuaNpcSetGetCompParam(SNpcSet* set);
void SLuaNpcSetGetNpcTasks(SNpcSet* set, const char* text, int32_t value);
void SLuaNpcSetProcessNpcName(SNpcSet* set, uint32_t id, const char* name);
void SLuaNpcSetProcessNpcAppName(SNpcSet* set, uint32_t id, const char* text);
void SLuaNpcSetProcessNpcCoupleName(SNpcSet* set, uint32_t id, const char* name);
void SLuaNpcSetProcessNpcSynvValBuff(SNpcSet* set, uint32_t id, int32_t index, int32_t value);
std::string SLuaNpcSetGetNpcUserTabFlagImage(SNpcSet* set, uint32_t templateId);
std::string SLuaNpcSetGetNpcUserTabClickFlagImag(SNpcSet* set, uint32_t templateId);
SNpc* SLuaNpcSetGetIBModelNpc(SNpcSet* set);
SNpc* SLuaNpcSetGetIBTryModelNpc(SNpcSet* set);
uint32_t SLuaNpcSetGetVisibleForOtherPlayers(SNpcSet* set);
