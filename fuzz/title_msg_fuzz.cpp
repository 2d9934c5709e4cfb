// Feeds arbitrary bytes to the owned-titles message: only whole records are
// read, every record read is kept, and nothing is read past the message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "player/achievement_title.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    // An exact-size heap copy, so any read past the end hits the redzone.
    std::vector<uint8_t> copy(data, data + size);
    SPlayerTitle titles;
    titles.Reset(0);
    titles.OnTitlesMessage(copy.empty() ? nullptr : copy.data(), static_cast<uint32_t>(size));
    const size_t records = size == 0 ? 0 : (size - 1) / kTitleRecordBytes;
    if (titles.Titles.size() > records || (records > 0 && titles.Titles.empty()))
        std::abort();
    titles.RestartIter();
    size_t seen = 0;
    while (titles.NextTitle() != nullptr)
        ++seen;
    if (seen != titles.Titles.size())
        std::abort();
    return 0;
}
