/*
 * Keeps the local player's recharge ranking, its history and the cost ranking, decoded from
 * ranking-module messages, and answers reward queries from the recharge-rank config tables.
 * SApplyRechargeRankMsg picks a decoder by sub-id. Each decoder clears its list, copies only whole
 * records and then raises a Lua event, so scripts can read the lists through the indexed getters.
 * The request methods send a named RPC with no arguments. The reward getters go through AwardRow,
 * which turns kind 0 into today's weekday kind before it looks up the row for a rank.
 */
#include "player/recharge_rank.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>

#include "base/byte_order.h"
#include "base/file_utils.h"
#include "config/cfg_family.h"
#include "config/cfg_list.h"
#include "config/rank_tables.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "player/player_set.h"

namespace {

// Columns of a ranking table.
enum : int32_t {
    kColAwardDesc = 1,
    kColAwardItem0 = 2,
    kColAwardItemCnt0 = 6,
    kColAwardItemEffect0 = 14,
    kColBackIcon = 18,
    kColBackCfg0 = 19,
    kColBackCfg1 = 20,
};

// Sends an argument-less RPC by name; 0 when the message cannot be started, otherwise whatever
// Send reports.
int32_t SendPlain(const char* name)
{
    SRpcMsg msg;
    if (msg.Begin(name) == 0)
        return 0;
    return msg.Send();
}

// Kind 0 becomes today's weekday kind, for example 3 on a Wednesday; any other kind passes through
// unchecked.
int32_t ResolveKind(int32_t kind) { return kind == 0 ? SPlayerRechargeRank::GetTodayKind() : kind; }

// Fills row with the reward row for rank in the resolved kind's table; false when there is none,
// and each award getter then answers its empty value.
bool AwardRow(int32_t rank, int32_t kind, SCfgRow* row)
{
    return SGetRechargeRankRow(ResolveKind(kind), SGetClientCfgList().m_rechargeRanks, row, rank);
}

// A text cell; "" when the cell is no text (an integer column answers "").
std::string TextCell(const SCfgRow& row, int32_t column) { return SCfgRow::GetStr(column, row); }

// True only while Init has set an owner index and a local player exists.
bool InGame(int32_t owner) { return owner >= 0 && SGetMe() != nullptr; }

} // namespace

// Sunday (tm_wday 0) maps to 7, so Monday..Sunday read 1..7 and match the table kinds; a time that
// localtime_r cannot convert also answers 7.
int32_t SLocalWeekdayMon1(int64_t unixTime)
{
    const time_t t = static_cast<time_t>(unixTime);
    struct tm local = {};
    if (localtime_r(&t, &local) == nullptr)
        return 7;
    return local.tm_wday == 0 ? 7 : local.tm_wday;
}

int32_t SPlayerRechargeRank::GetTodayKind() { return SLocalWeekdayMon1(SSvrUnixTimeStamp()); }

int32_t SPlayerRechargeRank::ReqSrhSelfRank() { return SendPlain("SrhSRR"); }
int32_t SPlayerRechargeRank::ReqSrhHistoryInfo() { return SendPlain("SrhRHI"); }
int32_t SPlayerRechargeRank::ReqGainAward() { return SendPlain("GainRA"); }
// Unlike the other requests, the cost ranking is asked for only in game; otherwise this returns 0
// and sends nothing.
int32_t SPlayerRechargeRank::ReqSrhCostRank() { return InGame(Owner) ? SendPlain("SrhSCR") : 0; }

void SPlayerRechargeRank::OnRefRechargeRank(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < kRechargeRankHeader)
        return;
    // Header layout: byte 2 is the record count, and bytes 3..6 and 7..10 are two little-endian
    // values passed to Lua unchanged; records start at byte 11.
    const uint32_t count = data[2];
    const int32_t first = static_cast<int32_t>(LoadLe32(data + 3));
    const int32_t second = static_cast<int32_t>(LoadLe32(data + 7));
    RankList.clear();
    for (uint32_t i = 0; i < count; ++i) {
        // Offsets are computed in 64 bits so a large count cannot wrap; for example, count 3 with
        // length 27 reads records at 11 and 19, then stops because 27 + 8 > 27.
        const uint64_t at = kRechargeRankHeader + uint64_t{kRechargeRankRecord} * i;
        if (at + kRechargeRankRecord > length)
            break;
        SRechargeRankInfo info;
        info.Rank = static_cast<int32_t>(LoadLe32(data + at));
        info.RechargeVal = static_cast<int32_t>(LoadLe32(data + at + 4));
        RankList.push_back(info);
    }
    SRaiseLuaEvent("OnPlayerEvent", "OnRefRechargeRank", {first, second});
}

