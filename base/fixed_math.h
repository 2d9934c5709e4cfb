#pragma once
#include <cstdint>
#include <memory>

// Integer geometry of the game world. Positions are 32-bit integers, angles
// have 65,536 steps per full turn (step 0 along +x, growing towards +y,
// 16,384 steps a quarter turn), and sines, cosines and tangents are scaled by
// 65,536. Every movement and facing computation goes through these tables
// with their exact integer rounding, because the server sees the results.
//
// Where the plain 32/64-bit arithmetic of a formula would overflow (inputs
// near the 32-bit limits), the result is computed with wider arithmetic and
// saturated to the 32-bit range instead of wrapping; in every other case the
// result is bit-for-bit what the plain integer formula gives, so the client
// and the server agree on it.

// A point or vector of three 32-bit coordinates; 2D operations use x and y.
struct SPoint3 {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    friend bool operator==(const SPoint3&, const SPoint3&) = default;
};

// The lookup tables. Every query reads the tables, so the object must have
// been built (Init) first; after Init it is read-only and may be shared by
// threads without locks.
class SMathUtility {
public:
    static constexpr int32_t kSqrtCount = 65535;   // square roots of 0 .. 65,534
    static constexpr int32_t kSteps = 65536;       // angle steps per full turn
    static constexpr int32_t kHalfSteps = 32768;   // entries of the half-turn tangents
    static constexpr int32_t kScale = 65536;       // fixed-point one
    static constexpr int32_t kArcCount = 131072;   // arcsine / arccosine entries

    SMathUtility() = default;
    SMathUtility(const SMathUtility&) = delete;
    SMathUtility& operator=(const SMathUtility&) = delete;

    // Takes the tables (computed at the first Init of the process). 1 on
    // success, 0 when they cannot be allocated (the object then holds none).
    int32_t Init();
    // Lets go of the seven tables: their pointers are cleared.
    void Release();
    bool IsBuilt() const { return m_pSqrt != nullptr; }

    // Table index of any 32-bit angle: a non-negative angle reads a mod 65,536;
    // a negative one reads (a rem 65,536) + 65,535, one step past its own
    // direction (so -1 reads 65,534). Code that reads m_pSin/m_pCos/m_pTan
    // directly must use this rule.
    static int32_t AngleIndex(int32_t angle)
    {
        return angle >= 0 ? (angle & 0xFFFF) : (angle % 65536) + 65535;
    }

    // Integer square root: table for small values, else one Newton step from
    // a table estimate (which may differ from the exact root: 65,535 -> 256).
    // 0 for v <= 0. From 65,535 * 2^28 on, the exact floor root capped at
    // 2,147,483,647.
    int32_t Sqrt64(int64_t v) const;

    int32_t Sin(int32_t angle) const { return m_pSin[AngleIndex(angle)]; }
    int32_t Cos(int32_t angle) const { return m_pCos[AngleIndex(angle)]; }
    int32_t Tan(int32_t angle) const { return m_pTan[AngleIndex(angle)]; }

    // Angle 0..65,535 whose sine (x 65,536) is v.
    int32_t Asin(int32_t v) const;
    // Angle 0..65,535 whose tangent (x 65,536) is t, by binary search in the
    // half-turn tangent table; the first matching interval wins (Atan(0) is
    // 65,535).
    int32_t Atan(int32_t t) const;
    // Atan of (y x 65,536) / x, truncated; 0 when x is 0. A quotient beyond
    // the 32-bit range saturates (giving the quarter turn on that side).
    int32_t AtanRatio(int32_t x, int32_t y) const;
    // Angle 0..65,535 of the vector (x, y); any 32-bit x and y.
    int32_t GetAngle(int32_t x, int32_t y) const;

    // (x, y) turned about the z axis; z copied. in and out may be the same.
    void RotatePoint(int32_t angle, const SPoint3& in, SPoint3& out) const;
    void Rotate2D(int32_t angle, int32_t x, int32_t y, int32_t& outX, int32_t& outY) const;
    // Turned about x, then about y, then about z.
    void Rotate3D(int32_t angleX, int32_t x, int32_t y, int32_t z, int32_t angleZ,
                  int32_t angleY, int32_t& outX, int32_t& outY, int32_t& outZ) const;

    // Length used by the vector helpers: Sqrt64 of a sum of squares, but
    // without the 32-bit cap for sums beyond the Newton step's range.
    uint64_t LengthOfSquared(uint64_t sumOfSquares) const;

    int32_t m_nSqrtCount = 0;
    int32_t m_nSteps = 0;
    int32_t m_nHalfSteps = 0;
    int32_t m_nScale = 0;
    // The process-wide tables, computed once and shared read-only by every
    // object; null until Init and after Release.
    const int32_t* m_pSqrt = nullptr;      // m_nSqrtCount entries
    const int32_t* m_pSin = nullptr;       // m_nSteps entries, x 65,536
    const int32_t* m_pCos = nullptr;       // m_nSteps entries, x 65,536
    const int32_t* m_pTan = nullptr;       // m_nSteps entries, x 65,536
    const int32_t* m_pAsin = nullptr;      // kArcCount entries, steps, for -65,536 .. 65,535
    const int32_t* m_pAcos = nullptr;      // kArcCount entries, steps
    const int32_t* m_pHalfTan = nullptr;   // m_nHalfSteps entries, angles -16,384 .. 16,383
};

// The process-wide tables, built by the client interface at start-up and
// read-only afterwards.
extern SMathUtility g_MathUtility;

// Sqrt64 of the squared 3D distance; saturates at 2,147,483,647.
int32_t SCalcDistance(const SPoint3& p, const SPoint3& q,
                      const SMathUtility& math = g_MathUtility);
// Scales v to length 65,536; a zero vector is left as it is.
void SNormalizeVector3(SPoint3& v, const SMathUtility& math = g_MathUtility);
// Moves p by `distance` along the direction d (x, y and z); nothing for a
// zero direction. Coordinates saturate at the 32-bit limits.
void SMoveAlongVector(SPoint3& p, const SPoint3& d, int32_t distance,
                      const SMathUtility& math = g_MathUtility);
// Moves (x, y) by `distance` along the angle: x += (cos x distance) >> 16,
// y += (sin x distance) >> 16 (rounding towards minus infinity).
void SMoveAlongAngle(int32_t angle, int32_t& x, int32_t& y, int32_t distance,
                     const SMathUtility& math = g_MathUtility);
void SMoveAlongAngle(int32_t angle, SPoint3& p, int32_t distance,
                     const SMathUtility& math = g_MathUtility);

// Difference 0..32,768 of two angles the shorter way round (angles 0..65,535).
int32_t SAngleDiff(int32_t a, int32_t b);
// `current` turned by one `step` towards `target`, the shorter way; it does
// not stop at the target, and the wrap adds or subtracts 65,535.
int32_t SStepAngle(int32_t target, int32_t step, int32_t current);

// Navigation scratch data: a private copy of the tables and a reserve of
// scratch records. 0 only when the private tables cannot be built.
int32_t SNavInit();
void SNavShutdown();
// The private tables while SNavInit is in effect, else null.
const SMathUtility* SNavMathTables();
