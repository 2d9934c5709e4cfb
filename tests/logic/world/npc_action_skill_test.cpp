// The skill kind of the action machine: the start gate, the own avatar's
// cast bar events, the rate-limited turn, a cast whose target dies, the
// repeat count, what may mark or cut into a cast, and the kind-3 command
// of the server.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/cfg_list.h"
#include "config/skill_tables.h"
#include "skill/skill.h"
#include "skill/skill_check.h"
#include "tests/support/lua_event_log.h"
#include "tests/logic/world/action_tap_fixture.h"
#include "tests/logic/world/codec_peer.h"
#include "tests/logic/world/kinds_fixture.h"
#include "tests/logic/world/skill_rows_fixture.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_set.h"
#include "world/npc/npc_skill_list.h"

namespace {

using motiontest::ActId;
using skillrows::Skill;
using worldtest::Named;

// ---------------------------------------------------------------- pure rules

TEST(SkillTurn, RatePerStepFromDegreesPerSecond)
{
    struct Case {
        int32_t degrees;
        int32_t step;
    };
    // 360 degrees a second are 18 degrees a 50 ms step.
    const Case cases[] = {{360, 3276}, {1, 9}, {0, 0}, {7200, 65535}, {-90, -819}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(SSkillTurnRate(c.degrees), c.step);
    }
}

// The turn state is the goal; the cast direction steps toward it.
TEST(SkillTurn, StepTakesTheShorterWayWithoutStoppingAtTheGoal)
{
    struct Case {
        const char* name;
        int32_t turnState, wanted, step, out;
    };
    const Case cases[] = {
        {"no goal: the cast direction stays", -1, 16384, 3276, 16384},
        {"one step up", 16384, 0, 3276, 3276},
        {"one step down over the wrap", 60000, 0, 3276, 62259},
        {"a whole step past the goal", 16384, 16380, 3276, 19656},
        {"equal angles stay", 500, 500, 3276, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SSkillTurnStep(c.turnState, c.wanted, c.step), c.out);
    }
}

// ---------------------------------------------------------------- in a map

// Skill ids of the test table.
constexpr int32_t kLineSkill = 1;      // cast line 1, style 2, group 1
constexpr int32_t kQuietSkill = 2;     // no cast line
constexpr int32_t kSecondLine = 3;     // cast line 1, style 4
constexpr int32_t kTurningSkill = 4;   // turns at 360 degrees a second
constexpr int32_t kFollowUp = 5;       // a follow-up (parent group 1)
constexpr int32_t kJumpOnly = 6;       // act condition 1 (jump)
constexpr int32_t kLandedOnly = 7;     // act condition 2 (down)
constexpr int32_t kHurtOnly = 8;       // act condition 3 (hurt)
constexpr int32_t kHurtAwayOnly = 9;   // act condition 4 (hurt in the air)
constexpr int32_t kSkyOnly = 10;       // act condition 5 (in the air)
constexpr int32_t kHitBreaks = 11;     // interrupt mode 0x03: a move and a hurt mark it
constexpr int32_t kMoveCast = 12;      // cast while running
constexpr int32_t kTurnLocked = 13;    // may not turn while casting
constexpr int32_t kMarkLocks = 14;     // interrupt flag 1: a marked cast holds
constexpr int32_t kNoCut = 15;         // no cut-in group: nothing cuts into it
constexpr int32_t kSpeedWindow = 16;   // speed-change window from 100 to 300 ms, reach 700
constexpr int32_t kOpenWindow = 17;    // speed-change window without limits
constexpr int32_t kAirCast = 18;       // may be cast in the air
constexpr int32_t kAirSky = 19;        // only in the air, and may be cast there
constexpr int32_t kSkillRows = 19;

// The cast action 1 plays action 67 for ten frames: half a second.
constexpr int32_t kCastAction = 67;
constexpr int32_t kCastFrames = 10;

class SkillCastWorld : public kindstest::KindsWorld {
protected:
    void SetUp() override
    {
        KindsWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Objects stand on the floor.
        geometry.groundTouches = true;
        geometry.moveByStep = true;
        Motions({ActId(kCastAction, kCastFrames)});
        ASSERT_TRUE(SkillRows());
        ASSERT_TRUE(Lua(zktest::LuaEventLoggerScript({"OnDlyAction"})));
    }
    void TearDown() override
    {
        for (SNpc* npc : made)
            npc->m_skills.Clear();
        KindsWorld::TearDown();
    }

