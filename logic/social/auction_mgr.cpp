/*
 * Keeps the client's view of the auction house: the offer list and the buy-request list arrive as
 * sub-ids 0 and 1 of an incoming message, and their entries become description records plus item
 * objects in parallel arrays, indexed alike. The scripts reach the module through the global
 * "AucMgr". They read records and items by index and call the request methods. Each request method
 * checks what it can locally (the player, money, ownership, exchangeability, price ranges) and
 * shows a result string when it refuses. Otherwise it builds client message kAuctionClientMsgId
 * with its own sub-id and fixed byte layout and sends it. Fee previews share their formulas with
 * the request checks.
 */
#include "social/auction_mgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/byte_order.h"
#include "base/le_reader.h"
#include "config/cfg_list.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "item/ib_shop.h"
#include "item/item_mgr.h"
#include "item/player_item_list.h"
#include "item/trade.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/sys_message.h"

namespace {

// Keys of the player settings' first section.
constexpr int32_t kCfgLongTime = 46;
constexpr int32_t kCfgLongTimeTaxP = 47;
constexpr int32_t kCfgShortTimeTaxP = 48;

// String resource ids indexed by auction result code 0 to 30; SAuctionResultStringId guards the
// index and yields 0 outside it.
constexpr int32_t kResultStrings[31] = {27,  44,  29,  25,  82,  89,  76,  174, 123, 124, 125,
                                        126, 127, 128, 129, 130, 155, 156, 713, 714, 715, 716,
                                        717, 718, 719, 720, 721, 723, 722, 725, 724};

constexpr uint32_t kSecondsPerDay = 86400;
constexpr uint32_t kSecondsPerHour = 3600;

// Shows the text of an Aucdef result.
void Show(int32_t result) { SSysMessageId(SAuctionResultStringId(result), 1); }

// Saturates instead of wrapping: 3,000,000,000 becomes 2,147,483,647.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The percentage entry of a duration; -1 when the settings lack it.
int32_t TaxPercent(int32_t duration)
{
    // Only a duration strictly longer than the long-time setting takes the long-time percentage; a
    // duration equal to it takes the short-time one.
    return SGetPlayerCfgInt(duration > SGetPlayerCfgInt(kCfgLongTime) ? kCfgLongTimeTaxP : kCfgShortTimeTaxP);
}

int32_t TaxedAmount(const SPlayer& me, int32_t amount) { return SCalcTaxedAmount(amount, me.m_Trade.GetTax()); }

// The buy request's fee in 64 bits.
int64_t RequestFee(const SPlayer& me, int32_t price, int32_t count, int32_t duration)
{
    // The unit price after the player's trade tax is floored at 1, and the percentage entry is
    // then added once, not multiplied: taxed price 50, count 3, entry 5 gives 155.
    const int64_t unit = std::max(1, TaxedAmount(me, price));
    return unit * count + TaxPercent(duration);
}

// Only the bag box's money counts for the money checks.
int32_t Money(const SPlayer& me) { return me.GetItemList().GetMoney(SPlayerItemList::kBagBox); }

// The item kind of a "g,d,p,l" text; each number that is not there stays
// -1. True when all four were read.
bool ParseKind(const char* text, int32_t (&kind)[4])
{
    std::fill(std::begin(kind), std::end(kind), -1);
    if (text == nullptr || *text == '\0')
        return false;
    // sscanf returns how many numbers it converted: "1,2" fills kind[0] and kind[1], returns 2,
    // and the parse reports false with the other two still -1.
    return std::sscanf(text, "%d,%d,%d,%d", &kind[0], &kind[1], &kind[2], &kind[3]) == 4;
}

// A text cut to its field less one byte; the rest of the field stays zero.
void PutText(uint8_t* field, uint32_t size, const char* text)
{
    if (text == nullptr)
        return;
    // At most size - 1 bytes are copied and no terminator is written, so the field must already be
    // zeroed. With size 17, a 20-character name sends its first 16 bytes.
    std::memcpy(field, text, strnlen(text, size - 1));
}

void PutKind(uint8_t* at, const char* typeText)
{
    int32_t kind[4];
    // The parse result is ignored: a missing number goes out as -1, that is 0xFFFFFFFF.
    ParseKind(typeText, kind);
    for (int32_t k = 0; k < 4; ++k)
        StoreLe32(at + 4 * k, static_cast<uint32_t>(kind[k]));
}

void Put16(uint8_t* at, int32_t v) { StoreLe16(at, static_cast<uint16_t>(v)); }
void Put32(uint8_t* at, int64_t v) { StoreLe32(at, static_cast<uint32_t>(v)); }

// Client message 20 of a sub-id and up to two 32-bit values.
void SendIds(uint8_t sub, uint32_t first, const int32_t* second = nullptr)
{
    // Bytes 0 and 1 hold the message id and sub-id. The message is 6 bytes long with one value and
    // 10 with two.
    uint8_t m[10] = {kAuctionClientMsgId, sub};
    Put32(m + 2, first);
    if (second != nullptr)
        Put32(m + 6, *second);
    SSendPacket(m, second != nullptr ? 10 : 6);
}

// The local player's item in the item box that may change hands now; null
// (after string 44 or 82) otherwise.
SItem* ExchangeableBagItem(const SPlayer& me, uint32_t itemId)
{
    const SPlayerItemList& items = me.GetItemList();
    int32_t place = -1;
    SItem* item = nullptr;
    // An item that exists but sits outside kPosItemBox is treated as not found.
    if (items.FindItemLocation(itemId, &place, nullptr, nullptr) && place == kPosItemBox)
        item = items.SearchID(itemId);
    if (item == nullptr) {
        Show(kAucOpFailed);
        return nullptr;
    }
    if (!item->CurCanExchange()) {
        Show(kAucOpCanotExchange);
        return nullptr;
    }
    return item;
}

bool IsMe(const SPlayer& me, const char* name) { return std::strcmp(me.GetName(), name) == 0; }

} // namespace

