// The pure parts of a cast's missiles: ids, spreads, slot starts and the
// four volley forms, compared with the independent Python reference
// (tools/missile_reference.py) and with the worked examples of the rules.
#include "skill/missile/missle_cast.h"

#include "base/byte_order.h"
#include "config/skill_tables.h"
#include "skill/skill.h"
#include "config/tab_config.h"
#include "tests/logic/skill/skill_cast_util.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using casttest::Join;

class CastMissiles : public ::testing::Test {
protected:
    // The suite initialises the global math utility once, because the slot and volley calculations
    // below take it as their sine and cosine source. Init must answer 1.
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(), 1); }
    static void TearDownTestSuite() { g_MathUtility.Release(); }
    const SMathUtility& m = g_MathUtility;
};

// Runs the reference over the command lines and answers one line each.
std::vector<std::string> Reference(const std::vector<std::string>& commands)
{
    // Commands are sent newline-separated in a single run of the reference tool, which must exit
    // with 0 and print one line per command.
    std::string input;
    for (const std::string& c : commands)
        input += c + "\n";
    const zktest::CommandResult ref = zktest::RunTool("missile_reference.py", {}, input);
    EXPECT_EQ(ref.exitCode, 0);
    std::vector<std::string> lines = zktest::Lines(ref.out);
    EXPECT_EQ(lines.size(), commands.size());
    // The resize pads or trims the answer to one line per command, so that ref[i] stays in range
    // even when the line count check above fails.
    lines.resize(commands.size());
    return lines;
}

// Only the five spread fields are set; the offsets keep their defaults.
SSkillMissleSlot Spreads(int32_t x, int32_t y, int32_t z, int32_t pitch, int32_t heading)
{
    SSkillMissleSlot s;
    s.spreadX = x;
    s.spreadY = y;
    s.spreadZ = z;
    s.spreadPitch = pitch;
    s.spreadHeading = heading;
    return s;
}

// ---------------------------------------------------------------- ids

TEST_F(CastMissiles, IdsPackSerialHitPointSlotAndTargetLikeTheReference)
{
    struct Case {
        uint32_t serial;
        int32_t hitPoint;
        int32_t slot;
        uint32_t target;
        uint32_t want;
    };
    // Ids put the serial in bits 16–31, five bits of the hit point at bit 11, four bits of the
    // slot at bit 5 and seven bits of the target at bit 0. For the first case: 0x50000 | 0x800 |
    // 0x40 | (0x101 & 127 = 1) = 0x50841.
    const Case cases[] = {
        // slot 2 of hit point 1 in cast 5 against a target with id word 0x101
        {5, 1, 2, 0x101, (5u << 16) | (1u << 11) | (2u << 5) | 1u},
        {65535, 0, 0, 0, 0xFFFF0000u},
        {65535, 31, 15, 127, 0xFFFFF9FFu},  // bits 9 and 10 stay clear
        // only five bits of the hit point, four of the slot, seven of the target
        {1, 33, 17, 0x80, (1u << 16) | (1u << 11) | (1u << 5)},
        // the slot and the target share bits 5 and 6
        {7, 0, 3, 0x60, (7u << 16) | (3u << 5) | 0x60u},
        {1, 0, 0, 0xFFFFFFFFu, (1u << 16) | 127u},
        {40000, 9, 9, 4999, (40000u << 16) | (9u << 11) | (9u << 5) | (4999u & 127u)},
    };
    std::vector<std::string> commands;
    for (const Case& c : cases)
        commands.push_back(Join("id", c.serial, c.hitPoint, c.slot, c.target));
    const std::vector<std::string> ref = Reference(commands);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each id is checked twice: against the hand-packed value and against the reference's
        // decimal answer.
        const uint32_t id = SMakeCastMissleId(c.serial, c.hitPoint, c.slot, c.target);
        EXPECT_EQ(id, c.want) << commands[i];
        EXPECT_EQ(std::to_string(id), ref[i]) << commands[i];
    }
}

// ---------------------------------------------------------------- spreads

