#pragma once
// The activity features as the scripts see them: star signs, the first gift
// with the server-open and festival tasks, the VIP services, the upgrade and
// level guides, the quiz, duels, cool-downs and function switches. These are
// the calls whose Lua form differs from the logic's own method (arguments in
// another order, range checks made before the method is asked, results the
// scripts read in another form, arguments checked but not used). Each takes
// the object first, never null (the binding checks self first), and carries
// the Lua name; the package sees them through a using-directive.
#include <cstdint>

#include "config/player_tables.h"
#include "player/constellation.h"
#include "player/player.h"
#include "player/shortcut_vip.h"
#include "task/constellation_mgr.h"
#include "task/fight_mgr.h"
#include "task/first_gift.h"
#include "task/quiz.h"
#include "task/upgrade_guide.h"

class SItem;

namespace zk_luaact {

// ---- SPlayerConstellation, SConstellationMgr
// The partner record itself (the scripts may set its number fields); nil
// outside 0..2.
SSMPlayerData* GetSMPlayerDataByIdx(SPlayerConstellation* self, int32_t index);
// The sign of a calendar date with the month 1..12 as the scripts count it;
// -1 for any other month or a day the month does not have.
int32_t GetConstellByDataTime(SConstellationMgr* self, int32_t month, int32_t day);

// ---- SPlayerLvGuideCfg: rows by their 0-based index; a row beyond the
// table reads -1 or the empty text.
int32_t GetLvInfoNum(SPlayerLvGuideCfg* self);
int32_t GetGuidLv(SPlayerLvGuideCfg* self, int32_t row);
const char* GetGuideName(SPlayerLvGuideCfg* self, int32_t row);
const char* GetGuideTips(SPlayerLvGuideCfg* self, int32_t row);
const char* GetGuideImage(SPlayerLvGuideCfg* self, int32_t row);
const char* GetGuideRespons(SPlayerLvGuideCfg* self, int32_t row);

// ---- SPlayerIBProvider: the owner player is looked up on every call; while
// it is absent the queries give 0 and the requests send nothing.
int32_t GetVipGiftState(SPlayerIBProvider* self, int32_t gift);
void ReqVipGift(SPlayerIBProvider* self, int32_t gift);
void ReqDirectRcv(SPlayerIBProvider* self, uint32_t taskId);
const char* GetFirstRechargeDesc(SPlayerIBProvider* self);
// "vip_score" of the VIP level's row (level - 1); -1 without the row.
int32_t GetVipScoreLine(SPlayerIBProvider* self, int32_t level);
uint32_t HasFirstIBGift(SPlayerIBProvider* self);
uint32_t CanFreetransLeague(SPlayerIBProvider* self);
// The first number is the scripts' own and is not sent.
void IBTrans(SPlayerIBProvider* self, int32_t unused, int32_t b, int32_t c, int32_t d, int32_t e);

// ---- SFirstGiftMgr: the scripts pass the task id first; a negative group or
// sub-task answers the empty text, 0 or nil without asking the tables.
const char* GetSOTAwardDesc(SFirstGiftMgr* self, uint32_t id, int32_t group);
int32_t GetSOTAwardItemCnt(SFirstGiftMgr* self, uint32_t id, int32_t group);
SItem* GetSOTAwardItem(SFirstGiftMgr* self, uint32_t id, int32_t group, int32_t item);
const char* GetSubFTName(SFirstGiftMgr* self, uint32_t id, int32_t sub);
const char* GetSubFTRule(SFirstGiftMgr* self, uint32_t id, int32_t sub);
const char* GetSubFTScript(SFirstGiftMgr* self, uint32_t id, int32_t sub);
const char* GetSubFTButtonName(SFirstGiftMgr* self, uint32_t id, int32_t sub);
int32_t GetSubFTBeginHour(SFirstGiftMgr* self, uint32_t id, int32_t sub);
int32_t GetSubFTBeginMinute(SFirstGiftMgr* self, uint32_t id, int32_t sub);
int32_t GetSubFTEndHour(SFirstGiftMgr* self, uint32_t id, int32_t sub);
int32_t GetSubFTEndMinute(SFirstGiftMgr* self, uint32_t id, int32_t sub);
int32_t GetSubFTAwardItemCnt(SFirstGiftMgr* self, uint32_t id, int32_t sub);
SItem* GetSubFTAwardItem(SFirstGiftMgr* self, uint32_t id, int32_t sub, int32_t item);

// ---- SPlayerAnswer
const char* GetQuestionChoice(SPlayerAnswer* self, uint32_t questionId, int32_t slot);
// The second number is the scripts' own and is not sent.
void ReqChgAnswerState(SPlayerAnswer* self, uint32_t state, int32_t unused);
// The prop count left after taking one; 0 (and nothing taken) for another
// prop or when none is left.
uint32_t RemovePropCnt(SPlayerAnswer* self, int32_t prop);

} // namespace zk_luaact
