// Missile flight: sub-steps, the swept hit test, nearest-only hits, the
// maximum distance, circle steps and the ground sweep.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/skill/missle_fixture.h"

namespace {

using missiletest::MissileTest;
using missiletest::Named;
using missiletest::Tpl;

// A heading straight along +x with no y or z part, so the distance a missile has flown can be read
// from m_Pos.x alone.
const SPoint3 kAlongX{65536, 0, 0};

// A straight missile in free flight that tests objects every step, hits
// every kind of object once and never vanishes; `extra` replaces cells.
Named Straight(const Named& extra = {})
{
    Named row{{"missle_move_kind", "1"},      {"missle_move_style", "1"},       {"missle_ignore_barrier", "0"},
              {"missle_colide_range", "1000"}, {"missle_colide_vanlish", "0"},   {"missle_max_hitcount", "0"},
              {"missle_lifetime", "-1"},       {"missle_startwaittime", "0"},    {"missle_mcolide_flag", "4"},
              {"missle_represent_flag", "0"},  {"missle_canrepeatdamage", "0"},  {"missle_colide_stop", "0"},
              {"missle_damageinterval", "0"},  {"missle_atkfollower", "1"},      {"missle_damage_land", "1"},
              {"missle_damage_filter_self", "0"}, {"missle_mcolideflloweref", "0"}};
    // Writing through operator[] also adds cells that the defaults lack, such as
    // missle_max_flyed_dist in the distance test, so extra is not limited to replacing cells.
    for (const auto& cell : extra)
        row[cell.first] = cell.second;
    return row;
}

class MissleFlightTest : public MissileTest {};

// An object at offset (dx, dy) from the start of a 2000-long move, with reach 100. Both lengths go
// in squared, and the boundary cases pin the exact edges: 100 ahead is in and 100 behind is out,
// 2002 ahead is in and 2003 is out. The angle cases use 8192 for the diagonal toward (1000, 1000),
// and 65436 is 100 below 0 across the wrap.
TEST(MissleSweep, ObjectsInTheSweptBandOfAMove)
{
    SMathUtility math;
    ASSERT_EQ(math.Init(), 1);
    const int64_t move2 = 2000LL * 2000;
    const int64_t o2 = 100 * 100;
    const struct {
        int32_t dx, dy;
        int32_t angle;
        bool in;
        const char* what;
    } cases[] = {
        {50, 0, 0, true, "overlaps at the start"},
        {-99, 0, 0, true, "behind but overlapping at the start"},
        {100, 0, 0, true, "exactly at the reach, ahead"},
        {-100, 0, 0, false, "exactly at the reach, behind"},
        {-500, 0, 0, false, "behind the move"},
        {0, 500, 0, false, "a quarter turn off and outside the reach"},
        {1500, 50, 0, true, "ahead, close to the line"},
        {1500, 150, 0, false, "ahead, too far from the line"},
        {2002, 0, 0, true, "at the end plus the reach"},
        {2003, 0, 0, false, "past the end plus the reach"},
        {1000, 1000, 8192, true, "on a diagonal move"},
        {1000, 0, 65436, true, "angle difference taken across the wrap"},
        {2000000000, -2000000000, 0, false, "far away"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SMissleInSweep(c.dx, c.dy, c.angle, move2, o2, math), c.in) << c.what;
    math.Release();
}

// Sub-steps worked from the table: radius 1000 splits 10000 into five moves of 2000, radius 2047
// gives 4094 and then the remaining 906, and radius 0 moves in pieces of 4096 (4096, 4096, 1808).
// When a sub-step would exceed the speed, as 4000 does against 3000, the whole speed is one move.
TEST_F(MissleFlightTest, FastMissilesMoveInSubStepsOfTwiceTheirRadius)
{
    ASSERT_TRUE(Templates({Straight()}));
    const struct {
        int32_t radius;
        int32_t speed;
        std::vector<int64_t> moves;
    } cases[] = {
        {1000, 10000, {2000, 2000, 2000, 2000, 2000}},
        {0, 10000, {4096, 4096, 1808}},
        {2047, 5000, {4094, 906}},
        // No whole sub-step: one move of the whole speed.
        {2000, 3000, {3000}},
    };
    for (const auto& c : cases) {
        SMissle* m = Launched(Tpl(0), {1000, 8000, 100}, kAlongX, -1);
        ASSERT_NE(m, nullptr);
        m->m_nCollideRange = c.radius;
        m->m_nSpeed = c.speed;
        // Starting at z 100, a vertical speed of 600 must end at z 700 however many sub-steps
        // share it, which catches a remainder lost in the split.
        m->m_nZSpeed = 600;
        // RayLengthsX reads the geometry log, so the log is cleared here to hold only the rays of
        // this one Fly.
        geoLog.Clear();
        m->Fly();
        EXPECT_EQ(RayLengthsX(), c.moves) << c.radius << " " << c.speed;
        EXPECT_EQ(m->m_Pos.x, 1000 + c.speed) << c.radius << " " << c.speed;
        // The vertical speed is shared out over the sub-steps, all of it.
        EXPECT_EQ(m->m_Pos.z, 700) << c.radius << " " << c.speed;
        EXPECT_EQ(m->m_nState, kMissleFlying);
        set->DestroyMissle(m->m_nPoolIndex);
    }
}

// The move runs from x 1000 to 4000 along y 8000 and passes 101 at 3000 and 102 at 3500. Radius 0
// hits only the nearer 101, radius 2000 with an unlimited hit count (0) hits both, and a hit count
// of 1 keeps only 101.
TEST_F(MissleFlightTest, ARadiusOfZeroOrOneHitLeftHitsOnlyTheNearest)
{
    ZK_NEED_NPC_POOL();
    ASSERT_TRUE(Templates({Straight(), Straight({{"missle_max_hitcount", "1"}})}));
    // One test over a move of 3,000 that passes both objects.
    const struct {
        int32_t templateId;
        int32_t radius;
        std::vector<uint32_t> hit;
    } cases[] = {
        {Tpl(0), 0, {101}},
        {Tpl(0), 2000, {101, 102}},
        {Tpl(1), 2000, {101}},
    };
    SNpc* caster = Npc(100, {1000, 8300, 0}, missiletest::kCasterCamp, kNpcKindPlain);
    ASSERT_NE(caster, nullptr);
    // 102 is made before 101, so taking objects in the order they were made cannot pass as picking
    // the nearest.
    ASSERT_NE(Npc(102, {3500, 8000, 0}), nullptr);
    ASSERT_NE(Npc(101, {3000, 8000, 0}), nullptr);
    for (const auto& c : cases) {
        SMissle* m = Launched(c.templateId, {1000, 8000, 100}, kAlongX, caster->m_nIndex);
        ASSERT_NE(m, nullptr);
        m->m_nCollideRange = c.radius;
        m->m_nSpeed = 3000;
        m->Fly();
        std::vector<uint32_t> hit = HitIds(*m);
        std::sort(hit.begin(), hit.end());
        EXPECT_EQ(hit, c.hit) << c.templateId << " " << c.radius;
        set->DestroyMissle(m->m_nPoolIndex);
    }
}

// With caster -1, the missile flies 4000 from x 1000 straight through 101 at 3000 and must record
// no hit.
TEST_F(MissleFlightTest, NothingIsHitWithoutALiveCaster)
{
    ZK_NEED_NPC_POOL();
    ASSERT_TRUE(Templates({Straight()}));
    ASSERT_NE(Npc(101, {3000, 8000, 0}), nullptr);
    SMissle* m = Launched(Tpl(0), {1000, 8000, 100}, kAlongX, -1);
    ASSERT_NE(m, nullptr);
    m->m_nSpeed = 4000;
    m->Fly();
    EXPECT_TRUE(HitIds(*m).empty());
}

TEST_F(MissleFlightTest, AMissileAtRestHitsAnObjectExactlyAtItsReach)
{
    ZK_NEED_NPC_POOL();
    ASSERT_TRUE(Templates({Straight({{"missle_colide_range", "100"}})}));
    SNpc* caster = Npc(100, {5000, 8300, 0}, missiletest::kCasterCamp, kNpcKindPlain);
    ASSERT_NE(caster, nullptr);
    // Reach: figure radius 50 + collision radius 100.
    ASSERT_NE(Npc(101, {5150, 8000, 0}), nullptr);
    // 102 at 4849 is 151 behind, one past the reach of 150, so the only hit is the object exactly
    // at the reach.
    ASSERT_NE(Npc(102, {4849, 8000, 0}), nullptr);
    // Make leaves the missile placed rather than launched, and TestAtRest must test it where it
    // stands and leave it in that state.
    SMissle* m = Make(Tpl(0), {5000, 8000, 100}, kAlongX, caster->m_nIndex);
    ASSERT_NE(m, nullptr);
    m->TestAtRest();
    EXPECT_EQ(HitIds(*m), (std::vector<uint32_t>{101}));
    EXPECT_EQ(m->m_nState, kMisslePlaced);
}

TEST_F(MissleFlightTest, TheMaximumDistanceEndsTheMissileUnlessItsFlagLetsItGoOn)
{
    // A lifetime of 1,000 steps, which the maximum distance shortens.
    ASSERT_TRUE(Templates({Straight({{"missle_max_flyed_dist", "3000"}, {"missle_lifetime", "50000"}}),
                           Straight({{"missle_max_flyed_dist", "3000"},
                                     {"missle_lifetime", "50000"},
                                     {"missle_represent_flag", "2"}})}));
    const struct {
        int32_t templateId;
        int32_t dirZ;
        int32_t lastFlyingTick;
        int32_t x;  // -1: beyond the maximum distance
    } cases[] = {
        // Ends in the step that reaches it, before moving.
        {Tpl(0), 0, 1, 3000},
        // Goes on: a steep (or level) missile to the maximum distance and
        // no further, a shallow one 8 steps more at a halving speed.
        {Tpl(1), 0, 2, 4000},
        {Tpl(1), 1000, 10, -1},
    };
    for (const auto& c : cases) {
        // Each case flies 2000 per tick from x 1000 toward a maximum distance of 3000. After the
        // first tick it is at x 3000 with 2000 flown, and a second full move would pass the limit.
        // The plain template stops there at x 3000, while flag 2 clips the level missile's second
        // move to 1000, so it ends at x 4000.
        SMissle* m = Make(c.templateId, {1000, 8000, 100}, {65536, 0, c.dirZ}, -1);
        ASSERT_NE(m, nullptr);
        m->m_nSpeed = 2000;
        int32_t ticks = 0;
        // The 50-tick cap keeps a missile that never ends from hanging the test. ticks also counts
        // the tick in which the missile ends, hence lastFlyingTick + 1.
        while (m->m_nState != kMissleEnded && ticks < 50) {
            set->Tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.lastFlyingTick + 1) << c.templateId << " " << c.dirZ;
        if (c.x != -1)
            EXPECT_EQ(m->m_Pos.x, c.x) << c.templateId << " " << c.dirZ;
        else
            EXPECT_GT(m->m_Pos.x, 4000) << c.templateId << " " << c.dirZ;
        EXPECT_EQ(m->m_bDistReached, 1);
        set->DestroyMissle(m->m_nPoolIndex);
    }
}

TEST_F(MissleFlightTest, ACircleMissileAdvancesItsPhaseEvenAtSpeedZero)
{
    ZK_NEED_NPC_POOL();
    ASSERT_TRUE(Templates({Straight({{"missle_move_kind", "2"}, {"missle_ignore_barrier", "1"}})}));
    SNpc* caster = Npc(100, {5000, 8000, 0}, missiletest::kCasterCamp, kNpcKindPlain);
    ASSERT_NE(caster, nullptr);
    SMissle* m = Launched(Tpl(0), {5000, 8000, 100}, kAlongX, caster->m_nIndex);
    ASSERT_NE(m, nullptr);
    // With speed 0 nothing moves, yet one Fly must still set m_nPhase to 1 and keep the missile
    // flying.
    m->m_nSpeed = 0;
    m->Fly();
    EXPECT_EQ(m->m_nPhase, 1);
    EXPECT_EQ(m->m_nState, kMissleFlying);
}

TEST_F(MissleFlightTest, AGroundSweepThatFindsNoGroundIsAMiss)
{
    ASSERT_TRUE(Templates({Straight({{"missle_move_style", "0"}})}));
    SGeoResult stopped;
    stopped.kind = kGeoResultStopped;
    stopped.point = {2000, 8000, 0};
    SGeoResult arrived;
    arrived.point = {3000, 8000, 0};
    const struct {
        int32_t answer;
        SGeoResult result;
        int32_t x;
        int32_t state;
        const char* what;
    } cases[] = {
        {1, arrived, 3000, kMissleFlying, "free ground"},
        {0, stopped, 2000, kMissleFlying, "stopped on the way"},
        {0, SGeoResult{}, 1000, kMissleEnded, "no ground"},
    };
    for (const auto& c : cases) {
        SMissle* m = Launched(Tpl(0), {1000, 8000, 0}, kAlongX, -1);
        ASSERT_NE(m, nullptr);
        m->m_nSpeed = 2000;
        // The script sets MoveAlong's answer and result for the next Fly. Answer 1 moves the full
        // 2000 to x 3000. Answer 0 with a stopped result moves only to the stop point at x 2000
        // and flies on. Answer 0 with a default result leaves the missile at x 1000 and ends it.
        geometry.Script("MoveAlong", c.answer, c.result);
        m->Fly();
        EXPECT_EQ(m->m_Pos.x, c.x) << c.what;
        EXPECT_EQ(m->m_nState, c.state) << c.what;
        set->DestroyMissle(m->m_nPoolIndex);
    }
}

} // namespace
