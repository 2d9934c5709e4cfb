#pragma once
#include <cstddef>
#include <cstdint>

// Bytes as hex text, two digits a byte, high half first.

inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
inline constexpr char kLowerHexDigits[] = "0123456789abcdef";

// Writes 2 * length characters to `out` (no NUL) using `digits`, one of the
// two tables above.
inline void WriteHexDigits(char* out, const void* data, size_t length, const char* digits)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i) {
        out[2 * i] = digits[p[i] >> 4];
        out[2 * i + 1] = digits[p[i] & 15];
    }
}
