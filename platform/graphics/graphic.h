#pragma once
#include <cstdint>

#include "base/zenkar.h"

// The graphics library as the shell and the core drive it: the graphics
// object, its window object, the UI renderer and the audio device. Every
// object handed out is reference-counted (IZenkar): a Create* call returns a
// fresh reference that the caller releases.
//
// The interfaces hold what the application, the start-up and the frame loop
// call; the scene, camera, effect, movie and geometry operations are added by
// the modules that use them.
//
// Threads: drawing (RenderFrame), the window object and the IsActive /
// IsDeviceReady queries belong to the main thread; LogicFrame and the
// callbacks it fires belong to the logic thread (the main thread when the
// client runs single-threaded).

class IPakfileMgr;
class IInputDisplay;
class IGeometryLibrary;

// Opaque handles of the platform: the main window and the module instance.
using SWindowHandle = void*;
using SModuleHandle = void*;

// What IGraphic::Init is told about the display. Field order is the one the
// start-up fills.
struct SGraphicDisplayDesc {
    SWindowHandle window = nullptr;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    int32_t multiThread = 0;       // 1 when a logic thread drives LogicFrame
    int32_t fullWindow = 0;        // 1 in full-window mode
    IPakfileMgr* pakMgr = nullptr; // every resource is read through it
    int32_t reserved = 0;          // always 0
    int32_t postedRequests = 0;    // the application's UsesPostedRequests (0)
};

// The start record of IGraphic::Init.
struct SGraphicStartDesc {
    int32_t downloadStart = 0;     // 1 when resources may arrive by download
    int32_t reserved = -1;         // always -1
};

// The record of IGraphic::ResizeTarget.
struct SGraphicTargetRect {
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    int32_t fullWindow = 0;
    int32_t overlay = 0;           // 1 when the web page window covers a full window
};

// Events of the library (kind and a record whose layout the kind decides).
// The client registers a callback that ignores them.
using SGraphicEventCallback = void (*)(int32_t kind, const void* record);
// The representation units' callback: an operation and its record. The
// library reports a model's node through it (kind 0 loaded, 1 unloaded, with
// an SUnitNodeEvent record); the world objects' units keep the node.
using SRepresentCallback = void (*)(int32_t operation, const void* record);

// Handed to the UI manager only (see platform/ui/ui_manager.h).
class IUiRenderer : public IZenkar {
public:
    ~IUiRenderer() override = default;
};

// Input from the graphics library's window object, implemented by the
// application. The window object calls it on the main thread. The
// application's implementation is not reference-counted (it answers 0).
class IInputDisplay : public IZenkar {
public:
    ~IInputDisplay() override = default;
    virtual void OnIgnoredInputA(int32_t a, int32_t b) = 0;
    virtual void OnIgnoredInputB(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
    virtual void OnRelativeMove(float x, float y) = 0;
    virtual void OnMouseMove(int32_t x, int32_t y) = 0;
    virtual void OnWheel(float delta) = 0;
    virtual void RelayA(int32_t a, int32_t b) = 0;
    virtual void RelayB(int32_t a, int32_t b) = 0;
    virtual void RelayC(int32_t a, int32_t b) = 0;
    virtual void RelayD(int32_t a, int32_t b) = 0;
};

// The library's object for the main window.
class IGraphicWindow : public IZenkar {
public:
    ~IGraphicWindow() override = default;
    // Nonzero when usable. `reserved` is 0.
    virtual int32_t Init(SModuleHandle instance, SWindowHandle window, int32_t reserved) = 0;
    // Input arrives through `display` from then on (null stops it). The
    // window object does not own it.
    virtual void SetInputDisplay(IInputDisplay* display) = 0;
    // The window work of one frame.
    virtual void Tick() = 0;
};

class IAudio : public IZenkar {
public:
    ~IAudio() override = default;
    // The client passes 1.0, 32, 1.
    virtual void Init(float masterVolume, int32_t channels, int32_t flag) = 0;
    // A named sound: volume, second volume, loop, kind, sound id (-1 none),
    // extra. Nothing waits for it.
    virtual void PlaySound(const char* name, float volume, float volume2, int32_t loop,
                           int32_t kind, int32_t soundId, int32_t extra) = 0;
    // A named sound placed on a scene object (its handle).
    virtual void PlaySoundOnObject(const char* name, float volume, int32_t loop, uint32_t object,
                                   int32_t kind, int32_t extra) = 0;
    // Volumes are reals 0.0 to 1.0.
    virtual void SetMusicVolume(float volume) = 0;
    virtual void SetSoundVolume(float volume) = 0;
    // false: the current volume; true: the library's default.
    virtual float GetMusicVolume(bool wantDefault) = 0;
    virtual float GetSoundVolume(bool wantDefault) = 0;

    // ---- the low-life warning's loop (player control module)
    // Stops a named sound started by PlaySound (every one of that name).
    virtual void StopSound(const char* name) { (void)name; }

    // ======== music for the player control and the scene's music
    // Fades a named sound or music to `volume` over `ms` milliseconds; the
    // last two values are the device's own (the client passes 1 and -1).
    virtual void FadeSound(const char* name, float volume, int32_t ms, int32_t flag, int32_t extra)
    {
        (void)name, (void)volume, (void)ms, (void)flag, (void)extra;
    }

