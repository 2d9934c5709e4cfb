// Missile flight: sub-steps, the swept hit test, nearest-only hits, the
// maximum distance, circle steps and the ground sweep.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/logic/skill/missle_fixture.h"

namespace {

using missiletest::MissileTest;
using missiletest::Named;
using missiletest::Tpl;

// Drives missiles through flight steps and checks where they end up, what they hit and how they
// end. Each test builds templates from Straight rows, makes a missile with Make or Launched, then
// overwrites fields such as collision radius or speed on the live missile before calling Fly,
// TestAtRest or set->Tick. Results come from the missile's position, state and flags, from its hit
// ring through HitIds, and from the ray casts the recording geometry logged, through RayLengthsX.
// Table-driven tests destroy the missile after each case so the next one starts without it. Only
// the sweep test calls SMissleInSweep directly, outside the fixture.
const SPoint3 kAlongX{65536, 0, 0};

// A straight missile in free flight that tests objects every step, hits
// every kind of object once and never vanishes; `extra` replaces cells.
Named Straight(const Named& extra = {})
{
    const Named row{{"missle_move_kind", "1"},      {"missle_move_style", "1"},       {"missle_ignore_barrier", "0"},
              {"missle_colide_range", "1000"}, {"missle_colide_vanlish", "0"},   {"missle_max_hitcount", "0"},
              {"missle_lifetime", "-1"},       {"missle_startwaittime", "0"},    {"missle_mcolide_flag", "4"},
              {"missle_represent_flag", "0"},  {"missle_canrepeatdamage", "0"},  {"missle_colide_stop", "0"},
              {"missle_damageinterval", "0"},  {"missle_atkfollower", "1"},      {"missle_damage_land", "1"},
              {"missle_damage_filter_self", "0"}, {"missle_mcolideflloweref", "0"}};
    return missiletest::WithCells(row, extra);
}

class MissleFlightTest : public MissileTest {};

// dx and dy place the object relative to the move's start, angle is the move's direction, and
// move2 and o2 are the squared move length and squared reach. Behind the start, -99 is in and -100
// out; ahead, the far bound falls between 2,002 and 2,003, matching the square root of move2 plus
// o2 (4,010,000, about 2,002.5) rather than 2,000 plus 100.
TEST(MissleSweep, ObjectsInTheSweptBandOfAMove)
{
    // The sweep takes its trigonometry from a math utility the test creates and releases itself.
    SMathUtility math;
    ASSERT_EQ(math.Init(), 1);
    // A move of 2,000 and a reach of 100, both passed squared.
    const int64_t move2 = 2000LL * 2000;
    const int64_t o2 = 100 * 100;
    const struct {
        int32_t dx, dy;
        // The diagonal case (1000, 1000) uses 8192, an eighth of 65,536, and 65,436 lies 100 below
        // a full turn to check the wrap.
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

TEST_F(MissleFlightTest, FastMissilesMoveInSubStepsOfTwiceTheirRadius)
{
    ASSERT_TRUE(Templates({Straight()}));
    // Radius 1,000 at speed 10,000 gives five moves of 2,000; radius 0 uses moves of 4,096, so
    // 10,000 splits as 4,096 + 4,096 + 1,808; radius 2,047 gives 4,094 and then the 906 left.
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
        m->m_nZSpeed = 600;
        // Cleared after launching, so RayLengthsX sees only the rays of the Fly below.
        geoLog.Clear();
        m->Fly();
        EXPECT_EQ(RayLengthsX(), c.moves) << c.radius << " " << c.speed;
        EXPECT_EQ(m->m_Pos.x, 1000 + c.speed) << c.radius << " " << c.speed;
        // The vertical speed is shared out over the sub-steps, all of it.
        EXPECT_EQ(m->m_Pos.z, 700) << c.radius << " " << c.speed;
        EXPECT_EQ(m->m_nState, kMissleFlying);
        // Destroyed before the next case, which makes another missile under the same default id 1.
        set->DestroyMissle(m->m_nPoolIndex);
    }
}

TEST_F(MissleFlightTest, ARadiusOfZeroOrOneHitLeftHitsOnlyTheNearest)
{
    ZK_NEED_NPC_POOL();
    // The second template has a maximum hit count of 1; the first has none.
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
    // The caster stands in its own camp, 300 off the flight line; a live caster is needed for any
    // hit, as the next test shows.
    SNpc* caster = Npc(100, {1000, 8300, 0}, missiletest::kCasterCamp, kNpcKindPlain);
    ASSERT_NE(caster, nullptr);
    // 102 is added before 101, so hitting 101 alone shows the nearest is picked by distance, not
    // by the order objects were linked into the cell.
    ASSERT_NE(Npc(102, {3500, 8000, 0}), nullptr);
    ASSERT_NE(Npc(101, {3000, 8000, 0}), nullptr);
    for (const auto& c : cases) {
        SMissle* m = Launched(c.templateId, {1000, 8000, 100}, kAlongX, caster->m_nIndex);
        ASSERT_NE(m, nullptr);
        m->m_nCollideRange = c.radius;
        // A move from 1,000 to 4,000, passing 101 at 3,000 and 102 at 3,500.
        m->m_nSpeed = 3000;
        m->Fly();
        std::vector<uint32_t> hit = HitIds(*m);
        // Sorted because only which objects were hit is checked, not their order in the ring.
        std::sort(hit.begin(), hit.end());
        EXPECT_EQ(hit, c.hit) << c.templateId << " " << c.radius;
        set->DestroyMissle(m->m_nPoolIndex);
    }
}

TEST_F(MissleFlightTest, NothingIsHitWithoutALiveCaster)
{
    ZK_NEED_NPC_POOL();
    ASSERT_TRUE(Templates({Straight()}));
    ASSERT_NE(Npc(101, {3000, 8000, 0}), nullptr);
    // The target lies within this 4,000 move, yet with caster -1 the ring stays empty.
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
    // 4,849 is 151 behind the missile, one unit past the 150 reach, so 102 must be missed.
    ASSERT_NE(Npc(102, {4849, 8000, 0}), nullptr);
    // Made but not launched, so it stays placed while TestAtRest checks objects without moving.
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
    // At speed 2,000 from x 1,000 the 3,000 limit lies at x 4,000, so the template that stops
    // holds at 3,000 rather than going on to 5,000.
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
        SMissle* m = Make(c.templateId, {1000, 8000, 100}, {65536, 0, c.dirZ}, -1);
        ASSERT_NE(m, nullptr);
        m->m_nSpeed = 2000;
        int32_t ticks = 0;
        // Capped at 50 ticks so a missile that never ends fails the count instead of hanging the
        // test.
        while (m->m_nState != kMissleEnded && ticks < 50) {
            set->Tick();
            ++ticks;
        }
        // The tick that ends the missile is counted too, hence one more than the last flying tick.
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
    // Speed 0, yet after one Fly the phase must read 1 and the missile still fly.
    m->m_nSpeed = 0;
    m->Fly();
    EXPECT_EQ(m->m_nPhase, 1);
    EXPECT_EQ(m->m_nState, kMissleFlying);
}

TEST_F(MissleFlightTest, AGroundSweepThatFindsNoGroundIsAMiss)
{
    // Move style 0 makes the move a ground sweep answered by the geometry's MoveAlong.
    ASSERT_TRUE(Templates({Straight({{"missle_move_style", "0"}})}));
    SGeoResult stopped;
    stopped.kind = kGeoResultStopped;
    stopped.point = {2000, 8000, 0};
    SGeoResult arrived;
    arrived.point = {3000, 8000, 0};
    // An answer of 0 still moves the missile when the result stopped on the way; only 0 with an
    // empty result leaves it at 1,000 and ends it.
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
        // Scripts the reply of MoveAlong: its return value and the result it reports.
        geometry.Script("MoveAlong", c.answer, c.result);
        m->Fly();
        EXPECT_EQ(m->m_Pos.x, c.x) << c.what;
        EXPECT_EQ(m->m_nState, c.state) << c.what;
        set->DestroyMissle(m->m_nPoolIndex);
    }
}

TEST_F(MissleFlightTest, APathLineLoopsOrStaysOnItsLastFrame)
{
    // Four frames moving 100, 200, 300 and 400 along x.
    ASSERT_TRUE(MoveLines("{\"name\":\"zigzag\",\"frames\":4,\"keys\":[[0,100,0,0,0,0,0],[1,200,0,0,0,0,0],"
                          "[2,300,0,0,0,0,0],[3,400,0,0,0,0,0]]}"));
    // The path pitch 65,535 leaves the frames unturned.
    const Named path{{"missle_move_kind", "5"},           {"missle_ignore_barrier", "1"},
                     {"missle_com_moveline", "zigzag"},   {"missle_com_moveline_yaw", "0"},
                     {"missle_com_moveline_pitch", "65535"}, {"missle_com_moveline_rol", "0"},
                     {"missle_com_moveline_autochgdir", "0"}, {"missle_mcolide_flag", "16"}};
    ASSERT_TRUE(Templates({missiletest::WithCells(path, {{"missle_com_moveline_loop", "0"}}),
                           missiletest::WithCells(path, {{"missle_com_moveline_loop", "1"}})}));
    // The first Fly moves nothing; the unlooped line then repeats the last frame's 400, the looped
    // one returns to 100 after 300.
    const struct {
        int32_t templateId;
        std::vector<int32_t> moves;
    } cases[] = {
        {Tpl(0), {0, 100, 200, 300, 400, 400, 400}},
        {Tpl(1), {0, 100, 200, 300, 100, 200, 300}},
    };
    for (const auto& c : cases) {
        SMissle* m = Launched(c.templateId, {1000, 8000, 100}, kAlongX, -1);
        ASSERT_NE(m, nullptr);
        std::vector<int32_t> moves;
        for (size_t i = 0; i < c.moves.size(); ++i) {
            const int32_t before = m->m_Pos.x;
            m->Fly();
            moves.push_back(m->m_Pos.x - before);
        }
        EXPECT_EQ(moves, c.moves) << c.templateId;
        set->DestroyMissle(m->m_nPoolIndex);
    }
}

TEST_F(MissleFlightTest, AHitThatStopsTheMissileHoldsItForGoodWithoutInterval)
{
    ZK_NEED_NPC_POOL();
    ASSERT_TRUE(Templates({Straight({{"missle_colide_stop", "1"}, {"missle_canrepeatdamage", "1"}})}));
    SNpc* caster = Npc(100, {1000, 8300, 0}, missiletest::kCasterCamp, kNpcKindPlain);
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(Npc(101, {3000, 8000, 0}), nullptr);
    SMissle* m = Launched(Tpl(0), {1000, 8000, 100}, kAlongX, caster->m_nIndex);
    ASSERT_NE(m, nullptr);
    // At 500 a step the missile is 1,500 from the target after one Fly, outside the reach, and
    // 1,000 from it after two, inside.
    m->m_nSpeed = 500;
    std::vector<int32_t> xs;
    for (int32_t i = 0; i < 6; ++i) {
        m->Fly();
        xs.push_back(m->m_Pos.x);
    }
    // Within reach (1,050) from 2,000 on: held there from then on.
    EXPECT_EQ(xs, (std::vector<int32_t>{1500, 2000, 2000, 2000, 2000, 2000}));
    EXPECT_EQ(m->m_bHeld, 1);
    EXPECT_EQ(m->m_nState, kMissleFlying);
}

TEST_F(MissleFlightTest, AMissilePlacedFarFromItsLaunchEndsAtItsMaximumDistance)
{
    ASSERT_TRUE(Templates({Straight({{"missle_max_flyed_dist", "3000"}, {"missle_ignore_barrier", "1"}})}));
    // Coordinates near the 32-bit limits, billions of units from the launch point.
    const SPoint3 far[] = {{2147483000, 2147483000, 2147483000}, {-2147483000, -2147483000, -2147483000}};
    for (const SPoint3& p : far) {
        SMissle* m = Launched(Tpl(0), {1000, 8000, 100}, kAlongX, -1);
        ASSERT_NE(m, nullptr);
        m->m_nSpeed = 2000;
        // The server may place a missile anywhere.
        m->SetPlacement(p.x, p.y, p.z, 0, 0, 0, 255, 0, 1);
        m->Fly();
        EXPECT_EQ(m->m_bDistReached, 1) << p.x;
        EXPECT_EQ(m->m_nState, kMissleEnded) << p.x;
        set->DestroyMissle(m->m_nPoolIndex);
    }
}

// Every record the installed hit player receives, in order; RecordHit ignores the NPC it is given.
std::vector<SHitRecord> g_played;
void RecordHit(SNpc*, const SHitRecord& record) { g_played.push_back(record); }

TEST_F(MissleFlightTest, AMissileOfACutSceneRolePlaysItsHitsThroughTheCombatFeedback)
{
    ZK_NEED_NPC_POOL();
    ASSERT_TRUE(Templates({Straight()}));
    SNpc* caster = Npc(100, {1000, 8300, 0}, missiletest::kCasterCamp, kNpcKindPlain);
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(Npc(101, {2000, 8000, 0}), nullptr);
    g_played.clear();
    SSetMissleHitPlayer(RecordHit);
    // Role 0 first, then 1; the ids 40 and 41 tell the two missiles apart in the records.
    for (int32_t role : {0, 1}) {
        caster->m_bMovieRole = role;
        SMissle* m = Launched(Tpl(0), {1000, 8000, 100}, kAlongX, caster->m_nIndex, 40 + role);
        ASSERT_NE(m, nullptr);
        m->m_nSpeed = 1000;
        m->Fly();
        EXPECT_EQ(HitIds(*m), (std::vector<uint32_t>{101})) << role;
        set->DestroyMissle(m->m_nPoolIndex);
    }
    // Removed before the checks so no later missile calls into this test's recorder.
    SSetMissleHitPlayer(nullptr);
    // Only the cut-scene role's missile, id 41, reached the hit player, with the NPC it hit as
    // otherId.
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].otherId, 101u);
    EXPECT_EQ(g_played[0].kind, 3);
    EXPECT_EQ(g_played[0].source, 2);
    EXPECT_EQ(g_played[0].sourceId, 41);
}

