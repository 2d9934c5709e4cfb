/*
 * Four recording objects: a graphics object whose overrides mostly append an entry to the shared
 * CallLog and answer from public fields, plus the window, UI renderer and audio objects it creates
 * on request. RecordingGraphic keeps each created object through AddRef: a repeated Create call
 * releases the object kept before and keeps the new one, and the protected destructor releases all
 * three. Those three objects and the meshes, effects, screen effects and images share the
 * nextHandle counter, so their numbers interleave in call order. Callbacks the client registers
 * are stored, not run; the Fire methods run them when the test asks and report false or zero when
 * nothing is registered. Fixed-size name fields are logged through Text, which stops at the
 * field's end when no terminator falls inside it.
 */
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics/graphic.h"
#include "tests/support/fakes/call_log.h"

// Recording stand-ins of the graphics library for tests. Every call is
// logged in one shared CallLog as its name and arguments; objects get
// handles counted up from 1 (one counter per graphics object); the answers
// the client reads back are plain fields the test sets; the library's
// callbacks are fired by the test (FireEvent, FireRepresent).
namespace zktest {

// Holds only the handle it was given; it logs nothing of its own.
class RecordingUiRenderer final : public SZenkarObject<IUiRenderer> {
public:
    // The handle comes from RecordingGraphic's shared counter, so a test can tell which creation
    // produced this renderer.
    explicit RecordingUiRenderer(uint32_t handle) : handle(handle) {}
    const uint32_t handle;
};

// Made by RecordingGraphic::CreateWindowTarget and given the creator's CallLog, so window calls
// interleave with graphics calls in one sequence.
class RecordingGraphicWindow final : public SZenkarObject<IGraphicWindow> {
public:
    RecordingGraphicWindow(CallLog& log, uint32_t handle) : log(log), handle(handle) {}
    // The module and window handles are logged as raw pointers; the answer is initResult, which is
    // 1 unless the test changes it before the client calls Init.
    int32_t Init(SModuleHandle instance, SWindowHandle window, int32_t reserved) override
    {
        log.Add("IGraphicWindow::Init", static_cast<const void*>(instance), static_cast<const void*>(window),
                reserved);
        return initResult;
    }
    void SetInputDisplay(IInputDisplay* d) override
    {
        log.Add("IGraphicWindow::SetInputDisplay", static_cast<const void*>(d));
        // Keeps the pointer, not a copy, so the test can reach the object the client passed; a
        // later call replaces it, and nullptr clears it.
        display = d;
    }
    void Tick() override { log.Add("IGraphicWindow::Tick"); }

    // A reference, so the CallLog must outlive this window.
    CallLog& log;
    const uint32_t handle;
    int32_t initResult = 1;
    IInputDisplay* display = nullptr;
};

// Volumes live in two pairs: the setters change only music and sound, while defaultMusic and
// defaultSound are what the getters return when asked for defaults, and only the test changes
// them.
class RecordingAudio final : public SZenkarObject<IAudio> {
public:
    RecordingAudio(CallLog& log, uint32_t handle) : log(log), handle(handle) {}
    void Init(float master, int32_t channels, int32_t flag) override
    {
        log.Add("IAudio::Init", master, channels, flag);
    }
    void PlaySound(const char* name, float volume, float volume2, int32_t loop, int32_t kind, int32_t soundId,
                   int32_t extra) override
    {
        log.Add("IAudio::PlaySound", name, volume, volume2, loop, kind, soundId, extra);
    }
    void PlaySoundOnObject(const char* name, float volume, int32_t loop, uint32_t object, int32_t kind,
                           int32_t extra) override
    {
        log.Add("IAudio::PlaySoundOnObject", name, volume, loop, object, kind, extra);
    }
    void SetMusicVolume(float v) override
    {
        log.Add("IAudio::SetMusicVolume", v);
        music = v;
    }
    void SetSoundVolume(float v) override
    {
        log.Add("IAudio::SetSoundVolume", v);
        sound = v;
    }
    // Not logged. Example: after SetMusicVolume(0.8f), GetMusicVolume(false) gives 0.8, while
    // GetMusicVolume(true) still gives defaultMusic, 0.5 unless the test changed it.
    float GetMusicVolume(bool wantDefault) override { return wantDefault ? defaultMusic : music; }
    float GetSoundVolume(bool wantDefault) override { return wantDefault ? defaultSound : sound; }
    void FadeSound(const char* name, float volume, int32_t ms, int32_t flag, int32_t extra) override
    {
        log.Add("IAudio::FadeSound", name, volume, ms, flag, extra);
    }
    using IAudio::StopSound;
    // The using-declaration above keeps the base class's other StopSound overloads visible;
    // declaring this override alone would hide them from calls made through RecordingAudio.
    void StopSound(const char* name, int32_t soundId) override { log.Add("IAudio::StopSound", name, soundId); }
    void SetMovieSoundSwitch(int32_t off) override { log.Add("IAudio::SetMovieSoundSwitch", off); }
    void ResetMovieAudio() override { log.Add("IAudio::ResetMovieAudio"); }

    CallLog& log;
    const uint32_t handle;
    float music = 0.5f, sound = 0.5f;
    float defaultMusic = 0.5f, defaultSound = 0.5f;
};

// The destructor is protected, so outside code cannot delete an instance directly or create one as
// a local variable.
class RecordingGraphic : public SZenkarObject<IGraphic> {
public:
    explicit RecordingGraphic(CallLog& log) : log(log) {}

