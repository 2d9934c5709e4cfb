/*
 * Answers the player control's questions about the world by looking up the own avatar (SGetMyNpc),
 * an NPC by pool index (SGetNpc), the NPC set, the team, robot and chat managers, or the local
 * player (SGetMe), and then reading a field or forwarding the call. Every lookup happens again on
 * each call, so nothing is cached between calls. Most methods handle a missing object by doing
 * nothing or by returning a neutral default: -1 for an index, 0, false, INT64_MAX for a distance,
 * or the neutral relation. The avatar's heading report mark and time are shared by MarkHeadingSent
 * and MarkHeadingUnsent, and the last of the two to run decides whether a report is pending.
 */
#include "world/world_seams.h"

#include <cstdint>

#include "config/motion_table.h"
#include "config/npc_tables.h"
#include "config/skill_tables.h"
#include "control/robot_mgr.h"
#include "map/map.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/chat_mgr.h"
#include "social/team_mgr.h"
#include "world/pet/ride.h"
#include "world/represent/represent_unit.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

// The player control's world, answered from the own avatar (SGetMyNpc) and
// its action, the NPC pool, the NPC set, the team and the local player. The
// skill questions are answered in skill/skill_ctrl_seams.cpp, the ground
// objects and the scene in world_seams_ground.cpp.

namespace {

// The figure part that selects the mount: 2 or more shows the second model
// and changes how the avatar may move.
constexpr int32_t kMountFigurePart = 6;
// The use types of the catch skills (skill_attr_def_use_type).
constexpr int32_t kCatchUseType = 3;
constexpr int32_t kCatchHoldUseType = 7;

// Fetches the NPC set on every call instead of holding it, so each caller must test the result for
// null itself.
SNpcSet* Set() { return SGetNpcSet(); }

// Turns a missing NPC into -1, the same "none" value that the set finders below return, so a
// target or finder result converts to an index without a separate null test.
int32_t IndexOf(const SNpc* npc) { return npc != nullptr ? npc->m_nIndex : -1; }

} // namespace

// ================================================================ the avatar

int32_t SWorldCtrlNpcs::AvatarNpcIndex() { return IndexOf(SGetMyNpc()); }

// Returns false and leaves *out untouched when the index is unused or out is null. agent points
// into the NPC record's own obstacle data rather than into a copy, and isPlayer is 1 only for
// kNpcKindAvatar.
bool SWorldCtrlNpcs::GetWalker(int32_t npcIndex, SCtrlWalker* out)
{
    SNpc* npc = SGetNpc(npcIndex);
    if (npc == nullptr || out == nullptr)
        return false;
    out->map = npc->GetMap();
    out->agent = &npc->m_obstacle.agent;
    out->moveMode = npc->GetMoveMode();
    out->barrierMask = npc->GetBarrierMask();
    out->isPlayer = npc->m_nKind == kNpcKindAvatar ? 1 : 0;
    return true;
}

// Copies the position. On false, *out keeps whatever it held before.
bool SWorldCtrlNpcs::GetNpcPos(int32_t npcIndex, SPoint3* out)
{
    const SNpc* npc = SGetNpc(npcIndex);
    if (npc == nullptr || out == nullptr)
        return false;
    *out = npc->m_pos;
    return true;
}

bool SWorldCtrlNpcs::HasLeague()
{
    const SPlayer* me = SGetMe();
    return me != nullptr && me->HasLeague();
}

bool SWorldCtrlNpcs::IsAvatarAlive()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr && avatar->IsAlive();
}

// Whether the action lets the avatar take a move now: not rooted, and free
// or in an action that moves along (a moving state action, a walking
// pick-up, a skill cast on the move).
int32_t SWorldCtrlNpcs::ActionBlocksMove()
{
    const SNpc* avatar = SGetMyNpc();
    // Yields 1 only when CanMoveNow holds; a missing avatar gives 0, so callers treat it as unable
    // to move.
    return avatar != nullptr && avatar->m_action.CanMoveNow() ? 1 : 0;
}

int32_t SWorldCtrlNpcs::ActionKind()
{
    const SNpc* avatar = SGetMyNpc();
    // -1 stands for a missing avatar here, the same default that NpcActionKind uses for a missing
    // NPC.
    return avatar != nullptr ? avatar->m_action.GetKind() : -1;
}

