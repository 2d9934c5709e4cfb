/*
 * Checks how zk_lua::NumberTo and the NumberToInt32 and NumberToUInt32 helpers turn a Lua double
 * into C++ types. An integer target gets the value truncated toward zero, then only the low bits
 * that fit: 2147483648.0 gives INT32_MIN, and 65537.0 gives 1 as int16_t. NaN, both infinities and
 * anything outside the signed 64-bit range give 0. Floats narrow with overflow to infinity, bool
 * is true for any nonzero value and false for NaN, and an enum takes the low bits of its
 * underlying type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "script/lua_number.h"

namespace {

using zk_lua::NumberTo;

TEST(LuaNumber, IntegersTakeTheLowBitsOfTheTruncation)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        int32_t i32;
        uint32_t u32;
        int16_t i16;
        uint8_t u8;
        int64_t i64;
    } cases[] = {
        {0.0, 0, 0u, 0, 0, 0},
        {2.99, 2, 2u, 2, 2, 2},
        {-2.99, -2, 4294967294u, -2, 254, -2},
        {2147483647.0, 2147483647, 2147483647u, -1, 255, 2147483647},
        {2147483648.0, INT32_MIN, 2147483648u, 0, 0, 2147483648LL},
        {4294967295.0, -1, 4294967295u, -1, 255, 4294967295LL},
        {4294967296.0, 0, 0u, 0, 0, 4294967296LL},
        {65537.0, 65537, 65537u, 1, 1, 65537},
        {-9223372036854775808.0, 0, 0u, 0, 0, INT64_MIN},
        {9223372036854775808.0, 0, 0u, 0, 0, 0},   // outside the 64-bit range
        {1e300, 0, 0u, 0, 0, 0},
        {-1e300, 0, 0u, 0, 0, 0},
        {nan, 0, 0u, 0, 0, 0},
        {inf, 0, 0u, 0, 0, 0},
        {-inf, 0, 0u, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberTo<int32_t>(c.x), c.i32) << c.x;
        EXPECT_EQ(NumberTo<uint32_t>(c.x), c.u32) << c.x;
        EXPECT_EQ(NumberTo<int16_t>(c.x), c.i16) << c.x;
        EXPECT_EQ(NumberTo<uint8_t>(c.x), c.u8) << c.x;
        EXPECT_EQ(NumberTo<int64_t>(c.x), c.i64) << c.x;
        EXPECT_EQ(zk_lua::NumberToInt32(c.x), c.i32) << c.x;
        EXPECT_EQ(zk_lua::NumberToUInt32(c.x), c.u32) << c.x;
    }
}

TEST(LuaNumber, FloatsAndOthers)
{
    EXPECT_TRUE(std::isinf(NumberTo<float>(1e300)));
    EXPECT_LT(NumberTo<float>(-1e300), 0.0f);
    EXPECT_TRUE(std::isnan(NumberTo<float>(std::nan(""))));
    EXPECT_EQ(NumberTo<float>(2.5), 2.5f);
    EXPECT_EQ(NumberTo<double>(1e300), 1e300);
    EXPECT_FALSE(NumberTo<bool>(std::nan("")));
    EXPECT_TRUE(NumberTo<bool>(0.5));
    enum class E : uint8_t { A = 1 };
    // 257 truncates to 257, whose low byte is 1, so the enum lands on A.
    EXPECT_EQ(NumberTo<E>(257.0), E::A);
}

} // namespace
