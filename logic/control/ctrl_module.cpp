// Player control: the module lifecycle and its three periodic steps.
#include <algorithm>

#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "sys/clock.h"
#include "world/scene/scene_env.h"

namespace {

// Scheduler groups: 100 ms housekeeping, 41 ms commands, 10 ms movement.
constexpr int32_t kSlowGroup = 4;
constexpr int32_t kCommandGroup = 2;
constexpr int32_t kFastGroup = 0;

// SlowStep calls OnUIEdgeVisible once more than 10 s have passed since edgeVisibleTime was set,
// and that call clears it.
constexpr uint32_t kEdgeVisibleMs = 10000;

// The scheduler stores a plain function and a context pointer, and each thunk casts the context
// back to the manager registered in Init. The manager therefore has to stay alive while it is
// registered.
void SlowThunk(void* context)
{
    static_cast<SClientPlayerCtrMgr*>(context)->SlowStep();
}

void CommandThunk(void* context)
{
    static_cast<SClientPlayerCtrMgr*>(context)->CommandTick();
}

void FastThunk(void* context)
{
    static_cast<SClientPlayerCtrMgr*>(context)->FastStep();
}

// The move marker's scene object goes; the marker shows again on the next
// click.
void ReleaseMoveMarker(SClientPlayerCtrMgr& ctrl)
{
    // A handle of -1 means there is no marker object, and resetting it to -1 makes a second call
    // return at once.
    if (ctrl.markerHandle == -1)
        return;
    if (IGraphic* graphic = SGetGraphic())
        graphic->DestroyObject(ctrl.markerHandle);
    ctrl.markerHandle = -1;
}

} // namespace

bool SClientPlayerCtrMgr::Init()
{
    // The start values do not depend on what follows, and a module whose
    // start-up fails is still left in a known state.
    SetStartValues();

    SClientCore* core = SGetClientCore();
    if (core == nullptr)
        return false;
    SFrameScheduler& scheduler = core->GetScheduler();
    // Registration runs in the order slow, command, fast, and it stops at the first group whose
    // Register does not return 1.
    if (scheduler.Register(kSlowGroup, &SlowThunk, this) != 1 ||
        scheduler.Register(kCommandGroup, &CommandThunk, this) != 1 ||
        scheduler.Register(kFastGroup, &FastThunk, this) != 1)
        return false;
    // Scripts reach the manager as the global PlayerCtrl of type SClientPlayerCtrMgr.
    if (!SSetLuaGlobalObject("PlayerCtrl", this, "SClientPlayerCtrMgr"))
        return false;

    if (IGraphic* graphic = SGetGraphic())
        graphic->SetCameraParams(1, 0, 1, 0, 0);
    // Only style 1 (direct control) sets the flag; every other value passes 0.
    SSetCtrlStyleFlag(ctrlStyle == 1 ? 1 : 0);
    RegisterLoadCallbacks();
    return true;
}

void SClientPlayerCtrMgr::Shutdown()
{
    ReleaseLoadCallbacks();
    ReleaseMoveMarker(*this);
}

void SClientPlayerCtrMgr::Reset()
{
    // Returns the control to idle. It ends input capture, stops any camera action and clears the
    // command, the timers, the path and the skill slots; -1 marks the pending heading and the aim
    // point as unset.
    EndCatchUserInput();
    if (IGraphic* graphic = SGetGraphic())
        graphic->SetCameraAction(0);
    cmdMode = cmdFlag = 0;
    cmdTarget = 0;
    std::fill(std::begin(cmdParams), std::end(cmdParams), 0);
    ClearAutoRunTarget();
    ReleaseMoveMarker(*this);
    cmdDelay = 0;
    ClearPendingWalk();
    cameraPushed = cameraPushValue = 0;
    std::fill(std::begin(skillSlots), std::end(skillSlots), 0u);
    pendingHeading[0] = pendingHeading[1] = -1;
    skillAimPoint[0] = skillAimPoint[1] = -1;
    delayedAudioKind = 0;
    autoPathing = 0;
    mapAudioSet = 0;
    // moveStopTime keeps its value: it describes the avatar's last move,
    // not the control's state.
    skillFollowTime = walkTimer = headingTimer = autoPickupTime = jumpTime = 0;
    dodgeTime = aimTimer = dialogTimer = autoAttackTime = 0;
    path.Count = 0;
    HideLowLifeWarning();
    OnUIEdgeVisible();
    catchKind = 0;
    catchInterval = 0;
}

void SClientPlayerCtrMgr::SlowStep()
{
    const uint32_t now = plat::TickCount();
    // An edgeVisibleTime of 0 means nothing is pending; otherwise the 10 s are counted from the
    // stored tick.
    if (edgeVisibleTime != 0 && plat::TicksSince(now, edgeVisibleTime) > kEdgeVisibleMs)
        OnUIEdgeVisible();
    // Clearing sceneChangeTime after the change is applied ends the request that ChangeScene
    // recorded.
    if (SceneChangeDue()) {
        ApplySceneChange();
        sceneChangeTime = 0;
    }

    IPlayerCtrlWorld& world = SGetPlayerCtrlWorld();
    // Without an avatar nothing below runs. A dead avatar still gets the low-life warning update
    // but none of the steps after it.
    if (world.AvatarNpcIndex() < 0)
        return;
    UpdateLowLifeWarning();
    if (!world.IsAvatarAlive())
        return;
    TargetRangeTint();
    SRaiseLuaEvent("PlayerGuideEnv", "OnTime");
    DelayedStep();
    MouseFollowStep();
    GuideArrowStep();
    FocusNearestObj();
    // LClickScreen sets this flag, and the input is sent here once, on the next slow step, before
    // the flag is cleared.
    if (sendLkdPending != 0) {
        SendInput(0);
        sendLkdPending = 0;
    }
}

void SClientPlayerCtrMgr::CommandTick()
{
    // On each command tick the timers run first and the command step second.
    RunCtrlTimers();
    CommandStep();
}

void SClientPlayerCtrMgr::FastStep()
{
    // On each fast tick the facing is updated before the movement step.
    FacingStep();
    StepMovement(false);
}
