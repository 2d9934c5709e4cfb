/*
 * Tracks the local player's daily sign-in, the month of sign-in times and the member-card gifts.
 * OnSignupData, reached through SApplySignupMsg, refreshes the month's times and, for the player's
 * own data, the count and last sign-up that CanSignup compares with the server day. Accumulated
 * gifts come from the "sign_in_rule" table and are parsed per row into GiftItems the first time a
 * row's item count is asked for. Member gifts use card categories, the owner's task values and a
 * cool-down from a host installed by SSetSignupHost. Tick turns these states into Lua events and
 * reminder changes.
 */
#include "player/signup.h"

#include <cstdio>
#include <ctime>
#include <limits>

#include "base/byte_order.h"
#include "config/activity_tables.h"
#include "config/cfg_family.h"
#include "config/cfg_list.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/sys_message.h"
#include "sys/clock.h"

namespace {

// Set by SSetSignupHost and checked before each use; without it there is no cool-down, no member
// level and no reminder.
ISignupHost* g_host = nullptr;

constexpr int32_t kColRewardItem0 = 2;
constexpr int32_t kColRewardCount0 = 9;
constexpr int32_t kMemberCardCategory0 = 12;

ILogicCfg* RuleTable() { return SGetFixedCfg(SCfgSlotOf("sign_in_rule")); }

// Row `row` (from 0) of the sign-in rules, rule id row + 1.
SCfgRow RuleRow(int32_t row)
{
    // The upper guard keeps row + 1 from overflowing; row 0 asks for rule id 1.
    if (row < 0 || row == std::numeric_limits<int32_t>::max())
        return SCfgRow{};
    return SGetSignupRuleRow(row + 1, RuleTable());
}

// Task value `id` of the owner's task object; 0 without an owner.
uint32_t TaskValue(int32_t owner, int32_t id)
{
    const SPlayer* player = SOwnerPlayer(owner);
    // The task value holds the stamp of the last gift taken at that level, read as unsigned.
    return player != nullptr ? static_cast<uint32_t>(player->GetTask().GetTaskVal(id)) : 0;
}
int32_t GiftCoolDown() { return g_host != nullptr ? g_host->GetMemberGiftCoolDown() : -1; }

} // namespace

void SSetSignupHost(ISignupHost* host) { g_host = host; }
ISignupHost* SGetSignupHost() { return g_host; }

bool SSameLocalDay(int64_t a, int64_t b)
{
    const time_t ta = static_cast<time_t>(a);
    const time_t tb = static_cast<time_t>(b);
    struct tm la = {}, lb = {};
    // If either time cannot be converted, the days count as different, so CanSignup then reports
    // sign-up as open.
    if (localtime_r(&ta, &la) == nullptr || localtime_r(&tb, &lb) == nullptr)
        return false;
    return la.tm_year == lb.tm_year && la.tm_mon == lb.tm_mon && la.tm_mday == lb.tm_mday;
}

void SPlayerSigngup::Init(int32_t owner)
{
    Owner = owner;
    LastSignupTime = 0;
    DataMonth = 0;
    SignupCount = 0;
    DayOpenState = 0;
    MemGiftState = 0;
    for (auto& items : GiftItems)
        items.clear();
}

bool SPlayerSigngup::InGame() const { return Owner >= 0 && SGetMe() != nullptr; }

uint32_t SPlayerSigngup::GetTime() { return SSvrUnixTimeStamp(); }

int32_t SPlayerSigngup::CanSignup() const
{
    // The server stamp is unsigned; the last sign-up a signed wire value.
    return SSameLocalDay(int64_t{GetTime()}, int64_t{LastSignupTime}) ? 0 : 1;
}

int32_t SPlayerSigngup::GetSignupDate(int32_t i) const
{
    return i >= 0 && static_cast<size_t>(i) < SignupTimes.size() ? SignupTimes[static_cast<size_t>(i)] : 0;
}

int32_t SPlayerSigngup::GetAccGiftCnt() const { return SCfgGetRowCount(RuleTable()); }

int32_t SPlayerSigngup::GetAccGiftCond(int32_t row) const
{
    return SCfgRow::GetInt(kSignInRuleTimes, RuleRow(row));
}

int32_t SPlayerSigngup::IsGifted(int32_t row) const
{
    const int32_t need = GetAccGiftCond(row);
    // A missing condition reads -1 and counts as met; a need of 7 with 5 sign-ups answers 0.
    return need == -1 || SignupCount >= need ? 1 : 0;
}

