#pragma once
#include <cstdint>
#include <string>

class IInputDisplay;

// What a windowing backend offers beyond the window and its queue: cursors
// made from cursor files, the pointer (warp, position, visibility), text
// input for the input method, whether the window has the focus, the
// start-up logo, and the receiver of pointer motion and wheel input.
// Coordinates are client coordinates. Main thread only.
class IWindowPointer {
public:
    using CursorHandle = void*;

    virtual ~IWindowPointer() = default;

    // A cursor made from a cursor file read from disk; null when the file
    // does not load.
    virtual CursorHandle LoadCursorFile(const std::string& path) = 0;
    // Makes the cursor the window's cursor.
    virtual void SetCursor(CursorHandle cursor) = 0;
    virtual void DestroyCursor(CursorHandle cursor) = 0;

    virtual void WarpMouse(int32_t x, int32_t y) = 0;
    // False when the pointer's position is not known.
    virtual bool GetMousePos(int32_t* x, int32_t* y) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    // True while the window has the input focus.
    virtual bool IsActiveWindow() = 0;

    // The input method's composition on or off; typed characters arrive
    // either way.
    virtual void SetTextInput(bool enabled) = 0;

    // Paints the logo bitmap at its own size, centred on white over the
    // client area (a missing bitmap leaves the white).
    virtual void PaintLogo(const std::string& bitmapPath, int32_t clientWidth, int32_t clientHeight) = 0;

    // Pointer motion and the wheel go to `display` (null: nowhere).
    virtual void SetInputDisplay(IInputDisplay* display) = 0;
};
