#pragma once
// The item moves' world (an avatar, the item list's kinds) with NPC shops:
// "buysellinfo" and the goods tables of the shops a test installs, the
// string texts of the shop's messages, and the open-shop message built from
// its fields.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "config/cfg_list.h"
#include "config/item_shop_tables.h"
#include "item/npc_shop.h"
#include "tests/logic/item/item_move_fixture.h"

namespace shoptest {

using itemtest::Cells;
using listtest::Events;

// Medicines find their row by detail, so the shop's own two come after the
// rows the moves' world has: a charm of which at most one is held, and a
// token that some shops take as currency.
inline int32_t FirstShopMedicine()
{
    return static_cast<int32_t>(movetest::MoveTables().templates["itemmedicine"].size()) + 1;
}
inline SItemKind Charm() { return {1, FirstShopMedicine(), 0, 0}; }
inline SItemKind Token() { return {1, FirstShopMedicine() + 1, 0, 0}; }
inline std::string KindText(const SItemKind& k)
{
    return std::to_string(k.general) + "," + std::to_string(k.detail) + "," + std::to_string(k.particular) + "," +
           std::to_string(k.level);
}

struct Goods {
    std::string kind = "1,1,0,0";  // the herb, stacks to 20
    int32_t price = 100;
    int32_t level = 0;
    int32_t cate = 0;
    int32_t bind = 1;
    int32_t limitType = -1;
    int32_t limitNum = 0;
};

struct Shop {
    std::string name = "Shop";
    int32_t moneyType = 0;
    int32_t param = 0;
    std::string currency;  // kind record text of an item currency
};

// The open-shop message: shop, base, the eight level factors, then rows of
// {row, can buy, percent}.
struct RowState {
    uint16_t row;
    uint8_t canBuy;
    uint16_t percent;
};
inline std::vector<uint8_t> OpenShopMsg(uint16_t shop, uint16_t base, const std::vector<uint16_t>& factors,
                                        const std::vector<RowState>& rows = {})
{
    std::vector<uint8_t> m(21 + 5 * rows.size(), 0);
    m[0] = 117;
    StoreLe16(m.data() + 1, shop);
    StoreLe16(m.data() + 3, base);
    for (size_t l = 0; l < 8 && l < factors.size(); ++l)
        StoreLe16(m.data() + 5 + 2 * l, factors[l]);
    for (size_t i = 0; i < rows.size(); ++i) {
        uint8_t* r = m.data() + 21 + 5 * i;
        StoreLe16(r, rows[i].row);
        r[2] = rows[i].canBuy;
        StoreLe16(r + 3, rows[i].percent);
    }
    return m;
}
inline const std::vector<uint16_t> kFullFactors(8, 10000);

inline itemtest::ItemTables ShopTables()
{
    itemtest::ItemTables t = movetest::MoveTables();
    Cells charm = listtest::Row("Charm", Charm(), 1);
    charm[kItemAttrRestrictCount] = "1";
    t.templates["itemmedicine"].push_back(charm);
    t.templates["itemmedicine"].push_back(listtest::Row("Token", Token(), 50));
    return t;
}

class ShopWorld : public movetest::MoveWorld {
protected:
    void SetUp() override
    {
        MoveWorld::SetUp();
        if (HasFatalFailure())
            return;
        world.reset();
        world = std::make_unique<itemtest::ItemWorld>(ShopTables());
        auto& s = playertest::Strings();
        s[44] = "No such item";
        s[84] = "gold";
        s[2097] = "VIP points";
        s[2845] = "Not enough currency";
        s[2850] = "Not allowed yet";
        avatar = SGetNpc(SGetMe()->NpcIndex);
        ASSERT_NE(avatar, nullptr);
        ClearRaised();
    }
    void TearDown() override
    {
        SClientCfgList& list = SGetClientCfgList();
        for (int32_t i = 0; i < kCfgBuySellSlots; ++i)
            list.m_buySell[i] = nullptr;
        for (auto& [reader, table] : m_installed) {
            reader->Release();
            table->Release();
        }
        m_installed.clear();
        MoveWorld::TearDown();
    }

    SPlayerBuySell& Shop() { return SGetMe()->GetBuySell(); }

    // "buysellinfo" with the shops 1..n in order.
    void InstallShops(const std::vector<shoptest::Shop>& shops)
    {
        std::vector<Cells> rows;
        for (size_t i = 0; i < shops.size(); ++i)
            rows.push_back({{kBuySellShopId, std::to_string(i + 1)},
                            {kBuySellName, shops[i].name},
                            {kBuySellDesc, shops[i].name + " desc"},
                            {kBuySellMoneyType, std::to_string(shops[i].moneyType)},
                            {kBuySellMoneyTypeParam, std::to_string(shops[i].param)},
                            {kBuySellMoneyStrTypeName, shops[i].currency}});
        Install(0, gBuySellInfoCreator, rows);
    }
    // The goods of shop `shop`.
    void InstallGoods(int32_t shop, const std::vector<Goods>& goods)
    {
        std::vector<Cells> rows;
        for (const Goods& g : goods)
            rows.push_back({{kBuySellItemTemplate, g.kind},
                            {kBuySellItemBind, std::to_string(g.bind)},
                            {kBuySellItemPrice, std::to_string(g.price)},
                            {kBuySellItemCate, std::to_string(g.cate)},
                            {kBuySellItemLevel, std::to_string(g.level)},
                            {kBuySellItemLimitType, std::to_string(g.limitType)},
                            {kBuySellItemTypeNum, std::to_string(g.limitNum)}});
        Install(shop, gBuySellItemSetCreators[shop - 1], rows);
    }
    // Opens a shop with every factor at 100 % (rows as given).
    void Open(uint16_t shop, const std::vector<RowState>& rows = {})
    {
        const std::vector<uint8_t> m = OpenShopMsg(shop, 10000, kFullFactors, rows);
        Shop().OnOpenShop(m.data(), static_cast<uint32_t>(m.size()));
        ClearRaised();
    }
    void SetMoney(int32_t money) { List().Box(SPlayerItemList::kBagBox).money = money; }

    SNpc* avatar = nullptr;

private:
    void Install(int32_t slot, STabConfigCreator& creator, const std::vector<Cells>& rows)
    {
        ILogicCfg* table = itemtest::Parse<STabConfigHelper>(creator, itemtest::TabText(creator, rows));
        auto* reader = new itemtest::FixedReader(table);
        m_installed.emplace_back(reader, table);
        SGetClientCfgList().m_buySell[slot] = reader;
    }

    std::vector<std::pair<ILogicCfgReader*, ILogicCfg*>> m_installed;
};

} // namespace shoptest