TEST_F(MissleFlightTest, AMissileThatHitsMisslesEndsThoseOfOtherCastersThatLetIt)
{
    ZK_NEED_NPC_POOL();
    // Template 1 hits missiles; 2 may be hit and vanishes; 3 may not be hit.
    ASSERT_TRUE(Templates({Straight({{"missle_mcolide_flag", "5"}}),
                           Straight({{"missle_mcolide_flag", "2"}, {"missle_colide_vanlish", "1"}}),
                           Straight({{"missle_mcolide_flag", "0"}, {"missle_colide_vanlish", "1"}})}));
    SNpc* mine = Npc(100, {1000, 8300, 0}, missiletest::kCasterCamp, kNpcKindPlain);
    SNpc* theirs = Npc(200, {1500, 8300, 0}, missiletest::kTargetCamp, kNpcKindPlain);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    const struct {
        int32_t templateId;
        bool ownCaster;
        bool ends;
        const char* what;
    } cases[] = {
        {Tpl(1), false, true, "another caster's missile that may be hit"},
        {Tpl(1), true, false, "a missile of the same caster"},
        {Tpl(2), false, false, "a missile that may not be hit"},
    };
    for (const auto& c : cases) {
        const int32_t caster = c.ownCaster ? mine->m_nIndex : theirs->m_nIndex;
        // Made with id 2 at x 1,500, not launched, inside the 1,000 move of missile 1.
        SMissle* other = Make(c.templateId, {1500, 8000, 100}, kAlongX, caster, 2);
        SMissle* m = Launched(Tpl(0), {1000, 8000, 100}, kAlongX, mine->m_nIndex, 1);
        ASSERT_NE(other, nullptr);
        ASSERT_NE(m, nullptr);
        m->m_nSpeed = 1000;
        m->Fly();
        EXPECT_EQ(other->m_nState == kMissleEnded, c.ends) << c.what;
        EXPECT_EQ(m->m_nState, kMissleFlying) << c.what;
        set->DestroyMissle(m->m_nPoolIndex);
        // Both destroyed so ids 1 and 2 are free for the next case.
        set->DestroyMissle(other->m_nPoolIndex);
    }
}

} // namespace
