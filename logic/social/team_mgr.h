#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "base/stable_nodes.h"
#include "core/client_modules.h"
#include "social/team_world.h"

// A position in the world: map id, map channel (0 in an instance), x, y, z.
struct SWorldPos {
    int32_t MapId = 0;
    int32_t Channel = 0;
    int32_t X = -1;
    int32_t Y = -1;
    int32_t Z = -1;
};

// The member kinds of a team, the local player's own among them.
inline constexpr int32_t kTeamMemNull = 0;
inline constexpr int32_t kTeamMemNormal = 1;
inline constexpr int32_t kTeamMemCaptain = 2;

inline constexpr uint32_t kTeamMemberNameLen = 17;
inline constexpr uint32_t kTeamMsgId = 128;
inline constexpr uint32_t kTeamEntryBytes = 26;
inline constexpr uint32_t kTeamDescBytes = 64;
inline constexpr int32_t kTeamMaxNormalMembers = 5;
inline constexpr int32_t kTeamMaxBigMembers = 30;
// Entries a search result keeps; the rest of a longer message is dropped.
inline constexpr uint32_t kTeamSearchRetMax = 32;
inline constexpr uint32_t kTeamDetailRetMax = 30;
inline constexpr uint32_t kPlayerSearchRetMax = 10;
inline constexpr uint32_t kTeamMemInfoRetMax = 30;

// The string id a team message code (0 to 43) shows; 0 outside the table.
int32_t STeamMessageStringId(int32_t code);
// The body effect of a mark (1 to 5); 0 for none.
int32_t STeamMarkEffect(int32_t mark);

// One member of the local player's team (the local player included).
struct SClientTeamMemberInfo {
    uint32_t PlayerID = 0;
    int32_t Level = 0;
    int32_t Prof = 0;
    int32_t Sex = 0;
    int32_t Face = 0;
    char Name[kTeamMemberNameLen] = {};
    int32_t MemberType = kTeamMemNormal;
    int32_t LifeP = 100;
    int32_t ManaP = 100;
    SWorldPos Pos;
    SWorldPos FlagPos;
    int32_t CombatVal = 0;
    uint8_t StateBits = 0;
    int32_t GroupIdx = 0;
    int32_t Mark = 0;

    int32_t GetMapTemplateId() const { return Pos.MapId; }
    int32_t GetPosX() const { return Pos.X; }
    int32_t GetPosY() const { return Pos.Y; }
    int32_t GetFlagMapTemplateId() const { return FlagPos.MapId; }
    int32_t GetFlagPosX() const { return FlagPos.X; }
    int32_t GetFlagPosY() const { return FlagPos.Y; }
    int32_t IsInstanceReady() const { return (StateBits & 1) != 0 ? 1 : 0; }
    int32_t IsDead() const { return (StateBits & 2) != 0 ? 1 : 0; }
};

// Records the scripts receive stay readable after their removal: their
// bytes must survive the container's destructor call.
static_assert(std::is_trivially_destructible_v<SClientTeamMemberInfo>);

// One team found by the server.
struct SClientTeamSearchRet {
    uint32_t TeamId = 0;
    int32_t DestType = 0;
    int32_t DestId = 0;
    int32_t DestLv = 0;
    int32_t AvgLv = 0;
    char Desc[kTeamDescBytes] = {};
    int32_t LvLimitLow = 0;
    int32_t LvLimitHigh = 0;
    int32_t MembTotal = 0;
    int32_t MembCurrent = 0;
    char CapName[kTeamMemberNameLen] = {};
};

// One member of a searched team.
struct SClientTeamSearchDetailRet {
    char MembName[kTeamMemberNameLen] = {};
    int32_t Lv = 0;
    int32_t Prof = 0;
    int32_t IsCaptain = 0;
};

// One player found by the server, or one player in view.
struct SClientPlayerSearchRet {
    char Name[kTeamMemberNameLen] = {};
    int32_t Lv = 0;
    int32_t Prof = 0;
    char Social[kTeamMemberNameLen] = {};
    uint32_t Id = 0;
    char MainTalent[256] = {};
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Z = 0;
};

// One member id of a searched team.
struct SClientTeamSearchMemInfoRet {
    uint32_t PlayerID = 0;
    int32_t IsCaptain = 0;
};

// One destination the team finder offers.
struct SClientTeamDest {
    int32_t DestType = 0;
    int32_t DestId = 0;
    char DestDesc[256] = {};
    char DestGroup[256] = {};
    uint32_t Recommanded = 0;
};

static_assert(std::is_trivially_destructible_v<SClientTeamDest>);

// The team module: owns server message 128 and keeps the client's copy of
// the local player's team; checks and sends the team requests and tells
// the scripts of every change through OnTeamEvent. Published as TeamMgr.
class SClientTeamMgr : public IClientLogicModule {
public:
    SClientTeamMgr();
    ~SClientTeamMgr() override;

