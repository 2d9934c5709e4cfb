#include "login/aes_ecb.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kBlock = 16;
constexpr int kNullKey = -100;
constexpr int kScheduleFailedBase = -100000;

// The installed key, as two words each read and written atomically, so that
// the worker thread and outside callers read it without a lock. The flag is
// set (release) after the words are written; readers check it (acquire)
// before reading them.
std::atomic<uint64_t> gKeyLow{0};
std::atomic<uint64_t> gKeyHigh{0};
std::atomic<bool> gKeyInstalled{false};

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Holds a copy of the key for one call and wipes it afterwards.
struct KeyCopy {
    unsigned char bytes[kBlock];
    KeyCopy()
    {
        const uint64_t low = gKeyLow.load(std::memory_order_relaxed);
        const uint64_t high = gKeyHigh.load(std::memory_order_relaxed);
        std::memcpy(bytes, &low, 8);
        std::memcpy(bytes + 8, &high, 8);
    }
    ~KeyCopy() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// A cipher context for AES-128-ECB without padding in the given direction;
// null when the library refuses.
CtxPtr MakeContext(const unsigned char* key, bool encrypt)
{
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return nullptr;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) != 1)
        return nullptr;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    return ctx;
}

// Runs whole blocks through the context; `length` is a multiple of 16.
// The library takes int lengths, so long inputs go in slices.
bool RunBlocks(EVP_CIPHER_CTX* ctx, const unsigned char* in, uint64_t length, unsigned char* out)
{
    constexpr uint64_t kSlice = uint64_t{1} << 30;
    while (length > 0) {
        const uint64_t part = length < kSlice ? length : kSlice;
        int written = 0;
        if (EVP_CipherUpdate(ctx, out, &written, in, static_cast<int>(part)) != 1 ||
            static_cast<uint64_t>(written) != part)
            return false;
        in += part;
        out += part;
        length -= part;
    }
    return true;
}

int Fail(const char* message)
{
    std::printf(message, kAesFailed);
    std::fflush(stdout);
    return kAesFailed;
}

int Crypt(bool encrypt, const unsigned char* in, uint32_t inLen, unsigned char* out, uint32_t outCap,
          uint32_t* outLen)
{
    if (in == nullptr || out == nullptr || outLen == nullptr)
        return Fail("NULL pointer (%d)\n");
    if (!gKeyInstalled.load(std::memory_order_acquire))
        return Fail("AES key is not OK (%d)\n");

    const uint64_t whole = inLen / kBlock * uint64_t{kBlock};
    const uint64_t needed = encrypt ? whole + kBlock : whole;
    // Only encryption can need more than 32 bits; such a size cannot fit
    // any capacity, so the cut value written here is never used.
    *outLen = needed > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(needed);
    if (outCap < needed) {
        std::printf("outbuf size too small (%d), at least: %u, act: %u\n", kAesFailed, *outLen, outCap);
        std::fflush(stdout);
        return kAesFailed;
    }

    KeyCopy key;
    CtxPtr ctx = MakeContext(key.bytes, encrypt);
    if (!ctx)
        return kAesFailed;

    if (encrypt) {
        if (!RunBlocks(ctx.get(), in, whole, out))
            return kAesFailed;
        const uint32_t rest = inLen % kBlock;
        unsigned char last[kBlock];
        std::memcpy(last, in + whole, rest);
        std::memset(last + rest, static_cast<int>(kBlock - rest), kBlock - rest);
        const bool ok = RunBlocks(ctx.get(), last, kBlock, out + whole);
        OPENSSL_cleanse(last, sizeof last);
        return ok ? 1 : kAesFailed;
    }

    // Decryption: the padding length comes from the data, so it is checked
    // before it is used as a position.
    if (whole == 0 || !RunBlocks(ctx.get(), in, whole, out)) {
        *outLen = 0;
        return kAesFailed;
    }
    const uint32_t pad = out[whole - 1];
    if (pad < 1 || pad > kBlock || pad > whole) {
        OPENSSL_cleanse(out, whole);
        *outLen = 0;
        return kAesFailed;
    }
    *outLen = static_cast<uint32_t>(whole - pad);
    out[*outLen] = 0;
    return 1;
}

} // namespace

void SWarmUpAesCipher()
{
    const unsigned char zero[16] = {};
    MakeContext(zero, true);
}

extern "C" {

int set_aes_key_128(const unsigned char* key)
{
    if (key == nullptr) {
        std::printf("NULL pointer (%d)\n", kNullKey);
        std::fflush(stdout);
        return kNullKey;
    }
    // Build both schedules first: a key the library refuses replaces nothing.
    const char* refused[] = {"AES_set_encrypt_key() failed (%d)\n", "AES_set_decrypt_key() failed (%d)\n"};
    for (int direction = 0; direction < 2; ++direction) {
        CtxPtr ctx(EVP_CIPHER_CTX_new());
        const int r = ctx ? EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key, nullptr,
                                              direction == 0 ? 1 : 0)
                          : 0;
        if (r != 1) {
            std::printf(refused[direction], r);
            std::fflush(stdout);
            return -r + kScheduleFailedBase;
        }
    }
    uint64_t low = 0;
    uint64_t high = 0;
    std::memcpy(&low, key, 8);
    std::memcpy(&high, key + 8, 8);
    gKeyLow.store(low, std::memory_order_relaxed);
    gKeyHigh.store(high, std::memory_order_relaxed);
    OPENSSL_cleanse(&low, sizeof low);
    OPENSSL_cleanse(&high, sizeof high);
    gKeyInstalled.store(true, std::memory_order_release);
    return 1;
}

int encrypt_aes_ecb(const unsigned char* in, uint32_t inLen, unsigned char* out, uint32_t outCap,
                    uint32_t* outLen)
{
    return Crypt(true, in, inLen, out, outCap, outLen);
}

int decrypt_aes_ecb(const unsigned char* in, uint32_t inLen, unsigned char* out, uint32_t outCap,
                    uint32_t* outLen)
{
    return Crypt(false, in, inLen, out, outCap, outLen);
}

} // extern "C"
