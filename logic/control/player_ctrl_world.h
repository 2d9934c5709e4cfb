#pragma once
#include <cstdint>
#include <string>

#include "base/fixed_math.h"
#include "platform/geometry/geometry.h"

class SMap;
struct SMapCell;

// What the player control asks of the world around it: the local avatar
// (the own player in player slot 0 and its NPC), the NPC set, the NPC
// templates, the team, the guide robot and the skill requests. Those live in
// modules of their own; the player control reaches them only through this
// interface. The client installs the world objects' answers at start-up;
// before that, and in tests that build no world, SNoPlayerCtrlWorld answers
// "none": there is no avatar, no NPC, no member, and every request is
// dropped, so every operation of the player control does nothing.

// A body the route finder plans and sweeps for: its map, its collision
// record and the values its moves hand the geometry.
struct SCtrlWalker {
    SMap* map = nullptr;
    SGeoAgent* agent = nullptr;  // the collision record; may be null
    int32_t moveMode = 0;        // the body's move mode (the path query's filter)
    int32_t barrierMask = 0;     // what stops its sweeps
    int32_t isPlayer = 0;        // player avatars slide the other way round
};

// The cast parameters a skill's target resolution fills and the checks and
// the cast request take.
struct SCastParams {
    uint32_t skill = 0;
    // -1: the skill aims at an NPC (second: its NPC-pool slot, third: aim
    // data, a heading in the high 16 bits and an aim value in the low 16);
    // -2: it aims in a direction (second: the heading, third: the aim
    // value); otherwise the x, y, z of a ground point.
    int32_t first = 0;
    int32_t second = 0;
    int32_t third = 0;
    int32_t extra = 0;  // the aim's extra value
};

// The out record of a skill check: bit 0 of `flags` asks to approach `point`.
struct SCastCheckOut {
    uint32_t flags = 0;
    SPoint3 point{-1, -1, -1};
};

// A ground object as the player control sees it.
struct SCtrlGroundObj {
    uint32_t id = 0;       // server id
    int32_t index = -1;    // ground-object pool index
    int32_t kind = 0;      // 1, 2 or 3
    int32_t pickFlag = 0;  // 1: picked up automatically
    bool pickable = false;
    SPoint3 pos;
    int64_t distSq = 0;    // from the avatar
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

