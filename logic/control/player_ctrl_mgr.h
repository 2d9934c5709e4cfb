#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/fixed_math.h"
#include "control/player_ctrl_factory.h"
#include "control/route_finder.h"
#include "core/client_modules.h"
#include "map/map_set.h"
#include "control/player_ctrl_world.h"
#include "platform/graphics/graphic.h"

// The player control module (Lua global "PlayerCtrl"): turns the player's
// input into actions of the local avatar and moves the avatar on its own
// toward places, NPCs and players, planning routes through the map and
// walking them with local moves and move requests to the server.
//
// Built so far: the module's state, the requests that start an automatic
// run, the way into another map, the route finder, the walk primitives, the
// three timers of the command step and the follow / use steps of the
// pending commands. The keys, the mouse, casting, the auto-run step itself,
// loading and the guide robot grow on this object.
//
// Everything runs on the thread that ticks the client core.

// A point whose three values are -1: "none" for the pending walk, the guide
// point and the marker.
inline constexpr SPoint3 kNoCtrlPoint{-1, -1, -1};

// Pending command modes (cmdMode).
inline constexpr int32_t kCmdNone = 0;
inline constexpr int32_t kCmdFollowNpc = 1;
inline constexpr int32_t kCmdFollowAttack = 2;
inline constexpr int32_t kCmdUseNpc = 3;
inline constexpr int32_t kCmdPickup = 4;
inline constexpr int32_t kCmdUsePlayer = 5;

// Auto-run kinds (autoRunKind).
inline constexpr int32_t kAutoRunPoint = 0;
inline constexpr int32_t kAutoRunNpc = 1;
inline constexpr int32_t kAutoRunFunctionNpc = 2;
inline constexpr int32_t kAutoRunPlayer = 3;
inline constexpr int32_t kAutoRunTeamMember = 4;
inline constexpr int32_t kAutoRunTwinPray = 5;

// NPC function masks of FindFunctionNpc.
inline constexpr uint32_t kNpcFuncMail = 1;
inline constexpr uint32_t kNpcFuncRepair = 2;
inline constexpr uint32_t kNpcFuncTransport = 8;

// The presses a bound avatar's player makes before the server hears of
// the struggle: the avatar's action sets the count when the bind begins.
inline constexpr int32_t kStruggleStart = 8;

inline constexpr int32_t kCtrlSkillSlots = 24;
inline constexpr int32_t kCtrlChargeSlot = 15;
inline constexpr int32_t kDelayedAudioDataSize = 256;

// A scene pick at a screen point (the graphics library's five integers).
inline constexpr int32_t kPickUnit = 0;
inline constexpr int32_t kPickGround = 1;
inline constexpr int32_t kPickHeadPlate = 2;
inline constexpr int32_t kPickNothing = 3;

class SClientPlayerCtrMgr final : public IClientLogicModule, public IMapControlHost {
public:
    // The newest module alive is the one SGetPlayerCtrMgr answers.
    SClientPlayerCtrMgr();
    ~SClientPlayerCtrMgr() override;
    SClientPlayerCtrMgr(const SClientPlayerCtrMgr&) = delete;
    SClientPlayerCtrMgr& operator=(const SClientPlayerCtrMgr&) = delete;

    // ======== the module, its steps, keys and styles (ctrl_module.cpp,
    // ctrl_keys.cpp)
    bool Init() override;
    void Shutdown() override;
    void Reset() override;
    // The three scheduler callbacks' bodies: 100 ms, 41 ms, 10 ms.
    void SlowStep();
    void CommandTick();
    void FastStep();