void SWorldCtrlNpcs::StopActionToIdle()
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->ForceIdle();
}

bool SWorldCtrlNpcs::IsPlayerFlag1()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr && avatar->IsPlayerFlag1() != 0;
}

bool SWorldCtrlNpcs::IsRunning()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr && avatar->IsRunning() != 0;
}

int32_t SWorldCtrlNpcs::Heading()
{
    const SNpc* avatar = SGetMyNpc();
    // 0 is also a real heading, so a caller that must tell "no avatar" apart checks AvatarNpcIndex
    // or IsAvatarAlive first.
    return avatar != nullptr ? avatar->m_nHeading : 0;
}

// The world object turns toward the point the same way whether or not the
// control asks for it at once.
void SWorldCtrlNpcs::FacePoint(const SPoint3& point, int32_t)
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->FacePoint(point);
}

void SWorldCtrlNpcs::CmdMoveTo(const SPoint3& point, int32_t run)
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->CmdMoveTo(point, run);
}

// Unlike CmdMoveTo, this passes a heading with the point. Both are dropped silently without an
// avatar.
void SWorldCtrlNpcs::ReqMoveTo(const SPoint3& point, int32_t heading, int32_t run)
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->ReqMoveTo(point, heading, run);
}

// The avatar holds a creature: it runs a catch skill (use type 3 or 7),
// whose steering goes to the server as the catch's heading.
bool SWorldCtrlNpcs::InCatchState()
{
    const SNpc* avatar = SGetMyNpc();
    // Only a skill action can be a catch. The casting skill's template row decides it: use type 3
    // or 7 gives true, any other type such as 4 gives false, and a missing row also gives false.
    if (avatar == nullptr || avatar->m_action.GetKind() != npcdo_skill)
        return false;
    const SCfgRowRef row = SGetSkillTemplateRow(avatar->GetCastingSkill());
    if (!row.IsValid())
        return false;
    const int32_t use = row.GetInt(kSkillAttrDefUseType);
    return use == kCatchUseType || use == kCatchHoldUseType;
}

// Clears the due mark and stamps the time. MarkHeadingUnsent writes the same pair with the mark
// set to 1, so whichever of the two runs last wins.
void SWorldCtrlNpcs::MarkHeadingSent(uint32_t now)
{
    if (SNpc* avatar = SGetMyNpc()) {
        avatar->m_bHeadingReportDue = 0;
        avatar->m_nHeadingReportTime = now;
    }
}

void SWorldCtrlNpcs::RemoveEffect(int32_t effect)
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->ClientRmvBodyEF(effect);
}

bool SWorldCtrlNpcs::IsInterruptible()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr && avatar->m_action.IsInterruptible();
}

uint32_t SWorldCtrlNpcs::RunningSkill()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr ? static_cast<uint32_t>(avatar->GetCastingSkill()) : 0;
}

int32_t SWorldCtrlNpcs::FigureState()
{
    const SNpc* avatar = SGetMyNpc();
    // Reads the same slot that GetAvatarModels reports as displayState, so the two always agree.
    return avatar != nullptr ? avatar->m_nFigureParts[kMountFigurePart] : 0;
}

bool SWorldCtrlNpcs::HasAniEntry(int32_t action)
{
    const SNpc* avatar = SGetMyNpc();
    // Uses the same motion lookup as GetAvatarMotionFrames, which also hands back the entry's
    // frame count.
    return avatar != nullptr && avatar->GetAniEntry(action) != nullptr;
}

// The skill heading and aim requests are the skill manager's
// (skill/skill_ctrl_seams.cpp).

// ================================================================ the NPC set

bool SWorldCtrlNpcs::GetNpcAutoPathPos(int32_t templateId, int32_t* mapId, SPoint3* pos)
{
    const SNpcSet* set = Set();
    SNpcMapPos where;
    // Both outputs are optional. On failure neither is written, and on success the set's x, y and
    // z are repacked into an SPoint3.
    if (set == nullptr || !set->GetNpcAutoPathPos(templateId, &where))
        return false;
    if (mapId != nullptr)
        *mapId = where.mapId;
    if (pos != nullptr)
        *pos = SPoint3{where.x, where.y, where.z};
    return true;
}

