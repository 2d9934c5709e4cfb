#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class SItem;
class SPlayer;

// What the scripts get back from GetSaleInfo (Lua type SSellItemInfo). It
// is refilled by every GetSaleInfo; DescItem is the item module's scratch
// item and stays valid until the next description query.
struct SSellItemInfo {
    uint32_t SellId = 0;
    int32_t Cate = -1;
    // The unit price cut to what the scripts can hold (saturating).
    int32_t Price = 0;
    int32_t PriceType = -1;
    uint32_t CanBuy = 0;
    uint32_t BuyBind = UINT32_MAX;   // a missing cell reads 4294967295
    SItem* DescItem = nullptr;
};

// The NPC shop the local player has open (Lua class SPlayerBuySell): which
// shop, which of its goods rows may be bought, at what price and in what
// currency, and the buy, sell, buy-back and VIP shop requests. A member of
// the player object; the item module hands it messages 117 and 118.
//
// Prices are kept in 64 bits: the goods price times three factors in
// hundredths of a percent easily passes 32 bits in the middle of the sum.
//
// Everything runs on the thread that ticks the client core.
class SPlayerBuySell {
public:
    static constexpr int32_t kMaxShopId = 100;
    static constexpr int32_t kCategoryCount = 17;
    static constexpr int32_t kLevelFactorCount = 8;
    // 100 % in the units of the price factors.
    static constexpr int64_t kFullPercent = 10000;
    // Message 117: the head, then rows of five bytes.
    static constexpr uint32_t kOpenShopHeadLen = 21;
    static constexpr uint32_t kOpenShopRowLen = 5;
    static constexpr uint32_t kRowStateMsgLen = 4;

    // Money types of a shop ("buysell_moneytype").
    enum : int32_t {
        kMoneyTypeMoney = 0,
        kMoneyTypeTaskVal = 1,
        kMoneyTypeItem = 2,
        kMoneyTypeLeague = 3,
        kMoneyTypeVipScore = 4,
    };
    // Limit types of a goods row ("buysell_item_limit_type").
    enum : int32_t {
        kLimitBattleScore = 0,
        kLimitVipLevel = 1,
    };

    struct SRowState {
        uint8_t canBuy = 1;
        int32_t pricePercent = static_cast<int32_t>(kFullPercent);
    };

    // Forgets the shop: id 0, no rows, no categories; `owner` is the pool
    // slot of the owning player.
    void Reset(int32_t owner);
    int32_t GetOwner() const { return m_nOwner; }

    // ---- messages
    // 117: opens a shop. Shorter than the 21-byte head: ignored whole. Row
    // states past the last whole five-byte record are not read.
    void OnOpenShop(const uint8_t* message, uint32_t length);
    // 118 (four bytes): one row's can-buy byte; SaleChged fires also for a
    // row outside the shop.
    void OnRowStateChanged(const uint8_t* message);

    // ---- questions
    int32_t GetCurShopID() const { return m_nShopId; }
    const char* GetCurShopName() const;
    const char* GetCurShopDesc() const;
    int32_t GetStyle() const;
    int32_t GetCurShopItemNum() const;
    int32_t GetCurShopItemNumByCate(int32_t category) const;
    // Null when the row or its price is missing or its kind does not parse.
    SSellItemInfo* GetSaleInfo(uint32_t row);
    SSellItemInfo* GetSaleInfoByIdx(uint32_t row) { return GetSaleInfo(row); }
    SSellItemInfo* GetSaleInfoByCateIdx(int32_t category, int32_t i);
    int32_t GetBuysellLimitType(uint32_t row) const;
    int32_t GetBuysellLimitNum(uint32_t row) const;
    const char* GetCurMoneyName() const;
    int32_t GetCurMoneyHave() const;
    // The price of one item of a goods row, left to right in 64 bits; 0
    // for a missing row, a price not above 0 or a level outside 0..7.
    int64_t GetUnitPrice(uint32_t row) const;
    // Whether the player may buy one item of the row now (may show
    // messages 2850, 76 and 2845).
    bool CanBuy(uint32_t row) const;

    // ---- requests (1 when sent)
    int32_t ReqBuy(uint32_t row, int32_t count);
    // count -1: the whole stack. Message 44 for an item the player lacks.
    int32_t ReqSell(uint32_t itemId, int32_t count = 1);
    int32_t ReqBuyBack(uint32_t itemId, int32_t count);
    int32_t ReqRepaire(uint32_t itemId);
    void ReqRepaireAll();
    uint32_t CalcBuybackPrice(uint32_t itemId) const;
    int32_t ReqOpenVipShop();

    // ---- the record, for tests
    const std::vector<SRowState>& RowStates() const { return m_vRows; }
    const std::vector<int32_t>& Category(int32_t category) const { return m_aCategories[static_cast<size_t>(category)]; }
    int32_t GetPriceBase() const { return m_nPriceBase; }
    int32_t GetLevelFactor(int32_t level) const
    {
        return level >= 0 && level < kLevelFactorCount ? m_aLevelFactors[static_cast<size_t>(level)] : 0;
    }

private:
    SPlayer* Owner() const;

    int32_t m_nShopId = 0;
    int32_t m_nOwner = -1;
    SSellItemInfo m_saleInfo;
    std::vector<SRowState> m_vRows;
    std::array<std::vector<int32_t>, kCategoryCount> m_aCategories;
    int32_t m_nPriceBase = 0;
    std::array<int32_t, kLevelFactorCount> m_aLevelFactors{};
};
