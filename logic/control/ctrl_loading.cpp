// Player control: scene loading, the loading screen and scene changes.
//
// A map change runs: BeginGLoad (the graphics library starts loading, the
// loading screen's parts start as the flags ask) -> EndGLoad (the window is
// kept alive until the load-done callback) -> 200 ms later the slow step's
// StopLoad ends every part that was started. Each part of the loading
// screen is one bit of loadFlags, so it is started once and ended once.
#include "control/player_ctrl_mgr.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/byte_order.h"
#include "control/player_ctrl_factory.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "map/map.h"
#include "script/script_env.h"
#include "sys/clock.h"

namespace {

constexpr uint32_t kLoadBlur = 0x01;
constexpr uint32_t kLoadEndMapEvent = 0x02;
constexpr uint32_t kLoadFade = 0x08;
constexpr uint32_t kLoadEnterEffect = 0x10;
constexpr uint32_t kLoadHeld = 0x20;
constexpr uint32_t kLoadPanel = 0x80;

constexpr int32_t kFadeInMs = 500;
constexpr int32_t kFadeOutMs = 1000;
// How long the window is kept alive once the UI loading panel was raised,
// so that it is drawn before the load blocks.
constexpr int32_t kPanelShowMs = 200;
// A load that takes longer than this shows the UI loading panel.
constexpr uint32_t kPanelAfterMs = 1000;
// The loading screen ends this long after its stop stamp.
constexpr uint32_t kStopLoadDelayMs = 200;
constexpr int32_t kSwitchBlurWaitMs = 400;
constexpr int32_t kCameraSettleMs = 200;
// The camera's move onto the avatar after a map switch.
constexpr int32_t kCameraFollowMs = 500;
constexpr uint32_t kSceneChangeDelayMs = 29;
constexpr uint32_t kDefaultLoadTimeoutMs = 60000;
constexpr int32_t kMaxDisplayModes = 100;

std::atomic<uint32_t (*)()> g_loadTimeoutSource{nullptr};

uint32_t LoadTimeoutMs()
{
    uint32_t (*source)() = g_loadTimeoutSource.load();
    const uint32_t ms = source != nullptr ? source() : 0;
    return ms != 0 ? ms : kDefaultLoadTimeoutMs;
}

// A stamp of "now" that is never 0, the value for "not set".
uint32_t NowStamp()
{
    const uint32_t now = plat::TickCount();
    return now != 0 ? now : 1;
}

// The callbacks go to the module alive when they come, so a module that
// ended leaves nothing behind in the graphics library.
void LoadDoneThunk(void*)
{
    if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
        ctrl->OnLoadDone();
}

void LoadProgressThunk(int32_t kind, const SLoadedResource& resource, void*)
{
    if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
        ctrl->OnLoadProgress(kind, resource.name, kind == 2 ? resource.bytes : resource.size);
}

} // namespace

void SSetLoadTimeoutSource(SLoadTimeoutSource timeoutMs)
{
    g_loadTimeoutSource.store(timeoutMs);
}

SLoadTimeoutSource SGetLoadTimeoutSource() { return g_loadTimeoutSource.load(); }

void SClientPlayerCtrMgr::RegisterLoadCallbacks()
{
    if (IGraphic* graphic = SGetGraphic())
        graphic->SetSceneLoadCallbacks(&LoadDoneThunk, &LoadProgressThunk, nullptr);
}

void SClientPlayerCtrMgr::ReleaseLoadCallbacks()
{
    if (IGraphic* graphic = SGetGraphic())
        graphic->SetSceneLoadCallbacks(&LoadDoneThunk, nullptr, nullptr);
}

void SClientPlayerCtrMgr::OnLoadDone()
{
    loading = 0;
}

// ---------------------------------------------------------------- the loading screen

void SClientPlayerCtrMgr::RemoveLoadEffect()
{
    if (loadEffect != -1) {
        if (IGraphic* graphic = SGetGraphic())
            graphic->DestroyObject(loadEffect);
    }
    loadEffect = -1;
    loadFlags &= ~kLoadBlur;
}

void SClientPlayerCtrMgr::RaiseLoadPanel()
{
    SRaiseLuaEvent("OnPlayerEvent", "StartLoad");
    loadFlags |= kLoadPanel;
    // The panel replaces the blur.
    RemoveLoadEffect();
}