int32_t SPlayerSigngup::GetAccGiftCondItemCnt(int32_t row)
{
    if (row < 0 || row >= kSignupGiftRows || !InGame())
        return 0;
    auto& items = GiftItems[static_cast<size_t>(row)];
    // Each row is parsed once and cached, only while in game; a row with no item text is re-read
    // on every call because its cache stays empty.
    if (items.empty()) {
        const SCfgRow view = RuleRow(row);
        for (int32_t c = 0; c < kSignupRewardColumns; ++c) {
            const char* text = SCfgRow::GetStr(kColRewardItem0 + c, view);
            if (text == nullptr || text[0] == '\0')
                continue;
            std::array<int32_t, 4> key = {};
            // Any field that sscanf cannot read stays 0.
            std::sscanf(text, "%d,%d,%d,%d", &key[0], &key[1], &key[2], &key[3]);
            items.push_back(key);
        }
    }
    return static_cast<int32_t>(items.size());
}

bool SPlayerSigngup::GetAccGiftItem(int32_t row, int32_t n, SSignupGiftItem* out) const
{
    // Reads only the cache, so GetAccGiftCondItemCnt must have filled this row first, or every n
    // answers false.
    if (out == nullptr || row < 0 || row >= kSignupGiftRows || row >= GetAccGiftCnt() || n < 0)
        return false;
    const auto& items = GiftItems[static_cast<size_t>(row)];
    if (static_cast<size_t>(n) >= items.size())
        return false;
    out->Key = items[static_cast<size_t>(n)];
    // A count of 0 or below becomes 1.
    const int32_t count = n < kSignupRewardColumns ? SCfgRow::GetInt(kColRewardCount0 + n, RuleRow(row)) : 0;
    out->Count = count > 0 ? count : 1;
    return true;
}

SItem* SPlayerSigngup::GetAccGiftItem(int32_t row, int32_t n) const
{
    SSignupGiftItem gift;
    if (!GetAccGiftItem(row, n, &gift))
        return nullptr;
    return SPlayerFeatureWorld().GetDescItem(gift.Key.data(), gift.Count, 0);
}

SItem* SPlayerSigngup::GetCurMemberLevelItem() const
{
    const int32_t level = GetMemberLevel();
    // Member level L maps to card category 12 + L; with no level the answer is null.
    return level >= 0 ? SPlayerFeatureWorld().LongestItemOfCategory(kMemberCardCategory0 + level) : nullptr;
}

int32_t SPlayerSigngup::GetMemberLevel() const
{
    if (g_host == nullptr)
        return -1;
    // Scans from the highest level down, so the best card held wins.
    for (int32_t level = kSignupMemberLevels - 1; level >= 0; --level)
        if (g_host->HasItemOfCategory(kMemberCardCategory0 + level) != 0)
            return level;
    return -1;
}

int32_t SPlayerSigngup::IsGainsCoolDown(int32_t level) const
{
    // Negative levels have no task value either: treated like levels above 2.
    if (level < 0 || level >= kSignupMemberLevels || !InGame())
        return 1;
    const int32_t coolDown = GiftCoolDown();
    // A cool-down of 0 or below, including -1 without a host, keeps every level cooling.
    if (coolDown <= 0)
        return 1;
    const uint32_t last = TaskValue(Owner, kSignupMemberTaskVal0 + level);
    // A last time of 0 means the gift was never taken, so it is not cooling.
    if (last == 0)
        return 0;
    // The player's own clock, unlike the tick's ready check; the sum is kept
    // in 64 bits so that a stamp near the top does not wrap into the past.
    const uint64_t now = static_cast<uint32_t>(plat::UnixTime());
    // For example, last 1000 with a cool-down of 3600 keeps cooling until local time 4600.
    return now < uint64_t{last} + static_cast<uint32_t>(coolDown) ? 1 : 0;
}

uint32_t SPlayerSigngup::GetGainsCoolDownTime(int32_t level) const
{
    if (level < 0 || level >= kSignupMemberLevels || !InGame())
        return 0;
    // Seconds since the last gift by server time, clamped at 0; a never-taken gift (0) gives the
    // whole stamp.
    const int64_t elapsed = int64_t{GetTime()} - TaskValue(Owner, kSignupMemberTaskVal0 + level);
    return elapsed < 0 ? 0 : static_cast<uint32_t>(elapsed);
}

int32_t SPlayerSigngup::CanReceive(int32_t level, int32_t show) const
{
    if (level < 0 || level >= kSignupMemberLevels || !InGame())
        return 0;
    if (IsGainsCoolDown(level) == 0)
        return level == GetMemberLevel() ? 1 : 0;
    if (show != 0)
        SSysMessageId(kStrMemberGiftCoolDown, 0);
    return 0;
}

void SPlayerSigngup::OnSignupSuc() { SRaiseLuaEvent("OnPlayerEvent", "OnSignupSuc"); }

