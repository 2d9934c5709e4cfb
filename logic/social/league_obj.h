#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

// The client's copy of the local player's league: names, the 21 league
// attributes, taxes, bulletin and declaration, the five positions with their
// powers, skill levels, the skill pairs read by skill learning, the war
// admission limits and the lists the server sends on request. Filled by the
// league module (message 134); every change reaches the scripts through the
// event table OnLeagueEnv.

inline constexpr uint32_t kLgMsgId = 134;
inline constexpr uint32_t kLgNameBytes = 17;      // league and player names: 16 characters
inline constexpr uint32_t kLgTextBytes = 256;     // bulletin, declaration
inline constexpr uint32_t kLgPosNameBytes = 9;    // position names: 8 characters
inline constexpr int32_t kLgAttrCount = 21;
inline constexpr int32_t kLgTaxCount = 4;
inline constexpr int32_t kLgPositions = 5;
inline constexpr int32_t kLgWarGroups = 8;
inline constexpr int32_t kLgWarGroupRecords = 12;
// Sub-id 0 always carries bytes 2 to 152; a shorter message is dropped whole.
inline constexpr uint32_t kLgBaseFixedBytes = 153;
inline constexpr uint32_t kLgBaseHeadBytes = 158;  // with the skill count and pair-block length

// The attribute indices.
enum : int32_t {
    kLgAttrLevel = 0,
    kLgAttrMemCnt = 1,
    kLgAttrGold = 2,
    kLgAttrCoffers = 3,  // buildings 1 to 5: attributes 3 to 7
    kLgAttrShop = 4,
    kLgAttrHouse = 5,
    kLgAttrStore = 6,
    kLgAttrCollege = 7,
    kLgAttrState = 8,
    kLgAttrOnline = 9,
    kLgAttrProsperity = 10,
    kLgAttrPopularity = 11,
    kLgAttrResource = 12,
    kLgAttrCurBuild = 13,
    kLgAttrCurProgress = 14,
    kLgAttrDiscussExp = 15,
    kLgAttrCurDisSkill = 16,
    kLgAttrActiveLmt = 17,
    kLgAttrFreeLandA = 18,  // areas a, b, c: attributes 18 to 20
};

// League states (attribute 8).
enum : int32_t { kLgStateInvalid = -1, kLgStateApplying = 0, kLgStateCreated = 1 };

// Powers of a position: bit 2^(u+1) for the UI index u (0 to 10).
inline constexpr int32_t kLgUiPowerCount = 11;
inline constexpr uint32_t kLgDefaultPowers[kLgPositions] = {4094, 766, 14, 0, 0};

// A map of 16-bit ids to sets of 16-bit values, filled from a server block:
// u16 1, i32 count, then count pairs of u16 (key, value).
class SIdPairMap {
public:
    // Replaces the map from a block of `length` bytes; the bytes read, 0
    // when the block is not one (too short or of another kind; the map is
    // then left as it was). A count that does not fit leaves the map empty.
    uint32_t ParseMsg(const uint8_t* data, uint32_t length);
    void Clear() { m_map.clear(); }
    const std::map<uint16_t, std::set<uint16_t>>& Map() const { return m_map; }

private:
    std::map<uint16_t, std::set<uint16_t>> m_map;
};

// ---- the list records; the scripts read their fields as variables.

struct SLeagueSearchInfo {
    char Name[kLgNameBytes] = {};
    char LeaderName[kLgNameBytes] = {};
    int32_t Level = 0;
    int32_t MemCnt = 0;
    char Declaration[kLgTextBytes] = {};
};

struct SLeagueMemInfo {
    char Name[kLgNameBytes] = {};
    int32_t Position = 0;
    int32_t Level = 0;
    int32_t Prof = 0;
    int32_t CurContribute = 0;
    int32_t AllContribute = 0;
    char OnlineState[10] = {};
    uint32_t IsOnline = 0;
    int32_t LandId = 0;
    int32_t LandArea = 0;
};

struct SLeagueCoreMemInfo {
    char Name[kLgNameBytes] = {};
    int32_t Level = 0;
    int32_t Position = 0;
    uint32_t bOnline = 0;
};

