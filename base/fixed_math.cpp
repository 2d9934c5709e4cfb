#include "base/fixed_math.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

SMathUtility g_MathUtility;

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Values from here on are beyond the reach of the single Newton step.
constexpr int64_t kNewtonLimit = int64_t{65535} << 28;

// A full turn in radians rounded to a 32-bit float, used as a double. All the
// tables are built from this value, not from the exact 2*pi.
constexpr double kTurn = static_cast<double>(static_cast<float>(6.283185307179586));

int32_t Saturate32(int64_t v)
{
    if (v < kInt32Min)
        return static_cast<int32_t>(kInt32Min);
    if (v > kInt32Max)
        return static_cast<int32_t>(kInt32Max);
    return static_cast<int32_t>(v);
}

// Rounds to the nearest 32-bit float, as a single-precision store does.
// Magnitudes beyond the float range become infinite (never reached by the
// tables, but the conversion must stay defined).
double F32(double v)
{
    if (std::isnan(v))
        return v;
    if (std::fabs(v) > static_cast<double>(FLT_MAX))
        return std::copysign(std::numeric_limits<double>::infinity(), v);
    return static_cast<double>(static_cast<float>(v));
}

// Truncates towards zero; NaN and values outside the 32-bit range become
// -2,147,483,648 (the value the tables record for "out of range").
int32_t Trunc32(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return static_cast<int32_t>(kInt32Min);
    return static_cast<int32_t>(v);
}

// Exact floor square root of a 64-bit value from 65,535 up: Newton steps
// from the table root of the reduced value plus one, which is never below the
// true root, so the steps fall monotonically onto the floor root (two or
// three steps from a start within 1/255 of it).
uint64_t ExactRoot(const int32_t* sqrtTable, uint64_t v)
{
    int shift = 4;
    while ((v >> shift) >= static_cast<uint64_t>(SMathUtility::kSqrtCount))
        shift += 4;
    uint64_t x = static_cast<uint64_t>(sqrtTable[v >> shift] + 1) << (shift / 2);
    for (;;) {
        const uint64_t next = (x + v / x) >> 1;
        if (next >= x)
            return x;
        x = next;
    }
}

uint64_t Square(int64_t v)
{
    uint64_t m = static_cast<uint64_t>(v < 0 ? -v : v);   // |v| < 2^32 here
    return m * m;
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    uint64_t s = a + b;
    return s < a ? std::numeric_limits<uint64_t>::max() : s;
}

// 64-bit multiply-and-divide of the vector helpers; |a * b| < 2^63 for the
// argument ranges used here.
int64_t MulDiv(int64_t a, int64_t b, int64_t d) { return a * b / d; }


// The tables hold the same values in every object, and computing them takes
// several hundred thousand calls into the maths library (and, for fresh
// memory, a page fault per 4 KB): they are computed once per process, on two
// threads, and every object reads the same ones. They live until the end.
struct MathTables {
    bool ok = false;
    std::unique_ptr<int32_t[]> sqrt, sin, cos, tan, asin, acos, halfTan;
};

void FillArcTables(int32_t* asinTable, int32_t* acosTable)
{
    // 65,535 / turn, not 65,536 / turn: asin(-1) is -16,383 steps.
    const double factor = 65535.0 / kTurn;
    for (int32_t i = -SMathUtility::kScale; i < SMathUtility::kScale; ++i) {
        double x = static_cast<double>(i) / SMathUtility::kScale;
        asinTable[i + SMathUtility::kScale] = Trunc32(F32(std::asin(x)) * factor);
        acosTable[i + SMathUtility::kScale] = Trunc32(F32(std::acos(x)) * factor);
    }
}