int32_t SPlayerSigngup::ReqSignup()
{
    if (CanSignup() == 0)
        return 0;
    SRpcMsg msg;
    return msg.Begin("ReqSignup") != 0 ? msg.Send() : 0;
}

int32_t SPlayerSigngup::ReqSignupData(int32_t month)
{
    // Asking for the month already held or already asked for sends nothing.
    if (month < 1 || month > 12 || month == DataMonth)
        return 0;
    SRpcMsg msg;
    if (msg.Begin("ReqSignData") == 0 || msg.Args().PutUInt(static_cast<uint32_t>(month)) == 0)
        return 0;
    // The month counts as asked for as soon as the request is out, so a
    // second ask before the answer sends nothing either.
    const int32_t sent = msg.Send();
    if (sent != 0)
        DataMonth = month;
    return sent;
}

int32_t SPlayerSigngup::ReqReceive(int32_t level)
{
    // Levels above 2 are refused before CanReceive is consulted.
    if (level > 2 || CanReceive(level, 0) == 0)
        return 0;
    SRpcMsg msg;
    if (msg.Begin("ReqReceive") == 0 || msg.Args().PutInt(level) == 0)
        return 0;
    return msg.Send();
}

bool SPlayerSigngup::OnSignupData(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < kSignupDataHeader)
        return false;
    // Header layout: bytes 2..5 hold the month, byte 6 is set when the data is the player's own
    // and byte 7 is set right after a successful sign-up. The server's month replaces whatever
    // ReqSignupData stored.
    DataMonth = static_cast<int32_t>(LoadLe32(data + 2));
    SignupTimes.clear();
    // Times are 4-byte little-endian values after the header, up to kSignupMaxTimes; the first 0
    // ends the list.
    for (uint64_t at = kSignupDataHeader; at + 4 <= length && SignupTimes.size() < kSignupMaxTimes; at += 4) {
        const int32_t t = static_cast<int32_t>(LoadLe32(data + at));
        if (t == 0)
            break;
        SignupTimes.push_back(t);
    }
    if (data[6] != 0) {
        // The count and the last sign-up come from the list only for the player's own data; an
        // empty list leaves LastSignupTime as it was.
        SignupCount = static_cast<int32_t>(SignupTimes.size());
        if (!SignupTimes.empty())
            LastSignupTime = SignupTimes.back();
        if (data[7] != 0)
            SRaiseLuaEvent("OnPlayerEvent", "OnSignupSuc");
        else if (CanSignup() != 0)
            SRaiseLuaEvent("OnPlayerEvent", "OnSignupAve");
    }
    SRaiseLuaEvent("OnPlayerEvent", "OnSignupMonthData", {static_cast<uint32_t>(DataMonth)});
    return true;
}

bool SPlayerSigngup::IsMemberGiftReady() const
{
    if (!InGame())
        return false;
    const uint64_t now = GetTime();
    // Without a host the cool-down -1 becomes 4294967295 here, so no level turns ready; this check
    // uses the server stamp, unlike IsGainsCoolDown.
    const uint32_t coolDown = static_cast<uint32_t>(GiftCoolDown());
    for (int32_t level = 0; level < kSignupMemberLevels; ++level) {
        const uint32_t last = TaskValue(Owner, kSignupMemberTaskVal0 + level);
        // Unsigned like the stamps; summed in 64 bits so it cannot wrap.
        if (last != 0 && now >= uint64_t{last} + coolDown)
            return true;
    }
    return false;
}

void SPlayerSigngup::Tick()
{
    const int32_t open = CanSignup();
    // Raised on every tick while sign-up is open, not only when the state changes.
    if (open != 0)
        SRaiseLuaEvent("OnPlayerEvent", "OnSignupAve");
    // The reminder icon is set only when the open state changes.
    if (open != DayOpenState) {
        DayOpenState = open;
        if (g_host != nullptr)
            g_host->SetReminder(kSignupReminderIcon, open != 0, -1);
    }
    const int32_t ready = IsMemberGiftReady() ? 1 : 0;
    // Fires on a change in either direction, into or out of ready.
    if (ready != MemGiftState) {
        SRaiseLuaEvent("OnPlayerEvent", "OnNotifyMemGift");
        MemGiftState = ready;
    }
}

bool SApplySignupMsg(const uint8_t* data, uint32_t length)
{
    SPlayer* me = SGetMe();
    // Only sub-id 0 is decoded; false when there is no local player, the message is too short or
    // the decoder rejects it.
    return me != nullptr && data != nullptr && length >= 2 && data[1] == 0 && me->m_Signup.OnSignupData(data, length);
}
