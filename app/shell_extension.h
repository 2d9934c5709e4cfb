#pragma once
#include <cstdint>

class IInputDisplay;
class IUIAppHelper;
struct SInputRecord;
struct SMessageData;

// What the application hands to its shell services (input, window services,
// input method, web page window, the UI's application services): the window
// messages and input records they handle, and the points of the frame where
// they act.
class IShellExtension {
public:
    virtual ~IShellExtension() = default;

    // A window message (main thread): true with the result when handled.
    virtual bool HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam, const SMessageData* data,
                               int64_t* result) = 0;
    // An input record (logic thread in multi-thread mode): true when
    // handled. The record keeps its text either way.
    virtual bool HandleInput(const SInputRecord& record) = 0;
    // Each main frame right after its message, before the graphics: the
    // pointer's placement.
    virtual void PlaceCursor() = 0;
    // Each main frame at its end: the pointer's visibility, the input
    // method's association.
    virtual void OnMainFrame() = 0;
    // The client core asked for attention.
    virtual void FlashIfInactive() = 0;
    // Each UI update, with the time in milliseconds.
    virtual void OnUiUpdate(uint32_t now) = 0;
    virtual IUIAppHelper* AppHelper() = 0;
    virtual IInputDisplay* InputDisplay() = 0;
    // The main window exists.
    virtual void OnWindowCreated() = 0;
    // First of all at shutdown.
    virtual void OnShutdown() = 0;
};
