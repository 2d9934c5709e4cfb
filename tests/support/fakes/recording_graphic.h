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

class RecordingUiRenderer final : public SZenkarObject<IUiRenderer> {
public:
    explicit RecordingUiRenderer(uint32_t handle) : handle(handle) {}
    const uint32_t handle;
};

class RecordingGraphicWindow final : public SZenkarObject<IGraphicWindow> {
public:
    RecordingGraphicWindow(CallLog& log, uint32_t handle) : log(log), handle(handle) {}
    int32_t Init(SModuleHandle instance, SWindowHandle window, int32_t reserved) override
    {
        log.Add("IGraphicWindow::Init", static_cast<const void*>(instance), static_cast<const void*>(window),
                reserved);
        return initResult;
    }
    void SetInputDisplay(IInputDisplay* d) override
    {
        log.Add("IGraphicWindow::SetInputDisplay", static_cast<const void*>(d));
        display = d;
    }
    void Tick() override { log.Add("IGraphicWindow::Tick"); }

    CallLog& log;
    const uint32_t handle;
    int32_t initResult = 1;
    IInputDisplay* display = nullptr;
};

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
    float GetMusicVolume(bool wantDefault) override { return wantDefault ? defaultMusic : music; }
    float GetSoundVolume(bool wantDefault) override { return wantDefault ? defaultSound : sound; }
    void FadeSound(const char* name, float volume, int32_t ms, int32_t flag, int32_t extra) override
    {
        log.Add("IAudio::FadeSound", name, volume, ms, flag, extra);
    }

    CallLog& log;
    const uint32_t handle;
    float music = 0.5f, sound = 0.5f;
    float defaultMusic = 0.5f, defaultSound = 0.5f;
};

