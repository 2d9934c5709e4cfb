#pragma once
#include <cstdint>

#include "platform/graphics/graphic.h"

// A surface the headless scene draws its top-down view on: the SDL window
// offers one, the headless window none. Used from the main thread only.
class ISceneCanvas {
public:
    virtual ~ISceneCanvas() = default;
    // Starts a frame: false when nothing can be drawn now; else the size of
    // the drawing area in pixels.
    virtual bool BeginScene(int32_t* width, int32_t* height) = 0;
    // A filled rectangle in 0xRRGGBB, clipped to the area.
    virtual void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rgb) = 0;
    // Shows what was drawn since BeginScene.
    virtual void EndScene() = 0;
};

// The canvas of the open window whose handle is `window`; null when the
// window draws nothing (a headless window) or is not open.
ISceneCanvas* SFindSceneCanvas(SWindowHandle window);