void SPlayerRechargeRank::OnRefRechargeRankHistory(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < kRechargeHistoryHeader)
        return;
    const uint32_t count = data[2];
    HistoryList.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = kRechargeHistoryHeader + uint64_t{kRechargeHistoryRecord} * i;
        if (at + kRechargeHistoryRecord > length)
            break;
        SRechargeRankHistoryInfo info;
        info.SelfRank = static_cast<int32_t>(LoadLe32(data + at));
        // The wire day is a signed 32-bit Unix time widened to time_t.
        const time_t day = static_cast<int32_t>(LoadLe32(data + at + 4));
        info.GainVoucher = static_cast<int32_t>(LoadLe32(data + at + 8));
        struct tm local = {};
        // If the time cannot be converted, month, day and RankCfgId stay 0, but the record is
        // still kept.
        if (localtime_r(&day, &local) != nullptr) {
            info.HistoryMonth = local.tm_mon + 1;
            info.HistoryDay = local.tm_mday;
            // Uses the same Monday=1..Sunday=7 mapping as SLocalWeekdayMon1, so RankCfgId names
            // the table kind of that day.
            info.RankCfgId = static_cast<uint32_t>(local.tm_wday == 0 ? 7 : local.tm_wday);
        }
        HistoryList.push_back(info);
    }
    SRaiseLuaEvent("OnPlayerEvent", "OnRefRechargeRankHistory");
}

void SPlayerRechargeRank::OnRefCostRank(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < kCostRankHeader)
        return;
    const uint32_t count = data[2];
    // Bytes 3..6 carry a value forwarded to Lua; 58-byte records start at byte 7.
    const uint32_t value = LoadLe32(data + 3);
    CostRankList.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = kCostRankHeader + uint64_t{kCostRankRecord} * i;
        if (at + kCostRankRecord > length)
            break;
        SCostRankInfo info;
        // Record layout: rank at 0, a 17-byte role name at 4, a 33-byte server name at 21 and the
        // purchase at 54; the integers are little-endian.
        info.RoleRank = LoadLe32(data + at);
        // The wire fields may fill their whole width without a NUL: copy at
        // most one byte less and end the text ourselves.
        std::memcpy(info.RoleName, data + at + 4, kCostRankRoleNameSize - 1);
        info.RoleName[kCostRankRoleNameSize - 1] = '\0';
        std::memcpy(info.SvrName, data + at + 21, kCostRankSvrNameSize - 1);
        info.SvrName[kCostRankSvrNameSize - 1] = '\0';
        info.Purchase = LoadLe32(data + at + 54);
        CostRankList.push_back(info);
    }
    SRaiseLuaEvent("OnPlayerEvent", "OnRefCostRank", {value});
}

const SRechargeRankInfo* SPlayerRechargeRank::GetSearchInfoByIdx(int32_t i) const
{
    // A negative or out-of-range index answers null; the pointer is good only until the next
    // decode clears this list.
    return i >= 0 && static_cast<size_t>(i) < RankList.size() ? &RankList[static_cast<size_t>(i)] : nullptr;
}

const SRechargeRankHistoryInfo* SPlayerRechargeRank::GetSearchHistoryInfoByIdx(int32_t i) const
{
    return i >= 0 && static_cast<size_t>(i) < HistoryList.size() ? &HistoryList[static_cast<size_t>(i)] : nullptr;
}

const SCostRankInfo* SPlayerRechargeRank::GetSearchCostRankInfoByIdx(int32_t i) const
{
    return i >= 0 && static_cast<size_t>(i) < CostRankList.size() ? &CostRankList[static_cast<size_t>(i)] : nullptr;
}

