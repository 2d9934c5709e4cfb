/*
 * Reads a cursor file in the Windows .cur layout into an ARGB image. SLoadCursorFile reads up to 1
 * MiB from disk, and SParseCursorFile checks the header and directory and picks the entry closest
 * to 32 by 32. ParseImage then decodes that entry's bitmap header, palette, colour rows and mask
 * into top-down 0xAARRGGBB pixels. Offsets are checked against the given size before the reads
 * that depend on them. Any failure leaves the output untouched and answers false.
 */
#include "platform/window/sdl_cursor.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Files larger than this are refused.
constexpr size_t kMaxFileSize = 1u << 20;
// Largest accepted width or height of the decoded image.
constexpr int32_t kMaxSide = 256;

// Little-endian readers: the bytes 0x34 0x12 give 0x1234.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool ParseImage(const uint8_t* data, uint64_t size, int32_t hotX, int32_t hotY, SCursorImage* out)
{
    // 40 bytes is the smallest bitmap info header accepted. PNG-compressed entries are refused,
    // since only uncompressed bitmaps are decoded.
    if (size < 40)
        return false;
    if (data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
        return false;
    const uint32_t headerSize = U32(data);
    if (headerSize < 40 || headerSize > size)
        return false;
    const auto width = static_cast<int32_t>(U32(data + 4));
    // The stored height covers the colour rows and the mask rows together, so it must be even and
    // the image height is half of it.
    const auto doubledHeight = static_cast<int32_t>(U32(data + 8));
    const uint16_t planes = U16(data + 12);
    const uint16_t bpp = U16(data + 14);
    const uint32_t compression = U32(data + 16);
    const uint32_t colorsUsed = U32(data + 32);
    if (planes != 1 || compression != 0)
        return false;
    if (width <= 0 || width > kMaxSide || doubledHeight <= 0 || doubledHeight % 2 != 0 ||
        doubledHeight / 2 > kMaxSide)
        return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return false;
    const int32_t height = doubledHeight / 2;
    uint64_t paletteCount = 0;
    if (bpp <= 8) {
        // A colours-used count of 0 means a full palette of 2 to the power bpp entries, e.g. 16
        // for 4 bits. A larger count is refused.
        paletteCount = colorsUsed != 0 ? colorsUsed : (1u << bpp);
        if (paletteCount > (1u << bpp))
            return false;
    }
    const uint64_t paletteOffset = headerSize;
    const uint64_t colorOffset = paletteOffset + paletteCount * 4;
    // Rows are padded to 4 bytes. Width 32 at 24 bits gives (768 + 31) / 32 * 4 = 96 bytes, and
    // its 1-bit mask rows take (32 + 31) / 32 * 4 = 4 bytes.
    const uint64_t colorStride = ((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4;
    const uint64_t maskOffset = colorOffset + colorStride * static_cast<uint64_t>(height);
    const uint64_t maskStride = ((static_cast<uint64_t>(width) + 31) / 32) * 4;
    const uint64_t end = maskOffset + maskStride * static_cast<uint64_t>(height);
    // Checking the end of the mask against size keeps the later palette, colour and mask reads
    // within the given bytes.
    if (end > size)
        return false;

    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    bool anyAlpha = false;
    for (int32_t row = 0; row < height; ++row) {
        // Rows are stored bottom-up.
        const uint8_t* src = data + colorOffset + colorStride * static_cast<uint64_t>(height - 1 - row);
        const uint8_t* mask = data + maskOffset + maskStride * static_cast<uint64_t>(height - 1 - row);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t argb = 0;
            if (bpp == 32) {
                const uint8_t* p = src + x * 4;
                argb = (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[2]) << 16) |
                       (static_cast<uint32_t>(p[1]) << 8) | p[0];
                if (p[3] != 0)
                    anyAlpha = true;
            } else if (bpp == 24) {
                const uint8_t* p = src + x * 3;
                argb = (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
            } else {
                // Packed indices are read from the high bits first. At 4 bits, x 2 gives bitPos 8,
                // byte 1 and shift 4 (the high nibble), and x 3 gives shift 0.
                const uint32_t bitPos = static_cast<uint32_t>(x) * bpp;
                const uint8_t byte = src[bitPos / 8];
                const uint32_t shift = 8 - bpp - (bitPos % 8);
                const uint32_t index = (byte >> shift) & ((1u << bpp) - 1);
                // An index past a short palette fails the whole image.
                if (index >= paletteCount)
                    return false;
                const uint8_t* c = data + paletteOffset + index * 4;
                argb = (static_cast<uint32_t>(c[2]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | c[0];
            }
            // A set mask bit marks a transparent pixel. For 1-, 4-, 8- and 24-bit images the mask
            // alone decides the alpha, 0xFF or 0.
            const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
            // A 32-bit image carries its own alpha (the mask is used below
            // only when every alpha byte is 0).
            if (bpp != 32 && !transparent)
                argb |= 0xFF000000u;
            pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)] = argb;
        }
    }
    if (bpp == 32 && !anyAlpha) {
        // An image without alpha is made transparent by its mask alone.
        for (int32_t row = 0; row < height; ++row) {
            const uint8_t* mask = data + maskOffset + maskStride * static_cast<uint64_t>(height - 1 - row);
            for (int32_t x = 0; x < width; ++x) {
                const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
                uint32_t& p = pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)];
                p = (p & 0x00FFFFFFu) | (transparent ? 0u : 0xFF000000u);
            }
        }
    }
    // A hot spot outside the image falls back to the top-left corner.
    if (hotX < 0 || hotX >= width || hotY < 0 || hotY >= height)
        hotX = hotY = 0;
    out->width = width;
    out->height = height;
    out->hotX = hotX;
    out->hotY = hotY;
    out->pixels = std::move(pixels);
    return true;
}

} // namespace