    bool SkillRows()
    {
        std::vector<Named> rows = {
            Skill({{"skill_attr_cast_line", "1"}, {"skill_attr_cast_linestyle", "2"}, {"skill_attr_group", "1"}}),
            Skill({{"skill_attr_cast_line", "0"}}),
            Skill({{"skill_attr_cast_line", "1"}, {"skill_attr_cast_linestyle", "4"}}),
            Skill({{"skill_attr_chgdir_angle_limit", "360"}}),
            Skill({{"skill_attr_parent_skill_group", "1"}}),
            Skill({{"skill_attr_act_cond", "1"}}),
            Skill({{"skill_attr_act_cond", "2"}}),
            Skill({{"skill_attr_act_cond", "3"}}),
            Skill({{"skill_attr_act_cond", "4"}}),
            Skill({{"skill_attr_act_cond", "5"}}),
            Skill({{"skill_attr_interruptmode", "3"}}),
            Skill({{"skill_attr_canmovecast", "1"}, {"skill_mixrun_type", "2"}}),
            Skill({{"skill_attr_canturncast", "0"}}),
            Skill({{"skill_attr_intterupt_cond", "1"}}),
            Skill({{"skill_attr_insect_skill_group", "-1"}}),
            Skill({{"skill_contichg_speed_op", "1"},
                   {"skill_contichg_speed_def_begintime", "100"},
                   {"skill_contichg_speed_def_endtime", "300"},
                   {"skill_attr_attack_radius", "700"}}),
            Skill({{"skill_contichg_speed_op", "1"},
                   {"skill_contichg_speed_def_begintime", "0"},
                   {"skill_contichg_speed_def_endtime", "-1"}}),
            Skill({{"skill_attr_canmovecast", "2"}}),
            Skill({{"skill_attr_canmovecast", "2"}, {"skill_attr_act_cond", "5"}}),
        };
        EXPECT_EQ(static_cast<int32_t>(rows.size()), kSkillRows);
        return tables.InstallTab(SCfgSlotOf(kSkillTemplateName), gSkillTemplateSetCreator, rows);
    }

    // An object on the motion figure that knows every skill of the table.
    SNpc* Caster(uint32_t id, bool own = false, const SPoint3& pos = SPoint3{5000, 5000, 0})
    {
        SNpc* npc = own ? At(id, pos, kNpcKindAvatar, true) : Figured(id, pos);
        if (npc == nullptr)
            return nullptr;
        npc->m_nSync[kSyncBaseFigure] = kMotionFigure;
        npc->m_nSync[kSyncActSpeed] = 100;
        for (int32_t s = 1; s <= kSkillRows; ++s)
            EXPECT_EQ(npc->m_skills.AddSkill(static_cast<uint32_t>(s), 2), 1) << s;
        made.push_back(npc);
        return npc;
    }

    // Ticks until the cast has ended (the motion's last frame and the
    // animation's end), then one more step to leave the kind.
    static void CastToEnd(SNpc* npc)
    {
        motiontest::PlayMotionToEnd(npc);
        npc->m_action.Tick(50);
    }

