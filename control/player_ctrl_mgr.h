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

inline constexpr int32_t kCtrlSkillSlots = 24;
inline constexpr int32_t kCtrlChargeSlot = 15;
inline constexpr int32_t kDelayedAudioDataSize = 256;

class SClientPlayerCtrMgr final : public IClientLogicModule, public IMapControlHost {
public:
    // The newest module alive is the one SGetPlayerCtrMgr answers.
    SClientPlayerCtrMgr();
    ~SClientPlayerCtrMgr() override;
    SClientPlayerCtrMgr(const SClientPlayerCtrMgr&) = delete;
    SClientPlayerCtrMgr& operator=(const SClientPlayerCtrMgr&) = delete;

    bool Init() override;

    // ---- the map switch's share (IMapControlHost)
    void BeginGLoad(const std::string& scene, int32_t mode, uint32_t loadFlags) override;
    void EndGLoad(int32_t wait, int32_t value) override;
    void ResetOnMapSwitch(int32_t loadFlag, int32_t value) override;
    void RequestSceneChange(const std::string& resName, const std::string& music,
                            const std::string& sceneEffect) override;
    void OnMapEnterClearAutoRun() override;
    bool MapAudioOverride() override { return mapAudioSet != 0; }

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
    // When the avatar's current move started (0: not moving); the NPC
    // action code writes it.
    uint32_t moveStopTime = 0;

    // ---- the pending walk (-1 each: none) and its run flag
    SPoint3 walkPoint = kNoCtrlPoint;
    int32_t walkRun = 0;

    // ---- screen effects (graphics handles, -1 none); the marker unit
    // itself comes with the effect units
    int32_t lowLifeEffect = -1;
    int32_t loadEffect = -1;
    SPoint3 markerPos = kNoCtrlPoint;

    // ---- loading
    int32_t loading = 0;
    uint32_t loadFlags = 0;
    uint32_t loadStartTime = 0;
    uint32_t stopLoadTime = 0;
    std::string sceneName;
    std::string sceneMusic;
    std::string sceneExtra;
    int32_t sceneMusicSet = 0;
    uint32_t sceneChangeTime = 0;
    int32_t cameraRequest[4] = {};  // pending flag, three values
    uint32_t edgeVisibleTime = 0;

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
    // The avatar's NPC index and position when the avatar is present.
    bool AvatarPos(int32_t* npc, SPoint3* pos);
    // The avatar's map when the avatar and its map are present.
    SMap* AvatarMap(SPoint3* pos = nullptr);
    // Alive, and its action lets it move.
    bool AvatarMayMove();
    bool RunFor(int64_t distSq) const;
    void ClearPendingWalk();
    int32_t AutoGotoMapPoint(bool tabCoords, int32_t x, int32_t y);
    // A run to the position of an NPC in view, in the avatar's map.
    int32_t AutoGotoNpcInView(int32_t npc, int32_t kind, uint32_t id);
    // A run to the nearest NPC with the function (repair, mail).
    int32_t AutoFindFunctionNpc(uint32_t mask);
};

// The newest player control module alive; null when there is none.
SClientPlayerCtrMgr* SGetPlayerCtrMgr();
