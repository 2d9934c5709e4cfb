#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Cursor files (".cur", and the game's ".spk" cursors, which are ".cur"
// files under another name): a directory of images with hot spots, each a
// device-independent bitmap of twice the cursor's height (the colour image,
// then a 1-bit transparency mask), rows bottom-up.
//
// Read with bounds checks on every count, offset and size; images of 1, 4,
// 8, 24 and 32 bits per pixel, uncompressed, at most 256 by 256. Images
// stored as PNG are not read.

struct SCursorImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    // Pixels top row first, each 0xAARRGGBB.
    std::vector<uint32_t> pixels;
};

// The image of the directory entry closest to 32 by 32 (the first of equal
// ones). False, leaving `image` untouched, for anything malformed.
bool SParseCursorFile(const uint8_t* data, size_t size, SCursorImage* image);
// The same on a file read from disk (at most 1 MB).
bool SLoadCursorFile(const std::string& path, SCursorImage* image);
