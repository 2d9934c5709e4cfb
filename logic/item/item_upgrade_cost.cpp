// What equipment work, price-fix goods, repairs and buy-backs cost, and
// whether the owner can pay. The money formulas are the server's: 32-bit
// values that wrap (formed here without signed overflow); totals that are
// compared with a purse stay 64-bit.
#include <cstdint>
#include <cstring>

#include "config/item_improve_tables.h"
#include "config/item_settings.h"
#include "config/item_templates.h"
#include "config/tab_config.h"
#include "item/item.h"
#include "item/item_internal.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "item/item_upgrade_internal.h"
#include "item/player_item_list.h"
#include "player/player.h"

using namespace itemup;

namespace {

// The level requirement the costs scale with: 0 without template row.
int64_t LevelReq(const SItem& item) { return SItemCfgRef::GetCol34(item.tmplPos); }

// Reads one cell from the op-cost section of the item configuration; the cost formulas combine
// these cells.
int64_t OpCost(int32_t key) { return SItemCfgInt(kItemCfgOpCost, key); }

// key0 x L + key1 of "ItemOpCost", wrapping.
int32_t LinearCost(const SItem* item, int32_t key0, int32_t key1)
{
    // A missing item costs 0.
    if (item == nullptr)
        return 0;
    // For example, key0 = 50, a level requirement of 40 and key1 = 100 give 50 × 40 + 100 = 2100.
    return Wrap32(U64(OpCost(key0)) * U64(LevelReq(*item)) + U64(OpCost(key1)));
}

// steps(grade): the server levels one grade spans; 1 outside the rows.
uint64_t GradeSteps(int32_t grade)
{
    // A grade outside the rule rows spans one step, so the whole-grade price equals the single
    // price.
    if (grade < 1 || grade > SCfgGetRowCount(SGetEnhanceRuleTable()))
        return 1;
    // For example, server levels 11 to 20 give 20 - 11 + 1 = 10 steps.
    return U64(RuleSvrMaxUpgrade(grade)) - U64(RuleCell(kEnhanceSvrMinUpgrade, grade, 0)) + 1;
}

// The price-fix row of goods id n (row n - 1); false outside the rows.
bool PriceFixRow(int64_t goodsId, SCfgRow* row)
{
    *row = SGetPriceFixRow(goodsId);
    // A row pointer of null means the goods id has no row.
    return row->row != nullptr;
}

} // namespace

// ---------------------------------------------------------------- money costs

int32_t SPlayerItemList::GetUpgradeCost(uint32_t stoneId, uint32_t equipId) const
{
    const SItem* stone = SearchID(stoneId);
    const SItem* equip = SearchID(equipId);
    if (stone == nullptr || equip == nullptr)
        return 0;
    // For example, a grade 3 stone, cfg0 = 10, a level requirement of 50 and cfg1 = 200 give 10 ×
    // 50 × 2 + 200 = 1200.
    const int64_t grade = stone->HasTemplate() ? stone->GetQuality() : 0;
    return Wrap32(U64(OpCost(kItemUpgradeCostCfg0)) * U64(LevelReq(*equip)) * U64(grade - 1) +
                  U64(OpCost(kItemUpgradeCostCfg1)));
}

int32_t SPlayerItemList::GetInlayCost(uint32_t equipId) const
{
    const SItem* equip = SearchID(equipId);
    if (equip == nullptr)
        return 0;
    // The cost grows with the stones already inlaid; an equipment with none costs cfg1 alone.
    return Wrap32(U64(OpCost(kItemInlayCostCfg0)) * U64(LevelReq(*equip)) * U64(equip->GetInlayedCount()) +
                  U64(OpCost(kItemInlayCostCfg1)));
}

int32_t SPlayerItemList::GetResetAttrCost(uint32_t equipId) const
{
    return LinearCost(SearchID(equipId), kItemResetAttrCfg0, kItemResetAttrCfg1);
}

int32_t SPlayerItemList::GetUnbindCost(uint32_t itemId) const
{
    return LinearCost(SearchID(itemId), kItemUnbindCfg0, kItemUnbindCfg1);
}

int32_t SPlayerItemList::GetInheritCost(uint32_t targetId) const
{
    return LinearCost(SearchID(targetId), kItemInheritCfg0, kItemInheritCfg1);
}

int32_t SPlayerItemList::GetBatchInheritCost() const
{
    // The IB price of the configured batch-inherit goods; 0 when that goods id has no row.
    return GetPriceFixCfgIB(SItemCfgInt(kItemCfgBatchInherit, kItemBatchInheritCost));
}

