/*
 * Translates SDL scancodes into the key-message form of the window procedure and back. The
 * constexpr list kKeys is folded at compile time into kTable, an array indexed by SDL scancode, so
 * SMapSdlScancode is one range check and one load, while SScanCodeOfVirtualKey searches kKeys
 * linearly for the reverse direction. SKeyMessageLParam packs a mapping into an lParam, and
 * SKeyCodeOfMessage reads the scan code and extended flag back out of such an lParam, falling back
 * on the virtual key when it carries no scan code.
 */
#include "platform/window/sdl_keymap.h"

#include <SDL2/SDL_scancode.h>

#include <array>

namespace {

// One row of kKeys: sdl is the SDL scancode and picks the kTable slot, and the other three fields
// are copied into that slot's SKeyMapping.
struct Entry {
    int32_t sdl;
    uint8_t scan;
    bool extended;
    uint8_t vk;
};

// USB usage -> set-1 make code, E0 prefix, virtual key.
constexpr Entry kKeys[] = {
    {SDL_SCANCODE_A, 0x1E, false, 'A'}, {SDL_SCANCODE_B, 0x30, false, 'B'}, {SDL_SCANCODE_C, 0x2E, false, 'C'},
    {SDL_SCANCODE_D, 0x20, false, 'D'}, {SDL_SCANCODE_E, 0x12, false, 'E'}, {SDL_SCANCODE_F, 0x21, false, 'F'},
    {SDL_SCANCODE_G, 0x22, false, 'G'}, {SDL_SCANCODE_H, 0x23, false, 'H'}, {SDL_SCANCODE_I, 0x17, false, 'I'},
    {SDL_SCANCODE_J, 0x24, false, 'J'}, {SDL_SCANCODE_K, 0x25, false, 'K'}, {SDL_SCANCODE_L, 0x26, false, 'L'},
    {SDL_SCANCODE_M, 0x32, false, 'M'}, {SDL_SCANCODE_N, 0x31, false, 'N'}, {SDL_SCANCODE_O, 0x18, false, 'O'},
    {SDL_SCANCODE_P, 0x19, false, 'P'}, {SDL_SCANCODE_Q, 0x10, false, 'Q'}, {SDL_SCANCODE_R, 0x13, false, 'R'},
    {SDL_SCANCODE_S, 0x1F, false, 'S'}, {SDL_SCANCODE_T, 0x14, false, 'T'}, {SDL_SCANCODE_U, 0x16, false, 'U'},
    {SDL_SCANCODE_V, 0x2F, false, 'V'}, {SDL_SCANCODE_W, 0x11, false, 'W'}, {SDL_SCANCODE_X, 0x2D, false, 'X'},
    {SDL_SCANCODE_Y, 0x15, false, 'Y'}, {SDL_SCANCODE_Z, 0x2C, false, 'Z'},
    {SDL_SCANCODE_1, 0x02, false, '1'}, {SDL_SCANCODE_2, 0x03, false, '2'}, {SDL_SCANCODE_3, 0x04, false, '3'},
    {SDL_SCANCODE_4, 0x05, false, '4'}, {SDL_SCANCODE_5, 0x06, false, '5'}, {SDL_SCANCODE_6, 0x07, false, '6'},
    {SDL_SCANCODE_7, 0x08, false, '7'}, {SDL_SCANCODE_8, 0x09, false, '8'}, {SDL_SCANCODE_9, 0x0A, false, '9'},
    {SDL_SCANCODE_0, 0x0B, false, '0'},
    {SDL_SCANCODE_RETURN, 0x1C, false, 0x0D}, {SDL_SCANCODE_ESCAPE, 0x01, false, 0x1B},
    {SDL_SCANCODE_BACKSPACE, 0x0E, false, 0x08}, {SDL_SCANCODE_TAB, 0x0F, false, 0x09},
    {SDL_SCANCODE_SPACE, 0x39, false, 0x20}, {SDL_SCANCODE_MINUS, 0x0C, false, 0xBD},
    {SDL_SCANCODE_EQUALS, 0x0D, false, 0xBB}, {SDL_SCANCODE_LEFTBRACKET, 0x1A, false, 0xDB},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false, 0xDD}, {SDL_SCANCODE_BACKSLASH, 0x2B, false, 0xDC},
    {SDL_SCANCODE_NONUSHASH, 0x2B, false, 0xDC}, {SDL_SCANCODE_SEMICOLON, 0x27, false, 0xBA},
    {SDL_SCANCODE_APOSTROPHE, 0x28, false, 0xDE}, {SDL_SCANCODE_GRAVE, 0x29, false, 0xC0},
    {SDL_SCANCODE_COMMA, 0x33, false, 0xBC}, {SDL_SCANCODE_PERIOD, 0x34, false, 0xBE},
    {SDL_SCANCODE_SLASH, 0x35, false, 0xBF}, {SDL_SCANCODE_CAPSLOCK, 0x3A, false, 0x14},
    {SDL_SCANCODE_F1, 0x3B, false, 0x70}, {SDL_SCANCODE_F2, 0x3C, false, 0x71}, {SDL_SCANCODE_F3, 0x3D, false, 0x72},
    {SDL_SCANCODE_F4, 0x3E, false, 0x73}, {SDL_SCANCODE_F5, 0x3F, false, 0x74}, {SDL_SCANCODE_F6, 0x40, false, 0x75},
    {SDL_SCANCODE_F7, 0x41, false, 0x76}, {SDL_SCANCODE_F8, 0x42, false, 0x77}, {SDL_SCANCODE_F9, 0x43, false, 0x78},
    {SDL_SCANCODE_F10, 0x44, false, 0x79}, {SDL_SCANCODE_F11, 0x57, false, 0x7A},
    {SDL_SCANCODE_F12, 0x58, false, 0x7B},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, true, 0x2C}, {SDL_SCANCODE_SCROLLLOCK, 0x46, false, 0x91},
    {SDL_SCANCODE_PAUSE, 0x45, false, 0x13},
    {SDL_SCANCODE_INSERT, 0x52, true, 0x2D}, {SDL_SCANCODE_HOME, 0x47, true, 0x24},
    {SDL_SCANCODE_PAGEUP, 0x49, true, 0x21}, {SDL_SCANCODE_DELETE, 0x53, true, 0x2E},
    {SDL_SCANCODE_END, 0x4F, true, 0x23}, {SDL_SCANCODE_PAGEDOWN, 0x51, true, 0x22},
    {SDL_SCANCODE_RIGHT, 0x4D, true, 0x27}, {SDL_SCANCODE_LEFT, 0x4B, true, 0x25},
    {SDL_SCANCODE_DOWN, 0x50, true, 0x28}, {SDL_SCANCODE_UP, 0x48, true, 0x26},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, true, 0x90},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true, 0x6F}, {SDL_SCANCODE_KP_MULTIPLY, 0x37, false, 0x6A},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false, 0x6D}, {SDL_SCANCODE_KP_PLUS, 0x4E, false, 0x6B},
    {SDL_SCANCODE_KP_ENTER, 0x1C, true, 0x0D},
    {SDL_SCANCODE_KP_1, 0x4F, false, 0x61}, {SDL_SCANCODE_KP_2, 0x50, false, 0x62},
    {SDL_SCANCODE_KP_3, 0x51, false, 0x63}, {SDL_SCANCODE_KP_4, 0x4B, false, 0x64},
    {SDL_SCANCODE_KP_5, 0x4C, false, 0x65}, {SDL_SCANCODE_KP_6, 0x4D, false, 0x66},
    {SDL_SCANCODE_KP_7, 0x47, false, 0x67}, {SDL_SCANCODE_KP_8, 0x48, false, 0x68},
    {SDL_SCANCODE_KP_9, 0x49, false, 0x69}, {SDL_SCANCODE_KP_0, 0x52, false, 0x60},
    {SDL_SCANCODE_KP_PERIOD, 0x53, false, 0x6E},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false, 0xE2}, {SDL_SCANCODE_APPLICATION, 0x5D, true, 0x5D},
    {SDL_SCANCODE_LCTRL, 0x1D, false, 0x11}, {SDL_SCANCODE_LSHIFT, 0x2A, false, 0x10},
    {SDL_SCANCODE_LALT, 0x38, false, 0x12}, {SDL_SCANCODE_LGUI, 0x5B, true, 0x5B},
    {SDL_SCANCODE_RCTRL, 0x1D, true, 0x11}, {SDL_SCANCODE_RSHIFT, 0x36, false, 0x10},
    {SDL_SCANCODE_RALT, 0x38, true, 0x12}, {SDL_SCANCODE_RGUI, 0x5C, true, 0x5C},
};

