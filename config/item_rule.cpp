/*
 * Parses a '|'-separated list of decimal fields into an SItemRule and maps the rule's fields to
 * indexes 0 to 8. Each number is read the way scanf's %d reads one, except that out-of-range
 * values saturate.
 */
#include "config/item_rule.h"

#include <cctype>
#include <cstdint>

namespace {

// One "%d" of a scanf format: optional white space, an optional sign and at
// least one digit. The value saturates instead of overflowing.
bool ReadDecimal(const char*& p, int32_t* out)
{
    const char* s = p;
    while (*s != '\0' && std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    // On failure, p is left where it was.
    if (!std::isdigit(static_cast<unsigned char>(*s)))
        return false;
    int64_t value = 0;
    // kLimit is 2^31, the magnitude of INT32_MIN. Digits past it are still consumed but no longer
    // added, so "99999999999" reads as INT32_MAX and "-99999999999" as INT32_MIN.
    constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
    for (; std::isdigit(static_cast<unsigned char>(*s)); ++s)
        if (value < kLimit)
            value = value * 10 + (*s - '0');
    if (value > kLimit)
        value = kLimit;
    value = negative ? -value : value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    *out = static_cast<int32_t>(value);
    p = s;
    return true;
}

} // namespace

int32_t SItemRule::Field(int32_t i) const
{
    switch (i) {
    case 0: return general;
    case 1: return detail;
    case 2: return particular;
    case 3: return level;
    case 4: return count;
    case 5: return quality;
    case 6: return colour;
    case 7: return bind;
    case 8: return upgrade;
    default: return -1;
    }
}

void SItemRule::SetField(int32_t i, int32_t value)
{
    switch (i) {
    case 0: general = value; break;
    case 1: detail = value; break;
    case 2: particular = value; break;
    case 3: level = value; break;
    case 4: count = value; break;
    case 5: quality = value; break;
    case 6: colour = value; break;
    case 7: bind = value; break;
    case 8: upgrade = value; break;
    default: break;
    }
}

// A field counts as set when it is not -1, so a field parsed as -1 looks unset.
bool SItemRule::IsEmpty() const
{
    for (int32_t i = 0; i < kFieldCount; ++i)
        if (Field(i) != -1)
            return false;
    return true;
}

SItemRule SItemRule::Zero()
{
    SItemRule rule;
    for (int32_t i = 0; i < kFieldCount; ++i)
        rule.SetField(i, 0);
    return rule;
}

bool SParseItemRule(const char* text, SItemRule* out)
{
    SItemRule rule;
    if (text != nullptr) {
        const char* p = text;
        for (int32_t i = 0; i < SItemRule::kFieldCount; ++i) {
            // Parsing stops at the first missing '|' or number and keeps the fields read so far:
            // "3|5|x" sets fields 0 and 1 only. White space may follow a '|' but not precede it.
            if (i > 0) {
                // A literal of the format matches only itself.
                if (*p != '|')
                    break;
                ++p;
            }
            int32_t value = 0;
            if (!ReadDecimal(p, &value))
                break;
            rule.SetField(i, value);
        }
    }
    // out receives the rule even when nothing parsed, and the result says only whether some field
    // is other than -1.
    if (out != nullptr)
        *out = rule;
    return !rule.IsEmpty();
}