    // ======== shared by the input, combat, auto-run and guide steps. Names
    // follow the world objects' own operations.
    // ---- NPCs by pool index (the avatar is AvatarNpcIndex())
    virtual bool IsNpcInUse(int32_t npc) = 0;
    virtual uint32_t NpcServerId(int32_t npc) = 0;
    virtual bool IsNpcDead(int32_t npc) = 0;
    // The NPC flag word (bit 0 no move in scene state 0, bit 1, bit 2 the
    // fight flag, 0x2000).
    virtual uint32_t NpcFlags(int32_t npc) = 0;
    // The state flag word (0x4 fighting, 0x400 dead).
    virtual uint32_t NpcStateFlags(int32_t npc) = 0;
    virtual int32_t NpcMapId(int32_t npc) = 0;
    // SNpcSet::GetDistSq: 64-bit; the largest value for another map.
    virtual int64_t GetDistSq(int32_t a, int32_t b) = 0;
    // SNpcSet::GetRelation: 1 none, 2 same, 4 friendly, 8 hostile, 16
    // interactive.
    virtual int32_t GetRelation(int32_t a, int32_t b) = 0;
    // npcta_function of the NPC's template (SNpc::GetFunctionType).
    virtual uint32_t GetFunctionType(int32_t npc) = 0;
    // A text of section "Data" of the NPC resource configuration
    // ("./settings/npc/res/common.ini": effect and sound names such as
    // "CommonBlurEFName", "RunTargetEFName", "CommonBloodSound"); empty when
    // missing.
    virtual std::string NpcResCommonText(const char* key) = 0;
    // ---- the avatar
    virtual int32_t SceneState() = 0;
    virtual bool IsActionBusy() = 0;
    // SNpc::GetActionStateParam (action kinds 4, 5 and 13).
    virtual int32_t GetActionStateParam() = 0;
    // SNpc::GetPosBlockState: 0 a free point (in the air), 1 standing.
    virtual int32_t GetPosBlockState() = 0;
    virtual int32_t GetTargetNpc() = 0;
    // SNpc::SetTargetNpc; -1 clears.
    virtual void SetTargetNpc(int32_t npc) = 0;
    virtual void SetTargetDirection(int32_t heading) = 0;
    virtual void ApplyTargetDirection() = 0;
    virtual void ReqSwFight() = 0;
    // SNpc::ClientAddBodyEF.
    virtual void ClientAddBodyEF(int32_t effect, int32_t flag) = 0;
    // ---- scene units: a handle's representation unit (kind 1 an NPC with
    // its pool index); false when the handle has none.
    virtual bool FindUnitByHandle(uint32_t handle, int32_t* unitKind, int32_t* npc) = 0;
    // The current scene's name; empty when no scene is current.
    virtual std::string CurrentSceneName() = 0;
    // ---- the avatar's skills
    // SNpcSkillList::TryCastSkill: the result code (0 passes).
    virtual int32_t TryCastSkill(uint32_t skill, int32_t first, int32_t second, int32_t third, int32_t checkSet, SCastCheckOut* out) = 0;
    // SNpc::CanActSkill on the avatar's action: 0 passes.
    virtual int32_t CanActSkill(uint32_t skill) = 0;
    virtual bool CanCastSkill(uint32_t skill) = 0;
    // The skill is in the avatar's skill list (SNpcSkillList::FindSkill).
    virtual bool HasSkill(uint32_t skill) = 0;
    // SSkill::GetDirSensitive of the avatar's own record of the skill: 0
    // lets the client turn the avatar itself; -1 when it does not know it.
    virtual int32_t SkillDirSensitive(uint32_t skill) = 0;
    // SNpcSkillList::FindSameSubSkill: the avatar's skill; 0 none.
    virtual uint32_t FindSameSubSkill(uint32_t skill) = 0;
    // SSkill::ResolveCastTarget: fills first, second, third and extra;
    // the result code (0 success).
    virtual int32_t ResolveCastTarget(uint32_t skill, int32_t npc, const SPoint3& point, SCastParams* p) = 0;
    // SReqCastSkill and SReqCancelSkill.
    virtual void ReqCastSkill(uint32_t skill, int32_t first, int32_t second, int32_t third, int32_t flag, int32_t extra) = 0;
    virtual void ReqCancelSkill() = 0;
    // A skill template cell (skilltemplate.txt) by column name or by column
    // number; false when the row or the column is missing.
    virtual bool SkillTemplateInt(uint32_t skill, const char* column, int32_t* value) = 0;
    virtual bool SkillTemplateCol(uint32_t skill, int32_t column, int32_t* value) = 0;
    virtual bool SkillTemplateExists(uint32_t skill) = 0;
    // SSkillMgr::IsCate.
    virtual bool IsSkillCate(uint32_t skill, int32_t cate) = 0;
    // The skill result's system message (SGetSkillResultString) and the
    // OnSkillEvent.CastFailed event.
    virtual void ShowSkillResult(int32_t code) = 0;
    virtual void FireSkillCastFailed(int32_t code) = 0;
    // ---- ground objects
    // SObjSet::FindNearestObj to the avatar with a kind mask (1 kind 2, 6
    // kinds 1 and 3, not being picked).
    virtual bool FindNearestObj(uint32_t mask, SCtrlGroundObj* out) = 0;
    virtual bool FindObjByID(uint32_t id, SCtrlGroundObj* out) = 0;
    // SPlayer::ReqPick.
    virtual void ReqPick(uint32_t id) = 0;

    // ======== mouse, clicks, hover and dialogue input
    // The NPC is a player's avatar (NPC kind 0; the own avatar included).
    virtual bool IsPlayerAvatar(int32_t npc) = 0;
    // SNpc::IsCastingOrAction11 of the avatar: falling, or jumping on inside
    // a skill, at a free position.
    virtual bool IsCastingOrAction11() = 0;
    // SSkill::TestHitTarget: the avatar's skill hits the NPC with the cast
    // parameters.
    virtual bool TestHitTarget(uint32_t skill, int32_t npc, const SCastParams& p) = 0;
    // SNpcStatusList::ReqRmvCancelableStatus of the avatar's status list.
    virtual void ReqRmvCancelableStatus() = 0;
    // SNpc::FaceLastDialogNpc of the avatar.
    virtual void FaceLastDialogNpc() = 0;
    // SNpcAction::StartPickup of the avatar (ground-object pool index):
    // true when the pick-up action began. The action asks the server for the
    // object at its animation's trigger.
    virtual bool StartPickup(int32_t objIndex) = 0;
    // SClientChatMgr::ReqChatInRoom.
    virtual void ReqChatInRoom(const std::string& text, int32_t channel) = 0;
    // The objects the scripts receive: an NPC as "SNpc", a ground object (by
    // pool index) as "SObj"; null when there is none.
    virtual void* GetNpcObject(int32_t npc) = 0;
    virtual void* GetObjObject(int32_t objIndex) = 0;

