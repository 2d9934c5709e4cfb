/*
 * Small text helpers: ASCII case folding, two kinds of splitting, upper-case hex output, parsing
 * four comma-separated integers, and conversions between epoch seconds and local calendar fields.
 * ScanInt reads a "%d" number using a fixed set of blanks and digits rather than the locale's. The
 * time functions go through FollowTimeZone, which calls tzset only when TZ changed or a second has
 * passed.
 */
#include "base/file_utils.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <cstring>
#include <ctime>

#include "base/hex_text.h"

namespace {

// The blanks that C scanning skips in the "C" locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One "%d": blanks, an optional sign, at least one digit. Clamps to 32 bits.
bool ScanInt(const char*& p, int32_t* out)
{
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!IsDigit(*p))
        return false;
    // Accumulation stops once v passes 2^31, so v stays below about 2.1e10 and cannot overflow.
    // "99999999999" clamps to INT32_MAX, and "-2147483648" reaches exactly INT32_MIN.
    int64_t v = 0;
    constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
    for (; IsDigit(*p); ++p) {
        if (v <= kLimit)
            v = v * 10 + (*p - '0');
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        v = INT32_MAX;
    if (v < INT32_MIN)
        v = INT32_MIN;
    *out = static_cast<int32_t>(v);
    return true;
}

} // namespace

void SStrToLower(char* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z')
            *text = static_cast<char>(*text - 'A' + 'a');
}

// Fills at most kSplitParts parts, and the last one takes all the rest, separators included; sep
// '\0' gives a single part. Each part is cut to kPathBufSize - 1 bytes. Adjacent separators give
// empty parts, so "a,,b" with ',' gives "a", "", "b", and "" gives one empty part.
int SSplitStr(const char* text, char sep, char (*parts)[kPathBufSize])
{
    if (!text || !parts)
        return 0;
    int n = 0;
    const char* start = text;
    for (;;) {
        const char* end = start;
        if (n < static_cast<int>(kSplitParts) - 1)
            while (*end && !(sep != '\0' && *end == sep))
                ++end;
        else
            end = start + std::strlen(start);
        size_t len = static_cast<size_t>(end - start);
        if (len > kPathBufSize - 1)
            len = kPathBufSize - 1;
        std::memcpy(parts[n], start, len);
        parts[n][len] = '\0';
        ++n;
        if (*end == '\0')
            return n;
        start = end + 1;
    }
}

void SplitString(const char* text, const char* separators, std::vector<std::string>& out)
{
    if (!text)
        return;
    SplitString(std::string(text), std::string(separators ? separators : ""), out);
}

// Runs of separators, and separators at either end, give no empty pieces, so ",a,,b," gives "a"
// and "b". An empty text still appends one empty string, and empty separators append the whole
// text. Pieces are added after what out already holds.
void SplitString(const std::string& text, const std::string& separators, std::vector<std::string>& out)
{
    out.reserve(out.size() + 10);
    size_t pos = 0;
    for (;;) {
        size_t next = text.find_first_of(separators, pos);
        if (next == std::string::npos) {
            out.push_back(text.substr(pos));
            return;
        }
        if (next > pos)
            out.push_back(text.substr(pos, next - pos));
        pos = text.find_first_not_of(separators, next);
        if (pos == std::string::npos)
            return;
    }
}

int SBytesToHex(char* buf, int len, const void* bytes, size_t cap)
{
    if (!buf || cap == 0)
        return 0;
    buf[0] = '\0';
    if (len <= 0 || !bytes)
        return 0;
    // Needs two digits per byte plus the NUL, so 3 bytes need a cap of 7; a refusal leaves buf
    // empty.
    if (static_cast<size_t>(len) * 2 + 1 > cap)
        return 0;
    WriteHexDigits(buf, bytes, static_cast<size_t>(len), kUpperHexDigits);
    buf[2 * len] = '\0';
    return 2 * len;
}