bool SPlayerItemList::HasMoney(int64_t amount) const
{
    // With no owner the answer is false; otherwise the item box money is compared with the amount.
    return OwnerPlayer() != nullptr && GetItemboxMoney() >= amount;
}

// ---------------------------------------------------------------- rapid upgrade

const char* SPlayerItemList::GetUpgradeStoneTmpId(int32_t grade) const
{
    // A grade outside the rule rows gives goods -1, which has no row, so the result is an empty
    // string.
    const int32_t goods = RuleCell(kEnhanceGoodsId, grade, -1);
    SCfgRow row;
    if (!PriceFixRow(goods, &row))
        return "";
    return SCfgRow::GetStr(kPriceFixItemTemplate, row);
}

int32_t SPlayerItemList::GetUpgradeStoneSinglePrice(int32_t grade) const
{
    const int32_t goods = RuleCell(kEnhanceGoodsId, grade, -1);
    SCfgRow row;
    if (!PriceFixRow(goods, &row))
        return -1;
    // -1 tells a missing row apart from a real price.
    return SCfgRow::GetInt(kPriceFixIbPrice, row);
}

int32_t SPlayerItemList::GetRapidUpgradeStoneCost(int32_t grade, uint32_t whole) const
{
    const uint64_t stones = U64(SItemCfgInt(kItemCfgCommonVar, kItemUpgradeMaxStone));
    // A nonzero whole multiplies by the grade's steps; for example, 5 stones over 10 steps give
    // 50.
    return Wrap32(whole != 0 ? stones * GradeSteps(grade) : stones);
}

int32_t SPlayerItemList::GetCurMaxUpgradeLv() const { return SGetCurMaxUpgradeLv(); }

int32_t SPlayerItemList::GetRapidUpgradeGoldCost(uint32_t itemId, int32_t grade, uint32_t whole) const
{
    const SItem* item = SearchID(itemId);
    if (item == nullptr)
        return 0;
    // The same formula as GetUpgradeCost, but the grade is given directly rather than read from a
    // stone.
    const uint64_t one = U64(OpCost(kItemUpgradeCostCfg1)) +
                         U64(LevelReq(*item)) * U64(int64_t{grade} - 1) * U64(OpCost(kItemUpgradeCostCfg0));
    return Wrap32(whole != 0 ? one * GradeSteps(grade) : one);
}

// ---------------------------------------------------------------- price-fix goods

SItem* SPlayerItemList::GetPriceFixCfgItem(int32_t goodsId) const
{
    SCfgRow row;
    if (!PriceFixRow(goodsId, &row))
        return nullptr;
    const char* text = SCfgRow::GetStr(kPriceFixItemTemplate, row);
    SItemMgr* mgr = SGetItemMgr();
    // An empty template string or a missing item manager gives null.
    if (text[0] == '\0' || mgr == nullptr)
        return nullptr;
    return mgr->GetDescItemByItemIdStr(text);
}

int32_t SPlayerItemList::GetPriceFixCfgIB(int32_t goodsId) const
{
    SCfgRow row;
    return PriceFixRow(goodsId, &row) ? SCfgRow::GetInt(kPriceFixIbPrice, row) : 0;
}

int32_t SPlayerItemList::CanPriceFixUseBindIB(int32_t goodsId) const
{
    SCfgRow row;
    return PriceFixRow(goodsId, &row) ? SCfgRow::GetInt(kPriceFixCanUseBindIb, row) : 0;
}

bool SPlayerItemList::CanAffordPriceFixGoods(int32_t goodsId, int32_t count) const
{
    const SPlayer* owner = OwnerPlayer();
    SCfgRow row;
    if (owner == nullptr || !PriceFixRow(goodsId, &row))
        return false;
    const int64_t price = SCfgRow::GetInt(kPriceFixIbPrice, row);
    // A zero or negative price counts as not affordable.
    if (price <= 0)
        return false;
    int64_t total = int64_t{count} * price;
    // Goods already in the item box pay for themselves first.
    const char* text = SCfgRow::GetStr(kPriceFixItemTemplate, row);
    int32_t kind[4] = {};
    // The template text must parse into four comma-separated integers, and four zeros name no item
    // kind to count.
    if (itemimpl::ScanSeparatedInts(text, text + std::strlen(text), ',', kind, 4) == 4 &&
        (kind[0] != 0 || kind[1] != 0 || kind[2] != 0 || kind[3] != 0)) {
        const int64_t held = Box(kBagBox).CountUnlocked(kind[0], kind[1], kind[2], kind[3]);
        if (held > 0) {
            // For example, count 3 at price 100 with 1 held gives a total of 200; with 5 held the
            // total drops below 1 and the goods are affordable.
            total -= price * (count < held ? count : held);
            if (total < 1)
                return true;
        }
    }
    const int64_t ib = owner->GetIB();
    if (SCfgRow::GetInt(kPriceFixCanUseBindIb, row) == 0)
        return ib >= total;
    return ib + owner->GetBindIB() >= total;
}