    void LButtonDown(int32_t mode);
    void RButtonDown(int32_t mode);
    void UpButtonDown(int32_t mode);
    void DownButtonDown(int32_t mode);
    void LButtonUp();
    void RButtonUp();
    void UpButtonUp();
    void DownButtonUp();
    void LButtonDClick(int32_t a);
    void RButtonDClick(int32_t a);
    void UpButtonDClick(int32_t a);
    void DownButtonDClick(int32_t a);
    void ChgCtrlStyle(int32_t style);
    int32_t GetCtrlStyle() const { return ctrlStyle; }
    void SetCtrlStyle(int32_t style);
    void StartAutorun();
    void StopAutorun();
    void ForceAutorun(int32_t n);
    void SelectRSkillID(uint32_t skill);
    uint32_t GetWeaponSkillId() const { return skillSlots[18]; }
    void CleanSwitchTarget();
    void ChgEnimeyPlayerBloodStyle(int32_t n);
    static int32_t BitAnd(int32_t a, int32_t b) { return a & b; }
    static int32_t BitOr(int32_t a, int32_t b) { return a | b; }
    // Kept for the scripts; they do nothing.
    void MouseMove(int32_t, int32_t) {}
    void SelectLSkillID(uint32_t) {}
    void SwitchLSkill() {}
    void TriggerTest() {}
    void SwitchView() {}

    void StepMovement(bool immediate);
    void KeyMove(int32_t code, bool immediate);
    // The double-tap dodge and the special-action cast with a direction code.
    void DodgeCast(int32_t code);
    void SpecialActionCast(int32_t code);
    void UpdateLowLifeWarning();
    void HideLowLifeWarning();
    // The avatar's skill of the same sub-skill as `skill`; 0 when none.
    uint32_t FindOwnSkill(uint32_t skill);

    // ======== shared helpers (player_ctrl_mgr.cpp)
    // The camera heading for a direction code (0 without a graphics library).
    int32_t CameraHeading(int32_t code);
    // The direction code of the held keys (left+forward 6, left+back 8,
    // right+forward 7, right+back 9, left 2, right 3, forward 0, back 1);
    // -1 when no movement key is held.
    int32_t HeldKeysCode() const;
    // A cut-scene movie plays.
    bool MoviePlaying();
    // The avatar is casting the charge skill (action kind 3 running the
    // non-zero slot-15 skill).
    bool CastingChargeSkill();
    // A pick in the current scene from `origin`; false without a scene or a
    // graphics library (out->kind is then kPickNothing).
    bool PickScene(int32_t mask, int32_t extraMask, int32_t x, int32_t y, int32_t flags,
                   const SPoint3& origin, SScenePick* out);

    // ======== skill casting, targeting and combat (ctrl_combat.cpp)
    bool AcceptInput();
    // source 0 the left-click skill, 1 the right-click skill, any other
    // value (the scripts' 2) neither.
    int32_t ForceCastSkill(uint32_t skill, int32_t x = 0, int32_t y = 0, int32_t source = 2);
    int32_t CastComboSkill(uint32_t skill, int32_t x, int32_t y, int32_t z, int32_t source);
    // npc: NPC-pool slot, -1 none.
    int32_t CastAtNpc(uint32_t skill, int32_t npc, int32_t x, int32_t y, int32_t z);
    bool ComputeCastParams(SCastParams* p, uint32_t skill, int32_t npc, int32_t x, int32_t y, int32_t z,
                           int32_t show);
    void SendSkillOut(int32_t second, int32_t first, uint32_t skill, int32_t third, int32_t extra);
    // count: the casts to make, -1 without a limit.
    void FollowAttack(uint32_t targetId, uint32_t skill = 0, int32_t count = -1);
    void FollowAttackStep();
    void CancelCurSkill();
    void SteerSkillHeading(int32_t heading, int32_t a, int32_t b);
    void FacingStep();
    int32_t SetPlayerTarget(uint32_t roleId);
    void SwitchTarget();
    void SwitchFight();
    int32_t CanSwitchFight();
    void OnFightChged();
    void SwitchPKMode(int32_t mode);
    void Revive();
    void ShowMoveMarker(int32_t x, int32_t y, int32_t z, int32_t restart);

