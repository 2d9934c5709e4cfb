// Decompresses the input as an LZO1X stream into a bounded buffer. The
// first two bytes give the buffer's capacity, the rest is the stream. A
// stream that decompresses must come back the same through compression.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/compressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SMLZOCompressor* lzo = new SMLZOCompressor;   // kept for the run
    if (size < 2)
        return 0;
    const uint32_t capacity = uint32_t(data[0]) | uint32_t(data[1]) << 8;
    // Exact-size heap copies: a read or write past either end hits a redzone.
    std::vector<uint8_t> in(data + 2, data + size);
    std::vector<uint8_t> out(capacity);
    uint32_t outLen = capacity;
    uint8_t dummy = 0;
    if (!lzo->Decompress(capacity ? out.data() : &dummy, &outLen, in.empty() ? &dummy : in.data(),
                         static_cast<uint32_t>(in.size())))
        return 0;
    if (outLen > capacity)
        std::abort();

    std::vector<uint8_t> packed(static_cast<size_t>(SMLZOCompressor::WorstCaseSize(outLen)));
    uint32_t packedLen = static_cast<uint32_t>(packed.size());
    if (!lzo->Compress(packed.data(), &packedLen, outLen ? out.data() : &dummy, outLen, 0))
        std::abort();
    std::vector<uint8_t> back(outLen);
    uint32_t backLen = outLen;
    if (!lzo->Decompress(outLen ? back.data() : &dummy, &backLen, packed.data(), packedLen) || backLen != outLen ||
        (outLen && std::memcmp(back.data(), out.data(), outLen) != 0))
        std::abort();
    return 0;
}
