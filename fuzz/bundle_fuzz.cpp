// Feeds arbitrary bytes to the resource-bundle reader: loading must succeed
// or fail without reading outside the bundle, every entry must lie inside
// the bundle's buffer, and lookups must be safe.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/res_bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int kSlot = 15;
    // An exact-size heap copy, so any read past the end hits the redzone.
    std::vector<uint8_t> copy(data, data + size);
    bool ok = SLoadBundleBytes(copy.empty() ? nullptr : copy.data(), size, kSlot);
    if (ok != (size >= 4))
        std::abort();

    size_t bufSize = 0;
    const char* buf = SGetBundleBuffer(kSlot, &bufSize);
    size_t count = 0;
    SForEachBundledFile(kSlot, [&](uint32_t, const SBundleEntry& e) {
        if (!buf || e.data < buf + 4 || uint64_t(e.data - buf) + e.size > bufSize)
            std::abort();
        volatile unsigned sum = 0;
        for (uint32_t i = 0; i < e.size; ++i)
            sum = sum + static_cast<unsigned char>(e.data[i]);
        ++count;
    });
    if (count != SGetBundledFileCount(kSlot))
        std::abort();

    // Look up a few paths, among them ones taken from the input itself.
    std::string probe(reinterpret_cast<const char*>(data), size > 300 ? 300 : size);
    std::string text;
    for (const char* path : {"./a", "settings/x.txt", probe.c_str()}) {
        if (const SBundleEntry* e = SFindBundledFile(kSlot, path)) {
            if (!SCopyBundledText(e, &text) || text.size() != e->size)
                std::abort();
        }
    }
    SFreeAllFileBundles();
    return 0;
}