    // ======== keys and the control module
    // ---- the avatar's fall: whether it already drifts toward an angle
    // (SNpcAction::IsFallingToward: its horizontal velocity within 800
    // units of it; a straight fall drifts toward none), whether it has not
    // made its first step yet (SNpc::IsFallStartFree), and client message 7
    // with a new heading (SNpc::SendMsg7).
    virtual bool IsFallingToward(int32_t angle) = 0;
    virtual bool IsFallStartFree() = 0;
    virtual void SendMsg7(int32_t heading) = 0;
    // The figure's run distance (npc_figure_run_distance); 0 none.
    virtual int32_t GetFigureRunDistance() = 0;
    // SNpcAction::IsInSkillWindow: the running skill may be steered now.
    virtual bool IsInSkillWindow() = 0;
    // SNpcAction::IsSkillFlagged: the avatar's action is a skill whose
    // skill_attr_casttype is 1 (held while the button is).
    virtual bool IsSkillFlagged() = 0;
    // The sub-state of the avatar's action (kind 4: 1 and 3 take the
    // dodge of slot 11).
    virtual int32_t GetActionSubState() = 0;
    // SNpc::GetLifePercent (0..100).
    virtual int32_t GetLifePercent() = 0;
    // ======== jump, catch, fly-gallop and the control skill slots
    // ---- the avatar
    // SNpc::IsAction4Free: action kind 4 on a free point.
    virtual bool IsAction4Free() = 0;
    // SNpcAction::CanJump: a jump may start now.
    virtual bool CanJump() = 0;
    // SendMoveReport: client message 6 with the avatar's facing and
    // position, the heading, the directional flag and the running flag.
    virtual void SendMoveReport(int32_t heading, int32_t dirFlag, int32_t running) = 0;
    // SNpc::NeedTabView: the template's special flags (catch bits 0x100 and
    // 0x200); 0 without a row.
    virtual int32_t NeedTabView(int32_t npc) = 0;
    // ---- the avatar's skills (an id the avatar lacks answers as missing)
    // SSkill::GetDefFunc: the control slot the skill serves; -1 missing.
    virtual int32_t GetDefFunc(uint32_t skill) = 0;
    // SSkill::GetCanUserCast: 0 when the player may not cast it by hand.
    virtual int32_t GetCanUserCast(uint32_t skill) = 0;
    // The skill's state in the avatar's list (2: learnt); 0 none.
    virtual int32_t GetSkillKind(uint32_t skill) = 0;
    virtual bool CanUiDragout(uint32_t skill) = 0;
    // SSkill::GetDamageVal and SSkill::GetDamageLvP at a damage index.
    virtual int32_t GetDamageVal(uint32_t skill, int32_t index) = 0;
    virtual int32_t GetDamageLvP(uint32_t skill, int32_t index) = 0;
    // SSkill::GetCastAction (-1 missing) and the cast action table
    // (SGetActionAniIndex: -1 outside it).
    virtual int32_t GetCastAction(uint32_t skill) = 0;
    virtual int32_t GetActionAniIndex(int32_t castAction) = 0;
    // The motion table (SGetMotionCfgTable) for the avatar's figure: false
    // when its row is missing or the animation is disabled for it; else the
    // animation's frame count.
    virtual bool GetAvatarMotionFrames(int32_t ani, int32_t* frames) = 0;
    // SSkill::CalcAttackRadius at a motion frame and SSkill::CalcMissleReach
    // (0 without missiles), for the avatar as the caster.
    virtual int32_t CalcAttackRadius(uint32_t skill, int32_t frame) = 0;
    virtual int32_t CalcMissleReach(uint32_t skill) = 0;
    // SSkill::FindAutoTarget around the avatar facing `heading`; -1 none.
    virtual int32_t FindAutoTarget(uint32_t skill, int32_t heading) = 0;
    // SNpcSkillList::FindSkillByDefFunc: the first learnt skill serving the
    // slot; 0 none.
    virtual uint32_t FindSkillByDefFunc(int32_t defFunc) = 0;

