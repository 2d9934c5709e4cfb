#include "config/cfg_numbers.h"

namespace {

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One number at *p: blanks, optional sign, at least one digit. False (with
// *p unchanged) when there is none or it leaves the 32-bit range.
bool ReadNumber(const char** p, int32_t* value)
{
    const char* s = *p;
    while (IsBlank(*s))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    if (*s < '0' || *s > '9')
        return false;
    // Accumulated towards the sign's limit; INT32_MIN is reachable.
    const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : int64_t{INT32_MAX};
    int64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        if (v > limit)
            return false;
    }
    *value = static_cast<int32_t>(negative ? -v : v);
    *p = s;
    return true;
}

} // namespace

int32_t SParseNumberList(const char* text, char separator, int32_t* out, int32_t max)
{
    if (!text || !out)
        return 0;
    const char* p = text;
    int32_t count = 0;
    while (count < max) {
        if (count > 0) {
            if (*p != separator)
                break;
            ++p;
        }
        int32_t v = 0;
        if (!ReadNumber(&p, &v))
            break;
        out[count++] = v;
    }
    return count;
}
