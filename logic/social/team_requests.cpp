// The team requests the scripts make through TeamMgr: each is checked
// against what the client knows of the team before it is sent.
#include <cstring>

#include "player/player.h"
#include "player/player_set.h"
#include "social/sys_message.h"
#include "social/team_mgr.h"
#include "social/team_send.h"

namespace {

// Longest join name, in characters, that ReqJoinByPlayerName will send. strnlen scans at most one
// character past this limit, so a longer name stops the scan early instead of being read to its
// end.
constexpr uint32_t kJoinNameMaxChars = 15;
// Longest team description, in characters, that ReqChgTeamDesc will send. A longer one produces a
// system message and no request.
constexpr uint32_t kTeamDescMaxChars = 63;
// ReqChgGroupIdx sends no request to move a member into a group that already holds this many
// members.
constexpr int32_t kGroupMembersMax = 5;

} // namespace

// As with most requests here, a failed check returns quietly: nothing is sent and nothing is shown
// to the player.
void SClientTeamMgr::ReqCreate()
{
    if (LocalPlayerExists() && !InTeam())
        STeamRequest("CTeam").Send();
}

void SClientTeamMgr::ReqCreateCustomized(int32_t type, int32_t id, int32_t level, const char* desc, int32_t low,
                                         int32_t high, int32_t total)
{
    if (LocalPlayerExists() && !InTeam())
        STeamRequest("CTeamCus").I(type).I(id).I(level).S(desc).I(low).I(high).I(total).Send();
}

void SClientTeamMgr::ReqDismiss()
{
    if (InTeam() && IsCaptain())
        STeamRequest("DTeam").Send();
}

void SClientTeamMgr::ReqKick(uint32_t playerId)
{
    if (InTeam() && IsCaptain() && IsPlayerIn(playerId))
        STeamRequest("KTMemb").U(playerId).Send();
}

void SClientTeamMgr::ReqLeave()
{
    if (InTeam())
        STeamRequest("LTeam").Send();
}

void SClientTeamMgr::ReqSwtCap(uint32_t playerId)
{
    if (InTeam() && IsCaptain())
        STeamRequest("STCap").U(playerId).Send();
}

void SClientTeamMgr::ReqSwtPMode(uint32_t mode)
{
    // The mode is cast to compare it with PickMode, so choosing the mode already in effect sends
    // nothing. The two methods below use the same rule.
    if (InTeam() && IsCaptain() && static_cast<int32_t>(mode) != PickMode)
        STeamRequest("TeamPM").U(mode).Send();
}

void SClientTeamMgr::ReqSwtPLine(int32_t line)
{
    if (InTeam() && IsCaptain() && line != PickLine)
        STeamRequest("TeamPL").I(line).Send();
}

void SClientTeamMgr::ReqSwtMod(uint32_t mode)
{
    if (InTeam() && IsCaptain() && static_cast<int32_t>(mode) != TeamMode)
        STeamRequest("TeamM").U(mode).Send();
}

void SClientTeamMgr::ReqInviteId(uint32_t playerId)
{
    if (LocalPlayerExists())
        STeamRequest("TInvtId").U(playerId).Send();
}

void SClientTeamMgr::ReqInviteName(const char* name)
{
    if (LocalPlayerExists())
        STeamRequest("TInvtNm").S(name).Send();
}

void SClientTeamMgr::ReplyInvite(uint32_t a, uint32_t b)
{
    if (LocalPlayerExists() && !InTeam())
        STeamRequest("TrpyIvt").U(a).U(b).Send();
}

void SClientTeamMgr::ReqJoin(uint32_t teamId)
{
    if (LocalPlayerExists() && !InTeam())
        STeamRequest("TRqJoin").U(teamId).Send();
}

void SClientTeamMgr::ReqJoinByPlayerName(const char* name)
{
    // The name is checked before the player state. A null name, an empty name or one over 15
    // characters returns at once; for example, a 16-character name makes strnlen return 16, which
    // is more than 15.
    if (name == nullptr || name[0] == '\0' || strnlen(name, kJoinNameMaxChars + 1) > kJoinNameMaxChars)
        return;
    if (LocalPlayerExists() && !InTeam())
        STeamRequest("TRqJoinN").S(name).Send();
}

void SClientTeamMgr::ReplyJoin(uint32_t a, uint32_t b)
{
    if (InTeam() && IsCaptain())
        STeamRequest("TRplJoin").U(a).U(b).Send();
}

