#pragma once
// Shared bits of the UI text tests: UTF-16 and hex helpers and the Python
// codec peer (tools/codepage_reference.py on Debian's interpreter).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

namespace uitext_test {

inline std::string U16Hex(const std::u16string& s)
{
    std::string bytes;
    for (char16_t u : s) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return zktest::ToHex(bytes);
}

inline std::u16string U16FromHex(const std::string& hex)
{
    const std::string bytes = zktest::FromHex(hex);
    std::u16string s;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        s.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return s;
}

inline std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Python's answer for a mode of the codec peer ("ERR" when it refuses).
inline std::string Peer(const std::vector<std::string>& args, const std::string& input = {})
{
    const zktest::CommandResult r = zktest::RunTool("codepage_reference.py", args, input);
    EXPECT_EQ(r.exitCode, 0);
    return Trim(r.out);
}

// The 8-bit text in the named page that Python's codec gives for `count`
// seeded characters.
inline std::string PeerSample(const std::string& codec, int count, int seed)
{
    return zktest::FromHex(Peer({"sample", codec, std::to_string(count), std::to_string(seed)}));
}

inline std::u16string PeerDecode(const std::string& codec, const std::string& bytes, const char* errors = "strict")
{
    const std::string hex = Peer({"decode", codec, errors}, zktest::ToHex(bytes));
    return U16FromHex(hex);
}

// The page's bytes for the text, or "ERR".
inline std::string PeerEncode(const std::string& codec, const std::u16string& text)
{
    const std::string hex = Peer({"encode", codec}, U16Hex(text));
    return hex == "ERR" ? hex : zktest::FromHex(hex);
}

// Makes GBK the system code page for the test program.
inline void UseGbk() { ::setenv("ZK_CODEPAGE", "GBK", 1); }

} // namespace uitext_test