// Blanks may come before each number but not before a comma, and text after the fourth number is
// ignored. For example, "1, -2,3,4x" gives 1, -2, 3, 4. values is written only when all four
// numbers parsed.
int SParseIntQuad(const char* text, int32_t* values)
{
    if (!text || !values)
        return 0;
    int32_t v[4];
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*p != ',')
                return 0;
            ++p;
        }
        if (!ScanInt(p, &v[i]))
            return 0;
    }
    std::memcpy(values, v, sizeof v);
    return 1;
}

namespace {

// tzset reads the attributes of the zone file at every call, which costs
// more than a log line. A change of TZ is followed at once; a change of the
// system's zone file within a second.
void FollowTimeZone()
{
    static std::mutex s_mutex;
    static std::string s_tz;
    static bool s_hadTz = false;
    static std::chrono::steady_clock::time_point s_at;
    static bool s_set = false;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(s_mutex);
    const char* tz = std::getenv("TZ");
    // tzset is skipped while TZ's presence and value match the last call and less than a second
    // has passed since that call.
    if (s_set && (tz != nullptr) == s_hadTz && (!tz || s_tz == tz) && now - s_at < std::chrono::seconds(1))
        return;
    ::tzset();
    s_set = true;
    s_hadTz = tz != nullptr;
    s_tz = tz ? tz : "";
    s_at = now;
}

} // namespace

void SDateTime::FromTime(int64_t t)
{
    *this = SDateTime{};
    FollowTimeZone();  // follow changes of TZ made while running
    time_t tt = static_cast<time_t>(t);
    struct tm tm;
    // On failure every field stays zero from the reset above.
    if (!::localtime_r(&tt, &tm))
        return;
    m_nYear = tm.tm_year + 1900;
    m_nMonth = tm.tm_mon + 1;
    m_nDay = tm.tm_mday;
    m_nHour = tm.tm_hour;
    m_nMinute = tm.tm_min;
    m_nSecond = tm.tm_sec;
    m_nWeekday = tm.tm_wday;
}

int64_t SDateTime::ToTime() const
{
    // Months beyond 1..12 move into the year first, in 64 bits: the record
    // may hold any numbers (data, scripts), and tm's year is an int that
    // m_nYear - 1900 or m_nMonth - 1 could overflow.
    const int64_t months = static_cast<int64_t>(m_nMonth) - 1;
    // This is floor division. For m_nMonth 14, months 13 carries 1 and leaves 1 (February of the
    // next year). For m_nMonth 0, months -1 carries -1 and leaves 11 (December of the year
    // before).
    const int64_t carry = months >= 0 ? months / 12 : -((-months + 11) / 12);
    const int64_t year = static_cast<int64_t>(m_nYear) + carry - 1900;
    if (year < INT_MIN || year > INT_MAX)
        return -1;
    struct tm tm {};
    tm.tm_year = static_cast<int>(year);
    tm.tm_mon = static_cast<int>(months - carry * 12);
    tm.tm_mday = m_nDay;
    tm.tm_hour = m_nHour;
    tm.tm_min = m_nMinute;
    tm.tm_sec = m_nSecond;
    // Days, hours, minutes and seconds out of range are normalised by mktime, which also returns
    // -1 for a time it cannot represent.
    tm.tm_isdst = 0;
    return static_cast<int64_t>(::mktime(&tm));
}

char* SFormatTime(char* buf, int64_t t, size_t cap)
{
    if (!buf || cap == 0)
        return buf;
    SDateTime dt;
    dt.FromTime(t);
    // %.4d pads to at least four digits. A failed conversion prints 0000-00-00 00:00:00, and
    // snprintf cuts the text to cap - 1 characters.
    std::snprintf(buf, cap, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", dt.m_nYear, dt.m_nMonth, dt.m_nDay, dt.m_nHour,
                  dt.m_nMinute, dt.m_nSecond);
    return buf;
}