void SClientTeamMgr::ReqEditInfo()
{
    if (InTeam() && IsCaptain())
        STeamRequest("TReqEdit").Send();
}

void SClientTeamMgr::ReqChgTeamDesc(int32_t type, int32_t id, int32_t level, const char* desc, int32_t low,
                                    int32_t high, int32_t total)
{
    if (!InTeam() || !IsCaptain())
        return;
    // A null desc passes this check, and STeamRequest::S then sends it as an empty string.
    if (desc != nullptr && strnlen(desc, kTeamDescMaxChars + 1) > kTeamDescMaxChars) {
        SSysMessageId(STeamMessageStringId(18), 0);
        return;
    }
    STeamRequest("TModi").I(type).I(id).I(level).S(desc).I(low).I(high).I(total).Send();
}

void SClientTeamMgr::ReqView(uint32_t playerId)
{
    if (InTeam() && IsPlayerIn(playerId))
        STeamRequest("Tview").U(playerId).Send();
}

void SClientTeamMgr::ReqRevive(uint32_t playerId)
{
    if (InTeam() && IsPlayerIn(playerId))
        STeamRequest("ReqReviveTeamb").U(playerId).Send();
}

void SClientTeamMgr::ReqAssignItem(uint32_t a, uint32_t b)
{
    if (InTeam() && IsCaptain())
        STeamRequest("TeamAsn").U(a).U(b).Send();
}

void SClientTeamMgr::ReqGambleItem(uint32_t a, int32_t b)
{
    if (InTeam())
        STeamRequest("TeamGmb").U(a).I(b).Send();
}

void SClientTeamMgr::ReqChgGroupIdx(uint32_t playerId, int32_t group)
{
    // The unsigned cast turns a negative group into a huge value, so this one comparison accepts
    // only groups 0 to 3. For example, -1 becomes 4294967295, which is more than 3.
    if (!InTeam() || !IsCaptain() || static_cast<uint32_t>(group) > 3)
        return;
    bool found = false;
    int32_t inGroup = 0;
    // One pass both finds the target and counts the members already in the requested group. A
    // target that is already in that group returns at once, so a move to the same group is never
    // requested.
    for (const auto& [id, r] : Members) {
        if (id == playerId) {
            if (r.GroupIdx == group)
                return;
            found = true;
        }
        if (r.GroupIdx == group)
            ++inGroup;
    }
    // The target must be a known member, and the group must have room. With 4 members in the
    // group, 4 < 5 and the request is sent; with 5 members it is not.
    if (found && inGroup < kGroupMembersMax)
        STeamRequest("TChgG").U(playerId).I(group).Send();
}

void SClientTeamMgr::ReqFlag(uint32_t mapId, int32_t x, int32_t y, int32_t z)
{
    if (!LocalPlayerExists())
        return;
    // The local member's flag is updated and OnMemberUpdated is raised before the request goes
    // out, so the flag shows without waiting for the server. If the local player is not in
    // Members, only the request is sent.
    if (SClientTeamMemberInfo* own = FindTeamMembByID(SGetMe()->GetID()); own != nullptr) {
        own->FlagPos.MapId = static_cast<int32_t>(mapId);
        own->FlagPos.X = x;
        own->FlagPos.Y = y;
        own->FlagPos.Z = z;
        OnMemberUpdated(*own);
    }
    STeamRequest("TFlag").U(mapId).I(x).I(y).I(z).Send();
}

void SClientTeamMgr::ReqMark(uint32_t playerId, int32_t mark)
{
    // Unlike the other captain-only requests, a non-captain gets system message 7 here rather than
    // silence.
    if (!IsCaptain()) {
        SSysMessageId(STeamMessageStringId(7), 0);
        return;
    }
    STeamRequest("TMark").U(playerId).I(mark).Send();
}

void SClientTeamMgr::ReqTeamTrans()
{
    if (InTeam())
        STeamRequest("TTrans").Send();
}

void SClientTeamMgr::SwtchView()
{
    // m_viewIt cycles through Members. From end it moves to the first member, otherwise it steps
    // forward. Stepping past the last member leaves it at end, so that call requests nothing and
    // the next call wraps to the first member. ReqView still applies its own InTeam and IsPlayerIn
    // checks.
    if (m_viewIt == Members.end())
        m_viewIt = Members.begin();
    else
        ++m_viewIt;
    if (m_viewIt != Members.end())
        ReqView(m_viewIt->first);
}
