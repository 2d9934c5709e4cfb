/*
 * Provides the client's Base64 and MD5-as-hex encoders plus a self-contained MD5. SBase64 checks
 * its input strictly and leaves the actual conversion to OpenSSL's block calls; SMD5 hashes
 * through EVP_Digest and formats the digest with WriteUpperHex. The encoders live as
 * function-local statics, and GetEncryptors, which mixes a fixed text into OpenSSL's generator,
 * hands out the Base64 one. The standalone MD5 runs as SMD5Init, any number of SMD5Update calls,
 * then SMD5Final; the context buffers a partial block between updates, and Final wipes it, so
 * hashing again needs a new Init.
 */
#include "base/encoders.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/hex_text.h"

namespace {

// Mixed into OpenSSL's generator at every fetch of the encoders. It is extra
// input to a generator that seeds itself from the system, so its fixed value
// costs nothing.
constexpr char kRandomSeedText[] = "Zenkar client encoder seed: fixed text mixed into OpenSSL RAND.";
static_assert(sizeof(kRandomSeedText) - 1 == 63, "the seed text is 63 bytes");

// '=' is not a letter here; CanonicalPadding handles it apart so it can appear only at the end.
bool IsBase64Letter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Number of "=" that close a canonical Base64 text, or -1 when the text is
// not canonical (length, alphabet or padding).
int CanonicalPadding(const unsigned char* p, int32_t n)
{
    if (n % 4 != 0)
        return -1;
    int pad = 0;
    // Only the last two places are looked at: in "AB=C" the '=' falls inside the checked range and
    // fails the alphabet test.
    if (n >= 1 && p[n - 1] == '=') {
        pad = 1;
        if (n >= 2 && p[n - 2] == '=')
            pad = 2;
    }
    for (int32_t i = 0; i < n - pad; ++i)
        if (!IsBase64Letter(p[i]))
            return -1;
    return pad;
}

void WriteUpperHex(const uint8_t* digest, char* out)
{
    WriteHexDigits(out, digest, 16, kUpperHexDigits);
    out[32] = '\0';
}

// Declared ahead because the static EncodeInto needs an instance, and the singleton is defined
// further down.
SBase64& Base64Singleton();

} // namespace

int64_t SBase64::EncodedSize(int32_t nInLen)
{
    if (nInLen < 0)
        return -1;
    // Four characters per started group of three bytes plus the NUL: 4 bytes give 4 * 2 + 1 = 9,
    // and 0 bytes give 1.
    const int64_t need = 4 * ((int64_t(nInLen) + 2) / 3) + 1;
    // The check leaves out the NUL: for nInLen = INT32_MAX the text would be 2863311532
    // characters, so -1 is returned.
    return need - 1 > INT32_MAX ? -1 : need;
}

// The out length is a result only: callers of the encoder pass it unset and
// size the buffer by the input length (EncodedSize).
int32_t SBase64::Encode(const void* pIn, int32_t nInLen, void* pOut, int32_t* pnOutLen)
{
    if (EncodedSize(nInLen) < 0 || (pIn == nullptr && nInLen > 0) || pOut == nullptr || pnOutLen == nullptr)
        return 0;
    static const unsigned char kEmpty = 0;
    // A valid pointer is handed over even for empty input, so OpenSSL never receives null; it then
    // writes only the NUL and reports 0 characters.
    const auto* in = nInLen > 0 ? static_cast<const unsigned char*>(pIn) : &kEmpty;
    *pnOutLen = EVP_EncodeBlock(static_cast<unsigned char*>(pOut), in, nInLen);
    return 1;
}

int32_t SBase64::EncodeInto(const void* pIn, int32_t nInLen, void* pOut, size_t nCapacity, int32_t* pnOutLen)
{
    const int64_t need = EncodedSize(nInLen);
    // The capacity is checked before Encode runs, so a buffer too small for the characters and
    // their NUL is never written.
    if (need < 0 || nCapacity < static_cast<uint64_t>(need))
        return 0;
    return Base64Singleton().Encode(pIn, nInLen, pOut, pnOutLen);
}