int32_t SWorldCtrlNpcs::FindPlayerNpcIndex(uint32_t roleId)
{
    const SNpcSet* set = Set();
    // -1 without a set, which matches the set's own "not found" index.
    return set != nullptr ? set->FindPlayerNpcIndex(roleId) : -1;
}

int32_t SWorldCtrlNpcs::FindNpcByID(uint32_t serverId)
{
    const SNpcSet* set = Set();
    return set != nullptr ? set->FindNpcIndex(serverId) : -1;
}

bool SWorldCtrlNpcs::FindNpcByFunctionType(uint32_t mask, SPoint3* pos, int32_t* templateId)
{
    const SNpcSet* set = Set();
    // The mask is passed on as a signed value. Only the one NPC the set returns is reported, and
    // pos and templateId are each optional.
    const SNpc* npc = set != nullptr ? set->FindNpcByFunctionType(static_cast<int32_t>(mask)) : nullptr;
    if (npc == nullptr)
        return false;
    if (pos != nullptr)
        *pos = npc->m_pos;
    if (templateId != nullptr)
        *templateId = npc->m_nTemplateId;
    return true;
}

int32_t SWorldCtrlNpcs::ValidateTargetNpc()
{
    SNpc* avatar = SGetMyNpc();
    if (avatar == nullptr)
        return -1;
    // Runs the avatar's own target check before reading the target, so the index reflects what
    // that check leaves. -1 means either no avatar or no target.
    avatar->ValidateTargetNpc();
    return IndexOf(avatar->GetTargetNpc());
}

int32_t SWorldCtrlNpcs::NpcKind(int32_t npcIndex)
{
    const SNpc* npc = SGetNpc(npcIndex);
    return npc != nullptr ? npc->m_nKind : -1;
}

void SWorldCtrlNpcs::SetTintColor(int32_t npcIndex, int32_t inRange)
{
    if (SNpc* npc = SGetNpc(npcIndex))
        npc->m_represent.SetTintColor(inRange);
}

bool SWorldCtrlNpcs::IsPlayerInRange(int32_t npcIndex)
{
    const SNpc* npc = SGetNpc(npcIndex);
    return npc != nullptr && SIsPlayerInRange(0, npc);
}

// A living avatar may talk to an NPC.
bool SWorldCtrlNpcs::CanTalk() { return IsAvatarAlive(); }

// Takes a server id and translates it to a pool index through FindNpcByID. ReqDialogNpcIndex takes
// the pool index directly. The request goes out only when the local player and the index both
// exist.
void SWorldCtrlNpcs::ReqDialogNpc(uint32_t npcId)
{
    SPlayer* me = SGetMe();
    const int32_t index = FindNpcByID(npcId);
    if (me != nullptr && index >= 0)
        me->ReqDialogNpc(index);
}

// Relies on the row's conversion to bool, so no column is read.
bool SWorldCtrlNpcs::NpcTemplateExists(int32_t templateId) { return static_cast<bool>(SGetNpcTemplateRow(templateId)); }

// A column of the template row: -1 without the row or the column.
int32_t SWorldCtrlNpcs::NpcTemplateFunction(int32_t templateId)
{
    return SGetNpcTemplateRow(templateId).GetInt(kNpcTaFunction);
}

int32_t SWorldCtrlNpcs::NpcTemplateType(int32_t templateId)
{
    return SGetNpcTemplateRow(templateId).GetInt(kNpcTaType);
}

bool SWorldCtrlNpcs::FindTeamMembByID(uint32_t roleId, int32_t* mapId, SPoint3* pos)
{
    SClientTeamMgr* team = SGetTeamMgr();
    // The position comes from the team record, not from an NPC in the pool, so it is reported with
    // its map id even when that member is on another map.
    const SClientTeamMemberInfo* member = team != nullptr ? team->FindTeamMembByID(roleId) : nullptr;
    if (member == nullptr)
        return false;
    if (mapId != nullptr)
        *mapId = member->Pos.MapId;
    if (pos != nullptr)
        *pos = SPoint3{member->Pos.X, member->Pos.Y, member->Pos.Z};
    return true;
}

