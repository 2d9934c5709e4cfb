// The skill kind of the action machine: the start gate, the own avatar's
// cast bar events, the rate-limited turn, a cast whose target dies, the
// repeat count, what may mark or cut into a cast, and the kind-3 command
// of the server.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/cfg_list.h"
#include "config/skill_tables.h"
#include "skill/skill.h"
#include "skill/skill_check.h"
#include "tests/support/lua_event_log.h"
#include "tests/world/kinds_fixture.h"
#include "tests/world/skill_rows_fixture.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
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
constexpr int32_t kLineSkill = 1;      // cast line 1, style 2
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
constexpr int32_t kSkillRows = 11;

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
            Skill({{"skill_attr_cast_line", "1"}, {"skill_attr_cast_linestyle", "2"}}),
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

}  // namespace
