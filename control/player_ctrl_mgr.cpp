#include "control/player_ctrl_mgr.h"

#include <algorithm>
#include <cstring>

#include "sys/clock.h"

namespace {
SClientPlayerCtrMgr* g_playerCtrMgr = nullptr;
} // namespace

SClientPlayerCtrMgr::SClientPlayerCtrMgr()
{
    g_playerCtrMgr = this;
}

SClientPlayerCtrMgr::~SClientPlayerCtrMgr()
{
    if (g_playerCtrMgr == this)
        g_playerCtrMgr = nullptr;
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
    return dynamic_cast<SClientPlayerCtrMgr*>(module);
}

bool SClientPlayerCtrMgr::Init()
{
    // The frame-tick callbacks, the "PlayerCtrl" global and the graphics
    // library's camera and load callbacks come with the input and loading
    // half of the module; until then Init only sets the start values.
    SetStartValues();
    return true;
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
    skillAimPoint[0] = skillAimPoint[1] = -1;

    leftHoldStart = focusedObjId = 0;
    mouseFollow = sendLkdPending = 0;
    switchTarget[0] = switchTarget[1] = -1;

    std::fill(std::begin(skillSlots), std::end(skillSlots), 0u);
    pendingHeading[0] = pendingHeading[1] = -1;
    pendingHeading[2] = 0;
    std::fill(std::begin(appliedHeading), std::end(appliedHeading), 0);

    ctrlStyle = cameraPushed = cameraPushValue = cameraActionFlag = enemyBloodStyle = 0;

    skillFollowTime = autoPickupTime = jumpTime = dodgeTime = autoAttackTime = 0;
    walkTimer = headingTimer = aimTimer = dialogTimer = moveStopTime = 0;

    walkPoint = kNoCtrlPoint;
    walkRun = 0;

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
    catchTime = plat::TickCount();

    path.Script.clear();
    path.Reset(-1);
}

// ---------------------------------------------------------------- the map switch

void SClientPlayerCtrMgr::BeginGLoad(const std::string& scene, int32_t mode, uint32_t flags)
{
    // The loading screen and the graphics load come with the loading half;
    // the switch's request is kept so it can be seen.
    (void)mode;
    sceneName = scene;
    loadFlags = flags;
}

void SClientPlayerCtrMgr::EndGLoad(int32_t wait, int32_t value)
{
    // Waiting for the graphics load comes with the loading half.
    (void)wait;
    (void)value;
}

void SClientPlayerCtrMgr::ResetOnMapSwitch(int32_t loadFlag, int32_t value)
{
    // The blur, the pumped wait and the camera turn come with the loading
    // half; what the walk and the commands keep is cleared now.
    (void)loadFlag;
    (void)value;
    if (SGetPlayerCtrlWorld().AvatarNpcIndex() < 0)
        return;
    walkPoint = kNoCtrlPoint;
    cmdMode = cmdFlag = 0;
    cmdTarget = 0;
    std::fill(std::begin(cmdParams), std::end(cmdParams), 0);
    ClearAutoRunTarget();
}

void SClientPlayerCtrMgr::RequestSceneChange(const std::string& resName, const std::string& music,
                                             const std::string& sceneEffect)
{
    // Applying the change is the slow step's, which comes with the loading
    // half; the request is kept in its fields.
    sceneName = resName;
    sceneMusic = music;
    sceneExtra = sceneEffect;
}

void SClientPlayerCtrMgr::OnMapEnterClearAutoRun()
{
    ClearAutoRunTarget();
    autoRun = 0;
    StopGuide();
}

// ---------------------------------------------------------------- command record

void SClientPlayerCtrMgr::ClearCommand()
{
    cmdDelay = struggleCount = cmdMode = cmdFlag = 0;
    cmdTarget = 0;
    std::fill(std::begin(cmdParams), std::end(cmdParams), 0);
    ClearAutoRunTarget();
}

void SClientPlayerCtrMgr::ClearAutoRunTarget()
{
    if (autoPathing == 0)
        return;
    legDest = waypoint = SPoint3{};
    actScript.clear();
    legScript.clear();
    path.Count = path.Next = 0;
}