    // ======== dialogue replies and special input (ctrl_dialog.cpp)
    void BeginCatchUserInput(int32_t kind, uint32_t interval);
    void UserInput(int32_t kind);
    void EndCatchUserInput();
    void ReqCloseCurDlg();
    void ResponseDialogInput(const std::string& text);
    int32_t TriggerAutoActScript();

    // ======== mouse, clicks, hover and ground objects (ctrl_mouse.cpp)
    void LClickScreen(int32_t x, int32_t y, int32_t down);
    void LReleaseScreen();
    int32_t RClickScreen(int32_t x, int32_t y, int32_t flag);
    void RReleaseScreen(int32_t x, int32_t y, int32_t flag);
    int32_t HoverState(int32_t x, int32_t y);
    uint32_t GetCurFocusNpcId();
    void PickupObject(uint32_t id);
    void PickupAroundObject();
    void GMAddBuffToFocuseNpc(int32_t status, int32_t value1, int32_t value2);
    void FocusNearestObj();
    // OnPlayerEvent.OnFetchScreenPos's first two results (0 when missing or
    // not numbers).
    void FetchScreenPos(int32_t* x, int32_t* y);
    void PlayerClicked(int32_t npc);
    void MouseFollowStep();
    // Whether the selected skill (or the one a running skill stands in with)
    // would hit the NPC from where the avatar stands.
    bool SelectedSkillCanHit(int32_t npc);

    // ======== auto-run, commands and arrival (ctrl_autorun.cpp)
    void CommandStep();
    int32_t AutoRunStep();
    void StopAutoPath();
    void StopMoveInput(uint32_t skill);
    int32_t RemoveMoveMarker();
    void StartFollowNpc(uint32_t id);
    void FollowNpc(uint32_t id) { StartFollowNpc(id); }
    void StartUseNpc(uint32_t id);
    void StartUsePlayer(uint32_t id);
    void StartPickup(uint32_t id);
    void GuideArrowStep();
    void SendInput(int32_t value);
    int32_t AutoGotoInst(int32_t entryId);
    int32_t DialogNpcByTmplteId(int32_t templateId);
    int32_t GetCurAutoPathDestX() const { return legDest.x; }
    int32_t GetCurAutoPathDestY() const { return legDest.y; }
    int32_t GetCurAutoPathDestZ() const { return legDest.z; }
    int32_t IsAutoPathing() const { return autoPathing; }
    // The parts of the auto-run step.
    enum class LegPlan { Planned, GiveUp, Ended };
    // Plans the next leg from the avatar's map; Ended when the run stopped.
    LegPlan PlanLeg(SMap* map);
    // The way toward a league map: NPC 663 between them, NPC 1701 (or the
    // way to its map) from outside; false without a league or the NPC.
    bool LeagueWay(int32_t here, SPoint3* point, std::string* script);
    // EndAutoRun when the run was announced; 0, the step's answer.
    int32_t GiveUpAutoRun();
    // A moving destination's new place (at most every 301 ms).
    void RefreshMovingTarget();
    // The heading 0..65,535 to the waypoint to walk to now; -1 none.
    int32_t NextWaypointHeading();
    // Steers, rides, charges or walks toward `waypoint`.
    void WalkTowardWaypoint(int32_t heading);

    // ======== scene loading and the loading screen (ctrl_loading.cpp)
    // (BeginGLoad, EndGLoad, ResetOnMapSwitch, RequestSceneChange: the map
    // switch's share below)
    void StartLoad(uint32_t flags);
    void StopLoad(uint32_t* flags);
    void ShowLoadEffect();
    void OnLoadDone();
    // The graphics library's load-done and load-progress callbacks (Init);
    // at Shutdown the progress callback is taken back.
    void RegisterLoadCallbacks();
    void ReleaseLoadCallbacks();
    // The delayed audio, and the loading screen's end 200 ms after
    // stopLoadTime (the slow step, while the avatar lives).
    void DelayedStep();
    // A requested scene change waits more than 29 ms (the slow step then
    // runs ApplySceneChange).
    bool SceneChangeDue() const;
    void ApplySceneChange();
    void PreloadResByCamera(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f);
    void PreloadResByRange(int32_t a, int32_t b, int32_t c, int32_t d);
    void PreloadResByType(const std::string& name, int32_t n, int32_t m);
    void PreloadResByPartRes(const std::string& a, const std::string& b, const std::string& c);
    void FreshDisplaySettings();
    int32_t NeedHideLocalEf();
    // The scripts' forms of the map switch's share.
    void BeginGLoad(const std::string& scene, const std::string& text = "", int32_t mode = 1, uint32_t flags = 4);
    void EndGLoad(int32_t wait) { EndGLoad(wait, 1); }

