/*
 * Implements a graphics, window and audio backend that draws and plays nothing but records what it
 * is told. Init stores the target size and threading mode. After that, the Create methods hand out
 * objects or scene handles numbered from one shared counter, and setters keep values the client
 * reads back. A scene load is only a flag: BeginSceneLoad sets it, and FinishSceneLoad clears it
 * and fires the stored done callback once. FinishSceneLoad runs from LogicFrame, and also from
 * RenderFrame when single-threaded. The target record and callback pair are guarded by m_lock,
 * while counters and flags are atomics.
 */
#include "platform/graphics/null_graphic.h"

#include <cstdio>

namespace {
constexpr const char* kDeviceDescription = "null device";
}

// Returns 1 for any non-null window; instance and reserved are not read.
int32_t SNullGraphicWindow::Init(SModuleHandle instance, SWindowHandle window, int32_t reserved)
{
    return window != nullptr ? 1 : 0;
}

void SNullAudio::PlaySound(const char* name, float volume, float volume2, int32_t loop, int32_t kind,
                           int32_t soundId, int32_t extra)
{
    // Only named sounds count, so a null or empty name leaves SoundsRequested unchanged.
    if (name != nullptr && name[0] != '\0')
        m_sounds.fetch_add(1, std::memory_order_relaxed);
}

void SNullAudio::PlaySoundOnObject(const char* name, float volume, int32_t loop, uint32_t object,
                                   int32_t kind, int32_t extra)
{
    if (name != nullptr && name[0] != '\0')
        m_sounds.fetch_add(1, std::memory_order_relaxed);
}

int32_t SNullGraphic::Init(const SGraphicDisplayDesc& display, const SGraphicStartDesc& start)
{
    // Rejected input returns before any state changes, so m_init stays false and every Create call
    // keeps returning null or -1; zero sizes are accepted.
    if (display.window == nullptr || display.clientWidth < 0 || display.clientHeight < 0)
        return 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_target.clientWidth = display.clientWidth;
        m_target.clientHeight = display.clientHeight;
        m_target.fullWindow = display.fullWindow;
        // This clears only the record's overlay field; the m_overlay flag from SetOverlayWindow is
        // left as it was.
        m_target.overlay = 0;
    }
    m_multiThread.store(display.multiThread != 0);
    // Set last, so a Create call that sees it true also finds the target and threading mode
    // stored.
    m_init.store(true);
    return 1;
}

void SNullGraphic::RenderFrame()
{
    m_frames.fetch_add(1, std::memory_order_relaxed);
    // With one thread the logic runs between the frames drawn here, and
    // LogicFrame is never called.
    if (!m_multiThread.load())
        FinishSceneLoad();
}

void SNullGraphic::LogicFrame()
{
    m_logicFrames.fetch_add(1, std::memory_order_relaxed);
    // FinishSceneLoad's exchange lets only one of RenderFrame and LogicFrame fire a given load's
    // callback, even if both run.
    FinishSceneLoad();
}

void SNullGraphic::SetSceneLoadCallbacks(SSceneLoadDoneCallback done, SSceneLoadProgressCallback progress,
                                         void* context)
{
    (void)progress;   // nothing is read, so no progress is reported
    std::lock_guard<std::mutex> hold(m_lock);
    m_loadDone = done;
    m_loadContext = context;
}

void SNullGraphic::BeginSceneLoad(const char* scene, int32_t mode)
{
    (void)scene, (void)mode;
    // Two begins before a frame merge into one callback; until that frame, MsUntilEvent reports 0.
    m_loadPending.store(true);
}

void SNullGraphic::FinishSceneLoad()
{
    // Reading and clearing in one atomic step makes the callback fire once per pending load.
    if (!m_loadPending.exchange(false))
        return;
    SSceneLoadDoneCallback done = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Both are copied under the lock, so a concurrent SetSceneLoadCallbacks cannot mix the old
        // callback with the new context.
        done = m_loadDone;
        context = m_loadContext;
    }
    // Called outside the lock: the callback may start the next load.
    if (done != nullptr)
        done(context);
}

IGraphicWindow* SNullGraphic::CreateWindowTarget()
{
    // Objects share the scene handles' counter: after Init a window gets 1, then a mesh gets 2.
    return m_init.load() ? new SNullGraphicWindow(NextHandle()) : nullptr;
}

IUiRenderer* SNullGraphic::CreateUiRenderer()
{
    return m_init.load() ? new SNullUiRenderer(NextHandle()) : nullptr;
}

IAudio* SNullGraphic::CreateAudio()
{
    return m_init.load() ? new SNullAudio(NextHandle()) : nullptr;
}

void SNullGraphic::SetScreenshotDir(const char* folder)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A null folder is stored as an empty string.
    m_screenshotDir = folder != nullptr ? folder : "";
}

void SNullGraphic::SetDisplayQuality(int32_t level)
{
    // Levels outside 0..3 are ignored and the previous quality stays.
    if (level >= 0 && level <= 3)
        m_quality.store(level);
}

void SNullGraphic::ResizeTarget(const SGraphicTargetRect& rect)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Replaces the whole record, including the fullWindow and overlay fields written by Init.
    m_target = rect;
}

void SNullGraphic::SetTimeScale(float scale)
{
    // Zero, negative and NaN scales fail the comparison and are ignored.
    if (scale > 0.0f)
        m_timeScale.store(scale);
}

bool SNullGraphic::GetDeviceDescription(char text[kGraphicDeviceTextSize], uint32_t* a, uint32_t* b)
{
    if (text == nullptr || a == nullptr || b == nullptr)
        return false;
    // snprintf cuts the text to the buffer size and always ends it with a NUL.
    std::snprintf(text, kGraphicDeviceTextSize, "%s", kDeviceDescription);
    *a = 0;
    *b = 0;
    return true;
}

std::string SNullGraphic::ScreenshotDir() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_screenshotDir;
}

SGraphicTargetRect SNullGraphic::Target() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_target;
}

void SNullGraphic::GetScreenSize(int32_t* width, int32_t* height)
{
    // Both pointers are written without a check, so callers must pass valid ones.
    const SGraphicTargetRect target = Target();
    *width = target.clientWidth;
    *height = target.clientHeight;
}

int32_t SNullGraphic::NextSceneHandle()
{
    // Before Init the counter is not advanced.
    if (!m_init.load())
        return -1;
    return static_cast<int32_t>(NextHandle());
}

int32_t SNullGraphic::CreateMesh(int32_t resourceId, int32_t kind)
{
    (void)resourceId, (void)kind;
    return NextSceneHandle();
}

int32_t SNullGraphic::CreateEffect(const SEffectCreateParam& param, int32_t a, int32_t b)
{
    (void)a, (void)b;
    // An empty name returns -1 without using up a handle number.
    return param.name[0] != '\0' ? NextSceneHandle() : -1;
}

int32_t SNullGraphic::CreateScreenEffect(const SScreenEffectParam& param)
{
    return param.name[0] != '\0' ? NextSceneHandle() : -1;
}

int32_t SNullGraphic::CreateImage(const char* name)
{
    return name != nullptr && name[0] != '\0' ? NextSceneHandle() : -1;
}
