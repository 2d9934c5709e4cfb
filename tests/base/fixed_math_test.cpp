#include "base/fixed_math.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

class FixedMath : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(), 1); }
    static void TearDownTestSuite() { g_MathUtility.Release(); }
    const SMathUtility& m = g_MathUtility;
};

// ---------------------------------------------------------------- tables

TEST_F(FixedMath, EveryTableEntryMatchesTheIndependentReference)
{
    zktest::CommandResult ref = zktest::RunTool("math_reference.py", {});
    ASSERT_EQ(ref.exitCode, 0);

    struct Table {
        const char* name;
        const int32_t* data;
        size_t count;
    };
    const Table tables[] = {
        {"sqrt", m.m_pSqrt, SMathUtility::kSqrtCount},
        {"sin", m.m_pSin, SMathUtility::kSteps},
        {"cos", m.m_pCos, SMathUtility::kSteps},
        {"tan", m.m_pTan, SMathUtility::kSteps},
        {"halftan", m.m_pHalfTan, SMathUtility::kHalfSteps},
        {"asin", m.m_pAsin, SMathUtility::kArcCount},
        {"acos", m.m_pAcos, SMathUtility::kArcCount},
    };
    size_t total = 0;
    for (const Table& t : tables)
        total += t.count;
    ASSERT_EQ(ref.out.size(), total * 4);

    const unsigned char* p = reinterpret_cast<const unsigned char*>(ref.out.data());
    for (const Table& t : tables) {
        size_t mismatches = 0;
        for (size_t i = 0; i < t.count; ++i, p += 4) {
            uint32_t u = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                         uint32_t{p[3]} << 24;
            int32_t want;
            std::memcpy(&want, &u, 4);
            if (t.data[i] != want && ++mismatches <= 5)
                ADD_FAILURE() << t.name << "[" << i << "] = " << t.data[i] << ", reference "
                              << want;
        }
        EXPECT_EQ(mismatches, 0u) << t.name;
    }
}