    // Both descriptions are logged field by field in the order written here, so a test can check
    // the window, size, threading and download flags the client chose; the answer is initResult.
    int32_t Init(const SGraphicDisplayDesc& d, const SGraphicStartDesc& s) override
    {
        log.Add("IGraphic::Init", static_cast<const void*>(d.window), d.clientWidth, d.clientHeight, d.multiThread,
                d.fullWindow, static_cast<const void*>(d.pakMgr), d.reserved, d.postedRequests, s.downloadStart,
                s.reserved);
        return initResult;
    }
    // The objects made are kept (one extra reference) so the test can look
    // at them after the client released its own.
    IGraphicWindow* CreateWindowTarget() override
    {
        log.Add("IGraphic::CreateWindowTarget");
        // With createObjects cleared, the call is still logged and answers nullptr, and any window
        // kept from an earlier call stays in place.
        if (!createObjects)
            return nullptr;
        // Keep releases the window made before, if any, and keeps the new one, so window always
        // points at the newest. The counter advances only when an object is made; the first object
        // made of any kind gets handle 1.
        Keep(window, new RecordingGraphicWindow(log, nextHandle++));
        return window;
    }
    IUiRenderer* CreateUiRenderer() override
    {
        log.Add("IGraphic::CreateUiRenderer");
        if (!createObjects)
            return nullptr;
        // Shares nextHandle with the window, the audio object and MakeHandle, so creating a window
        // and then a renderer gives handles 1 and 2.
        Keep(renderer, new RecordingUiRenderer(nextHandle++));
        return renderer;
    }
    IAudio* CreateAudio() override
    {
        log.Add("IGraphic::CreateAudio");
        if (!createObjects)
            return nullptr;
        // Same ownership as the window: an earlier audio object is released and replaced.
        Keep(audio, new RecordingAudio(log, nextHandle++));
        return audio;
    }
    void RenderFrame() override { log.Add("IGraphic::RenderFrame"); }
    void LogicFrame() override { log.Add("IGraphic::LogicFrame"); }
    // Not logged; -1 is its only answer.
    int64_t MsUntilEvent() override { return -1; }
    void SetActive(bool a) override
    {
        log.Add("IGraphic::SetActive", a);
        // Stored so IsActive reports the last value set; before any call it is false.
        active = a;
    }
    bool IsActive() override { return active; }
    // Read back without logging; deviceReady starts true, so a test clears it to make the client
    // see the device as not ready.
    bool IsDeviceReady() override { return deviceReady; }
    void SetScreenshotDir(const char* folder) override { log.Add("IGraphic::SetScreenshotDir", folder); }
    void SetEventCallback(SGraphicEventCallback cb) override
    {
        log.Add("IGraphic::SetEventCallback", reinterpret_cast<const void*>(cb));
        // Kept for FireEvent. Passing nullptr unregisters, after which FireEvent answers false.
        eventCallback = cb;
    }
    void SetDisplayQuality(int32_t level) override
    {
        log.Add("IGraphic::SetDisplayQuality", level);
        quality = level;
    }
    // As with the audio volumes, SetDisplayQuality changes only quality, never defaultQuality;
    // both start at 2.
    int32_t GetDisplayQuality(bool wantDefault) override { return wantDefault ? defaultQuality : quality; }
    void SetMouseSensitivity(float v) override
    {
        log.Add("IGraphic::SetMouseSensitivity", v);
        sensitivity = v;
    }
    // Both start at 0.4; only sensitivity follows SetMouseSensitivity.
    float GetMouseSensitivity(bool wantDefault) override { return wantDefault ? defaultSensitivity : sensitivity; }
    void ResizeTarget(const SGraphicTargetRect& r) override
    {
        log.Add("IGraphic::ResizeTarget", r.clientWidth, r.clientHeight, r.fullWindow, r.overlay);
    }
    void SetOverlayWindow(bool o) override { log.Add("IGraphic::SetOverlayWindow", o); }
    void RunAction() override { log.Add("IGraphic::RunAction"); }
    void SetTimeScale(float s) override { log.Add("IGraphic::SetTimeScale", s); }
    void SetRepresentCallback(SRepresentCallback cb) override
    {
        log.Add("IGraphic::SetRepresentCallback", reinterpret_cast<const void*>(cb));
        // Kept for FireRepresent and FireNodeEvent; nullptr unregisters both.
        representCallback = cb;
    }
    // The geometry side the test gives (none by default).
    IGeometryLibrary* GetGeometryLibrary() override { return geometry; }