// SDL_NUM_SCANCODES is above every SDL scancode, so each kKeys row has a slot, and
// SMapSdlScancode's range check matches the array's size.
constexpr size_t kTableSize = SDL_NUM_SCANCODES;

// Runs at compile time. Slots with no kKeys row keep the value-initialised SKeyMapping (scan code
// 0, virtual key 0), which TranslateEvent treats as an unknown key. Rows may share a scan code or
// virtual key (Backslash and NonUsHash both give 0x2B and 0xDC) because the slot index is the SDL
// scancode, not those values.
constexpr std::array<SKeyMapping, kTableSize> BuildTable()
{
    std::array<SKeyMapping, kTableSize> t{};
    for (const Entry& e : kKeys)
        t[static_cast<size_t>(e.sdl)] = SKeyMapping{e.scan, e.extended, e.vk};
    return t;
}

constexpr std::array<SKeyMapping, kTableSize> kTable = BuildTable();

} // namespace

// A negative or too-large scancode gives an empty mapping instead of reading outside kTable.
SKeyMapping SMapSdlScancode(int32_t sdlScancode)
{
    if (sdlScancode < 0 || static_cast<size_t>(sdlScancode) >= kTableSize)
        return {};
    return kTable[static_cast<size_t>(sdlScancode)];
}