TEST_F(FixedMath, TellingTableEntries)
{
    struct Case {
        const char* table;
        const int32_t* data;
        int32_t index;
        int32_t want;
    };
    const int32_t* asinAt0 = m.m_pAsin + 65536;   // argument 0
    const int32_t* acosAt0 = m.m_pAcos + 65536;
    const Case cases[] = {
        {"sin", m.m_pSin, 0, 0},
        {"sin", m.m_pSin, 8192, 46340},
        {"sin", m.m_pSin, 16384, 65536},
        {"sin", m.m_pSin, 32768, 0},
        {"sin", m.m_pSin, 49152, -65536},
        {"cos", m.m_pCos, 16384, 0},
        {"tan", m.m_pTan, 8192, 65536},
        {"tan", m.m_pTan, 16384, kMin},   // out of range
        {"tan", m.m_pTan, 49152, kMin},
        {"halftan", m.m_pHalfTan, 0, kMin},
        {"halftan", m.m_pHalfTan, 1, -684087872},
        {"halftan", m.m_pHalfTan, 16384, 0},
        {"halftan", m.m_pHalfTan, 32767, 684087872},
        {"asin", asinAt0, -65536, -16383},   // scale 65,535 / turn, not 65,536
        {"asin", asinAt0, -32768, -5461},
        {"asin", asinAt0, 0, 0},
        {"asin", asinAt0, 32768, 5461},
        {"acos", acosAt0, -65536, 32767},
        {"acos", acosAt0, 0, 16383},
        {"acos", acosAt0, 32768, 10922},
        {"sqrt", m.m_pSqrt, 65534, 255},
        {"sqrt", m.m_pSqrt, 65024, 254},
        {"sqrt", m.m_pSqrt, 65025, 255},
        {"sqrt", m.m_pSqrt, 3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.data[c.index], c.want) << c.table << "[" << c.index << "]";

    for (int32_t j = 0; j + 1 < SMathUtility::kHalfSteps; ++j)
        ASSERT_LT(m.m_pHalfTan[j], m.m_pHalfTan[j + 1]) << "half-turn tangents rise at " << j;
}

TEST(FixedMathLifecycle, InitSetsCountsAndRebuildsReleaseClears)
{
    SMathUtility math;
    math.m_nSteps = 12;   // whatever the object held before
    math.m_nScale = -3;
    ASSERT_EQ(math.Init(), 1);
    EXPECT_EQ(math.m_nSqrtCount, 65535);
    EXPECT_EQ(math.m_nSteps, 65536);
    EXPECT_EQ(math.m_nHalfSteps, 32768);
    EXPECT_EQ(math.m_nScale, 65536);
    EXPECT_TRUE(math.IsBuilt());

    ASSERT_EQ(math.Init(), 1);   // a second build replaces the tables
    EXPECT_EQ(math.Sin(16384), 65536);

    math.Release();
    EXPECT_FALSE(math.IsBuilt());
    EXPECT_EQ(math.m_pSin, nullptr);
    EXPECT_EQ(math.m_pCos, nullptr);
    EXPECT_EQ(math.m_pTan, nullptr);
    EXPECT_EQ(math.m_pAsin, nullptr);
    EXPECT_EQ(math.m_pAcos, nullptr);
    EXPECT_EQ(math.m_pHalfTan, nullptr);
    math.Release();   // releasing twice is harmless

    ASSERT_EQ(math.Init(), 1);
    EXPECT_EQ(math.Cos(0), 65536);
}

TEST(FixedMathLifecycle, NavigationDataHasItsOwnTables)
{
    EXPECT_EQ(SNavMathTables(), nullptr);
    ASSERT_EQ(SNavInit(), 1);
    const SMathUtility* nav = SNavMathTables();
    ASSERT_NE(nav, nullptr);
    EXPECT_TRUE(nav->IsBuilt());
    EXPECT_EQ(nav->GetAngle(3, 4), 9672);
    SNavShutdown();
    EXPECT_EQ(SNavMathTables(), nullptr);
    SNavShutdown();   // a second shutdown is harmless
    ASSERT_EQ(SNavInit(), 1);
    SNavShutdown();
}

// ---------------------------------------------------------------- lookups

TEST_F(FixedMath, NegativeAnglesReadOneStepFurther)
{
    struct Case {
        int32_t angle;
        int32_t index;
    };
    const Case cases[] = {
        {0, 0},           {1, 1},           {65535, 65535},   {65536, 0},
        {65537, 1},       {kMax, 65535},    {-1, 65534},      {-2, 65533},
        {-65535, 0},      {-65536, 65535},  {-65537, 65534},  {kMin, 65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SMathUtility::AngleIndex(c.angle), c.index) << c.angle;
        EXPECT_EQ(m.Sin(c.angle), m.m_pSin[c.index]) << c.angle;
        EXPECT_EQ(m.Cos(c.angle), m.m_pCos[c.index]) << c.angle;
        EXPECT_EQ(m.Tan(c.angle), m.m_pTan[c.index]) << c.angle;
    }
    EXPECT_EQ(m.Sin(-1), -12);
    EXPECT_EQ(m.Cos(-65536), 65536);
    EXPECT_EQ(m.Cos(65536), m.Cos(0));
}

TEST_F(FixedMath, Sqrt64Cases)
{
    struct Case {
        int64_t v;
        int32_t want;
    };
    const int64_t newtonLimit = int64_t{65535} << 28;
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {3, 1},
        {4, 2},
        {65534, 255},
        {65535, 256},   // one Newton step, not the exact root
        {65536, 256},
        {100000, 316},
        {1000000, 1000},
        {14000000, 3741},
        {int64_t{65535} * 65536, 65543},
        {int64_t{1} << 31, 46340},
        {1000000000000, 1000000},
        {int64_t{1} << 40, 1048576},
        {newtonLimit - 1, 4194303},   // last value of the Newton step
        // From here on the exact root, capped to 32 bits.
        {newtonLimit, 4194271},
        {int64_t{2000000000} * 2000000000, 2000000000},
        {int64_t{kMax} * kMax, kMax},
        {int64_t{kMax} * kMax + 2 * int64_t{kMax}, kMax},
        {int64_t{1} << 62, kMax},
        {std::numeric_limits<int64_t>::max(), kMax},
        {-1, 0},
        {std::numeric_limits<int64_t>::min(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.Sqrt64(c.v), c.want) << c.v;
}

TEST_F(FixedMath, LengthBeyondTheNewtonStepIsTheExactFloorRoot)
{
    // Vector lengths past the single Newton step's range must be exact, also
    // above 32 bits (three squared 32-bit coordinates reach 3 * 2^62).
    const uint64_t limit = uint64_t{65535} << 28;
    std::vector<uint64_t> values = {limit, limit + 1, uint64_t{3} << 62,
                                    std::numeric_limits<uint64_t>::max()};
    for (uint64_t r : {uint64_t{4194272}, uint64_t{46341} * 46341, uint64_t{0xFFFFFFFF},
                       uint64_t{3037000499}, uint64_t{2147483648}}) {
        values.push_back(r * r);
        values.push_back(r * r - 1);
        if (r < 0xFFFFFFFF)
            values.push_back(r * r + 2 * r);   // (r + 1)^2 - 1
    }
    uint64_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const uint64_t v = state >> (i % 20);   // spread over the magnitudes
        if (v >= limit)
            values.push_back(v);
    }
    for (uint64_t v : values) {
        const unsigned __int128 r = m.LengthOfSquared(v);
        ASSERT_LE(r * r, v) << v;
        ASSERT_GT((r + 1) * (r + 1), v) << v;
    }
}

TEST_F(FixedMath, GetAngleCases)
{
    struct Case {
        int32_t x, y, want;
    };
    const Case cases[] = {
        {1, 0, 0},         {0, 1, 16383},      {-1, 0, 32768},      {0, -1, 49152},
        {1, 1, 8192},      {-1, -1, 40960},    {1, -1, 57343},      {3, 4, 9672},
        {0, 0, 0},         {-1, 1, 24575},     {5, 0, 0},           {-5, 0, 32768},
        // Coordinates at the 32-bit limits, where 65,536 x x overflows 64 bits.
        {kMin, 0, 32768},  {kMax, 0, 0},       {0, kMin, 49152},    {0, kMax, 16383},
        {kMin, kMin, 40960},                   {kMax, kMax, 8192},  {kMax, -kMax, 57343},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.GetAngle(c.x, c.y), c.want) << "(" << c.x << ", " << c.y << ")";
}

TEST_F(FixedMath, GetAngleIgnoresScaleUpToTheLimits)
{
    // The angle depends only on x^2 / (x^2 + y^2), which scaling leaves exact;
    // the scaled vectors below overflow the plain 64-bit formula.
    const int32_t bases[][2] = {{3, 4}, {-3, 4}, {-3, -4}, {3, -4}, {1, 7}, {-7, 1}, {5, -2}};
    const int32_t factors[] = {1, 1000, 3000000, 300000000};
    for (const auto& b : bases) {
        const int32_t want = m.GetAngle(b[0], b[1]);
        for (int32_t k : factors)
            EXPECT_EQ(m.GetAngle(b[0] * k, b[1] * k), want)
                << "(" << b[0] << ", " << b[1] << ") x " << k;
    }
    EXPECT_EQ(m.GetAngle(3 * 536870911, 4 * 536870911), 9672);
}

TEST_F(FixedMath, AtanAsinAtanRatioCases)
{
    struct Case {
        const char* op;
        int32_t got, want;
    };
    const int32_t last = m.m_pHalfTan[32767];
    const int32_t second = m.m_pHalfTan[1];
    const Case cases[] = {
        {"Atan(0)", m.Atan(0), 65535},   // the interval ending at entry 16,384 is met first
        {"Atan(1)", m.Atan(1), 0},
        {"Atan(-1)", m.Atan(-1), 65535},
        {"Atan(65536)", m.Atan(65536), 8191},
        {"Atan(-65536)", m.Atan(-65536), 57343},
        {"Atan(min)", m.Atan(kMin), 49152},
        {"Atan(second entry)", m.Atan(second), 49152},
        {"Atan(second entry + 1)", m.Atan(second + 1), 49153},
        {"Atan(last entry)", m.Atan(last), 16382},
        {"Atan(last entry + 1)", m.Atan(last + 1), 16384},
        {"Atan(max)", m.Atan(kMax), 16384},

        {"Asin(0)", m.Asin(0), 0},
        {"Asin(32768)", m.Asin(32768), 5461},
        {"Asin(-32768)", m.Asin(-32768), 65536 - 5461},
        {"Asin(-65536)", m.Asin(-65536), 49153},
        {"Asin(-65537)", m.Asin(-65537), 49152},
        {"Asin(65535)", m.Asin(65535), m.m_pAsin[131071]},
        {"Asin(65536)", m.Asin(65536), 16384},
        {"Asin(min)", m.Asin(kMin), 49152},
        {"Asin(max)", m.Asin(kMax), 16384},

        {"AtanRatio(0, 5)", m.AtanRatio(0, 5), 0},
        {"AtanRatio(1, 1)", m.AtanRatio(1, 1), 8191},
        {"AtanRatio(2, -2)", m.AtanRatio(2, -2), 57343},
        {"AtanRatio(-1, 1)", m.AtanRatio(-1, 1), 57343},
        {"AtanRatio(3, 1)", m.AtanRatio(3, 1), m.Atan(65536 / 3)},
        {"AtanRatio(-3, 1)", m.AtanRatio(-3, 1), m.Atan(-(65536 / 3))},   // truncates
        // Quotients beyond 32 bits saturate instead of keeping the low bits
        // (y / x = 65,536 would otherwise read as tangent 0).
        {"AtanRatio(1, 65536)", m.AtanRatio(1, 65536), 16384},
        {"AtanRatio(1, max)", m.AtanRatio(1, kMax), 16384},
        {"AtanRatio(-1, max)", m.AtanRatio(-1, kMax), 49152},
        {"AtanRatio(-1, min)", m.AtanRatio(-1, kMin), 16384},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.op;
}

// ---------------------------------------------------------------- rotations

TEST_F(FixedMath, Rotate2DAndRotatePointCases)
{
    struct Case {
        int32_t angle, x, y, wantX, wantY;
    };
    const Case cases[] = {
        {0, 100, 7, 100, 7},
        {16384, 100, 0, 0, 100},
        {32768, 3, 5, -3, -5},
        {8192, 100, 0, 70, 70},       // 46,340 x 100 / 65,536 = 70.7
        {8192, -100, 0, -70, -70},    // truncated towards zero, not down
        {8192, 1, 0, 0, 0},
        {8192, -1, 0, 0, 0},
        {-65536, 100, 0, 100, m.Sin(65535) * 100 / 65536},
        // Results beyond 32 bits saturate instead of wrapping to the far side.
        {32768, kMin, 0, kMax, 0},
        {8192, kMax, kMax, 0, kMax},
        {8192, kMin, kMin, 0, kMin},
    };
    for (const Case& c : cases) {
        int32_t x = -1, y = -1;
        m.Rotate2D(c.angle, c.x, c.y, x, y);
        EXPECT_EQ(x, c.wantX) << c.angle << " (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(y, c.wantY) << c.angle << " (" << c.x << ", " << c.y << ")";

        SPoint3 p{c.x, c.y, 42};
        m.RotatePoint(c.angle, p, p);   // in place
        EXPECT_EQ(p, (SPoint3{c.wantX, c.wantY, 42})) << c.angle;
    }
}

TEST_F(FixedMath, Rotate3DTurnsAboutXThenYThenZ)
{
    struct Case {
        int32_t angleX, angleZ, angleY;
        SPoint3 in, want;
    };
    const Case cases[] = {
        {0, 0, 0, {1, 2, 3}, {1, 2, 3}},
        {16384, 0, 0, {5, 1000, 0}, {5, 0, 1000}},      // y towards z
        {0, 0, 16384, {1000, 5, 0}, {0, 5, -1000}},     // z towards -x
        {0, 16384, 0, {1000, 0, 7}, {0, 1000, 7}},      // x towards y
        // The order shows: about x first turns y into z, which the turn about z
        // then leaves alone (z first would give (-1000, 0, 0)).
        {16384, 16384, 0, {0, 1000, 0}, {0, 0, 1000}},
        // About y uses the already-turned z.
        {16384, 0, 16384, {0, 1000, 0}, {1000, 0, 0}},
        // Half turns of the corner point: the first stage saturates at the
        // maximum, the later ones turn it back to one above the minimum.
        {32768, 32768, 32768, {kMin, kMin, kMin}, {kMin + 1, kMin + 1, kMin + 1}},
    };
    for (const Case& c : cases) {
        SPoint3 out{-1, -1, -1};
        m.Rotate3D(c.angleX, c.in.x, c.in.y, c.in.z, c.angleZ, c.angleY, out.x, out.y, out.z);
        EXPECT_EQ(out, c.want) << c.angleX << " " << c.angleZ << " " << c.angleY << " (" << out.x
                               << ", " << out.y << ", " << out.z << ")";
    }
}

// ---------------------------------------------------------------- vectors

TEST_F(FixedMath, CalcDistanceCases)
{
    struct Case {
        SPoint3 p, q;
        int32_t want;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{0, 0, 0}, {3, 4, 0}, 5},
        {{10, 10, 10}, {11, 12, 12}, 3},
        {{-5, 0, 0}, {5, 0, 0}, 10},
        {{0, 0, 0}, {0, 0, 256}, 256},
        {{0, 0, 0}, {1000, 0, 0}, 1000},
        {{0, 0, 0}, {255, 0, 0}, 255},
        // The difference no longer fits 32 bits; the distance still does.
        {{1100000000, 0, 0}, {-1000000000, 0, 0}, 2100000000},
        {{kMax, 0, 0}, {kMin, 0, 0}, kMax},
        {{kMax, kMax, kMax}, {kMin, kMin, kMin}, kMax},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SCalcDistance(c.p, c.q), c.want) << c.p.x << " " << c.q.x;
        EXPECT_EQ(SCalcDistance(c.q, c.p), c.want) << c.p.x << " " << c.q.x;
    }
}

