// The welfare house board: its limits from the welfare house tables, the
// local tests of the four requests, the counters the scripts set, and the
// turned positions of message 121.
#include "item/welfare_house.h"

#include <algorithm>
#include <vector>

#include "base/le_reader.h"
#include "config/ini_config.h"
#include "config/item_shop_tables.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "item/item.h"
#include "item/item_internal.h"
#include "item/item_mgr.h"
#include "item/item_upgrade_internal.h"
#include "item/player_item_list.h"
#include "item/treasure.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "player/player_set.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

bool IsPosition(int32_t position) { return position >= 0 && position < kWelfarePositions; }

int32_t CfgInt(int32_t section, int32_t key) { return SIniCfgGetInt(SGetWHCommonCfgTable(), section, key); }

// OnItemEvent.OnReceiveWHItem(table): keys 1, 2, ... hold the positions.
void FireReceived(const std::vector<int32_t>& positions)
{
    // Builds one table with keys 1..n holding the positions in message order, then calls the
    // handler. With no script state or no such handler, nothing happens.
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr || env->GetLuaState() == nullptr)
        return;
    SScriptCall call(env, "OnItemEvent", "OnReceiveWHItem");
    if (!call.IsFound())
        return;
    env->NewTable();
    for (size_t i = 0; i < positions.size(); ++i) {
        env->PushInt(static_cast<int32_t>(i + 1));
        env->PushInt(positions[i]);
        // The table was pushed before the key and value, so it sits at index -3 when SetTable
        // runs.
        env->SetTable(-3);
    }
    call.Call();
}

} // namespace

void SWelfareHouse::Init(int32_t owner)
{
    m_nOwner = owner;
    m_nCoolDownStart = 0;
    for (int32_t& a : m_aAttr)
        a = 0;
    // Each position keeps its own index as PosIdx, with row 0 and not received.
    for (int32_t i = 0; i < kWelfarePositions; ++i)
        m_aItems[i] = {static_cast<uint8_t>(i), static_cast<int8_t>(kWHRewardNull), {}, 0, 0};
}

SPlayer* SWelfareHouse::Owner() const { return SOwnerPlayer(m_nOwner); }

int32_t SWelfareHouse::GetWHMaxCntPreDay() const
{
    SPlayer* owner = Owner();
    if (owner == nullptr)
        return 0;
    // Member levels 0, 1 and 2 read keys 1, 2 and 3, and any other level reads key 0. For example,
    // level 2 reads key 3.
    const int32_t level = owner->m_Signup.GetMemberLevel();
    return CfgInt(kWHCfgPlayerWelfareCnt, level >= 0 && level <= 2 ? level + 1 : 0);
}

int32_t SWelfareHouse::GetCDLeftTime() const
{
    if (Owner() == nullptr)
        return 0;
    // The start plus the cool-down less the server time now, computed in 64 bits. Start 1000,
    // cool-down 60 and now 1030 leave 30; at 1100 the result is negative and 0 is returned.
    const int64_t left =
        int64_t{m_nCoolDownStart} + m_aAttr[kWHAttrCoolDown] - int64_t{SSvrUnixTimeStamp()};
    return left <= 0 ? 0 : itemimpl::ClampToInt32(left);
}

int32_t SWelfareHouse::GetCDTotalTime() const
{
    // The key is one below today's count. A count of 0 gives -1, and a count of 3 reads key 2 if
    // that is below kWHCoolDownCount.
    const int32_t key = m_aAttr[kWHAttrTodayCount] - 1;
    return key >= 0 && key < kWHCoolDownCount ? CfgInt(kWHCfgCoolDown, key) : -1;
}

int32_t SWelfareHouse::GetDoubleMaxTime() const { return CfgInt(kWHCfgRandInfo, kWHDoubleRandMaxCnt); }

SWelfareItemInfo* SWelfareHouse::GetWHItemInfo(int32_t position)
{
    return IsPosition(position) ? &m_aItems[position] : nullptr;
}

SItem* SWelfareHouse::GetModelItemByIdx(uint32_t i) const
{
    SItemMgr* mgr = SGetItemMgr();
    if (mgr == nullptr || i >= static_cast<uint32_t>(kWelfareShowItems))
        return nullptr;
    return mgr->GetDescItemByItemIdStr(
        SIniCfgGetStr(SGetWHCommonCfgTable(), kWHCfgShowItem, static_cast<int32_t>(i)));
}

SItem* SWelfareHouse::GetItemByRowIdx(uint32_t row) const
{
    SItemMgr* mgr = SGetItemMgr();
    ILogicCfg* table = SGetWHReceiveItemTable();
    if (mgr == nullptr || row >= static_cast<uint32_t>(SCfgGetRowCount(table)))
        return nullptr;
    return mgr->GetDescItemByItemIdStr(SCfgGetStr(kWHReceiveItemTplId, table, static_cast<int32_t>(row)));
}

// ---------------------------------------------------------------- requests

void SWelfareHouse::ReqTurnOver(int32_t position)
{
    // Sent only with a live owner, a position 0..29 still face down, today's count below the daily
    // maximum and no cool-down left.
    if (Owner() == nullptr || !IsPosition(position) || m_aAttr[kWHAttrTodayCount] >= GetWHMaxCntPreDay() ||
        m_aItems[position].GainType != kWHRewardNull || GetCDLeftTime() != 0)
        return;
    itemup::SendRequest("ReqTurnOver", "i", {position});
}

