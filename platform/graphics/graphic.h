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
// The representation units' callback: an operation and its record.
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
    // The camera follows a scene object (its handle) with a mode, a time in
    // milliseconds and a value of the library's own.
    virtual void SetCameraTarget(uint32_t handle, int32_t mode, int32_t ms, int32_t value)
    {
        (void)handle, (void)mode, (void)ms, (void)value;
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
    virtual void PreloadByPartRes(int32_t a, int32_t b, int32_t c) { (void)a, (void)b, (void)c; }
    // Up to `max` display modes into `out`; how many.
    virtual int32_t GetDisplayModes(SGraphicDisplayMode* out, int32_t max)
    {
        (void)out, (void)max;
        return 0;
    }
};

// The graphics object of this build: the null backend (null_graphic.h).
// Answers a fresh reference, never null here.
IGraphic* SCreateGraphic();
