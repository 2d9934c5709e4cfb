/*
 * Reads label texts from a loose INI file, picks the window's client size from the display modes,
 * and builds the window title from those texts and the launch record. The size choice and the
 * title take all their inputs as parameters and share no state. Each label comes from
 * SReadAppString, which opens and parses the file anew on every call.
 */
#include "app/main_window.h"

#include <algorithm>
#include <memory>

#include "app/launch_params.h"
#include "pak/ini_file.h"
#include "sys/loose_path.h"

namespace {

constexpr size_t kTextMax = 255;

std::string CutText(std::string text)
{
    if (text.size() > kTextMax)
        text.resize(kTextMax);
    return text;
}

} // namespace

std::string SReadAppString(const char* key)
{
    std::string path;
    if (key == nullptr || !plat::ResolveLoosePath(".\\paks\\appstring.ini", &path))
        return {};
    SIniFile ini;
    if (!ini.Load(path.c_str()))
        return {};
    // Zeroed and one byte longer than kTextMax, so the answer holds at most 255 bytes and always
    // ends in a terminator.
    char buffer[kTextMax + 1] = {};
    if (!ini.GetString("Quorvane", key, buffer, sizeof buffer))
        return {};
    return buffer;
}

SWindowSizeChoice SChooseWindowSize(bool fullWindow, uint32_t style, int32_t wantedWidth, int32_t wantedHeight,
                                    const SDisplayMode& current, const std::vector<SDisplayMode>& modes,
                                    const IMainWindow& window)
{
    SWindowSizeChoice choice;
    std::vector<SDisplayMode> candidates;
    bool matched = false;
    for (const SDisplayMode& m : modes) {
        if (m.bitsPerPixel != current.bitsPerPixel)
            continue;
        candidates.push_back(m);
        if (m.width == wantedWidth && m.height == wantedHeight)
            matched = true;
    }
    int32_t width = wantedWidth;
    int32_t height = wantedHeight;
    // Only modes with the current colour depth count, and the wanted size is matched only when one
    // of them has exactly that width and height. A zero dimension or an unmatched size falls back:
    // full window takes the desktop size, a window takes the largest mode that fits framed, and no
    // candidate gives 0 x 0.
    if (wantedWidth == 0 || wantedHeight == 0 || !matched) {
        if (fullWindow) {
            width = current.width;
            height = current.height;
        } else if (!candidates.empty()) {
            std::stable_sort(candidates.begin(), candidates.end(), [](const SDisplayMode& a, const SDisplayMode& b) {
                if (a.width != b.width)
                    return a.width < b.width;
                if (a.bitsPerPixel != b.bitsPerPixel)
                    return a.bitsPerPixel < b.bitsPerPixel;
                return a.refreshRate < b.refreshRate;
            });
            // From the largest down: the first whose framed window fits.
            for (size_t i = candidates.size(); i-- > 0;) {
                width = candidates[i].width;
                height = candidates[i].height;
                const SWindowRect r = window.AdjustRect({0, 0, width, height}, style);
                if (r.Width() <= current.width && r.Height() <= current.height)
                    break;
            }
            choice.storeSize = true;
        } else {
            width = 0;
            height = 0;
        }
    }
    choice.clientWidth = width;
    choice.clientHeight = height;
    choice.windowRect = window.AdjustRect({0, 0, width, height}, style);
    return choice;
}

std::string SComposeWindowTitle(const SLaunchParams& params)
{
    std::string title = SReadAppString(params.HasDownloadAddress() ? "TITLE_MINI" : "TITLE");
    // " NAME[value]" for each of the launcher's texts that is given.
    auto appendPart = [&title](const char* key, const std::string& value) {
        if (value.empty())
            return;
        title += ' ';
        title += SReadAppString(key);
        title += '[';
        title += CutText(value);
        title += ']';
    };
    appendPart("SERVER", params.serverName);
    appendPart("VERSION", params.versionText);
    return CutText(title);
}
