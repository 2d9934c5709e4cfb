#pragma once
#include <cstdint>
#include <map>

#include "core/client_modules.h"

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
};

// The team module: the client's copy of the local player's team. This far
// it keeps the member table and the local player's member kind and answers
// the queries other modules make of them; the team messages and requests
// come with the team's own work, which also registers the module.
class SClientTeamMgr : public IClientLogicModule {
public:
    SClientTeamMgr() = default;
    ~SClientTeamMgr() override = default;

    // The members in ascending order of player id.
    std::map<uint32_t, SClientTeamMemberInfo> Members;
    // The local player's kind in the team: kTeamMemNull, kTeamMemNormal or
    // kTeamMemCaptain (the captain mark).
    int32_t OwnMemberKind = kTeamMemNull;

    bool IsCaptain() const { return OwnMemberKind == kTeamMemCaptain; }
    // The k-th member (0-based, in id order): false, with figure 0 and
    // object id -1, when there is none. A member whose avatar is in view
    // gives the avatar's template and server id; otherwise the figure comes
    // from the record (Sex + 2 x Prof + 1) and the object id stays -1.
    bool GetMemberFigure(int32_t k, int32_t* figure, int32_t* objectId) const;
};

// The team module of the client core's container; null without a core or
// while the module is not part of the build.
SClientTeamMgr* SGetTeamMgr();