bool SParseCursorFile(const uint8_t* data, size_t size, SCursorImage* image)
{
    if (data == nullptr || image == nullptr || size < 6)
        return false;
    // The reserved word must be 0 and the type must be 2, which marks a cursor rather than an
    // icon.
    if (U16(data) != 0 || U16(data + 2) != 2)
        return false;
    const uint16_t count = U16(data + 4);
    // The directory of 16-byte entries follows the 6-byte header and must fit within size.
    if (count == 0 || 6 + static_cast<uint64_t>(count) * 16 > size)
        return false;
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + i * 16;
        // A size byte of 0 stands for 256.
        const int w = e[0] != 0 ? e[0] : 256;
        const int h = e[1] != 0 ? e[1] : 256;
        // The entry nearest 32 by 32 wins, and ties keep the earlier entry. For example, 48x48 and
        // 16x16 both score 32, so whichever is listed first is kept.
        const int distance = std::abs(w - 32) + std::abs(h - 32);
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    const uint8_t* e = data + 6 + best * 16;
    const uint64_t length = U32(e + 8);
    const uint64_t offset = U32(e + 12);
    // Rejects an empty image and one that runs past the file. Both values come from 32-bit fields,
    // so their sum cannot wrap in 64 bits.
    if (offset + length > size || length == 0)
        return false;
    // The entry's hot-spot words are passed on, and ParseImage resets them when they fall outside
    // the image.
    return ParseImage(data + offset, length, U16(e + 4), U16(e + 6), image);
}

bool SLoadCursorFile(const std::string& path, SCursorImage* image)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    // One byte more than the limit is read, so a larger file can be told apart from one of exactly
    // 1 MiB.
    std::vector<uint8_t> bytes(kMaxFileSize + 1);
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // Empty and oversized files fail; a shorter read simply parses the bytes it got.
    if (n == 0 || n > kMaxFileSize)
        return false;
    return SParseCursorFile(bytes.data(), n, image);
}