    std::vector<SNpc*> made;
};

// The own avatar tells the scripts of a cast with a cast line once at its
// start (its total time in ms, the skill kind 1, the line style) and once
// at its end; a second cast that replaces the first ends the first.
TEST_F(SkillCastWorld, OwnCastBarStartsAndEndsOnce)
{
    struct Case {
        const char* name;
        bool own;
        int32_t first;
        int32_t second;  // 0: the first runs to its end
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"one cast", true, kLineSkill, 0, {"OnDlyAction.New 500 1 2", "OnDlyAction.Cancel 1"}},
        {"no cast line", true, kQuietSkill, 0, {}},
        {"replaced by a second cast",
         true,
         kLineSkill,
         kSecondLine,
         {"OnDlyAction.New 500 1 2", "OnDlyAction.Cancel 1", "OnDlyAction.New 500 1 4", "OnDlyAction.Cancel 1"}},
        {"replaced by a cast without a line", true, kLineSkill, kQuietSkill,
         {"OnDlyAction.New 500 1 2", "OnDlyAction.Cancel 1"}},
        {"a cast without a line replaced", true, kQuietSkill, kLineSkill,
         {"OnDlyAction.New 500 1 2", "OnDlyAction.Cancel 1"}},
        {"another object's cast", false, kLineSkill, kSecondLine, {}},
    };
    // The own avatar's one slot serves every case; each starts from idle.
    SNpc* own = Caster(100, true);
    ASSERT_NE(own, nullptr);
    uint32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpc* npc = c.own ? own : Caster(++id);
        ASSERT_NE(npc, nullptr);
        ASSERT_EQ(npc->IsOwnAvatar(), c.own);
        npc->m_action.StopToIdle(0);
        ClearEvents();
        ASSERT_EQ(npc->m_action.StartSkill(c.first, -2, 0, 0), 0);
        EXPECT_EQ(npc->m_action.GetKind(), npcdo_skill);
        if (c.second != 0) {
            npc->m_action.Tick(50);
            ASSERT_EQ(npc->m_action.StartSkill(c.second, -2, 0, 0), 0);
            EXPECT_EQ(npc->m_action.current.p1, c.second);
        }
        CastToEnd(npc);
        EXPECT_NE(npc->m_action.GetKind(), npcdo_skill);
        EXPECT_EQ(Events(), c.events);
        // Nothing more once the cast is over.
        ClearEvents();
        npc->m_action.Tick(50);
        EXPECT_TRUE(Events().empty());
    }
}

TEST_F(SkillCastWorld, StartGateRefusesWhatCannotCast)
{
    SNpc* target = Caster(200);
    ASSERT_NE(target, nullptr);
    enum Setup { kNone, kDead, kDying, kUnplaced, kForgot };
    struct Case {
        const char* name;
        Setup setup;
        int32_t skill, mode, value;
        int32_t result;
    };
    const Case cases[] = {
        {"a direction cast", kNone, kLineSkill, -2, 16384, 0},
        {"a ground cast", kNone, kLineSkill, 5500, 5000, 0},
        {"a target cast", kNone, kLineSkill, -1, target->m_nIndex, 0},
        {"dead mark", kDead, kLineSkill, -2, 0, 1},
        {"death started", kDying, kLineSkill, -2, 0, 1},
        {"not in a map", kUnplaced, kLineSkill, -2, 0, 1},
        {"negative target value", kNone, kLineSkill, -2, -1, 1},
        {"unknown skill", kForgot, kLineSkill, -2, 0, 1},
    };
    uint32_t id = 210;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpc* npc = Caster(++id);
        ASSERT_NE(npc, nullptr);
        switch (c.setup) {
        case kDead:
            npc->m_nSync[kSyncStateFlags] |= kNpcStateDead;
            break;
        case kDying:
            npc->m_action.deathStarted = 1;
            break;
        case kUnplaced:
            npc->m_nCellIndex = -1;
            break;
        case kForgot:
            npc->m_skills.Clear();
            break;
        default:
            break;
        }
        const int32_t before = npc->m_action.GetKind();
        EXPECT_EQ(npc->m_action.StartSkill(c.skill, c.mode, c.value, 0), c.result);
        EXPECT_EQ(npc->m_action.GetKind(), c.result == 0 ? npcdo_skill : before);
        EXPECT_EQ(npc->m_action.pending.kind, npcdo_none);
    }
}

// With a turn rate of 360 degrees a second a casting turn is taken 3,276
// angle units a step.
TEST_F(SkillCastWorld, RateLimitedTurnStepsTowardTheCastingTurn)
{
    SNpc* npc = Caster(300);
    ASSERT_NE(npc, nullptr);
    ASSERT_EQ(npc->m_action.StartSkill(kTurningSkill, -2, 0, 0), 0);
    EXPECT_EQ(npc->m_nHeading, 0);
    // The server's casting turn to a quarter turn.
    npc->SetSkillDirection(-1, 16384, 0);
    EXPECT_EQ(npc->m_action.skill.turnHeading, 16384);
    EXPECT_EQ(npc->m_nHeading, 0) << "not at once";
    std::vector<int32_t> headings;
    for (int i = 0; i < 4; ++i) {
        npc->m_action.Tick(50);
        headings.push_back(npc->m_nHeading);
    }
    EXPECT_EQ(headings, (std::vector<int32_t>{3276, 6552, 9828, 13104}));
}

