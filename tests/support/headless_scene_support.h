#pragma once
// Setting up the headless scene in tests: started on a window with a timing
// table of the test's own, models placed and marked as the units do, and
// the pixel under a model's marker.
#include <cstring>
#include <functional>

#include "base/zenkar.h"
#include "platform/graphics/headless_scene.h"

namespace zktest {

// A scene on `window` (any non-null handle for a headless one) of w x h
// pixels, timed by `table` (tab text, CR LF lines); null when either fails.
inline SSmtPtr<SHeadlessScene> StartHeadlessScene(SWindowHandle window, int32_t w, int32_t h, const char* table)
{
    SSmtPtr<SHeadlessScene> scene(new SHeadlessScene());
    SGraphicDisplayDesc d;
    d.window = window;
    d.clientWidth = w;
    d.clientHeight = h;
    SSceneTiming timing;
    if (scene->Init(d, {}) == 0 || !timing.Parse(table, std::strlen(table)))
        return SSmtPtr<SHeadlessScene>();
    scene->SetTiming(timing);
    return scene;
}

// A model of `resource` standing at (x, y).
inline int32_t PlaceModel(SHeadlessScene& scene, int32_t x, int32_t y, const char* resource)
{
    const int32_t h = scene.CreateMesh(1, 1);
    if (resource != nullptr)
        scene.LoadObjectResource(h, resource, 2);
    scene.SetObjectPosition(h, x, y, 0, 0);
    return h;
}

// Outlined as the selected target, as the units outline it.
inline void MarkTarget(SHeadlessScene& scene, int32_t handle)
{
    SMaterialParam outline;
    outline.kind = 2;
    outline.count = 3;
    outline.words[0] = outline.words[1] = 1;
    scene.SetObjectMaterial(handle, outline);
}

// The pixel (read through `pixel`) where the view puts the model's marker.
inline uint32_t MarkerPixel(const SHeadlessScene& scene, int32_t handle,
                            const std::function<uint32_t(int32_t, int32_t)>& pixel)
{
    SHeadlessScene::SObjectState s;
    if (!scene.Object(handle, &s))
        return 0xFFFFFFFFu;
    int32_t sx = 0, sy = 0;
    scene.WorldToScreen(s.x, s.y, &sx, &sy);
    return pixel(sx, sy);
}

} // namespace zktest