void SWelfareHouse::ReqItemDoubleRand(int32_t general, int32_t detail, int32_t particular, int32_t level,
                                      int32_t count)
{
    SPlayer* owner = Owner();
    // Checked in order: a count of at least 1, a set kind record, and a bag holding at least count
    // IB items of that general, detail and particular kind. The level plays no part in the count.
    if (count < 1 || owner == nullptr || !SKindRecordIsSet(SItemKind{general, detail, particular, level}))
        return;
    SPlayerItemList& list = owner->GetItemList();
    const SItemBox& bag = list.Box(SPlayerItemList::kBagBox);
    if (bag.slots.empty() || bag.CountIBItems(general, detail, particular) < count)
        return;
    SItemMgr* mgr = SGetItemMgr();
    const SItem* pack = mgr != nullptr ? mgr->GetPackDescItem(general, detail, particular, level) : nullptr;
    if (pack == nullptr)
        return;
    // The pack's double-draw type is 1-based: type 1 selects row 0 of the base random table. Type
    // 0, or a type past the table's rows, is refused.
    const int64_t type = int64_t{pack->GetDoubleRandType()} - 1;
    if (type < 0 || type >= SCfgGetRowCount(SGetWHItemBaseRandTable()))
        return;
    const int32_t stack = pack->GetStackLimit();
    // A stack limit of 0 or less counts as 1, so such an item allows a count of 1 only. The
    // request also needs a double draw left and 10 free treasure-bag places.
    if (count > (stack > 0 ? stack : 1) || m_aAttr[kWHAttrDoubleLeft] < 1 ||
        list.GetTreasureBagRoom() < kWelfareDoubleBagRoom)
        return;
    itemup::SendRequest("ReqIDR", "iiiii", {general, detail, particular, level, count});
}

void SWelfareHouse::ReqDiamondDoubleRand(int32_t amount)
{
    const SPlayer* owner = Owner();
    // The amount must be positive and no more than the owner's IB, with a double draw left.
    if (amount < 1 || owner == nullptr || owner->GetIB() < amount || m_aAttr[kWHAttrDoubleLeft] < 1)
        return;
    itemup::SendRequest("ReqDDR", "i", {amount});
}

void SWelfareHouse::ReqGetReward(int32_t position)
{
    // Only a position turned to a normal item and not yet received can be collected.
    if (!IsPosition(position) || m_aItems[position].IsReceived != 0 ||
        m_aItems[position].GainType != kWHRewardNormalItem || Owner() == nullptr)
        return;
    itemup::SendRequest("ReqGetReward", "i", {position});
}

// ---------------------------------------------------------------- state from scripts and server

void SWelfareHouse::ChgAutoSyncAttr(int32_t index, int32_t value)
{
    // An unchanged value returns without an event, so setting the cool-down to the same value does
    // not restart it.
    if (index < 0 || index >= kWHAttrCount || m_aAttr[index] == value)
        return;
    if (index == kWHAttrCoolDown)
        m_nCoolDownStart = SSvrUnixTimeStamp();
    m_aAttr[index] = value;
    SRaiseLuaEvent("OnItemEvent", "OnWHSyncAttrChged", {index, value});
}

void SWelfareHouse::ClearDataByDay()
{
    // Without a live owner, nothing is reset and no event is raised.
    if (Owner() == nullptr)
        return;
    for (int32_t i = 0; i < kWelfarePositions; ++i) {
        m_aItems[i].PosIdx = static_cast<uint8_t>(i);
        m_aItems[i].GainType = static_cast<int8_t>(kWHRewardNull);
        m_aItems[i].IsReceived = 0;
    }
    SRaiseLuaEvent("OnItemEvent", "OnClearWHData");
}

bool SWelfareMsgFits(const uint8_t* message, uint32_t length)
{
    // At most 30 entries are read; only those must lie inside the message.
    if (message == nullptr || length < kWelfareMsgHeadLen)
        return false;
    // Example: a count of 40 reads 30 entries, so 2 + 30 × 12 = 362 bytes are needed; entries
    // beyond 30 need not be present.
    const uint64_t read = std::min<uint64_t>(message[1], kWelfarePositions);
    return uint64_t{kWelfareMsgHeadLen} + read * kWelfareEntryLen <= length;
}

bool SWelfareHouse::OnReceiveItems(const uint8_t* message, uint32_t length)
{
    if (!SWelfareMsgFits(message, length))
        return false;
    const int32_t n = message[1] < kWelfarePositions ? message[1] : kWelfarePositions;
    // The reader starts after the 2-byte head, at the first entry.
    SLeReader in(message + kWelfareMsgHeadLen, length - kWelfareMsgHeadLen);
    std::vector<int32_t> positions;
    positions.reserve(static_cast<size_t>(n));
    for (int32_t e = 0; e < n; ++e) {
        // Each 12-byte entry holds the position, the gain type read as a signed byte, two skipped
        // bytes, the received flag and the row index.
        const int32_t position = in.U8();
        const int8_t gainType = static_cast<int8_t>(in.U8());
        in.U16();
        const uint32_t received = in.U32();
        const int32_t row = in.I32();
        // Every read position is passed to the scripts, even one outside 0..29, which changes
        // nothing. When a position repeats, its last entry wins.
        positions.push_back(position);
        if (!IsPosition(position))
            continue;
        m_aItems[position].GainType = gainType;
        m_aItems[position].IsReceived = received;
        m_aItems[position].RowIdx = row;
    }
    FireReceived(positions);
    return true;
}

int SItemMgr::OnWelfareItems(const uint8_t* data, uint32_t length)
{
    if (!SWelfareMsgFits(data, length))
        return 0;
    // Returns 1 for any well-formed message, even with no local player; only a message the fit
    // test refuses gives 0.
    if (SPlayer* me = SGetMe())
        me->GetWelfareHouse().OnReceiveItems(data, length);
    return 1;
}