TEST_F(FixedMath, NormalizeVectorCases)
{
    struct Case {
        SPoint3 in, want;
    };
    const Case cases[] = {
        {{3, 4, 0}, {39321, 52428, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 0, -7}, {0, 0, -65536}},
        {{1, 1, 1}, {65536, 65536, 65536}},   // Sqrt64(3) is 1
        {{1000, 2000, 3000}, {17518, 35036, 52554}},
        {{-3, -4, 0}, {-39321, -52428, 0}},
        {{1 << 20, 0, 0}, {65536, 0, 0}},
        {{kMax, 0, 0}, {65536, 0, 0}},
        {{kMin, kMin, kMin}, {-37837, -37837, -37837}},
    };
    for (const Case& c : cases) {
        SPoint3 v = c.in;
        SNormalizeVector3(v);
        EXPECT_EQ(v, c.want) << c.in.x << " " << c.in.y << " " << c.in.z << " -> " << v.x << " "
                             << v.y << " " << v.z;
    }
}

TEST_F(FixedMath, MoveAlongVectorCases)
{
    struct Case {
        SPoint3 p, d;
        int32_t distance;
        SPoint3 want;
    };
    const Case cases[] = {
        {{0, 0, 0}, {3, 4, 0}, 10, {6, 8, 0}},
        {{1, 2, 3}, {0, 0, 0}, 10, {1, 2, 3}},   // no direction: no move
        {{0, 0, 0}, {-3, -4, 0}, 7, {-4, -5, 0}},   // truncated towards zero
        {{0, 0, 0}, {3, 4, 0}, -7, {-4, -5, 0}},
        {{0, 0, 100}, {0, 0, 5}, 50, {0, 0, 150}},
        {{0, 0, 0}, {1000, 2000, 3000}, 3741, {1000, 2000, 3000}},
        {{kMax - 5, 0, 0}, {1, 0, 0}, 100, {kMax, 0, 0}},
        {{kMin + 5, 0, 0}, {-1, 0, 0}, kMax, {kMin, 0, 0}},
        {{0, 0, 0}, {kMin, kMin, kMin}, 1000, {-577, -577, -577}},
        {{0, 0, 0}, {kMax, 0, 0}, kMax, {kMax, 0, 0}},
    };
    for (const Case& c : cases) {
        SPoint3 p = c.p;
        SMoveAlongVector(p, c.d, c.distance);
        EXPECT_EQ(p, c.want) << c.d.x << " " << c.d.y << " " << c.distance << " -> " << p.x
                             << " " << p.y << " " << p.z;
    }
}

