// The reaction kinds of a world object's action: hurt commands and how the
// owner's situation turns them into another hurt, the thrown hurt's play
// rate, death stages against the lie mode and the time-out, settling on the
// ground, and the client-side starts' packing.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/world/kinds_fixture.h"
#include "world/npc/npc_action.h"

namespace {

// A machine with no owner: the kinds' own rules without a world.
SNpcAction Unowned()
{
    SNpcAction act;
    act.Init(-1);
    return act;
}

uint32_t Hurt(uint32_t type, uint32_t family = 0, uint32_t gravity = 0, uint32_t rest = 0)
{
    return (family << 28) | (type << 24) | (gravity << 16) | rest;
}

TEST(NpcHurtCommand, ClientHitsPackTheirFields)
{
    struct Case {
        const char* name;
        int32_t family, slow, choice, type, a1, a2, heavy, gravity, downSteps;
        int32_t a3;
        uint32_t a4;
    };
    const Case cases[] = {
        // The movie roles' hit: -1 fields wrap into their bytes and halves.
        {"movie hit", 0, 102, 0, 1, -1, -1, -1, 0, 0, static_cast<int32_t>(0xFFFF0000u), 0x01006600u},
        {"thrown", 2, -1, 2, 2, 300, -40, 0, 5, 30, 30, 0x2205FF02u},
        {"heavy stagger", 1, 0, 0, 1, 12, 16384, 1, 0, 0, 65536, 0x11000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpcAction act = Unowned();
        act.StartHurt(c.family, c.slow, c.choice, 77, c.type, c.a1, c.a2, c.heavy, c.gravity, c.downSteps);
        EXPECT_EQ(act.pending.p1, c.a1);
        EXPECT_EQ(act.pending.p2, c.a2);
        EXPECT_EQ(act.pending.p3, c.a3);
        EXPECT_EQ(act.pending.p4, c.a4);
        EXPECT_EQ(act.pending.kind, npcdo_none) << "a local start leaves nothing pending";
    }
}

TEST(NpcHurtCommand, SituationTurnsTheHurtIntoAnother)
{
    SHurtFacts air;
    air.inAir = 1;
    air.velocity[0] = 12;
    air.velocity[1] = -7;
    air.velocity[2] = 25;
    air.downAccel = 3;
    air.landKeepSteps = 40;
    air.defaultGravity = 2;
    SHurtFacts lying;
    lying.lying = 1;
    lying.pushStaggerFrames = 14;
    lying.defaultGravity = 2;
    SHurtFacts standing;
    standing.defaultGravity = 2;
    SHurtFacts noAirHurt = air;
    noAirHurt.noAirHurt = 1;

    struct Case {
        const char* name;
        SHurtCommand in;
        SHurtFacts facts;
        SHurtCommand out;
    };
    const Case cases[] = {
        {"a stagger in the air keeps the flight and lies down after it", {10, 500, 0, Hurt(1, 2, 9)}, air,
         {12, -7, 40 + (25 << 16), Hurt(2, 2, 3, 255u << 8)}},
        {"a push in the air too", {-50, 100, 0, Hurt(3, 1)}, air, {12, -7, 40 + (25 << 16), Hurt(2, 1, 3, 255u << 8)}},
        {"a throw in the air stays as it is", {4, 5, 6 << 16, Hurt(2, 0, 7, 1)}, air, {4, 5, 6 << 16, Hurt(2, 0, 7, 1)}},
        {"objects that never fly are not thrown", {10, 500, 0, Hurt(1)}, noAirHurt, {10, 500, 0, Hurt(1, 0, 2)}},
        {"a push while lying becomes a stagger facing the pusher", {80, 40000, 9, Hurt(3, 1, 4)}, lying,
         {14, 40000 - 32768, 0, Hurt(1, 1, 4)}},
        {"the opposite heading wraps", {80, 1000, 0, Hurt(3)}, lying, {14, 33768, 0, Hurt(1, 0, 2)}},
        {"a stagger while lying stays", {10, 500, 0, Hurt(1)}, lying, {10, 500, 0, Hurt(1, 0, 2)}},
        {"a push standing stays and gets the default gravity", {80, 1000, 0, Hurt(3)}, standing,
         {80, 1000, 0, Hurt(3, 0, 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SHurtCommand out = SAdjustHurtCommand(c.in, c.facts);
        EXPECT_EQ(out.a1, c.out.a1);
        EXPECT_EQ(out.a2, c.out.a2);
        EXPECT_EQ(out.a3, c.out.a3);
        EXPECT_EQ(out.a4, c.out.a4) << std::hex << out.a4 << " " << c.out.a4;
    }
}

TEST(NpcHurtCommand, ThrownHurtRate)
{
    struct Case {
        int32_t choice, gravity, vz, holdEnd;
        float rate;
        int32_t slowApex;
    };
    const Case cases[] = {
        // vz 40, g 2: K 20; the hold ends at 30, not beyond 2K: normal speed,
        // and 40 x 20 / 2 = 400 > 150 slows at the apex.
        {0, 2, 40, 30, 1.6f, 1},
        {0, 2, 40, 50, 1.25f, 0},     // 50 / (2 x 20)
        {2, 1, 10, 100, 4.0f, 0},     // 100 / 20 = 5, at most 4
        {0, 10, 20, 2, 1.0f, 0},      // K 2: 20 x 2 / 2 = 20, no slowing
        {0, 10, 5, 3, 1.5f, 0},       // vz below g: K is at least 1
        {1, 2, 40, 50, 1.0f, 0},      // choice 1 keeps its own speed
        {0, 0, 40, 50, 1.0f, 0},      // no gravity, no rate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.choice << " " << c.gravity << " " << c.vz << " " << c.holdEnd);
        const SHurtAwayRate r = SHurtAwayPlayRate(c.choice, c.gravity, c.vz, c.holdEnd);
        EXPECT_FLOAT_EQ(r.rate, c.rate);
        EXPECT_EQ(r.slowApex, c.slowApex);
    }
}

TEST(NpcDeath, LieModeSetsCountAndTimeout)
{
    struct Case {
        int32_t mode, count, timeout;
    };
    for (const Case& c : {Case{0, 2, 200}, Case{7, 2, 200}, Case{-1, -1, INT_MAX}, Case{-300, -300, INT_MAX}}) {
        int32_t count = 0;
        int32_t timeout = 0;
        SDeathLieTimeout(c.mode, &count, &timeout);
        EXPECT_EQ(count, c.count) << c.mode;
        EXPECT_EQ(timeout, c.timeout) << c.mode;
    }
}

// Steps a death (stage 0, motion ended) until it is done; the step that
// reached stage 3, or 0 when it never did within `limit`.
int32_t StepsToDone(int32_t lieCount, int32_t timeout, int32_t limit)
{
    SNpcAction act = Unowned();
    act.current.kind = npcdo_death;
    act.current.p4 = 0x12345u;
    act.body.lieCount = lieCount;
    act.body.timeout = timeout;
    act.motion.ended = 1;
    for (int32_t step = 1; step <= limit; ++step) {
        act.StepDeath();
        EXPECT_EQ(act.current.p4 & 0x0FFFFFFFu, 0x12345u) << "only the stage bits change";
        if ((act.current.p4 >> 28) == 3)
            return step;
    }
    EXPECT_EQ(act.current.p4 >> 28, 1u) << "a death that does not end rests";
    EXPECT_EQ(act.state.deathResting, 1);
    return 0;
}

TEST(NpcDeath, StagesAgainstLieModeAndTimeout)
{
    int32_t count = 0;
    int32_t timeout = 0;
    SDeathLieTimeout(0, &count, &timeout);
    // Rests, lies two more steps, and an object without a fading animation
    // is done.
    EXPECT_EQ(StepsToDone(count, timeout, 1000), 3);
    SDeathLieTimeout(-1, &count, &timeout);
    EXPECT_EQ(StepsToDone(count, timeout, 1000), 0) << "a negative lie mode lies without end";
    // The time-out ends a death whatever its stage does.
    EXPECT_EQ(StepsToDone(-1, 200, 1000), 200);
}

TEST(NpcDeath, DoneDeathStaysDone)
{
    SNpcAction act = Unowned();
    act.current.kind = npcdo_death;
    act.current.p4 = 3u << 28;
    act.body.timeout = 5;
    act.StepDeath();
    EXPECT_EQ(act.body.timeout, 5);
    EXPECT_EQ(act.current.p4, 3u << 28);
}

TEST(NpcDeath, ClientDeathPacksFamilyAndLieByte)
{
    SNpcAction act = Unowned();
    act.StartDeath(2, -1, 5, -6, 70);
    EXPECT_EQ(act.pending.p1, 5);
    EXPECT_EQ(act.pending.p2, -6);
    EXPECT_EQ(act.pending.p3, 70);
    EXPECT_EQ(act.pending.p4, ((2u * 256u + 255u) << 16)) << "no owner: heading 0";
    EXPECT_EQ(act.deathStarted, 0) << "nobody to die";
}

// ---------------------------------------------------------------- in a map

using KindsInMap = kindstest::KindsWorld;

// Ground at 0. Without a jump animation a settling object is put down from
// any height; the fall above 100 units needs the figure's action 30.
TEST_F(KindsInMap, SettlingPutsTheOwnerOnTheGround)
{
    for (int32_t height : {100, 101, 20}) {
        SCOPED_TRACE(height);
        SNpc* npc = At(40 + static_cast<uint32_t>(height), SPoint3{5000, 5000, height});
        ASSERT_NE(npc, nullptr);
        npc->m_action.SettleOnGround();
        EXPECT_EQ(npc->m_pos.z, 0);
        EXPECT_EQ(npc->m_action.pending.kind, npcdo_none);
    }
}

TEST_F(KindsInMap, DeadOrMovieOwnersDoNotSettle)
{
    SNpc* dead = At(31, SPoint3{5000, 5000, 60});
    SNpc* actor = At(32, SPoint3{6000, 5000, 60});
    ASSERT_NE(dead, nullptr);
    ASSERT_NE(actor, nullptr);
    dead->m_action.deathStarted = 1;
    actor->m_bMovieRole = 1;
    dead->m_action.SettleOnGround();
    actor->m_action.SettleOnGround();
    EXPECT_EQ(dead->m_pos.z, 60);
    EXPECT_EQ(actor->m_pos.z, 60);
}

TEST_F(KindsInMap, HurtOutsideAMapOrDeadIsIgnored)
{
    SNpc* loose = Make(51);
    SNpc* dead = At(52, SPoint3{5000, 5000, 0});
    ASSERT_NE(loose, nullptr);
    ASSERT_NE(dead, nullptr);
    dead->m_nSync[kSyncStateFlags] |= kNpcStateDead;
    for (SNpc* npc : {loose, dead}) {
        EXPECT_EQ(npc->m_action.StartHurt(10, 500, 0, Hurt(1)), 0);
        EXPECT_EQ(npc->m_action.body.downSteps, 0);
    }
}

// An attached object looks for its holder every step until the holder is
// in view with a model, then follows it.
TEST_F(KindsInMap, AttachmentWaitsForItsHolder)
{
    SNpc* caught = At(61, SPoint3{5000, 5000, 0});
    ASSERT_NE(caught, nullptr);
    SNpcAction& act = caught->m_action;
    act.current.kind = npcdo_attached;
    act.current.p1 = 900;  // the holder's id
    act.current.p2 = 1;    // seat
    act.current.p3 = 0;    // caught
    act.state.attachIndex = -1;
    act.state.attachRelease = -1;
    for (int i = 0; i < 3; ++i)
        act.StepAttach();
    EXPECT_EQ(act.state.attachIndex, -1);
    EXPECT_EQ(caught->m_pos.x, 5000);

    SNpc* holder = At(900, SPoint3{7000, 6000, 0});
    ASSERT_NE(holder, nullptr);
    act.StepAttach();
    EXPECT_EQ(act.state.attachIndex, -1) << "a holder without a model cannot hold";
    holder->m_represent.m_body.m_nHandle = 42;
    act.StepAttach();
    EXPECT_EQ(act.state.attachIndex, holder->m_nIndex);
    EXPECT_EQ(caught->m_pos.x, 7000);
    EXPECT_EQ(caught->m_pos.y, 6000);
    holder->m_represent.m_body.m_nHandle = -1;
}

TEST_F(KindsInMap, ReleasedAttachmentLetsGoAfterItsCountdown)
{
    SNpc* caught = At(62, SPoint3{5000, 5000, 30});
    ASSERT_NE(caught, nullptr);
    SNpcAction& act = caught->m_action;
    act.current.kind = npcdo_attached;
    act.current.p1 = 901;
    act.state.attachIndex = -1;
    act.state.attachRelease = 1;
    act.StepAttach();
    EXPECT_EQ(caught->m_pos.z, 30);
    act.StepAttach();
    EXPECT_EQ(caught->m_pos.z, 0) << "settled on the ground";
}

} // namespace
