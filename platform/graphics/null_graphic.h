#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/geometry/null_geometry.h"
#include "platform/graphics/graphic.h"

// The graphics library of this build: nothing is drawn and nothing is
// heard, but every operation keeps the state the client reads back (the
// active flag, quality, sensitivity, volumes, the last target size), loads
// complete at once (the device is always ready) and every object made gets
// the next handle number, counted up from 1 per graphics object. A scene
// load is done on the next frame of the thread that runs the logic: the
// next LogicFrame, or with a single thread the next RenderFrame, fires the
// load-done callback.
//
// The objects may be used from the main and the logic thread as the
// interfaces say; the counters are atomics and the texts are guarded.

class SNullGraphic;

class SNullUiRenderer final : public SZenkarObject<IUiRenderer> {
public:
    explicit SNullUiRenderer(uint32_t handle) : m_handle(handle) {}
    uint32_t Handle() const { return m_handle; }
private:
    ~SNullUiRenderer() override = default;
    uint32_t m_handle;
};

class SNullGraphicWindow final : public SZenkarObject<IGraphicWindow> {
public:
    explicit SNullGraphicWindow(uint32_t handle) : m_handle(handle) {}
    int32_t Init(SModuleHandle instance, SWindowHandle window, int32_t reserved) override;
    void SetInputDisplay(IInputDisplay* display) override { m_display.store(display); }
    void Tick() override { m_ticks.fetch_add(1, std::memory_order_relaxed); }

    uint32_t Handle() const { return m_handle; }
    IInputDisplay* InputDisplay() const { return m_display.load(); }
    uint32_t TickCount() const { return m_ticks.load(std::memory_order_relaxed); }
private:
    ~SNullGraphicWindow() override = default;
    uint32_t m_handle;
    std::atomic<IInputDisplay*> m_display{nullptr};
    std::atomic<uint32_t> m_ticks{0};
};

class SNullAudio final : public SZenkarObject<IAudio> {
public:
    // The library's default volumes.
    static constexpr float kDefaultMusicVolume = 0.5f;
    static constexpr float kDefaultSoundVolume = 0.5f;

    explicit SNullAudio(uint32_t handle) : m_handle(handle) {}
    void Init(float masterVolume, int32_t channels, int32_t flag) override {}
    void PlaySound(const char* name, float volume, float volume2, int32_t loop, int32_t kind,
                   int32_t soundId, int32_t extra) override;
    void PlaySoundOnObject(const char* name, float volume, int32_t loop, uint32_t object,
                           int32_t kind, int32_t extra) override;
    void SetMusicVolume(float volume) override { m_music.store(volume); }
    void SetSoundVolume(float volume) override { m_sound.store(volume); }
    float GetMusicVolume(bool wantDefault) override
    {
        return wantDefault ? kDefaultMusicVolume : m_music.load();
    }
    float GetSoundVolume(bool wantDefault) override
    {
        return wantDefault ? kDefaultSoundVolume : m_sound.load();
    }

    uint32_t Handle() const { return m_handle; }
    uint32_t SoundsRequested() const { return m_sounds.load(std::memory_order_relaxed); }
private:
    ~SNullAudio() override = default;
    uint32_t m_handle;
    std::atomic<float> m_music{kDefaultMusicVolume};
    std::atomic<float> m_sound{kDefaultSoundVolume};
    std::atomic<uint32_t> m_sounds{0};
};

class SNullGraphic : public SZenkarObject<IGraphic> {
public:
    static constexpr int32_t kDefaultQuality = 2;
    static constexpr float kDefaultSensitivity = 0.4f;

    SNullGraphic() = default;

    // Nonzero once given a window handle and a size that is not negative.
    int32_t Init(const SGraphicDisplayDesc& display, const SGraphicStartDesc& start) override;
    IGraphicWindow* CreateWindowTarget() override;
    IUiRenderer* CreateUiRenderer() override;
    IAudio* CreateAudio() override;

    void RenderFrame() override;
    void LogicFrame() override;
    // A scene load finishes on the next frame.
    int64_t MsUntilEvent() override { return m_loadPending.load() ? 0 : -1; }

    void SetActive(bool active) override { m_active.store(active); }
    bool IsActive() override { return m_active.load(); }
    bool IsDeviceReady() override { return true; }

    void SetScreenshotDir(const char* folder) override;
    void SetEventCallback(SGraphicEventCallback callback) override { m_eventCallback.store(callback); }

