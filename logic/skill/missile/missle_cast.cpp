/*
 * Computes the ids, pseudo-random spreads, start points and directions of the missiles that a
 * client-side cast launches, with no side effects. SCalcSlotLaunch handles one slot in this order:
 * it wraps the base heading plus the slot's offset, seeds SCalcCastSpread with that heading,
 * scales the slot's offsets and turns them by the caster's heading and pitch, then adds the
 * spreads to heading and pitch before taking cosine, sine and tangent. SCalcVolleyMissle instead
 * places missile i of a row, burst, fan or ring around a centre. Every sum the server must match
 * wraps as a 32-bit value through unsigned casts or Wrap32.
 */
#include "skill/missile/missle_cast.h"

namespace {

// A 64-bit sum kept as the 32-bit value it wraps to.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// (base + seed x spread / 8) mod spread - spread / 2, the form of every
// spread but x's; 0 for a spread of 0. `base` is M + N.
int32_t SpreadOf(uint32_t base, uint32_t n, int32_t spread)
{
    // Returning here keeps the modulo below from dividing by zero.
    if (spread == 0)
        return 0;
    // n times the spread wraps in 32 unsigned bits and is read back as signed before dividing, so
    // the quotient truncates toward zero as a signed 32-bit division does.
    const int32_t product = static_cast<int32_t>(n * static_cast<uint32_t>(spread)) / 8;
    const int32_t sum = static_cast<int32_t>(base + static_cast<uint32_t>(product));
    // The remainder keeps the sign of the sum, so the result can fall below -spread / 2: with
    // spread 10, a sum of 23 gives 3 - 5 = -2 and a sum of -7 gives -7 - 5 = -12.
    return sum % spread - spread / 2;
}

// An angle wrapped by whole turns of 65,536 into 0..65,535.
int32_t WrapTurn(int64_t angle)
{
    int64_t a = angle % 65536;
    // The remainder keeps the sign of the angle, so a negative angle gets one turn added: -100
    // becomes 65,436.
    if (a < 0)
        a += 65536;
    return static_cast<int32_t>(a);
}

}  // namespace

bool SSlotInTimeWindow(const SSkillMissleSlot& slot, int32_t elapsedMs)
{
    if (elapsedMs < slot.earliestMs)
        return false;
    // A latest time of 0 or less leaves the window open at the top: earliest 100, latest 0 and
    // elapsed 5,000 give true.
    return slot.latestMs <= 0 || elapsedMs <= slot.latestMs;
}

uint32_t SMakeCastMissleId(uint32_t serial, int32_t hitPoint, int32_t slot, uint32_t targetIdWord)
{
    // Each field is masked before its shift, so its higher bits drop out: hit point 33 gives the
    // same bits as 1. Serial 3, hit point 2, slot 1 and word 5 give 196,608 + 4,096 + 32 + 5 =
    // 200,741.
    return (serial << 16) | ((static_cast<uint32_t>(hitPoint) & 31u) << 11) |
           ((static_cast<uint32_t>(slot) & 15u) << 5) | (targetIdWord & 127u);
}

