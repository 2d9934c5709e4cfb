#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SItem;
class SCreature;
class SPlayer;
struct SNpc;

// The sale stall of the local player (Lua class SPlayerSale): the player's
// own stall while it is open, or another player's stall the player looks
// at. A member of the player object.
//
// The goods arrive as item module message 111 (four kinds, read whole by
// the module before anything here runs). Everything else reaches the
// scripts as server calls, and the scripts call the matching method here,
// which updates the record and raises OnSaleEvent.
//
// The stall's items are items of the item pool of their own (not the
// seller's); the stall's creatures are objects of the pet pool. Both are
// owned by the stall and given back when it closes or the player is
// cleared.
//
// Everything runs on the thread that ticks the client core.

// Message 111: the kind byte at 1, then the id at 2.
inline constexpr uint8_t kMsgSaleStall = 111;
inline constexpr uint32_t kSaleMsgIdAt = 2;
inline constexpr uint32_t kSaleMsgRecordAt = 6;
enum : uint8_t {
    kSaleMsgItemAdded = 0,
    kSaleMsgItemRemoved = 1,
    kSaleMsgCreatureAdded = 2,
    kSaleMsgCreatureRemoved = 3,
};
// Kind 0: the item net record at 6, the unit price at 479.
inline constexpr uint32_t kSaleItemPriceAt = 479;
inline constexpr uint32_t kSaleItemAddedLen = 483;
// Kind 2: the creature record at 6 (its template id at 6 + 52), the price
// at 181.
inline constexpr uint32_t kSaleCreatureTemplateAt = kSaleMsgRecordAt + 52;
inline constexpr uint32_t kSaleCreaturePriceAt = 181;
inline constexpr uint32_t kSaleCreatureAddedLen = 185;
// Kinds 1 and 3.
inline constexpr uint32_t kSaleRemovedLen = 6;

// The number of bytes a message of the kind needs; 0 for an unknown kind.
uint32_t SSaleMsgLength(uint8_t kind);

// Chat channels ("sale_msg_system", "sale_msg_talk", "sale_msg_num").
inline constexpr int32_t kSaleChatSystem = 0;
inline constexpr int32_t kSaleChatTalk = 1;
inline constexpr int32_t kSaleChatChannels = 2;
inline constexpr size_t kSaleChatReserve = 64;
inline constexpr int32_t kSaleSenderSize = 17;
inline constexpr int32_t kSaleChatTextSize = 256;
inline constexpr int32_t kSaleNameSize = 16;
inline constexpr int32_t kSaleIntroSize = 256;
// A chat request carries at most this many characters.
inline constexpr size_t kSaleChatMaxChars = 256;

// String-table ids the stall uses.
inline constexpr int32_t kStrSaleForbidden = 44;
inline constexpr int32_t kStrSaleNotAllowed = 2310;
inline constexpr int32_t kStrSaleSystemSender = 101;
inline constexpr int32_t kStrSaleDefaultName = 1573;
// The stall pose.
inline constexpr int32_t kSaleStallAction = 233;
// The player's state flag that allows a stall.
inline constexpr int32_t kSaleAllowedFlag = 4;

struct SSaleChatLine {
    char sender[kSaleSenderSize] = {};
    char text[kSaleChatTextSize] = {};
};

// The stall time: a wanted duration in whole units of "player_sale_min_time"
// seconds, each costing "player_sale_min_price". With a unit of 0 or less
// both are 0. Computed in 64 bits: a duration near the int32 limit rounds
// up beyond it.
struct SSaleTime {
    int64_t seconds = 0;
    int64_t cost = 0;
};
SSaleTime SSaleTimeFor(int32_t duration, int32_t unit, int32_t unitPrice);

class SPlayerSale {
public:
    enum : int32_t { kStateNone = 0, kStateOwn = 1, kStateViewing = 2 };

    SPlayerSale();
    ~SPlayerSale();
    SPlayerSale(const SPlayerSale&) = delete;
    SPlayerSale& operator=(const SPlayerSale&) = delete;

    // With the player record: the owner slot, everything empty.
    void Reset(int32_t owner);
    // The player goes: the goods given back without events, the record
    // emptied, no owner.
    void Clear();