    // ======== cut-scene movies
    // Stops the one sound that PlaySound started with `soundId` under `name`.
    virtual void StopSound(const char* name, int32_t soundId) { (void)name, (void)soundId; }
    // 1: the movie's own sounds are switched off; 0: they play.
    virtual void SetMovieSoundSwitch(int32_t off) { (void)off; }
    // Stops every sound that a movie started.
    virtual void ResetMovieAudio() {}
};

// The result of a scene pick: kind 0 a registered unit (handle), 1 a ground
// point (x, y, z), 2 the head plate of a unit (handle), 3 nothing.
struct SScenePick {
    int32_t kind = 3;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint32_t handle = 0;
};
// The representation units read the same five words back from their pick.
using SPickResult = SScenePick;

// ======== records of the world objects' scene operations
// Scene objects, effects, screen effects and images are 32-bit handles
// given by the library, -1 for none; angles are 65,536 to a full turn;
// durations are milliseconds. Names are NUL-terminated 8-bit text in
// fixed arrays of kSceneNameSize bytes. Each record is handed over in
// process, so it is a plain struct; the defaults are what the library
// expects when a caller sets nothing else.
inline constexpr int kSceneNameSize = 64;

// The node callback's record: a scene object and the node of its loaded
// model (an opaque value of the library's; 0 once the model is unloaded).
// Given to the callback of SetRepresentCallback with kind 0 (loaded) or 1
// (unloaded).
struct SUnitNodeEvent {
    int32_t handle = -1;
    uint32_t node = 0;
};
inline constexpr int32_t kNodeEventLoaded = 0;
inline constexpr int32_t kNodeEventUnloaded = 1;

// A world object's model must be placed again (the library lost its
// placement): the object's pool index and its identity word.
struct SNpcModelEvent {
    int32_t index = -1;
    uint32_t id = 0;
};
using SModelEventCallback = void (*)(const SNpcModelEvent* event);

// An animation to play on a model.
struct SAnimPlayParam {
    int32_t object = -1;
    char name[kSceneNameSize] = {};
    int32_t playKind = 1;     // 0..3
    int32_t layer = 2;        // 0, 1, or 2 for both layers
    int32_t loopCount = -1;   // -1 loops until stopped
    float speed = 1.0f;
    int32_t playTag = 0;      // the caller's value, handed back on speed changes and stops
    int32_t reserved88 = 0;
    float param = 0.5f;
    int32_t reserved96 = 0;
    int32_t fadeMs = 200;
    int32_t valueA = 0;
    int32_t reserved108 = 0;
    int32_t valueB = 0;
    int32_t reserved116 = 0;
};
static_assert(sizeof(SAnimPlayParam) == 120);

// An effect to make, free in the scene or hung on a parent object.
struct SEffectCreateParam {
    char name[kSceneNameSize] = {};
    int32_t attached = 0;     // 1: hangs on `parent`
    int32_t autoRelease = 1;  // 1: the library frees it when it ends
    int32_t parent = -1;
    int32_t group = 0;        // the group on the parent (0..4 for body effects)
    int32_t x = 0, y = 0, z = 0;  // world position, or offset from the parent
    int32_t valueC = 0;
    int32_t node = -1;        // node index on the parent, -1 none
    int32_t reserved100 = 0;
    int32_t angles[3] = {0, 0, 0};
    int32_t scalePercent = 100;
    float intensity = 1.0f;
    int32_t flagD = 0;
    int32_t flagE = 1;
    int32_t flagF = 1;
    int32_t reserved136 = 0;
};
static_assert(sizeof(SEffectCreateParam) == 140);

// A full-screen effect.
struct SScreenEffectParam {
    char name[kSceneNameSize] = {};   // at most 63 characters
    int32_t attached = 0;
    int32_t autoRelease = 0;
    int32_t parent = -1;
    int32_t x = 0;            // pixels on the screen
    int32_t y = 0;
    int32_t words84[4] = {0, 0, 0, 0};
    int32_t screenFlag = 1;
    int32_t scalePercent = 100;
    float floatWord = 0.0f;
    int32_t words112[3] = {0, 0, 0};
};
static_assert(sizeof(SScreenEffectParam) == 124);

// An effect aimed from a model at a point.
struct STargetedEffectParam {
    int32_t object = -1;
    char name[kSceneNameSize] = {};
    int32_t x = 0, y = 0, z = 0;
    int32_t value = 0;
    int32_t radius = 0;
    int32_t value2 = 0;
    int32_t value3 = 0;
};

// Placement with an action: the model is put at the point playing it.
struct SPositionActionParam {
    char action[kSceneNameSize] = {};
    int32_t x = 0, y = 0, z = 0;
    int32_t value = 0;
};

// A timed move: the target twice, then the point the move starts from.
struct SMoveToParam {
    int32_t x = 0, y = 0, z = 0;
    int32_t x2 = 0, y2 = 0, z2 = 0;
    int32_t fromX = 0, fromY = 0, fromZ = 0;
};

// The time within a named animation.
struct SAnimTimeParam {
    char name[kSceneNameSize] = {};
    int32_t time = 0;
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
};

// A motion of a model towards a point. `extra` is the flags word of
// StartMotion / UpdateMotion (1: flag 2, 2: flag 1), the second value of
// StartMotionWithSpeed / StopMotion, and 0 for StartMotionEx.
struct SMotionParam {
    char name[kSceneNameSize] = {};
    int32_t x = 0, y = 0, z = 0;
    int32_t value = 0;
    int32_t extra = 0;
};

// The six rates of a model's motion.
struct SMotionRates {
    int32_t values[6] = {0, 0, 0, 0, 0, 0};
};

// A small jump of a model (eight values of the library's).
struct SObjectJumpParam {
    int32_t values[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// What the library needs to move a model over the map's geometry: move
// mode, agent kind, barrier style, query mode and the 12-word collision
// shape.
struct SObjectGeometryInfo {
    int32_t moveMode = 0;
    int32_t agentKind = 0;
    int32_t barrierStyle = 0;
    int32_t queryMode = 0;
    int32_t shape[12] = {};
};

// A material setting: kind 0 colour, 1 RGB, 2 outline, 3 alpha, 5 tint,
// 6 effect intensity (`real`); the kinds with words use `count` of them.
struct SMaterialParam {
    int32_t kind = 0;
    int32_t count = 0;
    int32_t words[3] = {0, 0, 0};
    float real = 0.0f;
};

// Event kinds of AddObjectEventHandler.
inline constexpr int32_t kObjectEventHit = 2;
inline constexpr int32_t kObjectEventAnimEnd = 4;
inline constexpr int32_t kObjectEventMotionEnd = 6;
// The playing animation reached the trigger of the action named in the
// record (`target` the object handle, `name` the action).
inline constexpr int32_t kObjectEventActionTrigger = 8;

struct SObjectEventHandler;
// Called by the library from its logic-side frame step with the record it
// was given (the registration's own values: handle or index, name, the
// caller's values). Its result is the library's.
using SObjectEventFn = int32_t (*)(const SObjectEventHandler& handler);
// An event handler on a scene object. Animation end: `target` the object
// handle, `name` the animation. Motion end: `target` the world object's
// index. Hit: the caller's object and value, `name`, three values, sub-kind
// 1. Mark: the caller's value and `name`, sub-kind 4.
struct SObjectEventHandler {
    SObjectEventFn callback = nullptr;
    int32_t target = 0;
    void* callerObject = nullptr;
    int32_t callerValue = 0;
    char name[kSceneNameSize] = {};
    int32_t values[3] = {0, 0, 0};
    int32_t subKind = 0;
};

// The handler pair of a scene object (SetObjectHandler), kept by the unit
// and handed to a second model that takes the first one's place.
using SObjectHandlerFn = int32_t (*)(void* context, int32_t event, const void* record);

// One resource the scene load finished (kind 1 of the progress callback:
// its name, whose last dotted part tells its kind, and its size) or the
// load's progress (kind 2: the bytes read so far).
struct SLoadedResource {
    const char* name = nullptr;
    int64_t size = 0;
    int64_t bytes = 0;
};
using SSceneLoadDoneCallback = void (*)(void* context);
using SSceneLoadProgressCallback = void (*)(int32_t kind, const SLoadedResource& resource, void* context);

// A display mode the device offers.
struct SGraphicDisplayMode {
    int32_t width = 0;
    int32_t height = 0;
};

// Size of the device description text, its NUL included.
inline constexpr int kGraphicDeviceTextSize = 512;

// A scripted motion of one scene object (IGraphic::SetObjectMotion): up to
// eleven values in the library's meaning, and for the motions that report
// their end a callback with the caller's id.
using SObjectMotionEndFn = void (*)(uint32_t id);
struct SObjectMotion {
    int32_t values[11] = {};
    int32_t count = 0;
    SObjectMotionEndFn onEnd = nullptr;
    uint32_t id = 0;
};

// The camera records of the scene environment. A point or a set of angles
// is a record of three values; a node name is a fixed array of
// kSceneNameSize bytes, NUL-terminated.
// A camera shake: how long it lasts, ten strengths and rates of the
// library's own, and whether it runs.
struct SCameraShakeParam {
    int32_t durationMs = 0;
    int32_t values[10] = {};
    int32_t enabled = 1;
};
// One resource a movie or a map wants loaded ahead: a name of at most 255
// characters and its kind (2 character model, 3 effect, 4 sound, 6 image,
// 7 map scene). Handed over in process as an array.
inline constexpr int kPreloadNameSize = 256;
struct SPreloadRecord {
    char ResName[kPreloadNameSize] = {};
    int32_t ResKind = 0;
};

// The node of a scene object the camera keeps in focus: the object's
// handle, a value of the library's own and the node's name.
struct SCameraFocusNode {
    int32_t handle = -1;
    int32_t value = 0;
    char node[kSceneNameSize] = {};
};
// The kinds of LockCameraFocus.
inline constexpr int32_t kCameraFocusRelease = 0;
inline constexpr int32_t kCameraFocusNode = 1;
inline constexpr int32_t kCameraFocusPoint = 2;  // movie roles: LockCameraFocusPoint

class IGraphic : public IZenkar {
public:
    ~IGraphic() override = default;
    // Nonzero when usable. Create* answer null before a successful Init.
    virtual int32_t Init(const SGraphicDisplayDesc& display, const SGraphicStartDesc& start) = 0;
    virtual IGraphicWindow* CreateWindowTarget() = 0;
    virtual IUiRenderer* CreateUiRenderer() = 0;
    virtual IAudio* CreateAudio() = 0;

    virtual void RenderFrame() = 0;   // draws one frame (main thread)
    virtual void LogicFrame() = 0;    // the logic side of a frame (fires the callbacks)
    // Milliseconds until the next LogicFrame has a callback to fire (0: one
    // is due now); -1 when none waits. The logic thread sleeps no longer.
    virtual int64_t MsUntilEvent() = 0;

    virtual void SetActive(bool active) = 0;
    virtual bool IsActive() = 0;      // the last flag set
    virtual bool IsDeviceReady() = 0; // false while the device cannot draw

    virtual void SetScreenshotDir(const char* folder) = 0;
    virtual void SetEventCallback(SGraphicEventCallback callback) = 0;

    // Display quality 0 to 3; the setter ignores other levels.
    virtual void SetDisplayQuality(int32_t level) = 0;
    // false: the current level; true: the library's default.
    virtual int32_t GetDisplayQuality(bool wantDefault) = 0;
    // Mouse sensitivity as a real (percentage / 100).
    virtual void SetMouseSensitivity(float value) = 0;
    virtual float GetMouseSensitivity(bool wantDefault) = 0;

    virtual void ResizeTarget(const SGraphicTargetRect& rect) = 0;
    virtual void SetOverlayWindow(bool overlay) = 0;
    // An action of the library's own; the client only forwards the request.
    virtual void RunAction() = 0;
    // Scale of the library's clock; the client never passes 0.
    virtual void SetTimeScale(float scale) = 0;
    // Null takes the callback back.
    virtual void SetRepresentCallback(SRepresentCallback callback) = 0;
    // The description of the drawing device: a NUL-terminated text of at
    // most 511 characters and two numbers of the library's own (the login
    // fingerprint carries them). false when the library cannot tell.
    virtual bool GetDeviceDescription(char text[kGraphicDeviceTextSize], uint32_t* a, uint32_t* b) = 0;

    // ---- the scene as the player control drives it. The bodies here are
    // the null backend's answers: a pick finds nothing, the camera heads 0,
    // no effect is made.
    // A pick in the named scene at a screen point with a unit pick mask, an
    // extra mask, style flags and an origin point; false when the scene is
    // unknown.
    virtual bool PickScene(const char* scene, int32_t mask, int32_t extraMask, int32_t x, int32_t y,
                           int32_t flags, int32_t originX, int32_t originY, int32_t originZ, SScenePick* out)
    {
        (void)scene, (void)mask, (void)extraMask, (void)x, (void)y, (void)flags;
        (void)originX, (void)originY, (void)originZ;
        *out = SScenePick{};
        return true;
    }
    // A camera value by kind; kind 10 is the camera heading (0..65,535).
    virtual int32_t GetCameraParam(int32_t kind)
    {
        (void)kind;
        return 0;
    }
    // Whether the direct-control style (1) is active.
    virtual void SetCtrlStyleFlag(bool directControl) { (void)directControl; }
    // A full-screen effect at a screen point; its handle, -1 when none.
    virtual int32_t CreateScreenEffect(const char* name, int32_t x, int32_t y)
    {
        (void)name, (void)x, (void)y;
        return -1;
    }
    // An effect placed in the scene (the move marker); its handle, -1 when none.
    virtual int32_t CreateSceneEffect(const char* name, int32_t x, int32_t y, int32_t z)
    {
        (void)name, (void)x, (void)y, (void)z;
        return -1;
    }
    virtual void SetObjectPosition(int32_t handle, int32_t x, int32_t y, int32_t z, int32_t direction)
    {
        (void)handle, (void)x, (void)y, (void)z, (void)direction;
    }
    // Takes a scene object out of the pick registry.
    virtual void UnregisterPick(int32_t handle) { (void)handle; }
    // Removes a screen or scene effect; the library's result.
    virtual int32_t DestroyObject(int32_t handle)
    {
        (void)handle;
        return 0;
    }

    // ---- camera set-up (player control module)
    // The camera's starting settings; the client passes 1, 0, 1, 0, 0.
    virtual void SetCameraParams(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
    {
        (void)a, (void)b, (void)c, (void)d, (void)e;
    }
    // Sets the camera action in progress; 0 releases it.
    virtual void SetCameraAction(int32_t action) { (void)action; }

    // ---- the low-life warning (player control module)
    // The size of the drawing target in pixels; 0, 0 when unknown.
    virtual void GetScreenSize(int32_t* width, int32_t* height)
    {
        *width = 0;
        *height = 0;
    }
    // The angle in degrees (-180 to 180) under which a point `from` is seen
    // from `to` on the screen (the damage direction of the combat feedback);
    // 0 when the library cannot tell.
    virtual float GetDirectionAngle(const int32_t from[3], const int32_t to[3])
    {
        (void)from, (void)to;
        return 0.0f;
    }

    // The map geometry side of the library (platform/geometry/geometry.h),
    // owned by the graphics object; null when this library has none.
    virtual IGeometryLibrary* GetGeometryLibrary() { return nullptr; }

    // ======== scene loading, camera turns, display modes and preloads (the
    // player control's loading screen and camera). The bodies here answer as
    // a library that loads nothing: no callback ever comes, the scene gives
    // no heading, no display mode is known.
    // The load callbacks, registered once; null takes them back. `context`
    // is handed back to both.
    virtual void SetSceneLoadCallbacks(SSceneLoadDoneCallback done, SSceneLoadProgressCallback progress,
                                       void* context)
    {
        (void)done, (void)progress, (void)context;
    }
    // Starts loading a scene (mode 1: the whole scene at once, 0: as it
    // streams); the done callback tells when it is loaded.
    virtual void BeginSceneLoad(const char* scene, int32_t mode) { (void)scene, (void)mode; }
    // Nothing more is asked for this load.
    virtual void EndSceneLoad() {}
    // Turns the camera by a pitch and a heading step at once, or over `ms`
    // milliseconds (headings 65,536 a turn).
    virtual void RotateCamera(int32_t pitch, int32_t yaw) { (void)pitch, (void)yaw; }
    virtual void RotateCameraTimed(int32_t pitch, int32_t yaw, int32_t ms) { (void)pitch, (void)yaw, (void)ms; }
    // Ends the running camera action (a track, a shake).
    virtual void EndCameraAction() {}
    // Moves the camera toward its target (negative) or away from it.
    virtual void ZoomCamera(int32_t amount) { (void)amount; }
    // Swings the camera round the target by `degrees` over `ms`.
    virtual void TurnCameraAround(int32_t degrees, int32_t ms) { (void)degrees, (void)ms; }
    // The facing the named scene gives at a point: three values, the middle
    // one the heading (0 where the scene gives none).
    virtual void GetSceneHeading(const char* scene, int32_t x, int32_t y, int32_t z, int32_t out[3])
    {
        (void)scene, (void)x, (void)y, (void)z;
        out[0] = out[1] = out[2] = 0;
    }
    // The hold state of the local avatar's model (0: not held); a held model
    // keeps its pose and ignores the scene's ground.
    virtual int32_t GetModelHold() { return 0; }
    virtual void SetModelHold(int32_t state) { (void)state; }
    // The scene object the camera keeps in focus (0: none); the library's
    // result, 0 here.
    virtual int32_t SetFocusObject(int32_t handle)
    {
        (void)handle;
        return 0;
    }
    // Runs a named effect of a scene (the map's scene effect).
    virtual void RunSceneEffect(const char* scene, const char* effect) { (void)scene, (void)effect; }
    // Resource preloads: around a camera, in a range, by kind and by part.
    virtual void PreloadByCamera(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f)
    {
        (void)a, (void)b, (void)c, (void)d, (void)e, (void)f;
    }
    virtual void PreloadByRange(int32_t a, int32_t b, int32_t c, int32_t d) { (void)a, (void)b, (void)c, (void)d; }
    virtual void PreloadByType(const char* name, int32_t n) { (void)name, (void)n; }
    virtual void PreloadByPartRes(const char* a, const char* b, const char* c) { (void)a, (void)b, (void)c; }
    // Up to `max` display modes into `out`; how many.
    virtual int32_t GetDisplayModes(SGraphicDisplayMode* out, int32_t max)
    {
        (void)out, (void)max;
        return 0;
    }

    // ======== the world objects' scene: models, animation and motion,
    // effects, images and their pick (representation units and characters).
    // The bodies here answer as a library without a scene: nothing is made
    // (-1), node queries find nothing, no callback ever comes.
    // The NPC set's callback for models that must be placed again; null
    // takes it back. (The node callback is SetRepresentCallback.)
    virtual void SetModelEventCallback(SModelEventCallback callback) { (void)callback; }
    // The world object a model shows: the record the model event names once
    // the model is ready to be placed.
    virtual void SetObjectModelEvent(int32_t handle, const SNpcModelEvent& record) { (void)handle, (void)record; }

    // -- objects
    // A model from a resource id; `kind` 1 (0 for a plain mesh). -1 on failure.
    virtual int32_t CreateMesh(int32_t resourceId, int32_t kind)
    {
        (void)resourceId, (void)kind;
        return -1;
    }
    // Loads a named resource into an object (the client passes mode 2).
    virtual int32_t LoadObjectResource(int32_t handle, const char* name, int32_t mode)
    {
        (void)handle, (void)name, (void)mode;
        return 0;
    }
    // The simplified resource the library may show for a model in place of
    // its full mesh (the world objects' title step names it).
    virtual void SetObjectSimpleResource(int32_t handle, const char* resource) { (void)handle, (void)resource; }
    virtual void SetObjectPositionWithAction(int32_t handle, const SPositionActionParam& param)
    {
        (void)handle, (void)param;
    }
    // A move over `ms` milliseconds; `distance` is the length of the move.
    virtual void MoveObjectTo(int32_t handle, const SMoveToParam& param, int32_t ms, int32_t distance, int32_t flag)
    {
        (void)handle, (void)param, (void)ms, (void)distance, (void)flag;
    }
    virtual void MoveObjectAlongPath(const char* path, int32_t handle, int32_t ms, int32_t a, int32_t b)
    {
        (void)path, (void)handle, (void)ms, (void)a, (void)b;
    }
    virtual void StartObjectJump(int32_t handle, const SObjectJumpParam& param) { (void)handle, (void)param; }
    // 1: the model floats (keeps off the ground).
    virtual void SetObjectFloating(int32_t handle, int32_t floating) { (void)handle, (void)floating; }
    virtual void SetObjectRotation(int32_t handle, int32_t a, int32_t b, int32_t c)
    {
        (void)handle, (void)a, (void)b, (void)c;
    }
    virtual void RotateObjectTo(int32_t handle, int32_t a, int32_t b, int32_t c, int32_t ms)
    {
        (void)handle, (void)a, (void)b, (void)c, (void)ms;
    }
    // A model's orientation on its layers (selector 0, 1 or 2 for both);
    // `mask` bit 0 pitch, bit 1 heading, bit 2 roll.
    virtual void SetObjectOrientation(int32_t handle, int32_t pitch, int32_t heading, int32_t roll,
                                      int32_t selector, int32_t mask)
    {
        (void)handle, (void)pitch, (void)heading, (void)roll, (void)selector, (void)mask;
    }
    virtual void TurnObjectTo(int32_t handle, int32_t pitch, int32_t heading, int32_t roll, int32_t ms,
                              int32_t selector, int32_t mask)
    {
        (void)handle, (void)pitch, (void)heading, (void)roll, (void)ms, (void)selector, (void)mask;
    }
    virtual void TurnObjectSmooth(int32_t handle, int32_t selector, int32_t pitch, int32_t heading, int32_t roll,
                                  int32_t ms)
    {
        (void)handle, (void)selector, (void)pitch, (void)heading, (void)roll, (void)ms;
    }
    virtual void SetObjectScale(int32_t handle, float scale) { (void)handle, (void)scale; }
    virtual void ScaleObjectTo(int32_t handle, float scale, float ms) { (void)handle, (void)scale, (void)ms; }
    virtual void SetObjectVisible(int32_t handle, int32_t visible, int32_t fade)
    {
        (void)handle, (void)visible, (void)fade;
    }
    virtual void SetObjectActive(int32_t handle, int32_t active) { (void)handle, (void)active; }
    // Shows or hides one animation layer (0..7) of a model.
    virtual void ShowObjectLayer(int32_t handle, int32_t layer) { (void)handle, (void)layer; }
    virtual void HideObjectLayer(int32_t handle, int32_t layer) { (void)handle, (void)layer; }
    virtual void SetObjectMaterial(int32_t handle, const SMaterialParam& param) { (void)handle, (void)param; }
    virtual void SetObjectPickMask(int32_t handle, int32_t mask) { (void)handle, (void)mask; }
    virtual void SetObjectPart(int32_t handle, const char* slot, const char* resource)
    {
        (void)handle, (void)slot, (void)resource;
    }
    virtual void ClearObjectPart(int32_t handle, const char* slot) { (void)handle, (void)slot; }
    virtual void SetObjectParamResource(int32_t handle, const char* param, const char* resource)
    {
        (void)handle, (void)param, (void)resource;
    }
    // An ARGB colour.
    virtual void SetObjectParamColor(int32_t handle, const char* param, uint32_t colour)
    {
        (void)handle, (void)param, (void)colour;
    }
    virtual void ClearObjectParam(int32_t handle, const char* param) { (void)handle, (void)param; }
    // Hangs `handle` on `parent` at a named node.
    virtual void AttachObject(int32_t parent, int32_t handle, const char* node, int32_t flag, const char* text)
    {
        (void)parent, (void)handle, (void)node, (void)flag, (void)text;
    }
    virtual void DetachObject(int32_t parent, int32_t handle, int32_t flag)
    {
        (void)parent, (void)handle, (void)flag;
    }
    virtual void LinkObject(int32_t handle, int32_t on, int32_t value) { (void)handle, (void)on, (void)value; }
    // Null function and context take the handler back.
    virtual void SetObjectHandler(int32_t handle, SObjectHandlerFn function, void* context)
    {
        (void)handle, (void)function, (void)context;
    }
    // `kind`: kObjectEventHit, kObjectEventAnimEnd, kObjectEventMotionEnd,
    // kObjectEventActionTrigger.
    // The library keeps its own copy of the record.
    virtual void AddObjectEventHandler(int32_t handle, int32_t kind, const SObjectEventHandler& handler)
    {
        (void)handle, (void)kind, (void)handler;
    }
    virtual void SetObjectUpdateInterval(int32_t handle, int32_t ms) { (void)handle, (void)ms; }
    virtual void AdvanceObjectTime(int32_t handle, int32_t ms) { (void)handle, (void)ms; }
    virtual void SetObjectTimeScale(int32_t handle, float scale) { (void)handle, (void)scale; }
    virtual void SetObjectFaceName(int32_t handle, const char* name) { (void)handle, (void)name; }
    // A facial expression by name on a character model, with its value,
    // weight and play flag.
    virtual void PlayFaceExpression(int32_t handle, const char* name, int32_t value, float weight, int32_t flag)
    {
        (void)handle, (void)name, (void)value, (void)weight, (void)flag;
    }
    // mode 0 with 1.0 restores the object's own transparency; mode 1 blends
    // the object to `alpha`.
    virtual void SetObjectAlpha(int32_t handle, int32_t mode, float alpha) { (void)handle, (void)mode, (void)alpha; }
    // The loudness of the sounds the object's animations play.
    virtual void SetObjectSoundScale(int32_t handle, float scale) { (void)handle, (void)scale; }
    // The kind of sounds a model's animations play (footsteps, cloth).
    virtual void SetObjectSoundType(int32_t handle, uint32_t type) { (void)handle, (void)type; }
    // A named effect laid over a model's beats; a null name clears it.
    virtual void SetObjectBeatCover(int32_t handle, const char* name) { (void)handle, (void)name; }
    virtual void SetObjectGeometryInfo(int32_t handle, const SObjectGeometryInfo& info) { (void)handle, (void)info; }
    // The local avatar's model mode (0: none).
    virtual void SetLocalAvatarMode(int32_t mode) { (void)mode; }
    virtual int32_t SetObjectMotionRates(int32_t handle, const SMotionRates& rates)
    {
        (void)handle, (void)rates;
        return 0;
    }
    // Node queries of a loaded model (its node from the node callback):
    // three values into `out`; the library's result. Zeros when unknown.
    virtual int32_t GetNodePosition(int32_t out[3], uint32_t node)
    {
        (void)node;
        out[0] = out[1] = out[2] = 0;
        return 0;
    }
    virtual int32_t GetNodeRotation(int32_t out[3], uint32_t node)
    {
        (void)node;
        out[0] = out[1] = out[2] = 0;
        return 0;
    }
    // The angles of a layer (selector as SetObjectOrientation); the middle
    // word is the heading.
    virtual int32_t GetNodeAngle(uint32_t node, int32_t selector, int32_t out[3])
    {
        (void)node, (void)selector;
        out[0] = out[1] = out[2] = 0;
        return 0;
    }
    // A named value of a loaded model; 0 when it has none.
    virtual int32_t GetModelValue(uint32_t node, const char* name, int32_t index, int32_t* out)
    {
        (void)node, (void)name, (void)index;
        *out = 0;
        return 0;
    }

    // -- animation and motion
    virtual void PlayAnimation(const SAnimPlayParam& param) { (void)param; }
    virtual void StopAnimation(int32_t handle, const char* name, int32_t playTag)
    {
        (void)handle, (void)name, (void)playTag;
    }
    virtual void SetAnimationSpeed(int32_t handle, float speed, const char* name, int32_t playTag)
    {
        (void)handle, (void)speed, (void)name, (void)playTag;
    }
    virtual void SetAnimationLoop(int32_t handle, const char* name, int32_t loop)
    {
        (void)handle, (void)name, (void)loop;
    }
    virtual int32_t SetAnimationTime(int32_t handle, const SAnimTimeParam& param)
    {
        (void)handle, (void)param;
        return 0;
    }
    // Whether a loaded model has the named animation; 0 when unknown.
    virtual int32_t HasAnimation(uint32_t node, const char* name, int32_t flag)
    {
        (void)node, (void)name, (void)flag;
        return 0;
    }
    virtual int32_t PlayActionByName(int32_t handle, const char* name, int32_t a, int32_t b, int32_t position,
                                     int32_t flag, int32_t c, int32_t d)
    {
        (void)handle, (void)name, (void)a, (void)b, (void)position, (void)flag, (void)c, (void)d;
        return 0;
    }
    virtual void EnableActionTrigger(int32_t handle, int32_t kind, const char* trigger, const char* action,
                                     int32_t flag)
    {
        (void)handle, (void)kind, (void)trigger, (void)action, (void)flag;
    }
    virtual void SleepActionTrigger(int32_t handle, int32_t kind, const char* trigger, const char* action,
                                    int32_t flag)
    {
        (void)handle, (void)kind, (void)trigger, (void)action, (void)flag;
    }
    virtual int32_t StartMotion(int32_t handle, const SMotionParam& param)
    {
        (void)handle, (void)param;
        return 0;
    }
    virtual int32_t UpdateMotion(int32_t handle, const SMotionParam& param)
    {
        (void)handle, (void)param;
        return 0;
    }
    virtual int32_t StartMotionEx(int32_t handle, const SMotionParam& param)
    {
        (void)handle, (void)param;
        return 0;
    }
    virtual int32_t StartMotionWithSpeed(int32_t handle, const SMotionParam& param)
    {
        (void)handle, (void)param;
        return 0;
    }
    virtual int32_t StopMotion(int32_t handle, const SMotionParam& param)
    {
        (void)handle, (void)param;
        return 0;
    }
    // Tunes hit point `index` of a figure's action motion in the library's
    // copy (a developer tool): its frame and its second value, as reals.
    virtual void SetMotionHitParam(const char* figure, const char* action, int32_t index, double frame,
                                   double value)
    {
        (void)figure, (void)action, (void)index, (void)frame, (void)value;
    }

    // -- effects
    // The effect's handle, -1 when none was made. `a` and `b` are 0.
    virtual int32_t CreateEffect(const SEffectCreateParam& param, int32_t a, int32_t b)
    {
        (void)param, (void)a, (void)b;
        return -1;
    }
    // Takes an effect made with `attached` off its parent (and frees it).
    virtual void DetachObjectEffect(int32_t parent, int32_t effect, int32_t group)
    {
        (void)parent, (void)effect, (void)group;
    }
    virtual void PlayTargetedEffect(const STargetedEffectParam& param) { (void)param; }
    // A full-screen effect from a whole record; its handle, -1 when none.
    virtual int32_t CreateScreenEffect(const SScreenEffectParam& param)
    {
        (void)param;
        return -1;
    }
    virtual void DestroyScreenEffect(int32_t handle) { (void)handle; }

    // -- images on the screen
    // A picture's handle, -1 when none.
    virtual int32_t CreateImage(const char* name)
    {
        (void)name;
        return -1;
    }
    virtual void DestroyImage(int32_t handle) { (void)handle; }
    virtual void MoveImageTo(int32_t handle, int32_t x, int32_t y, int32_t z, int32_t ms, int32_t flag)
    {
        (void)handle, (void)x, (void)y, (void)z, (void)ms, (void)flag;
    }
    virtual void ScaleImageTo(int32_t handle, float sx, float sy) { (void)handle, (void)sx, (void)sy; }
    virtual void SetImageAlpha(int32_t handle, float alpha) { (void)handle, (void)alpha; }
    virtual void FadeImageTo(int32_t handle, float alpha) { (void)handle, (void)alpha; }

    // -- the units' pick: the library tests the candidate nodes (at most
    // `count` of them) and the ground at a screen point. `flags` bit 0 and
    // bit 1 are the caller's two pick styles. Nothing hit: kind 3.
    virtual void PickScene(SPickResult* out, const char* scene, int32_t x, int32_t y, int32_t mask, int32_t flags,
                           int32_t reference, const uint32_t* nodes, int32_t count, int32_t secondMask)
    {
        (void)scene, (void)x, (void)y, (void)mask, (void)flags, (void)reference, (void)nodes, (void)count;
        (void)secondMask;
        *out = SPickResult{};
    }

    // ======== the scene environment and the ground objects: scenes loaded,
    // shown, held and unloaded, the scene's own audio, the camera's follow
    // and free modes, and scripted motions of single objects. The bodies
    // here answer as a library that takes every scene at once and shows
    // nothing.
    // Loads a scene (`hold` 1: kept loaded beside the shown one); 0 when
    // the library refuses it.
    virtual int32_t LoadScene(const char* scene, int32_t hold)
    {
        (void)scene, (void)hold;
        return 1;
    }
    virtual void UnloadScene(const char* scene) { (void)scene; }
    virtual void ActivateScene(const char* scene) { (void)scene; }
    virtual void AddSubScene(const char* scene, const char* sub) { (void)scene, (void)sub; }
    virtual void RemoveSubScene(const char* scene, const char* sub) { (void)scene, (void)sub; }
    virtual void PreloadSceneAt(int32_t x, int32_t y, int32_t z, int32_t value)
    {
        (void)x, (void)y, (void)z, (void)value;
    }
    // The own avatar's new position, put on the shown scene's ground; the
    // flags and the mode are the library's (the client passes 0x4008, or
    // 0x2000 in map 7, and 2). Nothing is answered.
    virtual void SnapToGround(const int32_t position[3], int32_t flags, int32_t mode)
    {
        (void)position, (void)flags, (void)mode;
    }
    // The scene's own sounds: mode 0 with the scene music, 1 without; the
    // fades' last value is the library's own (the client passes 3).
    virtual void SetSceneAudioMode(int32_t mode) { (void)mode; }
    virtual void FadeSceneAudioOut(int32_t ms, int32_t value) { (void)ms, (void)value; }
    virtual void FadeSceneAudioIn(int32_t ms, int32_t value) { (void)ms, (void)value; }
    // The camera follows one object, or floats free around a point.
    virtual void SetCameraFollowObject(int32_t handle) { (void)handle; }
    virtual void SetCameraMode(int32_t mode, int32_t a, int32_t b, int32_t c, int32_t d)
    {
        (void)mode, (void)a, (void)b, (void)c, (void)d;
    }
    virtual void SetCameraFree(const int32_t position[3], const int32_t range[3]) { (void)position, (void)range; }
    virtual void SetCameraPosition(int32_t x, int32_t y, int32_t z, int32_t flag)
    {
        (void)x, (void)y, (void)z, (void)flag;
    }
    virtual void ApplyCamera() {}
    // A camera value by kind into `values` (the caller hands three zero
    // words; the value asked for is the middle one). A library that only
    // answers the single value (GetCameraParam) answers here too.
    virtual void GetCameraValue(int32_t kind, int32_t values[3]) { values[1] = GetCameraParam(kind); }
    // The camera's three current values (two angles and a distance in the
    // library's own order); left as given (zeros) here.
    virtual void GetCameraValues(int32_t values[3]) { (void)values; }
    virtual void StartCameraShake(const SCameraShakeParam& shake) { (void)shake; }
    // A named camera track in the scene of `scene`: the origin, the anchor
    // angles, the reference values and the reference angles as four
    // records of three values; `anchored` when the origin or its angles
    // are set, a blend of `blendMs`, `continued` when it follows a track.
    virtual void StartCameraTrack(const char* track, int32_t flag, const char* scene, const int32_t records[4][3],
                                  int32_t anchored, int32_t blendMs, int32_t continued)
    {
        (void)track, (void)flag, (void)scene, (void)records, (void)anchored, (void)blendMs, (void)continued;
    }
    // Traces the camera's ray of `kind` out to `distance`, optionally toward
    // a target record {handle, 0, value} (null: none); the point reached
    // goes to `out`, left as given here.
    virtual void TraceCameraRay(int32_t kind, float distance, int32_t out[3], const int32_t* target, int32_t d,
                                int32_t e, int32_t f, int32_t g)
    {
        (void)kind, (void)distance, (void)out, (void)target, (void)d, (void)e, (void)f, (void)g;
    }
    // Locks the camera's focus (kCameraFocusNode: on `focus`) for
    // `duration`; kCameraFocusRelease with null lets it go. The library's
    // result, 0 here.
    virtual int32_t LockCameraFocus(int32_t kind, const SCameraFocusNode* focus, int32_t duration)
    {
        (void)kind, (void)focus, (void)duration;
        return 0;
    }
    // A scripted motion of one object: kind 1 a flight of eleven values,
    // kind 3 a motion of four values whose end the library reports through
    // `onEnd` with the caller's id (the library keeps its own copy).
    virtual void SetObjectMotion(int32_t handle, int32_t kind, const SObjectMotion& motion)
    {
        (void)handle, (void)kind, (void)motion;
    }

    // ======== cut-scene movies: movie mode and playback, the movie camera,
    // scene objects stepped by a movie's frames, screen images and preloads.
    // Durations are milliseconds (frames x 1000 / 20), angles 65,536 to a
    // turn. Rotations handed over as three words are in the order the
    // movie roles give them (a key frame's Rot[1], Rot[2], Rot[0]).
    virtual void SetMovieResolution(int32_t width, int32_t height) { (void)width, (void)height; }
    // 1: the view belongs to a movie (the world's screen parts are hidden).
    virtual void SetMovieMode(int32_t on) { (void)on; }
    virtual void ResetMoviePlayback() {}
    virtual void StopMoviePlayback() {}
    virtual void OnMovieFramesReady() {}
    virtual void OnMovieSceneChanged() {}
    virtual void OnBackgroundMovieLoaded() {}
    virtual void OnMovieJump() {}
    virtual void EnableSceneUpdate(int32_t on) { (void)on; }
    // The local player has entered the game: the view leaves the login
    // screens. The client passes 1.0 and 1; both are the library's own.
    virtual void OnEnterGameView(float value, int32_t flag) { (void)value, (void)flag; }
    virtual void EnableFog(int32_t on) { (void)on; }
    virtual void EnableSceneEffect(int32_t on) { (void)on; }
    virtual void BlurOn() {}
    virtual void BlurOff() {}
    // Thirteen values whose meaning is the library's own.
    virtual void ShakeScreen(const int32_t values[13]) { (void)values; }

    virtual void StopCameraAction() {}
    virtual void ResetCamera() {}
    // The camera follows a scene object (its handle).
    virtual void SetCameraTarget(int32_t handle) { (void)handle; }
    virtual void SetCameraRotation(const int32_t rotation[3], int32_t flag) { (void)rotation, (void)flag; }
    virtual void MoveCameraTo(const int32_t position[3], int32_t ms) { (void)position, (void)ms; }
    virtual void RotateCameraTo(const int32_t rotation[3], int32_t ms) { (void)rotation, (void)ms; }
    // Places the running camera track, or the camera's focus travel, at `ms`
    // from its start.
    virtual void SeekCameraTrack(int32_t ms) { (void)ms; }
    virtual void SeekCameraFocus(int32_t ms) { (void)ms; }
    virtual void PreloadCameraPoint(const int32_t position[3], const int32_t rotation[3])
    {
        (void)position, (void)rotation;
    }

    // Scene objects by handle (-1: none).
    virtual void SetVisible(int32_t handle, int32_t visible, int32_t fade) { (void)handle, (void)visible, (void)fade; }
    virtual void SetVisibleNow(int32_t handle, int32_t visible) { (void)handle, (void)visible; }
    // Moves the object's own time (its animation or effect) `ms` forward.
    virtual void AdvanceTime(int32_t handle, int32_t ms) { (void)handle, (void)ms; }
    virtual void SetSoundAlpha(int32_t handle, int32_t mode, float alpha) { (void)handle, (void)mode, (void)alpha; }

    // Screen images (handles from CreateImage), in screen units.
    virtual void SetImagePosition(int32_t handle, int32_t x, int32_t y, int32_t z) { (void)handle, (void)x, (void)y, (void)z; }
    virtual void SetImageRotation(int32_t handle, int32_t angle) { (void)handle, (void)angle; }
    virtual void RotateImageTo(int32_t handle, int32_t angle, int32_t ms) { (void)handle, (void)angle, (void)ms; }
    virtual void FadeImageTo(int32_t handle, float alpha, int32_t ms) { (void)handle, (void)alpha, (void)ms; }
    virtual void SetImageScale(int32_t handle, float sx, float sy) { (void)handle, (void)sx, (void)sy; }
    virtual void SetImageFullScreen(int32_t handle, int32_t on) { (void)handle, (void)on; }
    virtual void AdvanceImage(int32_t handle, int32_t ms) { (void)handle, (void)ms; }
    virtual void ReleaseImage(int32_t handle) { (void)handle; }

    // The own avatar died; the library shows it in its own way (the client
    // passes 1).
    virtual void SetAvatarDeathView(int32_t on) { (void)on; }

    // One resource to load ahead (kinds as SPreloadRecord's), or a list of them.
    virtual void PreloadResource(const char* name, int32_t kind) { (void)name, (void)kind; }
    virtual void PreloadResources(const SPreloadRecord* records, int32_t count) { (void)records, (void)count; }

    // ======== movie roles: the camera's focus on a point
    // LockCameraFocus of kind kCameraFocusPoint: the camera keeps the world
    // point {x, y, z} in focus for `duration`. The node record of
    // LockCameraFocus cannot carry a point, hence an operation of its own.
    virtual int32_t LockCameraFocusPoint(const int32_t point[3], int32_t duration)
    {
        (void)point, (void)duration;
        return 0;
    }

    // ======== cut-scene movies: the image role's scaling over time (the
    // image operations above scale at once only).
    virtual void ScaleImageTo(int32_t handle, float sx, float sy, int32_t ms)
    {
        (void)handle, (void)sx, (void)sy, (void)ms;
    }
};

// The graphics object of this build: the headless scene (headless_scene.h).
// Answers a fresh reference, never null here.
IGraphic* SCreateGraphic();