    bool Init() override;
    void Shutdown() override {}
    int OnMessage(const uint8_t* data, uint32_t length) override;
    void Reset() override { ClearTeam(); }

    // The members in ascending order of player id. The scripts get member
    // records by address and may keep one after the member left: the nodes
    // come from stable storage, so such a record reads stale data.
    using MemberTable = std::map<uint32_t, SClientTeamMemberInfo, std::less<uint32_t>,
                                 SStableNodeAllocator<std::pair<const uint32_t, SClientTeamMemberInfo>>>;
    MemberTable Members;
    // The local player's kind in the team: kTeamMemNull, kTeamMemNormal or
    // kTeamMemCaptain (the captain mark).
    int32_t OwnMemberKind = kTeamMemNull;
    int32_t TeamMode = 0;
    int32_t PickMode = 0;
    int32_t PickLine = 2;
    int32_t LowestLevel = 0x7FFFFFFF;
    int32_t AverageLevel = 0;

    // ---- member table (shared by the notifications and the messages)
    void ClearTeam();
    void AddMember(const SClientTeamMemberInfo& record, int32_t kind);
    void SetMemberState(SClientTeamMemberInfo& record, int32_t level, int32_t lifeP, int32_t manaP, int32_t mapId,
                        int32_t channel, int32_t x, int32_t y, int32_t z, int32_t combatVal, uint8_t stateBits,
                        int32_t flagMapId, int32_t flagX, int32_t flagY);
    void OnMemberUpdated(SClientTeamMemberInfo& record);
    void RmvMember(uint32_t playerId, int32_t kind, int32_t value);
    int32_t IsPlayerIn(uint32_t playerId) const { return Members.count(playerId) != 0 ? 1 : 0; }
    SClientTeamMemberInfo* FindTeamMembByID(uint32_t playerId);
    const char* GetCaptainName() const;
    uint32_t GetCaptainId() const;
    // The k-th member (0-based, in id order): false, with figure 0 and
    // object id -1, when there is none. A member whose avatar is in view
    // gives the avatar's template and server id; otherwise the figure comes
    // from the record (Sex + 2 x Prof + 1) and the object id stays -1.
    bool GetMemberFigure(int32_t k, int32_t* figure, int32_t* objectId) const;
    int32_t GetMyGroupIdx() const;
    void FollowCaptainChannel();
    // Every 300 ms: members in view take their avatars' values.
    void RefreshMemberInfo();
    // World hooks.
    void OnMembCome(uint32_t playerId, int32_t miniX, int32_t miniY);
    void FireMembMove(uint32_t playerId, int32_t miniX, int32_t miniY);
    void FireMembLeave(uint32_t playerId);

    // ---- notifications from the scripts
    void Create(uint32_t teamId);
    void Destroy() { Dissolved(22); }
    void Kicked() { Dissolved(23); }
    void Leaved() { Dissolved(25); }
    void KickMemb(uint32_t playerId, int32_t value) { RmvMember(playerId, 0, value); }
    void MembLeave(uint32_t playerId, int32_t value) { RmvMember(playerId, 1, value); }
    void SwtCap(uint32_t playerId);
    void SwtMod(int32_t mode);
    void SwtPMod(int32_t mode);
    void SwtPLine(int32_t line);
    void Invited(const char* name, uint32_t id, const char* text);
    void NotiReqJoin(const char* name, uint32_t id, const char* text);
    void NotiEvent(uint32_t kind, uint32_t value);
    void ProcOpResult(int32_t code);
    void Mark(uint32_t playerId, int32_t mark);

    // ---- requests
    void ReqCreate();
    void ReqCreateCustomized(int32_t type, int32_t id, int32_t level, const char* desc, int32_t low, int32_t high,
                             int32_t total);
    void ReqDismiss();
    void ReqKick(uint32_t playerId);
    void ReqLeave();
    void ReqSwtCap(uint32_t playerId);
    void ReqSwtPMode(uint32_t mode);
    void ReqSwtPLine(int32_t line);
    void ReqSwtMod(uint32_t mode);
    void ReqInviteId(uint32_t playerId);
    void ReqInviteName(const char* name);
    void ReplyInvite(uint32_t a, uint32_t b);
    void ReqJoin(uint32_t teamId);
    void ReqJoinByPlayerName(const char* name);
    void ReplyJoin(uint32_t a, uint32_t b);
    void ReqEditInfo();
    void ReqChgTeamDesc(int32_t type, int32_t id, int32_t level, const char* desc, int32_t low, int32_t high,
                        int32_t total);
    void ReqView(uint32_t playerId);
    void ReqRevive(uint32_t playerId);
    void ReqAssignItem(uint32_t a, uint32_t b);
    void ReqGambleItem(uint32_t a, int32_t b);
    void ReqChgGroupIdx(uint32_t playerId, int32_t group);
    void ReqFlag(uint32_t mapId, int32_t x, int32_t y, int32_t z);
    void ReqMark(uint32_t playerId, int32_t mark);
    void ReqTeamTrans();
    void SwtchView();