    // ---- scene loading, camera and display: logged; the answers are the
    // fields below; a load is done only when the test fires it.
    void SetSceneLoadCallbacks(SSceneLoadDoneCallback done, SSceneLoadProgressCallback progress,
                               void* context) override
    {
        // The context is stored but not logged; FireLoadDone and FireLoadProgress hand it back to
        // the callback they run.
        log.Add("IGraphic::SetSceneLoadCallbacks", reinterpret_cast<const void*>(done),
                reinterpret_cast<const void*>(progress));
        loadDone = done;
        loadProgress = progress;
        loadContext = context;
    }
    // Only logged: no load runs, and neither stored callback is called, until the test calls
    // FireLoadDone or FireLoadProgress.
    void BeginSceneLoad(const char* scene, int32_t mode) override { log.Add("IGraphic::BeginSceneLoad", scene, mode); }
    void EndSceneLoad() override { log.Add("IGraphic::EndSceneLoad"); }
    void RotateCamera(int32_t pitch, int32_t yaw) override { log.Add("IGraphic::RotateCamera", pitch, yaw); }
    void RotateCameraTimed(int32_t pitch, int32_t yaw, int32_t ms) override
    {
        log.Add("IGraphic::RotateCameraTimed", pitch, yaw, ms);
    }
    void EndCameraAction() override { log.Add("IGraphic::EndCameraAction"); }
    void ZoomCamera(int32_t amount) override { log.Add("IGraphic::ZoomCamera", amount); }
    void TurnCameraAround(int32_t degrees, int32_t ms) override { log.Add("IGraphic::TurnCameraAround", degrees, ms); }
    void GetSceneHeading(const char* scene, int32_t x, int32_t y, int32_t z, int32_t out[3]) override
    {
        log.Add("IGraphic::GetSceneHeading", scene, x, y, z);
        // Only the middle entry carries data: out becomes {0, sceneHeading, 0} whatever scene and
        // coordinates are passed. The arguments are still logged for the test to check.
        out[0] = out[2] = 0;
        out[1] = sceneHeading;
    }
    // An unlogged read of the value last set by SetModelHold or by the test; 0 at start.
    int32_t GetModelHold() override { return modelHold; }
    void SetModelHold(int32_t state) override
    {
        log.Add("IGraphic::SetModelHold", state);
        modelHold = state;
    }
    void RunSceneEffect(const char* scene, const char* effect) override
    {
        log.Add("IGraphic::RunSceneEffect", scene, effect);
    }
    void PreloadByCamera(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) override
    {
        log.Add("IGraphic::PreloadByCamera", a, b, c, d, e, f);
    }
    void PreloadByRange(int32_t a, int32_t b, int32_t c, int32_t d) override
    {
        log.Add("IGraphic::PreloadByRange", a, b, c, d);
    }
    void PreloadByType(const char* name, int32_t n) override { log.Add("IGraphic::PreloadByType", name, n); }
    void PreloadByPartRes(const char* a, const char* b, const char* c) override
    {
        log.Add("IGraphic::PreloadByPartRes", a, b, c);
    }
    int32_t GetDisplayModes(SGraphicDisplayMode* out, int32_t max) override
    {
        // Only max is logged, not the modes written.
        log.Add("IGraphic::GetDisplayModes", max);
        // Copies at most max entries of displayModes, in order, and returns how many. Example:
        // with three modes and max 2, the first two are written and 2 is returned; with max 0 or
        // less, or an empty list, nothing is written and 0 is returned.
        int32_t n = 0;
        for (const SGraphicDisplayMode& m : displayModes) {
            if (n >= max)
                break;
            out[n++] = m;
        }
        return n;
    }
    // Not logged; the answer is 800 by 600 unless the test changes screenWidth or screenHeight.
    void GetScreenSize(int32_t* width, int32_t* height) override
    {
        *width = screenWidth;
        *height = screenHeight;
    }

