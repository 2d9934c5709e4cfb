#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/client_modules.h"

// The ranking module: the server's ranking lists one page at a time
// (server message 132), a cache of recent pages by score type, the instance
// clear times, first kills and activity rankings; published to the scripts
// as the global RankMgr. The lists and their columns come from the rank
// list table; each raw row is turned into seven display texts by the column
// definitions and the string table. Everything runs on the thread that
// ticks the client core.

// ---------------------------------------------------------------- messages

inline constexpr uint8_t kMsgRanking = 132;
enum : uint8_t {
    kRkSubPage = 0,
    kRkSubInstTime = 1,
    kRkSubPoint = 2,
    kRkSubFirstKill = 3,
    kRkSubSelfRow = 4,
    kRkSubRechargeRank = 5,
    kRkSubRechargeHistory = 6,
    kRkSubCostRank = 7,
    kRkSubActRank = 8,
};
inline constexpr uint32_t kRkPageHeadLen = 16;
inline constexpr uint32_t kRkSelfRowMsgLen = 69;
inline constexpr uint32_t kRkInstMsgLen = 134;
inline constexpr uint32_t kRkPointMsgLen = 7;
inline constexpr uint32_t kRkActHeadLen = 9;
inline constexpr uint32_t kRkRawRowLen = 56;
inline constexpr uint32_t kRkActEntryLen = 28;
inline constexpr int32_t kRkPageRows = 30;
inline constexpr int32_t kRkColumns = 7;
inline constexpr int32_t kRkColText = 256;     // 255 characters and a NUL
inline constexpr int32_t kRkCachePageRows = 10;  // rows of a page the scripts show
inline constexpr int32_t kRkInstMembers = 5;
inline constexpr int32_t kRkInstNameSize = 20;

// String ids the module shows.
inline constexpr int32_t kStrFirstKillDate = 2218;
inline constexpr int32_t kStrRankKind0 = 890;     // kind-1 columns: 890 + value, value 0..4
inline constexpr int32_t kStrRankZero = 895;
inline constexpr int32_t kStrRankUp = 2141;
inline constexpr int32_t kStrRankDown = 2142;
inline constexpr int32_t kRkResultNoCache = 1;    // result code of OnNotifyEnable without a page

// ---------------------------------------------------------------- records (script types)

// One display row: seven column texts.
struct SRkLsRecord {
    char Cols[kRkColumns][kRkColText] = {};
    // Column c (0..6); null otherwise.
    const char* GetColInfo(int32_t c) const;
    void Clear();
};

struct SInstPlayerInfo {
    char Name[kRkInstNameSize] = {};
    uint32_t IsCaptain = 0;
};

// An instance-time or first-kill record (148 bytes as the server lays it
// out after the key).
struct SClientInstRkLsdata {
    int32_t MemNum = 0;
    uint32_t OpTime = 0;  // a first kill's is a Unix time
    char FormatStr[kRkInstNameSize] = {};
    SInstPlayerInfo PlayerInfo[kRkInstMembers];
    // Member i (0..4); null otherwise.
    SInstPlayerInfo* GetInfo(int32_t i);
};

struct SActRkClientInfo {
    uint8_t Prof = 0;
    uint8_t Unused = 0;
    uint16_t CurRank = 0;
    uint32_t CostTime = 0;
    char Name[kRkInstNameSize] = {};
};

using SRkRawRow = std::array<uint8_t, kRkRawRowLen>;

// A page kept under its score type.
struct SRkCachedPage {
    uint16_t stamp = 0;
    int16_t list = 0;
    uint8_t layout = 0;
    uint8_t count = 0;
    std::array<SRkRawRow, kRkPageRows> rows{};
    SRkRawRow own{};
};

struct SRkActCache {
    int32_t stamp = 0;
    std::vector<SActRkClientInfo> entries;
};

// The instance key of (a, b): a shifted left by 16 bits, OR b's low 16 bits.
inline uint32_t SRkInstKey(uint32_t a, int32_t b)
{
    return (a << 16) | (static_cast<uint32_t>(b) & 0xFFFFu);
}

// ---------------------------------------------------------------- module

class SClientRankingMgr final : public IClientLogicModule {
public:
    SClientRankingMgr();
    ~SClientRankingMgr() override;
    SClientRankingMgr(const SClientRankingMgr&) = delete;
    SClientRankingMgr& operator=(const SClientRankingMgr&) = delete;