struct SLeagueQuitMemInfo {
    char Name[kLgNameBytes] = {};
    int32_t Level = 0;
    int32_t Prof = 0;
    char QuitTime[21] = {};
    char Reason[25] = {};
};

struct SLeagueApplyInInfo {
    int32_t ID = 0;
    char Name[kLgNameBytes] = {};
    int32_t Level = 0;
    int32_t Prof = 0;
    char Reason[25] = {};
    char StrTime[21] = {};
};

struct SLeagueApplyLandInfo {
    int32_t ID = 0;
    char Name[kLgNameBytes] = {};
    int32_t Level = 0;
    int32_t Position = 0;
    int32_t CurContribute = 0;
    int32_t AllContribute = 0;
    int32_t PrePosId = 0;
    int32_t PreLandArea = 0;
    int32_t PosId = 0;
    int32_t LandArea = 0;
};

struct SLeagueApplyLeaderInfo {
    int32_t ID = 0;
    char Name[kLgNameBytes] = {};
    int32_t Position = 0;
    int32_t CurContribute = 0;
    int32_t AllContribute = 0;
    uint32_t IsOnline = 0;
};

struct SLeagueLandAppPlyInfo {
    char Name[kLgNameBytes] = {};
};

struct SLeagueWarSignInfo {
    char LeagueName[kLgNameBytes] = {};
    int32_t CostLgMoney = 0;
    char SvrName[33] = {};
};

struct SLeagueWarRankInfo {
    int32_t LgRank = 0;
    char LgName[kLgNameBytes] = {};
    int32_t LgScore = 0;
    char SvrName[33] = {};
};

struct SLeagueTaskInfo {
    int32_t TaskId = 0;
    char TaskName[64] = {};
    int32_t CostMoney = 0;
    int32_t FinCntCur = 0;
    int32_t FinCntLmt = 0;
    int32_t State = 0;
    int32_t TotalFinCnt = 0;
};

struct SLeagueStatisticInfo {
    char Name[kLgNameBytes] = {};
    uint32_t BuildCnt = 0;
    uint32_t ProtectCnt = 0;
    uint32_t StoreGold = 0;
    uint32_t StoreIB = 0;
    uint32_t RaceCnt = 0;
};

struct SLeagueCourseInfo {
    char Time[21] = {};
    char Desc[51] = {};
};

struct SLeagueAgainstData {
    char GroupName[kLgNameBytes] = {};
    int32_t GroupScore = 0;
};

struct SLgWarAgainstResult {
    SLeagueAgainstData League0Data;
    SLeagueAgainstData League1Data;
    int8_t WinGroupIdx = -1;
};

struct SLeagueWarLimitInfo {
    int32_t MinPosition = 4;
    int32_t MinContribute = 0;
    int32_t MinLevel = 1;
};

// Filled on request by GetBuildInfoByIdx; the object holds one.
struct SLeagueBuildInfo {
    char Name[64] = {};
    int32_t Level = 0;
    int32_t ConsumeGold = 0;
    int32_t NeedProgress = 0;
    int32_t ConsumeProsperity = 0;
    int32_t ConsumePopularity = 0;
};

struct SLeaguePosition {
    char Name[kLgPosNameBytes] = {};
    uint32_t Power = 0;
};

class SItem;

class SLeagueObj {
public:
    SLeagueObj();

    // Zeroes the scalar state, sets the default position names and powers,
    // seeds the skill-level map; always true. The lists keep the room the
    // constructor reserved.
    bool Init();
    // Empties the maps and every list but the apply-leader list.
    void Reset();
    // Stores one attribute and raises its event; an index of 21 or more and
    // an unchanged value do nothing.
    void SetAttr(int32_t index, int32_t value);
    // Applies attribute 8 to the local player's membership, then
    // OnRefBaseInfo.
    void SyncLocalMembership();