TEST_F(FixedMath, MoveAlongAngleCases)
{
    struct Case {
        int32_t angle;
        SPoint3 p;
        int32_t distance;
        SPoint3 want;
    };
    const Case cases[] = {
        {0, {0, 0, 9}, 100, {100, 0, 9}},
        {32768, {0, 0, 0}, 100, {-100, 0, 0}},
        {16384, {0, 0, 0}, 100, {0, 100, 0}},
        {49152, {10, 10, 0}, 100, {10, -90, 0}},
        {8192, {0, 0, 0}, 100, {70, 70, 0}},
        {8192, {0, 0, 0}, -100, {-71, -71, 0}},   // arithmetic shift rounds down
        {-65536, {0, 0, 0}, 100, {100, -1, 0}},    // reads step 65,535: sine -6
        {0, {kMax - 10, 0, 0}, 1000, {kMax, 0, 0}},
        {32768, {kMin + 10, 0, 0}, kMax, {kMin, 0, 0}},
        {16384, {0, kMax, 0}, kMax, {0, kMax, 0}},
    };
    for (const Case& c : cases) {
        SPoint3 p = c.p;
        SMoveAlongAngle(c.angle, p, c.distance);
        EXPECT_EQ(p, c.want) << c.angle << " " << c.distance << " -> " << p.x << " " << p.y;

        int32_t x = c.p.x, y = c.p.y;
        SMoveAlongAngle(c.angle, x, y, c.distance);
        EXPECT_EQ(x, c.want.x);
        EXPECT_EQ(y, c.want.y);
    }
}

