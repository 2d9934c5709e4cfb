/*
 * Checks the AES-128-ECB helpers against the openssl command-line tool, with the same fixed
 * 16-byte key installed by the fixture before every test. Encryption must add PKCS#7 padding and
 * match openssl byte for byte. Decryption must strip that padding, write a NUL after the plain
 * text and refuse padding that points outside the data. Output buffers are often allocated at
 * their exact size on the heap, so AddressSanitizer catches any overrun. Failures print a message
 * on stdout, which the tests capture and compare, and return kAesFailed. The tests that change the
 * key put kKey back.
 */
#include "login/aes_ecb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

// The AES functions with a key installed. The key is process-wide and never
// cleared, so the cases without a key live in their own program
// (aes_nokey_test.cpp).
namespace {

// openssl gets this key as hex through -K, so both sides encrypt with the same raw key.
const unsigned char kKey[16] = {0x3a, 0x91, 0x07, 0xc4, 0x5e, 0x22, 0xf8, 0x6b,
                                0x10, 0xd3, 0x8c, 0x47, 0xa9, 0x05, 0x7e, 0xe2};
const std::string kKeyHex = zktest::ToHex(kKey, sizeof kKey);

class AesEcb : public ::testing::Test {
protected:
    // Reinstalling the key in every SetUp undoes a replacement made by an earlier test; 1 means
    // installed.
    void SetUp() override { ASSERT_EQ(set_aes_key_128(kKey), 1); }
};

// The openssl command line's AES-128-ECB (PKCS#7 padding) of `plain`.
std::string OpensslEncrypt(const std::string& plain, bool pad = true)
{
    // A raw -K key with -nosalt makes openssl use the key as given; ECB takes no IV. -nopad lets a
    // test choose the last decrypted byte freely.
    std::vector<std::string> argv = {"/usr/bin/openssl", "enc", "-aes-128-ecb", "-K", kKeyHex, "-nosalt"};
    if (!pad)
        argv.push_back("-nopad");
    zktest::CommandResult r = zktest::RunCommand(argv, plain);
    EXPECT_EQ(r.exitCode, 0);
    return r.out;
}

// An output buffer of exactly `size` bytes on the heap, so that
// AddressSanitizer sees any write past it.
std::unique_ptr<unsigned char[]> Exact(size_t size)
{
    // The bytes are left uninitialized. Exact(0) is a valid allocation with no room.
    return std::unique_ptr<unsigned char[]>(new unsigned char[size]);
}

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST_F(AesEcb, EncryptionEqualsOpensslAndAddsOneBlock)
{
    struct Case {
        size_t length;
        uint32_t expected;
    };
    // The output is the length rounded down to 16 plus one block: 15 gives 16, 16 gives 32, 47
    // gives 48. A whole-block input gets a full padding block.
    const Case cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {47, 48}, {48, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // The seed follows the length, so each case has different bytes that repeat on every run.
        const std::string plain = zktest::RandomBytes(c.length, static_cast<uint32_t>(c.length) + 7);
        auto out = Exact(c.expected);
        uint32_t outLen = 0;
        // A non-null input pointer even for no bytes.
        const unsigned char* in = c.length == 0 ? kKey : Bytes(plain);
        ASSERT_EQ(encrypt_aes_ecb(in, static_cast<uint32_t>(c.length), out.get(), c.expected, &outLen), 1);
        EXPECT_EQ(outLen, c.expected);
        EXPECT_EQ(zktest::ToHex(out.get(), outLen), zktest::ToHex(OpensslEncrypt(plain)));
    }
}

TEST_F(AesEcb, CapacityOneShortFailsWithMessageAndTellsTheNeededSize)
{
    struct Case {
        bool encrypt;
        uint32_t inLen;
        uint32_t needed;
    };
    // Encryption needs inLen / 16 * 16 + 16 bytes: 0 gives 16, 31 gives 32. Decryption needs only
    // the whole blocks: 40 gives 32, the partial block being ignored. Each buffer is one byte
    // short.
    const Case cases[] = {{true, 0, 16}, {true, 16, 32}, {true, 31, 32}, {false, 32, 32}, {false, 40, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encrypt ? "encrypt " : "decrypt ") + std::to_string(c.inLen));
        // One byte more than inLen, so the input is not empty even when inLen is 0.
        const std::string in = zktest::RandomBytes(c.inLen + 1, 3);
        std::vector<unsigned char> out(c.needed, 0xAB);
        uint32_t outLen = 0;
        ::testing::internal::CaptureStdout();
        const int rc = c.encrypt ? encrypt_aes_ecb(Bytes(in), c.inLen, out.data(), c.needed - 1, &outLen)
                                 : decrypt_aes_ecb(Bytes(in), c.inLen, out.data(), c.needed - 1, &outLen);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, kAesFailed);
        // On failure outLen still reports the size needed.
        EXPECT_EQ(outLen, c.needed);
        EXPECT_EQ(printed, "outbuf size too small (-10001), at least: " + std::to_string(c.needed) +
                               ", act: " + std::to_string(c.needed - 1) + "\n");
        EXPECT_EQ(out, std::vector<unsigned char>(c.needed, 0xAB)) << "nothing written";
    }
}