TEST_F(SkillCastWorld, WithoutTurnRateTheCastingTurnIsAtOnce)
{
    SNpc* npc = Caster(301);
    ASSERT_NE(npc, nullptr);
    ASSERT_EQ(npc->m_action.StartSkill(kLineSkill, -2, 16384, 0), 0);
    EXPECT_EQ(npc->m_nHeading, 16384);
    npc->SetSkillDirection(-1, 8000, 0);
    EXPECT_EQ(npc->m_action.skill.turnHeading, -1);
    EXPECT_EQ(npc->m_nHeading, 8000);
    EXPECT_EQ(npc->m_action.current.p3, 8000) << "the cast direction follows";
}

// A cast at an object whose target dies, or leaves, is marked at the next
// step and then runs to its end.
TEST_F(SkillCastWorld, LostTargetMarksTheCast)
{
    enum Loss { kKeeps, kDies, kDeathStarts, kLeaves };
    struct Case {
        const char* name;
        Loss loss;
        bool marked;
    };
    const Case cases[] = {
        {"target alive", kKeeps, false},
        {"target dead", kDies, true},
        {"target starts to die", kDeathStarts, true},
        {"target going away", kLeaves, true},
    };
    uint32_t id = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpc* caster = Caster(++id);
        SNpc* target = Caster(++id, false, SPoint3{5600, 5000, 0});
        ASSERT_NE(caster, nullptr);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(caster->m_action.StartSkill(kLineSkill, -1, target->m_nIndex, 0), 0);
        EXPECT_EQ(caster->m_nHeading, 0) << "faces the target";
        EXPECT_EQ(caster->m_action.GetSkillTargetNpc(), target->m_nIndex);
        switch (c.loss) {
        case kDies:
            target->m_nSync[kSyncStateFlags] |= kNpcStateDead;
            break;
        case kDeathStarts:
            target->m_action.deathStarted = 1;
            break;
        case kLeaves:
            target->m_nDestroy = 1;
            break;
        default:
            break;
        }
        caster->m_action.Tick(50);
        EXPECT_EQ((caster->m_action.state.skillFlags & kSkillCastMarked) != 0, c.marked);
        EXPECT_EQ(caster->m_action.GetKind(), npcdo_skill) << "the cast goes on";
        CastToEnd(caster);
        EXPECT_NE(caster->m_action.GetKind(), npcdo_skill);
    }
}

TEST_F(SkillCastWorld, RepeatCountCountsTheSameSkillInARow)
{
    SNpc* npc = Caster(500);
    ASSERT_NE(npc, nullptr);
    SNpcAction& a = npc->m_action;
    ASSERT_EQ(a.StartSkill(kLineSkill, -2, 0, 0), 0);
    EXPECT_EQ(a.skill.repeatCount, 0);
    ASSERT_EQ(a.StartSkill(kLineSkill, -2, 0, 0), 0);
    EXPECT_EQ(a.skill.repeatCount, 1);
    ASSERT_EQ(a.StartSkill(kLineSkill, -2, 0, 0), 0);
    EXPECT_EQ(a.skill.repeatCount, 2);
    ASSERT_EQ(a.StartSkill(kQuietSkill, -2, 0, 0), 0);
    EXPECT_EQ(a.skill.repeatCount, 0) << "another skill";
    a.StopToIdle(0);
    ASSERT_EQ(a.StartSkill(kQuietSkill, -2, 0, 0), 0);
    EXPECT_EQ(a.skill.repeatCount, 0) << "another kind in between";
}

// What may mark a running cast: a move needs interrupt mode 0x01, a hurt
// the mode's bit 2; reason 64 needs the skill not to have mode 0x40.
TEST_F(SkillCastWorld, MarkingByReasonFollowsTheInterruptMode)
{
    struct Case {
        int32_t skill, reason, result;
    };
    const Case cases[] = {
        {kHitBreaks, 1, 1}, {kHitBreaks, 2, 1}, {kHitBreaks, 4, 0}, {kHitBreaks, 64, 1},
        {kLineSkill, 1, 0}, {kLineSkill, 2, 0}, {kLineSkill, 64, 1},
    };
    uint32_t id = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.skill) + " by " + std::to_string(c.reason));
        SNpc* npc = Caster(++id);
        ASSERT_NE(npc, nullptr);
        EXPECT_EQ(npc->m_action.MarkSkillCastBy(c.reason), 0) << "no cast runs";
        ASSERT_EQ(npc->m_action.StartSkill(c.skill, -2, 0, 0), 0);
        EXPECT_EQ(npc->m_action.MarkSkillCastBy(c.reason), c.result);
        EXPECT_EQ((npc->m_action.state.skillFlags & kSkillCastMarked) != 0, c.result == 1);
    }
}