    // ---- sub-ids of message 134 that fill the object (`msg` starts with
    // the id byte; `len` is the whole length)
    void OnMsgBaseInfo(const uint8_t* msg, uint32_t len);       // 0
    void OnMsgNames(const uint8_t* msg, uint32_t len);          // 1
    void OnMsgAttrs(const uint8_t* msg, uint32_t len);          // 2
    void OnMsgTaxes(const uint8_t* msg, uint32_t len);          // 3
    void OnMsgBulletin(const uint8_t* msg, uint32_t len);       // 4
    void OnMsgDeclaration(const uint8_t* msg, uint32_t len);    // 5
    void OnMsgName(const uint8_t* msg, uint32_t len);           // 6
    void OnMsgPosNames(const uint8_t* msg, uint32_t len);       // 7
    void OnMsgPosPower(const uint8_t* msg, uint32_t len);       // 8
    void OnMsgSkillLv(const uint8_t* msg, uint32_t len);        // 9
    void OnMsgSkillPairs(const uint8_t* msg, uint32_t len);     // 10
    void OnMsgApplyReply(const uint8_t* msg, uint32_t len);     // 13
    void OnMsgTaskList(const uint8_t* msg, uint32_t len);       // 15
    void OnMsgTaskSwap(const uint8_t* msg, uint32_t len);       // 16
    void OnMsgTaskFinCnt(const uint8_t* msg, uint32_t len);     // 17
    void OnMsgTaskState(const uint8_t* msg, uint32_t len);      // 18
    void OnMsgCanApplyLeader(const uint8_t* msg, uint32_t len); // 19
    void OnMsgSearchList(const uint8_t* msg, uint32_t len);     // 24
    void OnMsgMemList(const uint8_t* msg, uint32_t len);        // 25
    void OnMsgCoreMemList(const uint8_t* msg, uint32_t len);    // 26
    void OnMsgQuitMemList(const uint8_t* msg, uint32_t len);    // 27
    void OnMsgStatistics(const uint8_t* msg, uint32_t len);     // 28
    void OnMsgCourse(const uint8_t* msg, uint32_t len);         // 29
    void OnMsgApplyInList(const uint8_t* msg, uint32_t len);    // 30
    void OnMsgApplyLandList(const uint8_t* msg, uint32_t len);  // 31
    void OnMsgApplyLeaderList(const uint8_t* msg, uint32_t len); // 32
    void OnMsgLandApplicants(const uint8_t* msg, uint32_t len); // 33
    void OnMsgWarSignList(const uint8_t* msg, uint32_t len);    // 34
    void OnMsgWarRankList(const uint8_t* msg, uint32_t len);    // 35
    void OnMsgWarAgainst(const uint8_t* msg, uint32_t len);     // 36

    // ---- scalar queries
    const char* GetName() const { return m_name; }
    const char* GetLeaderName() const { return m_leaderName; }
    const char* GetBulletin() const { return m_bulletin; }
    const char* GetDeclaration() const { return m_declaration; }
    int32_t GetAttr(int32_t index) const;
    int32_t GetTax(int32_t index) const;
    int32_t GetLevel() const { return m_attrs[kLgAttrLevel]; }
    int32_t GetPrayMaxCnt() const { return m_attrs[kLgAttrLevel]; }
    int32_t GetMemCntCur() const { return m_attrs[kLgAttrMemCnt]; }
    int32_t GetMemCntOnline() const { return m_attrs[kLgAttrOnline]; }
    int32_t GetGold() const { return m_attrs[kLgAttrGold]; }
    int32_t GetPopularity() const { return m_attrs[kLgAttrPopularity]; }
    int32_t GetProsperity() const { return m_attrs[kLgAttrProsperity]; }
    int32_t GetResource() const { return m_attrs[kLgAttrResource]; }
    int32_t GetDiscussExp() const { return m_attrs[kLgAttrDiscussExp]; }
    int32_t GetCurBuild() const { return m_attrs[kLgAttrCurBuild]; }
    int32_t GetCurProgress() const { return m_attrs[kLgAttrCurProgress]; }
    int32_t GetCurDisSkill() const { return m_attrs[kLgAttrCurDisSkill]; }
    int32_t GetActiveLmtCnt() const { return m_attrs[kLgAttrActiveLmt]; }
    int32_t GetState() const { return m_attrs[kLgAttrState]; }
    // Building 0 is the league level, buildings 1 to 5 attributes 3 to 7;
    // 0 for any other building.
    int32_t GetLeagueBuildLv(int32_t building) const;
    int32_t GetFreeLandCnt() const;
    int32_t GetFreeLandCntByArea(int32_t area) const;
    // An empty text for a position outside 0 to 4.
    const char* GetPositionName(int32_t position) const;
    uint32_t GetPositionPower(int32_t position) const;
    int32_t GetSkillLv(uint32_t skillId) const;
    int32_t GetSkillLvLmt(uint32_t skillId) const { return GetSkillLv(skillId); }
    const std::map<uint32_t, int32_t>& GetSkillLevels() const { return m_skillLevels; }
    // The power bit of a UI index (0 for -1 and anything beyond 10).
    static uint32_t UiPowerBit(int32_t uiPower);
    uint32_t HavePowerByUI(int32_t position, int32_t uiPower) const;
    SLeagueWarLimitInfo* GetWarLimintInfo() { return &m_warLimit; }
    int32_t CanApplyLeader() const { return m_mayApplyLeader; }
    int32_t IsAppliedLeader() const { return m_appliedLeader; }
    const SIdPairMap& GetSkillPairs() const { return m_skillPairs; }