TEST_F(CastMissiles, SpreadsEqualTheReferenceAlsoWhereTheSeedWraps)
{
    const uint32_t serials[] = {1, 2, 777, 65534, 65535};
    // 5 x 429,496,730 passes 2^31, 2^32 and beyond; negative times come
    // from a clock difference read as signed.
    const int32_t elapsed[] = {0, 1, 1234, 429496730, 858993459, 2147483647, -1};
    const int32_t headings[] = {0, 40000, 65535};
    const SSkillMissleSlot spreads[] = {
        Spreads(0, 0, 0, 0, 0),     Spreads(1, 1, 1, 1, 1),      Spreads(2, 3, 5, 7, 11),
        Spreads(100, 200, 300, 400, 500), Spreads(65535, 65535, 65535, 65535, 65535),
        Spreads(46341, 9, 32768, 3, 60000),
    };
    const int32_t hitPoints[] = {0, 1, 31};
    const int32_t slots[] = {0, 9};

    std::vector<std::string> commands;
    std::vector<SCastSpread> ours;
    // The cross product gives 5 × 7 × 3 × 6 × 3 × 2 = 3,780 commands, all sent to the reference in
    // one run.
    for (uint32_t serial : serials)
        for (int32_t e : elapsed)
            for (int32_t h : headings)
                for (const SSkillMissleSlot& s : spreads)
                    for (int32_t hp : hitPoints)
                        for (int32_t k : slots) {
                            commands.push_back(Join("spread", hp, k, serial, e, h, s.spreadX, s.spreadY, s.spreadZ,
                                                    s.spreadPitch, s.spreadHeading));
                            ours.push_back(SCalcCastSpread(hp, k, serial, e, h, s));
                        }
    const std::vector<std::string> ref = Reference(commands);
    int mismatches = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        const SCastSpread& o = ours[i];
        // The compared line holds n, x, y, z, heading and pitch, in the reference's order.
        const std::string got = Join(o.n, o.x, o.y, o.z, o.heading, o.pitch);
        // Only the first ten mismatches are reported in detail, so that a systematic difference
        // does not flood the output. The total is still checked below.
        if (got != ref[i] && ++mismatches <= 10)
            ADD_FAILURE() << commands[i] << ": ours " << got << ", reference " << ref[i];
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(CastMissiles, EachSpreadStaysWithinItsHalfWidthsAndZeroAddsNothing)
{
    const SSkillMissleSlot s = Spreads(100, 200, 300, 400, 500);
    for (uint32_t serial = 1; serial < 2000; serial += 7) {
        // The elapsed time of serial × 37 varies the seed together with the serial.
        const SCastSpread d = SCalcCastSpread(1, 3, serial, static_cast<int32_t>(serial * 37), 12345, s);
        // remainder in (-spread, spread), less half the spread
        EXPECT_GT(d.x, -100 - 50);
        // With spread 100, x must fall in (-150, 50). The heading, with spread 500, must stay
        // under 250.
        EXPECT_LT(d.x, 100 - 50);
        EXPECT_LT(d.heading, 500 - 250);
        // All-zero spreads must add nothing, whatever the serial and elapsed time.
        const SCastSpread none = SCalcCastSpread(1, 3, serial, 5, 12345, SSkillMissleSlot{});
        EXPECT_EQ(Join(none.x, none.y, none.z, none.heading, none.pitch), "0 0 0 0 0");
    }
}

// ---------------------------------------------------------------- slot launches

TEST_F(CastMissiles, SlotStartsAndDirectionsEqualTheReference)
{
    struct Case {
        SSlotLaunchInput in;
        SSkillMissleSlot slot;
    };
    std::vector<Case> cases;
    auto add = [&](int32_t hp, int32_t k, uint32_t serial, int32_t elapsed, int32_t base, int32_t casterHeading,
                   int32_t pitch, SPoint3 pos, int32_t scale, bool pitchAf, SSkillMissleSlot slot) {
        SSlotLaunchInput in;
        in.hitPoint = hp;
        in.slot = k;
        in.serial = serial;
        in.elapsedMs = elapsed;
        in.baseHeading = base;
        in.casterHeading = casterHeading;
        in.pitch = pitch;
        in.casterPos = pos;
        in.scalePercent = scale;
        in.pitchAffects = pitchAf;
        cases.push_back({in, slot});
    };
    SSkillMissleSlot plain;
    plain.offX = 120;
    plain.offY = -40;
    plain.offZ = 90;
    SSkillMissleSlot spread = plain;
    spread.spreadX = 60;
    spread.spreadY = 30;
    spread.spreadZ = 20;
    spread.headingOffset = 2000;
    spread.spreadHeading = 1500;
    spread.pitchOffset = 300;
    spread.spreadPitch = 700;
    SSkillMissleSlot wrapHeading = spread;
    wrapHeading.headingOffset = 65000;  // pushes the heading past 65,535
    SSkillMissleSlot pitchUnder = spread;
    pitchUnder.pitchOffset = 60000;  // pitch below 0 gains 65,535
    SSkillMissleSlot atCaster;            // no offsets, no spreads: the caster's position
    const SPoint3 pos{40000, 50000, 1200};

    // The cases cover a plain slot at scale 100, and spreads with a serial of 65535, the largest
    // elapsed time and a pitch of 49152 at scale 150. They also cover pitch not counting at scale
    // 50, both wraps, all angles at 65535 with no offsets, and a caster at the origin.
    add(0, 0, 1, 0, 0, 0, 0, pos, 100, true, plain);
    add(1, 2, 5, 400, 16384, 16384, 0, pos, 100, true, spread);
    add(2, 9, 65535, 2147483647, 30000, 30000, 49152, pos, 150, true, spread);
    add(3, 4, 65535, 429496730, 64000, 64000, 16384, pos, 50, false, wrapHeading);
    add(0, 1, 777, 999, 1000, 60000, 100, pos, 200, true, pitchUnder);
    add(5, 5, 12, 50, 65535, 65535, 65535, pos, 100, true, atCaster);
    add(7, 3, 3000, 1234567, 20000, 20000, 40000, {0, 0, 0}, 100, true, spread);

    std::vector<std::string> commands;
    for (const Case& c : cases) {
        const SSlotLaunchInput& i = c.in;
        const SSkillMissleSlot& s = c.slot;
        // The argument order must match the reference's "slot" command. The cast inputs come
        // first, then each offset with its spread, then the heading offset and spread, then the
        // pitch offset and spread.
        commands.push_back(Join("slot", i.hitPoint, i.slot, i.serial, i.elapsedMs, i.baseHeading, i.casterHeading,
                                i.pitch, i.casterPos.x, i.casterPos.y, i.casterPos.z, i.scalePercent,
                                i.pitchAffects ? 1 : 0, s.offX, s.spreadX, s.offY, s.spreadY, s.offZ,
                                s.spreadZ, s.headingOffset, s.spreadHeading, s.pitchOffset, s.spreadPitch));
    }
    const std::vector<std::string> ref = Reference(commands);
    for (size_t i = 0; i < cases.size(); ++i) {
        const SSlotLaunch l = SCalcSlotLaunch(cases[i].slot, cases[i].in, m);
        // Our result is printed as start, heading, pitch and direction, the same order the
        // reference uses.
        EXPECT_EQ(Join(l.start.x, l.start.y, l.start.z, l.heading, l.pitch, l.direction.x, l.direction.y,
                       l.direction.z),
                  ref[i])
            << commands[i];
    }
}

TEST_F(CastMissiles, ASlotWithoutSpreadStartsAtTheSamePlaceInEveryCast)
{
    SSkillMissleSlot slot;
    slot.offX = 200;
    slot.offY = 50;
    SSlotLaunchInput in;
    in.hitPoint = 1;
    in.slot = 3;
    in.baseHeading = in.casterHeading = 8000;
    in.casterPos = {10000, 10000, 500};
    in.serial = 1;
    in.elapsedMs = 0;
    // With no spreads neither the serial nor the elapsed time should move the start or the
    // heading. The first launch is the baseline for the loop.
    const SSlotLaunch first = SCalcSlotLaunch(slot, in, m);
    for (uint32_t serial : {2u, 999u, 65535u}) {
        in.serial = serial;
        in.elapsedMs = static_cast<int32_t>(serial * 13);
        const SSlotLaunch l = SCalcSlotLaunch(slot, in, m);
        EXPECT_EQ(l.start, first.start) << serial;
        EXPECT_EQ(l.heading, first.heading) << serial;
    }
    // and the offsets were really turned and added
    EXPECT_NE(first.start, in.casterPos);
}

// ---------------------------------------------------------------- volley forms

std::string VolleyText(const SVolleyInput& in, const SMathUtility& m)
{
    std::string out;
    // Each missile prints its create flag, start, direction and delay, and missiles are separated
    // by " ; ".
    for (int32_t i = 0; i < in.count; ++i) {
        const SVolleyMissle v = SCalcVolleyMissle(in, i, m);
        if (!out.empty())
            out += " ; ";
        out += Join(v.create ? 1 : 0, v.start.x, v.start.y, v.start.z, v.direction.x, v.direction.y,
                    v.direction.z, v.delay);
    }
    return out;
}

TEST_F(CastMissiles, VolleyFormsEqualTheReference)
{
    std::vector<SVolleyInput> cases;
    auto add = [&](int32_t form, int32_t count, int32_t wait, int32_t gen, int32_t genEx, int32_t heading,
                   SPoint3 centre, int32_t tangent, int32_t kind, int32_t value) {
        SVolleyInput in;
        in.form = form;
        in.count = count;
        in.wait = wait;
        in.gen = gen;
        in.genEx = genEx;
        in.heading = heading;
        in.centre = centre;
        in.tangent = tangent;
        in.targetKind = kind;
        in.targetValue = value;
        cases.push_back(in);
    };
    const SPoint3 c{30000, 40000, 700};
    // The headings include 65535 and -300, to exercise the wrap in both directions.
    for (int32_t heading : {0, 12345, 40000, 65535, -300}) {
        add(kVolleyRow, 5, 2, 0, 0, heading, c, 3000, -1, 7);
        add(kVolleyRow, 4, 1, 1, 0, heading, c, 3000, 51000, 52000);  // at a ground point
        // A burst aims by direction: target kind -2 with the heading as its value.
        add(kVolleyBurst, 3, 3, 0, 0, heading, c, -2000, -2, heading);
        add(kVolleyBurst, 2, 0, 800, 0, heading, c, 0, -2, heading);
        add(kVolleyFan, 5, 2, 3000, 600, heading, c, 4000, -1, 1);
        add(kVolleyFan, 6, 0, 20000, 900, heading, c, 4000, -1, 1);
        add(kVolleyRing, 3, 4, 500, 0, heading, c, 5000, -1, 1);
        add(kVolleyRing, 8, 0, 1200, 0, heading, c, -5000, -1, 1);
    }
    add(kVolleyFan, 7, 1, 9000, 5000, 32768, {100, 100, 0}, 0, -1, 1);  // starts off the map
    // The single-missile row and ring cases cover a count of 1, where spacing by count has the
    // least room.
    add(kVolleyRow, 1, 0, 0, 0, 0, c, 0, -1, 1);
    add(kVolleyRing, 1, 0, 100, 0, 100, c, 10, -1, 1);

    std::vector<std::string> commands;
    for (const SVolleyInput& in : cases)
        commands.push_back(Join("volley", in.form, in.count, in.wait, in.gen, in.genEx, in.heading, in.centre.x,
                                in.centre.y, in.centre.z, in.tangent, in.targetKind, in.targetValue));
    const std::vector<std::string> ref = Reference(commands);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(VolleyText(cases[i], m), ref[i]) << commands[i];
}

TEST_F(CastMissiles, VolleyShapesOfTheRules)
{
    SVolleyInput in;
    in.centre = {10000, 10000, 300};
    in.tangent = 7000;

    // a ring of three turns by 0, 21,845 and 43,690; the last two lie in
    // the band whose tangent flips
    in.form = kVolleyRing;
    in.count = 3;
    in.gen = 400;
    const int32_t ring[] = {0, 21845, 43690};
    for (int32_t i = 0; i < 3; ++i) {
        // A ring of three turns by 65535/3 = 21845 per missile. Its z direction is the tangent
        // 7000 on the first missile and -7000 on the others, and the start height stays at the
        // centre's 300.
        const SVolleyMissle v = SCalcVolleyMissle(in, i, m);
        EXPECT_EQ(v.direction.x, m.Cos(ring[i])) << i;
        EXPECT_EQ(v.direction.y, m.Sin(ring[i])) << i;
        EXPECT_EQ(v.direction.z, i == 0 ? 7000 : -7000) << i;
        EXPECT_EQ(v.start.z, 300);
    }

    // a row of one starts 32 units ahead on the heading line
    in.form = kVolleyRow;
    in.count = 1;
    in.gen = 0;
    in.heading = 16384;
    // Heading 16384 is a quarter turn, so 32 units ahead moves y from 10000 to 10032.
    EXPECT_EQ(SCalcVolleyMissle(in, 0, m).start, (SPoint3{10000, 10032, 300}));

    // a fan missile whose start lies at negative x is not made; the others are
    in.form = kVolleyFan;
    in.centre = {200, 5000, 0};
    in.count = 3;
    in.gen = 16384;  // offsets -16,384, 0, 16,384
    in.genEx = 1000;
    in.heading = 32768;
    // Heading 32768 sends missile 1, the middle one at offset 0, straight back: its start x would
    // be 200 - 1000 = -800, so it is not made.
    EXPECT_FALSE(SCalcVolleyMissle(in, 1, m).create);  // straight back: x = 200 - 1000
    in.heading = 0;
    // With heading 0 the same missiles start at positive x and are made.
    EXPECT_TRUE(SCalcVolleyMissle(in, 0, m).create);
    EXPECT_TRUE(SCalcVolleyMissle(in, 1, m).create);

    // an unknown form or an index outside the volley makes nothing
    in.form = 0;
    EXPECT_FALSE(SCalcVolleyMissle(in, 0, m).create);
    in.form = 5;
    EXPECT_FALSE(SCalcVolleyMissle(in, 0, m).create);
    in.form = kVolleyRing;
    EXPECT_FALSE(SCalcVolleyMissle(in, 3, m).create);
    EXPECT_FALSE(SCalcVolleyMissle(in, -1, m).create);
    in.count = 0;  // no missiles, and no division by zero
    // A count of 0 must make nothing rather than divide by zero.
    EXPECT_FALSE(SCalcVolleyMissle(in, 0, m).create);
}

// ---------------------------------------------------------------- slots, classes, conditions

TEST_F(CastMissiles, SlotsAreReadFieldByField)
{
    // Slots follow a 111-byte head at 41 bytes each, so slot 9 starts at byte 480 and fills bytes
    // up to 520 of the 566-byte record.
    std::vector<uint8_t> hit(566, 0);
    uint8_t* s = hit.data() + 111 + 41 * 9;  // the last slot ends at byte 520
    StoreLe32(s + 0, 26);
    // -300 is stored as its 16-bit pattern and must read back signed.
    StoreLe16(s + 4, static_cast<uint16_t>(-300));
    StoreLe16(s + 6, 60);
    StoreLe16(s + 8, 40);
    StoreLe16(s + 10, 61);
    StoreLe16(s + 12, static_cast<uint16_t>(-5));
    StoreLe16(s + 14, 62);
    StoreLe16(s + 16, 1000);
    StoreLe16(s + 18, 0xFFFF);  // not read
    // 65000 must read back unsigned in pitchOffset, as the expected "65000" shows.
    StoreLe16(s + 20, 65000);
    StoreLe16(s + 22, 63);
    StoreLe16(s + 24, 2000);
    StoreLe16(s + 26, 64);
    StoreLe32(s + 28, 150);
    StoreLe32(s + 32, 100);
    StoreLe32(s + 36, -1);
    // The last byte is the enhancement condition, read back as 6.
    s[40] = 0x06;

    SSkillMissleSlot slot;
    ASSERT_TRUE(SReadMissleSlot(hit.data(), 9, &slot));
    EXPECT_EQ(slot.missleId, 26);
    EXPECT_EQ(Join(slot.offX, slot.spreadX, slot.offY, slot.spreadY, slot.offZ, slot.spreadZ),
              "-300 60 40 61 -5 62");
    EXPECT_EQ(Join(slot.pathRoll, slot.pitchOffset, slot.spreadPitch, slot.headingOffset, slot.spreadHeading),
              "1000 65000 63 2000 64");
    EXPECT_EQ(Join(slot.delayMs, slot.earliestMs, slot.latestMs, int(slot.enhanceCond)), "150 100 -1 6");

    SSkillMissleSlot untouched;
    untouched.missleId = 77;
    // Slot 10 lies past the ten slots that fit, slot -1 is refused, and a null record fails. None
    // of these touch the output.
    EXPECT_FALSE(SReadMissleSlot(hit.data(), 10, &untouched));
    EXPECT_FALSE(SReadMissleSlot(hit.data(), -1, &untouched));
    EXPECT_FALSE(SReadMissleSlot(nullptr, 0, &untouched));
    EXPECT_EQ(untouched.missleId, 77);
}

TEST_F(CastMissiles, ClassMasksWindowsAndEnhancementConditions)
{
    // Per these cases the class must be one of the single bits 1, 2 or 4 and be set in the mask. 3
    // is refused even by 0xFF.
    EXPECT_TRUE(SClassMaskLets(1, 1));
    EXPECT_FALSE(SClassMaskLets(1, 2));
    EXPECT_TRUE(SClassMaskLets(2, 2));
    EXPECT_TRUE(SClassMaskLets(4, 4));
    EXPECT_FALSE(SClassMaskLets(3, 4));
    EXPECT_FALSE(SClassMaskLets(0xFF, 3));  // no such class

    struct WindowCase {
        int32_t earliest, latest, elapsed;
        bool want;
    };
    // Both window ends are inclusive (100 at 100 and 300 at 300 pass, 301 fails). A latest of 0 or
    // -5 leaves the window open above, and a negative earliest is compared as it is.
    const WindowCase windows[] = {
        {100, 0, 99, false}, {100, 0, 100, true}, {100, 0, 1000000, true},  {100, 300, 300, true},
        {100, 300, 301, false}, {0, -5, 7, true},  {-50, 10, -50, true},
    };
    for (const WindowCase& w : windows) {
        SSkillMissleSlot s;
        s.earliestMs = w.earliest;
        s.latestMs = w.latest;
        EXPECT_EQ(SSlotInTimeWindow(s, w.elapsed), w.want) << w.earliest << " " << w.latest << " " << w.elapsed;
    }

    struct CondCase {
        uint8_t cond;
        int32_t mask;
        bool want;
    };
    // Bit 0 of the condition is ignored (1 passes with no enhancements). Bit k+1 asks for
    // enhancement bit k, and any one asked bit held is enough: 0x06 passes with mask 0x02 but not
    // with 0.
    const CondCase conds[] = {
        {0, 0, true},     {1, 0, true},      {0x02, 0x01, true}, {0x02, 0x02, false}, {0x08, 0x04, true},
        {0x80, 0x40, true}, {0x06, 0x02, true}, {0x06, 0x00, false},
    };
    for (const CondCase& c : conds) {
        SSkill skill;  // no row: seven enhancement slots
        skill.m_words[kSkillWordEnhanceMask] = c.mask;
        EXPECT_EQ(SSkillMeetsEnhanceCond(skill, c.cond), c.want) << int(c.cond) << " " << c.mask;
    }
}

}  // namespace