// A hurt cuts into a cast only when the skill lets a hurt mark it.
TEST_F(SkillCastWorld, HurtReplacesOnlyACastItMayMark)
{
    Motions({ActId(kCastAction, kCastFrames), ActId(17, 14)});
    struct Case {
        int32_t skill;
        int32_t kindAfter;
    };
    const Case cases[] = {{kHitBreaks, npcdo_hurt}, {kLineSkill, npcdo_skill}};
    uint32_t id = 650;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        SNpc* npc = Caster(++id);
        ASSERT_NE(npc, nullptr);
        ASSERT_EQ(npc->m_action.StartSkill(c.skill, -2, 0, 0), 0);
        npc->m_action.StartHurt(10, 500, 0, 1u << 24);
        EXPECT_EQ(npc->m_action.GetKind(), c.kindAfter);
    }
}

// The act conditions' refusal codes, and a follow-up skill outside a cast.
TEST_F(SkillCastWorld, ActConditionsAnswerTheirCodes)
{
    struct Case {
        int32_t skill, code;
    };
    const Case cases[] = {
        {kLineSkill, 0},
        {kJumpOnly, kSkillStringNoActCondJump},
        {kLandedOnly, kSkillStringNoActCondLanding},
        {kHurtOnly, kSkillStringNoActCondHurt},
        {kHurtAwayOnly, kSkillStringNoActCondHurtAway},
        {kSkyOnly, kSkillStringNoActCondSky},
        {kFollowUp, 1},
        {kSkillRows + 1, 1},  // no template row
    };
    SNpc* npc = Caster(700);
    ASSERT_NE(npc, nullptr);
    npc->m_action.StopToIdle(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        EXPECT_EQ(npc->CanActSkill(c.skill), c.code);
    }
    // A busy action refuses any skill with the common code.
    npc->m_action.free = 0;
    EXPECT_EQ(npc->CanActSkill(kLineSkill), 1);
    EXPECT_EQ(npc->CanActSkill(0), 1);
}

// The server's kind-3 command names its target by server id; another
// object learns the skill it is seen casting.
TEST_F(SkillCastWorld, ServerCommandTurnsTheTargetIdIntoASlot)
{
    SNpc* caster = Figured(800, SPoint3{5000, 5000, 0});
    SNpc* target = Caster(801, false, SPoint3{5000, 5600, 0});
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(target, nullptr);
    made.push_back(caster);
    ASSERT_EQ(caster->m_skills.FindSkill(kLineSkill), nullptr);

    caster->m_action.ApplyCommand(npcdo_skill, kLineSkill, -1, 9999, 0, 0);
    EXPECT_NE(caster->m_action.GetKind(), npcdo_skill) << "an unknown target: nothing happens";
    EXPECT_EQ(caster->m_skills.FindSkill(kLineSkill), nullptr);

    caster->m_action.ApplyCommand(npcdo_skill, kLineSkill, -1, 801, 0, 5);
    EXPECT_EQ(caster->m_action.GetKind(), npcdo_skill);
    EXPECT_EQ(caster->m_action.current.p3, target->m_nIndex);
    EXPECT_EQ(caster->m_action.free, 0u);
    EXPECT_NE(caster->m_skills.FindSkill(kLineSkill), nullptr);
    EXPECT_NEAR(caster->m_nHeading, 16384, 2) << "faces the target";
}

// ---------------------------------------------------------------- messages