    // ======== camera, scene, audio and movie hand-over (ctrl_scene_audio.cpp)
    void CameraUp(int32_t step);
    void CameraDown(int32_t step);
    void CameraClockWise(int32_t step);
    void CameraCounterClockWise(int32_t step);
    bool TurnBack();
    void StopCameraAction();
    void PushCameraNear();
    void PushCameraFar();
    void PlayAudio(int32_t audioId, int32_t quiet, int32_t force, int32_t loop);
    void SwitchMapAudio(int32_t audioId);
    void DlySwitchMapAudio(const std::string& name, int32_t value, int32_t delayMs);
    void StopAudio(int32_t audioId);
    void OnUIEdgeVisible();
    int32_t SkillCameraTurnRate();
    void AlignAvatarToScene();
    void ChangeScene(const std::string& name, int32_t a, int32_t b, int32_t c);
    void ScheduleIntroAudio();
    // kind 1: one resource loaded (its name and size), 2: progress (bytes).
    void OnLoadProgress(int32_t kind, const char* resourceName, int64_t value);
    // The string id naming a loaded resource's kind by the last dotted part
    // of its name (1201 to 1207); 0 for an empty name.
    static int32_t ResourceKindTextId(const char* name);
    void ResetForMovie();
    void ResumeAfterMovie(int32_t align);

    // ======== jump, catch, fly-gallop and control skill slots (ctrl_jump.cpp)
    void Jump();
    void Catch(int32_t x, int32_t y);
    void FlyGallop();
    void OnSkillAdded(uint32_t skill);
    void RefreshSkillSlots(uint32_t skill);
    void OnOwnSkillCast(uint32_t skill);
    int32_t DirectionalFollowUp(int32_t code);
    bool JumpPositionTest();
    // The landing and pick-up events are raised where they happen (the
    // combat feedback, the ground objects); the jump is raised here.
    void OnJump(int32_t value);

    // ======== the map switch's share (IMapControlHost; ctrl_loading.cpp)
    void BeginGLoad(const std::string& scene, int32_t mode, uint32_t loadFlags) override;
    void EndGLoad(int32_t wait, int32_t value) override;
    void ResetOnMapSwitch(int32_t loadFlag, int32_t value) override;
    void RequestSceneChange(const std::string& resName, const std::string& music,
                            const std::string& sceneEffect) override;
    void OnMapEnterClearAutoRun() override;
    bool MapAudioOverride() override { return mapAudioSet != 0; }

    // ======== built with the maps (player_ctrl_mgr.cpp, auto_goto.cpp,
    // player_ctrl_world.cpp)
    // ---- command record and auto-run leg
    void ClearCommand();
    void ClearAutoRunTarget();

    // ---- starting an automatic run (1 on success, 0 otherwise)
    int32_t AutoGoto(int32_t mapId, int32_t x, int32_t y, int32_t z, int32_t kind,
                     std::optional<uint32_t> targetId);
    // The scripts' forms.
    int32_t AutoGoto(int32_t mapId, int32_t x, int32_t y, int32_t z);
    int32_t AutoGotoByPosId(int32_t mapId, int32_t n);
    int32_t AutoGotoByMiniPos(int32_t x, int32_t y);
    int32_t AutoGotoByTabPos(int32_t x, int32_t y);
    int32_t AutoFindNpc(int32_t templateId);
    int32_t AutoFindPlayer(uint32_t roleId);
    int32_t AutoFollowTeamMemb(uint32_t roleId);
    int32_t AutoFindRepair();
    int32_t AutoFindMail();
    int32_t AutoGuide(int32_t mapId, int32_t n);
    void StopGuide();
    int32_t GotoPlayer(uint32_t roleId);
    int32_t GotoGuidePoint();

