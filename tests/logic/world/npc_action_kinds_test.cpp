// The reaction kinds of a world object's action: hurt commands and how the
// owner's situation turns them into another hurt, the thrown hurt's play
// rate, death stages against the lie mode and the time-out, settling on the
// ground, and the client-side starts' packing.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/logic/world/kinds_fixture.h"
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

// Whether a special act (a skill's second kind of act) may start: a hurt
// refuses kind 1 while down steps remain; a posture lying down (table 1)
// only for kind 1 and only before its first segment ends, else by its hit
// mark; any other kind by the free flag.
TEST(NpcActionQuery, CanSpecialActByKind)
{
    struct Case {
        const char* name;
        int32_t kind, table, downSteps, hitMark, free, param;
        int32_t expected;
    };
    const Case cases[] = {
        {"hurt lying out its steps, kind 1", npcdo_hurt, 0, 3, 0, 0, 1, 0},
        {"hurt lying out its steps, kind 2", npcdo_hurt, 0, 3, 0, 0, 2, 1},
        {"hurt with no steps left", npcdo_hurt, 0, 0, 0, 0, 1, 1},
        {"sitting posture before its mark", npcdo_posture, 0, 0, 0, 0, 1, 0},
        {"sitting posture after its mark", npcdo_posture, 0, 0, 1, 0, 2, 1},
        {"lying posture past its free frame (no motion)", npcdo_posture, 1, 0, 1, 0, 1, 0},
        {"lying posture, kind 2", npcdo_posture, 1, 0, 1, 0, 2, 0},
        {"lying posture without its mark", npcdo_posture, 1, 0, 0, 0, 1, 0},
        {"idle and free", npcdo_stand, 0, 0, 0, 1, 1, 1},
        {"a busy state action", npcdo_specialaction, 0, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpcAction act = Unowned();
        act.current.kind = c.kind;
        act.current.p2 = c.table;
        act.body.downSteps = c.downSteps;
        act.misc.hitMark = c.hitMark;
        act.free = static_cast<uint32_t>(c.free);
        EXPECT_EQ(act.CanSpecialAct(c.param), c.expected);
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



// ------------------------------------------------ in a map, with motions

using motiontest::ActId;

// Jump animations: a take-off with an air hold from frame 2 to 5.
const std::string kAirHold = "\"move_mode\":2,\"segments\":[[5,3,0,1,2,0,0,0,0,0,0,0]]";

// With the figure's jump animation (action 30) a settling owner more than
// 100 units above the ground falls: a level-1 jump from its second frame.
// At 100 units or less it is put on the ground.
TEST_F(KindsInMap, SettlingFallsFromAboveAHundredUnitsWithAJumpAnimation)
{
    Motions({ActId(30, 12, kAirHold)});
    struct Case {
        int32_t height;
        int32_t kind;
        int32_t z;
    } cases[] = {{101, npcdo_jump, 101}, {100, npcdo_stand, 0}, {1000, npcdo_jump, 1000}, {30, npcdo_stand, 0}};
    uint32_t id = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        SNpc* npc = Figured(++id, SPoint3{5000, 5000, c.height});
        ASSERT_NE(npc, nullptr);
        npc->m_action.SettleOnGround();
        EXPECT_EQ(npc->m_action.current.kind, c.kind);
        EXPECT_EQ(npc->m_pos.z, c.z);
        if (c.kind == npcdo_jump) {
            EXPECT_EQ(npc->m_action.current.p4, 257u) << "level 1, from frame 2";
            EXPECT_EQ(npc->m_action.GetJumpCount(), 1);
            EXPECT_EQ(npc->m_action.motion.action, 30);
            EXPECT_EQ(npc->m_action.motion.frame, 2);
        }
        EXPECT_EQ(npc->m_action.pending.kind, npcdo_none);
    }
}

// A second jump may follow the first in the air; a third is refused until
// the jump has landed.
TEST_F(KindsInMap, ASecondJumpInTheAirButNotAThird)
{
    Motions({ActId(30, 12, kAirHold), ActId(31, 12, kAirHold)});
    SNpc* npc = Figured(80, SPoint3{5000, 5000, 0});
    ASSERT_NE(npc, nullptr);
    SNpcAction& act = npc->m_action;
    act.StopToIdle(0);
    ASSERT_EQ(act.free, 1u);
    EXPECT_TRUE(act.CanJump()) << "free";
    act.ApplyCommand(npcdo_jump, 0, 0, 30, 1, 0);
    ASSERT_EQ(act.current.kind, npcdo_jump);
    EXPECT_EQ(act.free, 0u);
    EXPECT_EQ(act.motion.action, 30);
    EXPECT_TRUE(act.CanJump()) << "a second jump";
    act.ApplyCommand(npcdo_jump, 0, 0, 30, 2, 0);
    ASSERT_EQ(act.current.kind, npcdo_jump);
    EXPECT_EQ(act.motion.action, 31);
    EXPECT_EQ(act.GetJumpCount(), 2);
    EXPECT_FALSE(act.CanJump()) << "a third jump";

    // The motion lands the jump: the jump is done and free again.
    const int32_t down[3] = {0, 0, -12};
    act.OnMotionBlocked(down, 1);
    act.StepJump(1);
    EXPECT_EQ(act.body.jump.done, 1);
    EXPECT_EQ(act.free, 1u);
    EXPECT_EQ(act.GetJumpCount(), 0) << "a landed jump counts no jumps";
    EXPECT_TRUE(act.CanJump());
}

// Ground at 0; the landing keeps a thrown object down for 40 steps and the
// default gravity is 2.
class HurtInMap : public kindstest::KindsWorld {
protected:
    void SetUp() override
    {
        KindsWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(NpcSettings("[NpcCommonVar]\r\nnpc_hurtaway_landkeep_frame=2000\r\nnpc_defg_normal=800\r\n"));
    }
};

// How the owner's situation turns a hurt command into another, on a real
// owner: in the air a stagger or push keeps the flight of channel 0 and
// lies down for the land-keep steps after it; lying, a push becomes a
// stagger facing the pusher with the frame count of action 17.
TEST_F(HurtInMap, SituationDecidesTheHurt)
{
    Motions({ActId(17, 14), ActId(20, 6)});
    const int32_t flight[3] = {12, -7, 25};
    const int32_t fall[3] = {0, 0, -3};
    enum Before { kIdle, kThrownFlying, kThrownLanded, kLyingPosture };
    struct Case {
        const char* what;
        int32_t support;  // 0 in the air
        Before before;
        int32_t a1, a2, a3;
        uint32_t a4;
        int32_t p1, p2, p3;
        uint32_t p4;
    } cases[] = {
        {"a stagger in the air", 0, kIdle, 10, 500, 0, Hurt(1, 2, 9), 12, -7, 40 + (25 << 16),
         Hurt(2, 2, 3, 255u << 8)},
        {"a push in the air", 0, kIdle, 80, 1000, 0, Hurt(3, 1), 12, -7, 40 + (25 << 16), Hurt(2, 1, 3, 255u << 8)},
        {"a stagger while thrown, on the ground", 1, kThrownFlying, 10, 500, 0, Hurt(1), 12, -7, 40 + (25 << 16),
         Hurt(2, 0, 3, 255u << 8)},
        {"a stagger standing", 1, kIdle, 10, 500, 0, Hurt(1), 10, 500, 0, Hurt(1, 0, 2)},
        {"a push while lying after a throw", 1, kThrownLanded, 80, 40000, 9, Hurt(3, 1, 4), 14, 40000 - 32768, 0,
         Hurt(1, 1, 4)},
        {"a push while lying in a posture", 1, kLyingPosture, 80, 1000, 0, Hurt(3), 14, 33768, 0, Hurt(1, 0, 2)},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SNpc* npc = Figured(++id, SPoint3{5000, 5000, c.support == 0 ? 300 : 0});
        ASSERT_NE(npc, nullptr);
        npc->m_nBlockState = c.support;
        SNpcAction& act = npc->m_action;
        if (c.before == kThrownFlying || c.before == kThrownLanded) {
            act.Begin(npcdo_hurt, 0, 0, 0, 0, Hurt(2));
            act.state.hurtLanded = c.before == kThrownLanded ? 1 : 0;
        } else if (c.before == kLyingPosture) {
            act.Begin(npcdo_posture, 0, 0, 1, 0, 0);
        }
        act.motion.SetGravityImpulse(fall, flight);
        act.ApplyCommand(npcdo_hurt, c.a1, c.a2, c.a3, c.a4, 0);
        ASSERT_EQ(act.current.kind, npcdo_hurt);
        EXPECT_EQ(act.current.p1, c.p1);
        EXPECT_EQ(act.current.p2, c.p2);
        EXPECT_EQ(act.current.p3, c.p3);
        EXPECT_EQ(act.current.p4, c.p4) << std::hex << act.current.p4 << " " << c.p4;
        if ((c.p4 >> 24 & 0xF) == 2) {
            EXPECT_TRUE(act.IsHurtAway());
            EXPECT_EQ(act.body.downSteps, 40);
            int32_t accel[3];
            int32_t velocity[3];
            act.motion.GetGravityImpulse(accel, velocity);
            EXPECT_EQ(std::vector<int32_t>(velocity, velocity + 3), std::vector<int32_t>(flight, flight + 3));
            EXPECT_EQ(accel[2], -3);
        }
        if (c.before == kThrownLanded || c.before == kLyingPosture) {
            EXPECT_EQ(act.state.actionId, 20) << "the lying stagger";
            EXPECT_EQ(npc->m_nHeading, c.p2) << "facing the pusher";
            EXPECT_EQ(npc->m_pos, (SPoint3{5000, 5000, 0})) << "not pushed";
        }
    }
}

// A thrown object flies until the motion lands it (never in the first four
// frames), then lies for its down steps and stays down.
TEST_F(HurtInMap, AThrownObjectLandsThenLiesForItsSteps)
{
    // Choice 1 keeps the rate at 1: one frame a step.
    Motions({ActId(19, 40, "\"move_mode\":2,\"byte1\":3,\"path_flag\":1")});
    SNpc* npc = Figured(120, SPoint3{5000, 5000, 300});
    ASSERT_NE(npc, nullptr);
    npc->m_nBlockState = 0;
    SNpcAction& act = npc->m_action;
    act.ApplyCommand(npcdo_hurt, 0, 0, 3, Hurt(2, 0, 2, 1), 0);
    ASSERT_EQ(act.current.kind, npcdo_hurt);
    ASSERT_EQ(act.motion.action, 19);
    EXPECT_FALSE(act.IsDown());
    std::vector<int32_t> landed;
    std::vector<int32_t> downSteps;
    for (int i = 0; i < 8; ++i) {
        // Every trace stops on the ground under the object.
        motiontest::ScriptGroundStop(geometry, npc->m_pos);
        act.Tick(50);
        landed.push_back(act.state.hurtLanded);
        downSteps.push_back(act.body.downSteps);
    }
    EXPECT_EQ(landed, (std::vector<int32_t>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(downSteps, (std::vector<int32_t>{3, 3, 3, 3, 2, 1, 0, 0}));
    EXPECT_EQ(act.body.blocked, 1u);
    EXPECT_EQ(act.current.kind, npcdo_hurt);
    EXPECT_TRUE(act.IsDown());
    EXPECT_EQ(act.body.downCount, 1);
}

// A thrown death's first landing sets it resting; a jump's landing marks
// it blocked; a wall (no landing) leaves both as they were.
TEST_F(HurtInMap, LandingsOfDeathsAndJumps)
{
    Motions({ActId(29, 20, "\"move_mode\":2"), ActId(30, 12, kAirHold)});
    const int32_t wall[3] = {9, 0, 0};
    const int32_t down[3] = {0, 0, -9};

    SNpc* dying = Figured(130, SPoint3{5000, 5000, 300});
    ASSERT_NE(dying, nullptr);
    dying->m_nBlockState = 0;
    dying->m_action.ApplyCommand(npcdo_death, 20, 0, 10, 0, 0);
    ASSERT_EQ(dying->m_action.current.kind, npcdo_death);
    ASSERT_EQ(dying->m_action.state.deathResting, 0) << "thrown";
    dying->m_action.OnMotionBlocked(wall, 0);
    EXPECT_EQ(dying->m_action.state.deathResting, 0);
    dying->m_action.OnMotionBlocked(down, 1);
    EXPECT_EQ(dying->m_action.state.deathResting, 1);

    SNpc* jumper = Figured(131, SPoint3{6000, 5000, 0});
    ASSERT_NE(jumper, nullptr);
    jumper->m_action.ApplyCommand(npcdo_jump, 0, 0, 30, 1, 0);
    ASSERT_EQ(jumper->m_action.current.kind, npcdo_jump);
    jumper->m_action.OnMotionBlocked(wall, 0);
    EXPECT_EQ(jumper->m_action.body.jump.blocked, 0);
    jumper->m_action.OnMotionBlocked(down, 1);
    EXPECT_EQ(jumper->m_action.body.jump.blocked, 1);
}
// The thrown hurt fits its rise into the motion's second segment (the first
// when there is one, else the whole motion): vz 40 and gravity 2 take 20
// frames up and 20 down.
TEST_F(HurtInMap, ThrownRateFitsTheFlightToTheSecondSegment)
{
    const std::string plain = "0,0,2,0,0,0,0,0,0,0,0]";
    struct Case {
        const char* what;
        std::string segments;
        float rate;
        int32_t slowApex;
    } cases[] = {
        {"second segment ends at 50", "[[10," + plain + ",[50," + plain + "]", 1.25f, 0},
        {"one segment ending at 30", "[[30," + plain + "]", 1.6f, 1},
        {"no segment, 100 frames", "[]", 2.5f, 0},
    };
    uint32_t id = 140;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Motions({ActId(18, 100, "\"move_mode\":2,\"segments\":" + c.segments)});
        SNpc* npc = Figured(++id, SPoint3{5000, 5000, 0});
        ASSERT_NE(npc, nullptr);
        npc->m_nBlockState = 1;
        npc->m_action.ApplyCommand(npcdo_hurt, 0, 0, 40 << 16, Hurt(2, 0, 2), 0);
        ASSERT_EQ(npc->m_action.current.kind, npcdo_hurt);
        ASSERT_EQ(npc->m_action.motion.action, 18);
        EXPECT_FLOAT_EQ(npc->m_action.motion.rate, c.rate);
        EXPECT_EQ(npc->m_action.body.slowApex, c.slowApex);
    }
}

} // namespace