void FillTurnTables(MathTables& t)
{
    constexpr int32_t kSqrtCount = SMathUtility::kSqrtCount, kSteps = SMathUtility::kSteps,
                      kHalfSteps = SMathUtility::kHalfSteps, kScale = SMathUtility::kScale;
    for (int32_t i = 0, root = 0; i < kSqrtCount; ++i) {
        while (static_cast<int64_t>(root + 1) * (root + 1) <= i)
            ++root;
        t.sqrt[i] = root;
    }
    for (int32_t i = 0; i < kSteps; ++i) {
        double a = F32(i * kTurn / kSteps);
        t.sin[i] = Trunc32(F32(std::sin(a)) * kScale);
        t.cos[i] = Trunc32(F32(std::cos(a)) * kScale);
        t.tan[i] = Trunc32(F32(std::tan(a)) * kScale);
    }
    for (int32_t j = 0; j < kHalfSteps; ++j) {
        // From the quarter turn back to zero the angles are those of the
        // full-turn table, to the bit.
        if (j >= kHalfSteps / 2) {
            t.halfTan[j] = t.tan[j - kHalfSteps / 2];
            continue;
        }
        double a = F32((j - kHalfSteps / 2) * kTurn / kSteps);
        t.halfTan[j] = Trunc32(F32(std::tan(a)) * kScale);
    }
}

const MathTables& BuiltTables()
{
    static MathTables* tables = new MathTables;  // read until the very end
    static std::once_flag once;
    std::call_once(once, [] {
        MathTables& t = *tables;
        t.sqrt.reset(new (std::nothrow) int32_t[SMathUtility::kSqrtCount]);
        t.sin.reset(new (std::nothrow) int32_t[SMathUtility::kSteps]);
        t.cos.reset(new (std::nothrow) int32_t[SMathUtility::kSteps]);
        t.tan.reset(new (std::nothrow) int32_t[SMathUtility::kSteps]);
        t.asin.reset(new (std::nothrow) int32_t[SMathUtility::kArcCount]);
        t.acos.reset(new (std::nothrow) int32_t[SMathUtility::kArcCount]);
        t.halfTan.reset(new (std::nothrow) int32_t[SMathUtility::kHalfSteps]);
        if (!t.sqrt || !t.sin || !t.cos || !t.tan || !t.asin || !t.acos || !t.halfTan)
            return;  // left unbuilt: every Init fails, as when its own allocation fails
        std::thread arcs;
        try {
            arcs = std::thread(FillArcTables, t.asin.get(), t.acos.get());
        } catch (const std::system_error&) {
            FillArcTables(t.asin.get(), t.acos.get());  // no thread to be had
        }
        FillTurnTables(t);
        if (arcs.joinable())
            arcs.join();
        t.ok = true;
    });
    return *tables;
}

} // namespace

int32_t SMathUtility::Init()
{
    m_nSqrtCount = kSqrtCount;
    m_nSteps = kSteps;
    m_nHalfSteps = kHalfSteps;
    m_nScale = kScale;
    Release();

    const MathTables& t = BuiltTables();
    if (!t.ok)
        return 0;
    m_pSqrt = t.sqrt.get();
    m_pSin = t.sin.get();
    m_pCos = t.cos.get();
    m_pTan = t.tan.get();
    m_pAsin = t.asin.get();
    m_pAcos = t.acos.get();
    m_pHalfTan = t.halfTan.get();
    return 1;
}

void SMathUtility::Release()
{
    m_pSqrt = nullptr;
    m_pSin = nullptr;
    m_pCos = nullptr;
    m_pTan = nullptr;
    m_pAsin = nullptr;
    m_pAcos = nullptr;
    m_pHalfTan = nullptr;
}

uint64_t SMathUtility::LengthOfSquared(uint64_t v) const
{
    if (v < static_cast<uint64_t>(kSqrtCount))
        return static_cast<uint64_t>(m_pSqrt[v]);
    if (v >= static_cast<uint64_t>(kNewtonLimit))
        return ExactRoot(m_pSqrt, v);
    // One Newton step from the table root of v reduced by the smallest shift
    // (4, 8, ... 28 bits) that brings it into the table.
    int shift = 4;
    while ((v >> shift) >= static_cast<uint64_t>(kSqrtCount))
        shift += 4;
    uint64_t r = static_cast<uint64_t>(m_pSqrt[v >> shift]) << (shift / 2);
    return (r + v / r) >> 1;
}

int32_t SMathUtility::Sqrt64(int64_t v) const
{
    if (v <= 0)
        return 0;
    return Saturate32(static_cast<int64_t>(LengthOfSquared(static_cast<uint64_t>(v))));
}

