/*
 * Keeps the state of the NPC shop the local player has open and answers the scripts' questions
 * about it. OnOpenShop rebuilds that state from the server's open message: the shop id, a price
 * base and per-level factors, and each row's buy flag and price percent. It also sorts the goods
 * table's rows into category lists of 1-based row numbers, and OnRowStateChanged later updates one
 * row's buy flag. Prices, sale info and CanBuy read those fields together with the shop's config
 * rows, so with shop id 0, before any open, ShopRow and GoodsTable find nothing. Requests check
 * what they can locally and then send an RPC, while repair and buyback pass through to the item
 * list.
 */
#include "item/npc_shop.h"

#include <cstring>

#include "base/byte_order.h"
#include "config/cfg_list.h"
#include "config/item_shop_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/item.h"
#include "item/item_mgr.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "skill/skill_ports.h"
#include "social/sys_message.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

// Ids of texts in the string resource, shown through SGetStringResText or as system messages.
constexpr int32_t kStrNoItem = 44;
constexpr int32_t kStrLessMoney = 76;
constexpr int32_t kStrMoneyName = 84;
constexpr int32_t kStrVipScoreName = 2097;
constexpr int32_t kStrLessCurrency = 2845;
constexpr int32_t kStrLimitNotMet = 2850;
// The task value whose description names the league contribution.
constexpr int32_t kLeagueTaskVal = 24;
// Battle score among the player's point values.
constexpr int32_t kPointBattleScore = 5;

// Slot 0 of the buy/sell config slots is the shop info table; shop n's goods table is slot n.
ILogicCfg* InfoTable() { return SCfgSlotTable(SGetClientCfgList().m_buySell, kCfgBuySellSlots, 0); }

// The shop's row of "buysellinfo"; empty for shop 0 or a missing row.
SCfgRow ShopRow(int32_t shop)
{
    SCfgRow row;
    // Shop id n is row n - 1 of the info table, so id 0 never reads a row.
    if (shop < 1 || !SCfgGetRow(InfoTable(), shop - 1, &row))
        return SCfgRow{};
    return row;
}

// The goods table of a shop; null outside 1..100 or when it is not loaded.
ILogicCfg* GoodsTable(int32_t shop)
{
    // Slot 0 holds "buysellinfo", not goods.
    if (shop < 1 || shop > SPlayerBuySell::kMaxShopId)
        return nullptr;
    return SCfgSlotTable(SGetClientCfgList().m_buySell, kCfgBuySellSlots, shop);
}

// Clamps a 64-bit amount to 32 bits, e.g. 3,000,000,000 becomes 2,147,483,647, so a large amount
// never shows as negative.
int32_t Saturate32(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

const char* TaskValDesc(int32_t n)
{
    // Column 1 of row n - 1 of the task value description table; an n below 1 gives the empty
    // string.
    return n >= 1 ? SCfgGetStr(1, SGetTaskValDescTable(), n - 1) : "";
}

// The league contribution of the local player; 0 when the league module is
// not there to ask.
int64_t LeagueContribution()
{
    if (ISkillLeaguePort* league = SGetSkillLeaguePort())
        return league->GetCurContribute();
    // The flag lives across calls and is handed over with each report of the missing port.
    static bool reported = false;
    SReportPortAbsent("league (shop contribution)", &reported);
    return 0;
}

// The player's NPC in the world, looked up by its NpcIndex; null without a player.
SNpc* AvatarOf(const SPlayer* player) { return player != nullptr ? SGetNpc(player->NpcIndex) : nullptr; }

} // namespace

// Binds the shop state to an owner index and empties it. The owner's player is looked up again on
// each Owner call, so no player pointer is held.
void SPlayerBuySell::Reset(int32_t owner)
{
    m_nOwner = owner;
    m_nShopId = 0;
    m_saleInfo = SSellItemInfo{};
    m_vRows.clear();
    for (auto& list : m_aCategories)
        list.clear();
    m_nPriceBase = 0;
    m_aLevelFactors.fill(0);
}

SPlayer* SPlayerBuySell::Owner() const { return SOwnerPlayer(m_nOwner); }

// ---------------------------------------------------------------- messages