void SClientPlayerCtrMgr::StartLoad(uint32_t flags)
{
    if ((loadFlags & kLoadPanel) == 0 && (flags & kLoadPanel) != 0) {
        SRaiseLuaEvent("OnPlayerEvent", "StartLoad");
        // The panel gets drawn before the load takes the thread.
        SWaitAndPump(kPanelShowMs);
        RemoveLoadEffect();
        loadFlags |= kLoadPanel;
    }
    if ((loadFlags & kLoadBlur) == 0 && (flags & kLoadBlur) != 0)
        ShowLoadEffect();
    loadFlags |= flags & (kLoadEnterEffect | kLoadHeld);
    if ((loadFlags & kLoadFade) == 0 && (flags & kLoadFade) != 0) {
        SRaiseLuaEvent("OnPlayerEvent", "SceneStartFadeIn", {kFadeInMs});
        loadFlags |= kLoadFade;
    }
}

void SClientPlayerCtrMgr::ShowLoadEffect()
{
    if ((loadFlags & kLoadBlur) != 0)
        return;
    RemoveLoadEffect();
    IGraphic* graphic = SGetGraphic();
    const std::string name = SGetPlayerCtrlWorld().NpcResCommonText("CommonBlurEFName").substr(0, 63);
    if (graphic != nullptr && !name.empty()) {
        int32_t width = 0, height = 0;
        graphic->GetScreenSize(&width, &height);
        loadEffect = graphic->CreateScreenEffect(name.c_str(), width / 2, height / 2);
    }
    loadFlags |= kLoadBlur;
}

void SClientPlayerCtrMgr::StopLoad(uint32_t* flags)
{
    if ((*flags & kLoadEndMapEvent) != 0) {
        SRaiseLuaEvent("OnRepresentEvent", "EndLoadMap");
        *flags &= ~kLoadEndMapEvent;
    }
    if ((*flags & kLoadPanel) != 0) {
        SRaiseLuaEvent("OnPlayerEvent", "StopLoad");
        *flags &= ~kLoadPanel;
    }
    *flags &= ~kLoadHeld;
    if ((*flags & kLoadBlur) != 0) {
        if (loadEffect != -1) {
            if (IGraphic* graphic = SGetGraphic())
                graphic->DestroyObject(loadEffect);
        }
        loadEffect = -1;
        *flags &= ~kLoadBlur;
    }
    if ((*flags & kLoadFade) != 0) {
        SRaiseLuaEvent("OnPlayerEvent", "SceneStartFadeOut", {kFadeOutMs});
        *flags &= ~kLoadFade;
    }
    // The entry effect waits for the movie to end: a later StopLoad plays it.
    if ((*flags & kLoadEnterEffect) != 0 && !MoviePlaying()) {
        if (SMap* map = AvatarMap()) {
            const char* effect = map->GetEnterUIEffect();
            if (effect != nullptr && effect[0] != '\0')
                SRaiseLuaEvent("OnPlayerEvent", "PlayUIEffect", {effect, 0.5f, 0.5f, 0});
        }
        *flags &= ~kLoadEnterEffect;
    }
}

// ---------------------------------------------------------------- loading a scene

void SClientPlayerCtrMgr::BeginGLoad(const std::string& scene, const std::string& text, int32_t mode,
                                     uint32_t flags)
{
    (void)text;   // the loading panel shows its own text
    BeginGLoad(scene, mode, flags);
}

void SClientPlayerCtrMgr::BeginGLoad(const std::string& scene, int32_t mode, uint32_t flags)
{
    loadStartTime = plat::TickCount();
    StartLoad(flags);
    loadFlags |= flags;
    IGraphic* graphic = SGetGraphic();
    // Without a graphics library nothing loads, so there is nothing to wait for.
    loading = graphic != nullptr ? 1 : 0;

    // A map switch's scene change still waiting for the slow step keeps its
    // camera request: its scene load sets the camera free, and only that
    // request puts the camera back on the avatar. A script's load between
    // the switch and the slow step would otherwise leave the camera free.
    if (sceneChangeTime == 0) {
        cameraRequest[0] = cameraRequest[2] = cameraRequest[3] = 0;
        cameraRequest[1] = 1;
    }
    sceneName = scene;
    sceneMusic.clear();
    sceneMusicSet = 0;

    SGetPlayerCtrlWorld().HoldScene(SGetPlayerCtrlWorld().CurrentSceneName());
    if (graphic != nullptr)
        graphic->BeginSceneLoad(scene.c_str(), mode);
    // Round trips measured while the thread is busy loading say nothing
    // about the connection.
    SStopPingMeasure();
}

