/*
 * Holds the player control module's registration and shared helpers. One global pointer names the
 * newest module built, and the constructor and destructor keep it, and the map control host, from
 * pointing at a destroyed module. SetStartValues puts the module's state to its start values.
 * ClearCommand and ClearAutoRunTarget drop the pending command and the current leg. The helpers
 * turn direction codes into camera-relative headings, read the held keys as those codes, and pick
 * in the current scene.
 */
#include "control/player_ctrl_mgr.h"

#include <algorithm>
#include <cstring>

#include "core/client_interface.h"
#include "map/map_world.h"
#include "sys/clock.h"

namespace {
// The module constructed last; only that module's own destructor sets it back to null.
SClientPlayerCtrMgr* g_playerCtrMgr = nullptr;
} // namespace

SClientPlayerCtrMgr::SClientPlayerCtrMgr()
{
    g_playerCtrMgr = this;
}

SClientPlayerCtrMgr::~SClientPlayerCtrMgr()
{
    // Cleared only when it still names this module, so destroying an older module leaves a newer
    // one registered.
    if (g_playerCtrMgr == this)
        g_playerCtrMgr = nullptr;
    // The same check for the map set's control host, which must not keep a pointer to a destroyed
    // module.
    if (SGetMapControlHost() == this)
        SSetMapControlHost(nullptr);
}

SClientPlayerCtrMgr* SGetPlayerCtrMgr()
{
    return g_playerCtrMgr;
}

std::unique_ptr<IClientLogicModule> SMakePlayerCtrMgr()
{
    return std::make_unique<SClientPlayerCtrMgr>();
}

IMapControlHost* SAsMapControlHost(IClientLogicModule* module)
{
    // The dynamic_cast yields null for a null module or for any module not of this class.
    return dynamic_cast<SClientPlayerCtrMgr*>(module);
}

void SClientPlayerCtrMgr::SetStartValues()
{
    cmdDelay = struggleCount = cmdMode = cmdFlag = 0;
    cmdTarget = 0;
    std::fill(std::begin(cmdParams), std::end(cmdParams), 0);

    autoRunKind = 0;
    autoRunTargetId = 0;
    legDest = waypoint = target = SPoint3{};
    actScript.clear();
    legScript.clear();
    targetMapId = targetAux = 0;
    autoRunAnnounced = 0;
    targetCheckTime = autoRunStartTime = 0;
    autoPathing = autoRun = forceAutorun = 0;
    guideActive = 0;
    guidePoint = kNoCtrlPoint;

    keyMask = 0;
    keyMode = keyHoldTicks = 0;
    forwardHoldStart = 0;
    // -1 in both values means no aim point is waiting for the aim timer.
    skillAimPoint[0] = skillAimPoint[1] = -1;

    leftHoldStart = focusedObjId = 0;
    mouseFollow = sendLkdPending = 0;
    switchTarget[0] = switchTarget[1] = -1;

    std::fill(std::begin(skillSlots), std::end(skillSlots), 0u);
    pendingHeading[0] = pendingHeading[1] = -1;
    pendingHeading[2] = 0;
    std::fill(std::begin(appliedHeading), std::end(appliedHeading), 0);

    ctrlStyle = cameraPushed = cameraPushValue = cameraActionFlag = enemyBloodStyle = functionMarks = 0;

    skillFollowTime = autoPickupTime = jumpTime = dodgeTime = autoAttackTime = 0;
    walkTimer = headingTimer = aimTimer = dialogTimer = moveStopTime = 0;

    walkPoint = sentWalkPoint = kNoCtrlPoint;
    walkRun = sentWalkRun = 0;

    lowLifeEffect = loadEffect = -1;
    markerPos = SPoint3{};

    loading = 0;
    loadFlags = loadStartTime = stopLoadTime = 0;
    sceneName.clear();
    sceneMusic.clear();
    sceneExtra.clear();
    sceneMusicSet = 0;
    sceneChangeTime = edgeVisibleTime = 0;
    std::fill(std::begin(cameraRequest), std::end(cameraRequest), 0);

    delayedAudioKind = delayedAudioValue = mapAudioSet = 0;
    delayedAudioTime = 0;
    std::memset(delayedAudioData, 0, sizeof(delayedAudioData));

    catchKind = 0;
    catchInterval = 0;
    // The catch clock starts at the current tick, not at 0, so intervals count from start-up.
    catchTime = plat::TickCount();

    path.Script.clear();
    // The route finder's script is emptied before the reset, so no old route script survives Init.
    path.Reset(-1);
}

