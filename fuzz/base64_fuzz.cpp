// Decodes the input as Base64 into buffers of every size around the
// result, and encodes it and decodes that back. The first byte picks how
// much smaller than the decoded size the capacity is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/encoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    IEncrypt* b64 = GetEncryptors();
    const int32_t shrink = data[0] % 4;
    std::vector<char> text(data + 1, data + size);   // exact size, no NUL
    const int32_t n = static_cast<int32_t>(text.size());
    uint8_t dummy = 0;

    // Decoding: whatever the capacity, nothing is written past it.
    const int32_t cap = std::max(0, n / 4 * 3 - shrink);
    std::vector<uint8_t> out(static_cast<size_t>(cap));
    int32_t outLen = cap;
    if (b64->Decode(text.empty() ? nullptr : text.data(), n, out.empty() ? &dummy : out.data(), &outLen)) {
        if (outLen < 0 || outLen > cap)
            std::abort();
        // Encoding the result gives text of the same length (the same text
        // unless the bits below the padding were not zero).
        std::vector<char> again(static_cast<size_t>((outLen + 2) / 3 * 4 + 1));
        int32_t againLen = -1;
        if (!b64->Encode(out.empty() ? &dummy : out.data(), outLen, again.data(), &againLen) || againLen != n)
            std::abort();
    }

    // Encoding any bytes and decoding them back.
    std::vector<char> enc(static_cast<size_t>((n + 2) / 3 * 4 + 1));
    int32_t encLen = -1;
    if (!SBase64::EncodeInto(text.empty() ? nullptr : text.data(), n, enc.data(), enc.size(), &encLen) ||
        encLen + 1 != int32_t(enc.size()) ||
        SBase64::EncodeInto(text.data(), n, enc.data(), enc.size() - 1, &encLen) != 0)
        std::abort();
    std::vector<uint8_t> dec(static_cast<size_t>(n));
    int32_t decLen = n;
    if (!b64->Decode(enc.data(), encLen, dec.empty() ? &dummy : dec.data(), &decLen) || decLen != n ||
        (n && std::memcmp(dec.data(), text.data(), static_cast<size_t>(n)) != 0))
        std::abort();
    return 0;
}
