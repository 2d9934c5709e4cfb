/*
 * Converts text between UTF-8, UTF-16 and an 8-bit code page. The two Unicode directions are
 * hand-written decoders that replace bad input with U+FFFD and hand each code point to AppendUtf16
 * or AppendUtf8, while both code-page directions go through Convert, a single iconv pass that
 * writes '?' for what it cannot convert. STextInputUnits filters the UTF-16 result for text-input
 * events, and SSystemCodePage reads the default code-page name from the environment on each call.
 */
#include "platform/window/sdl_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points from 0x10000 up become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
// 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00. Its one caller passes only validated scalar
// values.
void AppendUtf16(std::u16string* out, char32_t c)
{
    if (c >= 0x10000) {
        c -= 0x10000;
        out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out->push_back(static_cast<char16_t>(c));
    }
}

// Encodes one code point in one to four bytes chosen by its range; U+00E9, for example, gives 0xC3
// 0xA9.
void AppendUtf8(std::string* out, char32_t c)
{
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// One iconv pass; unconvertible characters become '?' in the output and
// invalid input bytes are skipped.
std::string Convert(std::string_view text, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out;
    // Four output bytes per input byte plus 16 is the starting room; when the buffer still fills
    // up (E2BIG) the loop appends what was written and continues from where iconv stopped.
    std::vector<char> buffer(text.size() * 4 + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
        char* o = buffer.data();
        size_t oLeft = buffer.size();
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer.data(), buffer.size() - oLeft);
        if (r != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        if (errno == EILSEQ) {
            // A character the target cannot hold, or a bad input byte:
            // mark it and go on after it.
            out.push_back('?');
            // Steps past one input byte; for UTF-8 input the loop below also drops the rest of
            // that sequence, so one bad character gives one '?'.
            ++in;
            --inLeft;
            // Skip continuation bytes of a UTF-8 sequence.
            if (std::string_view(from) == "UTF-8")
                while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
                    ++in;
                    --inLeft;
                }
            continue;
        }
        break;   // EINVAL: a truncated sequence at the end
    }
    iconv_close(cd);
    return out;
}

} // namespace

const char* SSystemCodePage()
{
    const char* env = std::getenv("ZK_CODEPAGE");
    // An empty $ZK_CODEPAGE counts as unset.
    return env != nullptr && env[0] != '\0' ? env : "GBK";
}

std::u16string SUtf8ToUtf16(std::string_view s)
{
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        size_t len = 0;
        char32_t c = 0;
        char32_t min = 0;
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        } else if ((b0 & 0xE0) == 0xC0) {
            len = 2, c = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3, c = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4, c = b0 & 0x07, min = 0x10000;
        } else {
            out.push_back(static_cast<char16_t>(kReplacement));
            ++i;
            continue;
        }
        // A sequence cut off by the end of the input, or with a byte that is not 10xxxxxx, fails
        // here. After any failure only the lead byte is consumed, so C0 80 (an overlong zero)
        // yields two U+FFFD: one for C0 failing the min check, one for the stray 0x80 taken as a
        // lead byte.
        bool ok = i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (b & 0x3F);
        }
        if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(static_cast<char16_t>(kReplacement));
            ++i;
            continue;
        }
        AppendUtf16(&out, c);
        i += len;
    }
    return out;
}

std::string SUtf16ToUtf8(std::u16string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high surrogate followed by a low one is combined (D83D DE00 gives U+1F600); any other
        // surrogate unit, a high one at the very end included, becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(&out, c);
    }
    return out;
}

std::u16string STextInputUnits(std::string_view utf8)
{
    std::u16string units;
    // The test runs on UTF-16 units after conversion: tab, newline and other units below 32 and
    // DEL are dropped, while surrogate halves pass as two separate units.
    for (char16_t u : SUtf8ToUtf16(utf8))
        if (u >= 32 && u != 127)
            units.push_back(u);
    return units;
}

std::string SCodePageToUtf8(std::string_view text, const char* codePage)
{
    return Convert(text, codePage, "UTF-8");
}

std::string SUtf8ToCodePage(std::string_view utf8, const char* codePage)
{
    return Convert(utf8, "UTF-8", codePage);
}
