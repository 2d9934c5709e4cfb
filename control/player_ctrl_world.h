#pragma once
#include <cstdint>

#include "base/fixed_math.h"
#include "platform/geometry/geometry.h"

class SMap;

// What the player control asks of the world around it: the local avatar
// (the own player in player slot 0 and its NPC), the NPC set, the NPC
// templates, the team, the guide robot and the skill requests. Those live in
// modules of their own; the player control reaches them only through this
// interface, so it can be built and tested before them.
//
// Unset, the world answers "none": there is no avatar, no NPC, no member,
// and every request is dropped. Every operation of the player control then
// does nothing and answers 0.

// A body the route finder plans and sweeps for: its map, its collision
// record and the values its moves hand the geometry.
struct SCtrlWalker {
    SMap* map = nullptr;
    SGeoAgent* agent = nullptr;  // the collision record; may be null
    int32_t moveMode = 0;        // the body's move mode (the path query's filter)
    int32_t barrierMask = 0;     // what stops its sweeps
    int32_t isPlayer = 0;        // player avatars slide the other way round
};

class IPlayerCtrlWorld {
public:
    // ---- the local avatar
    // NPC pool index of the local avatar; -1 when the player in slot 0 or
    // its NPC is missing.
    virtual int32_t AvatarNpcIndex() = 0;
    // The walker record of an NPC; false when the NPC is not there.
    virtual bool GetWalker(int32_t npcIndex, SCtrlWalker* out) = 0;
    virtual bool GetNpcPos(int32_t npcIndex, SPoint3* out) = 0;
    // Not dead: not in action kind 5, no death flag, no dead marker.
    virtual bool IsAvatarAlive() = 0;
    // SNpcAction::BlocksMove of the avatar's action: non-zero when the
    // action lets the avatar take a move (the action code's own name).
    virtual int32_t ActionBlocksMove() = 0;
    virtual int32_t ActionKind() = 0;
    // SNpcAction::StopToIdle with the action's stopping mark set during it.
    virtual void StopActionToIdle() = 0;
    // The movement lock (SNpc::IsPlayerFlag1).
    virtual bool IsPlayerFlag1() = 0;
    virtual bool IsRunning() = 0;
    // The heading value a move request carries.
    virtual int32_t Heading() = 0;
    virtual void FacePoint(const SPoint3& point, int32_t flag) = 0;
    // The local move (SNpc::CmdMoveTo) and the request to the server
    // (SNpc::ReqMoveTo).
    virtual void CmdMoveTo(const SPoint3& point, int32_t run) = 0;
    virtual void ReqMoveTo(const SPoint3& point, int32_t heading, int32_t run) = 0;
    virtual bool InCatchState() = 0;
    // The avatar's heading was sent: its sent flag 0, its sent time `now`.
    virtual void MarkHeadingSent(uint32_t now) = 0;
    // SNpcRepresent::RemoveEffect with entry `effect` of the NPC resource
    // table's effect list.
    virtual void RemoveEffect(int32_t effect) = 0;
    // What CanAct looks at.
    virtual bool IsInterruptible() = 0;
    virtual uint32_t RunningSkill() = 0;  // 0 outside a skill
    virtual int32_t FigureState() = 0;
    virtual bool HasAniEntry(int32_t action) = 0;

    // ---- skill requests (heading triple; aim point)
    virtual void ReqSkillOp2(const int32_t heading[3]) = 0;
    virtual void ReqSkillOp4(const int32_t heading[3]) = 0;
    virtual void ReqSkillOp5(int32_t x, int32_t y) = 0;

    // ---- the NPC set (indices are NPC pool indices, -1 none)
    // SNpcSet::GetNpcAutoPathPos: where an auto-path to the template goes.
    virtual bool GetNpcAutoPathPos(int32_t templateId, int32_t* mapId, SPoint3* pos) = 0;
    virtual int32_t FindPlayerNpcIndex(uint32_t roleId) = 0;
    virtual int32_t FindNpcByID(uint32_t serverId) = 0;
    // An NPC in view whose function matches the mask.
    virtual bool FindNpcByFunctionType(uint32_t mask, SPoint3* pos, int32_t* templateId) = 0;
    // The avatar's target after SNpc::ValidateTargetNpc; -1 none.
    virtual int32_t ValidateTargetNpc() = 0;
    virtual int32_t NpcKind(int32_t npcIndex) = 0;
    virtual void SetTintColor(int32_t npcIndex, int32_t inRange) = 0;
    // SIsPlayerInRange: the NPC is within the player's use range.
    virtual bool IsPlayerInRange(int32_t npcIndex) = 0;
    virtual bool CanTalk() = 0;
    // SPlayer::ReqDialogNpc.
    virtual void ReqDialogNpc(uint32_t npcId) = 0;

    // ---- NPC templates (npctemplate.txt)
    virtual bool NpcTemplateExists(int32_t templateId) = 0;
    // npcta_function; -1 when the column is missing.
    virtual int32_t NpcTemplateFunction(int32_t templateId) = 0;
    virtual int32_t NpcTemplateType(int32_t templateId) = 0;

    // ---- the team (SClientTeamMgr::FindTeamMembByID: the member's map and
    // position)
    virtual bool FindTeamMembByID(uint32_t roleId, int32_t* mapId, SPoint3* pos) = 0;

    // ---- the guide robot
    virtual bool IsRobotEnabled() = 0;
    virtual void RobotEnable(int32_t on) = 0;

protected:
    ~IPlayerCtrlWorld() = default;
};

// The world the player control uses; never null (the "none" world while
// nothing is set). Setting takes no ownership; null restores "none".
void SSetPlayerCtrlWorld(IPlayerCtrlWorld* world);
IPlayerCtrlWorld& SGetPlayerCtrlWorld();