int32_t SAuctionResultStringId(int32_t result) { return result >= 0 && result < 31 ? kResultStrings[result] : 0; }

void SAuctionLeftTimeText(uint32_t seconds, char (&out)[32])
{
    const int64_t s = seconds;
    int64_t n;
    int32_t unit;
    if (s > kSecondsPerDay) {
        // Over a day, the count rounds up to whole days: 90,000 seconds gives 90,001 / 86,400 = 1,
        // plus 1, so 2 days. Exactly 86,400 seconds takes the hours branch and reads 24 hours.
        n = (s + 1) / kSecondsPerDay + 1;
        unit = kAucStrDays;
    } else {
        // Anything under an hour shows as 1 hour (1,800 seconds gives max(1, 0)).
        n = std::max<int64_t>(1, s / kSecondsPerHour);
        unit = kAucStrHours;
    }
    std::snprintf(out, sizeof out, "%lld%s", static_cast<long long>(n), SGetStringResText(unit));
}

// ---------------------------------------------------------------- module

SClientAuctionMgr::SClientAuctionMgr()
{
    // Each list is refilled with at most kAuctionMaxRecords entries, so push_back stays within
    // this capacity and never reallocates.
    m_offers.reserve(kAuctionMaxRecords);
    m_requests.reserve(kAuctionMaxRecords);
}

SClientAuctionMgr::~SClientAuctionMgr()
{
    // The stones inlaid in the offers' items live in the item pool.
    for (SItem& item : m_offerItems)
        item.ReleaseInlays();
}

std::unique_ptr<IClientLogicModule> SMakeAuctionMgr() { return std::make_unique<SClientAuctionMgr>(); }

bool SClientAuctionMgr::Init()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    // Fails when there is no client core or script environment, so the scripts get no "AucMgr"
    // object.
    return SSetLuaGlobalObject("AucMgr", this, "SClientAuctionMgr");
}

void SClientAuctionMgr::Reset()
{
    // Only the descriptions go; the item objects keep their contents and inlays until the next
    // list overwrites them or the module is destroyed.
    m_offers.clear();
    m_requests.clear();
}

int SClientAuctionMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < 2)
        return 0;
    switch (data[1]) {
    case 0:
        return OnOfferList(data, length);
    case 1:
        return OnRequestList(data, length);
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- messages

int SClientAuctionMgr::OnOfferList(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    const SOfferListHeader h = SReadOfferListHeader(in);
    // A count beyond the fixed arrays rejects the whole message before any entry is read.
    if (!in.Ok() || h.count > kAuctionMaxRecords)
        return 0;
    // Every entry is read before anything changes: a message shorter than
    // its count leaves the list and the items as they were.
    SClientAuctionItemDesc records[kAuctionMaxRecords];
    // These point into the caller's buffer and are used only before this call returns.
    const uint8_t* itemRecords[kAuctionMaxRecords] = {};
    for (int32_t k = 0; k < h.count; ++k) {
        SClientAuctionItemDesc& r = records[k];
        r.RecordId = in.U32();
        in.FixedText(r.SellerName, sizeof r.SellerName);
        itemRecords[k] = data + in.Pos();
        // The raw item record is remembered in place and skipped at its fixed length; it is
        // decoded only once the whole message has proved long enough.
        in.Skip(kItemNetRecordLen);
        r.CompetePrice = in.I32();
        r.OneTimePrice = in.I32();
        SAuctionLeftTimeText(in.U32(), r.LeftValidTime);
    }
    if (!in.Ok())
        return 0;

    m_offers.clear();
    for (int32_t k = 0; k < h.count; ++k) {
        const uint8_t* rec = itemRecords[k];
        // The kind comes from the raw record: byte 2, then 16-bit little-endian values at offsets
        // 3, 5 and 7.
        const SItemKind kind{rec[2], LoadLe16(rec + 3), LoadLe16(rec + 5), LoadLe16(rec + 7)};
        SItem& item = m_offerItems[k];
        // The stones of the offer this object showed before go back first:
        // a repackaged item's record loads no inlays of its own.
        item.ReleaseInlays();
        item.slots.clear();
        item.InitFromDesc(kind, -1, 0, LoadLe16(rec + 104));
        item.LoadFromNetData(rec, kItemNetRecordLen);
        m_offers.push_back(records[k]);
    }
    // Scripts receive the header's a, the count, b and c, in that order.
    SRaiseLuaEvent("OnAucEvent", "OnSearchRet", {h.a, h.count, h.b, h.c});
    return 1;
}

int SClientAuctionMgr::OnRequestList(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    const SOfferListHeader h = SReadOfferListHeader(in);
    if (!in.Ok() || h.count > kAuctionMaxRecords)
        return 0;
    struct Entry {
        SClientReqItemDesc record;
        int32_t kind[4];
        bool hasKind;
        int32_t quality;
    };
    // Zero-initialised, so the slots past the count hold no stray values.
    Entry entries[kAuctionMaxRecords] = {};
    for (int32_t k = 0; k < h.count; ++k) {
        Entry& e = entries[k];
        e.record.RecordId = in.U32();
        in.FixedText(e.record.ReqName, sizeof e.record.ReqName);
        char kindText[64] = {};
        in.FixedText(kindText, sizeof kindText);
        e.quality = in.U8();
        SAuctionLeftTimeText(in.U32(), e.record.LeftValidTime);
        e.record.Price = in.I32();
        e.record.Cnt = in.U8();
        e.record.IsLocked = in.U8();
        e.hasKind = ParseKind(kindText, e.kind);
    }
    if (!in.Ok())
        return 0;

    // An entry without an item kind is left out; the item object of a
    // record is the one of its place in the list, so the records after a
    // skipped entry keep their own items.
    m_requests.clear();
    for (int32_t k = 0; k < h.count; ++k) {
        const Entry& e = entries[k];
        if (!e.hasKind)
            continue;
        // Using the kept-list size as the index keeps GetReqItem(i) paired with GetReqDesc(i). If
        // entry 1 of entries 0 to 2 lacks a kind, entry 2 becomes request 1 and fills
        // m_requestItems[1].
        SItem& item = m_requestItems[m_requests.size()];
        // The quality colour is applied only when the kind set up an item.
        if (item.InitFromDesc(SItemKind{e.kind[0], e.kind[1], e.kind[2], e.kind[3]}, -1, 0, 1))
            item.SetColor(e.quality);
        m_requests.push_back(e.record);
    }
    SRaiseLuaEvent("OnAucEvent", "OnSearchReqRet", {h.a, h.count, h.b, h.c});
    return 1;
}

// ---------------------------------------------------------------- lists

SClientAuctionItemDesc* SClientAuctionMgr::GetAucDesc(int32_t index)
{
    return index >= 0 && index < GetCurRecNum() ? &m_offers[static_cast<size_t>(index)] : nullptr;
}

SClientReqItemDesc* SClientAuctionMgr::GetReqDesc(int32_t index)
{
    return index >= 0 && index < GetCurReqRecNum() ? &m_requests[static_cast<size_t>(index)] : nullptr;
}

// The item objects past the offer count still hold an older search's items;
// the scripts get none there. Request items answer for all seven objects,
// whatever the number of requests, as the scripts expect of them.
SItem* SClientAuctionMgr::GetAucItem(int32_t index)
{
    return index >= 0 && index < GetCurRecNum() ? &m_offerItems[index] : nullptr;
}

SItem* SClientAuctionMgr::GetReqItem(int32_t index)
{
    // The unsigned cast turns a negative index into a huge value, so -1 becomes 4294967295 and
    // fails the single comparison.
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(kAuctionMaxRecords) ? &m_requestItems[index]
                                                                                     : nullptr;
}

const SClientAuctionItemDesc* SClientAuctionMgr::FindOffer(uint32_t recordId) const
{
    for (const SClientAuctionItemDesc& r : m_offers)
        if (r.RecordId == recordId)
            return &r;
    return nullptr;
}

const SClientReqItemDesc* SClientAuctionMgr::FindRequest(uint32_t requestId) const
{
    for (const SClientReqItemDesc& r : m_requests)
        if (r.RecordId == requestId)
            return &r;
    return nullptr;
}

const SClientReqItemDesc* SClientAuctionMgr::FindOwnRequest(uint32_t requestId) const
{
    const SPlayer* me = SGetMe();
    const SClientReqItemDesc* r = FindRequest(requestId);
    // Callers must have checked SGetMe first; ownership is decided by comparing the player name
    // with the request's name.
    if (r == nullptr || !IsMe(*me, r->ReqName)) {
        Show(kAucOpFailed);
        return nullptr;
    }
    return r;
}

// ---------------------------------------------------------------- fees

int32_t SClientAuctionMgr::GetTax(int32_t duration, int32_t price) const
{
    const SPlayer* me = SGetMe();
    if (me == nullptr)
        return 0;
    // The percentage entry multiplies the taxed price without division, so 5 and 1,000 give 5,000.
    // A missing entry (-1) makes the product negative, and the floor turns it into 1.
    const int64_t fee = int64_t{TaxPercent(duration)} * TaxedAmount(*me, price);
    return Clamp32(std::max<int64_t>(1, fee));
}

int32_t SClientAuctionMgr::GetReqTax(int32_t price, int32_t count, int32_t duration) const
{
    const SPlayer* me = SGetMe();
    // Uses the same fee that AddReq adds to the total when it checks money, so the preview matches
    // that check.
    return me != nullptr ? Clamp32(RequestFee(*me, price, count, duration)) : 0;
}

// ---------------------------------------------------------------- requests

namespace {

// The part both searches share: the sub-id, the five numbers, the item
// kind, the text and the first name (bytes 0 to 75).
void PutSearchHead(uint8_t* m, uint8_t sub, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                   const char* typeText, const char* text, const char* name)
{
    // Layout: ids at bytes 0 to 1, two 16-bit values at 2 and 4, a byte at 6, two 16-bit values at
    // 7 and 9, the four 32-bit kind values at 11 to 26, text at 27 to 58, and the name at 59 to
    // 75.
    m[0] = kAuctionClientMsgId;
    m[1] = sub;
    Put16(m + 2, a);
    Put16(m + 4, b);
    m[6] = static_cast<uint8_t>(c);
    Put16(m + 7, d);
    Put16(m + 9, e);
    PutKind(m + 11, typeText);
    PutText(m + 27, 32, text);
    PutText(m + 59, 17, name);
}

} // namespace

void SClientAuctionMgr::Search(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, const char* typeText,
                               const char* text, const char* firstName, const char* secondName, int32_t f,
                               int32_t g, uint32_t h, int32_t i, int32_t j)
{
    // Zeroed first, so every text field ends in zero and unset bytes go out as 0.
    uint8_t m[kAuctionSearchBytes] = {};
    PutSearchHead(m, 0, a, b, c, d, e, typeText, text, firstName);
    PutText(m + 76, 17, secondName);
    Put16(m + 93, i);
    Put16(m + 95, j);
    m[97] = static_cast<uint8_t>(f);
    m[98] = static_cast<uint8_t>(g);
    m[99] = static_cast<uint8_t>(h);
    SSendPacket(m, sizeof m);
}

void SClientAuctionMgr::SearchReq(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, const char* typeText,
                                  const char* text, const char* name, int32_t f, int32_t g, uint32_t h, int32_t i,
                                  int32_t j)
{
    uint8_t m[kAuctionSearchReqBytes] = {};
    PutSearchHead(m, 5, a, b, c, d, e, typeText, text, name);
    Put16(m + 76, i);
    Put16(m + 78, j);
    m[80] = 0xFF;
    m[81] = static_cast<uint8_t>(f);
    m[82] = static_cast<uint8_t>(g);
    m[83] = static_cast<uint8_t>(h);
    SSendPacket(m, sizeof m);
}

void SClientAuctionMgr::Sell(uint32_t itemId, int32_t bid, int32_t oneTimePrice, uint32_t duration)
{
    const SPlayer* me = SGetMe();
    if (me == nullptr || ExchangeableBagItem(*me, itemId) == nullptr)
        return;
    // A price pair is valid only when both prices are positive and the one-time price is at least
    // the bid; a bid of 100 with a one-time price of 80 is refused.
    if (bid <= 0 || oneTimePrice <= 0 || oneTimePrice < bid || duration == 0) {
        Show(kAucOpInvalidPrice);
        return;
    }
    uint8_t m[18] = {kAuctionClientMsgId, 1};
    Put32(m + 2, itemId);
    Put32(m + 6, bid);
    Put32(m + 10, oneTimePrice);
    Put32(m + 14, duration);
    SSendPacket(m, sizeof m);
}

void SClientAuctionMgr::Buy(uint32_t recordId)
{
    const SPlayer* me = SGetMe();
    const SClientAuctionItemDesc* offer = FindOffer(recordId);
    if (me == nullptr || offer == nullptr)
        return;
    if (Money(*me) < offer->OneTimePrice) {
        Show(kAucOpNotEnoughMoney);
        return;
    }
    // The price sent is the listed one-time price, not a value from the caller.
    SendIds(2, offer->RecordId, &offer->OneTimePrice);
}

void SClientAuctionMgr::Compete(uint32_t recordId, int32_t price)
{
    const SPlayer* me = SGetMe();
    const SClientAuctionItemDesc* offer = FindOffer(recordId);
    if (me == nullptr || offer == nullptr)
        return;
    if (price > 0 && price > Money(*me)) {
        Show(kAucOpNotEnoughMoney);
        return;
    }
    // A price equal to the one-time price is handled as a purchase, so Buy checks the money again.
    if (price == offer->OneTimePrice) {
        Buy(recordId);
        return;
    }
    // With a current price of 100 and a one-time price of 500, prices 100 to 499 go out as bids,
    // 500 buys, and 600 or 50 are refused as invalid.
    if (price > 0 && price < offer->OneTimePrice && price >= offer->CompetePrice) {
        SendIds(3, offer->RecordId, &price);
        return;
    }
    Show(kAucOpInvalidPrice);
}

void SClientAuctionMgr::ReqCancel(uint32_t recordId)
{
    const SPlayer* me = SGetMe();
    if (me == nullptr)
        return;
    const SClientAuctionItemDesc* offer = FindOffer(recordId);
    // Only an offer whose seller name matches the player may be cancelled.
    if (offer == nullptr || !IsMe(*me, offer->SellerName)) {
        Show(kAucOpFailed);
        return;
    }
    SendIds(4, recordId);
}

void SClientAuctionMgr::AddReq(const char* typeText, int32_t value1, int32_t value2, int32_t value3, int32_t price,
                               int32_t count, int32_t duration)
{
    const SPlayer* me = SGetMe();
    if (me == nullptr)
        return;
    if (duration <= 0) {
        Show(kAucOpInvalidPrice);
        return;
    }
    // In 64 bits: a large price times a count would wrap in 32.
    const int64_t total = int64_t{price} * count;
    // A non-positive total or too little money for the total plus the fee returns without showing
    // any message.
    if (total <= 0 || Money(*me) < total + RequestFee(*me, price, count, duration))
        return;
    // The count travels in one byte: a count it cannot hold is refused, not
    // cut to another count.
    if (count < 0 || count > UINT8_MAX) {
        Show(kAucOpInvalidPrice);
        return;
    }
    uint8_t m[38] = {kAuctionClientMsgId, 6};
    PutKind(m + 2, typeText);
    m[18] = static_cast<uint8_t>(value1);
    m[19] = static_cast<uint8_t>(value2);
    m[20] = static_cast<uint8_t>(value3);
    Put32(m + 21, price);
    m[25] = static_cast<uint8_t>(count);
    Put32(m + 26, duration);
    // Both trailing fields are always sent as -1.
    Put32(m + 30, -1);
    Put32(m + 34, -1);
    SSendPacket(m, sizeof m);
}

void SClientAuctionMgr::LockReq(uint32_t requestId)
{
    if (SGetMe() == nullptr)
        return;
    const SClientReqItemDesc* r = FindOwnRequest(requestId);
    if (r == nullptr)
        return;
    // Sub-id 10 goes out only for a request whose IsLocked flag is non-zero; a zero flag shows
    // kAucOpFailed.
    if (r->IsLocked == 0) {
        Show(kAucOpFailed);
        return;
    }
    SendIds(10, requestId);
}

void SClientAuctionMgr::UnlockReq(uint32_t requestId)
{
    // Unlocking checks ownership only, not the lock flag.
    if (SGetMe() == nullptr || FindOwnRequest(requestId) == nullptr)
        return;
    SendIds(9, requestId);
}

void SClientAuctionMgr::ReqSell(uint32_t itemId, uint32_t requestId, int32_t count)
{
    const SPlayer* me = SGetMe();
    if (me == nullptr)
        return;
    const SItem* item = ExchangeableBagItem(*me, itemId);
    if (item == nullptr)
        return;
    // The count must fit both the stack and the request's remaining count. A negative count passes
    // these two checks and is then refused by the range check.
    if (item->GetItemCount() < count) {
        Show(kAucOpFailed);
        return;
    }
    const SClientReqItemDesc* r = FindRequest(requestId);
    if (r == nullptr)
        return;
    if (r->Cnt < count) {
        Show(kAucOpFailed);
        return;
    }
    if (count < 0 || count > UINT8_MAX) {
        Show(kAucOpInvalidPrice);
        return;
    }
    uint8_t m[11] = {kAuctionClientMsgId, 7};
    Put32(m + 2, itemId);
    Put32(m + 6, requestId);
    m[10] = static_cast<uint8_t>(count);
    SSendPacket(m, sizeof m);
}

// ---------------------------------------------------------------- helpers

int32_t SClientAuctionMgr::FormatSeriesReq(int32_t series, int32_t sub)
{
    if (series == -1)
        return -1;
    // With no sub value, the series becomes a single bit, so series 3 gives 8. Masking to 0 to 31
    // keeps the shift defined.
    if (sub == -1)
        return static_cast<int32_t>(uint32_t{1} << (static_cast<uint32_t>(series) & 31u));
    // With a sub value, the two are added in unsigned arithmetic, so series 3 and sub 2 give 5.
    return static_cast<int32_t>(static_cast<uint32_t>(series) + static_cast<uint32_t>(sub));
}

const char* SClientAuctionMgr::FormatTypeReq(int32_t a, int32_t b, int32_t c, int32_t d)
{
    // The returned text lives in the module's one buffer and is overwritten by the next call.
    // (1,2,3,4) gives "1,2,3,4", the form ParseKind reads.
    std::snprintf(m_typeText, sizeof m_typeText, "%d,%d,%d,%d", a, b, c, d);
    return m_typeText;
}

int32_t SClientAuctionMgr::RefreshSearchItem(const char* text)
{
    SItemMgr* items = SGetItemMgr();
    // Returns 0 when there is no item manager.
    return items != nullptr ? items->SearchItemsByName(text) : 0;
}

SItem* SClientAuctionMgr::GetSearchItemRetByIdx(int32_t index)
{
    SItemMgr* items = SGetItemMgr();
    // The index is checked against the size of the item manager's current search result, which the
    // next RefreshSearchItem replaces.
    if (items == nullptr || index < 0 || static_cast<size_t>(index) >= items->GetSearchResult().size())
        return nullptr;
    const SItemKind k = items->GetSearchResult()[static_cast<size_t>(index)];
    return items->GetDescItem(k.general, k.detail, k.particular, k.level);
}