void SClientPlayerCtrMgr::EndGLoad(int32_t wait, int32_t stamp)
{
    if (IGraphic* graphic = SGetGraphic())
        graphic->EndSceneLoad();
    if (wait != 0)
        WaitForSceneLoad();
    if (stamp != 0)
        stopLoadTime = NowStamp();
    SStartPingMeasure();
}

void SClientPlayerCtrMgr::WaitForSceneLoad()
{
    // A library that never calls back must not hold the game for ever: after
    // the time-out the load counts as done. A script that runs EndGLoad from
    // inside the pump waits on the same clock, so the inner wait ends at the
    // same bound and the outer one right after it.
    const uint32_t timeout = LoadTimeoutMs();
    while (loading != 0) {
        if (!SHasPumpFunc() || SPumpOnce() == 0)
            break;
        const SClientCore* core = SGetClientCore();
        if (core != nullptr && core->m_bExitRequested != 0)
            break;
        if (loading == 0)
            break;
        const uint32_t waited = plat::TicksSince(plat::TickCount(), loadStartTime);
        if (waited >= timeout) {
            char line[96];
            std::snprintf(line, sizeof line, "Scene load timed out after %u ms", waited);
            STraceLog(line);
            loading = 0;
            break;
        }
        if (waited > kPanelAfterMs && (loadFlags & kLoadPanel) == 0 &&
            (loadFlags & (kLoadBlur | kLoadFade | kLoadHeld)) != 0)
            RaiseLoadPanel();
        plat::SleepMs(1);
    }
}

// ---------------------------------------------------------------- the slow step's share

void SClientPlayerCtrMgr::DelayedStep()
{
    const uint32_t now = plat::TickCount();
    if (delayedAudioKind != 0 && static_cast<int32_t>(now - delayedAudioTime) >= 0) {
        if (delayedAudioKind == 1) {
            SPlayBackgroundMusic(delayedAudioData, delayedAudioValue, 1);
            mapAudioSet = delayedAudioData[0] != '\0' ? 1 : 0;
        } else if (delayedAudioKind == 2) {
            const auto* data = reinterpret_cast<const uint8_t*>(delayedAudioData);
            const int32_t id = static_cast<int32_t>(LoadLe32(data));
            const int32_t value = static_cast<int32_t>(LoadLe32(data + 4));
            PlayAudio(id, value, 0, 0);
        }
        delayedAudioKind = 0;
    }
    // The stamp may lie ahead (a server switch sets it 2,000 ms on): the
    // difference is signed, so such a stamp waits for its time.
    if (stopLoadTime != 0 && static_cast<int32_t>(plat::TicksSince(now, stopLoadTime)) >
                                 static_cast<int32_t>(kStopLoadDelayMs)) {
        stopLoadTime = 0;
        StopLoad(&loadFlags);
    }
}

bool SClientPlayerCtrMgr::SceneChangeDue() const
{
    return sceneChangeTime != 0 && plat::TicksSince(plat::TickCount(), sceneChangeTime) > kSceneChangeDelayMs;
}

int64_t SClientPlayerCtrMgr::AvatarShownModel(bool bodyOnly)
{
    int64_t body = -1, second = -1;
    int32_t displayState = 0;
    if (!SGetPlayerCtrlWorld().GetAvatarModels(&body, &second, &displayState))
        return -1;
    return !bodyOnly && displayState >= 2 ? second : body;
}

void SClientPlayerCtrMgr::ApplySceneChange()
{
    IPlayerCtrlWorld& world = SGetPlayerCtrlWorld();
    IGraphic* graphic = SGetGraphic();
    world.LoadScene(sceneName);
    world.SwitchScene(sceneName);
    if (sceneMusicSet != 0)
        world.SetSceneAltMusic(sceneMusic);
    if (!sceneExtra.empty() && graphic != nullptr)
        graphic->RunSceneEffect(world.CurrentSceneName().c_str(), sceneExtra.c_str());

    if (cameraRequest[0] != 0 && (cameraRequest[3] == 0 || !MoviePlaying())) {
        const int64_t model = AvatarShownModel(false);
        if (model >= 0 && graphic != nullptr) {
            world.SetCameraTarget(model, cameraRequest[2], 0, cameraRequest[1]);
            SWaitAndPump(kCameraSettleMs);
        }
    }
    if (loadFlags != 0) {
        stopLoadTime = 0;
        StopLoad(&loadFlags);
    }

    sceneChangeTime = 0;
    sceneName.clear();
    sceneMusic.clear();
    sceneExtra.clear();
    sceneMusicSet = 0;
    cameraRequest[0] = cameraRequest[2] = cameraRequest[3] = 0;
    cameraRequest[1] = 1;
}