// ---------------------------------------------------------------- repair and buy-back

namespace {

// The server's 32-bit signed formula: the products wrap, the quotient is
// truncated towards zero.
int32_t RepairMoney(const SItem& item)
{
    const int64_t c = item.GetColor();
    const uint64_t factor = U64(c) * U64(SAbradeCfgInt(kAbradeRepairSection, kAbradeRepairFactor)) +
                            U64(SAbradeCfgInt(kAbradeRepairSection, kAbradeRepairMaxDurDropFactor)) * U64(c + 1);
    const uint64_t lost = U64(item.GetMaxDurability()) - U64(item.GetDurability());
    // The wrapped product is cut to 32 bits before the division. For example, colour 2, factor 100
    // and drop factor 50 give 2 × 100 + 50 × 3 = 350; 40 points lost give 14000 / 10000 = 1.
    return Wrap32(factor * lost) / 10000;
}

} // namespace

int32_t SPlayerItemList::CalcRepairMoney(uint32_t itemId) const
{
    const SItem* item = SearchID(itemId);
    return item != nullptr ? RepairMoney(*item) : 0;
}

int32_t SPlayerItemList::CalcRepaireAllMoney() const
{
    uint64_t sum = 0;
    for (int32_t part = 0; part < kEquipCount; ++part)
        if (const SItem* item = GetEquipment(part))
            sum += U64(RepairMoney(*item));
    // The sum of all parts also wraps to 32 bits.
    return Wrap32(sum);
}

uint32_t SPlayerItemList::CalcBuybackPrice(uint32_t itemId) const
{
    const SItemPlace* entry = FindEntry(itemId);
    if (entry == nullptr || !SIsItemIndexValid(entry->poolIndex))
        return 0;
    const SItem* item = SGetLiveItem(entry->poolIndex);
    if (item == nullptr)
        return 0;
    // The product is unsigned 32-bit and wraps before the division; for example, a sell price of
    // 500 with a fix of 8000 gives 400.
    const uint32_t product = static_cast<uint32_t>(item->GetSellPrice()) *
                             static_cast<uint32_t>(SItemCfgInt(kItemCfgCommonVar, kItemBuybackFix));
    return product / 10000u;
}

bool SPlayerItemList::ChkBuyBack(uint32_t itemId, int32_t count, int64_t* total) const
{
    int64_t unused = 0;
    // The total is optional; without a pointer, the price is written to a local.
    int64_t& price = total != nullptr ? *total : unused;
    price = 0;
    const SItemPlace* entry = FindEntry(itemId);
    // Only items still in the sell box can be bought back.
    if (entry == nullptr || !SIsItemIndexValid(entry->poolIndex) || entry->place != kPosSellBox)
        return false;
    const SItem* item = SGetLiveItem(entry->poolIndex);
    if (item == nullptr)
        return false;
    // The scripts show the unit price when the stack is too small, the total
    // (which a 32-bit product would wrap into a payable amount) otherwise.
    const int64_t unit = CalcBuybackPrice(itemId);
    price = unit;
    // A stack smaller than count fails with the unit price left in the total.
    if (item->GetItemCount() < count)
        return false;
    price = unit * count;
    // Buy-back is paid from the bind money, compared in 64 bits.
    if (GetItemboxBindMoney() < price)
        return false;
    const bool taskItem = item->GetGeneral() == kItemGenreTask && item->GetLevel() == 0;
    // Task items of level 0 need room in the box kPosTaskBox - 1, and every other item needs room
    // in the bag.
    const SItemBox& box = Box(taskItem ? kPosTaskBox - 1 : kBagBox);
    int32_t column = -1;
    int32_t row = -1;
    // The final answer is whether a slot for count items exists; the found column and row are
    // discarded.
    return box.FindSlotFor(item->kind, item->GetStackLimit(), count, nullptr, &column, &row);
}
