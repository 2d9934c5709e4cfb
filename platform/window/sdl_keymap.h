#pragma once
#include <cstdint>

// Keys of the SDL backend in the form the window procedure has always
// received them: the virtual-key code as wParam, and in lParam the set-1
// scan code (bits 16 to 23) with the extended-key bit 24 for the keys that
// the keyboard sends with an E0 prefix (arrows, keypad Enter, right Ctrl...).
//
// One table maps SDL scancodes (USB usage numbers) to both; a scancode
// outside the table maps to nothing.

struct SKeyMapping {
    uint8_t scanCode = 0;      // set-1 make code, 0 when the key is unknown
    bool extended = false;     // sent with the E0 prefix
    uint8_t virtualKey = 0;    // Windows virtual-key code
};

// The mapping of one SDL scancode.
SKeyMapping SMapSdlScancode(int32_t sdlScancode);

// The scan code of a virtual key (the first table entry that has it), 0 when
// none: the key code of a key message that carries no scan code.
uint32_t SScanCodeOfVirtualKey(uint32_t virtualKey);

// The lParam of a key message: repeat count 1, the scan code, the extended
// bit, bit 29 while Alt is held, and for a release bits 30 and 31; bit 30 is
// also set for an auto-repeated press.
int64_t SKeyMessageLParam(const SKeyMapping& key, bool down, bool repeat, bool alt);

// The key code of a key message (the key rule): an extended key gives its
// scan code plus 0x80, any other key its scan code; a message without a scan
// code gives the scan code of its virtual key.
uint32_t SKeyCodeOfMessage(uint64_t wParam, int64_t lParam);