    // ======== skill casting, targeting and combat
    // SNpc::IsValidTarget: the avatar may target the NPC under the target
    // flag mask.
    virtual bool IsValidTarget(int32_t npc, uint32_t mask) = 0;
    // SNpc::GetSkillTargetPos: the aim of the avatar's skill (a heading and
    // two values); false when it has none.
    virtual bool GetSkillTargetPos(uint32_t skill, int32_t* heading, int32_t* a, int32_t* b) = 0;
    // SNpc::ApplySkillHeading on the avatar.
    virtual void ApplySkillHeading(int32_t heading, int32_t a, int32_t b) = 0;
    // SNpc::ReqSwitchPK: the "SwitchPK" request for the own avatar.
    virtual void ReqSwitchPK(int32_t mode) = 0;
    // OnPlayerEvent.SkillOut with the skill's script object.
    virtual void FireSkillOut(uint32_t skill) = 0;

    // ======== auto-run, commands and arrival
    // SNpcSet::FindNpcByTemplateId: the first NPC in view with the template
    // (pool index); -1 none.
    virtual int32_t FindNpcByTemplateId(int32_t templateId) = 0;
    // SNpcAction::PredictPosition: where the avatar's action will be after
    // its next step; false when it cannot tell.
    virtual bool PredictPosition(SPoint3* out) = 0;
    // SPlayerTask::AnyProcTaskFlag4: a task in progress carries task flag 4.
    virtual bool AnyProcTaskFlag4() = 0;
    // The player's ride list holds a ride whose value is above `value`.
    virtual bool HasRideAbove(int32_t value) = 0;
    // SCastSkill12: the ride skill.
    virtual void CastSkill12() = 0;
    // SNpcRepresent::TurnBodyEffect6 on the avatar.
    virtual void TurnBodyEffect6(int32_t heading) = 0;
    // SPlayer::HasLeague.
    virtual bool HasLeague() = 0;
    // SPrayer::ReqTwinPray with the partner's role id.
    virtual void ReqTwinPray(uint32_t roleId) = 0;
    // SPlayer::ReqDialogNpc by NPC-pool index: its result (0 nothing sent).
    virtual int32_t ReqDialogNpcIndex(int32_t npc) = 0;

    // ======== the guide robot
    // SNpc::GetNearbyCells: the NPC's map cell and the neighbours within
    // `margin` of it, at most `maxCount`; the number written (0 none).
    virtual int32_t GetNearbyCells(int32_t npc, SMapCell** out, int32_t maxCount, int32_t margin) = 0;
    // SNpc::HasTaskRelation: the NPC lists the task among its related tasks.
    virtual bool HasTaskRelation(int32_t npc, int32_t taskId) = 0;
    // SNpc::GetOwner: the pet's or summon's owner; the NPC itself otherwise.
    virtual int32_t GetOwner(int32_t npc) = 0;
    // The action kind of any NPC (6: not to be fought); -1 none.
    virtual int32_t NpcActionKind(int32_t npc) = 0;
    // SNpc::GetTemplateCol17: column 17 of the NPC's template.
    virtual int32_t GetTemplateCol17(int32_t npc) = 0;
    // SNpc::SetFightState of the avatar.
    virtual void SetFightState(int32_t fight) = 0;
    // The entries of the NPC resource body-effect table.
    virtual int32_t BodyEffectCount() = 0;
    // The avatar's cast motion: its frame count and the action's step.
    virtual bool GetCastProgress(int32_t* frames, int32_t* step) = 0;
    // The avatar's skill is still cooling down.
    virtual bool IsSkillCoolingDown(uint32_t skill) = 0;
    // SSkill::CanPayCost for the avatar.
    virtual bool CanPayCost(uint32_t skill) = 0;
    // STalentList::GetCurMainTalent of the local player; 0 none.
    virtual int32_t GetCurMainTalent() = 0;
    // The local player's current main task; 0 none.
    virtual int32_t GetCurMainTask() = 0;
    // The player's task record holds its blocking byte.
    virtual bool IsTaskBlocking() = 0;

