#pragma once
#include <cstdint>

// AES-128 in ECB mode with one process-wide key, exported by name from the
// executable so that other software loaded into the process encrypts and
// decrypts with the key the client installed.
//
// The key is installed once, before the threads that use it start; reads
// from any thread are race-free (the key is published behind an atomic
// flag). Installing another key while others encrypt is not protected
// against mixing the two: callers that do so get one key or the other.
//
// Messages go to standard output; they never contain key or data bytes.

#define ZK_AES_EXPORT __attribute__((visibility("default")))

inline constexpr int kAesFailed = -10001;

extern "C" {

// Installs the 16-byte key. 1 on success; -100 for a null key; -r - 100000
// when the library refuses to build a key schedule with its code r (the key
// stays as it was).
ZK_AES_EXPORT int set_aes_key_128(const unsigned char* key);

// Encrypts `inLen` bytes: every whole block, then a last block of the
// remaining r bytes padded with 16 - r bytes of value 16 - r (a full block
// of 0x10 when the length is a multiple of 16). The needed size,
// (inLen / 16 + 1) * 16, is written to *outLen before the capacity is
// checked. 1 on success, kAesFailed on a null pointer, no key or a capacity
// below the needed size.
ZK_AES_EXPORT int encrypt_aes_ecb(const unsigned char* in, uint32_t inLen, unsigned char* out,
                                  uint32_t outCap, uint32_t* outLen);

// Decrypts the whole blocks of `inLen` bytes (the needed size is inLen
// rounded down to a multiple of 16, written to *outLen before the capacity
// is checked), then drops the padding that the last byte v announces and
// writes a 0 byte after the data. Input without a whole block, or whose v is
// 0, above 16 or above the decrypted length, fails with kAesFailed: the
// decrypted bytes are wiped, *outLen is 0 and nothing is written outside
// the needed size.
ZK_AES_EXPORT int decrypt_aes_ecb(const unsigned char* in, uint32_t inLen, unsigned char* out,
                                  uint32_t outCap, uint32_t* outLen);

} // extern "C"

// Loads the crypto library's configuration and fetches the cipher once, so
// that installing the key later finds them ready. Any thread, any time; it
// installs no key and changes no result.
void SWarmUpAesCipher();