// ---------------------------------------------------------------- the map switch

void SClientPlayerCtrMgr::OnMapEnterClearAutoRun()
{
    // ClearAutoRunTarget clears the leg only while autoPathing is set; autoPathing itself is not
    // changed here.
    ClearAutoRunTarget();
    autoRun = 0;
    StopGuide();
}

// ---------------------------------------------------------------- shared helpers

int32_t SClientPlayerCtrMgr::CameraHeading(int32_t code)
{
    // Offsets from the camera heading by direction code (65,536 a turn);
    // codes 4 and 5 are not produced by the keys and head 0.
    static constexpr int32_t kOffsets[10] = {0, 0x8000, -0x4000, 0x4000, 0, 0, -0x2000, 0x2000, -0x6000, 0x6000};
    if (code < 0 || code > 9 || code == 4 || code == 5)
        return 0;
    IGraphic* graphic = SGetGraphic();
    // Camera parameter 10 is read as the base heading; without a graphics library the base is 0.
    const int64_t camera = graphic != nullptr ? graphic->GetCameraParam(10) : 0;
    // For example, a camera at 60,000 with code 3 (+16,384) gives 76,384, which wraps to 10,849.
    int64_t heading = camera + kOffsets[code];
    // The wrap adds or takes 65,535, not 65,536: the heading the server
    // expects for a camera at 0 turned left is 49,151.
    if (heading < 0)
        heading += 65535;
    else if (heading > 65535)
        heading -= 65535;
    return static_cast<int32_t>(heading);
}

int32_t SClientPlayerCtrMgr::HeldKeysCode() const
{
    const bool left = (keyMask & 1) != 0, right = (keyMask & 2) != 0;
    const bool forward = (keyMask & 4) != 0, back = (keyMask & 8) != 0;
    // Diagonals are tested before single keys, so left+forward gives 6 rather than 2. With left
    // and right both held, left wins.
    if (left && forward)
        return 6;
    if (left && back)
        return 8;
    if (right && forward)
        return 7;
    if (right && back)
        return 9;
    if (left)
        return 2;
    if (right)
        return 3;
    if (forward)
        return 0;
    if (back)
        return 1;
    return -1;
}

bool SClientPlayerCtrMgr::MoviePlaying()
{
    return SGetMapMovies().IsMoviePlaying();
}

bool SClientPlayerCtrMgr::CastingChargeSkill()
{
    IPlayerCtrlWorld& world = SGetPlayerCtrlWorld();
    const uint32_t charge = skillSlots[kCtrlChargeSlot];
    // A zero charge slot never matches, and a missing avatar (index below 0) is never counted as
    // casting.
    return charge != 0 && world.AvatarNpcIndex() >= 0 && world.ActionKind() == 3 && world.RunningSkill() == charge;
}

bool SClientPlayerCtrMgr::PickScene(int32_t mask, int32_t extraMask, int32_t x, int32_t y, int32_t flags,
                                    const SPoint3& origin, SScenePick* out)
{
    *out = SScenePick{};
    IGraphic* graphic = SGetGraphic();
    if (graphic == nullptr)
        return false;
    // The scene name is held in a local string, so the c_str pointer stays valid through the
    // graphics call.
    const std::string scene = SGetPlayerCtrlWorld().CurrentSceneName();
    if (scene.empty())
        return false;
    return graphic->PickScene(scene.c_str(), mask, extraMask, x, y, flags, origin.x, origin.y, origin.z, out);
}

// ---------------------------------------------------------------- command record

void SClientPlayerCtrMgr::ClearCommand()
{
    cmdDelay = struggleCount = cmdMode = cmdFlag = 0;
    cmdTarget = 0;
    std::fill(std::begin(cmdParams), std::end(cmdParams), 0);
    // Dropping a command also drops the current auto-run leg when one is being walked.
    ClearAutoRunTarget();
}

void SClientPlayerCtrMgr::ClearAutoRunTarget()
{
    // Without auto-pathing the leg fields are left as they are.
    if (autoPathing == 0)
        return;
    legDest = waypoint = SPoint3{};
    actScript.clear();
    legScript.clear();
    // Zeroing Count and Next empties the planned route, while path.Script is kept.
    path.Count = path.Next = 0;
}
