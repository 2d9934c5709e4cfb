// Treasure exploration and cost rewards of the item list: the table
// questions the draw panel asks, the local test before a paid draw goes to
// the server, the show draw of the panel and the treasure link texts of
// message 120. The server draws; the results arrive as item messages.
#include <array>
#include <cstring>

#include "base/le_reader.h"
#include "config/item_improve_tables.h"
#include "config/item_settings.h"
#include "config/item_shop_tables.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/item_internal.h"
#include "item/item_mgr.h"
#include "item/item_upgrade_internal.h"
#include "item/player_item_list.h"
#include "item/treasure.h"
#include "player/player.h"
#include "player/player_set.h"

namespace {

// Area rows are the area index; negative areas count as above 5.
bool IsArea(int32_t area) { return static_cast<uint32_t>(area) < static_cast<uint32_t>(kTreasureAreaCount); }
// A type is compared as unsigned, so a negative type wraps to a large value and fails; only 0, 1
// and 2 pass.
bool IsDrawType(int32_t type) { return static_cast<uint32_t>(type) < static_cast<uint32_t>(kTreasureDrawTypes); }

int32_t AreaInt(int32_t column, int32_t area) { return SCfgGetInt(column, SGetTreasureAreaTable(), area); }

} // namespace

// Byte 19 is the record count n. The message must hold the 21-byte head plus all n records of 256
// bytes, even when more than the 50 kept ones are named. For example, n = 3 needs 21 + 768 = 789
// bytes.
bool STreasureLinkMsgFits(const uint8_t* message, uint32_t length)
{
    return message != nullptr && length >= kTreasureLinkHeadLen &&
           uint64_t{kTreasureLinkHeadLen} + uint64_t{message[19]} * kTreasureLinkRecordLen <= length;
}

int32_t STreasureLevelRange(int32_t level)
{
    // Example with bounds 10, 20, 30, 0: level 15 stops at k = 1 because 20 > 15, and level 5
    // stops at k = 0. Level 35 reaches the 0 bound at k = 3 and gets range 0.
    for (int32_t k = 0; k < kItemExploreTreasureLvRangeCount; ++k) {
        const int32_t bound = SItemCfgInt(kItemCfgTreasure, kItemExploreTreasureLvRange0 + k);
        if (bound <= 0)
            return 0;
        if (bound > level)
            return k;
    }
    return 0;
}

// ---------------------------------------------------------------- area questions

int32_t SPlayerItemList::GetTreasureCost(int32_t area, int32_t type) const
{
    // A bad area gives 0, but a bad type in a good area gives -1, so callers can tell the two
    // apart.
    if (!IsArea(area))
        return 0;
    return IsDrawType(type) ? AreaInt(kTreasureAreaTypeCost0 + type, area) : -1;
}

int32_t SPlayerItemList::GetTreasureTimesCnt(int32_t area, int32_t type) const
{
    if (!IsArea(area))
        return 0;
    return IsDrawType(type) ? AreaInt(kTreasureAreaTypeCnt0 + type, area) : -1;
}

int32_t SPlayerItemList::GetTreasureAreaLvLimit(int32_t area, int32_t which) const
{
    if (!IsArea(area) || (which != 0 && which != 1))
        return 0;
    return AreaInt(which == 0 ? kTreasureAreaMinLv : kTreasureAreaMaxLv, area);
}

const char* SPlayerItemList::GetTreasureAreaNameByIdx(int32_t area) const
{
    return IsArea(area) ? SCfgGetStr(kTreasureAreaName, SGetTreasureAreaTable(), area) : "";
}

int32_t SPlayerItemList::GetTreasureAreaIsSort(int32_t area) const
{
    return IsArea(area) ? AreaInt(kTreasureAreaIsSort, area) : 0;
}

int32_t SPlayerItemList::GetTreasureBagRoom() const
{
    const SItemBox& bag = *BoxOfPlace(kPosTreasureBag);
    // Free places are the opened size less the used ones; a bag with no slots counts as having no
    // room.
    return bag.slots.empty() ? 0 : bag.openSize - bag.used;
}

// ---------------------------------------------------------------- exploration

void SPlayerItemList::ReqExploreTreasure(int32_t area, int32_t type)
{
    // Before anything is sent, the owner, area and type must be valid, the treasure bag must have
    // room for the draw's count, the area's lower level limit must be reached and the IB must
    // cover the cost. Any failure drops the request silently.
    const SPlayer* owner = OwnerPlayer();
    if (owner == nullptr || !IsArea(area) || !IsDrawType(type))
        return;
    // Example: 4 free places against a count of 5 drops the request. Only the lower level limit
    // (which 0) is tested here.
    if (GetTreasureBagRoom() < GetTreasureTimesCnt(area, type))
        return;
    if (owner->GetLevel() < GetTreasureAreaLvLimit(area, 0))
        return;
    if (owner->GetIB() < GetTreasureCost(area, type))
        return;
    itemup::SendRequest("ReqTrea", "ii", {area, type});
}