int32_t SMathUtility::Asin(int32_t v) const
{
    int32_t m;
    if (v < -kScale)
        m = -16384;
    else if (v >= kScale)
        m = 16384;
    else
        m = m_pAsin[v + kScale];
    return m < 0 ? m + kSteps : m;
}

int32_t SMathUtility::Atan(int32_t t) const
{
    const int32_t* p = m_pHalfTan;
    if (t < p[0])
        return kSteps - 16384;
    if (t > p[kHalfSteps - 1])
        return 16384;
    int32_t m;
    if (t <= p[1]) {
        m = -16384;
    } else {
        int32_t lo = 0;
        int32_t hi = kHalfSteps - 2;
        int32_t mid = 0;
        while (lo <= hi) {
            mid = lo + (hi - lo) / 2;
            if (p[mid] <= t && p[mid + 1] >= t)
                break;
            if (p[mid] <= t)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        m = mid - 16384;
    }
    return m < 0 ? m + kSteps : m;
}

int32_t SMathUtility::AtanRatio(int32_t x, int32_t y) const
{
    if (x == 0)
        return 0;
    return Atan(Saturate32(static_cast<int64_t>(y) * kScale / x));
}

int32_t SMathUtility::GetAngle(int32_t x, int32_t y) const
{
    if (y == 0)
        return x < 0 ? 32768 : 0;

    // h = 65,536 x^2 / (x^2 + y^2). The squares are below 2^62 each, so their
    // sum fits 64 bits unsigned; 65,536 x^2 does only while x^2 < 2^47, past
    // that the product is formed in 128 bits.
    uint64_t xx = Square(x);
    uint64_t sum = xx + Square(y);
    uint64_t h;
    if (xx < (uint64_t{1} << 47))
        h = (xx << 16) / sum;
    else
        h = static_cast<uint64_t>((static_cast<unsigned __int128>(xx) << 16) / sum);

    int32_t c = Sqrt64(static_cast<int64_t>(h << 16));   // h <= 65,536
    if (x < 0)
        c = -c;

    int32_t m;
    if (c < -kScale)
        m = 32768;
    else if (c < kScale)
        m = m_pAcos[c + kScale];
    else
        m = 0;
    if (m < 0)
        m += kSteps;
    if (y < 0)
        m = kSteps - m - 1;
    if (m < 0)
        m += kSteps;
    return m;
}

void SMathUtility::Rotate2D(int32_t angle, int32_t x, int32_t y, int32_t& outX,
                            int32_t& outY) const
{
    const int64_t s = Sin(angle);
    const int64_t c = Cos(angle);
    const int32_t nx = Saturate32((x * c - y * s) / kScale);
    const int32_t ny = Saturate32((x * s + y * c) / kScale);
    outX = nx;
    outY = ny;
}

void SMathUtility::RotatePoint(int32_t angle, const SPoint3& in, SPoint3& out) const
{
    const int32_t z = in.z;
    Rotate2D(angle, in.x, in.y, out.x, out.y);
    out.z = z;
}

void SMathUtility::Rotate3D(int32_t angleX, int32_t x, int32_t y, int32_t z, int32_t angleZ,
                            int32_t angleY, int32_t& outX, int32_t& outY, int32_t& outZ) const
{
    int64_t s = Sin(angleX);
    int64_t c = Cos(angleX);
    const int32_t y1 = Saturate32((y * c - z * s) / kScale);
    const int32_t z1 = Saturate32((z * c + y * s) / kScale);

    s = Sin(angleY);
    c = Cos(angleY);
    const int32_t z2 = Saturate32((z1 * c - x * s) / kScale);
    const int32_t x2 = Saturate32((x * c + z1 * s) / kScale);

    s = Sin(angleZ);
    c = Cos(angleZ);
    const int32_t x3 = Saturate32((x2 * c - y1 * s) / kScale);
    const int32_t y3 = Saturate32((y1 * c + x2 * s) / kScale);

    outX = x3;
    outY = y3;
    outZ = z2;
}

int32_t SCalcDistance(const SPoint3& p, const SPoint3& q, const SMathUtility& math)
{
    // Differences in 64 bits: in 32 bits they would wrap for far-apart points.
    uint64_t sum = Square(static_cast<int64_t>(p.x) - q.x);
    sum = SaturatingAdd(sum, Square(static_cast<int64_t>(p.y) - q.y));
    sum = SaturatingAdd(sum, Square(static_cast<int64_t>(p.z) - q.z));
    if (sum == 0)
        return 0;
    return Saturate32(static_cast<int64_t>(math.LengthOfSquared(sum)));
}

void SNormalizeVector3(SPoint3& v, const SMathUtility& math)
{
    // Three squares of 32-bit values stay below 3 * 2^62 < 2^64.
    const uint64_t sum = Square(v.x) + Square(v.y) + Square(v.z);
    if (sum == 0)
        return;
    const int64_t len = static_cast<int64_t>(math.LengthOfSquared(sum));
    v.x = Saturate32(MulDiv(v.x, SMathUtility::kScale, len));
    v.y = Saturate32(MulDiv(v.y, SMathUtility::kScale, len));
    v.z = Saturate32(MulDiv(v.z, SMathUtility::kScale, len));
}

void SMoveAlongVector(SPoint3& p, const SPoint3& d, int32_t distance, const SMathUtility& math)
{
    const uint64_t sum = Square(d.x) + Square(d.y) + Square(d.z);
    if (sum == 0)
        return;
    const int64_t len = static_cast<int64_t>(math.LengthOfSquared(sum));
    p.x = Saturate32(p.x + MulDiv(d.x, distance, len));
    p.y = Saturate32(p.y + MulDiv(d.y, distance, len));
    p.z = Saturate32(p.z + MulDiv(d.z, distance, len));
}

void SMoveAlongAngle(int32_t angle, int32_t& x, int32_t& y, int32_t distance,
                     const SMathUtility& math)
{
    // Arithmetic shift: the step rounds towards minus infinity.
    x = Saturate32(x + ((static_cast<int64_t>(math.Cos(angle)) * distance) >> 16));
    y = Saturate32(y + ((static_cast<int64_t>(math.Sin(angle)) * distance) >> 16));
}

void SMoveAlongAngle(int32_t angle, SPoint3& p, int32_t distance, const SMathUtility& math)
{
    SMoveAlongAngle(angle, p.x, p.y, distance, math);
}

int32_t SAngleDiff(int32_t a, int32_t b)
{
    int64_t d = static_cast<int64_t>(a) - b;
    if (d < 0)
        d = -d;
    return Saturate32(d <= 32768 ? d : 65536 - d);
}

int32_t SStepAngle(int32_t target, int32_t step, int32_t current)
{
    if (target == current)
        return target;
    const int64_t t = target;
    const int64_t c = current;
    int64_t r;
    if (t > c) {
        if (t - c < 32768) {
            r = c + step;
        } else {
            r = c - step;
            if (r < 0)
                r += 65535;
        }
    } else {
        if (c - t < 32768) {
            r = c - step;
        } else {
            r = c + step;
            if (r > 65535)
                r -= 65535;
        }
    }
    return Saturate32(r);
}

namespace {

// Scratch records of the navigation code; nothing reads them yet.
struct NavRecord {
    std::byte data[520];
};
constexpr size_t kNavRecords = 1024;

struct NavState {
    std::unique_ptr<SMathUtility> math;
    std::unique_ptr<NavRecord[]> scratch;
};
NavState g_nav;

} // namespace

int32_t SNavInit()
{
    // The scratch reserve is optional: failing to get it does not fail start-up.
    g_nav.scratch.reset(new (std::nothrow) NavRecord[kNavRecords]);
    g_nav.math.reset(new (std::nothrow) SMathUtility);
    if (!g_nav.math)
        return 0;
    if (!g_nav.math->Init()) {
        g_nav.math.reset();
        return 0;
    }
    return 1;
}

void SNavShutdown()
{
    if (g_nav.math)
        g_nav.math->Release();
    g_nav.math.reset();
    g_nav.scratch.reset();
}

const SMathUtility* SNavMathTables() { return g_nav.math.get(); }