bool SWorldCtrlNpcs::IsRobotEnabled()
{
    const SClientRobotMgr* robot = SGetRobotMgr();
    return robot != nullptr && robot->IsEnabled() != 0;
}

void SWorldCtrlNpcs::RobotEnable(int32_t on)
{
    if (SClientRobotMgr* robot = SGetRobotMgr())
        robot->Enable(on);
}

// ================================================================ NPCs by pool index

bool SWorldCtrlNpcs::IsNpcInUse(int32_t npc) { return SGetNpc(npc) != nullptr; }

uint32_t SWorldCtrlNpcs::NpcServerId(int32_t npc)
{
    // Returns the server id, which is the inverse of FindNpcByID. 0 marks an unused pool slot.
    const SNpc* record = SGetNpc(npc);
    return record != nullptr ? record->m_nId : 0;
}

bool SWorldCtrlNpcs::IsNpcDead(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    // An unused index counts as dead, unlike IsNpcInUse, so a freed slot never reads as a living
    // target.
    return record == nullptr || record->IsDead();
}

uint32_t SWorldCtrlNpcs::NpcFlags(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    // Reads the synced state-flags slot as unsigned. NpcStateFlags returns this same value.
    return record != nullptr ? static_cast<uint32_t>(record->m_nSync[kSyncStateFlags]) : 0;
}

uint32_t SWorldCtrlNpcs::NpcStateFlags(int32_t npc) { return NpcFlags(npc); }

int32_t SWorldCtrlNpcs::NpcMapId(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    // GetMapId is read only once the NPC is known to be on a map; otherwise, or for an unused
    // index, the result is -1.
    return record != nullptr && record->GetMap() != nullptr ? record->GetMapId() : -1;
}

int64_t SWorldCtrlNpcs::GetDistSq(int32_t a, int32_t b)
{
    const SNpcSet* set = Set();
    const SNpc* other = SGetNpc(b);
    // Both indices must be in use. A missing one gives INT64_MAX, the same value as a clamped huge
    // distance, so either case reads as "too far".
    if (set == nullptr || other == nullptr || SGetNpc(a) == nullptr)
        return INT64_MAX;
    const uint64_t d = set->GetDistSq(a, other);
    // The set's distance is unsigned; anything above INT64_MAX, for example 2^63, is clamped to
    // INT64_MAX rather than wrapping negative.
    return d > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(d);
}

int32_t SWorldCtrlNpcs::GetRelation(int32_t a, int32_t b)
{
    const SNpcSet* set = Set();
    // Without a set, every pair counts as neutral.
    return set != nullptr ? set->GetRelation(a, b) : kNpcRelationNeutral;
}

uint32_t SWorldCtrlNpcs::GetFunctionType(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    return record != nullptr ? static_cast<uint32_t>(record->GetFunctionType()) : 0;
}

// ================================================================ the avatar's state

int32_t SWorldCtrlNpcs::GetActionStateParam()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr ? avatar->GetActionStateParam() : 0;
}

// Busy: the running action does not let the client replace it.
bool SWorldCtrlNpcs::IsActionBusy()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr && avatar->m_action.free == 0;
}

int32_t SWorldCtrlNpcs::GetPosBlockState()
{
    SNpc* avatar = SGetMyNpc();
    return avatar != nullptr ? avatar->GetPosBlockState() : 0;
}

int32_t SWorldCtrlNpcs::GetTargetNpc()
{
    SNpc* avatar = SGetMyNpc();
    // Reads the target without running the avatar's check, unlike ValidateTargetNpc.
    return avatar != nullptr ? IndexOf(avatar->GetTargetNpc()) : -1;
}

void SWorldCtrlNpcs::SetTargetNpc(int32_t npc)
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->SetTargetNpc(npc);
}

void SWorldCtrlNpcs::SetTargetDirection(int32_t heading)
{
    // Only stores the heading in m_nTargetHeading; nothing here turns the avatar.
    if (SNpc* avatar = SGetMyNpc())
        avatar->m_nTargetHeading = heading;
}

void SWorldCtrlNpcs::ApplyTargetDirection()
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->ApplyTargetDirection();
}