    void SetDisplayQuality(int32_t level) override;
    int32_t GetDisplayQuality(bool wantDefault) override
    {
        return wantDefault ? kDefaultQuality : m_quality.load();
    }
    void SetMouseSensitivity(float value) override { m_sensitivity.store(value); }
    float GetMouseSensitivity(bool wantDefault) override
    {
        return wantDefault ? kDefaultSensitivity : m_sensitivity.load();
    }

    void ResizeTarget(const SGraphicTargetRect& rect) override;
    void SetOverlayWindow(bool overlay) override { m_overlay.store(overlay); }
    void RunAction() override { m_actions.fetch_add(1, std::memory_order_relaxed); }
    void SetTimeScale(float scale) override;
    void SetRepresentCallback(SRepresentCallback callback) override { m_representCallback.store(callback); }
    // There is no device: a fixed description of this backend and zeros.
    bool GetDeviceDescription(char text[kGraphicDeviceTextSize], uint32_t* a, uint32_t* b) override;
    // An empty flat world (null_geometry.h).
    IGeometryLibrary* GetGeometryLibrary() override { return &m_geometry; }
    // The target's client size.
    void GetScreenSize(int32_t* width, int32_t* height) override;

    void SetSceneLoadCallbacks(SSceneLoadDoneCallback done, SSceneLoadProgressCallback progress,
                               void* context) override;
    void BeginSceneLoad(const char* scene, int32_t mode) override;

    // The world objects' scene: models, effects, screen effects and images
    // get the next handle number once initialised (-1 before; an effect or
    // image without a name is not made). No model ever loads, so no node
    // is reported and the node queries and the pick find nothing.
    using IGraphic::CreateScreenEffect;
    void SetModelEventCallback(SModelEventCallback callback) override { m_modelEventCallback.store(callback); }
    int32_t CreateMesh(int32_t resourceId, int32_t kind) override;
    int32_t CreateEffect(const SEffectCreateParam& param, int32_t a, int32_t b) override;
    int32_t CreateScreenEffect(const SScreenEffectParam& param) override;
    int32_t CreateImage(const char* name) override;

    // What the client can read back (tests and diagnostics).
    bool Initialised() const { return m_init.load(); }
    uint32_t FrameCount() const { return m_frames.load(std::memory_order_relaxed); }
    uint32_t LogicFrameCount() const { return m_logicFrames.load(std::memory_order_relaxed); }
    uint32_t HandlesIssued() const { return m_nextHandle.load() - 1; }
    std::string ScreenshotDir() const;
    SGraphicTargetRect Target() const;
    bool Overlay() const { return m_overlay.load(); }
    float TimeScale() const { return m_timeScale.load(); }
    SRepresentCallback RepresentCallback() const { return m_representCallback.load(); }
    SGraphicEventCallback EventCallback() const { return m_eventCallback.load(); }
    SModelEventCallback ModelEventCallback() const { return m_modelEventCallback.load(); }
    bool SceneLoadPending() const { return m_loadPending.load(); }

protected:
    ~SNullGraphic() override = default;
    // A scene handle: the next number, -1 before Init.
    int32_t NextSceneHandle();
    bool MultiThreaded() const { return m_multiThread.load(); }
    // The size of the map whose geometry was made last.
    SGeoMapSize MapSize() const { return m_geometry.LastMapSize(); }

private:
    uint32_t NextHandle() { return m_nextHandle.fetch_add(1); }
    // The load-done callback of a pending scene load, once.
    void FinishSceneLoad();

    std::atomic<bool> m_init{false};
    std::atomic<uint32_t> m_nextHandle{1};
    std::atomic<uint32_t> m_frames{0};
    std::atomic<uint32_t> m_logicFrames{0};
    std::atomic<uint32_t> m_actions{0};
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_overlay{false};
    std::atomic<int32_t> m_quality{kDefaultQuality};
    std::atomic<float> m_sensitivity{kDefaultSensitivity};
    std::atomic<float> m_timeScale{1.0f};
    std::atomic<SGraphicEventCallback> m_eventCallback{nullptr};
    std::atomic<SRepresentCallback> m_representCallback{nullptr};
    std::atomic<SModelEventCallback> m_modelEventCallback{nullptr};
    std::atomic<bool> m_multiThread{false};
    std::atomic<bool> m_loadPending{false};
    mutable std::mutex m_lock;   // guards the texts and the target record
    std::string m_screenshotDir;
    SGraphicTargetRect m_target;
    SSceneLoadDoneCallback m_loadDone = nullptr;
    void* m_loadContext = nullptr;
    SNullGeometryLibrary m_geometry;
};