SCastSpread SCalcCastSpread(int32_t hitPoint, int32_t slot, uint32_t serial, int32_t elapsedMs, int32_t heading,
                            const SSkillMissleSlot& spreads)
{
    // Every sum and product is taken modulo 2^32 in unsigned arithmetic and
    // read back as a signed value before it is divided: the server's 32-bit
    // integers wrap the same way, and signed overflow would be undefined.
    const uint32_t n = 7u * static_cast<uint32_t>(hitPoint) + 13u * static_cast<uint32_t>(slot) + 9u * serial +
                       5u * static_cast<uint32_t>(elapsedMs) + static_cast<uint32_t>(heading);
    // Read as signed, a wrapped seed above 2^31 is negative, and m = sn / 3 truncates toward zero;
    // base = m + n wraps again as unsigned.
    const int32_t sn = static_cast<int32_t>(n);
    const int32_t m = sn / 3;
    const uint32_t base = static_cast<uint32_t>(m) + n;

    SCastSpread out;
    out.n = sn;
    if (spreads.spreadX != 0) {
        const int32_t sx = spreads.spreadX;
        // Only the x spread uses n + n*n/3 + n*spreadX/10, with n*n wrapped to 32 bits before the
        // signed division.
        const int32_t square = static_cast<int32_t>(n * n) / 3;
        const int32_t product = static_cast<int32_t>(n * static_cast<uint32_t>(sx)) / 10;
        const int32_t sum = static_cast<int32_t>(n + static_cast<uint32_t>(square) + static_cast<uint32_t>(product));
        out.x = sum % sx - sx / 2;
    }
    out.y = SpreadOf(base, n, spreads.spreadY);
    out.z = SpreadOf(base, n, spreads.spreadZ);
    out.heading = SpreadOf(base, n, spreads.spreadHeading);
    out.pitch = SpreadOf(base, n, spreads.spreadPitch);
    return out;
}

bool SClassMaskLets(uint8_t mask, int32_t missleClass)
{
    // Only the single classes 1, 2 and 4 can pass: a combined class such as 3 gives false even
    // with mask 3.
    if (missleClass != 1 && missleClass != 2 && missleClass != 4)
        return false;
    return (mask & missleClass) != 0;
}

SSlotLaunch SCalcSlotLaunch(const SSkillMissleSlot& slot, const SSlotLaunchInput& in, const SMathUtility& math)
{
    SSlotLaunch out;
    int32_t heading = Wrap32(static_cast<int64_t>(in.baseHeading) + slot.headingOffset);
    // A heading above 65,535 is lowered once by 65,535, not by a turn of 65,536: 65,600 becomes
    // 65.
    if (heading > 65535)
        heading -= 65535;

    out.spread = SCalcCastSpread(in.hitPoint, in.slot, in.serial, in.elapsedMs, heading, slot);

    // The model scale multiplies in 64 bits and truncates toward zero: an offset of 201 at 150%
    // gives 301.
    const auto scaled = [&](int64_t v) { return Wrap32(v * in.scalePercent / 100); };
    const int32_t ox = scaled(static_cast<int64_t>(slot.offX) + out.spread.x);
    const int32_t oy = scaled(static_cast<int64_t>(slot.offY) + out.spread.y);
    const int32_t oz = scaled(static_cast<int64_t>(slot.offZ) + out.spread.z);
    out.start = in.casterPos;
    if (ox != 0 || oy != 0 || oz != 0) {
        int32_t rx = 0, ry = 0, rz = 0;
        math.Rotate3D(0, ox, oy, oz, in.casterHeading, Wrap32(65535 - static_cast<int64_t>(in.pitch)), rx, ry, rz);
        out.start.x = Wrap32(static_cast<int64_t>(out.start.x) + rx);
        out.start.y = Wrap32(static_cast<int64_t>(out.start.y) + ry);
        out.start.z = Wrap32(static_cast<int64_t>(out.start.z) + rz);
    }

    // The pitch offset is subtracted, and the result is brought back by one step of 65,535 in
    // either direction.
    int64_t pitch = static_cast<int64_t>(in.pitch) - slot.pitchOffset;
    if (pitch > 65535)
        pitch -= 65535;
    else if (pitch < 0)
        pitch += 65535;
    out.heading = WrapTurn(static_cast<int64_t>(heading) + out.spread.heading);
    out.pitch = WrapTurn(pitch + out.spread.pitch);
    out.direction = {math.Cos(out.heading), math.Sin(out.heading), in.pitchAffects ? math.Tan(out.pitch) : 0};
    return out;
}