void SPlayerItemList::RandomTreasureReward(int32_t area)
{
    // The show entries are redrawn locally for display. The common and middle entries are copied
    // out, redrawn from the area, level range, treasure table, profession and logic random state,
    // and copied back.
    const SPlayer* me = SGetMe();
    if (me == nullptr)
        return;
    const int32_t range = STreasureLevelRange(me->GetLevel());
    std::array<STreasureShowEntry, kTreasureSideSlots> side;
    STreasureShowEntry middle;
    // Only the first eight side slots are filled and copied back; Id, TemplateId and Weight map to
    // id, kind and weight.
    for (int32_t i = 0; i < kTreasureCommonShow; ++i) {
        const STreasureInfo& e = m_treasure.common[i];
        side[static_cast<size_t>(i)] = {e.Id, e.TemplateId, e.Weight};
    }
    middle = {m_treasure.middle.Id, m_treasure.middle.TemplateId, m_treasure.middle.Weight};
    STreasureCfg::DrawShowItems(area, range, SGetTreasureTable(), me->GetProf(), side, middle, SLogicRandState());
    for (int32_t i = 0; i < kTreasureCommonShow; ++i) {
        const STreasureShowEntry& e = side[static_cast<size_t>(i)];
        m_treasure.common[i] = {e.id, e.kind, e.weight};
    }
    m_treasure.middle = {middle.id, middle.kind, middle.weight};
}

STreasureInfo* SPlayerItemList::GetCommonTreasureByIdx(int32_t i)
{
    return i >= 0 && i < kTreasureCommonShow ? &m_treasure.common[i] : nullptr;
}

SLinkInfo* SPlayerItemList::GetTreasureLinkInfoByIdx(int32_t i)
{
    // The pointer points into the links vector, so it only holds until the next message 120 clears
    // and resizes it.
    return i >= 0 && i < GetTreasureLinkCnt() ? &m_treasure.links[static_cast<size_t>(i)] : nullptr;
}

// ---------------------------------------------------------------- message 120

bool SPlayerItemList::OnTreasureLinkInfo(const uint8_t* message, uint32_t length)
{
    if (!STreasureLinkMsgFits(message, length))
        return false;
    SLeReader in(message, length);
    // Head layout: byte 0 is skipped, bytes 1..17 hold the text, A is at 18, n at 19 and B at 20.
    // This is why the fit test reads byte 19.
    in.U8();
    char text[kTreasureLinkTextLen];
    in.FixedText(text, kTreasureLinkTextLen);
    const int32_t a = in.U8();
    const int32_t n = in.U8();
    const int32_t b = in.U8();

    // The old links go first, then at most 50 are kept. For example, n = 70 keeps 50, and the last
    // 20 records are checked to be present but never read.
    m_treasure.links.clear();
    const int32_t keep = n < kTreasureLinkKeep ? n : kTreasureLinkKeep;
    m_treasure.links.resize(static_cast<size_t>(keep));
    for (SLinkInfo& link : m_treasure.links)
        in.FixedText(link.ItemLink, kTreasureLinkRecordLen);
    // The event gets the full count n, not the number kept, and it comes after A and B.
    SRaiseLuaEvent("OnItemEvent", "OnReceiveTreasureLinkInfo", {text, a, b, n});
    return true;
}

int SItemMgr::OnTreasureLinks(const uint8_t* data, uint32_t length)
{
    if (!STreasureLinkMsgFits(data, length))
        return 0;
    // Returns 1 for any well-formed message, even when there is no local player to apply it to;
    // only a message that fails the fit test gives 0.
    if (SPlayer* me = SGetMe())
        me->GetItemList().OnTreasureLinkInfo(data, length);
    return 1;
}

// ---------------------------------------------------------------- cost rewards

namespace {

int32_t CostRewardInt(int32_t column, int32_t row) { return SCfgGetInt(column, SGetItemCostRewardTable(), row); }

bool IsRewardType(int32_t type) { return static_cast<uint32_t>(type) < static_cast<uint32_t>(kCostRewardTypes); }
bool IsGift(uint32_t gift) { return gift < static_cast<uint32_t>(kCostRewardGifts); }

} // namespace

int32_t SPlayerItemList::GetCurRewardCost(int32_t row) const
{
    const SPlayer* owner = OwnerPlayer();
    if (owner == nullptr)
        return 0;
    // The row names a task variable index. Only indexes 1..512 are read from the owner's task
    // values; any other index gives 0.
    const int32_t n = CostRewardInt(kCostRewardSaveTaskId, row);
    return n >= 1 && n <= 512 ? owner->GetTask().GetTaskVal(n) : 0;
}

int32_t SPlayerItemList::GetCurRewardCostIB(int32_t row) const
{
    // The product is taken in 64 bits and clamped to int32. For example, a count of 3 at a price
    // of 1000 gives 3000.
    const int64_t count = GetCurRewardCost(row);
    const int64_t price = GetPriceFixCfgIB(CostRewardInt(kCostRewardItemId, row));
    return itemimpl::ClampToInt32(count * price);
}

int32_t SPlayerItemList::GetNeedCostCnt(int32_t row, int32_t type) const
{
    return IsRewardType(type) ? CostRewardInt(SCostRewardCostCntColumn(type), row) : -1;
}

SItem* SPlayerItemList::GetCostRewardItemByIdx(int32_t row, int32_t type, uint32_t gift) const
{
    SItemMgr* mgr = SGetItemMgr();
    // Reads the gift's item id text from the row and returns the item manager's description item
    // for it. Returns null without a manager or with a bad type or gift.
    if (mgr == nullptr || !IsRewardType(type) || !IsGift(gift))
        return nullptr;
    return mgr->GetDescItemByItemIdStr(
        SCfgGetStr(SCostRewardGiftColumn(type, static_cast<int32_t>(gift)), SGetItemCostRewardTable(), row));
}

int32_t SPlayerItemList::GetCostRewardItemCnt(int32_t row, int32_t type, uint32_t gift) const
{
    if (!IsRewardType(type) || !IsGift(gift))
        return -1;
    return CostRewardInt(SCostRewardCntColumn(type, static_cast<int32_t>(gift)), row);
}