    // ---- figures from the configuration tables (league level and building
    // levels as the attributes hold them; a level without a row gives 0)
    int32_t GetGoldLimit() const;
    int32_t GetResourceLimit() const;
    int32_t GetMemLimit() const;
    int32_t GetMemCntLmt() const { return GetMemLimit(); }
    int32_t GetMedicinalRef() const;
    int32_t GetExchangeCntLmt() const;
    int32_t GetDiscuss() const;
    int32_t GetBaseMaintainGold() const;
    int32_t GetNormalMaintainGold() const;
    int32_t GetExchangeNeedContribute() const;
    int32_t GetBuildNum() const { return 6; }
    // The object's one build record refilled for building 0 to 5; null
    // for any other building.
    SLeagueBuildInfo* GetBuildInfoByIdx(int32_t building);
    int32_t GetExchangeItemCnt() const { return 5; }
    SItem* GetExchangeItemByIdx(int32_t index);
    int32_t GetWarAwardItemCnt() const { return 8; }
    SItem* GetWarAwardItem(int32_t index);

    // ---- lists: a count and a record by index (null outside the list)
    int32_t GetSearchInfoNum() const { return Count(m_search); }
    SLeagueSearchInfo* GetSearchInfoByIdx(int32_t i) { return At(m_search, i); }
    int32_t GetSearchMemInfoNum() const { return Count(m_members); }
    SLeagueMemInfo* GetSearchMemInfoByIdx(int32_t i) { return At(m_members, i); }
    int32_t GetSearchCoreMemInfoNum() const { return Count(m_coreMembers); }
    SLeagueCoreMemInfo* GetSearchCoreMemInfoByIdx(int32_t i) { return At(m_coreMembers, i); }
    int32_t GetSearchQuitMemInfoNum() const { return Count(m_quitMembers); }
    SLeagueQuitMemInfo* GetSearchQuitMemInfoByIdx(int32_t i) { return At(m_quitMembers, i); }
    int32_t GetApplyInInfoNum() const { return Count(m_applyIn); }
    SLeagueApplyInInfo* GetApplyInInfoByIdx(int32_t i) { return At(m_applyIn, i); }
    int32_t GetApplyLandInfoNum() const { return Count(m_applyLand); }
    SLeagueApplyLandInfo* GetApplyLandInfoByIdx(int32_t i) { return At(m_applyLand, i); }
    int32_t GetApplyLeaderInfoNum() const { return Count(m_applyLeader); }
    SLeagueApplyLeaderInfo* GetApplyLeaderInfoByIdx(int32_t i) { return At(m_applyLeader, i); }
    int32_t GetLandAppPlyInfoNum() const { return Count(m_landApplicants); }
    SLeagueLandAppPlyInfo* GetLandAppPlyInfoByIdx(int32_t i) { return At(m_landApplicants, i); }
    int32_t GetWarSignInfoNum() const { return Count(m_warSign); }
    SLeagueWarSignInfo* GetWarSignInfoByIdx(int32_t i) { return At(m_warSign, i); }
    int32_t GetWarRankInfoNum() const { return Count(m_warRank); }
    SLeagueWarRankInfo* GetWarRankInfoByIdx(int32_t i) { return At(m_warRank, i); }
    int32_t GetTaskNum() const { return Count(m_tasks); }
    SLeagueTaskInfo* GetTaskInfo(int32_t i) { return At(m_tasks, i); }
    int32_t GetStatisticInfoNum() const { return Count(m_statistics); }
    SLeagueStatisticInfo* GetStatisticInfoByIdx(int32_t i) { return At(m_statistics, i); }
    int32_t GetCourseInfoNum() const { return Count(m_course); }
    SLeagueCourseInfo* GetCourseInfoByIdx(int32_t i) { return At(m_course, i); }
    int32_t GetWarAgainstInfoCnt() const { return m_warAgainstCnt; }
    int32_t GetWarAgainstGroupIdx() const { return m_warAgainstGroup; }
    // Record i (0 to 11) of the stored group; null when the group is not
    // 0 to 7. The count is not consulted.
    SLgWarAgainstResult* GetWarAgainstInfoByIdx(int32_t i);

