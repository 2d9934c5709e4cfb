#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

struct SLaunchParams;

// Texts of section "Quorvane" of ".\paks\appstring.ini" (read from disk,
// never through the packs): the key's value cut to 255 bytes, empty when the
// file or the key is missing.
std::string SReadAppString(const char* key);

// The window size rule. `wanted` is the screen size in full-window mode and
// the stored "WndWidth" x "WndHeight" otherwise (0 when none is stored).
struct SWindowSizeChoice {
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    SWindowRect windowRect;        // the client rectangle with the style's frame
    bool storeSize = false;        // the chosen size is to be stored
};
SWindowSizeChoice SChooseWindowSize(bool fullWindow, uint32_t style, int32_t wantedWidth, int32_t wantedHeight,
                                    const SDisplayMode& current, const std::vector<SDisplayMode>& modes,
                                    const IMainWindow& window);

// The title: "TITLE" (or "TITLE_MINI" with a download address), then
// " SERVER[name]" and " VERSION[text]" when those launch texts are set; at
// most 255 bytes.
std::string SComposeWindowTitle(const SLaunchParams& params);