int32_t SBase64::Decode(const void* pIn, int32_t nInLen, void* pOut, int32_t* pnOutLen)
{
    if (nInLen < 0 || (pIn == nullptr && nInLen > 0) || pOut == nullptr || pnOutLen == nullptr)
        return 0;
    const auto* in = static_cast<const unsigned char*>(pIn);
    // The canonical check comes first because EVP_DecodeBlock would otherwise accept surrounding
    // whitespace and treat padding differently.
    const int pad = CanonicalPadding(in, nInLen);
    if (pad < 0)
        return 0;
    if (nInLen == 0) {
        *pnOutLen = 0;
        return 1;
    }
    // The block decoder writes 3 bytes for every 4 characters, padding
    // included; only the bytes before the padding belong to the result.
    const int32_t full = nInLen / 4 * 3;
    // Example: "QQ==" has full = 3 and pad = 2, so the result is 1 byte.
    const int32_t result = full - pad;
    if (*pnOutLen < result)
        return 0;
    auto* out = static_cast<unsigned char*>(pOut);
    // With room for every block byte the output is decoded directly; otherwise a scratch buffer
    // takes the padded tail, and only the result bytes are copied, so nothing is written past the
    // capacity.
    if (*pnOutLen >= full) {
        if (EVP_DecodeBlock(out, in, nInLen) != full)
            return 0;
    } else {
        std::vector<unsigned char> scratch(static_cast<size_t>(full));
        const int n = EVP_DecodeBlock(scratch.data(), in, nInLen);
        if (n == full)
            std::memcpy(out, scratch.data(), static_cast<size_t>(result));
        // The scratch copy is wiped whether or not decoding succeeded, so decoded bytes do not
        // linger in freed memory.
        OPENSSL_cleanse(scratch.data(), scratch.size());
        if (n != full)
            return 0;
    }
    *pnOutLen = result;
    return 1;
}

int32_t SMD5::Encode(const void* pIn, int32_t nInLen, void* pOut, int32_t* pnOutLen)
{
    // The capacity must cover 32 hex characters and the NUL; the out length is read but never
    // written.
    if (nInLen < 0 || (pIn == nullptr && nInLen > 0) || pOut == nullptr || pnOutLen == nullptr ||
        *pnOutLen < 33)
        return 0;
    static const unsigned char kEmpty = 0;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLen = 0;
    if (!EVP_Digest(nInLen > 0 ? pIn : &kEmpty, static_cast<size_t>(nInLen), digest, &digestLen,
                    EVP_md5(), nullptr) ||
        digestLen != 16)
        return 0;
    WriteUpperHex(digest, static_cast<char*>(pOut));
    return 1;
}

namespace {

SBase64& Base64Singleton()
{
    static SBase64 s_base64;
    return s_base64;
}

SMD5& MD5Singleton()
{
    static SMD5 s_md5;
    return s_md5;
}

} // namespace

IEncrypt* GetEncryptors()
{
    // The length leaves out the terminating NUL; the text is mixed in again on every call.
    RAND_seed(kRandomSeedText, int(sizeof(kRandomSeedText) - 1));
    MD5Singleton();
    return &Base64Singleton();
}

// ---------------------------------------------------------------------------
// The engine's own MD5, as RFC 1321 describes it.

