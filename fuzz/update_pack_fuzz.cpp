// Takes the input as the update pack of one path: the trailer must be
// refused or accepted without reading outside the file, and reading the
// data must never reach the trailer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz/fuzz_support.h"
#include "pak/update_pack.h"

namespace {

constexpr const char* kPath = "settings/t.txt";

// The update pack's file name, relative to the run folder (the current
// folder from the first input on).
const std::string& PackFile()
{
    static const std::string name = [] {
        if (::chdir(zkfuzz::RunDir().c_str()) != 0)
            std::abort();
        char buf[kPathBufSize];
        if (!SGetUpdatePackPath(kPath, buf, sizeof buf))
            std::abort();
        std::filesystem::create_directories(std::filesystem::path(buf).parent_path());
        return std::string(buf);
    }();
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zkfuzz::WriteWholeFile(PackFile(), data, size);
    SUpdatePack* pack = nullptr;
    if (!SOpenUpdatePack(kPath, &pack))
        return 0;
    // Sound only when the data size is the file's size less the trailer.
    const uint32_t dataSize = SUpdatePackGetSize(pack, nullptr);
    if (size < kUpdatePackTrailerSize || dataSize != size - kUpdatePackTrailerSize)
        std::abort();
    SUpdatePackVerifyCrc(pack);

    std::vector<uint8_t> buf(dataSize + 1);
    uint32_t got = 0;
    if (SUpdatePackSeek(pack, 0, 0) != 0)
        std::abort();
    if (SUpdatePackRead(pack, buf.data(), static_cast<uint32_t>(buf.size()), &got) && got > dataSize)
        std::abort();
    // From the end of the data backwards, and past it.
    const int32_t back[] = {-1, -7, -33, 5};
    for (int32_t d : back) {
        uint32_t pos = SUpdatePackSeek(pack, d, 2);
        if (pos == 0xFFFFFFFFu)
            continue;
        got = 0;
        uint8_t piece[64];
        SUpdatePackRead(pack, piece, sizeof piece, &got);
        if (pos >= dataSize ? got != 0 : got > dataSize - pos)
            std::abort();
    }
    SUpdatePackTell(pack, nullptr);
    SCloseUpdatePack(pack);
    return 0;
}