// ---------------------------------------------------------------- angle helpers

TEST(FixedMathAngles, AngleDiffCases)
{
    struct Case {
        int32_t a, b, want;
    };
    const Case cases[] = {
        {0, 65535, 1},      {65535, 0, 1},      {0, 32768, 32768},  {32768, 0, 32768},
        {100, 40000, 25636}, {40000, 100, 25636}, {5, 5, 0},        {0, 32769, 32767},
        {16384, 49152, 32768},
        // Outside 0..65,535 the formula is meaningless but stays defined.
        {kMax, kMin, kMin}, {kMin, kMax, kMin}, {kMin, 0, kMin + 65536},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SAngleDiff(c.a, c.b), c.want) << c.a << " " << c.b;
}

TEST(FixedMathAngles, StepAngleCases)
{
    struct Case {
        int32_t target, step, current, want;
    };
    const Case cases[] = {
        {10, 5, 65530, 65535},    // forward through 0 is shorter
        {10, 10, 65530, 5},       // the wrap subtracts 65,535: 5, not 4
        {65530, 20, 10, 65525},   // 10 - 20 + 65,535
        {100, 5, 100, 100},       // at the target
        {100, 5, 90, 95},
        {100, 50, 90, 140},       // does not stop at the target
        {90, 5, 100, 95},
        {32767, 1, 0, 1},         // just under half a turn: forward
        {32768, 1, 0, 65534},     // half a turn: backward, 0 - 1 + 65,535
        {0, 1, 32767, 32766},
        {0, 1, 32768, 32769},     // half a turn the other way: forward
        {0, 65535, 65535, 65535}, // 65,535 + 65,535 - 65,535
        // Extreme arguments: defined, saturated where the sum leaves 32 bits.
        {kMax, 1, kMin, kMin + 65534},
        {kMin, 1, kMax, kMax - 65534},
        {10, kMax, 5, kMax},
        {5, kMax, 10, 10 - kMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SStepAngle(c.target, c.step, c.current), c.want)
            << c.target << " " << c.step << " " << c.current;
}

// ---------------------------------------------------------------- limits

TEST_F(FixedMath, ExtremeArgumentsGiveResultsInRange)
{
    // Runs every helper over the 32-bit corner values; the sanitizers catch
    // any overflow or bad conversion, the checks below the ranges each helper
    // promises.
    const int32_t values[] = {kMin,   kMin + 1, -65537, -65536, -32768, -1, 0,
                              1,      32768,    65535,  65536,  65537,  kMax - 1, kMax};
    for (int32_t a : values) {
        EXPECT_GE(m.Asin(a), 0);
        EXPECT_LT(m.Asin(a), 65536);
        EXPECT_GE(m.Atan(a), 0);
        EXPECT_LT(m.Atan(a), 65536);
        for (int32_t b : values) {
            const int32_t g = m.GetAngle(a, b);
            EXPECT_GE(g, 0) << a << " " << b;
            EXPECT_LT(g, 65536) << a << " " << b;
            const int32_t r = m.AtanRatio(a, b);
            EXPECT_GE(r, 0);
            EXPECT_LT(r, 65536);
            const int32_t d = SAngleDiff(a, b);
            if (a >= 0 && a < 65536 && b >= 0 && b < 65536) {
                EXPECT_GE(d, 0);
                EXPECT_LE(d, 32768);
            }
            int32_t x, y, z;
            m.Rotate2D(a, a, b, x, y);
            m.Rotate3D(a, a, b, a, b, a, x, y, z);
            SPoint3 p{a, b, a};
            SMoveAlongAngle(a, p, b);
            SMoveAlongVector(p, SPoint3{b, a, b}, a);
            SNormalizeVector3(p);
            EXPECT_GE(SCalcDistance(SPoint3{a, b, a}, SPoint3{b, a, b}), 0);
            SStepAngle(a, b, a);
            SStepAngle(b, a, b);
        }
    }
}

} // namespace