namespace {

inline uint32_t RotateLeft(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Processes one 64-byte block: sixteen little-endian words, then four rounds of sixteen steps,
// each round with its own bit function, word order and shift row. Example: step 17 is round 1,
// uses word (5 * 17 + 1) % 16 = 6 and shift kShifts[1][1] = 9.
void TransformBlock(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLe32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
        case 0: f = (b & c) | (~b & d); k = i; break;
        case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        // One entry of kSines per step; the registers then rotate so that each step works on the
        // next one.
        const uint32_t rotated = RotateLeft(a + f + kSines[i] + x[k], kShifts[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    // The block's result is added onto the running state rather than replacing it, which chains
    // the blocks together.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

void SMD5Init(SMD5Context* pCtx)
{
    pCtx->m_nCountLow = 0;
    pCtx->m_nCountHigh = 0;
    pCtx->m_state[0] = 0x67452301;
    pCtx->m_state[1] = 0xefcdab89;
    pCtx->m_state[2] = 0x98badcfe;
    pCtx->m_state[3] = 0x10325476;
    std::memset(pCtx->m_aBuffer, 0, sizeof(pCtx->m_aBuffer));
}

void SMD5Update(SMD5Context* pCtx, const void* pData, size_t nLen)
{
    const auto* p = static_cast<const uint8_t*>(pData);
    // The byte count modulo 64 is the fill level of the buffer; the low word alone is enough
    // because 2^32 is a multiple of 64.
    size_t used = pCtx->m_nCountLow & 63;
    // The 64-bit count is brought up to date before any block is processed, so SMD5Final can read
    // the full length.
    const uint64_t count = ((uint64_t(pCtx->m_nCountHigh) << 32) | pCtx->m_nCountLow) + nLen;
    pCtx->m_nCountLow = uint32_t(count);
    pCtx->m_nCountHigh = uint32_t(count >> 32);
    if (used != 0) {
        const size_t take = nLen < 64 - used ? nLen : 64 - used;
        std::memcpy(pCtx->m_aBuffer + used, p, take);
        p += take;
        nLen -= take;
        used += take;
        // Too little input to finish the buffered block: it waits for the next update.
        if (used < 64)
            return;
        TransformBlock(pCtx->m_state, pCtx->m_aBuffer);
    }
    // Full blocks are hashed straight from the caller's memory; only the leftover under 64 bytes
    // is copied into the buffer.
    for (; nLen >= 64; p += 64, nLen -= 64)
        TransformBlock(pCtx->m_state, p);
    if (nLen > 0)
        std::memcpy(pCtx->m_aBuffer, p, nLen);
}

void SMD5Final(SMD5Context* pCtx, uint8_t aDigest[16])
{
    // The bit length is taken before padding, because the padding updates below raise the count
    // too.
    const uint64_t bits = ((uint64_t(pCtx->m_nCountHigh) << 32) | pCtx->m_nCountLow) << 3;
    uint8_t tail[72] = {0x80};
    const size_t used = pCtx->m_nCountLow & 63;
    // Brings the data to 56 bytes modulo 64 so the 8 length bytes complete a block: with 10 bytes
    // used, 46 bytes of 0x80 followed by zeros; with 60 used, 60 bytes. The most is 64 (used =
    // 56), within the 72-byte tail.
    const size_t padLen = used < 56 ? 56 - used : 120 - used;
    uint8_t length[8];
    StoreLe32(length, uint32_t(bits));
    StoreLe32(length + 4, uint32_t(bits >> 32));
    SMD5Update(pCtx, tail, padLen);
    SMD5Update(pCtx, length, 8);
    for (int i = 0; i < 4; ++i)
        StoreLe32(aDigest + 4 * i, pCtx->m_state[i]);
    // The wipe clears state and buffered input; the context is unusable until SMD5Init runs again.
    std::memset(pCtx, 0, sizeof(*pCtx));
}

void SMD5HexDigest(const void* pIn, char* pOut, int nLen)
{
    SMD5Context ctx;
    SMD5Init(&ctx);
    // A null pointer or non-positive length hashes empty input rather than failing.
    if (nLen > 0 && pIn != nullptr)
        SMD5Update(&ctx, pIn, static_cast<size_t>(nLen));
    uint8_t digest[16];
    SMD5Final(&ctx, digest);
    WriteUpperHex(digest, pOut);
}
