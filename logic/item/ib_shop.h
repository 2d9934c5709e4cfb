#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/client_modules.h"
#include "item/item.h"
#include "world/ports.h"

// The cash shop (goods paid in IB): the goods lists of the server's search
// results, the shopping box bought one entry after the other, the currency
// exchange, gold smelting and trying goods on. Owns server message 133 and
// is published to the scripts as IBMgr; the scripts hand every operation's
// result back through OnIBOpRet.

class SLeReader;

// The head the cash shop's search result and the auction house's offer and
// request lists share: two bytes not read (the id and sub-id), values A and
// B, the count and value C.
struct SOfferListHeader {
    int32_t a, b, count, c;
};
SOfferListHeader SReadOfferListHeader(SLeReader& in);

// One goods record of a search result.
struct SClientIbItemDesc {
    uint32_t SellId = 0;
    SItem* SellItem = nullptr;  // set by GetSellItemByIdx; not owned
    int32_t Tag = 0;
    int32_t Cut = 0;
    int32_t Price = 0;
    SItemTemplateId TmltId;
    SItemTemplateId GroupId;
    int32_t count = 0;
    uint8_t BuyLimitType = 0;
    uint32_t BuyLimitTime = 0;
    uint8_t IsTimeLimit = 0;
    int32_t BuyLimitCnt = 0;
    int32_t SelfCnt = 0;
    int32_t BuyTotalLimitCnt = 0;
    int32_t LeftCnt = 0;
    uint32_t CanUseBind = 0;
    char Name[32] = {};
    char content[256] = {};
    int32_t Type = 0;
};

// One record of an exact search.
struct SClientIbExtSrhItemDesc {
    uint32_t SellId = 0;
    int32_t Price = 0;
    SItemTemplateId TmltId;
    char Name[32] = {};
    int32_t Cut = 0;
    int32_t Tag = 0;
};

// One offer of the currency exchange.
struct SClientIbBuyMoneyDesc {
    uint32_t SellId = 0;
    uint32_t Money = 0;
    int32_t IbPrice = 0;
    uint32_t IsSelf = 0;
};

// The arguments of a goods search.
struct SIbSearchArgs {
    int32_t a[7] = {-1, 0, 0, 0, 0, 0, 0};
    std::string text1;
    std::string text2;
    int32_t a8 = 0;
    bool IsNone() const { return a[0] == -1; }
};

// An entry of the shopping box.
struct SIbBoxEntry {
    SClientIbItemDesc goods;
    std::string friendText;
    int32_t timeChoice = 0;
    int32_t selectedAttr = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
};

// A figure change made on the player's own avatar by Try in open mode 1.
struct SIbAvatarTry {
    int32_t channel = -1;
    int32_t value = 0;
    int32_t savedValue = 0;
    uint32_t goodsId = 0;
};

// Operation states.
enum : int32_t {
    kIbStateIdle = 0,
    kIbStateSearch = 1,
    kIbStateBuyBox = 2,
    kIbStateMoneySearch = 3,
    kIbStateIBSearch = 4,
    kIbStateBuyMoney = 5,
    kIbStateBuyMoneyIB = 6,
    kIbStateSellMoney = 7,
    kIbStateSellIB = 8,
};

// Message 133: the size of a goods record, of the unpacked search result's
// buffer (its 9-byte header and 108 records), and the count limits.
inline constexpr uint32_t kIbGoodsRecordBytes = 360;
inline constexpr uint32_t kIbSearchHeaderBytes = 9;
inline constexpr uint32_t kIbSearchBufferBytes = 38889;
inline constexpr int32_t kIbMaxSearchRecords = 108;
inline constexpr int32_t kIbMaxMoneyOffers = 12;
inline constexpr int32_t kIbMaxExactRecords = 10;
inline constexpr uint32_t kIbMoneyOfferBytes = 16;
// The deferred search waits at least this long after a search result.
inline constexpr uint32_t kIbDeferredSearchDelayMs = 200;
// The task value that holds the player's smelt count.
inline constexpr int32_t kIbSmeltCountTaskVal = 60;

// The preview model: a client-only NPC in display slot 9 of the NPC set.
inline constexpr int32_t kIbPreviewSlot = 9;
struct SNpc;
class SPlayer;
// The preview model; null when there is none.
SNpc* SIbPreviewNpc();
// Clears and destroys the preview model and frees its NPC pool index.
void SIbDestroyPreview();
// A new preview model of an NPC template (the old one destroyed first).
SNpc* SIbCreatePreview(int32_t templateId);
// The avatar's look on the preview model: every figure channel but 6, and
// the hair colour when it differs.
void SIbCopyLook(SNpc& avatar, SNpc& preview);

