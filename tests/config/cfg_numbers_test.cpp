/*
 * Checks the number helpers that configuration rows use. SParseNumberList reads separated 32-bit
 * integers up to a maximum count and stops at the first text that does not continue the list.
 * SClampToInt32 saturates 64-bit totals. SParseMapPos needs four numbers and leaves the aux field
 * untouched, and SIsValidPos rejects a position with a negative second coordinate.
 */
#include "config/cfg_numbers.h"

#include <gtest/gtest.h>

#include <vector>

#include "config/map_tables.h"

namespace {

TEST(CfgNumbers, ListsStopWhereTheTextStopsBeingAList)
{
    const struct {
        const char* text;
        char sep;
        int32_t max;
        std::vector<int32_t> want;
    } cases[] = {
        {"1|2|3|4|5", '|', 5, {1, 2, 3, 4, 5}},
        {"3|5", '|', 5, {3, 5}},
        {"", '|', 5, {}},
        {"x", '|', 5, {}},
        {" -7| +8", '|', 5, {-7, 8}},
        {"1 |2", '|', 5, {1}},            // the separator must follow at once
        {"1||2", '|', 5, {1}},
        {"1|2|3|4|5|6", '|', 5, {1, 2, 3, 4, 5}},
        {"2147483647|-2147483648", '|', 5, {2147483647, -2147483648}},
        {"7|2147483648|9", '|', 5, {7}},  // beyond 32 bits ends the list
        {"7|-2147483649", '|', 5, {7}},
        {"99999999999999999999", ',', 4, {}},
        {"12,100,200,0 trailing", ',', 4, {12, 100, 200, 0}},
        {"-|1", '|', 5, {}},
    };
    for (const auto& c : cases) {
        int32_t out[8];
        // Fills every slot with 77 so that a write past the returned count would show up in the
        // check below.
        for (int32_t& v : out)
            v = 77;
        const int32_t n = SParseNumberList(c.text, c.sep, out, c.max);
        ASSERT_EQ(n, static_cast<int32_t>(c.want.size())) << c.text;
        for (int32_t i = 0; i < n; ++i)
            EXPECT_EQ(out[i], c.want[static_cast<size_t>(i)]) << c.text << " #" << i;
        // `out` has eight slots and max is at most 5, so out[n] is always inside the array.
        EXPECT_EQ(out[n], 77) << c.text << ": entries after the last number stay";
    }
    int32_t v = 0;
    EXPECT_EQ(SParseNumberList(nullptr, '|', &v, 1), 0);
}

TEST(CfgNumbers, TotalsClampInsteadOfWrapping)
{
    // INT32_MAX + 5 saturates to INT32_MAX instead of wrapping to a negative value.
    EXPECT_EQ(SClampToInt32(int64_t{INT32_MAX} + 5), INT32_MAX);
    EXPECT_EQ(SClampToInt32(int64_t{INT32_MIN} - 5), INT32_MIN);
    EXPECT_EQ(SClampToInt32(-3), -3);
}

TEST(CfgNumbers, MapPositionsNeedFourNumbers)
{
    const struct {
        const char* text;
        bool ok;
        SMapPos want;
    } cases[] = {
        {"12,100,200,30", true, {12, 55, 100, 200, 30}},
        {"12,100,200,30,99", true, {12, 55, 100, 200, 30}},
        {"12,100,200,30abc\r", true, {12, 55, 100, 200, 30}},  // text after the fourth number is not read
        {"12,100,200", false, {0, 55, 0, 0, 0}},
        {"12,100,200,4294967296", false, {0, 55, 0, 0, 0}},
        {"12,100,-200,-1", true, {12, 55, 100, -200, -1}},
        {"", false, {0, 55, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SMapPos pos;
        // Set before parsing and checked afterwards for every case, including failures, to show
        // that parsing never writes aux.
        pos.aux = 55;
        EXPECT_EQ(SParseMapPos(c.text, &pos), c.ok) << c.text;
        EXPECT_EQ(pos.mapId, c.want.mapId) << c.text;
        EXPECT_EQ(pos.aux, 55) << c.text;
        EXPECT_EQ(pos.x, c.want.x) << c.text;
        EXPECT_EQ(pos.y, c.want.y) << c.text;
        EXPECT_EQ(pos.z, c.want.z) << c.text;
    }
    // A null output position fails even for well-formed text.
    EXPECT_FALSE(SParseMapPos("1,2,3,4", nullptr));
    EXPECT_TRUE(SIsValidPos({0, 0, 0}));
    EXPECT_FALSE(SIsValidPos({0, -1, 0}));
}

} // namespace