// Messages 55 and 56 start the cast of a skill the object has, with the
// target's server id turned into its slot; message 55 first moves the
// object to the cast position and takes the own avatar back after.
TEST_F(SkillCastWorld, CastMessagesStartTheCastOfAKnownSkill)
{
    SNpc* own = Caster(1, true);
    SNpc* other = Caster(21);
    SNpc* target = Caster(22, false, SPoint3{5600, 5000, 0});
    ASSERT_TRUE(own != nullptr && other != nullptr && target != nullptr);
    const std::string slot = std::to_string(target->m_nIndex);
    struct Case {
        const char* what;
        std::string json;
        std::vector<std::string> want;
    };
    const std::string from = R"("mode": -1, "target": 22, "value": 7, "x": 5100, "y": 5000, "z": 40, "b31": 2,)"
                             R"( "u32": 300, "serial": 65535, "i36": -1, "b40": 3})";
    const std::vector<Case> cases = {
        {"55 another object stays at the cast position", R"({"msg": 55, "id": 21, "skill": 1, )" + from,
         {"npc21 place 5100 5000 40 0", "npc21 cast 1 -1 " + slot + " 7 2 300 -1 65535 3"}},
        {"55 the own avatar goes back", R"({"msg": 55, "id": 1, "skill": 1, )" + from,
         {"npc1 place 5100 5000 40 0", "npc1 cast 1 -1 " + slot + " 7 2 300 -1 65535 3",
          "npc1 place 5000 5000 0 0"}},
        {"55 a skill the object lacks", R"({"msg": 55, "id": 21, "skill": 99, )" + from,
         {"npc21 place 5100 5000 40 0"}},
        {"56 a direction", R"({"msg": 56, "id": 21, "skill": 2, "mode": -2, "target": 16384, "value": 0, "b19": 1,)"
                           R"( "u20": 50, "serial": 9, "i24": 4096, "b28": 0})",
         {"npc21 cast 2 -2 16384 0 1 50 4096 9 0"}},
        {"56 a target out of view", R"({"msg": 56, "id": 21, "skill": 2, "mode": -1, "target": 777, "serial": 1})",
         {"npc21 cast 2 -1 -1 0 0 0 0 1 0"}},
        {"56 a skill the object lacks", R"({"msg": 56, "id": 21, "skill": 99, "mode": -2})", {}},
    };
    std::vector<std::string> json;
    for (const Case& c : cases)
        json.push_back(c.json);
    const auto bytes = worldtest::EncodeWithPeer("npc_codec.py", "npc", json);
    ASSERT_EQ(bytes.size(), cases.size());
    worldtest::ActionTapRecorder tap;
    std::vector<std::string>& taps = tap.lines;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        for (SNpc* npc : {own, other})
            npc->MoveTo(SPoint3{5000, 5000, 0}, 0);
        taps.clear();
        auto exact = std::make_unique<uint8_t[]>(bytes[i].size());
        std::memcpy(exact.get(), bytes[i].data(), bytes[i].size());
        npcs->OnMessage(exact.get(), static_cast<uint32_t>(bytes[i].size()));
        EXPECT_EQ(taps, cases[i].want);
    }
}

// ---------------------------------------------------------------- queries

// What the queries answer about a running cast.
TEST_F(SkillCastWorld, QueriesFollowTheRunningSkill)
{
    struct Case {
        int32_t skill;
        bool moves;          // CanMoveNow
        bool interruptible;  // IsInterruptible before and after the cast is marked
        bool interruptibleMarked;
    };
    const Case cases[] = {
        {kLineSkill, false, true, true},
        {kMoveCast, true, true, true},
        {kHitBreaks, true, true, true},  // a move may mark it
        {kTurnLocked, false, false, false},
        {kMarkLocks, false, true, false},
    };
    uint32_t id = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        SNpc* npc = Caster(++id);
        ASSERT_NE(npc, nullptr);
        SNpcAction& a = npc->m_action;
        a.StopToIdle(0);
        EXPECT_TRUE(a.CanMoveNow()) << "idle";
        ASSERT_EQ(a.StartSkill(c.skill, -2, 0, 0), 0);
        EXPECT_EQ(a.CanMoveNow(), c.moves);
        EXPECT_EQ(a.IsInterruptible(), c.interruptible);
        a.MarkSkillCast(1);
        EXPECT_EQ(a.IsInterruptible(), c.interruptibleMarked);
        EXPECT_TRUE(a.IsSkillFlagged() == false);
    }
}