// The string id shown for an operation result: 1..23 from the table, any
// other value 0.
int32_t SIbResultStringId(int32_t result);
// The mask "IBSpSrch" carries for a3: -1 for -1, else 1 << (a3 & 31).
int32_t SIbSearchMask(int32_t a3);
// A goods record's display price Price x Cut / 100 in 64 bits, clamped to
// the int32 range.
int32_t SIbDisplayPrice(int32_t price, int32_t cut);
// OnPlayerEvent.OnMaxSmeltCntChged(); the avatar's synchronised-attribute
// handler calls it when the VIP level changes the smelting maximum.
void SFireMaxSmeltCntChged();

class SClientIBShop final : public IClientLogicModule, public IWorldCashShopPort {
public:
    SClientIBShop();
    ~SClientIBShop() override;
    SClientIBShop(const SClientIBShop&) = delete;
    SClientIBShop& operator=(const SClientIBShop&) = delete;

    bool Init() override;
    void Shutdown() override;
    int OnMessage(const uint8_t* data, uint32_t length) override;
    void Reset() override { Shutdown(); }

    // ---- sub-ids of message 133; each answers 0 when the message is
    // rejected (nothing of it applied)
    int OnSearchRet(const uint8_t* data, uint32_t length);
    int OnSearchMoneyRet(const uint8_t* data, uint32_t length);
    int OnSearchIBRet(const uint8_t* data, uint32_t length);
    int OnExactSearchRet(const uint8_t* data, uint32_t length);
    // The unpacked body of a search result; 0 when its count is above 108
    // or its records do not fit.
    int ApplySearchBody(const uint8_t* body, uint32_t length);

    // ---- scripts
    void Open(int32_t mode);
    void Close();
    void Search(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7,
                const char* text1 = "", const char* text2 = "", int32_t a8 = 0);
    void ExactSearch(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6 = 1, int32_t a7 = 0,
                     int32_t a8 = 0);
    void Try(uint32_t goodsId);
    void Try(int32_t general, int32_t detail, int32_t particular, int32_t level, uint32_t goodsId, int32_t price,
             int32_t cut);
    void ClearTryed();
    void ReqRmvIBSuit(int32_t column);
    void MoveAllTryedToBox(const char* friendText);
    void OnlyTry(uint32_t goodsId);
    void OnlyClearTryed(int32_t channel);
    void ChgModelByProf(int32_t profession);
    void TryRecommanded() {}
    void IBCxhAutoSell(int32_t, int32_t, int32_t = -1, int32_t = -1, int32_t = -1) {}
    void IBCxhAutoSellIB(int32_t, int32_t, int32_t = -1, int32_t = -1, int32_t = -1) {}

    int32_t GetSellItemsCnt() const { return static_cast<int32_t>(m_sell.size()); }
    SClientIbItemDesc* GetSellItemByIdx(int32_t i);
    int32_t GetRankCnt() const { return static_cast<int32_t>(m_rank.size()); }
    SClientIbItemDesc* GetRankSellItemByIdx(int32_t i) { return ByClass(m_rank, i); }
    int32_t GetTimeLimitCnt() const { return static_cast<int32_t>(m_timeLimit.size()); }
    SClientIbItemDesc* GetTimeLimitByIdx(int32_t i) { return ByClass(m_timeLimit, i); }
    int32_t GetTotalCntLimitCnt() const { return static_cast<int32_t>(m_totalCnt.size()); }
    SClientIbItemDesc* GetTotalCntLimitByIdx(int32_t i) { return ByClass(m_totalCnt, i); }
    int32_t GetPersonalCntLimitCnt() const { return static_cast<int32_t>(m_personalCnt.size()); }
    SClientIbItemDesc* GetPersonalCntLimitByIdx(int32_t i) { return ByClass(m_personalCnt, i); }
    int32_t GetFreeCnt() const { return static_cast<int32_t>(m_free.size()); }
    SClientIbItemDesc* GetFreeByIdx(int32_t i) { return ByClass(m_free, i); }
    int32_t GetExtSrhItemsCnt() const { return static_cast<int32_t>(m_exact.size()); }
    SClientIbExtSrhItemDesc* GetExtSrhItemByIdx(int32_t i);
    int32_t GetSellMoneyCnt() const { return static_cast<int32_t>(m_money.size()); }
    SClientIbBuyMoneyDesc* GetSellMoneyByIdx(int32_t i);
    int32_t GetAmountCount() const { return 4; }
    int32_t GetAmount(int32_t i) const;
    int32_t GetIBAmountCount() const { return 6; }
    int32_t GetIBAmount(int32_t i) const;