void SPlayerBuySell::OnOpenShop(const uint8_t* m, uint32_t n)
{
    // The fixed head must be whole; a shorter message would leave a
    // negative number of row states.
    if (m == nullptr || n < kOpenShopHeadLen)
        return;
    if (SPlayer* player = Owner())
        player->RegUIPos();
    // Layout after the id byte: shop id at 1, price base at 3 and level factor l at 5 + 2l, all
    // little-endian 16 bits; row records begin at kOpenShopHeadLen.
    m_nShopId = LoadLe16(m + 1);
    for (auto& list : m_aCategories)
        list.clear();
    m_vRows.clear();

    ILogicCfg* goods = GoodsTable(m_nShopId);
    const int32_t rows = goods != nullptr ? SCfgGetRowCount(goods) : 0;
    m_vRows.reserve(static_cast<size_t>(rows));
    // A row whose category is outside 0..kCategoryCount-1 is in no category list but still gets a
    // state, so m_vRows has one default entry per goods row until a record sets it.
    for (int32_t r = 1; r <= rows; ++r) {
        const int32_t cate = SCfgGetInt(kBuySellItemCate, goods, r - 1);
        if (cate >= 0 && cate < kCategoryCount)
            m_aCategories[static_cast<size_t>(cate)].push_back(r);
        m_vRows.push_back(SRowState{});
    }

    m_nPriceBase = LoadLe16(m + 3);
    // Trailing bytes short of a whole record are ignored. Each record holds a 16-bit row number, a
    // buy flag byte at 2 and a 16-bit price percent at 3; a row of 0 or beyond the goods table is
    // skipped.
    const uint32_t records = (n - kOpenShopHeadLen) / kOpenShopRowLen;
    for (uint32_t i = 0; i < records; ++i) {
        const uint8_t* rec = m + kOpenShopHeadLen + static_cast<size_t>(i) * kOpenShopRowLen;
        const uint32_t row = LoadLe16(rec);
        if (row == 0 || row > m_vRows.size())
            continue;
        m_vRows[row - 1] = SRowState{rec[2], static_cast<int32_t>(LoadLe16(rec + 3))};
    }
    for (int32_t l = 0; l < kLevelFactorCount; ++l)
        m_aLevelFactors[static_cast<size_t>(l)] = LoadLe16(m + 5 + 2 * l);
    // Raised only after all state is in place, so the scripts' handler can already read prices and
    // categories.
    SRaiseLuaEvent("OnPlayerEvent", "OpenSale", {m_nShopId});
}

void SPlayerBuySell::OnRowStateChanged(const uint8_t* m)
{
    if (m == nullptr)
        return;
    const uint32_t row = LoadLe16(m + 1);
    // A row outside the table changes nothing, but the event is still raised with that row number.
    if (row >= 1 && row <= m_vRows.size())
        m_vRows[row - 1].canBuy = m[3];
    SRaiseLuaEvent("OnItemEvent", "SaleChged", {row});
}

// ---------------------------------------------------------------- questions

const char* SPlayerBuySell::GetCurShopName() const { return SCfgRow::GetStr(kBuySellName, ShopRow(m_nShopId)); }
const char* SPlayerBuySell::GetCurShopDesc() const { return SCfgRow::GetStr(kBuySellDesc, ShopRow(m_nShopId)); }
int32_t SPlayerBuySell::GetStyle() const { return SCfgRow::GetInt(kBuySellMoneyType, ShopRow(m_nShopId)); }

int32_t SPlayerBuySell::GetCurShopItemNum() const
{
    // Unlike the category counts, this needs an owner and a shop id in 1..kMaxShopId.
    if (Owner() == nullptr || m_nShopId < 1 || m_nShopId > kMaxShopId)
        return 0;
    return SCfgGetRowCount(GoodsTable(m_nShopId));
}

int32_t SPlayerBuySell::GetCurShopItemNumByCate(int32_t category) const
{
    if (category < 0 || category >= kCategoryCount)
        return 0;
    return static_cast<int32_t>(m_aCategories[static_cast<size_t>(category)].size());
}