// ---------------------------------------------------------------- the map switch

void SClientPlayerCtrMgr::ResetOnMapSwitch(int32_t loadFlag, int32_t cameraFlag)
{
    if (SGetPlayerCtrlWorld().AvatarNpcIndex() < 0)
        return;
    walkPoint = kNoCtrlPoint;
    cmdMode = cmdFlag = 0;
    cmdTarget = 0;
    std::fill(std::begin(cmdParams), std::end(cmdParams), 0);
    ClearAutoRunTarget();
    if (loadFlag != 0) {
        ShowLoadEffect();
        SWaitAndPump(kSwitchBlurWaitMs);
        stopLoadTime = NowStamp();
    }
    if (cameraFlag != 0 && !MoviePlaying()) {
        AlignAvatarToScene();
        const int64_t body = AvatarShownModel(true);
        if (body >= 0)
            SGetPlayerCtrlWorld().SetCameraTarget(body, 0, kCameraFollowMs, 1);
    }
}

void SClientPlayerCtrMgr::RequestSceneChange(const std::string& resName, const std::string& music,
                                             const std::string& sceneEffect)
{
    sceneChangeTime = NowStamp();
    cameraRequest[0] = 1;
    cameraRequest[1] = 1;
    cameraRequest[2] = 0;
    cameraRequest[3] = 1;
    sceneName = resName;
    sceneMusic = music;
    sceneExtra = sceneEffect;
    sceneMusicSet = 1;
}

// ---------------------------------------------------------------- preloads and display

void SClientPlayerCtrMgr::PreloadResByCamera(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f)
{
    if (IGraphic* graphic = SGetGraphic())
        // The second point is (e, d, f): its first two values swap places.
        graphic->PreloadByCamera(a, b, c, e, d, f);
}

void SClientPlayerCtrMgr::PreloadResByRange(int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (IGraphic* graphic = SGetGraphic())
        graphic->PreloadByRange(a, b, c, d);
}

void SClientPlayerCtrMgr::PreloadResByType(const std::string& name, int32_t n, int32_t m)
{
    (void)m;
    if (IGraphic* graphic = SGetGraphic())
        graphic->PreloadByType(name.c_str(), n);
}

void SClientPlayerCtrMgr::PreloadResByPartRes(const std::string& a, const std::string& b, const std::string& c)
{
    if (IGraphic* graphic = SGetGraphic())
        graphic->PreloadByPartRes(a.c_str(), b.c_str(), c.c_str());
}

void SClientPlayerCtrMgr::FreshDisplaySettings()
{
    IGraphic* graphic = SGetGraphic();
    IScriptEnv* env = SGetScriptEnv();
    if (graphic == nullptr || env == nullptr)
        return;
    SGraphicDisplayMode modes[kMaxDisplayModes];
    const int32_t count = std::clamp(graphic->GetDisplayModes(modes, kMaxDisplayModes), 0, kMaxDisplayModes);
    if (count == 0)
        return;
    const int top = env->GetTop();
    env->NewTable();
    for (int32_t i = 0; i < count; ++i) {
        env->PushInt(i + 1);
        env->NewTable();
        env->PushString("Width");
        env->PushInt(modes[i].width);
        env->SetTable(-3);
        // Spelled the way the scripts read it.
        env->PushString("Hight");
        env->PushInt(modes[i].height);
        env->SetTable(-3);
        env->SetTable(-3);
    }
    SStoreLuaGlobal("DisplaySettings");
    env->SetTop(top);
}

int32_t SClientPlayerCtrMgr::NeedHideLocalEf()
{
    if (loading != 0)
        return 1;
    return MoviePlaying() && !SGetPlayerCtrlWorld().MovieKeepsLocalEffects() ? 1 : 0;
}
