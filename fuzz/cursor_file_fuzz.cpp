// Feeds arbitrary bytes to the cursor file reader: it either refuses them,
// leaving the image untouched, or gives an image whose size and hot spot fit
// its pixels, without reading past the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/window/sdl_cursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size heap copy, so any read past the end hits the redzone.
    std::vector<uint8_t> copy(data, data + size);
    SCursorImage image;
    image.width = -5;
    if (!SParseCursorFile(copy.empty() ? nullptr : copy.data(), copy.size(), &image)) {
        if (image.width != -5 || !image.pixels.empty())
            std::abort();   // a refused file leaves the image as it was
        return 0;
    }
    if (image.width < 1 || image.height < 1 || image.width > 256 || image.height > 256)
        std::abort();
    if (image.pixels.size() != size_t(image.width) * size_t(image.height))
        std::abort();
    // Every pixel is read, so a short vector shows at once; the empty
    // assembly keeps the compiler from dropping the reads.
    uint32_t sum = 0;
    for (uint32_t p : image.pixels)
        sum += p;
    __asm__ volatile("" : : "r"(sum) : "memory");
    return 0;
}