    // ---- requests (checked locally; nothing is sent when a check fails)
    int32_t CanSale();
    int32_t GetSaleTimeCost() const;
    int32_t GetSaleMinTime() const;
    void ReqOpenSale(int32_t duration);
    void ReqAdd(uint32_t itemId, int32_t price);
    void ReqRmv(uint32_t itemId);
    void ReqAddCreature(uint32_t creatureId, int32_t price);
    void ReqRmvCreature(uint32_t creatureId);
    // The name is filtered in a copy; the caller's text stays as it is.
    // Answers 1, as the scripts expect.
    int32_t ReqRename(const char* name);
    void ReqEditIntro(const char* text);
    void ReqTimeExtend(int32_t duration);
    void ReqChat(const char* text);
    void ReqView(uint32_t playerId);
    void ReqBuyItem(uint32_t itemId, int32_t count);
    void ReqBuyCreature(uint32_t creatureId);
    void ReqClose();

    // ---- what the server reports through the scripts
    void OpenSale(int32_t duration);
    void OpenView(uint32_t sellerId);
    void CloseSale();
    void ExtendTime(int32_t duration);
    int32_t Rename(const char* name);
    int32_t EditIntro(const char* text);
    void ProcessItemCntChg(uint32_t itemId, int32_t count);
    void OnChatMsg(const char* sender, const char* text);

    // ---- message 111, one call per kind; the whole message is passed and
    // its length checked again (false: not applied)
    bool OnSaleItemAdded(const uint8_t* message, uint32_t length);
    bool OnSaleItemRemoved(const uint8_t* message, uint32_t length);
    bool OnSaleCreatureAdded(const uint8_t* message, uint32_t length);
    bool OnSaleCreatureRemoved(const uint8_t* message, uint32_t length);

    // ---- readers
    const char* GetName() const { return m_name; }
    const char* GetIntro() const { return m_intro; }
    const char* GetSellerName() const;
    SItem* FindSaleItem(uint32_t itemId) const;
    SCreature* FindSaleCreature(uint32_t creatureId) const;
    int32_t GetChatMsgCnt(int32_t channel) const;
    const char* GetChatMsg(int32_t channel, int32_t i) const;
    const char* GetChatSender(int32_t channel, int32_t i) const;
    void BeginIterItems() { m_itemIter = 0; }
    SItem* NextIterItems();
    void BeginIterCreatures() { m_creatureIter = 0; }
    SCreature* NextIterCreatures();

    int32_t GetState() const { return m_state; }
    int32_t GetOwner() const { return m_owner; }
    int64_t GetOpenTime() const { return m_openTime; }
    int64_t GetDuration() const { return m_duration; }
    uint32_t GetSellerId() const { return m_sellerId; }
    const std::vector<int32_t>& SaleItems() const { return m_items; }
    const std::vector<SCreature*>& SaleCreatures() const { return m_creatures; }

private:
    SPlayer* Owner() const;
    // The owner's avatar while it is a live NPC of the pool; null otherwise.
    SNpc* Avatar() const;
    // The owner's bag money; 0 without an owner.
    int64_t BagMoney() const;
    SSaleTime TimeFor(int32_t duration) const;
    // Gives back every item and creature of the stall (no events).
    void ReleaseGoods();
    const SSaleChatLine* ChatLine(int32_t channel, int32_t i) const;

    int32_t m_state = kStateNone;
    int32_t m_owner = -1;
    std::vector<SSaleChatLine> m_chat[kSaleChatChannels];
    std::vector<int32_t> m_items;
    std::vector<SCreature*> m_creatures;
    // Positions, not iterators: the scripts may change the lists between
    // two steps.
    size_t m_itemIter = 0;
    size_t m_creatureIter = 0;
    char m_name[kSaleNameSize] = {};
    char m_intro[kSaleIntroSize] = {};
    int64_t m_openTime = 0;
    int64_t m_duration = 0;
    uint32_t m_sellerId = 0;
};

// Releases a stall creature: its model NPC, then the pool object.
void SReleaseSaleCreature(SCreature* creature);