void SWorldCtrlNpcs::ClientAddBodyEF(int32_t effect, int32_t flag)
{
    // Goes through the static SNpc call with the avatar's representation, while RemoveEffect goes
    // through the avatar itself.
    if (SNpc* avatar = SGetMyNpc())
        SNpc::ClientAddBodyEF(effect, &avatar->m_represent, flag);
}

void SWorldCtrlNpcs::ReqRmvCancelableStatus()
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->m_statuses.ReqRmvCancelableStatus();
}

bool SWorldCtrlNpcs::IsPlayerAvatar(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    return record != nullptr && record->m_nKind == kNpcKindAvatar;
}

bool SWorldCtrlNpcs::IsCastingOrAction11()
{
    SNpc* avatar = SGetMyNpc();
    return avatar != nullptr && avatar->IsCastingOrAction11() != 0;
}

// Hands back the record untyped, or null for an unused index.
void* SWorldCtrlNpcs::GetNpcObject(int32_t npc) { return SGetNpc(npc); }

bool SWorldCtrlNpcs::IsFallingToward(int32_t angle)
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr && avatar->m_action.IsFallingToward(angle);
}

bool SWorldCtrlNpcs::IsFallStartFree()
{
    SNpc* avatar = SGetMyNpc();
    return avatar != nullptr && avatar->IsFallStartFree() != 0;
}

void SWorldCtrlNpcs::SendMsg7(int32_t heading)
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->SendMsg7(heading);
}

int32_t SWorldCtrlNpcs::GetFigureRunDistance()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr ? avatar->GetFigureRunDistance(1, 0) : 0;
}

int32_t SWorldCtrlNpcs::GetLifePercent()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr ? avatar->GetLifePercent() : 0;
}

bool SWorldCtrlNpcs::IsAction4Free()
{
    SNpc* avatar = SGetMyNpc();
    return avatar != nullptr && avatar->IsAction4Free() != 0;
}

void SWorldCtrlNpcs::SendMoveReport(int32_t heading, int32_t dirFlag, int32_t running)
{
    // The global scope is needed because this member's own name would otherwise hide the free
    // SendMoveReport.
    if (SNpc* avatar = SGetMyNpc())
        ::SendMoveReport(avatar, heading, dirFlag, running);
}

int32_t SWorldCtrlNpcs::NeedTabView(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    return record != nullptr ? record->NeedTabView() : 0;
}

bool SWorldCtrlNpcs::IsValidTarget(int32_t npc, uint32_t mask)
{
    SNpc* avatar = SGetMyNpc();
    return avatar != nullptr && avatar->IsValidTarget(npc, static_cast<int32_t>(mask));
}

// The running skill's aim steers the avatar: its heading, pitch and second
// heading are the three values the steering takes.
bool SWorldCtrlNpcs::GetSkillTargetPos(uint32_t skill, int32_t* heading, int32_t* a, int32_t* b)
{
    SNpc* avatar = SGetMyNpc();
    // Unlike the other getters, all three outputs are required here. true only means the avatar
    // was asked, not that the values changed.
    if (avatar == nullptr || heading == nullptr || a == nullptr || b == nullptr)
        return false;
    avatar->GetSkillTargetPos(static_cast<int32_t>(skill), heading, a, b);
    return true;
}

void SWorldCtrlNpcs::ApplySkillHeading(int32_t heading, int32_t a, int32_t b)
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->ApplySkillHeading(heading, a, b);
}

void SWorldCtrlNpcs::ReqSwitchPK(int32_t mode)
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->ReqSwitchPK(mode);
}

void SWorldCtrlNpcs::ReqSwFight()
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->ReqSwFight();
}

void SWorldCtrlNpcs::FaceLastDialogNpc()
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->FaceLastDialogNpc();
}

int32_t SWorldCtrlNpcs::FindNpcByTemplateId(int32_t templateId)
{
    const SNpcSet* set = Set();
    return set != nullptr ? IndexOf(set->FindNpcByTemplateId(templateId)) : -1;
}

int32_t SWorldCtrlNpcs::GetNearbyCells(int32_t npc, SMapCell** out, int32_t maxCount, int32_t margin)
{
    const SNpc* record = SGetNpc(npc);
    const SMap* map = record != nullptr ? record->GetMap() : nullptr;
    // Returns 0 for an unused index, an NPC with no map, a null buffer or a maxCount of 0 or less.
    // Otherwise the map counts the cells around the NPC's own position, using the given margin.
    if (map == nullptr || out == nullptr || maxCount <= 0)
        return 0;
    return map->GetNearbyCells(out, maxCount, margin, record->m_pos);
}