// Linear search in kKeys order, so a virtual key listed twice answers with its first row: 0x0D
// gives 0x1C (Return, not keypad Enter) and 0x11 gives 0x1D (left Ctrl). Virtual key 0 is never
// matched and gives 0.
uint32_t SScanCodeOfVirtualKey(uint32_t virtualKey)
{
    for (const Entry& e : kKeys)
        if (e.vk == virtualKey && virtualKey != 0)
            return e.scan;
    return 0;
}

// Example, Up released (scan 0x48, extended): 1 | 0x48 << 16 = 0x00480001, bit 24 makes
// 0x01480001, and the release bits 30 and 31 make 0xC1480001. For a release the repeat flag is
// ignored.
int64_t SKeyMessageLParam(const SKeyMapping& key, bool down, bool repeat, bool alt)
{
    uint64_t l = 1;
    l |= static_cast<uint64_t>(key.scanCode) << 16;
    if (key.extended)
        l |= 1ull << 24;
    if (alt)
        l |= 1ull << 29;
    if (!down)
        l |= (1ull << 30) | (1ull << 31);
    else if (repeat)
        l |= 1ull << 30;
    return static_cast<int64_t>(l);
}

// Any of bits 24 to 27 counts as the extended flag. From the Up release above, scan 0x48 with bit
// 24 set gives 0x48 | 0x80 = 0xC8, while a plain 0x1E gives 0x1E. Only the low byte of wParam is
// used as the virtual key in the fallback.
uint32_t SKeyCodeOfMessage(uint64_t wParam, int64_t lParam)
{
    const uint64_t l = static_cast<uint64_t>(lParam);
    const uint32_t scan = static_cast<uint32_t>((l >> 16) & 0xFF);
    if ((l >> 24) & 0x0F)
        return (scan != 0 ? scan : SScanCodeOfVirtualKey(static_cast<uint32_t>(wParam & 0xFF))) | 0x80u;
    if (scan != 0)
        return scan;
    return SScanCodeOfVirtualKey(static_cast<uint32_t>(wParam & 0xFF));
}