    // ---- the world objects' scene: every call logged with its arguments
    // (records by their fields, names as texts); objects made get the next
    // handle unless `failCreate` is set; queries answer the fields below.
    void SetModelEventCallback(SModelEventCallback cb) override
    {
        log.Add("IGraphic::SetModelEventCallback", reinterpret_cast<const void*>(cb));
        modelEventCallback = cb;
    }
    void SetObjectModelEvent(int32_t handle, const SNpcModelEvent& record) override
    {
        // Only the record's index and id are logged.
        log.Add("IGraphic::SetObjectModelEvent", handle, record.index, record.id);
    }
    void SetObjectPosition(int32_t handle, int32_t x, int32_t y, int32_t z, int32_t heading) override
    {
        log.Add("IGraphic::SetObjectPosition", handle, x, y, z, heading);
    }
    int32_t DestroyObject(int32_t handle) override
    {
        // Answers destroyResult; the handle is not checked against the handles handed out.
        log.Add("IGraphic::DestroyObject", handle);
        return destroyResult;
    }
    void SetObjectSoundType(int32_t handle, uint32_t type) override
    {
        log.Add("IGraphic::SetObjectSoundType", handle, type);
    }
    void SetObjectBeatCover(int32_t handle, const char* name) override
    {
        log.Add("IGraphic::SetObjectBeatCover", handle, name);
    }
    int32_t CreateMesh(int32_t resourceId, int32_t kind) override
    {
        log.Add("IGraphic::CreateMesh", resourceId, kind);
        // MakeHandle returns -1 while failCreate is set, and then leaves the counter unchanged.
        return MakeHandle();
    }
    int32_t LoadObjectResource(int32_t handle, const char* name, int32_t mode) override
    {
        log.Add("IGraphic::LoadObjectResource", handle, name, mode);
        // Answers loadResult, 1 by default, whatever handle or name is given.
        return loadResult;
    }
    void SetObjectSimpleResource(int32_t handle, const char* resource) override
    {
        log.Add("IGraphic::SetObjectSimpleResource", handle, resource);
    }
    void SnapToGround(const int32_t p[3], int32_t flags, int32_t mode) override
    {
        // Reads and logs three coordinates from p.
        log.Add("IGraphic::SnapToGround", p[0], p[1], p[2], flags, mode);
    }
    void SetObjectPositionWithAction(int32_t handle, const SPositionActionParam& p) override
    {
        // The action name goes through Text, so a field with no terminator is cut at its size.
        log.Add("IGraphic::SetObjectPositionWithAction", handle, Text(p.action), p.x, p.y, p.z, p.value);
    }
    void MoveObjectTo(int32_t handle, const SMoveToParam& p, int32_t ms, int32_t distance, int32_t flag) override
    {
        log.Add("IGraphic::MoveObjectTo", handle, p.x, p.y, p.z, p.x2, p.y2, p.z2, p.fromX, p.fromY, p.fromZ, ms,
                distance, flag);
    }
    void MoveObjectAlongPath(const char* path, int32_t handle, int32_t ms, int32_t a, int32_t b) override
    {
        log.Add("IGraphic::MoveObjectAlongPath", path, handle, ms, a, b);
    }
    void StartObjectJump(int32_t handle, const SObjectJumpParam& p) override
    {
        const int32_t* v = p.values;
        // All eight jump values are logged in index order.
        log.Add("IGraphic::StartObjectJump", handle, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    }
    void SetObjectFloating(int32_t handle, int32_t floating) override
    {
        log.Add("IGraphic::SetObjectFloating", handle, floating);
    }
    void SetObjectRotation(int32_t handle, int32_t a, int32_t b, int32_t c) override
    {
        log.Add("IGraphic::SetObjectRotation", handle, a, b, c);
    }
    void RotateObjectTo(int32_t handle, int32_t a, int32_t b, int32_t c, int32_t ms) override
    {
        log.Add("IGraphic::RotateObjectTo", handle, a, b, c, ms);
    }
    void SetObjectOrientation(int32_t handle, int32_t pitch, int32_t heading, int32_t roll, int32_t selector,
                              int32_t mask) override
    {
        log.Add("IGraphic::SetObjectOrientation", handle, pitch, heading, roll, selector, mask);
    }
    void TurnObjectTo(int32_t handle, int32_t pitch, int32_t heading, int32_t roll, int32_t ms, int32_t selector,
                      int32_t mask) override
    {
        log.Add("IGraphic::TurnObjectTo", handle, pitch, heading, roll, ms, selector, mask);
    }
    void TurnObjectSmooth(int32_t handle, int32_t selector, int32_t pitch, int32_t heading, int32_t roll,
                          int32_t ms) override
    {
        log.Add("IGraphic::TurnObjectSmooth", handle, selector, pitch, heading, roll, ms);
    }
    void SetObjectScale(int32_t handle, float scale) override { log.Add("IGraphic::SetObjectScale", handle, scale); }
    void ScaleObjectTo(int32_t handle, float scale, float ms) override
    {
        log.Add("IGraphic::ScaleObjectTo", handle, scale, ms);
    }
    void SetObjectVisible(int32_t handle, int32_t visible, int32_t fade) override
    {
        log.Add("IGraphic::SetObjectVisible", handle, visible, fade);
    }
    void SetObjectActive(int32_t handle, int32_t active) override
    {
        log.Add("IGraphic::SetObjectActive", handle, active);
    }
    // Kind, then the words in use, or the real when there are none.
    void SetObjectMaterial(int32_t handle, const SMaterialParam& p) override
    {
        // Built by hand and written with AddRaw because the number of values varies. Example:
        // handle 5, kind 2, count 2 and words 7 and 9 give IGraphic::SetObjectMaterial(5,2,7,9);
        // with count 0 the text ends with the real formatted by CallLog::Format instead.
        std::string text = "IGraphic::SetObjectMaterial(" + std::to_string(handle) + "," + std::to_string(p.kind);
        // A count above 3 logs only the first three words; a negative count logs neither words nor
        // the real.
        for (int32_t i = 0; i < p.count && i < 3; ++i)
            text += "," + std::to_string(p.words[i]);
        if (p.count == 0)
            text += "," + CallLog::Format(p.real);
        log.AddRaw(text + ")");
    }
    void SetObjectPickMask(int32_t handle, int32_t mask) override
    {
        log.Add("IGraphic::SetObjectPickMask", handle, mask);
    }
    void SetObjectPart(int32_t handle, const char* slot, const char* resource) override
    {
        log.Add("IGraphic::SetObjectPart", handle, slot, resource);
    }
    void ClearObjectPart(int32_t handle, const char* slot) override
    {
        log.Add("IGraphic::ClearObjectPart", handle, slot);
    }
    void SetObjectParamResource(int32_t handle, const char* param, const char* resource) override
    {
        log.Add("IGraphic::SetObjectParamResource", handle, param, resource);
    }
    void SetObjectParamColor(int32_t handle, const char* param, uint32_t colour) override
    {
        log.Add("IGraphic::SetObjectParamColor", handle, param, colour);
    }
    void ClearObjectParam(int32_t handle, const char* param) override
    {
        log.Add("IGraphic::ClearObjectParam", handle, param);
    }
    void AttachObject(int32_t parent, int32_t handle, const char* node, int32_t flag, const char* text) override
    {
        log.Add("IGraphic::AttachObject", parent, handle, node, flag, text);
    }
    void DetachObject(int32_t parent, int32_t handle, int32_t flag) override
    {
        log.Add("IGraphic::DetachObject", parent, handle, flag);
    }
    void LinkObject(int32_t handle, int32_t on, int32_t value) override
    {
        log.Add("IGraphic::LinkObject", handle, on, value);
    }
    void SetObjectHandler(int32_t handle, SObjectHandlerFn function, void* context) override
    {
        // Only logged: nothing is kept, so no Fire method can reach a handler set here, unlike
        // AddObjectEventHandler.
        log.Add("IGraphic::SetObjectHandler", handle, reinterpret_cast<const void*>(function),
                static_cast<const void*>(context));
    }
    // Logged as kind, callback, target, caller value, name, the three
    // values and the sub-kind; kept for FireObjectEvent.
    void AddObjectEventHandler(int32_t handle, int32_t kind, const SObjectEventHandler& h) override
    {
        log.Add("IGraphic::AddObjectEventHandler", handle, kind, reinterpret_cast<const void*>(h.callback), h.target,
                static_cast<const void*>(h.callerObject), h.callerValue, Text(h.name), h.values[0], h.values[1],
                h.values[2], h.subKind);
        // Each call appends, so a duplicate registration is kept and fired once per copy by
        // FireObjectEvent; entries are never removed.
        objectHandlers.push_back({handle, kind, h});
    }
    void SetObjectUpdateInterval(int32_t handle, int32_t ms) override
    {
        log.Add("IGraphic::SetObjectUpdateInterval", handle, ms);
    }
    void AdvanceObjectTime(int32_t handle, int32_t ms) override { log.Add("IGraphic::AdvanceObjectTime", handle, ms); }
    void SetObjectTimeScale(int32_t handle, float scale) override
    {
        log.Add("IGraphic::SetObjectTimeScale", handle, scale);
    }
    void SetObjectFaceName(int32_t handle, const char* name) override
    {
        log.Add("IGraphic::SetObjectFaceName", handle, name);
    }
    void PlayFaceExpression(int32_t handle, const char* name, int32_t value, float weight, int32_t flag) override
    {
        log.Add("IGraphic::PlayFaceExpression", handle, name, value, weight, flag);
    }
    void SetObjectAlpha(int32_t handle, int32_t mode, float alpha) override
    {
        log.Add("IGraphic::SetObjectAlpha", handle, mode, alpha);
    }
    void SetObjectSoundScale(int32_t handle, float scale) override
    {
        log.Add("IGraphic::SetObjectSoundScale", handle, scale);
    }
    void SetObjectGeometryInfo(int32_t handle, const SObjectGeometryInfo& g) override
    {
        // Only entries 0 and 11 of the shape array are logged.
        log.Add("IGraphic::SetObjectGeometryInfo", handle, g.moveMode, g.agentKind, g.barrierStyle, g.queryMode,
                g.shape[0], g.shape[11]);
    }
    void SetLocalAvatarMode(int32_t mode) override { log.Add("IGraphic::SetLocalAvatarMode", mode); }
    int32_t SetObjectMotionRates(int32_t handle, const SMotionRates& r) override
    {
        const int32_t* v = r.values;
        log.Add("IGraphic::SetObjectMotionRates", handle, v[0], v[1], v[2], v[3], v[4], v[5]);
        // Answers motionRatesResult whatever rates are given.
        return motionRatesResult;
    }
    int32_t GetNodePosition(int32_t out[3], uint32_t node) override
    {
        // Logged with the node only; out is filled from nodePosition and the answer is 1, so a
        // test sets the field before the client asks.
        log.Add("IGraphic::GetNodePosition", node);
        Copy3(out, nodePosition);
        return 1;
    }
    int32_t GetNodeRotation(int32_t out[3], uint32_t node) override
    {
        // Same pattern as GetNodePosition, from nodeRotation.
        log.Add("IGraphic::GetNodeRotation", node);
        Copy3(out, nodeRotation);
        return 1;
    }
    int32_t GetNodeAngle(uint32_t node, int32_t selector, int32_t out[3]) override
    {
        // Same pattern, from nodeAngle; the selector is logged but does not change the answer.
        log.Add("IGraphic::GetNodeAngle", node, selector);
        Copy3(out, nodeAngle);
        return 1;
    }
    int32_t GetModelValue(uint32_t node, const char* name, int32_t index, int32_t* out) override
    {
        // Writes modelValue whatever name or index is asked for.
        log.Add("IGraphic::GetModelValue", node, name, index);
        *out = modelValue;
        return 1;
    }
    void PlayAnimation(const SAnimPlayParam& p) override
    {
        // Only the name goes through Text; every other field is logged as given.
        log.Add("IGraphic::PlayAnimation", p.object, Text(p.name), p.playKind, p.layer, p.loopCount, p.speed,
                p.playTag, p.param, p.fadeMs, p.valueA, p.valueB);
    }
    void StopAnimation(int32_t handle, const char* name, int32_t playTag) override
    {
        log.Add("IGraphic::StopAnimation", handle, name, playTag);
    }
    void SetAnimationSpeed(int32_t handle, float speed, const char* name, int32_t playTag) override
    {
        log.Add("IGraphic::SetAnimationSpeed", handle, speed, name, playTag);
    }
    void SetAnimationLoop(int32_t handle, const char* name, int32_t loop) override
    {
        log.Add("IGraphic::SetAnimationLoop", handle, name, loop);
    }
    int32_t SetAnimationTime(int32_t handle, const SAnimTimeParam& p) override
    {
        log.Add("IGraphic::SetAnimationTime", handle, Text(p.name), p.time);
        // Answers animationTimeResult, 1 by default.
        return animationTimeResult;
    }
    int32_t HasAnimation(uint32_t node, const char* name, int32_t flag) override
    {
        log.Add("IGraphic::HasAnimation", node, name, flag);
        // Answers hasAnimation whatever name is asked for, so a test clears it to make every
        // animation look absent.
        return hasAnimation;
    }
    int32_t PlayActionByName(int32_t handle, const char* name, int32_t a, int32_t b, int32_t position, int32_t flag,
                             int32_t c, int32_t d) override
    {
        log.Add("IGraphic::PlayActionByName", handle, name, a, b, position, flag, c, d);
        // Answers actionResult, 1 by default.
        return actionResult;
    }
    void EnableActionTrigger(int32_t handle, int32_t kind, const char* trigger, const char* action,
                             int32_t flag) override
    {
        log.Add("IGraphic::EnableActionTrigger", handle, kind, trigger, action, flag);
    }
    void SleepActionTrigger(int32_t handle, int32_t kind, const char* trigger, const char* action,
                            int32_t flag) override
    {
        log.Add("IGraphic::SleepActionTrigger", handle, kind, trigger, action, flag);
    }
    // The five motion calls share Motion, so each logs the same fields under its own name and all
    // answer motionResult.
    int32_t StartMotion(int32_t handle, const SMotionParam& p) override { return Motion("StartMotion", handle, p); }
    int32_t UpdateMotion(int32_t handle, const SMotionParam& p) override { return Motion("UpdateMotion", handle, p); }
    int32_t StartMotionEx(int32_t handle, const SMotionParam& p) override
    {
        return Motion("StartMotionEx", handle, p);
    }
    int32_t StartMotionWithSpeed(int32_t handle, const SMotionParam& p) override
    {
        return Motion("StartMotionWithSpeed", handle, p);
    }
    int32_t StopMotion(int32_t handle, const SMotionParam& p) override { return Motion("StopMotion", handle, p); }
    void SetMotionHitParam(const char* figure, const char* action, int32_t index, double frame,
                           double value) override
    {
        log.Add("IGraphic::SetMotionHitParam", figure, action, index, frame, value);
    }
    int32_t CreateEffect(const SEffectCreateParam& p, int32_t a, int32_t b) override
    {
        // Every field of the description is logged, the name through Text; the handle comes from
        // MakeHandle, so it is -1 while failCreate is set.
        log.Add("IGraphic::CreateEffect", Text(p.name), p.attached, p.autoRelease, p.parent, p.group, p.x, p.y, p.z,
                p.valueC, p.node, p.angles[0], p.angles[1], p.angles[2], p.scalePercent, p.intensity, p.flagD,
                p.flagE, p.flagF, a, b);
        return MakeHandle();
    }
    void DetachObjectEffect(int32_t parent, int32_t effect, int32_t group) override
    {
        log.Add("IGraphic::DetachObjectEffect", parent, effect, group);
    }
    void PlayTargetedEffect(const STargetedEffectParam& p) override
    {
        log.Add("IGraphic::PlayTargetedEffect", p.object, Text(p.name), p.x, p.y, p.z, p.value, p.radius, p.value2,
                p.value3);
    }
    using IGraphic::CreateScreenEffect;
    int32_t CreateScreenEffect(const SScreenEffectParam& p) override
    {
        // Same handle rule as CreateEffect: the next counter value, or -1 while failCreate is set.
        log.Add("IGraphic::CreateScreenEffect", Text(p.name), p.attached, p.autoRelease, p.parent, p.x, p.y,
                p.screenFlag, p.scalePercent);
        return MakeHandle();
    }
    void DestroyScreenEffect(int32_t handle) override { log.Add("IGraphic::DestroyScreenEffect", handle); }
    int32_t CreateImage(const char* name) override
    {
        log.Add("IGraphic::CreateImage", name);
        // Images draw from the same counter as every other object this class creates.
        return MakeHandle();
    }
    void DestroyImage(int32_t handle) override { log.Add("IGraphic::DestroyImage", handle); }
    void MoveImageTo(int32_t handle, int32_t x, int32_t y, int32_t z, int32_t ms, int32_t flag) override
    {
        log.Add("IGraphic::MoveImageTo", handle, x, y, z, ms, flag);
    }
    // This overload and the next log under the same name; the timed one adds ms, so their entries
    // differ only in argument count.
    void ScaleImageTo(int32_t handle, float sx, float sy) override { log.Add("IGraphic::ScaleImageTo", handle, sx, sy); }
    void ScaleImageTo(int32_t handle, float sx, float sy, int32_t ms) override
    {
        log.Add("IGraphic::ScaleImageTo", handle, sx, sy, ms);
    }
    void SetImageAlpha(int32_t handle, float alpha) override { log.Add("IGraphic::SetImageAlpha", handle, alpha); }
    void FadeImageTo(int32_t handle, float alpha) override { log.Add("IGraphic::FadeImageTo", handle, alpha); }

    // ---- cut-scene movies
    void SetMovieResolution(int32_t w, int32_t h) override { log.Add("IGraphic::SetMovieResolution", w, h); }
    void SetMovieMode(int32_t on) override { log.Add("IGraphic::SetMovieMode", on); }
    void ResetMoviePlayback() override { log.Add("IGraphic::ResetMoviePlayback"); }
    void StopMoviePlayback() override { log.Add("IGraphic::StopMoviePlayback"); }
    void OnMovieFramesReady() override { log.Add("IGraphic::OnMovieFramesReady"); }
    void OnMovieSceneChanged() override { log.Add("IGraphic::OnMovieSceneChanged"); }
    void OnBackgroundMovieLoaded() override { log.Add("IGraphic::OnBackgroundMovieLoaded"); }
    void OnMovieJump() override { log.Add("IGraphic::OnMovieJump"); }
    void EnableSceneUpdate(int32_t on) override { log.Add("IGraphic::EnableSceneUpdate", on); }
    void EnableFog(int32_t on) override { log.Add("IGraphic::EnableFog", on); }
    void EnableSceneEffect(int32_t on) override { log.Add("IGraphic::EnableSceneEffect", on); }
    void BlurOn() override { log.Add("IGraphic::BlurOn"); }
    void BlurOff() override { log.Add("IGraphic::BlurOff"); }
    // Logs all thirteen values, so v must hold thirteen.
    void ShakeScreen(const int32_t v[13]) override
    {
        log.Add("IGraphic::ShakeScreen", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                v[12]);
    }
    void StopCameraAction() override { log.Add("IGraphic::StopCameraAction"); }
    void ResetCamera() override { log.Add("IGraphic::ResetCamera"); }
    void SetCameraTarget(int32_t handle) override { log.Add("IGraphic::SetCameraTarget", handle); }
    void SetCameraRotation(const int32_t r[3], int32_t flag) override
    {
        log.Add("IGraphic::SetCameraRotation", r[0], r[1], r[2], flag);
    }
    void MoveCameraTo(const int32_t p[3], int32_t ms) override { log.Add("IGraphic::MoveCameraTo", p[0], p[1], p[2], ms); }
    void RotateCameraTo(const int32_t r[3], int32_t ms) override
    {
        log.Add("IGraphic::RotateCameraTo", r[0], r[1], r[2], ms);
    }
    void SeekCameraTrack(int32_t ms) override { log.Add("IGraphic::SeekCameraTrack", ms); }
    void SeekCameraFocus(int32_t ms) override { log.Add("IGraphic::SeekCameraFocus", ms); }
    void PreloadCameraPoint(const int32_t p[3], const int32_t r[3]) override
    {
        log.Add("IGraphic::PreloadCameraPoint", p[0], p[1], p[2], r[0], r[1], r[2]);
    }
    void SetVisible(int32_t handle, int32_t visible, int32_t fade) override
    {
        log.Add("IGraphic::SetVisible", handle, visible, fade);
    }
    void SetVisibleNow(int32_t handle, int32_t visible) override { log.Add("IGraphic::SetVisibleNow", handle, visible); }
    void AdvanceTime(int32_t handle, int32_t ms) override { log.Add("IGraphic::AdvanceTime", handle, ms); }
    void SetSoundAlpha(int32_t handle, int32_t mode, float alpha) override
    {
        log.Add("IGraphic::SetSoundAlpha", handle, mode, alpha);
    }
    void SetImagePosition(int32_t handle, int32_t x, int32_t y, int32_t z) override
    {
        log.Add("IGraphic::SetImagePosition", handle, x, y, z);
    }
    void SetImageRotation(int32_t handle, int32_t angle) override { log.Add("IGraphic::SetImageRotation", handle, angle); }
    void RotateImageTo(int32_t handle, int32_t angle, int32_t ms) override
    {
        log.Add("IGraphic::RotateImageTo", handle, angle, ms);
    }
    // Shares its log name with the two-argument FadeImageTo; the trailing ms tells the two apart.
    void FadeImageTo(int32_t handle, float alpha, int32_t ms) override
    {
        log.Add("IGraphic::FadeImageTo", handle, alpha, ms);
    }
    void SetImageScale(int32_t handle, float sx, float sy) override { log.Add("IGraphic::SetImageScale", handle, sx, sy); }
    void SetImageFullScreen(int32_t handle, int32_t on) override { log.Add("IGraphic::SetImageFullScreen", handle, on); }
    void AdvanceImage(int32_t handle, int32_t ms) override { log.Add("IGraphic::AdvanceImage", handle, ms); }
    void ReleaseImage(int32_t handle) override { log.Add("IGraphic::ReleaseImage", handle); }
    void SetAvatarDeathView(int32_t on) override { log.Add("IGraphic::SetAvatarDeathView", on); }
    void PreloadResource(const char* name, int32_t kind) override { log.Add("IGraphic::PreloadResource", name, kind); }
    void PreloadResources(const SPreloadRecord* records, int32_t count) override
    {
        // The count is logged first, then one IGraphic::PreloadRecord entry per record. A count of
        // zero or less logs only the count.
        log.Add("IGraphic::PreloadResources", count);
        for (int32_t i = 0; i < count; ++i) {
            size_t n = 0;
            // ResName has a fixed size, so the scan stops at its end when no terminator falls
            // inside it, as Text does.
            while (n < sizeof records[i].ResName && records[i].ResName[n] != '\0')
                ++n;
            log.Add("IGraphic::PreloadRecord", std::string(records[i].ResName, n), records[i].ResKind);
        }
    }
    // Logged with the node count; the nodes are kept in `pickNodes`; the
    // answer is `pickAnswer`.
    using IGraphic::PickScene;
    void PickScene(SPickResult* out, const char* scene, int32_t x, int32_t y, int32_t mask, int32_t flags,
                   int32_t reference, const uint32_t* nodes, int32_t count, int32_t secondMask) override
    {
        log.Add("IGraphic::PickScene", scene, x, y, mask, flags, reference, count, secondMask);
        // Copied so the nodes outlive the caller's array; a count of zero or less leaves pickNodes
        // empty.
        pickNodes.assign(nodes, nodes + (count > 0 ? count : 0));
        *out = pickAnswer;
    }

    bool GetDeviceDescription(char text[kGraphicDeviceTextSize], uint32_t* a, uint32_t* b) override
    {
        log.Add("IGraphic::GetDeviceDescription");
        // When deviceKnown is cleared, text, a and b are left unwritten.
        if (!deviceKnown)
            return false;
        // snprintf cuts deviceText to the buffer size minus one and always ends it with a
        // terminator.
        std::snprintf(text, kGraphicDeviceTextSize, "%s", deviceText.c_str());
        *a = deviceA;
        *b = deviceB;
        return true;
    }

    // The library's callbacks, fired by the test; false when none is set.
    bool FireEvent(int32_t kind, const void* record)
    {
        // The record is passed through untouched; the test owns it for the length of the call.
        if (eventCallback == nullptr)
            return false;
        eventCallback(kind, record);
        return true;
    }
    bool FireRepresent(int32_t operation, const void* record)
    {
        if (representCallback == nullptr)
            return false;
        representCallback(operation, record);
        return true;
    }
    // The node callback with an SUnitNodeEvent record (kind 0 loaded, 1 unloaded).
    bool FireNodeEvent(int32_t kind, int32_t handle, uint32_t node)
    {
        // The kind is passed as the represent callback's operation; with no represent callback set
        // this answers false, as FireRepresent does.
        SUnitNodeEvent event;
        event.handle = handle;
        event.node = node;
        return FireRepresent(kind, &event);
    }
    bool FireModelEvent(int32_t index, uint32_t id)
    {
        if (modelEventCallback == nullptr)
            return false;
        // Only index and id are set before the callback runs.
        SNpcModelEvent event;
        event.index = index;
        event.id = id;
        modelEventCallback(&event);
        return true;
    }
    // Calls the handlers of `kind` added on `handle` (those named `name`
    // only, when given) in the order they were added; how many were called.
    int FireObjectEvent(int32_t handle, int32_t kind, const char* name = nullptr)
    {
        // Iterates a copy: a callback may call AddObjectEventHandler, and push_back on the live
        // vector could reallocate it under the loop. Handlers added during this pass run only on a
        // later FireObjectEvent.
        const std::vector<ObjectHandler> handlers = objectHandlers;   // a callback may add more
        int fired = 0;
        for (const ObjectHandler& h : handlers) {
            // Entries with a null callback are skipped and not counted.
            if (h.handle != handle || h.kind != kind || h.record.callback == nullptr)
                continue;
            // The stored name is compared up to its first terminator; when name is nullptr every
            // name matches.
            if (name != nullptr && std::string(Text(h.record.name)) != name)
                continue;
            // The callback gets the record as it was copied at registration.
            h.record.callback(h.record);
            ++fired;
        }
        return fired;
    }
    bool FireLoadDone()
    {
        if (loadDone == nullptr)
            return false;
        // loadContext is whatever SetSceneLoadCallbacks stored, nullptr before any call.
        loadDone(loadContext);
        return true;
    }
    bool FireLoadProgress(int32_t kind, const char* name, int64_t size, int64_t bytes)
    {
        if (loadProgress == nullptr)
            return false;
        // The sizes and name are passed through as given, together with the stored context.
        SLoadedResource resource;
        resource.name = name;
        resource.size = size;
        resource.bytes = bytes;
        loadProgress(kind, resource, loadContext);
        return true;
    }

    CallLog& log;
    int32_t initResult = 1;
    // Clearing it makes the three object Create calls answer nullptr; it does not affect
    // MakeHandle, which follows failCreate.
    bool createObjects = true;
    bool active = false;
    bool deviceReady = true;
    int32_t quality = 2, defaultQuality = 2;
    float sensitivity = 0.4f, defaultSensitivity = 0.4f;
    // One counter for every handle this object hands out: window, renderer, audio, meshes,
    // effects, screen effects and images. It is never reset.
    uint32_t nextHandle = 1;
    SGraphicEventCallback eventCallback = nullptr;
    SRepresentCallback representCallback = nullptr;
    bool deviceKnown = true;
    std::string deviceText = "recording device";
    uint32_t deviceA = 0, deviceB = 0;
    // Each of these three holds the extra reference taken by Keep, released on replacement or
    // destruction; nullptr until the first successful Create call.
    RecordingGraphicWindow* window = nullptr;
    RecordingUiRenderer* renderer = nullptr;
    RecordingAudio* audio = nullptr;
    IGeometryLibrary* geometry = nullptr;
    SSceneLoadDoneCallback loadDone = nullptr;
    SSceneLoadProgressCallback loadProgress = nullptr;
    void* loadContext = nullptr;
    int32_t sceneHeading = 0;
    int32_t modelHold = 0;
    // Empty at start, so GetDisplayModes answers 0 until the test fills it.
    std::vector<SGraphicDisplayMode> displayModes;
    int32_t screenWidth = 800, screenHeight = 600;
    // One registration from AddObjectEventHandler: the handle and kind it was added for, plus a
    // copy of the handler record.
    struct ObjectHandler {
        int32_t handle;
        int32_t kind;
        SObjectEventHandler record;
    };
    SModelEventCallback modelEventCallback = nullptr;
    bool failCreate = false;          // CreateMesh, CreateEffect, CreateScreenEffect, CreateImage answer -1
    int32_t loadResult = 1;
    int32_t destroyResult = 1;
    int32_t motionRatesResult = 1;
    int32_t animationTimeResult = 1;
    int32_t hasAnimation = 1;
    int32_t actionResult = 1;
    // Answer of all five motion calls through Motion.
    int32_t motionResult = 1;
    int32_t modelValue = 0;
    int32_t nodePosition[3] = {0, 0, 0};
    int32_t nodeRotation[3] = {0, 0, 0};
    int32_t nodeAngle[3] = {0, 0, 0};
    // Copied whole into the caller's result by PickScene.
    SPickResult pickAnswer;
    std::vector<uint32_t> pickNodes;
    std::vector<ObjectHandler> objectHandlers;

protected:
    // Releases only the three references this object took; references the client holds are not
    // touched.
    ~RecordingGraphic() override
    {
        Drop(window);
        Drop(renderer);
        Drop(audio);
    }

private:
    // Example: after a window got 1, CreateMesh answers 2 and nextHandle becomes 3. With
    // failCreate set, CreateImage answers -1 and nextHandle stays 3; once it is cleared, the next
    // CreateEffect answers 3.
    int32_t MakeHandle() { return failCreate ? -1 : static_cast<int32_t>(nextHandle++); }
    int32_t Motion(const char* name, int32_t handle, const SMotionParam& p)
    {
        // The log name is built by prefixing, so StopMotion is logged as IGraphic::StopMotion; the
        // temporary string lasts to the end of the statement, so the pointer stays valid during
        // Add.
        log.Add((std::string("IGraphic::") + name).c_str(), handle, Text(p.name), p.x, p.y, p.z, p.value, p.extra);
        return motionResult;
    }
    // A fixed name field as text (never read past its end).
    static std::string Text(const char (&field)[kSceneNameSize])
    {
        // Example: a field holding "run" and a terminator gives "run"; a field with no terminator
        // gives all kSceneNameSize characters.
        size_t n = 0;
        while (n < sizeof field && field[n] != '\0')
            ++n;
        return std::string(field, n);
    }
    static void Copy3(int32_t out[3], const int32_t from[3])
    {
        out[0] = from[0];
        out[1] = from[1];
        out[2] = from[2];
    }
    template <class T>
    static void Keep(T*& slot, T* made)
    {
        // The previous occupant is released first so its extra reference is not lost when a Create
        // call repeats; the new object then takes one reference of its own.
        Drop(slot);
        made->AddRef();
        slot = made;
    }
    template <class T>
    static void Drop(T*& slot)
    {
        // A null slot is left alone; the slot is cleared either way, so a second Drop does
        // nothing.
        if (slot != nullptr)
            slot->Release();
        slot = nullptr;
    }
};

} // namespace zktest