    // IWorldCashShopPort
    void AddToBox(uint32_t goodsId, const char* friendText, int32_t value1 = 1, int32_t value2 = 0) override;
    void DelFromBox(int32_t i);
    void ChgBuyChoice(int32_t i, int32_t timeChoice, int32_t selectedAttr);
    int32_t GetCurBoxItemTimeChoice(int32_t i) const;
    int32_t GetCurBoxItemSeledAttr(int32_t i) const;
    // Null when i is outside the box.
    const char* GetCurBoxItemToFriend(int32_t i) const;
    // Only when idle: state 2, then the first purchase.
    void BuyItemsInBox();
    void OnIBOpRet(int32_t result);

    void IBCxhSearch(int32_t type, int32_t value);
    void IBCxhSearchIB(int32_t type, int32_t value);
    void IBCxhBuy(uint32_t offerId);
    void IBCxhBuyIB(uint32_t offerId);
    void IBCxhSellMoney(int32_t type, int32_t value);
    void IBCxhSellIB(int32_t type, int32_t value);

    void ReqOpenIBTrade(int32_t value);
    void ReqGetSmeltGainGold(int32_t value);
    void ReqSmeltGold();
    int32_t GetCurSmeltCnt() const;
    int32_t GetMaxSmeltCnt() const;
    int32_t GetSmeltCostIB(int32_t n) const;
    int32_t GetSmeltGainGold(int32_t n) const;
    void OnSmeltGoldSuc(int32_t n);

    // The module tick (frame-tick group 4, every 100 ms; tests call it).
    void OnTick();

    // ---- state, for the bindings and tests
    int32_t GetState() const { return m_state; }
    int32_t GetOpenMode() const { return m_openMode; }
    int32_t GetBoxCount() const { return static_cast<int32_t>(m_box.size()); }
    const std::vector<SClientIbItemDesc>& GetSellList() const { return m_sell; }
    const SIbSearchArgs& GetLastSearch() const { return m_lastSearch; }
    const SIbSearchArgs& GetDeferredSearch() const { return m_deferred; }
    bool IsDeferredArmed() const { return m_deferredArmed; }
    const SIbAvatarTry& GetAvatarTry() const { return m_avatarTry; }
    int32_t GetModelProf() const { return m_modelProf; }
    // True when every class list entry is an index of the sell list.
    bool ClassListsValid() const;

private:
    SClientIbItemDesc* ByClass(const std::vector<int32_t>& list, int32_t i);
    int32_t FindSell(uint32_t goodsId) const;
    void IssueSearch(const SIbSearchArgs& args);
    void BuyNext();
    void EndOperation();
    void UndoAvatarTry();
    void AvatarTry(const SClientIbItemDesc& goods);
    // The profession the preview model shows: the chosen one when it is 0
    // to 3, else the local player's.
    int32_t PreviewProf(const SPlayer& me) const;
    void PutIntoTryBox(const SItemTemplateId& kind, uint32_t goodsId, int32_t price, int32_t cut);
    int OnMoneyOffers(const uint8_t* data, uint32_t length, const char* event);
    // Refuses with message 29 while an operation runs.
    bool RefuseWhenBusy();
    // A currency search or sale: refused while busy (29) or when not
    // allowed (44); else sent, and the state set. True when sent.
    bool StartExchange(bool allowed, const char* name, int32_t type, int32_t value, int32_t state);
    void BuyOffer(const char* name, uint32_t offerId, int32_t state);

    std::vector<SClientIbItemDesc> m_sell;
    std::vector<SClientIbExtSrhItemDesc> m_exact;
    std::vector<SClientIbBuyMoneyDesc> m_money;
    int32_t m_state = kIbStateIdle;
    std::vector<SIbBoxEntry> m_box;  // index 0: the entry added last
    std::vector<int32_t> m_rank, m_timeLimit, m_totalCnt, m_personalCnt, m_free;
    SIbSearchArgs m_deferred;
    uint32_t m_deferredTime = 0;
    // Armed apart from the time, so that a result arriving when the
    // millisecond timer reads 0 still arms the deferred search.
    bool m_deferredArmed = false;
    SIbSearchArgs m_lastSearch;
    int32_t m_moneySearchType = 0;
    int32_t m_moneySearchValue = 0;
    int32_t m_openMode = 0;
    int32_t m_modelProf = 0;
    SIbAvatarTry m_avatarTry;
    std::unique_ptr<uint8_t[]> m_unpack;
};

std::unique_ptr<IClientLogicModule> SMakeIBShop();