TEST_F(AesEcb, RoundTripGivesTheInputAndANulAfterIt)
{
    for (size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 255u, 1000u}) {
        SCOPED_TRACE(length);
        const std::string plain = zktest::RandomBytes(length, static_cast<uint32_t>(length));
        // The encrypted size also sizes the decryption buffer. Padding takes at least one byte, so
        // back[backLen] is inside it: 16 bytes give a 32-byte buffer with the NUL at index 16.
        const uint32_t cipherSize = static_cast<uint32_t>(length / 16 * 16 + 16);
        std::vector<unsigned char> cipher(cipherSize);
        uint32_t cipherLen = 0;
        const unsigned char* in = length == 0 ? kKey : Bytes(plain);
        ASSERT_EQ(encrypt_aes_ecb(in, static_cast<uint32_t>(length), cipher.data(), cipherSize, &cipherLen), 1);

        auto back = Exact(cipherSize);
        uint32_t backLen = 0;
        ASSERT_EQ(decrypt_aes_ecb(cipher.data(), cipherLen, back.get(), cipherSize, &backLen), 1);
        ASSERT_EQ(backLen, length);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back.get()), backLen), plain);
        EXPECT_EQ(back[backLen], 0);
    }
}

// Ciphertext whose last decrypted byte is not a padding length: the
// position it would give lies before the buffer or beyond the data.
TEST_F(AesEcb, HostilePaddingFailsAndStaysInsideTheBuffer)
{
    struct Case {
        const char* what;
        uint8_t lastByte;
        size_t blocks;
    };
    // 0 and 17 are not padding lengths for a 16-byte block. 200 and 255 exceed the 16 or 32 bytes
    // of data.
    const Case cases[] = {
        {"zero", 0, 1}, {"seventeen", 17, 1}, {"above the length", 200, 1}, {"all bits", 255, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string plain = zktest::RandomBytes(16 * c.blocks, 11);
        plain.back() = static_cast<char>(c.lastByte);
        const std::string cipher = OpensslEncrypt(plain, false);
        ASSERT_EQ(cipher.size(), plain.size());
        auto out = Exact(cipher.size());
        // outLen is preset to a non-zero value, so the check shows that failure resets it to 0.
        uint32_t outLen = 12345;
        EXPECT_EQ(decrypt_aes_ecb(Bytes(cipher), static_cast<uint32_t>(cipher.size()), out.get(),
                                  static_cast<uint32_t>(cipher.size()), &outLen),
                  kAesFailed);
        EXPECT_EQ(outLen, 0u);
        // What was decrypted is not left behind.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.get()), cipher.size()), std::string(cipher.size(), '\0'));
    }
}

TEST_F(AesEcb, DecryptionOfLessThanABlockGivesNothing)
{
    const std::string in = zktest::RandomBytes(15, 5);
    for (uint32_t length : {0u, 1u, 15u}) {
        SCOPED_TRACE(length);
        auto out = Exact(0);   // no room at all: any write is outside
        // The preset shows that the failure writes 0.
        uint32_t outLen = 77;
        EXPECT_EQ(decrypt_aes_ecb(Bytes(in), length, out.get(), 0, &outLen), kAesFailed);
        EXPECT_EQ(outLen, 0u);
    }
}

// The whole blocks are used; trailing bytes of a partial block are not.
TEST_F(AesEcb, DecryptionIgnoresATrailingPartialBlock)
{
    const std::string plain = "twelve chars";
    // The 12 characters encrypt to one block. "xyz" adds a 3-byte partial block that decryption
    // drops, so 16 bytes of room are enough.
    std::string cipher = OpensslEncrypt(plain) + "xyz";
    auto out = Exact(16);
    uint32_t outLen = 0;
    ASSERT_EQ(decrypt_aes_ecb(Bytes(cipher), static_cast<uint32_t>(cipher.size()), out.get(), 16, &outLen), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.get()), outLen), plain);
}