// A skill cuts into a running one of a cut-in group once the running cast
// has reached its hit point; a skill without a group lets none in.
TEST_F(SkillCastWorld, CuttingInWaitsForTheHitPoint)
{
    SNpc* npc = Caster(950);
    ASSERT_NE(npc, nullptr);
    SNpcAction& a = npc->m_action;
    EXPECT_TRUE(a.CanSkillCut(kQuietSkill)) << "nothing runs";
    ASSERT_EQ(a.StartSkill(kLineSkill, -2, 0, 0), 0);
    EXPECT_FALSE(a.CanSkillCut(kQuietSkill));
    EXPECT_EQ(npc->CanActSkill(kQuietSkill), 1);
    a.OnActionTrigger();  // the cast animation's hit point
    EXPECT_TRUE(a.CanSkillCut(kQuietSkill));
    EXPECT_EQ(npc->CanActSkill(kQuietSkill), 0);
    EXPECT_EQ(npc->CanActSkill(kFollowUp), 0) << "a follow-up during a cast";

    ASSERT_EQ(a.StartSkill(kNoCut, -2, 0, 0), 0);
    a.OnActionTrigger();
    EXPECT_FALSE(a.CanSkillCut(kQuietSkill));
}

// A running object that starts a skill it may cast while running keeps
// running toward its target, and runs on once the cast ends.
TEST_F(SkillCastWorld, MoveCastKeepsTheRunGoing)
{
    ASSERT_TRUE(NpcFigures({{{"npc_figure_run_distance", "40"}, {"npc_figure_walk_distance", "20"}}}));
    SNpc* npc = Caster(960);
    ASSERT_NE(npc, nullptr);
    SNpcAction& a = npc->m_action;
    a.StopToIdle(0);
    a.StartMove(9000, 5000, 0, 0);
    ASSERT_EQ(a.GetKind(), npcdo_run);
    ASSERT_EQ(a.StartSkill(kMoveCast, -2, 0, 0), 0);
    EXPECT_EQ(a.state.subMotion, 1);
    SPoint3 target;
    a.GetMoveTarget(&target);
    EXPECT_EQ(target, (SPoint3{9000, 5000, 0}));
    const int32_t x0 = npc->m_pos.x;
    for (int i = 0; i < 4; ++i)
        a.Tick(50);
    EXPECT_GT(npc->m_pos.x, x0) << "runs while casting";
    CastToEnd(npc);
    EXPECT_EQ(a.GetKind(), npcdo_run) << "the run goes on as a move";
    EXPECT_EQ(a.current.p1, 9000);

    // A skill that may not run while casting stops the run.
    a.StartMove(9000, 6000, 0, 0);
    ASSERT_EQ(a.StartSkill(kLineSkill, -2, 0, 0), 0);
    EXPECT_EQ(a.state.subMotion, 0);
    a.GetMoveTarget(&target);
    EXPECT_EQ(target, npc->m_pos);
}

// The speed-change window opens at begin / 50 and closes after end / 50
// (in motion frames); a limit below 1 leaves that side open, and a skill
// without the window never has it open.
TEST_F(SkillCastWorld, SpeedWindowByMotionFrame)
{
    struct Case {
        int32_t skill, frame;
        bool open;
    };
    const Case cases[] = {
        {kSpeedWindow, 0, false}, {kSpeedWindow, 1, false}, {kSpeedWindow, 2, true}, {kSpeedWindow, 6, true},
        {kSpeedWindow, 7, false}, {kOpenWindow, 0, true},   {kOpenWindow, 9, true},  {kLineSkill, 3, false},
    };
    SNpc* npc = Caster(980);
    ASSERT_NE(npc, nullptr);
    EXPECT_FALSE(npc->m_action.IsInSkillWindow()) << "no cast";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.skill) + " at frame " + std::to_string(c.frame));
        ASSERT_EQ(npc->m_action.StartSkill(c.skill, -2, 0, 0), 0);
        npc->m_action.motion.frame = c.frame;
        EXPECT_EQ(npc->m_action.IsInSkillWindow(), c.open);
    }
}