int64_t SPlayerBuySell::GetUnitPrice(uint32_t row) const
{
    // A row above INT32_MAX is passed as 0 rather than as a negative index.
    const SCfgRow goods = SGetBuySellRow(m_nShopId, static_cast<int32_t>(row > INT32_MAX ? 0 : row));
    if (goods.row == nullptr)
        return 0;
    const int64_t price = SCfgRow::GetInt(kBuySellItemPrice, goods);
    if (price <= 0)
        return 0;
    const int32_t level = SCfgRow::GetInt(kBuySellItemLevel, goods);
    if (level < 0 || level >= kLevelFactorCount)
        return 0;
    // A row with no state from the open message has percent 0, so its price is 0, which
    // GetSaleInfo and CanBuy treat as not for sale.
    const int64_t percent = row >= 1 && row <= m_vRows.size() ? m_vRows[row - 1].pricePercent : 0;
    // Left to right, each division truncating: the factors are at most
    // 65,535 each, so no step leaves 64 bits.
    int64_t v = price * m_aLevelFactors[static_cast<size_t>(level)] / kFullPercent;
    // Truncation compounds: with F for kFullPercent and F even, price 7, factor F/2, base F and
    // percent F give 7*(F/2)/F = 3 at the first step and 3 after the next two, so the half is lost
    // at once.
    v = v * m_nPriceBase / kFullPercent;
    v = v * percent / kFullPercent;
    return v;
}

// Fills and returns the single m_saleInfo member, so each call overwrites what an earlier caller
// still points at. Gives null for a missing row, a non-positive price or an unparsable kind.
SSellItemInfo* SPlayerBuySell::GetSaleInfo(uint32_t row)
{
    const SCfgRow goods = SGetBuySellRow(m_nShopId, static_cast<int32_t>(row > INT32_MAX ? 0 : row));
    if (goods.row == nullptr)
        return nullptr;
    const int64_t price = GetUnitPrice(row);
    if (price <= 0)
        return nullptr;
    SItemKind kind{};
    if (!SParseBuySellItemKind(goods, &kind))
        return nullptr;
    SItemMgr* mgr = SGetItemMgr();
    SItem* desc = mgr != nullptr ? mgr->GetDisplyItem(kind.general, kind.detail, kind.particular, kind.level) : nullptr;
    // The item's display price is 32 bits: a larger price shows as the
    // largest one rather than wrapping negative.
    if (desc != nullptr)
        desc->displayPrice = Saturate32(price);
    m_saleInfo.SellId = row;
    m_saleInfo.Cate = SCfgRow::GetInt(kBuySellItemCate, goods);
    m_saleInfo.Price = Saturate32(price);
    m_saleInfo.PriceType = GetStyle();
    m_saleInfo.CanBuy = row >= 1 && row <= m_vRows.size() ? m_vRows[row - 1].canBuy : 0;
    m_saleInfo.BuyBind = static_cast<uint32_t>(SCfgRow::GetInt(kBuySellItemBind, goods));
    m_saleInfo.DescItem = desc;
    return &m_saleInfo;
}

SSellItemInfo* SPlayerBuySell::GetSaleInfoByCateIdx(int32_t category, int32_t i)
{
    if (category < 0 || category >= kCategoryCount)
        return nullptr;
    const auto& list = m_aCategories[static_cast<size_t>(category)];
    if (i < 0 || static_cast<size_t>(i) >= list.size())
        return nullptr;
    // The category list holds 1-based row numbers, so its i-th entry is passed on as a row.
    return GetSaleInfo(static_cast<uint32_t>(list[static_cast<size_t>(i)]));
}

int32_t SPlayerBuySell::GetBuysellLimitType(uint32_t row) const
{
    return SCfgRow::GetInt(kBuySellItemLimitType, SGetBuySellRow(m_nShopId, static_cast<int32_t>(row > INT32_MAX ? 0 : row)));
}

int32_t SPlayerBuySell::GetBuysellLimitNum(uint32_t row) const
{
    const SCfgRow goods = SGetBuySellRow(m_nShopId, static_cast<int32_t>(row > INT32_MAX ? 0 : row));
    if (goods.row == nullptr)
        return 0;
    return SCfgRow::GetInt(kBuySellItemTypeNum, goods);
}

