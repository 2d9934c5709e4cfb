#include <gtest/gtest.h>

#include <string>

#include "login/aes_ecb.h"
#include "login/login_request.h"

// The AES functions before any key is installed. This program never
// installs one: the key is process-wide and nothing clears it.
namespace {

TEST(AesWithoutKey, BothDirectionsFailWithTheMessage)
{
    unsigned char in[32] = {};
    unsigned char out[48] = {};
    for (bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt ? "encrypt" : "decrypt");
        uint32_t outLen = 99;
        ::testing::internal::CaptureStdout();
        const int rc = encrypt ? encrypt_aes_ecb(in, 32, out, sizeof out, &outLen)
                               : decrypt_aes_ecb(in, 32, out, sizeof out, &outLen);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "AES key is not OK (-10001)\n");
        EXPECT_EQ(rc, kAesFailed);
        EXPECT_EQ(outLen, 99u) << "the check comes before the needed size";
    }
}

// The null check comes first.
TEST(AesWithoutKey, NullPointerIsReportedBeforeTheKey)
{
    uint32_t outLen = 0;
    unsigned char out[16];
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(encrypt_aes_ecb(nullptr, 0, out, sizeof out, &outLen), kAesFailed);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "NULL pointer (-10001)\n");
}

// Without a key the AES form of the password block is empty (the server
// refuses it); the block never carries the password in the clear.
TEST(AesWithoutKey, PasswordBlockIsEmpty)
{
    uint8_t block[256];
    ::testing::internal::CaptureStdout();
    SBuildPasswordBlock("someone", "secret", 0, 0, block);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "AES key is not OK (-10001)\n");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 256), std::string(256, '\0'));
}

} // namespace
