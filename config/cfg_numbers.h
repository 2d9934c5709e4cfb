#pragma once
#include <cstdint>

// Lists of whole numbers written in table cells, such as "3|5|0|0|0" (the
// parameters of an award group) or "12,100,200,0" (a map position, an item
// as genre, detail, particular and level).
//
// One checked reader serves them all. Each number may be preceded by white
// space and carries an optional sign; numbers are separated by exactly one
// separator byte. Reading stops at the first place that does not continue
// the list: the numbers read until then count, and whatever follows the last
// number is not looked at. A number outside the signed 32-bit range ends the
// list without being counted, so a value never wraps.

// Reads at most `max` numbers from `text` into out[0..]. The result is how
// many were read (0 for a null or empty text); entries after them are left
// as they were.
int32_t SParseNumberList(const char* text, char separator, int32_t* out, int32_t max);

// Totals of table values are summed in 64 bits and kept within the signed
// 32-bit range, so a large or hostile table never wraps a total.
inline int32_t SClampToInt32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
