#pragma once
// A small field reader for the tagged texts of the UI (labels, tooltip
// entries, translator tags): numbers, hexadecimal numbers, literal
// separators and runs of characters, read left to right. Reading stops at the
// first field that does not fit; every later read then fails too, so a
// caller chains reads and fields after the failing one keep their values.
// Works on 8-bit and on UTF-16 text alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

template <class Ch>
class STextScanner {
public:
    explicit STextScanner(std::basic_string_view<Ch> text) : m_text(text) {}

    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }
    std::basic_string_view<Ch> rest() const { return m_text.substr(m_pos); }

    // A signed decimal after blanks (white space), as a 64-bit value held to
    // the range of int64 (digits beyond are read and dropped).
    bool Decimal(int64_t* out)
    {
        if (!m_ok)
            return false;
        size_t p = m_pos;
        while (p < m_text.size() && IsSpace(m_text[p]))
            ++p;
        bool negative = false;
        if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-'))
            negative = m_text[p++] == '-';
        const size_t digits = p;
        uint64_t v = 0;
        bool over = false;
        while (p < m_text.size() && m_text[p] >= '0' && m_text[p] <= '9') {
            const uint64_t d = static_cast<uint64_t>(m_text[p] - '0');
            if (v > (UINT64_MAX - d) / 10)
                over = true;
            else
                v = v * 10 + d;
            ++p;
        }
        if (p == digits)
            return Fail();
        m_pos = p;
        const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
        if (over || v > limit)
            v = limit;
        *out = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
        return true;
    }

    // A decimal kept as its low 32 bits (4294967295 reads as -1).
    bool Low32(int32_t* out)
    {
        int64_t v = 0;
        if (!Decimal(&v))
            return false;
        *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
        return true;
    }
    bool Low32(uint32_t* out)
    {
        int32_t v = 0;
        if (!Low32(&v))
            return false;
        *out = static_cast<uint32_t>(v);
        return true;
    }

    // Up to `maxDigits` hexadecimal digits (either case) after blanks.
    bool Hex(uint32_t* out, size_t maxDigits = 8)
    {
        if (!m_ok)
            return false;
        size_t p = m_pos;
        while (p < m_text.size() && IsSpace(m_text[p]))
            ++p;
        uint32_t v = 0;
        size_t n = 0;
        while (p < m_text.size() && n < maxDigits && HexDigit(m_text[p]) >= 0) {
            v = (v << 4) | static_cast<uint32_t>(HexDigit(m_text[p]));
            ++p;
            ++n;
        }
        if (n == 0)
            return Fail();
        m_pos = p;
        *out = v;
        return true;
    }

    // Exactly the character `c`.
    bool Literal(Ch c)
    {
        if (!m_ok || m_pos >= m_text.size() || m_text[m_pos] != c)
            return Fail();
        ++m_pos;
        return true;
    }

    // One or more characters of `set`.
    bool SkipSome(std::basic_string_view<Ch> set)
    {
        if (!m_ok)
            return false;
        size_t p = m_pos;
        while (p < m_text.size() && set.find(m_text[p]) != set.npos)
            ++p;
        if (p == m_pos)
            return Fail();
        m_pos = p;
        return true;
    }

    // One or more characters not in `stops`, at most `max` of them kept in
    // `out`; reading ends after `max` characters, the rest stays unread.
    bool RunNot(std::basic_string_view<Ch> stops, size_t max, std::basic_string<Ch>* out)
    {
        if (!m_ok)
            return false;
        size_t p = m_pos;
        while (p < m_text.size() && p - m_pos < max && stops.find(m_text[p]) == stops.npos)
            ++p;
        if (p == m_pos)
            return Fail();
        out->assign(m_text.substr(m_pos, p - m_pos));
        m_pos = p;
        return true;
    }

    // A word: blanks skipped, then up to `max` characters up to the next
    // white space.
    bool Word(size_t max, std::basic_string<Ch>* out)
    {
        if (!m_ok)
            return false;
        size_t p = m_pos;
        while (p < m_text.size() && IsSpace(m_text[p]))
            ++p;
        const size_t start = p;
        while (p < m_text.size() && p - start < max && !IsSpace(m_text[p]))
            ++p;
        if (p == start)
            return Fail();
        out->assign(m_text.substr(start, p - start));
        m_pos = p;
        return true;
    }

    static bool IsSpace(Ch c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

private:
    static int HexDigit(Ch c)
    {
        if (c >= '0' && c <= '9')
            return static_cast<int>(c - '0');
        if (c >= 'a' && c <= 'f')
            return static_cast<int>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F')
            return static_cast<int>(c - 'A' + 10);
        return -1;
    }
    bool Fail()
    {
        m_ok = false;
        return false;
    }

    std::basic_string_view<Ch> m_text;
    size_t m_pos = 0;
    bool m_ok = true;
};

using SScan = STextScanner<char>;
using SWideScan = STextScanner<char16_t>;

// The blanks that separate the parts of a tag: space and tab.
inline constexpr std::string_view kTagBlanks = " \t";

// Reads "<tag=param" the way the UI's tagged texts are written: one or more
// of `lead` ("<" and blanks), the tag (characters other than '=', at most
// `maxTag` kept), one or more '=' or blanks, the parameter (characters other
// than '>', at most `maxParam` kept). False when a part is missing.
inline bool SReadTag(std::string_view text, size_t maxTag, size_t maxParam, std::string* tag, std::string* param)
{
    SScan s(text);
    s.SkipSome("< \t");
    s.RunNot("=", maxTag, tag);
    s.SkipSome("= \t");
    s.RunNot(">", maxParam, param);
    return s.ok();
}