    // Applications the scripts add themselves (no event); a full list takes
    // no more.
    void RecvApplyIn(int32_t id, const char* name, int32_t level, int32_t prof, const char* reason);
    void RecvApplyLand(int32_t id, const char* name, int32_t level, int32_t position);
    SLeagueApplyInInfo* FindApplyIn(int32_t id);
    SLeagueApplyLandInfo* FindApplyLand(int32_t id);
    // -1 when no task has the id.
    int32_t FindTaskIdx(int32_t taskId) const;

    // The text of a member's online state ("online", "n minutes", ...) at
    // most 9 characters, for an offline time t (0: online) and the server
    // time now.
    static void OnlineStateText(uint32_t offlineTime, int64_t now, char (&out)[10]);
    // A Unix time as the local date (string 2412) or the local date and time
    // (string 921), at most 20 characters.
    static void DateText(uint32_t time, char (&out)[21]);
    static void DateTimeText(uint32_t time, char (&out)[21]);

private:
    template <class T>
    static int32_t Count(const std::vector<T>& list) { return static_cast<int32_t>(list.size()); }
    template <class T>
    static T* At(std::vector<T>& list, int32_t i)
    {
        return i >= 0 && static_cast<size_t>(i) < list.size() ? &list[static_cast<size_t>(i)] : nullptr;
    }
    void RaiseAttrEvent(int32_t index, int32_t value);
    // Applies a league state to the local player's membership (no event).
    void ApplyStateToLocal(int32_t state);
    void SetFilteredName(const char* text);
    void ClearLists();

    char m_name[kLgNameBytes] = {};
    char m_leaderName[kLgNameBytes] = {};
    int32_t m_attrs[kLgAttrCount] = {};
    int32_t m_taxes[kLgTaxCount] = {};
    char m_bulletin[kLgTextBytes] = {};
    char m_declaration[kLgTextBytes] = {};
    SLeaguePosition m_positions[kLgPositions];
    std::map<uint32_t, int32_t> m_skillLevels;
    SIdPairMap m_skillPairs;
    SLeagueWarLimitInfo m_warLimit;
    int32_t m_mayApplyLeader = 0;

    std::vector<SLeagueSearchInfo> m_search;
    std::vector<SLeagueMemInfo> m_members;
    std::vector<SLeagueCoreMemInfo> m_coreMembers;
    std::vector<SLeagueQuitMemInfo> m_quitMembers;
    std::vector<SLeagueApplyInInfo> m_applyIn;
    std::vector<SLeagueApplyLandInfo> m_applyLand;
    std::vector<SLeagueApplyLeaderInfo> m_applyLeader;
    std::vector<SLeagueLandAppPlyInfo> m_landApplicants;
    std::vector<SLeagueWarSignInfo> m_warSign;
    std::vector<SLeagueWarRankInfo> m_warRank;
    int32_t m_warAgainstCnt = 0;
    int32_t m_warAgainstGroup = -1;
    SLgWarAgainstResult m_warAgainst[kLgWarGroups][kLgWarGroupRecords];
    SLeagueBuildInfo m_buildInfo;
    std::vector<SLeagueTaskInfo> m_tasks;
    std::vector<SLeagueStatisticInfo> m_statistics;
    std::vector<SLeagueCourseInfo> m_course;
    int32_t m_appliedLeader = 0;
};