int32_t SWorldCtrlNpcs::GetOwner(int32_t npc)
{
    SNpc* record = SGetNpc(npc);
    const SNpc* owner = record != nullptr ? record->GetOwner() : nullptr;
    // An NPC without an owner, or an unused index, comes back as the index that was passed in, so
    // an unowned NPC reports itself.
    return owner != nullptr ? owner->m_nIndex : npc;
}

int32_t SWorldCtrlNpcs::NpcActionKind(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    return record != nullptr ? record->m_action.GetKind() : -1;
}

int32_t SWorldCtrlNpcs::GetTemplateCol17(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    return record != nullptr ? record->GetTemplateCol17() : 0;
}

void SWorldCtrlNpcs::SetFightState(int32_t fight)
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->SetFightState(fight);
}

bool SWorldCtrlNpcs::GetAvatarModels(int64_t* body, int64_t* second, int32_t* displayState)
{
    const SNpc* avatar = SGetMyNpc();
    if (avatar == nullptr)
        return false;
    // The body and second-model handles and the mount slot are each written only when asked for.
    // false is returned only when there is no avatar.
    if (body != nullptr)
        *body = avatar->m_represent.m_body.m_nHandle;
    if (second != nullptr)
        *second = avatar->m_represent.m_second.m_nHandle;
    if (displayState != nullptr)
        *displayState = avatar->m_nFigureParts[kMountFigurePart];
    return true;
}

void SWorldCtrlNpcs::SetAvatarHeading(int32_t heading)
{
    // Writes the heading field directly, without going through FacePoint.
    if (SNpc* avatar = SGetMyNpc())
        avatar->m_nHeading = heading;
}

void SWorldCtrlNpcs::MarkHeadingUnsent(uint32_t now)
{
    if (SNpc* avatar = SGetMyNpc()) {
        avatar->m_bHeadingReportDue = 1;
        avatar->m_nHeadingReportTime = now;
    }
}

void SWorldCtrlNpcs::SetSkillDirection()
{
    if (SNpc* avatar = SGetMyNpc())
        SSeamSetSkillDirection(avatar);
}

void SWorldCtrlNpcs::SetDirectionNotify()
{
    if (SNpc* avatar = SGetMyNpc())
        SSeamSetDirectionNotify(avatar);
}

// ================================================================ the avatar's action and representation

std::string SWorldCtrlNpcs::NpcResCommonText(const char* key)
{
    const SNpcResSet* res = SGetNpcResSet();
    // An empty string stands for a missing resource set.
    return res != nullptr ? res->GetCommonName(key) : std::string();
}

// The avatar's view state: 0 for the player's own figure, 1 while it plays a
// movie role (the movement lock of the NPC flags holds only in state 0).
int32_t SWorldCtrlNpcs::SceneState()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr ? avatar->m_bMovieRole : 0;
}

bool SWorldCtrlNpcs::FindUnitByHandle(uint32_t handle, int32_t* unitKind, int32_t* npc)
{
    // The handle is passed as signed. kind and index come from the unit's owner fields, and either
    // output may be null.
    const SRepresentUnit* unit = SFindUnitByHandle(static_cast<int32_t>(handle));
    if (unit == nullptr)
        return false;
    if (unitKind != nullptr)
        *unitKind = unit->m_nOwnerKind;
    if (npc != nullptr)
        *npc = unit->m_nOwnerIndex;
    return true;
}

bool SWorldCtrlNpcs::IsInSkillWindow()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr && avatar->m_action.IsInSkillWindow();
}

bool SWorldCtrlNpcs::IsSkillFlagged()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr && avatar->m_action.IsSkillFlagged();
}

int32_t SWorldCtrlNpcs::GetActionSubState()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr ? avatar->m_action.GetSubState() : 0;
}

bool SWorldCtrlNpcs::CanJump()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr && avatar->m_action.CanJump();
}