    // ---- ways and places
    bool RouteToMap(int32_t targetMapId, SPoint3* point, std::string* script);
    bool FindWayToCity(SPoint3* point);
    bool FindFunctionNpc(uint32_t mask, SPoint3* point, int32_t* templateId);
    bool CanWalkStraightTo(const SPoint3& point);

    // ---- walking
    void WalkTo(const SPoint3& point, int32_t keep, int32_t direct);
    void DirectWalk(const SPoint3& point, int32_t keep);
    void RequestedWalk(const SPoint3& point, int32_t stopDistance, int32_t keep);
    void ApproachPoint(const SPoint3& point, int32_t stopDistance);
    void StopWalk();
    bool HasPendingWalk() const { return !(walkPoint == kNoCtrlPoint); }

    // ---- the command step's timers, run in this order when their times
    // have passed; and the bodies each one fires
    void RunCtrlTimers();
    void FireWalkTimer();
    void FireHeadingTimer();
    void FireAimTimer();

    // ---- pending command steps (cmdMode 1, 3, 5) and the 100 ms tint
    void FollowNpcStep();
    void UseNpcStep();
    void UsePlayerStep();
    void TargetRangeTint();

    // Whether the player may act by hand now (no run, no command, a free
    // action, and a style or key that steers).
    bool CanAct();

    // ---- command record (cleared as a whole by ClearCommand)
    int32_t cmdDelay = 0;
    int32_t struggleCount = 0;
    int32_t cmdMode = 0;
    uint32_t cmdTarget = 0;
    int32_t cmdParams[6] = {};
    int32_t cmdFlag = 0;

    // ---- auto-run record
    int32_t autoRunKind = 0;
    uint32_t autoRunTargetId = 0;
    SPoint3 legDest;
    std::string actScript;
    std::string legScript;
    SPoint3 waypoint;
    // The destination, compared as one record by the auto-run.
    int32_t targetMapId = 0;
    int32_t targetAux = 0;
    SPoint3 target;
    int32_t autoRunAnnounced = 0;
    uint32_t targetCheckTime = 0;
    uint32_t autoRunStartTime = 0;
    int32_t autoPathing = 0;
    int32_t autoRun = 0;
    int32_t forceAutorun = 0;
    SCtrlRouteFinder path;
    int32_t guideActive = 0;
    SPoint3 guidePoint = kNoCtrlPoint;

    // ---- keyboard state
    uint32_t keyMask = 0;
    int32_t keyMode = 0;
    int32_t keyHoldTicks = 0;
    uint32_t forwardHoldStart = 0;
    // The pending aim point (x, y; -1 none), sent by the aim timer.
    int32_t skillAimPoint[2] = {-1, -1};

    // ---- mouse and target state
    uint32_t leftHoldStart = 0;
    int32_t mouseFollow = 0;
    uint32_t focusedObjId = 0;
    int32_t sendLkdPending = 0;
    int32_t switchTarget[2] = {-1, -1};

    // ---- skills
    uint32_t skillSlots[kCtrlSkillSlots] = {};
    // The pending skill heading (-1 in the first two: none), sent by the
    // heading timer; and the heading last applied.
    int32_t pendingHeading[3] = {-1, -1, 0};
    int32_t appliedHeading[3] = {};

    // ---- style and camera
    int32_t ctrlStyle = 0;
    int32_t cameraPushed = 0;
    int32_t cameraPushValue = 0;
    int32_t cameraActionFlag = 0;
    int32_t enemyBloodStyle = 0;
    // Whether the marks of function NPCs show (the world objects read it).
    int32_t functionMarks = 0;