    // ---- queries
    int32_t IsCaptain() const { return OwnMemberKind == kTeamMemCaptain ? 1 : 0; }
    int32_t GetPickMode() const { return PickMode; }
    int32_t GetPickLine() const { return PickLine; }
    int32_t GetMembNum() const { return static_cast<int32_t>(Members.size()); }
    int32_t GetCurOpMode() const { return 0; }
    int32_t IsBigTeam() const { return TeamMode; }
    int32_t IsFull() const;
    int32_t GetGambleTime() const;
    int32_t GetAssignTime() const;

    // ---- search, destinations and recommended instances
    void SearchLocalTeamLs(const char* text, int32_t n);
    void SearchLocalPlayerLs(const char* name, int32_t a, int32_t b, int32_t c, const char* text, int32_t d,
                             uint32_t e, int32_t f);
    void ReqDetail(uint32_t teamId);
    void ReqSearchMemInfo(uint32_t teamId);
    void ReqTeamRandomInstance(const int32_t (&values)[11]);
    int32_t CanRandomInstance() const;
    int32_t SearchClientPlayerLs();
    SClientPlayerSearchRet* GetClientPlayerRet(int32_t index);
    int32_t RefreshTeamDestLs();
    SClientTeamDest* GetTeamDestByIdx(int32_t index);
    const char* DestDetailToDesc(int32_t type, int32_t id, int32_t difficulty);
    void RefreshRecommandInstance();
    int32_t GetRecommandInstanceMapId() const { return m_recMapId; }
    int32_t GetRecommandInstanceLv() const { return m_recLevel; }
    int32_t BeginIterInstanceMapId();
    int32_t NextIterInstanceMapId();

    // ---- sub-ids of message 128; 0 when the message is rejected whole
    int OnMemberJoined(const uint8_t* data, uint32_t length);
    int OnSnapshot(const uint8_t* data, uint32_t length);
    int OnMemberState(const uint8_t* data, uint32_t length);
    int OnTeamItem(const uint8_t* data, uint32_t length, const char* event);
    int OnGroupChange(const uint8_t* data, uint32_t length);
    int OnInfoEdited(const uint8_t* data, uint32_t length);
    int OnSearchRet(const uint8_t* data, uint32_t length);
    int OnSearchDetailRet(const uint8_t* data, uint32_t length);
    int OnSearchPlayerRet(const uint8_t* data, uint32_t length);
    int OnSearchTeamMemInfo(const uint8_t* data, uint32_t length);
    int OnSpcTeamSearchRet(const uint8_t* data, uint32_t length);

private:
    bool LocalPlayerExists() const;
    bool InTeam() const;
    bool BuildOwnRecord(int32_t kind, int32_t group, SClientTeamMemberInfo* out) const;
    void RecomputeLevels();
    void GroupChanged(SClientTeamMemberInfo& record, int32_t oldGroup);
    void Dissolved(int32_t messageCode);
    void ShowWithName(int32_t code, const char* name) const;
    uint32_t MyId() const;

    MemberTable::iterator m_viewIt;
    std::set<int32_t> m_instanceMaps;
    std::set<int32_t>::iterator m_instanceIt;
    int32_t m_recMapId = 0;
    int32_t m_recLevel = 0;
    char m_desc[256] = {};
    // A destination the scripts hold across the next refresh reads stale
    // data: list nodes from stable storage, never a freed vector buffer.
    std::list<SClientTeamDest, SStableNodeAllocator<SClientTeamDest>> m_dests;
    std::vector<STeamAvatarFacts> m_playersInView;
    SClientPlayerSearchRet m_playerRet;
    // The records of the last search results, handed to the scripts for the
    // event: kept in the module, refilled by the next result of their kind,
    // so a record a script keeps reads stale data, never freed memory.
    SClientTeamSearchRet m_searchRets[kTeamSearchRetMax];
    SClientTeamSearchDetailRet m_detailRets[kTeamDetailRetMax];
    SClientPlayerSearchRet m_playerRets[kPlayerSearchRetMax];
    SClientTeamSearchMemInfoRet m_memInfoRets[kTeamMemInfoRetMax];
};

// The team module of the client core's container; null without a core or
// while the module is not part of the build.
SClientTeamMgr* SGetTeamMgr();
std::unique_ptr<IClientLogicModule> SMakeTeamMgr();
