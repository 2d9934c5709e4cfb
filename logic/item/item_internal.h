#pragma once
#include <cstdint>

#include "config/item_settings.h"

// Helpers shared by the item object's source files.
namespace itemimpl {

inline int32_t ClampToInt32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
inline int32_t ClampToInt32(__int128 v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// a x b x c / d with the products in 128 bits and the quotient truncated
// toward zero, saturated to 32 bits: table values are outside input, and
// three 32-bit factors can leave 64 bits. 0 for d == 0.
inline int32_t MulDiv(int64_t a, int64_t b, int64_t c, int64_t d)
{
    if (d == 0)
        return 0;
    const __int128 p = static_cast<__int128>(a) * b * c;
    return ClampToInt32(p / d);
}

// Reads up to n integers separated by `sep` from [p, end) as a scanf list
// "%d<sep>%d..." does: blanks before a number are skipped, reading stops at
// the first thing that is not the separator or a number; values beyond 32
// bits saturate. The number read; the rest of `out` is left as it was.
int32_t ScanSeparatedInts(const char* p, const char* end, char sep, int32_t* out, int32_t n);

// The client core's local Unix time (the system clock without a core).
uint32_t LocalUnixNow();

} // namespace itemimpl