// Where a cast aims: a point, the target object, or the skill's reach
// ahead along the cast direction.
TEST_F(SkillCastWorld, TargetPointByMode)
{
    SNpc* npc = Caster(990);
    SNpc* target = Caster(991, false, SPoint3{5300, 5400, 20});
    ASSERT_TRUE(npc != nullptr && target != nullptr);
    struct Case {
        const char* name;
        int32_t mode, value;
        uint32_t extra;
        SPoint3 point;
    };
    const Case cases[] = {
        {"a ground point", 6000, 6100, 30, {6000, 6100, 30}},
        {"an object", -1, target->m_nIndex, 0, {5300, 5400, 20}},
        {"a direction: the reach ahead", -2, 0, 0, {5700, 5000, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(npc->m_action.StartSkill(kSpeedWindow, c.mode, c.value, c.extra), 0);
        SPoint3 at{-1, -1, -1};
        npc->m_action.GetSkillTargetPoint(&at);
        EXPECT_EQ(at, c.point);
    }
}

// A cast at a slot that holds no object starts the kind without an
// animation: it is marked at the next step and ends at the one after.
TEST_F(SkillCastWorld, CastAtAnEmptySlotEndsByItself)
{
    SNpc* npc = Caster(995);
    ASSERT_NE(npc, nullptr);
    constexpr int32_t kEmptySlot = 700;
    ASSERT_EQ(SGetNpc(kEmptySlot), nullptr);
    ASSERT_EQ(npc->m_action.StartSkill(kLineSkill, -1, kEmptySlot, 0), 0);
    EXPECT_EQ(npc->m_action.GetKind(), npcdo_skill);
    EXPECT_EQ(npc->m_action.GetSkillTargetNpc(), -1);
    npc->m_action.Tick(50);
    EXPECT_NE(npc->m_action.state.skillFlags & kSkillCastMarked, 0);
    EXPECT_EQ(npc->m_action.GetKind(), npcdo_skill);
    npc->m_action.Tick(50);
    EXPECT_EQ(npc->m_action.GetKind(), npcdo_stand);
}

// A hit while casting jolts the body model: lower for the own avatar and
// objects without a title.
TEST_F(SkillCastWorld, HitWhileCastingJoltsTheModel)
{
    struct Case {
        const char* name;
        bool own;
        int32_t kind;
        int32_t skill;  // 0: not casting
        int32_t height;
    };
    const Case cases[] = {
        {"another object", false, kNpcKindPlain, kLineSkill, 48},
        {"the own avatar", true, kNpcKindAvatar, kLineSkill, 32},
        {"an object without a title", false, kNpcKindNoTitle, kLineSkill, 32},
        {"not casting", false, kNpcKindPlain, 0, 48},
    };
    uint32_t id = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpc* npc = Caster(++id, c.own);
        ASSERT_NE(npc, nullptr);
        npc->m_nKind = c.kind;
        npc->m_represent.m_body.m_nHandle = 40;
        if (c.skill != 0) {
            ASSERT_EQ(npc->m_action.StartSkill(c.skill, -2, 0, 0), 0);
        }
        log.Clear();
        npc->m_action.OnHitWhileCasting();
        const std::string h = std::to_string(c.height);
        EXPECT_EQ(log.Named("IGraphic::StartObjectJump"),
                  std::vector<std::string>{"IGraphic::StartObjectJump(40,600,1000,1000,1000,1000,30," + h + "," + h + ")"});
        npc->m_represent.m_body.m_nHandle = -1;
    }
}

// In the air a skill needs the may-cast-in-the-air bit before anything
// else is asked; on the ground an in-the-air skill answers its own code.
TEST_F(SkillCastWorld, InTheAirOnlySkillsCastableThere)
{
    struct Case {
        const char* name;
        int32_t height;
        int32_t skill;
        int32_t code;
    };
    const Case cases[] = {
        {"in the air without the bit", 300, kLineSkill, 1},
        {"in the air with the bit", 300, kAirCast, 0},
        {"in the air only, in the air", 300, kAirSky, 0},
        {"in the air only, on the ground", 0, kAirSky, kSkillStringNoActCondSky},
        {"in the air only without the bit", 300, kSkyOnly, 1},
    };
    uint32_t id = 1100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpc* npc = Caster(++id, false, SPoint3{5000, 5000, c.height});
        ASSERT_NE(npc, nullptr);
        npc->m_action.StopToIdle(0);
        EXPECT_EQ(npc->CanActSkill(c.skill), c.code);
    }
}

}  // namespace
