#include "task/task_desc.h"

#include <cctype>
#include <cstring>
#include <limits>

namespace {

// Reads a text the way the scripts' objective formats are written, one
// field at a time, keeping every text field inside its 256-byte record.
// Each step answers false once a field does not match; the caller stops at
// the first miss.
class DescScanner {
public:
    explicit DescScanner(const char* text) : m_p(text != nullptr ? text : "") {}

    bool Lit(char c)
    {
        if (*m_p != c)
            return false;
        ++m_p;
        return true;
    }

    // A signed decimal number after optional blanks; saturates at the
    // 32-bit range instead of overflowing.
    bool Int(int32_t* out)
    {
        bool negative = false;
        uint64_t magnitude = 0;
        if (!Number(&negative, &magnitude))
            return false;
        const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
        if (magnitude > limit)
            magnitude = limit;
        *out = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
        return true;
    }

    // An unsigned decimal number; a leading minus negates it modulo 2^32, as
    // "%u" reads "-1".
    bool UInt(uint32_t* out)
    {
        bool negative = false;
        uint64_t magnitude = 0;
        if (!Number(&negative, &magnitude))
            return false;
        if (magnitude > std::numeric_limits<uint32_t>::max())
            magnitude = std::numeric_limits<uint32_t>::max();
        const uint32_t v = static_cast<uint32_t>(magnitude);
        *out = negative ? 0u - v : v;
        return true;
    }

    // At least one character up to the next slash. Only the first 255 are
    // kept; the rest of an over-long field is passed over, so the fields
    // after it still parse.
    bool Field(char* out)
    {
        const char* end = std::strchr(m_p, '/');
        if (end == nullptr)
            end = m_p + std::strlen(m_p);
        if (end == m_p)
            return false;
        Copy(out, m_p, static_cast<size_t>(end - m_p));
        m_p = end;
        return true;
    }

    // Every remaining character, slashes and blanks included.
    bool Rest(char* out)
    {
        const size_t n = std::strlen(m_p);
        if (n == 0)
            return false;
        Copy(out, m_p, n);
        m_p += n;
        return true;
    }

private:
    bool Number(bool* negative, uint64_t* magnitude)
    {
        const char* p = m_p;
        while (std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == '+' || *p == '-') {
            *negative = *p == '-';
            ++p;
        }
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        uint64_t v = 0;
        const uint64_t cap = uint64_t{1} << 40;  // far past both 32-bit limits
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
            if (v < cap)
                v = v * 10 + static_cast<uint64_t>(*p - '0');
        *magnitude = v;
        m_p = p;
        return true;
    }

    static void Copy(char* out, const char* from, size_t n)
    {
        if (n > kTaskDescTextLen - 1)
            n = kTaskDescTextLen - 1;
        std::memcpy(out, from, n);
        out[n] = '\0';
    }

    const char* m_p;
};

// A field written as 'text' keeps what stands between the quotes (up to
// the end when the closing quote is missing); nothing between them leaves
// it empty.
void Unquote(char* field)
{
    if (field[0] != '\'')
        return;
    const char* start = field + 1;
    const char* close = std::strchr(start, '\'');
    const size_t n = close != nullptr ? static_cast<size_t>(close - start) : std::strlen(start);
    std::memmove(field, start, n);
    field[n] = '\0';
}

} // namespace

void SParseKillCountDesc(const char* text, STaskKillNpcDesc* out)
{
    *out = STaskKillNpcDesc{};
    DescScanner s(text);
    (void)(s.UInt(&out->ulTemplateId) && s.Lit('/') && s.Int(&out->Count) && s.Lit('/') && s.Field(out->Desc) &&
           s.Lit('/') && s.UInt(&out->IsCounting));
    Unquote(out->Desc);
}

void SParseTimerDesc(const char* text, STaskTimeDesc* out)
{
    *out = STaskTimeDesc{};
    DescScanner s(text);
    int32_t limit = 0;
    int32_t type = 0;
    (void)(s.Int(&limit) && s.Lit(',') && s.Int(&type) && s.Lit(',') && s.Rest(out->Desc));
    out->TimeLimit = static_cast<uint32_t>(limit);
    out->TimerType = static_cast<uint32_t>(type);
    Unquote(out->Desc);
}

void SParseComplexDesc(const char* text, SComplexCondDesc* out)
{
    *out = SComplexCondDesc{};
    DescScanner s(text);
    (void)(s.Field(out->Desc) && s.Lit('/') && s.Int(&out->ShowStyle) && s.Lit('/') && s.Field(out->Param0) &&
           s.Lit('/') && s.Rest(out->Param1));
    Unquote(out->Desc);
    Unquote(out->Param0);
    Unquote(out->Param1);
}

void SParseDlgNpcDesc(const char* text, STaskDlgNpcDesc* out)
{
    *out = STaskDlgNpcDesc{};
    DescScanner s(text);
    (void)(s.UInt(&out->TmplateId) && s.Lit('/') && s.Rest(out->Desc));
    Unquote(out->Desc);
}

int32_t SParseIntList(const char* text, int32_t* values, int32_t count)
{
    DescScanner s(text);
    int32_t matched = 0;
    while (matched < count) {
        if (matched > 0 && !s.Lit(','))
            break;
        int32_t v = 0;
        if (!s.Int(&v))
            break;
        values[matched++] = v;
    }
    return matched;
}

int32_t SParseItemCountDesc(const char* text, SItemKind* key, int32_t* count, char* desc, uint32_t* counting)
{
    int32_t k[4] = {};
    const int32_t keys = SParseIntList(text, k, 4);
    key->general = k[0];
    key->detail = k[1];
    key->particular = k[2];
    key->level = k[3];
    if (keys < 4)
        return keys;
    // Past the four numbers: find where the key ended by reading it again.
    DescScanner s(text);
    int32_t skip = 0;
    (void)(s.Int(&skip) && s.Lit(',') && s.Int(&skip) && s.Lit(',') && s.Int(&skip) && s.Lit(',') && s.Int(&skip));
    int32_t matched = 4;
    if (s.Lit('/') && s.Int(count)) {
        ++matched;
        if (s.Lit('/') && s.Field(desc)) {
            ++matched;
            if (s.Lit('/') && s.UInt(counting))
                ++matched;
        }
    }
    Unquote(desc);
    return matched;
}

int32_t SParseRwdNpcId(const char* text)
{
    DescScanner s(text);
    int32_t id = 0;
    if (s.Lit('<') && s.Lit('N') && s.Lit('=') && s.Int(&id))
        return id;
    return 0;
}