    // ---- timers (the next allowed time unless said otherwise)
    uint32_t skillFollowTime = 0;
    uint32_t autoPickupTime = 0;
    uint32_t jumpTime = 0;
    uint32_t dodgeTime = 0;
    uint32_t autoAttackTime = 0;
    uint32_t walkTimer = 0;
    uint32_t headingTimer = 0;
    uint32_t aimTimer = 0;
    uint32_t dialogTimer = 0;
    // When the avatar's last move ended (0 while it moves, and before its
    // first); the NPC action code writes it.
    uint32_t moveStopTime = 0;

    // ---- the pending walk (-1 each: none) and its run flag
    SPoint3 walkPoint = kNoCtrlPoint;
    int32_t walkRun = 0;
    // The point and run flag of the last move request the walks sent.
    SPoint3 sentWalkPoint = kNoCtrlPoint;
    int32_t sentWalkRun = 0;

    // ---- screen effects (graphics handles, -1 none); the marker unit
    // itself comes with the effect units
    int32_t lowLifeEffect = -1;
    int32_t loadEffect = -1;
    SPoint3 markerPos = kNoCtrlPoint;
    // The move marker's scene object (-1 none) and its effect name.
    int32_t markerHandle = -1;
    std::string markerEffect;

    // ---- loading
    int32_t loading = 0;
    uint32_t loadFlags = 0;
    uint32_t loadStartTime = 0;
    uint32_t stopLoadTime = 0;
    std::string sceneName;
    std::string sceneMusic;
    std::string sceneExtra;
    int32_t sceneMusicSet = 0;
    // 1 while a movie's sound plays as the background music (the movie's
    // audio roles set and clear it).
    int32_t movieMusic = 0;
    uint32_t sceneChangeTime = 0;
    int32_t cameraRequest[4] = {};  // pending flag, three values
    uint32_t edgeVisibleTime = 0;
    // GetCurDesplayTime's text; each call overwrites it.
    char displayTimeText[32] = {};

    // ---- delayed audio
    int32_t delayedAudioKind = 0;
    uint32_t delayedAudioTime = 0;
    char delayedAudioData[kDelayedAudioDataSize] = {};
    int32_t delayedAudioValue = 0;
    int32_t mapAudioSet = 0;

    // ---- special input capture
    int32_t catchKind = 0;
    uint32_t catchInterval = 0;
    uint32_t catchTime = 0;

private:
    // Every field to its start value (Init).
    void SetStartValues();
    // The loading screen's pieces: the blur effect away (0x01 cleared), the
    // UI loading panel raised (0x80 set).
    void RemoveLoadEffect();
    void RaiseLoadPanel();
    // EndGLoad's wait for the load-done callback, bounded by the time-out.
    void WaitForSceneLoad();
    // The handle of the avatar's model the camera follows (the second model
    // when shown); -1 without one.
    int64_t AvatarShownModel(bool bodyOnly);
    // The avatar's NPC index and position when the avatar is present.
    bool AvatarPos(int32_t* npc, SPoint3* pos);
    // The avatar's map when the avatar and its map are present.
    SMap* AvatarMap(SPoint3* pos = nullptr);
    // Alive, and its action lets it move.
    bool AvatarMayMove();
    bool RunFor(int64_t distSq) const;
    void ClearPendingWalk();
    // SNpc::ReqMoveTo for the walks, remembering what was asked.
    void SendWalkRequest(const SPoint3& point, int32_t run);
    int32_t AutoGotoMapPoint(bool tabCoords, int32_t x, int32_t y);
    // A run to the position of an NPC in view, in the avatar's map.
    int32_t AutoGotoNpcInView(int32_t npc, int32_t kind, uint32_t id);
    // A run to the nearest NPC with the function (repair, mail).
    int32_t AutoFindFunctionNpc(uint32_t mask);
};

// The newest player control module alive; null when there is none.
SClientPlayerCtrMgr* SGetPlayerCtrMgr();

