#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

// Conversions from Lua numbers (doubles) to C++ integers and floats with a
// defined result for every input. A plain cast of NaN or of a value outside
// the target's range is undefined behaviour, and scripts can pass anything.
//
// Rule for integers: the number is truncated toward zero to a 64-bit signed
// integer and the target keeps the low bits of it (two's complement), so
// 4294967295 passed for a signed 32-bit value reads as -1 and -1 passed for
// an unsigned one reads as 4294967295. NaN and numbers outside the 64-bit
// range give 0.
namespace zk_lua {

inline int64_t NumberToInt64(double x)
{
    // 2^63 is exactly representable; every double below it truncates into range.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(x >= -kLimit && x < kLimit)) // also true for NaN
        return 0;
    return static_cast<int64_t>(x);
}

inline int32_t NumberToInt32(double x)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(NumberToInt64(x))));
}

inline uint32_t NumberToUInt32(double x)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(NumberToInt64(x)));
}

// Doubles beyond the float range become the infinity of their sign, as the
// IEEE conversion does; NaN stays NaN.
inline float NumberToFloat(double x)
{
    if (std::isnan(x))
        return std::numeric_limits<float>::quiet_NaN();
    if (x > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (x < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(x);
}

// Any arithmetic or enumeration target.
template <class T>
T NumberTo(double x)
{
    if constexpr (std::is_enum_v<T>) {
        return static_cast<T>(NumberTo<std::underlying_type_t<T>>(x));
    } else if constexpr (std::is_same_v<T, bool>) {
        return !std::isnan(x) && x != 0.0;
    } else if constexpr (std::is_floating_point_v<T>) {
        if constexpr (sizeof(T) < sizeof(double))
            return NumberToFloat(x);
        else
            return static_cast<T>(x);
    } else {
        static_assert(std::is_integral_v<T>, "a Lua number converts to arithmetic types only");
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(
            static_cast<uint64_t>(NumberToInt64(x))));
    }
}

} // namespace zk_lua