const char* SPlayerBuySell::GetCurMoneyName() const
{
    const SCfgRow shop = ShopRow(m_nShopId);
    if (shop.row == nullptr)
        return "";
    // An item currency takes the name of the item kind parsed from the shop's text; an unknown
    // type or unparsable text gives the empty string.
    switch (SCfgRow::GetInt(kBuySellMoneyType, shop)) {
    case kMoneyTypeMoney:
        return SGetStringResText(kStrMoneyName);
    case kMoneyTypeTaskVal:
        return TaskValDesc(SCfgRow::GetInt(kBuySellMoneyTypeParam, shop));
    case kMoneyTypeItem: {
        SItemKind kind{};
        if (SParseKindRecordText(SCfgRow::GetStr(kBuySellMoneyStrTypeName, shop), &kind) != 4)
            return "";
        SItemMgr* mgr = SGetItemMgr();
        SItem* desc = mgr != nullptr ? mgr->GetDescItem(kind.general, kind.detail, kind.particular, kind.level)
                                     : nullptr;
        return desc != nullptr ? desc->GetName() : "";
    }
    case kMoneyTypeLeague:
        return TaskValDesc(kLeagueTaskVal);
    case kMoneyTypeVipScore:
        return SGetStringResText(kStrVipScoreName);
    default:
        return "";
    }
}

namespace {

// The amount of the shop's currency the player holds; false for a money
// type the shop cannot have.
bool CurrencyHeld(const SPlayer& player, const SCfgRow& shop, int64_t* held)
{
    const int32_t param = SCfgRow::GetInt(kBuySellMoneyTypeParam, shop);
    // An item currency is counted by general, detail and particular only, so items of any level
    // count; a task value outside 1..kTaskValCount counts as 0.
    switch (SCfgRow::GetInt(kBuySellMoneyType, shop)) {
    case SPlayerBuySell::kMoneyTypeMoney:
        *held = player.GetItemList().GetMoney(SPlayerItemList::kBagBox);
        return true;
    case SPlayerBuySell::kMoneyTypeTaskVal:
        *held = param >= 1 && param <= kTaskValCount ? player.GetTask().GetTaskVal(param) : 0;
        return true;
    case SPlayerBuySell::kMoneyTypeItem: {
        SItemKind kind{};
        if (SParseKindRecordText(SCfgRow::GetStr(kBuySellMoneyStrTypeName, shop), &kind) != 4)
            *held = 0;
        else
            *held = player.GetItemList().CountItemInBox(kind.general, kind.detail, kind.particular);
        return true;
    }
    case SPlayerBuySell::kMoneyTypeLeague:
        *held = LeagueContribution();
        return true;
    case SPlayerBuySell::kMoneyTypeVipScore:
        *held = player.GetAttr(kAttrVipScore);
        return true;
    default:
        *held = 0;
        return false;
    }
}

} // namespace

int32_t SPlayerBuySell::GetCurMoneyHave() const
{
    const SPlayer* player = Owner();
    const SCfgRow shop = ShopRow(m_nShopId);
    int64_t held = 0;
    // Held amounts are 64 bits, and the scripts get them clamped to 32.
    if (player == nullptr || shop.row == nullptr || !CurrencyHeld(*player, shop, &held))
        return 0;
    return Saturate32(held);
}

