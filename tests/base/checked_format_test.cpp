/*
 * Tests SFormatChecked, which formats a printf-style format against a braced list of typed
 * arguments. For the string form, formats whose conversions match their arguments must give
 * printf's text. Any format with a conversion that does not fit its argument, or that is refused,
 * must come back unchanged as literal text. For the buffer form, the output must be cut to the
 * capacity and NUL-terminated, and the test checks the count it returns.
 */
#include "base/checked_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One formatted result and the text it must equal; name labels the failure.
struct Case {
    const char* name;
    std::string got;
    std::string want;
};

TEST(CheckedFormat, MatchingConversionsPrintLikePrintf)
{
    // Worked cases: 0x100000002 printed with %d gives 2, only the low 32 bits; %u of -1 gives
    // 4294967295, which is 2^32 - 1; null text prints as nothing.
    const Case cases[] = {
        {"plain", SFormatChecked("no conversions", {}), "no conversions"},
        {"percent", SFormatChecked("100%%", {}), "100%"},
        {"int", SFormatChecked("gain %d", {int32_t{-5}}), "gain -5"},
        {"64-bit Windows", SFormatChecked("exp %I64d", {int64_t{5000000000}}), "exp 5000000000"},
        {"64-bit ll", SFormatChecked("exp %lld", {uint64_t{5000000000}}), "exp 5000000000"},
        {"32-bit of a 64-bit", SFormatChecked("%d", {int64_t{0x100000002}}), "2"},
        {"unsigned of negative", SFormatChecked("%u", {int32_t{-1}}), "4294967295"},
        {"hex width", SFormatChecked("%08X", {uint32_t{0xBEEF}}), "0000BEEF"},
        {"text", SFormatChecked("in %s now", {"town"}), "in town now"},
        {"null text", SFormatChecked("[%s]", {static_cast<const char*>(nullptr)}), "[]"},
        {"precision", SFormatChecked("%.2f", {1.5}), "1.50"},
        {"two", SFormatChecked("%s has %d", {"bag", int32_t{3}}), "bag has 3"},
        {"extra args ignored", SFormatChecked("%d", {int32_t{1}, int32_t{2}}), "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(CheckedFormat, MismatchedFormatsPrintAsPlainText)
{
    // Each format gets the single argument int32 7 and must come back verbatim, never partly
    // formatted.
    const char* formats[] = {
        "%s",          // integer given for a text
        "%d %d",       // one argument short
        "%n",          // writes memory
        "%p",          // not a data conversion
        "%*d",         // width from the arguments
        "%99999d",     // absurd width
        "%f",          // integer given for a float
        "end %",       // cut conversion
        "%.5000s",     // absurd precision
    };
    for (const char* f : formats)
        EXPECT_EQ(SFormatChecked(f, {int32_t{7}}), f) << f;
}

TEST(CheckedFormat, BufferFormIsCutAndTerminated)
{
    // Eight bytes hold seven characters plus the NUL, so "value 12345!" is cut to "value 1" and 7,
    // the count written, is returned.
    char buf[8];
    EXPECT_EQ(SFormatChecked(buf, sizeof buf, "value %d!", {int32_t{12345}}), 7);
    EXPECT_STREQ(buf, "value 1");
    // A null format writes an empty string and returns 0.
    EXPECT_EQ(SFormatChecked(buf, sizeof buf, nullptr, {}), 0);
    EXPECT_STREQ(buf, "");
    // A 3000-byte argument checks that the string form is not held to a small fixed buffer.
    const std::string longText(3000, 'x');
    EXPECT_EQ(SFormatChecked("<%s>", {longText}), "<" + longText + ">");
}

} // namespace