    // ======== loading, camera, scene and audio
    // ---- the cut-scene movie playing now (false when none plays)
    // Its flag that leaves the game's messages and sounds on.
    virtual bool MovieKeepsSounds() = 0;
    // Its flag that leaves the avatar's own effects shown.
    virtual bool MovieKeepsLocalEffects() = 0;
    // SMovieScriptRole::HoldScene and SMovieScriptRole::SwitchScene.
    virtual void HoldScene(const std::string& scene) = 0;
    virtual void SwitchScene(const std::string& scene) = 0;
    // ---- the scene environment: SLoadScene (makes the scene current) and
    // SSetSceneAltMusic.
    virtual bool LoadScene(const std::string& scene) = 0;
    virtual void SetSceneAltMusic(const std::string& music) = 0;
    // ---- the avatar's representation: the scene handles of its body model
    // and second model (-1 none) and its display state value (2 or more: the
    // second model is shown); false without an avatar.
    virtual bool GetAvatarModels(int64_t* body, int64_t* second, int32_t* displayState) = 0;
    // ---- the camera follows the avatar's model whose scene handle is
    // `model` (SSetCameraTarget with the scene environment's record: the
    // camera mode value, the time in milliseconds, force); nothing when the
    // avatar shows no such model.
    virtual void SetCameraTarget(int64_t model, int32_t mode, int32_t ms, int32_t force) = 0;
    // ---- the avatar's heading: stored as it is, then turned to with
    // SNpc::SetSkillDirection (in a skill action) or SNpc::SetDirectionNotify.
    virtual void SetAvatarHeading(int32_t heading) = 0;
    // The avatar's heading is to be sent again: its sent flag 1, its sent
    // time `now`.
    virtual void MarkHeadingUnsent(uint32_t now) = 0;
    virtual void SetSkillDirection() = 0;
    virtual void SetDirectionNotify() = 0;
    // ---- the player: the last dialogue NPC's npcta_dlg_movie_style
    // (SPlayer::GetLastDlger); false without one.
    virtual bool GetLastDlgerMovieStyle(int32_t* style) = 0;
    // SFireReqMarriage of the player's marriage member: a proposal that
    // waited during a movie.
    virtual void FireReqMarriage() = 0;

protected:
    ~IPlayerCtrlWorld() = default;
};