int32_t SPlayerRechargeRank::GetTotalAwardNum(int32_t kind) const
{
    // Kinds outside 1..kRechargeRankKinds answer 0 without reading the table; the slot index is
    // kind - 1, computed in 64 bits.
    if (kind < 1 || kind > kRechargeRankKinds)
        return 0;
    return SCfgGetRowCount(
        SCfgSlotTable(SGetClientCfgList().m_rechargeRanks.slot, kRechargeRankKinds, int64_t{kind} - 1));
}

std::string SPlayerRechargeRank::GetAwardDesc(int32_t rank, int32_t kind) const
{
    SCfgRow row;
    return AwardRow(rank, kind, &row) ? TextCell(row, kColAwardDesc) : std::string();
}

bool SPlayerRechargeRank::GetAwardItem(int32_t rank, int32_t n, int32_t kind, SRechargeAwardItem* out) const
{
    SCfgRow row;
    // n picks one of the four award slots: the item text is in column 2 + n, its count in column 6
    // + n and its effect flag in column 14 + n.
    if (out == nullptr || n < 0 || n >= kRechargeRankAwardItems || !AwardRow(rank, kind, &row))
        return false;
    // The item is written as its four kind numbers; an empty cell or one
    // that does not read as four numbers has no item.
    const std::string text = TextCell(row, kColAwardItem0 + n);
    int32_t keys[4] = {};
    if (SParseIntQuad(text.c_str(), keys) != 1)
        return false;
    std::copy(std::begin(keys), std::end(keys), std::begin(out->Keys));
    out->Count = SCfgRow::GetInt(kColAwardItemCnt0 + n, row);
    return true;
}

SItem* SPlayerRechargeRank::GetAwardItem(int32_t rank, int32_t n, int32_t kind) const
{
    SRechargeAwardItem award;
    if (!GetAwardItem(rank, n, kind, &award))
        return nullptr;
    // The description item is built from the four parsed keys and the row's count for that slot.
    return SPlayerFeatureWorld().GetDescItem(award.Keys, award.Count, 0);
}

int32_t SPlayerRechargeRank::IsAwardItemEffect(int32_t rank, int32_t n, int32_t kind) const
{
    SCfgRow row;
    if (n < 0 || n >= kRechargeRankAwardItems || !AwardRow(rank, kind, &row))
        return 0;
    // Returns the slot's effect cell as stored; 0 when n is out of range or the row is missing.
    return SCfgRow::GetInt(kColAwardItemEffect0 + n, row);
}

std::string SPlayerRechargeRank::GetCouponsIcon(int32_t rank, int32_t kind) const
{
    SCfgRow row;
    return AwardRow(rank, kind, &row) ? TextCell(row, kColBackIcon) : std::string();
}

int32_t SPlayerRechargeRank::GetCouponsVoucherPro(int32_t rank, int32_t kind) const
{
    SCfgRow row;
    if (!AwardRow(rank, kind, &row))
        return 0;
    // Missing cells read -1. Worked in 64 bits: the table's values and the
    // rank may be anything; the result wraps like the server's 32-bit sum.
    const int64_t base = SCfgRow::GetInt(kColBackCfg0, row);
    const int64_t step = SCfgRow::GetInt(kColBackCfg1, row);
    // Worked example: base 100, step 10 and rank 3 give 100 - 10 * 2 = 80; rank 1 always gives
    // base.
    const int64_t value = base - step * (int64_t{rank} - 1);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

void SApplyRechargeRankMsg(const uint8_t* data, uint32_t length)
{
    SPlayer* me = SGetMe();
    if (me == nullptr || data == nullptr || length < 2)
        return;
    // Byte 1 is the sub-id, which is why at least two bytes are required; only 5, 6 and 7 are
    // handled here.
    switch (data[1]) {
    case 5: me->m_RechargeRank.OnRefRechargeRank(data, length); break;
    case 6: me->m_RechargeRank.OnRefRechargeRankHistory(data, length); break;
    case 7: me->m_RechargeRank.OnRefCostRank(data, length); break;
    default: break;
    }
}