bool SPlayerBuySell::CanBuy(uint32_t row) const
{
    const SPlayer* player = Owner();
    const SNpc* npc = AvatarOf(player);
    if (player == nullptr || npc == nullptr)
        return false;
    const SCfgRow goods = SGetBuySellRow(m_nShopId, static_cast<int32_t>(row > INT32_MAX ? 0 : row));
    if (goods.row == nullptr)
        return false;

    // Checks run in this order: the limit, which has its own message, then a dead avatar, the
    // price, the currency, the item's restrict count and bag room. The first failing check ends
    // the test, so the limit message can show even for a dead avatar.
    const int32_t limitType = SCfgRow::GetInt(kBuySellItemLimitType, goods);
    if (limitType == kLimitBattleScore || limitType == kLimitVipLevel) {
        const int32_t have = limitType == kLimitBattleScore ? player->GetPointVal(kPointBattleScore)
                                                            : npc->m_nSync[kSyncVip];
        if (have < SCfgRow::GetInt(kBuySellItemTypeNum, goods)) {
            SSysMessageId(kStrLimitNotMet, 1);
            return false;
        }
    }
    if (npc->IsDead())
        return false;
    const int64_t price = GetUnitPrice(row);
    if (price <= 0)
        return false;

    const SCfgRow shop = ShopRow(m_nShopId);
    const int32_t moneyType = SCfgRow::GetInt(kBuySellMoneyType, shop);
    int64_t held = 0;
    if (!CurrencyHeld(*player, shop, &held))
        return false;
    if (held < price) {
        // Item and league currencies fail here without a message.
        if (moneyType == kMoneyTypeMoney)
            SSysMessageId(kStrLessMoney, 1);
        else if (moneyType == kMoneyTypeTaskVal || moneyType == kMoneyTypeVipScore)
            SSysMessageId(kStrLessCurrency, 1);
        return false;
    }

    SItemKind kind{};
    if (!SParseBuySellItemKind(goods, &kind))
        return false;
    // A temporary item built from the kind supplies the restrict count; an owned total across
    // boxes at or above it refuses the buy.
    SItem probe;
    if (!probe.InitFromDesc(kind, -1, 0, 1))
        return false;
    const SPlayerItemList& list = player->GetItemList();
    const int32_t restrict = probe.GetRestrictCount();
    if (restrict > 0 && list.CountItemInBoxes(kind.general, kind.detail, kind.particular, 1) >= restrict)
        return false;
    // Room is tested for a single unit, whatever count ReqBuy sends afterwards.
    return list.Box(SPlayerItemList::kBagBox).HasRoomFor(kind, 1, nullptr);
}

// ---------------------------------------------------------------- requests

int32_t SPlayerBuySell::ReqBuy(uint32_t row, int32_t count)
{
    // The count is not part of the local check and goes to the server as given.
    if (!CanBuy(row))
        return 0;
    SRpcMsg msg;
    msg.Begin("Buy");
    msg.Args().PutUInt(row);
    msg.Args().PutInt(count);
    return msg.Send();
}

int32_t SPlayerBuySell::ReqSell(uint32_t itemId, int32_t count)
{
    SPlayer* player = Owner();
    const SItem* item = player != nullptr ? player->GetItemList().SearchID(itemId) : nullptr;
    if (item == nullptr) {
        SSysMessageId(kStrNoItem, 1);
        return 0;
    }
    // -1 sells the whole stack, its count read from the item.
    if (count == -1)
        count = item->GetItemCount();
    SRpcMsg msg;
    msg.Begin("Sell");
    msg.Args().PutUInt(itemId);
    msg.Args().PutInt(count);
    return msg.Send();
}

int32_t SPlayerBuySell::ReqBuyBack(uint32_t itemId, int32_t count)
{
    SPlayer* player = Owner();
    // A missing player and any failed buyback check both show the no-item message.
    if (player == nullptr || !player->GetItemList().ChkBuyBack(itemId, count, nullptr)) {
        SSysMessageId(kStrNoItem, 1);
        return 0;
    }
    SRpcMsg msg;
    msg.Begin("BuyBk");
    msg.Args().PutUInt(itemId);
    msg.Args().PutInt(count);
    return msg.Send();
}

int32_t SPlayerBuySell::ReqRepaire(uint32_t itemId)
{
    SPlayer* player = Owner();
    return player != nullptr ? player->GetItemList().ReqRepair(itemId) : 0;
}

void SPlayerBuySell::ReqRepaireAll()
{
    if (SPlayer* player = Owner())
        player->GetItemList().ReqRepaireAll();
}

uint32_t SPlayerBuySell::CalcBuybackPrice(uint32_t itemId) const
{
    const SPlayer* player = Owner();
    return player != nullptr ? player->GetItemList().CalcBuybackPrice(itemId) : 0;
}

// Sent with no local check.
int32_t SPlayerBuySell::ReqOpenVipShop()
{
    SRpcMsg msg;
    msg.Begin("OpVipShop");
    return msg.Send();
}