// The world without an avatar: no NPC, no member, no robot, no skill; every
// question answers "none" and every request is dropped. It answers before
// log-in and serves as the base of test worlds.
class SNoPlayerCtrlWorld : public IPlayerCtrlWorld {
public:
    int32_t AvatarNpcIndex() override { return -1; }
    bool GetWalker(int32_t, SCtrlWalker*) override { return false; }
    bool GetNpcPos(int32_t, SPoint3*) override { return false; }
    bool IsAvatarAlive() override { return false; }
    int32_t ActionBlocksMove() override { return 0; }
    int32_t ActionKind() override { return -1; }
    void StopActionToIdle() override {}
    bool IsPlayerFlag1() override { return false; }
    bool IsRunning() override { return false; }
    int32_t Heading() override { return 0; }
    void FacePoint(const SPoint3&, int32_t) override {}
    void CmdMoveTo(const SPoint3&, int32_t) override {}
    void ReqMoveTo(const SPoint3&, int32_t, int32_t) override {}
    bool InCatchState() override { return false; }
    void MarkHeadingSent(uint32_t) override {}
    void RemoveEffect(int32_t) override {}
    bool IsInterruptible() override { return false; }
    uint32_t RunningSkill() override { return 0; }
    int32_t FigureState() override { return 0; }
    bool HasAniEntry(int32_t) override { return false; }
    void ReqSkillOp2(const int32_t*) override {}
    void ReqSkillOp4(const int32_t*) override {}
    void ReqSkillOp5(int32_t, int32_t) override {}
    bool GetNpcAutoPathPos(int32_t, int32_t*, SPoint3*) override { return false; }
    int32_t FindPlayerNpcIndex(uint32_t) override { return -1; }
    int32_t FindNpcByID(uint32_t) override { return -1; }
    bool FindNpcByFunctionType(uint32_t, SPoint3*, int32_t*) override { return false; }
    int32_t ValidateTargetNpc() override { return -1; }
    int32_t NpcKind(int32_t) override { return -1; }
    void SetTintColor(int32_t, int32_t) override {}
    bool IsPlayerInRange(int32_t) override { return false; }
    bool CanTalk() override { return false; }
    void ReqDialogNpc(uint32_t) override {}
    bool NpcTemplateExists(int32_t) override { return false; }
    int32_t NpcTemplateFunction(int32_t) override { return -1; }
    int32_t NpcTemplateType(int32_t) override { return -1; }
    bool FindTeamMembByID(uint32_t, int32_t*, SPoint3*) override { return false; }
    bool IsRobotEnabled() override { return false; }
    void RobotEnable(int32_t) override {}
    bool IsNpcInUse(int32_t) override { return false; }
    uint32_t NpcServerId(int32_t) override { return 0; }
    bool IsNpcDead(int32_t) override { return true; }
    uint32_t NpcFlags(int32_t) override { return 0; }
    uint32_t NpcStateFlags(int32_t) override { return 0; }
    int32_t NpcMapId(int32_t) override { return -1; }
    int64_t GetDistSq(int32_t, int32_t) override { return INT64_MAX; }
    int32_t GetRelation(int32_t, int32_t) override { return 1; }
    uint32_t GetFunctionType(int32_t) override { return 0; }
    std::string NpcResCommonText(const char*) override { return {}; }
    int32_t SceneState() override { return 0; }
    bool IsActionBusy() override { return false; }
    int32_t GetActionStateParam() override { return 0; }
    int32_t GetPosBlockState() override { return 0; }
    int32_t GetTargetNpc() override { return -1; }
    void SetTargetNpc(int32_t) override {}
    void SetTargetDirection(int32_t) override {}
    void ApplyTargetDirection() override {}
    void ReqSwFight() override {}
    void ClientAddBodyEF(int32_t, int32_t) override {}
    bool FindUnitByHandle(uint32_t, int32_t*, int32_t*) override { return false; }
    std::string CurrentSceneName() override { return {}; }
    int32_t TryCastSkill(uint32_t, int32_t, int32_t, int32_t, int32_t, SCastCheckOut*) override { return 1; }
    int32_t CanActSkill(uint32_t) override { return 1; }
    bool CanCastSkill(uint32_t) override { return false; }
    bool HasSkill(uint32_t) override { return false; }
    int32_t SkillDirSensitive(uint32_t) override { return -1; }
    uint32_t FindSameSubSkill(uint32_t) override { return 0; }
    int32_t ResolveCastTarget(uint32_t, int32_t, const SPoint3&, SCastParams*) override { return 1; }
    void ReqCastSkill(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void ReqCancelSkill() override {}
    bool SkillTemplateInt(uint32_t, const char*, int32_t*) override { return false; }
    bool SkillTemplateCol(uint32_t, int32_t, int32_t*) override { return false; }
    bool SkillTemplateExists(uint32_t) override { return false; }
    bool IsSkillCate(uint32_t, int32_t) override { return false; }
    void ShowSkillResult(int32_t) override {}
    void FireSkillCastFailed(int32_t) override {}
    bool FindNearestObj(uint32_t, SCtrlGroundObj*) override { return false; }
    bool FindObjByID(uint32_t, SCtrlGroundObj*) override { return false; }
    void ReqPick(uint32_t) override {}
    bool IsPlayerAvatar(int32_t) override { return false; }
    bool IsCastingOrAction11() override { return false; }
    bool TestHitTarget(uint32_t, int32_t, const SCastParams&) override { return false; }
    void ReqRmvCancelableStatus() override {}
    void FaceLastDialogNpc() override {}
    bool StartPickup(int32_t) override { return false; }
    void ReqChatInRoom(const std::string&, int32_t) override {}
    void* GetNpcObject(int32_t) override { return nullptr; }
    void* GetObjObject(int32_t) override { return nullptr; }
    bool IsFallingToward(int32_t) override { return false; }
    bool IsFallStartFree() override { return false; }
    void SendMsg7(int32_t) override {}
    int32_t GetFigureRunDistance() override { return 0; }
    bool IsInSkillWindow() override { return false; }
    bool IsSkillFlagged() override { return false; }
    int32_t GetActionSubState() override { return 0; }
    int32_t GetLifePercent() override { return 0; }
    bool IsAction4Free() override { return false; }
    bool CanJump() override { return false; }
    void SendMoveReport(int32_t, int32_t, int32_t) override {}
    int32_t NeedTabView(int32_t) override { return 0; }
    int32_t GetDefFunc(uint32_t) override { return -1; }
    int32_t GetCanUserCast(uint32_t) override { return 0; }
    int32_t GetSkillKind(uint32_t) override { return 0; }
    bool CanUiDragout(uint32_t) override { return false; }
    int32_t GetDamageVal(uint32_t, int32_t) override { return 0; }
    int32_t GetDamageLvP(uint32_t, int32_t) override { return 0; }
    int32_t GetCastAction(uint32_t) override { return -1; }
    int32_t GetActionAniIndex(int32_t) override { return -1; }
    bool GetAvatarMotionFrames(int32_t, int32_t*) override { return false; }
    int32_t CalcAttackRadius(uint32_t, int32_t) override { return 0; }
    int32_t CalcMissleReach(uint32_t) override { return 0; }
    int32_t FindAutoTarget(uint32_t, int32_t) override { return -1; }
    uint32_t FindSkillByDefFunc(int32_t) override { return 0; }
    bool IsValidTarget(int32_t, uint32_t) override { return false; }
    bool GetSkillTargetPos(uint32_t, int32_t*, int32_t*, int32_t*) override { return false; }
    void ApplySkillHeading(int32_t, int32_t, int32_t) override {}
    void ReqSwitchPK(int32_t) override {}
    void FireSkillOut(uint32_t) override {}
    int32_t FindNpcByTemplateId(int32_t) override { return -1; }
    bool PredictPosition(SPoint3*) override { return false; }
    bool AnyProcTaskFlag4() override { return false; }
    bool HasRideAbove(int32_t) override { return false; }
    void CastSkill12() override {}
    void TurnBodyEffect6(int32_t) override {}
    bool HasLeague() override { return false; }
    void ReqTwinPray(uint32_t) override {}
    int32_t ReqDialogNpcIndex(int32_t) override { return 0; }
    int32_t GetNearbyCells(int32_t, SMapCell**, int32_t, int32_t) override { return 0; }
    bool HasTaskRelation(int32_t, int32_t) override { return false; }
    int32_t GetOwner(int32_t npc) override { return npc; }
    int32_t NpcActionKind(int32_t) override { return -1; }
    int32_t GetTemplateCol17(int32_t) override { return 0; }
    void SetFightState(int32_t) override {}
    int32_t BodyEffectCount() override { return 0; }
    bool GetCastProgress(int32_t*, int32_t*) override { return false; }
    bool IsSkillCoolingDown(uint32_t) override { return true; }
    bool CanPayCost(uint32_t) override { return false; }
    int32_t GetCurMainTalent() override { return 0; }
    int32_t GetCurMainTask() override { return 0; }
    bool IsTaskBlocking() override { return false; }
    bool MovieKeepsSounds() override { return false; }
    bool MovieKeepsLocalEffects() override { return false; }
    void HoldScene(const std::string&) override {}
    void SwitchScene(const std::string&) override {}
    bool LoadScene(const std::string&) override { return false; }
    void SetSceneAltMusic(const std::string&) override {}
    bool GetAvatarModels(int64_t*, int64_t*, int32_t*) override { return false; }
    void SetCameraTarget(int64_t, int32_t, int32_t, int32_t) override {}
    void SetAvatarHeading(int32_t) override {}
    void MarkHeadingUnsent(uint32_t) override {}
    void SetSkillDirection() override {}
    void SetDirectionNotify() override {}
    bool GetLastDlgerMovieStyle(int32_t*) override { return false; }
    void FireReqMarriage() override {}
};

// The world the player control uses; never null (the "none" world while
// nothing is set). Setting takes no ownership; null restores "none".
void SSetPlayerCtrlWorld(IPlayerCtrlWorld* world);
IPlayerCtrlWorld& SGetPlayerCtrlWorld();