TEST_F(AesEcb, NullPointersFailWithTheirMessage)
{
    unsigned char buf[32] = {};
    uint32_t outLen = 0;
    struct Case {
        const unsigned char* in;
        unsigned char* out;
        uint32_t* outLen;
    };
    // Each pointer is null in turn, in both directions, and all give the same message.
    const Case cases[] = {{nullptr, buf, &outLen}, {buf, nullptr, &outLen}, {buf, buf, nullptr}};
    for (const Case& c : cases) {
        for (bool encrypt : {true, false}) {
            ::testing::internal::CaptureStdout();
            const int rc = encrypt ? encrypt_aes_ecb(c.in, 16, c.out, 32, c.outLen)
                                   : decrypt_aes_ecb(c.in, 16, c.out, 32, c.outLen);
            EXPECT_EQ(rc, kAesFailed);
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), "NULL pointer (-10001)\n");
        }
    }
    ::testing::internal::CaptureStdout();
    // A null key gets its own return value and message.
    EXPECT_EQ(set_aes_key_128(nullptr), -100);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "NULL pointer (-100)\n");
}

// A null key leaves the installed key alone.
TEST_F(AesEcb, ARefusedKeyKeepsTheInstalledOne)
{
    ::testing::internal::CaptureStdout();
    set_aes_key_128(nullptr);
    ::testing::internal::GetCapturedStdout();
    unsigned char out[16];
    uint32_t outLen = 0;
    // Encrypting no bytes with kKey as a non-null input pointer gives openssl's output for kKey,
    // so that key is still installed.
    ASSERT_EQ(encrypt_aes_ecb(kKey, 0, out, sizeof out, &outLen), 1);
    EXPECT_EQ(zktest::ToHex(out, outLen), zktest::ToHex(OpensslEncrypt("")));
}

// Another key gives other bytes: the key in use is the last one installed.
TEST_F(AesEcb, ANewKeyReplacesTheOldOne)
{
    unsigned char other[16];
    std::memcpy(other, kKey, sizeof other);
    // Flipping the lowest bit of the last byte gives a key that differs in one bit.
    other[15] ^= 1;
    unsigned char first[16];
    unsigned char second[16];
    uint32_t outLen = 0;
    ASSERT_EQ(encrypt_aes_ecb(kKey, 0, first, sizeof first, &outLen), 1);
    ASSERT_EQ(set_aes_key_128(other), 1);
    ASSERT_EQ(encrypt_aes_ecb(kKey, 0, second, sizeof second, &outLen), 1);
    EXPECT_NE(zktest::ToHex(first, 16), zktest::ToHex(second, 16));
    // Puts kKey back for the tests that follow.
    ASSERT_EQ(set_aes_key_128(kKey), 1);
}

// The login worker and outside callers encrypt on their own threads once
// the key is installed (checked for races by the ThreadSanitizer build).
TEST_F(AesEcb, ThreadsEncryptWithTheInstalledKey)
{
    // 40 bytes encrypt to 48, which fills `out` exactly.
    const std::string plain = zktest::RandomBytes(40, 9);
    const std::string expected = zktest::ToHex(OpensslEncrypt(plain));
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        // Each thread writes only its own slot of `results`, so the threads share nothing but the
        // key and the input.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                unsigned char out[48];
                uint32_t outLen = 0;
                // A failed call leaves the slot empty, and the comparison below then fails.
                if (encrypt_aes_ecb(Bytes(plain), 40, out, sizeof out, &outLen) == 1)
                    results[t] = zktest::ToHex(out, outLen);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (const std::string& r : results)
        EXPECT_EQ(r, expected);
}

} // namespace
