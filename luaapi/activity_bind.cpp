/*
 * Adapts script calls to the activity logic's methods. The wrappers reorder arguments, drop
 * numbers the scripts pass but the logic does not take, and range-check indexes before any table
 * is asked. The VIP wrappers look up the owner player on each call. The level-guide wrappers read
 * fixed columns of the guide table through generic config reads. The file also defines the checked
 * table conversion for the level guide class.
 */
#include "luaapi/activity_bind.h"

#include "config/cfg_list.h"
#include "config/tab_config.h"
#include "luaapi/client_all_bind.h"
#include "player/owner_ref.h"

namespace zk_luaapi {

// The level guide is part of the package: only a table of its class passes.
template <>
SPlayerLvGuideCfg* AsTableClass<SPlayerLvGuideCfg>(ILogicCfg* table)
{
    // A table of any other class converts to null.
    return dynamic_cast<SPlayerLvGuideCfg*>(table);
}

} // namespace zk_luaapi

namespace zk_luaact {

namespace {

// Columns of the level guide table.
enum : int32_t {
    // These column indices are shared by the row getters of the level guide below.
    kLvgLevel = 0,
    kLvgName = 1,
    kLvgTips = 2,
    kLvgImage = 3,
    kLvgRespons = 4,
};

// Upcasts the guide so the generic SCfg readers can take it.
ILogicCfg* Cfg(SPlayerLvGuideCfg* self) { return self; }

// The VIP table's "vip_score" column; a level's row is level - 1.
constexpr int32_t kVipScoreColumn = 2;
// The free league transfer flag among the player's power flags.
constexpr int32_t kFreeLeagueTransBit = 0x20;

} // namespace

SSMPlayerData* GetSMPlayerDataByIdx(SPlayerConstellation* self, int32_t index)
{
    // Only three partner records exist, so indexes 0 to 2 are valid and anything else answers
    // null.
    return index >= 0 && index < 3 ? &self->SMPlayers[index] : nullptr;
}

int32_t GetConstellByDataTime(SConstellationMgr*, int32_t month, int32_t day)
{
    // Unsigned, so that month 0 and the most negative month fall out too.
    const uint32_t month0 = static_cast<uint32_t>(month) - 1u;
    // Month 1 becomes 0 and passes. Month 0 wraps to 4294967295 and is rejected, and so does every
    // negative month.
    if (month0 >= static_cast<uint32_t>(kConstellationSigns))
        return -1;
    // The manager takes the day first and the 0-based month second.
    return SConstellationMgr::GetConstellByDataTime(day, static_cast<int32_t>(month0));
}

// The row getters that follow address these rows by a 0-based index.
int32_t GetLvInfoNum(SPlayerLvGuideCfg* self) { return SCfgGetRowCount(Cfg(self)); }
int32_t GetGuidLv(SPlayerLvGuideCfg* self, int32_t row) { return SCfgGetInt(kLvgLevel, Cfg(self), row); }
const char* GetGuideName(SPlayerLvGuideCfg* self, int32_t row) { return SCfgGetStr(kLvgName, Cfg(self), row); }
const char* GetGuideTips(SPlayerLvGuideCfg* self, int32_t row) { return SCfgGetStr(kLvgTips, Cfg(self), row); }
const char* GetGuideImage(SPlayerLvGuideCfg* self, int32_t row) { return SCfgGetStr(kLvgImage, Cfg(self), row); }
const char* GetGuideRespons(SPlayerLvGuideCfg* self, int32_t row)
{
    return SCfgGetStr(kLvgRespons, Cfg(self), row);
}

int32_t GetVipGiftState(SPlayerIBProvider* self, int32_t gift)
{
    const SPlayer* player = SOwnerPlayer(self->Owner);
    // Reads 0 while no owner player is found.
    return player != nullptr ? self->GetVipGiftState(*player, gift) : 0;
}

void ReqVipGift(SPlayerIBProvider* self, int32_t gift)
{
    if (const SPlayer* player = SOwnerPlayer(self->Owner))
        self->ReqVipGift(*player, gift);
}

void ReqDirectRcv(SPlayerIBProvider* self, uint32_t taskId)
{
    // The static method is given the owner player explicitly.
    if (const SPlayer* player = SOwnerPlayer(self->Owner))
        SPlayerIBProvider::ReqDirectRcv(*player, taskId);
}

// Always the empty text.
const char* GetFirstRechargeDesc(SPlayerIBProvider*) { return ""; }

// Level 3 reads row 2 of column 2 in the VIP table.
int32_t GetVipScoreLine(SPlayerIBProvider*, int32_t level)
{
    // Level 0 and below have no row (and level - 1 must not wrap).
    return SCfgGetInt(kVipScoreColumn, SGetFixedCfg(SCfgSlotOf("vipcfg")), level <= 0 ? -1 : level - 1);
}

uint32_t HasFirstIBGift(SPlayerIBProvider* self)
{
    // The same flag the first gift's own member reads.
    SPlayer* player = SOwnerPlayer(self->Owner);
    // Answers 1 only when the owner exists and CanGetGift answers nonzero.
    return player != nullptr && player->GetFirstGift().CanGetGift() != 0 ? 1u : 0u;
}

uint32_t CanFreetransLeague(SPlayerIBProvider* self)
{
    const SPlayer* player = SOwnerPlayer(self->Owner);
    // The 0x20 bit of the power-flags attribute decides the answer.
    return player != nullptr && (player->GetAttr(kAttrPowerFlags) & kFreeLeagueTransBit) != 0 ? 1u : 0u;
}

void IBTrans(SPlayerIBProvider*, int32_t, int32_t b, int32_t c, int32_t d, int32_t e)
{
    // The scripts' first number is dropped, and the other four are passed on in order.
    SPlayerIBProvider::IBTrans(b, c, d, e);
}

const char* GetSOTAwardDesc(SFirstGiftMgr* self, uint32_t id, int32_t group)
{
    // The method takes the group before the id, the reverse of the scripts' order.
    return group < 0 ? "" : self->GetSOTAwardDesc(group, id);
}

int32_t GetSOTAwardItemCnt(SFirstGiftMgr* self, uint32_t id, int32_t group)
{
    return group < 0 ? 0 : self->GetSOTAwardItemCnt(group, id);
}

SItem* GetSOTAwardItem(SFirstGiftMgr* self, uint32_t id, int32_t group, int32_t item)
{
    // This method is handed id, group and item in the scripts' order.
    return group < 0 ? nullptr : self->GetSOTAwardItem(id, group, item);
}

const char* GetSubFTName(SFirstGiftMgr* self, uint32_t id, int32_t sub)
{
    // Each sub-task getter takes the sub-task before the id.
    return sub < 0 ? "" : self->GetSubFTName(sub, id);
}

const char* GetSubFTRule(SFirstGiftMgr* self, uint32_t id, int32_t sub)
{
    return sub < 0 ? "" : self->GetSubFTRule(sub, id);
}

const char* GetSubFTScript(SFirstGiftMgr* self, uint32_t id, int32_t sub)
{
    return sub < 0 ? "" : self->GetSubFTScript(sub, id);
}

const char* GetSubFTButtonName(SFirstGiftMgr* self, uint32_t id, int32_t sub)
{
    return sub < 0 ? "" : self->GetSubFTButtonName(sub, id);
}

int32_t GetSubFTBeginHour(SFirstGiftMgr* self, uint32_t id, int32_t sub)
{
    return sub < 0 ? 0 : self->GetSubFTBeginHour(sub, id);
}

int32_t GetSubFTBeginMinute(SFirstGiftMgr* self, uint32_t id, int32_t sub)
{
    return sub < 0 ? 0 : self->GetSubFTBeginMinute(sub, id);
}

int32_t GetSubFTEndHour(SFirstGiftMgr* self, uint32_t id, int32_t sub)
{
    return sub < 0 ? 0 : self->GetSubFTEndHour(sub, id);
}

int32_t GetSubFTEndMinute(SFirstGiftMgr* self, uint32_t id, int32_t sub)
{
    return sub < 0 ? 0 : self->GetSubFTEndMinute(sub, id);
}

int32_t GetSubFTAwardItemCnt(SFirstGiftMgr* self, uint32_t id, int32_t sub)
{
    return sub < 0 ? 0 : self->GetSubFTAwardItemCnt(sub, id);
}

SItem* GetSubFTAwardItem(SFirstGiftMgr* self, uint32_t id, int32_t sub, int32_t item)
{
    // The arguments are passed fully reversed: item, then sub-task, then id.
    return sub < 0 ? nullptr : self->GetSubFTAwardItem(item, sub, id);
}

const char* GetQuestionChoice(SPlayerAnswer* self, uint32_t questionId, int32_t slot)
{
    // The slot goes first, then the question id.
    return self->GetQuestionChoice(slot, questionId);
}

void ReqChgAnswerState(SPlayerAnswer* self, uint32_t state, int32_t) { self->ReqChgAnswerState(state); }

uint32_t RemovePropCnt(SPlayerAnswer* self, int32_t prop)
{
    // A zero answer means nothing was taken. Otherwise the count is read after the removal, so 3
    // props with one taken gives 2.
    if (self->RemovePropCnt(prop) == 0)
        return 0;
    return static_cast<uint32_t>(self->GetPropCnt(prop));
}

} // namespace zk_luaact