bool SWorldCtrlNpcs::GetAvatarMotionFrames(int32_t ani, int32_t* frames)
{
    const SNpc* avatar = SGetMyNpc();
    const SNpcMotion* motion = avatar != nullptr ? avatar->GetAniEntry(ani) : nullptr;
    if (motion == nullptr)
        return false;
    if (frames != nullptr)
        *frames = motion->frameCount;
    return true;
}

bool SWorldCtrlNpcs::PredictPosition(SPoint3* out)
{
    const SNpc* avatar = SGetMyNpc();
    if (avatar == nullptr || out == nullptr)
        return false;
    // The action writes the prediction straight into *out.
    avatar->m_action.PredictPosition(out);
    return true;
}

void SWorldCtrlNpcs::TurnBodyEffect6(int32_t heading)
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->m_represent.TurnBodyEffect6(heading);
}

int32_t SWorldCtrlNpcs::BodyEffectCount()
{
    const SNpcResSet* res = SGetNpcResSet();
    return res != nullptr ? res->GetBodyEffectCount() : 0;
}

bool SWorldCtrlNpcs::GetCastProgress(int32_t* frames, int32_t* step)
{
    const SNpc* avatar = SGetMyNpc();
    // Progress exists only during a skill action. frames comes from the running motion and step
    // from the skill's step count.
    if (avatar == nullptr || avatar->m_action.GetKind() != npcdo_skill)
        return false;
    if (frames != nullptr)
        *frames = avatar->m_action.motion.GetFrameCount();
    if (step != nullptr)
        *step = avatar->m_action.skill.steps;
    return true;
}

bool SWorldCtrlNpcs::HasTaskRelation(int32_t npc, int32_t taskId)
{
    const SNpc* record = SGetNpc(npc);
    return record != nullptr && record->HasTaskRelation(taskId) != 0;
}

// ================================================================ the local player

void SWorldCtrlNpcs::ReqChatInRoom(const std::string& text, int32_t channel)
{
    if (SClientChatMgr* chat = SGetChatMgr())
        chat->ReqChatInRoom(static_cast<uint32_t>(channel), text.c_str());
}

bool SWorldCtrlNpcs::AnyProcTaskFlag4()
{
    const SPlayer* me = SGetMe();
    return me != nullptr && me->GetTask().AnyProcTaskFlag4() != 0;
}

int32_t SWorldCtrlNpcs::GetCurMainTask()
{
    const SPlayer* me = SGetMe();
    return me != nullptr ? static_cast<int32_t>(me->GetTask().GetCurMainTask()) : 0;
}

// No task message and no task script call sets a blocking mark on the
// player's task record, and nothing else names one: the player's tasks
// never hold the guide robot off.
bool SWorldCtrlNpcs::IsTaskBlocking() { return false; }

bool SWorldCtrlNpcs::HasRideAbove(int32_t value)
{
    SPlayer* me = SGetMe();
    if (me == nullptr)
        return false;
    SRideList& rides = me->GetRideList();
    // The comparison is strict: with value 100, a ride whose life is 100 does not count, while 101
    // does. The scan stops at the first ride that qualifies.
    for (SRide* ride = rides.BeginIterRides(); ride != nullptr; ride = rides.IterNextRides())
        if (ride->GetLife() > value)
            return true;
    return false;
}

void SWorldCtrlNpcs::ReqTwinPray(uint32_t roleId)
{
    // The player object is also handed to the prayer as its first argument.
    if (SPlayer* me = SGetMe())
        me->GetPrayer().ReqTwinPray(me, roleId);
}

int32_t SWorldCtrlNpcs::ReqDialogNpcIndex(int32_t npc)
{
    SPlayer* me = SGetMe();
    // 0 is returned both when there is no player and as whatever ReqDialogNpc itself yields.
    return me != nullptr ? me->ReqDialogNpc(npc) : 0;
}

bool SWorldCtrlNpcs::GetLastDlgerMovieStyle(int32_t* style)
{
    SPlayer* me = SGetMe();
    // false when there is no player or when the last dialog NPC's index is no longer in the pool.
    const SNpc* npc = me != nullptr ? SGetNpc(me->GetLastDlgerIndex()) : nullptr;
    if (npc == nullptr)
        return false;
    if (style != nullptr)
        *style = npc->GetTemplateCol189();
    return true;
}