class RecordingGraphic : public SZenkarObject<IGraphic> {
public:
    explicit RecordingGraphic(CallLog& log) : log(log) {}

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
        if (!createObjects)
            return nullptr;
        Keep(window, new RecordingGraphicWindow(log, nextHandle++));
        return window;
    }
    IUiRenderer* CreateUiRenderer() override
    {
        log.Add("IGraphic::CreateUiRenderer");
        if (!createObjects)
            return nullptr;
        Keep(renderer, new RecordingUiRenderer(nextHandle++));
        return renderer;
    }
    IAudio* CreateAudio() override
    {
        log.Add("IGraphic::CreateAudio");
        if (!createObjects)
            return nullptr;
        Keep(audio, new RecordingAudio(log, nextHandle++));
        return audio;
    }
    void RenderFrame() override { log.Add("IGraphic::RenderFrame"); }
    void LogicFrame() override { log.Add("IGraphic::LogicFrame"); }
    void SetActive(bool a) override
    {
        log.Add("IGraphic::SetActive", a);
        active = a;
    }
    bool IsActive() override { return active; }
    bool IsDeviceReady() override { return deviceReady; }
    void SetScreenshotDir(const char* folder) override { log.Add("IGraphic::SetScreenshotDir", folder); }
    void SetEventCallback(SGraphicEventCallback cb) override
    {
        log.Add("IGraphic::SetEventCallback", reinterpret_cast<const void*>(cb));
        eventCallback = cb;
    }
    void SetDisplayQuality(int32_t level) override
    {
        log.Add("IGraphic::SetDisplayQuality", level);
        quality = level;
    }
    int32_t GetDisplayQuality(bool wantDefault) override { return wantDefault ? defaultQuality : quality; }
    void SetMouseSensitivity(float v) override
    {
        log.Add("IGraphic::SetMouseSensitivity", v);
        sensitivity = v;
    }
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
        representCallback = cb;
    }
    // The geometry side the test gives (none by default).
    IGeometryLibrary* GetGeometryLibrary() override { return geometry; }

    // ---- scene loading, camera and display: logged; the answers are the
    // fields below; a load is done only when the test fires it.
    void SetSceneLoadCallbacks(SSceneLoadDoneCallback done, SSceneLoadProgressCallback progress,
                               void* context) override
    {
        log.Add("IGraphic::SetSceneLoadCallbacks", reinterpret_cast<const void*>(done),
                reinterpret_cast<const void*>(progress));
        loadDone = done;
        loadProgress = progress;
        loadContext = context;
    }
    void BeginSceneLoad(const char* scene, int32_t mode) override { log.Add("IGraphic::BeginSceneLoad", scene, mode); }
    void EndSceneLoad() override { log.Add("IGraphic::EndSceneLoad"); }
    void RotateCamera(int32_t pitch, int32_t yaw) override { log.Add("IGraphic::RotateCamera", pitch, yaw); }
    void RotateCameraTimed(int32_t pitch, int32_t yaw, int32_t ms) override
    {
        log.Add("IGraphic::RotateCameraTimed", pitch, yaw, ms);
    }
    void EndCameraAction() override { log.Add("IGraphic::EndCameraAction"); }
    void GetSceneHeading(const char* scene, int32_t x, int32_t y, int32_t z, int32_t out[3]) override
    {
        log.Add("IGraphic::GetSceneHeading", scene, x, y, z);
        out[0] = out[2] = 0;
        out[1] = sceneHeading;
    }
    int32_t GetModelHold() override { return modelHold; }
    void SetModelHold(int32_t state) override
    {
        log.Add("IGraphic::SetModelHold", state);
        modelHold = state;
    }
    void SetCameraTarget(uint32_t handle, int32_t mode, int32_t ms, int32_t value) override
    {
        log.Add("IGraphic::SetCameraTarget", handle, mode, ms, value);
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
    void PreloadByPartRes(int32_t a, int32_t b, int32_t c) override
    {
        log.Add("IGraphic::PreloadByPartRes", a, b, c);
    }
    int32_t GetDisplayModes(SGraphicDisplayMode* out, int32_t max) override
    {
        log.Add("IGraphic::GetDisplayModes", max);
        int32_t n = 0;
        for (const SGraphicDisplayMode& m : displayModes) {
            if (n >= max)
                break;
            out[n++] = m;
        }
        return n;
    }
    void GetScreenSize(int32_t* width, int32_t* height) override
    {
        *width = screenWidth;
        *height = screenHeight;
    }

    bool GetDeviceDescription(char text[kGraphicDeviceTextSize], uint32_t* a, uint32_t* b) override
    {
        log.Add("IGraphic::GetDeviceDescription");
        if (!deviceKnown)
            return false;
        std::snprintf(text, kGraphicDeviceTextSize, "%s", deviceText.c_str());
        *a = deviceA;
        *b = deviceB;
        return true;
    }

    // The library's callbacks, fired by the test; false when none is set.
    bool FireEvent(int32_t kind, const void* record)
    {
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
    bool FireLoadDone()
    {
        if (loadDone == nullptr)
            return false;
        loadDone(loadContext);
        return true;
    }
    bool FireLoadProgress(int32_t kind, const char* name, int64_t size, int64_t bytes)
    {
        if (loadProgress == nullptr)
            return false;
        SLoadedResource resource;
        resource.name = name;
        resource.size = size;
        resource.bytes = bytes;
        loadProgress(kind, resource, loadContext);
        return true;
    }

    CallLog& log;
    int32_t initResult = 1;
    bool createObjects = true;
    bool active = false;
    bool deviceReady = true;
    int32_t quality = 2, defaultQuality = 2;
    float sensitivity = 0.4f, defaultSensitivity = 0.4f;
    uint32_t nextHandle = 1;
    SGraphicEventCallback eventCallback = nullptr;
    SRepresentCallback representCallback = nullptr;
    bool deviceKnown = true;
    std::string deviceText = "recording device";
    uint32_t deviceA = 0, deviceB = 0;
    RecordingGraphicWindow* window = nullptr;
    RecordingUiRenderer* renderer = nullptr;
    RecordingAudio* audio = nullptr;
    IGeometryLibrary* geometry = nullptr;
    SSceneLoadDoneCallback loadDone = nullptr;
    SSceneLoadProgressCallback loadProgress = nullptr;
    void* loadContext = nullptr;
    int32_t sceneHeading = 0;
    int32_t modelHold = 0;
    std::vector<SGraphicDisplayMode> displayModes;
    int32_t screenWidth = 800, screenHeight = 600;

protected:
    ~RecordingGraphic() override
    {
        Drop(window);
        Drop(renderer);
        Drop(audio);
    }

private:
    template <class T>
    static void Keep(T*& slot, T* made)
    {
        Drop(slot);
        made->AddRef();
        slot = made;
    }
    template <class T>
    static void Drop(T*& slot)
    {
        if (slot != nullptr)
            slot->Release();
        slot = nullptr;
    }
};

} // namespace zktest
