// The lottery of the item list: the festival panels' pages and rewards from
// the lottery tables, and the local test before a draw goes to the server.
// A draw is paid with lottery goods from the item box first; the goods that
// are missing are paid in IB.
#include <algorithm>
#include <cstdint>

#include "config/cfg_list.h"
#include "config/item_improve_tables.h"
#include "config/item_lottery_tables.h"
#include "config/item_shop_tables.h"
#include "config/tab_config.h"
#include "item/item_mgr.h"
#include "item/item_upgrade_internal.h"
#include "item/player_item_list.h"
#include "item/treasure.h"
#include "player/player.h"

namespace {

const SLotteryCfg* LotteryTable() { return dynamic_cast<const SLotteryCfg*>(SGetFixedCfg(SCfgSlotOf(kLotteryName))); }

// Area id a is row a - 1; area 0 reads nothing (-1, "").
int32_t AreaInt(int32_t column, uint32_t area)
{
    return SCfgGetInt(column, SGetLotteryAreaCfgTable(), static_cast<int32_t>(area) - 1);
}

// The kind record of the goods that pay a page's draws; four zeros when the
// goods' template text is not four numbers.
SItemKind GoodsKind(int32_t goodsId)
{
    const SCfgRow row = SGetPriceFixRow(goodsId);
    SItemKind kind;
    if (row.row != nullptr && SParseKindRecordText(SCfgRow::GetStr(kPriceFixItemTemplate, row), &kind) != 4)
        kind = SItemKind{};
    return kind;
}

} // namespace

int32_t SPlayerItemList::GetLotteryPageCnt(int32_t panel) const
{
    const SLotteryCfg* table = LotteryTable();
    return table != nullptr ? table->GetPanelAreaCount(static_cast<uint32_t>(panel)) : 0;
}

uint32_t SPlayerItemList::GetLotteryAreaID(int32_t panel, int32_t page) const
{
    const SLotteryCfg* table = LotteryTable();
    return table != nullptr
               ? static_cast<uint32_t>(table->GetPageArea(static_cast<uint32_t>(panel), static_cast<uint32_t>(page)))
               : 0;
}

int32_t SPlayerItemList::GetLotteryItemCnt(int32_t panel, int32_t page) const
{
    const SLotteryCfg* table = LotteryTable();
    return table != nullptr ? table->GetPageItemCount(static_cast<uint32_t>(panel), static_cast<uint32_t>(page)) : 0;
}

const char* SPlayerItemList::GetLotteryPageName(int32_t panel, int32_t page) const
{
    return SCfgGetStr(kLotteryAreaNameCol, SGetLotteryAreaCfgTable(),
                      static_cast<int32_t>(GetLotteryAreaID(panel, page)) - 1);
}

SItem* SPlayerItemList::GetLotteryItemByIdx(int32_t panel, int32_t page, uint32_t i) const
{
    const SLotteryCfg* table = LotteryTable();
    SItemMgr* mgr = SGetItemMgr();
    if (table == nullptr || mgr == nullptr ||
        i >= static_cast<uint32_t>(std::max(0, GetLotteryItemCnt(panel, page))))
        return nullptr;
    const SItemKind kind =
        table->GetPageItem(static_cast<uint32_t>(panel), static_cast<uint32_t>(page), static_cast<int32_t>(i));
    return mgr->GetDescItem(kind.general, kind.detail, kind.particular, kind.level);
}

int32_t SPlayerItemList::GetLotteryItemCost(int32_t panel, int32_t page) const
{
    return AreaInt(kLotteryAreaItemCostCnt, GetLotteryAreaID(panel, page));
}

int32_t SPlayerItemList::GetLotteryItemSinglePrice(int32_t panel, int32_t page) const
{
    const SCfgRow row = SGetPriceFixRow(AreaInt(kLotteryAreaGoodsId, GetLotteryAreaID(panel, page)));
    return SCfgRow::GetInt(kPriceFixIbPrice, row);
}

SItem* SPlayerItemList::GetLotteryDeductionItem(int32_t panel, int32_t page) const
{
    return GetPriceFixCfgItem(AreaInt(kLotteryAreaGoodsId, GetLotteryAreaID(panel, page)));
}

void SPlayerItemList::ReqLottery(int32_t panel, int32_t page, int32_t draws, int32_t option)
{
    const SPlayer* owner = OwnerPlayer();
    if (owner == nullptr || static_cast<uint32_t>(panel) >= static_cast<uint32_t>(kLotteryPanels) ||
        draws > kLotteryMaxDraws || GetTreasureBagRoom() < draws)
        return;
    const SItemKind goods = GoodsKind(AreaInt(kLotteryAreaGoodsId, GetLotteryAreaID(panel, page)));
    // The table's numbers times the draws fit 64 bits; the price times the
    // goods that are missing may not, so that product is taken in 128 bits:
    // nothing may wrap into an affordable amount.
    const int64_t need = int64_t{GetLotteryItemCost(panel, page)} * draws;
    const int64_t have = Box(kBagBox).CountUnlocked(goods.general, goods.detail, goods.particular, goods.level);
    const int64_t used = std::min(need, have);
    const __int128 price = static_cast<__int128>(GetLotteryItemSinglePrice(panel, page)) * (need - used);
    if (owner->GetIB() < price)
        return;
    itemup::SendRequest("ReqLottery", "iiii", {panel, page, draws, option});
}
