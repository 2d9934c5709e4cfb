#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/client_modules.h"
#include "item/item.h"

// The auction house: the last page of search results of each side (items
// players offer for sale, and buy requests players post for an item kind),
// seven records at most with an item object each, and the player's auction
// requests, checked against the inventory and money and sent as client
// message 20. Owns server message 131 and is published to the scripts as
// AucMgr. Everything runs on the thread that ticks the client core.

// One offer of an offer search.
struct SClientAuctionItemDesc {
    uint32_t RecordId = 0;
    char LeftValidTime[32] = {};
    int32_t OneTimePrice = 0;
    int32_t CompetePrice = 0;
    char SellerName[17] = {};
};

// One buy request of a request search.
struct SClientReqItemDesc {
    uint32_t RecordId = 0;
    char LeftValidTime[32] = {};
    int32_t Price = 0;
    int32_t Cnt = 0;
    char ReqName[17] = {};
    uint32_t IsLocked = 0;
};

// Message 131 and client message 20.
inline constexpr uint8_t kAuctionMsgId = 131;
inline constexpr uint8_t kAuctionClientMsgId = 20;
inline constexpr int32_t kAuctionMaxRecords = 7;
inline constexpr uint32_t kAuctionListHeaderBytes = 8;
inline constexpr uint32_t kAuctionOfferBytes = 506;
inline constexpr uint32_t kAuctionRequestBytes = 96;
inline constexpr uint32_t kAuctionSearchBytes = 100;
inline constexpr uint32_t kAuctionSearchReqBytes = 84;

// The Aucdef.auction_op_* results the requests show, as entries of the
// result table (SAuctionResultStringId).
inline constexpr int32_t kAucOpFailed = 1;
inline constexpr int32_t kAucOpCanotExchange = 4;
inline constexpr int32_t kAucOpInvalidPrice = 5;
inline constexpr int32_t kAucOpNotEnoughMoney = 6;
// The string ids of the time-left units.
inline constexpr int32_t kAucStrDays = 115;
inline constexpr int32_t kAucStrHours = 116;

// The string ids of the operation results by Aucdef.auction_op_* value
// (31 of them); 0 outside.
int32_t SAuctionResultStringId(int32_t result);

// The time left as the record shows it: whole days (rounded up, from
// 86,401 seconds on) with string 115, else whole hours (at least 1) with
// string 116; at most 31 characters.
void SAuctionLeftTimeText(uint32_t seconds, char (&out)[32]);

class SClientAuctionMgr final : public IClientLogicModule {
public:
    SClientAuctionMgr();
    ~SClientAuctionMgr() override;
    SClientAuctionMgr(const SClientAuctionMgr&) = delete;
    SClientAuctionMgr& operator=(const SClientAuctionMgr&) = delete;

    bool Init() override;
    void Shutdown() override {}
    // Empties both lists.
    void Reset() override;
    // Sub-id 0 the offer list, 1 the request list; 1 when applied, 0 for
    // another sub-id or a message rejected whole (count above 7, or
    // shorter than its entries).
    int OnMessage(const uint8_t* data, uint32_t length) override;

    // ---- the lists
    int32_t GetCurRecNum() const { return static_cast<int32_t>(m_offers.size()); }
    int32_t GetCurReqRecNum() const { return static_cast<int32_t>(m_requests.size()); }
    // Null outside the list.
    SClientAuctionItemDesc* GetAucDesc(int32_t index);
    SClientReqItemDesc* GetReqDesc(int32_t index);
    // The offer's item; null outside the offer list.
    SItem* GetAucItem(int32_t index);
    // Request item object 0 to 6, whatever the number of requests.
    SItem* GetReqItem(int32_t index);

    // ---- fees
    // The posting fee of an offer: the duration's percentage times the
    // taxed price, at least 1 (kept within the 32-bit range); 0 without a
    // local player.
    int32_t GetTax(int32_t duration, int32_t price) const;
    // The fee of a buy request: the taxed price (at least 1) times the
    // count plus the duration's percentage entry (kept within the 32-bit
    // range); 0 without a local player.
    int32_t GetReqTax(int32_t price, int32_t count, int32_t duration) const;

    // ---- requests (client message 20)
    // The searches go out without checks; the numbers fill their fields as
    // the layout gives them, the texts are cut to their fields.
    void Search(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, const char* typeText, const char* text,
                const char* firstName, const char* secondName, int32_t f, int32_t g, uint32_t h, int32_t i,
                int32_t j);
    void SearchReq(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, const char* typeText, const char* text,
                   const char* name, int32_t f, int32_t g, uint32_t h, int32_t i, int32_t j);
    void Sell(uint32_t itemId, int32_t bid, int32_t oneTimePrice, uint32_t duration);
    void Buy(uint32_t recordId);
    void Compete(uint32_t recordId, int32_t price);
    // Cancel an own offer (the scripts' Cancel and DelReq).
    void ReqCancel(uint32_t recordId);
    void Cancel(uint32_t recordId) { ReqCancel(recordId); }
    void DelReq(uint32_t recordId) { ReqCancel(recordId); }
    void AddReq(const char* typeText, int32_t value1, int32_t value2, int32_t value3, int32_t price, int32_t count,
                int32_t duration);
    void LockReq(uint32_t requestId);
    void UnlockReq(uint32_t requestId);
    void ReqSell(uint32_t itemId, uint32_t requestId, int32_t count);

    // ---- helpers of the scripts
    // -1 for series -1; 1 << (series mod 32) without a sub-series; else
    // series + sub-series.
    static int32_t FormatSeriesReq(int32_t series = -1, int32_t sub = -1);
    // "a,b,c,d" in the module's text buffer, valid until the next call.
    const char* FormatTypeReq(int32_t a = -1, int32_t b = -1, int32_t c = -1, int32_t d = -1);
    // The item module's search of exchangeable templates by name; the
    // number found (0 without an item module).
    int32_t RefreshSearchItem(const char* text);
    // The description item of search result `index`; null outside.
    SItem* GetSearchItemRetByIdx(int32_t index);

private:
    int OnOfferList(const uint8_t* data, uint32_t length);
    int OnRequestList(const uint8_t* data, uint32_t length);
    const SClientAuctionItemDesc* FindOffer(uint32_t recordId) const;
    const SClientReqItemDesc* FindRequest(uint32_t requestId) const;
    // The request's owner is the local player; else string 44 is shown.
    const SClientReqItemDesc* FindOwnRequest(uint32_t requestId) const;

    std::vector<SClientAuctionItemDesc> m_offers;
    SItem m_offerItems[kAuctionMaxRecords];
    std::vector<SClientReqItemDesc> m_requests;
    SItem m_requestItems[kAuctionMaxRecords];
    char m_typeText[64] = {};
};

std::unique_ptr<IClientLogicModule> SMakeAuctionMgr();