    // Publishes the module as RankMgr, builds the list order and clears the
    // page, the own row and the caches; false without a core or script
    // environment, or when publishing failed.
    bool Init() override;
    // Empties the list order, the page cache and both instance caches.
    void Shutdown() override;
    // Empties the first-kill and page caches.
    void Reset() override;
    // Message 132 by its sub-id. 1 when applied; 0 for another id, an
    // unknown sub-id or a message that does not hold what it announces
    // (rejected whole: nothing changes, no event).
    int OnMessage(const uint8_t* data, uint32_t length) override;

    // ---- list descriptions (list numbers from 1)
    int32_t GetRkLsNum() const { return static_cast<int32_t>(m_order.size()); }
    uint32_t GetRkLsID(int32_t i) const;
    const char* GetRkLsName(int32_t list) const;
    const char* GetRkLsDesc(int32_t list) const;
    int32_t GetRkLsType(int32_t list) const;
    int32_t GetRkLsGroupId(int32_t list) const;
    int32_t GetRkLsColCnt(int32_t list) const;
    int32_t GetRkLsLabelCnt(int32_t list) const;
    int32_t GetShowType(int32_t list) const;
    const char* GetRkLsColDesc(int32_t list, int32_t col) const;
    int32_t GetRkLsColWidth(int32_t list, int32_t col) const;
    const char* GetRkLsLabelDesc(int32_t list, int32_t label) const;
    int32_t GetColCtrlType(int32_t list, int32_t col) const;
    int32_t GetScoreType(int32_t list, int32_t label) const;
    uint32_t IsShowEffect(int32_t list, int32_t label) const;

    // ---- the page
    SRkLsRecord* GetRkLsRecord(int32_t list, int32_t i);
    uint32_t HaveCacheRkLsPageData(int32_t list, int32_t label = -1, int32_t page = 1) const;
    const SRkLsRecord& GetOwnRecord() const { return m_own; }
    int32_t GetCurList() const { return m_curList; }
    int32_t GetCurCount() const { return m_curCount; }

    // ---- requests (1 when sent)
    int32_t ReqRkLs(int32_t list, int32_t label = -1);
    int32_t ReqRkLsInst(int32_t key, int32_t n);
    int32_t ReqSrhActRk(int32_t mapId);
    int32_t ReqInstTime(uint32_t a, int32_t b);
    int32_t ReqFirstKill(uint32_t a, int32_t b);
    void ReqApplyLeague(int32_t a, int32_t b) { (void)a, (void)b; }

    // ---- other operations
    void OnNotifyEnable(int32_t scoreType, int32_t label);
    void OnNotifyFirstKill();
    void OnNotifyInstTime();
    void ClearInstRank(int32_t scoreType) { m_pages.erase(scoreType); }
    void ClearAllInst();
    SClientInstRkLsdata* GetFirstKillData(uint32_t a, int32_t b);
    int32_t GetActRkInfoCnt(int32_t mapId) const;
    SActRkClientInfo* GetActRkInfoByIdx(int32_t mapId, int32_t i);
    int32_t GetActCount() const;
    int32_t GetActMapIDByIdx(int32_t i) const;
    const char* GetActName(int32_t i) const;
    uint32_t IsActEnableByMapID(int32_t mapId) const;
    const char* GetActAwardTitle(int32_t mapId, int32_t n) const;

    // Formats one 56-byte raw row of list `list` with row layout `layout`
    // and label `label` into `out`.
    static void FormatRow(const uint8_t* raw, int32_t list, int32_t layout, int32_t label, SRkLsRecord* out);

    // The cached page of a score type, null when none.
    const SRkCachedPage* FindCachedPage(int32_t scoreType) const;

private:
    int OnPage(const uint8_t* data, uint32_t length);
    int OnSelfRow(const uint8_t* data, uint32_t length);
    int OnInstRecord(const uint8_t* data, uint32_t length, bool firstKill);
    int OnPoint(const uint8_t* data, uint32_t length);
    int OnRecharge(const uint8_t* data, uint32_t length);
    int OnActRank(const uint8_t* data, uint32_t length);
    void BuildOrder();
    // The list is a valid number, its caching flag is set and the score
    // type is not 0.
    static bool Cacheable(int32_t list, int32_t scoreType);

    std::vector<std::pair<int32_t, int32_t>> m_order;  // (list number, order value)
    int32_t m_curList = 0;
    int32_t m_curCount = 0;
    std::unique_ptr<SRkLsRecord[]> m_page;
    SRkLsRecord m_own;
    std::map<int32_t, SRkCachedPage> m_pages;
    std::map<uint32_t, SClientInstRkLsdata> m_firstKills;
    std::map<uint32_t, SClientInstRkLsdata> m_instTimes;
    std::map<int32_t, SRkActCache> m_acts;
};

// The module while one exists, else null.
SClientRankingMgr* SGetRankingMgr();
std::unique_ptr<IClientLogicModule> SMakeRankingMgr();
