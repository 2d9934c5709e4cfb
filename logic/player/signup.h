#pragma once
#include <array>
#include <cstdint>
#include <vector>

// Daily sign-up and member gifts of the local player. The month's sign-up
// times come from the sign-up module (message 137, sub-id 0); today's
// sign-up is open while the server date differs from the date of the last
// sign-up. A member card (item categories 12, 13, 14 for member levels 0,
// 1, 2) lets the player collect a gift again after a cool-down; the task
// values 41 + level hold the second of the last collection.

inline constexpr int32_t kSignupGiftRows = 5;
inline constexpr int32_t kSignupRewardColumns = 7;
inline constexpr int32_t kSignupMaxTimes = 31;
inline constexpr uint32_t kSignupDataHeader = 8;
inline constexpr int32_t kSignupMemberLevels = 3;
inline constexpr int32_t kSignupMemberTaskVal0 = 41;
inline constexpr int32_t kSignupReminderIcon = 2;
inline constexpr int32_t kStrMemberGiftCoolDown = 2853;

// The parts of the game the sign-up asks about that belong to other modules
// (the item list's box search, the reminder icons, the item configuration).
// Without a host the answers are those of an empty bag and no settings: no
// member card, no cool-down setting. The collection times are the owner's
// task values 41 to 43.
class ISignupHost {
public:
    virtual ~ISignupHost() = default;
    // 1 when the owner has an item of the category in its boxes.
    virtual int32_t HasItemOfCategory(int32_t category) = 0;
    // The task module's reminder icon: add (with its argument) or remove.
    virtual void SetReminder(int32_t icon, bool add, int32_t argument) = 0;
    // "memeber_gains_timestamp" of the item configuration; -1 when missing.
    virtual int32_t GetMemberGiftCoolDown() = 0;
};
void SSetSignupHost(ISignupHost* host);
ISignupHost* SGetSignupHost();

// A reward item: general, detail, particular, level of the item, and its
// count.
struct SSignupGiftItem {
    std::array<int32_t, 4> Key = {};
    int32_t Count = 1;
};

class SItem;

class SPlayerSigngup {
public:
    int32_t Owner = -1;
    int32_t LastSignupTime = 0;
    std::array<std::vector<std::array<int32_t, 4>>, kSignupGiftRows> GiftItems;
    int32_t DataMonth = 0;   // the month last asked for (or answered)
    std::vector<int32_t> SignupTimes;
    int32_t SignupCount = 0;
    int32_t DayOpenState = 0;
    int32_t MemGiftState = 0;

    void Init(int32_t owner);
    void Clear() { Owner = -1; }

    static uint32_t GetTime();
    int32_t CanSignup() const;
    int32_t IsSignup() const { return CanSignup() != 0 ? 0 : 1; }
    int32_t GetAccSignupTimes() const { return SignupCount; }
    int32_t GetSignupDateCnt() const { return static_cast<int32_t>(SignupTimes.size()); }
    int32_t GetSignupDate(int32_t i) const;
    int32_t GetAccGiftCnt() const;
    int32_t GetAccGiftCond(int32_t row) const;
    int32_t IsGifted(int32_t row) const;
    int32_t GetAccGiftCondItemCnt(int32_t row);
    // False unless the row's items were read and n is one of them.
    bool GetAccGiftItem(int32_t row, int32_t n, SSignupGiftItem* out) const;
    // That reward as a description item with its count; null as above.
    SItem* GetAccGiftItem(int32_t row, int32_t n) const;
    // The member card of the member level with the most remaining time.
    SItem* GetCurMemberLevelItem() const;
    int32_t GetMemberLevel() const;
    int32_t IsGainsCoolDown(int32_t level) const;
    uint32_t GetGainsCoolDownTime(int32_t level) const;
    int32_t CanReceive(int32_t level, int32_t show) const;
    void OnSignupSuc();

    // Requests; 1 when sent.
    int32_t ReqSignup();
    int32_t ReqSignupData(int32_t month);
    int32_t ReqReceive(int32_t level);

    // Message 137, sub-id 0, whole; false (nothing applied) when shorter
    // than its header.
    bool OnSignupData(const uint8_t* data, uint32_t length);
    // Once a second from the player's tick.
    void Tick();

private:
    bool InGame() const;
    bool IsMemberGiftReady() const;
};

// Whether two Unix times fall on the same local calendar day.
bool SSameLocalDay(int64_t a, int64_t b);
// Routes message 137 sub-id 0 to the local player when it is in the game;
// true when the player took it.
bool SApplySignupMsg(const uint8_t* data, uint32_t length);
