#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The recharge and cost rankings of the local player: the three lists the
// ranking module passes on (message 132, sub-ids 5, 6 and 7) and the reward
// rows of the eight ranking tables (kinds 1-7: Monday to Sunday, kind 8: the
// cost ranking). A kind of 0 stands for today's kind, the weekday of the
// server time in local time.

inline constexpr int32_t kRechargeRankCostKind = 8;
inline constexpr int32_t kRechargeRankAwardItems = 4;
inline constexpr uint32_t kRechargeRankHeader = 11;     // sub-id 5
inline constexpr uint32_t kRechargeRankRecord = 8;
inline constexpr uint32_t kRechargeHistoryHeader = 3;   // sub-id 6
inline constexpr uint32_t kRechargeHistoryRecord = 12;
inline constexpr uint32_t kCostRankHeader = 7;          // sub-id 7
inline constexpr uint32_t kCostRankRecord = 58;
inline constexpr int32_t kCostRankRoleNameSize = 17;
inline constexpr int32_t kCostRankSvrNameSize = 33;

struct SRechargeRankInfo {
    int32_t Rank = 0;
    int32_t RechargeVal = 0;
};

struct SRechargeRankHistoryInfo {
    int32_t SelfRank = 0;
    int32_t HistoryMonth = 0;
    int32_t HistoryDay = 0;
    int32_t GainVoucher = 0;
    uint32_t RankCfgId = 0;
};

struct SCostRankInfo {
    uint32_t RoleRank = 0;
    char RoleName[kCostRankRoleNameSize] = {};
    char SvrName[kCostRankSvrNameSize] = {};
    uint32_t Purchase = 0;
};

// An award item of a reward row: the item's kind {general, detail,
// particular, level}, written in its cell as "%d,%d,%d,%d", and its count.
struct SRechargeAwardItem {
    int32_t Keys[4] = {0, 0, 0, 0};
    int32_t Count = 0;
};

// The local weekday of a Unix time, Monday = 1 ... Sunday = 7.
int32_t SLocalWeekdayMon1(int64_t unixTime);

class SItem;

class SPlayerRechargeRank {
public:
    int32_t Owner = -1;
    std::vector<SRechargeRankInfo> RankList;
    std::vector<SRechargeRankHistoryInfo> HistoryList;
    std::vector<SCostRankInfo> CostRankList;

    void Init(int32_t owner) { Owner = owner; }
    void Clear() { Owner = -1; }

    // Requests; 1 when sent.
    int32_t ReqSrhSelfRank();
    int32_t ReqSrhHistoryInfo();
    int32_t ReqGainAward();
    int32_t ReqSrhCostRank();

    // The whole messages (byte 0 id, byte 1 sub-id). A message shorter than
    // its header is ignored; records past its end are not read.
    void OnRefRechargeRank(const uint8_t* data, uint32_t length);
    void OnRefRechargeRankHistory(const uint8_t* data, uint32_t length);
    void OnRefCostRank(const uint8_t* data, uint32_t length);

    int32_t GetSearchInfoNum() const { return static_cast<int32_t>(RankList.size()); }
    const SRechargeRankInfo* GetSearchInfoByIdx(int32_t i) const;
    int32_t GetSearchHistoryInfoNum() const { return static_cast<int32_t>(HistoryList.size()); }
    const SRechargeRankHistoryInfo* GetSearchHistoryInfoByIdx(int32_t i) const;
    int32_t GetSearchCostRankInfoNum() const { return static_cast<int32_t>(CostRankList.size()); }
    const SCostRankInfo* GetSearchCostRankInfoByIdx(int32_t i) const;

    // Today's kind, 1..7.
    static int32_t GetTodayKind();
    int32_t GetTotalAwardNum(int32_t kind = 0) const;
    int32_t GetTotalCostAwardNum() const { return GetTotalAwardNum(kRechargeRankCostKind); }
    std::string GetAwardDesc(int32_t rank, int32_t kind = 0) const;
    std::string GetCostAwardDesc(int32_t rank) const { return GetAwardDesc(rank, kRechargeRankCostKind); }
    // False without a row or an item in that cell.
    bool GetAwardItem(int32_t rank, int32_t n, int32_t kind, SRechargeAwardItem* out) const;
    bool GetCostAwardItem(int32_t rank, int32_t n, SRechargeAwardItem* out) const
    {
        return GetAwardItem(rank, n, kRechargeRankCostKind, out);
    }
    // The award as a description item with its count; null as above.
    SItem* GetAwardItem(int32_t rank, int32_t n, int32_t kind = 0) const;
    SItem* GetCostAwardItem(int32_t rank, int32_t n) const { return GetAwardItem(rank, n, kRechargeRankCostKind); }
    int32_t IsAwardItemEffect(int32_t rank, int32_t n, int32_t kind = 0) const;
    int32_t IsCostAwardItemEffect(int32_t rank, int32_t n) const
    {
        return IsAwardItemEffect(rank, n, kRechargeRankCostKind);
    }
    std::string GetCouponsIcon(int32_t rank, int32_t kind = 0) const;
    std::string GetCostCouponsIcon(int32_t rank) const { return GetCouponsIcon(rank, kRechargeRankCostKind); }
    int32_t GetCouponsVoucherPro(int32_t rank, int32_t kind = 0) const;
    int32_t GetCostCouponsVoucherPro(int32_t rank) const
    {
        return GetCouponsVoucherPro(rank, kRechargeRankCostKind);
    }
};

// Routes message 132 (sub-ids 5, 6, 7) to the local player when it is in
// the game; other sub-ids are left to the ranking module.
void SApplyRechargeRankMsg(const uint8_t* data, uint32_t length);
