#pragma once
// The C++ side of the player bindings (luaapi/pkg/player.pkg): what the
// scripts' calls on Me compute themselves, and the calls whose result the
// scripts do not get. Each wrapper carries the Lua name: tolua++ names the
// C++ function in its argument errors, and the scripts must read the name
// they called.
#include <cstdint>

#include "player/inst_result.h"
#include "player/player.h"
#include "player/player_set.h"

class SMap;
class SNpc;
class SItem;

namespace zk_luaplayer {

// ---- identity, attributes and money
// The 64-bit experience as a Lua number (exact up to 2^53).
inline double GetExp(SPlayer* self) { return static_cast<double>(self->GetExp()); }
// The experience the current level needs; 0 at the top level.
inline double GetLvExp(SPlayer* self) { return static_cast<double>(self->GetLvExp()); }
SNpc* GetNpc(SPlayer* self);
inline int32_t GetSeries(SPlayer* self) { return self->GetAttr(kAttrSeries); }
inline int32_t GetHistroy(SPlayer* self) { return self->Histroy; }
// The map the character stands in; null without a character or a map.
SMap* GetMap(SPlayer* self);
inline int32_t GetVipScore(SPlayer* self) { return self->GetAttr(kAttrVipScore); }
inline int32_t GetVoucher(SPlayer* self) { return self->GetAttr(kAttrVoucher); }
inline int32_t GetIBTotal(SPlayer* self) { return self->GetAttr(kAttrIBTotal); }
inline uint32_t GetActivityTaskId(SPlayer* self) { return static_cast<uint32_t>(self->GetAttr(kAttrActivityTask)); }
inline int32_t GetEnergyPoint(SPlayer* self) { return self->GetAttr(kAttrEnergy); }
int32_t GetEnergyPLimit(SPlayer* self);
inline int32_t GetEnergyLv(SPlayer* self) { return self->GetAttr(kAttrPrayRank); }
inline int32_t GetPrayRank(SPlayer* self) { return self->GetAttr(kAttrPrayRank); }
inline int32_t HasDirRcvPower(SPlayer* self) { return (self->GetAttr(kAttrPowerFlags) & 0x2) != 0 ? 1 : 0; }
inline int32_t HasInsExtraPower(SPlayer* self) { return (self->GetAttr(kAttrPowerFlags) & 0x8) != 0 ? 1 : 0; }
int32_t GetMoneyInBox(SPlayer* self);
// Bag and store money added as 32-bit integers: the sum wraps (each box
// holds up to 2,000,000,000, so two full boxes pass 2^31 - 1).
int32_t GetCommonMoneyInBox(SPlayer* self);
int32_t GetBagSpace(SPlayer* self);

// ---- item counts (the fourth number is not used)
int32_t CountItemInBox(SPlayer* self, int32_t general, int32_t detail, int32_t particular, int32_t unused);
int32_t CountItemInAllBox(SPlayer* self, int32_t general, int32_t detail, int32_t particular, int32_t unused);
int32_t CountItemInTaskBox(SPlayer* self, int32_t general, int32_t detail, int32_t particular, int32_t unused);

// ---- requests whose sent/not-sent answer the scripts do not get
void ReqRevive(SPlayer* self, int32_t kind);
void ChgMapChnl(SPlayer* self, uint32_t channel);
void ReqReviveOrLeave(SPlayer* self);
void ReqStopMovie(SPlayer* self);
void ReqLeaveInstance(SPlayer* self);
void ReqChgNewroleFlag(SPlayer* self, int32_t bits);
void ReqChgNewroleFlagEx(SPlayer* self, int32_t bits);
void ReqTrans(SPlayer* self, uint32_t mapId);
void ReqRemoteRevive(SPlayer* self);
void ReqEnterTeach(SPlayer* self);
void OnChkSys(SPlayer* self);
void TriggerApp(SPlayer* self, int32_t app);
void TranActivityToApp(SPlayer* self, int32_t unused);
void CancelRcv(SPlayer* self, uint32_t taskId);
void ReqLeaveCurMap(SPlayer* self);
void ReqLocalRevive(SPlayer* self);
void ReqDefPosRevive(SPlayer* self);
void ReqSetEnableShowVip(SPlayer* self, uint32_t show);
SNpc* GetLastDlger(SPlayer* self);

// ---- the instance results and the instance gift
void OnInstResult(SPlayer* self, uint32_t playerId, int32_t rank, int32_t exp, int32_t total);
void ShowInsResult(SPlayer* self);
void HideInsResult(SPlayer* self);
void OnSelfResult(SPlayer* self, int32_t opCnt, int32_t skillCnt, int32_t dmgedCnt, int32_t time, int32_t teamExp);
SInsResultCache* GetInsResult(SPlayer* self, uint32_t playerId);
uint32_t GetInsBoss(SPlayer* self);
int32_t GetInsSpecialCnt(SPlayer* self);
uint32_t GetInsSpecial(SPlayer* self, int32_t index);
void ReqBeginInstGift(SPlayer* self);
void ReqInstGift(SPlayer* self);
void AcceptInstGift(SPlayer* self);
void OnSpecialKilled(SPlayer* self, int32_t templateId);
int32_t CanInstReGift(SPlayer* self);
int32_t GetCompInstCnt(SPlayer* self);
int32_t GetCompInstId(SPlayer* self, int32_t row);
int32_t GetCompInstAveTimes(SPlayer* self, int32_t row);
int32_t GetCompInstTotalTimes(SPlayer* self, int32_t row);
int32_t GetCompInstLv(SPlayer* self, int32_t row);
// The grid is 2 rows of 12 colours and there are 2 seeds: a row, column or
// index outside them changes nothing.
void SetInstGiftColor(SPlayer* self, int32_t row, int32_t column, int32_t colour);
void SetInstGiftSeed(SPlayer* self, int32_t index, int32_t seed);

// ---- the map's revive and leave choices
int32_t CanUserLeave(SPlayer* self);
int32_t IsCurCanLeaveMap(SPlayer* self);
int32_t IsCurCanLocalRevive(SPlayer* self);
int32_t IsCurCanDefPRevive(SPlayer* self);
int32_t IsDefReviveChoice(SPlayer* self);
int32_t GetReviveCostItemCnt(SPlayer* self, int32_t kind);

// ---- level-up, gifts, applications and battle
inline int32_t GetProduceMatCnt(SPlayer*) { return 0; }
inline SItem* GetProduceMatItem(SPlayer*, int32_t) { return nullptr; }
// TaskEnv.BattleGroup(player): its second (low) and third (high) result;
// 0 when the function is missing, fails, or gives fewer results.
inline int32_t GetBattleGroupLow(SPlayer* self) { return self->GetBattleGroupResult(2); }
inline int32_t GetBattleGroupHigh(SPlayer* self) { return self->GetBattleGroupResult(3); }
// The application table ("app"), application n on row n - 1: texts read
// "" and numbers -1 outside it.
const char* GetAppName(SPlayer* self, int32_t app);
const char* GetAppImage(SPlayer* self, int32_t app);
const char* GetAppTips(SPlayer* self, int32_t app);
int32_t GetAppPriority(SPlayer* self, int32_t app);
int32_t GetAppEffectShowType(SPlayer* self, int32_t app);
uint32_t IsAppEnable(SPlayer* self, int32_t app);
const char* GetAppEffect(SPlayer* self, int32_t app);
int32_t GetTotalAppNum(SPlayer* self);
// Gift `slot` of a level's gift row; null for a negative slot.
SItem* GetLvUpGift(SPlayer* self, int32_t level, int32_t slot);
inline int32_t GetLvLearnableMxCnt(SPlayer*) { return SPlayer::GetLvLearnableMxCnt(); }

// ---- the feature objects held by the player
inline SPlayerHouse& GetHouse(SPlayer* self) { return self->m_House; }
inline SPlayerMarriager& GetMarriage(SPlayer* self) { return self->m_Marriager; }
inline SPlayerGodViewer& GetGodViewer(SPlayer* self) { return self->m_GodViewer; }
inline SPlayerComInvite& GetComInviter(SPlayer* self) { return self->m_ComInvite; }
inline SPlayerCoolDownAgent& GetCDAgent(SPlayer* self) { return self->m_TaskAgents.CoolDown; }
inline SPlayerRechargeRank& GetRechargeRank(SPlayer* self) { return self->m_RechargeRank; }
inline SPlayerSigngup& GetDailySignup(SPlayer* self) { return self->m_Signup; }
inline SPlayerUpgrade& GetClientUpgrade(SPlayer* self) { return self->m_TaskAgents.Upgrade; }

} // namespace zk_luaplayer