SVolleyMissle SCalcVolleyMissle(const SVolleyInput& in, int32_t i, const SMathUtility& math)
{
    SVolleyMissle out;
    const int64_t n = in.count;
    // A negative index, or any index when the count is 0, returns the default record, whose create
    // is false.
    if (i < 0 || i >= n)
        return out;
    const int32_t h = in.heading;
    SPoint3 centre = in.centre;
    int32_t t = in.tangent;
    switch (in.form) {
    case kVolleyRow: {
        const int64_t c = math.Cos(h);
        const int64_t s = math.Sin(h);
        // p is the heading plus almost a quarter turn: the direction across the row along which
        // the missiles are spaced.
        int32_t p = Wrap32(static_cast<int64_t>(h) + 16383);
        if (p >= 65535)
            p -= 65535;
        if (in.gen != 0) {
            // The row stands at a ground point given as the target.
            centre.x = in.targetKind;
            centre.y = in.targetValue;
            t = 0;
        }
        // The row's centre first moves 32 units forward along the heading.
        centre.x = Wrap32(centre.x + ((c * 32) >> 16));
        centre.y = Wrap32(centre.y + ((s * 32) >> 16));
        // Offsets along the perpendicular in 1/65,536 units; the sum is the
        // same whether accumulated missile by missile or taken at once.
        const int64_t along = 32 * static_cast<int64_t>(i) - 16 * (n - 1);
        out.start = {Wrap32(centre.x + ((along * math.Cos(p)) >> 16)), Wrap32(centre.y + ((along * math.Sin(p)) >> 16)),
                     centre.z};
        out.direction = {static_cast<int32_t>(c), static_cast<int32_t>(s), t};
        out.delay = Wrap32(static_cast<int64_t>(i) * in.wait);
        out.create = true;
        return out;
    }
    case kVolleyBurst:
        // A burst's centre moves gen units along the heading. Its missiles then share one start
        // and one direction, and only their delays of i times the wait differ.
        if (in.gen != 0)
            SMoveAlongAngle(h, centre, in.gen, math);
        out.start = centre;
        out.direction = {math.Cos(h), math.Sin(h), t};
        out.delay = Wrap32(static_cast<int64_t>(i) * in.wait);
        out.create = true;
        return out;
    case kVolleyFan: {
        const int64_t g = in.gen;
        // Neighbours are gen angle steps apart, symmetric about the heading: count 3 and gen 1,000
        // give offsets -1,000, 0 and 1,000.
        const int64_t step = g * (1 - n) + 2 * g * i;
        const int64_t a = (step / 2) % 65536;
        const int64_t magnitude = a < 0 ? -a : a;
        // A missile turned between about a quarter and three quarters of a turn from the heading
        // has its pitch tangent negated.
        if (magnitude >= 16385 && magnitude <= 49151)
            t = Wrap32(-static_cast<int64_t>(t));
        int64_t heading = h + a;
        if (heading < 0)
            heading += 65535;
        else if (heading > 65534)
            heading -= 65535;
        const int32_t hh = Wrap32(heading);
        const int64_t c = math.Cos(hh);
        const int64_t s = math.Sin(hh);
        out.start = {Wrap32(centre.x + ((c * in.genEx) >> 16)), Wrap32(centre.y + ((s * in.genEx) >> 16)), centre.z};
        out.direction = {static_cast<int32_t>(c), static_cast<int32_t>(s), t};
        out.delay = in.wait;
        out.create = out.start.x >= 0 && out.start.y >= 0;
        return out;
    }
    case kVolleyRing: {
        // The offsets divide a turn and truncate: count 4 gives 0, 16,383, 32,767 and 49,151, and
        // only the last two negate the tangent.
        const int64_t offset = static_cast<int64_t>(i) * 65535 / n;
        if (offset >= 16385 && offset <= 49151)
            t = Wrap32(-static_cast<int64_t>(t));
        const int32_t hh = Wrap32(h + offset);
        const int64_t c = math.Cos(hh);
        const int64_t s = math.Sin(hh);
        out.start = {Wrap32(centre.x + ((c * in.gen) >> 16)), Wrap32(centre.y + ((s * in.gen) >> 16)), centre.z};
        out.direction = {static_cast<int32_t>(c), static_cast<int32_t>(s), t};
        out.delay = in.wait;
        out.create = true;
        return out;
    }
    default:
        return out;
    }
}
