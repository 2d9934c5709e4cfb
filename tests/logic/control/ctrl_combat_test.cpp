// Skill casting, targeting and combat commands of the player control over
// a recording world: the input gate, casts at a screen point and at an NPC,
// the combo and exchange rules, follow-attack, steering and facing, target
// switching, the fight / PK / revive requests and the destination marker.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/logic/control/ctrl_combat_fixture.h"

namespace {

using combattest::Columns;
using combattest::CombatTest;
using combattest::kNow;
using Calls = std::vector<std::string>;

constexpr uint32_t kSword = 11;      // a target skill
constexpr uint32_t kGround = 12;     // a ground-position skill
constexpr uint32_t kDash = 13;       // a direction skill

// Adds a target, a ground and a direction skill by their style column, and NPC 5 at (300,0,0),
// which sits 300 units from the avatar.
class Casting : public CombatTest {
protected:
    void SetUp() override
    {
        CombatTest::SetUp();
        world.AddSkill(kSword, {{"skill_attr_style", 0}});
        world.AddSkill(kGround, {{"skill_attr_style", 3}});
        world.AddSkill(kDash, {{"skill_attr_style", 2}});
        world.AddNpc(5, 555, SPoint3{300, 0, 0});
        world.units[77] = {1, 5};  // the scene handle of NPC 5
        world.units[78] = {2, -1}; // a unit that is not an NPC
    }
    // The casts requested since the last call.
    Calls Casts()
    {
        // Clears the whole log, not only the cast requests, so the next call starts from an empty
        // log.
        Calls out = log.Named("ReqCastSkill");
        log.Clear();
        return out;
    }
};

// ---------------------------------------------------------------- the input gate

// The count starts where the avatar's action set it when the bind began
// (the wired client's test drives that); a bind the control never saw
// start leaves it at its start value, below 1, so every refused input tells
// the server at once.
TEST_F(Casting, TheGateRefusesInputWhileBoundAndTellsTheServerOnceTheCountIsSpent)
{
    // actionKind 9 is what these tests call bound; struggleCount starts at 0 here, so each refused
    // press sends one message and lowers the count to -1, -2 and then -3.
    world.actionKind = 9;
    ctrl.autoRun = 1;
    for (int press = 1; press <= 3; ++press) {
        EXPECT_FALSE(ctrl.AcceptInput()) << press;
        const std::vector<coretest::Bytes> sent = Sent();
        ASSERT_EQ(1u, sent.size()) << press;
        EXPECT_EQ(coretest::Bytes{8}, sent[0]) << press;
        EXPECT_EQ(-press, ctrl.struggleCount);
    }
    EXPECT_EQ(1, ctrl.autoRun);  // a refused input leaves the run alone

    // An accepted input clears the auto-run and sends nothing.
    world.actionKind = 1;
    EXPECT_TRUE(ctrl.AcceptInput());
    EXPECT_EQ(0, ctrl.autoRun);
    EXPECT_TRUE(Sent().empty());

    world.avatar = -1;
    EXPECT_FALSE(ctrl.AcceptInput());
}

TEST_F(Casting, TheStruggleCountDoesNotWrapAfterEndlessPresses)
{
    world.actionKind = 9;
    // One step above the minimum: the first refusal reaches INT32_MIN and the second stays there,
    // yet both still send.
    ctrl.struggleCount = INT32_MIN + 1;
    EXPECT_FALSE(ctrl.AcceptInput());
    EXPECT_FALSE(ctrl.AcceptInput());
    EXPECT_EQ(INT32_MIN, ctrl.struggleCount);
    EXPECT_EQ(2u, Sent().size());
}

// ---------------------------------------------------------------- casts at a screen point

TEST_F(Casting, ForceCastAimsByWhatThePickHit)
{
    // In these cases the pick's first value selects what was hit (1 a ground point, 0 a unit, 3
    // nothing, 2 a head plate, as the case names say), followed by a point and a unit handle.
    struct Case {
        const char* what;
        uint32_t skill;
        SScenePick pick;
        int32_t result;
        Calls resolved;
    };
    // Handle 77 resolves through `units` to NPC 5, so the cast aims at its position (300,0,0);
    // handle 99 is unknown, and handle 78 is a unit of kind 2 with no NPC.
    const Case cases[] = {
        {"ground point", kGround, {1, 40, 50, 6, 0}, 1, {"ResolveCastTarget(12,-1,40,50,6)"}},
        {"an NPC: at its position", kSword, {0, 0, 0, 0, 77}, 1, {"ResolveCastTarget(11,-1,300,0,0)"}},
        {"an unknown unit", kSword, {0, 0, 0, 0, 99}, 0, {}},
        {"another unit, target style: the selected target", kSword, {0, 0, 0, 0, 78}, 1,
         {"ResolveCastTarget(11,-1,-1,-1,-1)"}},
        {"another unit, ground style", kGround, {0, 0, 0, 0, 78}, 0, {}},
        {"nothing, target style", kSword, {3, 0, 0, 0, 0}, 1, {"ResolveCastTarget(11,-1,0,0,0)"}},
        {"nothing, ground style", kGround, {3, 0, 0, 0, 0}, 0, {}},
        {"a head plate", kGround, {2, 9, 9, 9, 0}, 1, {"ResolveCastTarget(12,-1,-1,-1,-1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A cast can start the combo pause, so it is zeroed to keep one case from refusing the
        // next.
        ctrl.skillFollowTime = 0;
        graphic->pick = c.pick;
        log.Clear();
        EXPECT_EQ(c.result, ctrl.ForceCastSkill(c.skill, 320, 240, 2));
        EXPECT_EQ(c.resolved, log.Named("ResolveCastTarget"));
    }
}

TEST_F(Casting, ForceCastPicksWithTheSkillsMaskAndTheStyleFlag)
{
    // The avatar's position becomes the pick's origin; the mask is 6 for kSword and 0 for kGround,
    // and the flag follows ctrlStyle, going from 0 to 1 between the two casts.
    world.npcPos[0] = SPoint3{7, 8, 9};
    graphic->pick = {1, 1, 2, 3, 0};
    ctrl.ForceCastSkill(kSword, 320, 240, 2);
    ctrl.skillFollowTime = 0;
    ctrl.ctrlStyle = 1;
    ctrl.ForceCastSkill(kGround, 10, 20, 2);
    EXPECT_EQ((Calls{"PickScene('scene',6,0,320,240,0,7,8,9)", "PickScene('scene',0,0,10,20,1,7,8,9)"}),
              log.Named("PickScene"));
}

TEST_F(Casting, ADirectionSkillIsCastWhereTheAvatarStandsWithoutAPick)
{
    world.npcPos[0] = SPoint3{7, 8, 9};
    // The cast goes out at the avatar's (7,8,9), with flag 1 and the extra 5 from
    // ResolveCastTarget.
    EXPECT_EQ(1, ctrl.ForceCastSkill(kDash, 320, 240, 2));
    EXPECT_EQ(0u, log.Count("PickScene"));
    EXPECT_EQ((Calls{"ReqCastSkill(13,7,8,9,1,5)"}), Casts());
}

TEST_F(Casting, ForceCastIsRefusedBeforeAnythingIsPicked)
{
    struct Case {
        const char* what;
        std::function<void()> setup;
        uint32_t skill;
    };
    const Case cases[] = {
        {"camera pushed", [&] { ctrl.cameraPushed = 1; }, kGround},
        {"movie playing", [&] { movies.playing = true; }, kGround},
        {"bound", [&] { world.actionKind = 9; }, kGround},
        {"no avatar", [&] { world.avatar = -1; }, kGround},
        {"no template row", [] {}, 999},
        {"no scene", [&] { world.sceneName.clear(); }, kGround},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every gate is reopened before each case breaks exactly one; skill 999 fails because it
        // has no template row.
        ctrl.cameraPushed = 0;
        movies.playing = false;
        world.actionKind = 1;
        world.avatar = 0;
        world.sceneName = "scene";
        graphic->pick = {1, 40, 50, 6, 0};
        c.setup();
        log.Clear();
        EXPECT_EQ(0, ctrl.ForceCastSkill(c.skill, 1, 1, 0));
        EXPECT_EQ(Calls{}, log.Named("ReqCastSkill"));
    }
}

TEST_F(Casting, ForceCastRestartsAHeldForwardKeysClock)
{
    graphic->pick = {1, 40, 50, 6, 0};
    // A nonzero hold start is moved to the cast's time; zero means no held key and stays 0.
    ctrl.forwardHoldStart = 5;
    plat::AdvanceTestClock(30);
    ctrl.ForceCastSkill(kGround, 1, 1, 2);
    EXPECT_EQ(kNow + 30, ctrl.forwardHoldStart);
    ctrl.forwardHoldStart = 0;
    ctrl.ForceCastSkill(kGround, 1, 1, 2);
    EXPECT_EQ(0u, ctrl.forwardHoldStart);
}

// ---------------------------------------------------------------- casts at an NPC

TEST_F(Casting, CastAtNpcSendsWhatPassedItsCheckAndRaisesSkillOut)
{
    // A pending walk and a pending heading are set up; the expected order is resolve, check with
    // set 7, the walk, the cast, and finally SkillOut.
    ctrl.walkPoint = SPoint3{10, 0, 0};
    ctrl.pendingHeading[0] = 100;
    EXPECT_EQ(1, ctrl.CastAtNpc(kSword, 5, 0, 0, 0));
    EXPECT_EQ((Calls{"ResolveCastTarget(11,5,0,0,0)", "TryCastSkill(11,-1,5,0,7)", "ReqMoveTo(10,0,0,0,0)",
                     "ReqCastSkill(11,-1,5,0,1,5)", "SkillOut(11)"}),
              log.Calls());
    // The pending walk went out first; the pending heading is dropped.
    EXPECT_FALSE(ctrl.HasPendingWalk());
    EXPECT_EQ(-1, ctrl.pendingHeading[0]);
    EXPECT_EQ(-1, ctrl.pendingHeading[1]);
    EXPECT_EQ(-1, ctrl.pendingHeading[2]);
}

TEST_F(Casting, CastAtNpcReportsCheckResultsByCode)
{
    struct Case {
        int32_t code;
        Calls reported;
    };
    // Codes 1 to 3 fail silently; any other code is both fired and shown, and no code starts a
    // command for a ground point.
    const Case cases[] = {
        {1, {}},
        {2, {}},
        {3, {}},
        {4, {"CastFailed(4)", "ShowSkillResult(4)"}},
        {21, {"CastFailed(21)", "ShowSkillResult(21)"}},
        // Out of reach of a ground point: nothing to walk up to.
        {10, {"CastFailed(10)", "ShowSkillResult(10)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        world.tryCast = [&](uint32_t, int32_t, SCastCheckOut*) { return c.code; };
        log.Clear();
        EXPECT_EQ(0, ctrl.CastAtNpc(kGround, -1, 1, 2, 3));
        Calls reported = log.Named("CastFailed");
        for (const std::string& s : log.Named("ShowSkillResult"))
            reported.push_back(s);
        EXPECT_EQ(c.reported, reported);
        EXPECT_EQ(0u, log.Count("ReqCastSkill"));
        EXPECT_EQ(0, ctrl.cmdMode);
    }
}

TEST_F(Casting, CastAtNpcIsRefusedForADeadAvatarInAMovieOrWithoutTheSkill)
{
    // Each refusal happens before the cast check runs, so TryCastSkill is never logged.
    world.alive = false;
    EXPECT_EQ(0, ctrl.CastAtNpc(kSword, 5, 0, 0, 0));
    world.alive = true;
    movies.playing = true;
    EXPECT_EQ(0, ctrl.CastAtNpc(kSword, 5, 0, 0, 0));
    movies.playing = false;
    world.skills.erase(kSword);
    EXPECT_EQ(0, ctrl.CastAtNpc(kSword, 5, 0, 0, 0));
    EXPECT_EQ(0u, log.Count("TryCastSkill"));
}

TEST_F(Casting, ComputeCastParamsShowsOnlyRealFailuresAndOnlyWhenAsked)
{
    SCastParams p;
    // The last argument asks for failures to be shown; success copies the point into first, second
    // and third.
    EXPECT_TRUE(ctrl.ComputeCastParams(&p, kGround, -1, 4, 5, 6, 1));
    EXPECT_EQ(kGround, p.skill);
    EXPECT_EQ(4, p.first);
    EXPECT_EQ(5, p.second);
    EXPECT_EQ(6, p.third);

    // Code 1 stays silent even when showing is asked, and code 6 is shown only on the asked call,
    // leaving exactly one ShowSkillResult.
    world.resolveCode = 1;  // no point: silent
    EXPECT_FALSE(ctrl.ComputeCastParams(&p, kGround, -1, 4, 5, 6, 1));
    world.resolveCode = 6;  // no target
    EXPECT_FALSE(ctrl.ComputeCastParams(&p, kGround, -1, 4, 5, 6, 0));
    EXPECT_FALSE(ctrl.ComputeCastParams(&p, kGround, -1, 4, 5, 6, 1));
    EXPECT_EQ((Calls{"ShowSkillResult(6)"}), log.Named("ShowSkillResult"));

    p = SCastParams{};
    // The skill is stored before the list check fails, so an unknown 999 still lands in `p.skill`.
    EXPECT_FALSE(ctrl.ComputeCastParams(&p, 999, -1, 4, 5, 6, 1));
    EXPECT_EQ(999u, p.skill);  // set before the list is asked
    world.avatar = -1;
    EXPECT_FALSE(ctrl.ComputeCastParams(&p, kGround, -1, 4, 5, 6, 1));
}

TEST_F(Casting, SendSkillOutNeedsAnUnlockedAvatarALiveTargetAndTheSkill)
{
    struct Case {
        const char* what;
        std::function<void()> setup;
        int32_t second, first;
        Calls sent;
    };
    // The arguments run second, first, skill, third and extra; the request shows third 9, flag 1
    // and extra 3.
    const Case cases[] = {
        // The slot goes on to the cast request, which names the NPC by its
        // server id (once, there).
        {"at an NPC: its slot", [] {}, 5, -1, {"ReqCastSkill(11,-1,5,9,1,3)"}},
        {"at a point", [] {}, 20, 10, {"ReqCastSkill(11,10,20,9,1,3)"}},
        {"an empty slot", [] {}, 6, -1, {}},
        {"a slot without a server id", [&] { world.serverIds[6] = 0; }, 6, -1, {}},
        {"movement lock", [&] { world.playerFlag1 = true; }, 20, 10, {}},
        {"not in the list", [&] { world.skills.erase(kSword); }, 20, 10, {}},
        {"no avatar", [&] { world.avatar = -1; }, 20, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Slot 6, the movement lock, the skill and the avatar are restored before each case.
        world.serverIds.erase(6);
        world.playerFlag1 = false;
        world.skills.insert(kSword);
        world.avatar = 0;
        c.setup();
        log.Clear();
        ctrl.SendSkillOut(c.second, c.first, kSword, 9, 3);
        EXPECT_EQ(c.sent, log.Named("ReqCastSkill"));
        EXPECT_EQ(c.sent.size(), log.Count("SkillOut"));
    }
}

// ---------------------------------------------------------------- the combo and exchange rules

// Combo skills 21 -> 22 -> 23 (21 and 22 name their follow-ups); 30 is
// outside the chain; 40 has every exchange; 50 and 51 name each other.
class Combos : public Casting {
protected:
    void SetUp() override
    {
        Casting::SetUp();
        // 21 and 22 name their follow-ups through the direct_insect column; 40's exchange columns
        // name 41 to 44, and its target mask is 0x30.
        world.AddSkill(21, {{"skill_attr_style", 3}, {"skill_attr_direct_insect_skill", 22}});
        world.AddSkill(22, {{"skill_attr_style", 3}, {"skill_attr_direct_insect_skill", 23}});
        world.AddSkill(23, {{"skill_attr_style", 3}});
        world.AddSkill(30, {{"skill_attr_style", 3}});
        world.AddSkill(40, {{"skill_attr_style", 0},
                            {"skill_exchg_skill_forward", 41},
                            {"skill_exchg_skill_backward", 42},
                            {"skill_exchg_skill_sky", 43},
                            {"skill_exchg_skill_no_target", 44},
                            {"skill_attr_target", 0x30}});
        for (uint32_t s : {41u, 42u, 43u, 44u})
            world.AddSkill(s, {{"skill_attr_style", 3}});
        world.AddSkill(50, {{"skill_attr_style", 3}, {"skill_attr_direct_insect_skill", 51}});
        world.AddSkill(51, {{"skill_attr_style", 3}, {"skill_attr_direct_insect_skill", 50}});
        // NPC 7 is the exchange tests' valid target.
        world.AddNpc(7, 777, SPoint3{100, 0, 0});
    }
    // The skill CastComboSkill sent, 0 when none.
    uint32_t CastSkill(uint32_t skill, int32_t source)
    {
        ctrl.skillFollowTime = 0;
        log.Clear();
        ctrl.CastComboSkill(skill, 1, 2, 3, source);
        const Calls sent = log.Named("ReqCastSkill");
        if (sent.empty())
            return 0;
        // std::stoul stops at the first comma, so "ReqCastSkill(22,1,2,3,...)" gives 22.
        return static_cast<uint32_t>(std::stoul(sent[0].substr(std::strlen("ReqCastSkill("))));
    }
    void Running(uint32_t skill)
    {
        // A running skill is modelled as actionKind 3 plus runningSkill, the same pair
        // IsSkillFlagged reads.
        world.actionKind = 3;
        world.runningSkill = skill;
    }
};

TEST_F(Combos, ALeftClickKeepsTheComboGoingAndOtherSourcesCastWhatTheyAsk)
{
    struct Case {
        const char* what;
        uint32_t running;
        uint32_t asked;
        int32_t source;
        std::function<void()> setup;
        uint32_t cast;
    };
    // Sources 0, 1 and 2 stand for a left click, a right click and a script, as the case names
    // say.
    const Case cases[] = {
        {"no combo running", 0, 30, 0, {}, 30},
        {"the running skill asked again: its follow-up", 21, 21, 1, {}, 22},
        {"an earlier link of the chain: the follow-up", 22, 21, 2, {}, 23},
        {"outside the chain, left click: the follow-up", 21, 30, 0, {}, 22},
        {"outside the chain, right click: what was asked", 21, 30, 1, {}, 30},
        {"outside the chain, script: what was asked", 21, 30, 2, {}, 30},
        {"follow-up not castable now, left click", 21, 21, 0, [&] { world.cannotCast.insert(22); }, 22},
        {"follow-up not castable now, right click", 21, 21, 1, [&] { world.cannotCast.insert(22); }, 21},
        {"follow-up not castable, the running skill holds", 21, 21, 1,
         [&] {
             world.cannotCast.insert(22);
             world.rows[21]["skill_attr_direct_insect_skill_cond"] = 1;
         },
         21},
        {"a running skill without a follow-up", 23, 30, 0, {}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The blockers and the hold column are cleared, and no skill is left running, before each
        // case.
        world.cannotCast.clear();
        world.rows[21].erase("skill_attr_direct_insect_skill_cond");
        world.actionKind = 1;
        world.runningSkill = 0;
        if (c.running != 0)
            Running(c.running);
        if (c.setup)
            c.setup();
        EXPECT_EQ(c.cast, CastSkill(c.asked, c.source));
    }
}

TEST_F(Combos, ACycleInTheFollowUpsEndsTheChainWalk)
{
    // 50 and 51 follow each other for ever; running 21, a click on 50 never
    // reaches it: the walk gives up and the source decides.
    Running(21);
    // A left click turns to the running chain's follow-up 22, while a right click falls back to
    // the asked 50.
    EXPECT_EQ(22u, CastSkill(50, 0));
    EXPECT_EQ(50u, CastSkill(50, 1));
    // A chain that ends on a follow-up naming itself fails the same way.
    world.rows[23]["skill_attr_direct_insect_skill"] = 23;
    EXPECT_EQ(23u, CastSkill(23, 1));
    EXPECT_EQ(22u, CastSkill(23, 0));
}

TEST_F(Combos, TheExchangeTableReplacesTheSkillByKeysAirAndTarget)
{
    struct Case {
        const char* what;
        uint32_t keys;
        int32_t block;
        int32_t target;
        uint32_t cast;
    };
    // Key bit 4 is the forward key and 8 the back key, block state 0 means in the air, and target
    // 5 is not in validTargets.
    const Case cases[] = {
        {"standing with a valid target", 0, 1, 7, 40},
        {"forward key", 4, 1, 7, 41},
        {"back key", 8, 1, 7, 42},
        {"both keys: the back exchange wins", 12, 1, 7, 42},
        {"in the air: the sky exchange wins over the keys", 12, 0, 7, 43},
        {"no target: the no-target exchange wins over all", 12, 0, -1, 44},
        {"an invalid target counts as none", 0, 1, 5, 44},
    };
    world.validTargets = {7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctrl.keyMask = c.keys;
        world.blockState = c.block;
        world.targetNpc = c.target;
        EXPECT_EQ(c.cast, CastSkill(40, 2));
    }
    // 48 is 40's skill_attr_target of 0x30, passed unchanged as the mask.
    EXPECT_EQ("IsValidTarget(5,48)", log.Named("IsValidTarget").back());
}

TEST_F(Combos, TheNoTargetExchangeNeedsATargetStyleSkillAndARowForTheReplacement)
{
    world.targetNpc = -1;
    // A ground-style 40 is never exchanged for want of a target, and with 44's row gone the
    // exchange is skipped as well.
    world.rows[40]["skill_attr_style"] = 3;
    EXPECT_EQ(40u, CastSkill(40, 2));
    world.rows[40]["skill_attr_style"] = 0;
    world.rows.erase(44);
    EXPECT_EQ(40u, CastSkill(40, 2));
    // Without a target mask every target flag is asked for.
    world.AddSkill(44, {{"skill_attr_style", 3}});
    // validTargets is empty in this test, so target 7 counts as none; the mask then defaults to
    // 0xFFFFFFFF, logged as 4294967295.
    world.rows[40].erase("skill_attr_target");
    world.targetNpc = 7;
    EXPECT_EQ(44u, CastSkill(40, 2));
    EXPECT_EQ("IsValidTarget(7,4294967295)", log.Named("IsValidTarget").back());
}

TEST_F(Combos, ASkillPlayersMayNotCastIsNeitherExchangedNorCast)
{
    world.validTargets = {7};
    world.targetNpc = 7;
    // Forward key 4 with a valid target exchanges 40 for 41; either skill's canuser_cast of 0
    // stops everything, and an unknown 999 casts nothing.
    world.rows[40]["skill_attr_canuser_cast"] = 0;
    ctrl.keyMask = 4;
    EXPECT_EQ(0u, CastSkill(40, 2));
    world.rows[40]["skill_attr_canuser_cast"] = 1;
    EXPECT_EQ(41u, CastSkill(40, 2));
    world.rows[41]["skill_attr_canuser_cast"] = 0;
    EXPECT_EQ(0u, CastSkill(40, 2));
    EXPECT_EQ(0u, CastSkill(999, 2));
}

TEST_F(Combos, ASecondCastWithin64MsIsRefused)
{
    // A cast sets the pause end to now + 64; at +63 and at exactly +64 the cast is refused, and
    // only at +65 does it pass.
    EXPECT_EQ(1, ctrl.CastComboSkill(30, 1, 2, 3, 2));
    EXPECT_EQ(kNow + 64, ctrl.skillFollowTime);
    plat::AdvanceTestClock(63);
    EXPECT_EQ(0, ctrl.CastComboSkill(30, 1, 2, 3, 2));
    plat::AdvanceTestClock(1);
    EXPECT_EQ(0, ctrl.CastComboSkill(30, 1, 2, 3, 2));  // not yet past
    plat::AdvanceTestClock(1);
    EXPECT_EQ(1, ctrl.CastComboSkill(30, 1, 2, 3, 2));
    EXPECT_EQ(2u, log.Count("ReqCastSkill"));
}

TEST_F(Combos, ThePauseHoldsAcrossTheClocksWrap)
{
    // Adding 64 (0x40) to 0xFFFFFFF0 wraps to 0x30; at 0x10 the clock is still before it, and at
    // 0x31 it is past.
    plat::SetTestClock(0xFFFFFFF0u, 1700000000);
    ctrl.skillFollowTime = 0x80000000u;  // a cast long ago
    EXPECT_EQ(1, ctrl.CastComboSkill(30, 1, 2, 3, 2));
    EXPECT_EQ(0x30u, ctrl.skillFollowTime);
    plat::AdvanceTestClock(0x20);  // the clock wrapped to 0x10
    EXPECT_EQ(0, ctrl.CastComboSkill(30, 1, 2, 3, 2));
    plat::AdvanceTestClock(0x21);
    EXPECT_EQ(1, ctrl.CastComboSkill(30, 1, 2, 3, 2));
}

TEST_F(Combos, ALongerPauseSetElsewhereHoldsToItsEnd)
{
    // A fly-gallop pauses the combo casts for 100 ms, longer than their own.
    ctrl.skillFollowTime = plat::TickCount() + 100;
    plat::AdvanceTestClock(70);
    EXPECT_EQ(0, ctrl.CastComboSkill(30, 1, 2, 3, 2));
    plat::AdvanceTestClock(31);
    EXPECT_EQ(1, ctrl.CastComboSkill(30, 1, 2, 3, 2));
}

TEST_F(Combos, TheActionCheckFailsLoudlyExceptForCode1)
{
    // Code 1 is only fired, while code 17 is fired and shown as well.
    world.canActCodes[30] = 1;
    EXPECT_EQ(0u, CastSkill(30, 0));
    EXPECT_EQ((Calls{"CastFailed(1)"}), log.Named("CastFailed"));
    EXPECT_EQ(0u, log.Count("ShowSkillResult"));
    world.canActCodes[30] = 17;
    EXPECT_EQ(0u, CastSkill(30, 0));
    EXPECT_EQ((Calls{"CastFailed(17)"}), log.Named("CastFailed"));
    EXPECT_EQ((Calls{"ShowSkillResult(17)"}), log.Named("ShowSkillResult"));
    EXPECT_EQ(0u, ctrl.skillFollowTime);  // a refused cast starts no pause
}

TEST_F(Combos, ACastRaisesTheAttackEventOfItsButton)
{
    struct Case {
        int32_t source;
        int32_t tryCode;
        const char* events;
    };
    const Case cases[] = {
        {0, 0, "LAttack(0);"}, {1, 0, "RAttack(0);"}, {2, 0, ""}, {0, 4, ""}, {1, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        world.tryCast = [&](uint32_t, int32_t, SCastCheckOut*) { return c.tryCode; };
        CastSkill(30, c.source);
        EXPECT_EQ(c.events, Events());
        EXPECT_EQ(kNow + 64, ctrl.skillFollowTime);  // whatever the result
    }
}

TEST_F(Combos, ADeadAvatarCastsNothing)
{
    world.alive = false;
    EXPECT_EQ(0u, CastSkill(30, 0));
    EXPECT_EQ(0u, log.Count("TryCastSkill"));
}

// ---------------------------------------------------------------- follow-attack

class FollowAttacks : public Casting {
protected:
    // Runs the command step's share of follow-attack for `ticks` 41 ms
    // ticks: a tick with a delay only counts it down.
    void Ticks(int ticks)
    {
        // A tick with a nonzero delay only counts it down; otherwise it steps follow-attack while
        // that command is active.
        for (int i = 0; i < ticks; ++i) {
            if (ctrl.cmdDelay > 0)
                --ctrl.cmdDelay;
            else if (ctrl.cmdMode == kCmdFollowAttack)
                ctrl.FollowAttackStep();
        }
    }
    // The check: the sword reaches 100 units; farther, the out record asks
    // to approach the target (only the full check set measures range).
    void ReachOf100()
    {
        world.tryCast = [this](uint32_t, int32_t checkSet, SCastCheckOut* out) {
            SPoint3 here, there;
            world.GetNpcPos(0, &here);
            world.GetNpcPos(5, &there);
            // Check set 7 includes bit 4 and measures the range; the start check with set 3 does
            // not, so it passes at any distance.
            if ((checkSet & 4) == 0 || world.GetDistSq(0, 5) <= 100 * 100)
                return 0;
            if (out != nullptr) {
                out->flags = 1;
                // The approach point is the target's own position.
                out->point = there;
            }
            return 10;
        };
    }
};

TEST_F(FollowAttacks, ACastOutOfReachWalksTo80UnitsCastsOnceAndClears)
{
    ReachOf100();
    world.blocksMove = 1;
    // Out of reach, the cast returns 0 without failing and instead starts a follow-attack on
    // server id 555, limited to one cast.
    EXPECT_EQ(0, ctrl.CastAtNpc(kSword, 5, 0, 0, 0));
    EXPECT_EQ(0u, log.Count("CastFailed"));
    EXPECT_EQ(kCmdFollowAttack, ctrl.cmdMode);
    EXPECT_EQ(555u, ctrl.cmdTarget);
    EXPECT_EQ(kSword, static_cast<uint32_t>(ctrl.cmdParams[0]));
    EXPECT_EQ(1, ctrl.cmdParams[5]);
    log.Clear();

    Ticks(1);
    // The walk goes to 220, which is 300 - 80, 80 units short of the target, and the avatar faces
    // the target at (300,0,0).
    EXPECT_EQ((Calls{"CmdMoveTo(220,0,0,0)"}), log.Named("CmdMoveTo"));
    EXPECT_EQ("FacePoint(300,0,0,1)", log.Named("FacePoint").at(0));
    EXPECT_EQ(0u, log.Count("ReqCastSkill"));

    world.npcPos[0] = SPoint3{220, 0, 0};  // the walk arrived
    // At 80 units the check passes; the one cast goes out with extra -1, and the command clears.
    Ticks(10);
    EXPECT_EQ((Calls{"ReqCastSkill(11,-1,5,0,1,-1)"}), log.Named("ReqCastSkill"));
    EXPECT_EQ(0, ctrl.cmdMode);
    EXPECT_EQ(0u, ctrl.cmdTarget);
}

TEST_F(FollowAttacks, WithoutALimitItCastsEvery10TicksUntilTheTargetDies)
{
    // At 50 units the target is in reach from the start, and a limit of -1 means no limit.
    world.AddNpc(5, 555, SPoint3{50, 0, 0});
    ReachOf100();
    ctrl.FollowAttack(555, kSword, -1);
    ASSERT_EQ(kCmdFollowAttack, ctrl.cmdMode);
    EXPECT_EQ(-1, ctrl.cmdParams[5]);
    std::vector<int> castTicks;
    for (int tick = 0; tick < 35; ++tick) {
        log.Clear();
        Ticks(1);
        if (log.Count("ReqCastSkill") != 0)
            castTicks.push_back(tick);
    }
    // Ten ticks are skipped after each cast.
    EXPECT_EQ((std::vector<int>{0, 11, 22, 33}), castTicks);
    EXPECT_EQ(kCmdFollowAttack, ctrl.cmdMode);

    // After the target dies the command ends within 11 ticks, and its target and skill are
    // cleared.
    world.dead.insert(5);
    Ticks(11);
    EXPECT_EQ(0, ctrl.cmdMode);
    EXPECT_EQ(0u, ctrl.cmdTarget);
    EXPECT_EQ(0, ctrl.cmdParams[0]);
    log.Clear();
    Ticks(20);
    EXPECT_EQ(0u, log.Count("ReqCastSkill"));
}

TEST_F(FollowAttacks, TheCommandEndsWhenTheTargetLeavesView)
{
    world.AddNpc(5, 555, SPoint3{50, 0, 0});
    ctrl.FollowAttack(555, kSword, -1);
    // Dropping the id from npcsById is how the target leaves view.
    world.npcsById.erase(555);
    ctrl.FollowAttackStep();
    EXPECT_EQ(0, ctrl.cmdMode);
}

TEST_F(FollowAttacks, ANotYetCastableSkillWaitsWithoutCasting)
{
    world.AddNpc(5, 555, SPoint3{50, 0, 0});
    // A limit of 2: the waits leave the count at 2, and one cast lowers it to 1.
    ctrl.FollowAttack(555, kSword, 2);
    world.cannotCast.insert(kSword);
    Ticks(3);
    EXPECT_EQ(0u, log.Count("ReqCastSkill"));
    EXPECT_EQ(2, ctrl.cmdParams[5]);
    world.cannotCast.clear();
    Ticks(1);
    EXPECT_EQ(1u, log.Count("ReqCastSkill"));
    EXPECT_EQ(1, ctrl.cmdParams[5]);
}

TEST_F(FollowAttacks, StartingChecksTheTargetTheSkillAndTheCheck)
{
    struct Case {
        const char* what;
        std::function<void()> setup;
        uint32_t target;
        int32_t mode;
        Calls shown;
    };
    const Case cases[] = {
        {"a target in view", [] {}, 555, kCmdFollowAttack, {}},
        {"no such NPC", [] {}, 556, 0, {}},
        {"a dead avatar", [&] { world.alive = false; }, 555, 0, {}},
        {"the skill is not known", [&] { world.skills.erase(kSword); }, 555, 0, {}},
        {"check code 1 is silent",
         [&] { world.tryCast = [](uint32_t, int32_t, SCastCheckOut*) { return 1; }; }, 555, 0, {}},
        {"another code is shown",
         [&] { world.tryCast = [](uint32_t, int32_t, SCastCheckOut*) { return 5; }; }, 555, 0,
         {"ShowSkillResult(5)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The command, the avatar, the skill and the check are reset before each case.
        ctrl.ClearCommand();
        world.alive = true;
        world.skills.insert(kSword);
        world.tryCast = nullptr;
        c.setup();
        log.Clear();
        ctrl.FollowAttack(c.target, kSword, -1);
        EXPECT_EQ(c.mode, ctrl.cmdMode);
        EXPECT_EQ(c.shown, log.Named("ShowSkillResult"));
        EXPECT_EQ(0u, log.Count("CastFailed"));
    }
    // The start check uses the target's slot and check set 3.
    EXPECT_EQ("TryCastSkill(11,-1,5,0,3)", log.Named("TryCastSkill").back());
}

TEST_F(FollowAttacks, TargetZeroMeansTheCurrentFollowAttacksTarget)
{
    ctrl.FollowAttack(555, kSword, -1);
    world.AddSkill(kGround, {{"skill_attr_style", 0}});
    // Target 0 keeps cmdTarget 555 but replaces the skill and the limit; with no command running,
    // nothing starts.
    ctrl.FollowAttack(0, kGround, 3);
    EXPECT_EQ(555u, ctrl.cmdTarget);
    EXPECT_EQ(kGround, static_cast<uint32_t>(ctrl.cmdParams[0]));
    EXPECT_EQ(3, ctrl.cmdParams[5]);
    ctrl.ClearCommand();
    ctrl.FollowAttack(0, kGround, 3);
    EXPECT_EQ(0, ctrl.cmdMode);
}

// ---------------------------------------------------------------- target switching

class Targets : public CombatTest {
protected:
    // The targets chosen by `count` calls.
    std::vector<int32_t> Switches(int count)
    {
        std::vector<int32_t> out;
        for (int i = 0; i < count; ++i) {
            ctrl.SwitchTarget();
            out.push_back(world.targetNpc);
        }
        return out;
    }
    int64_t LastPick() const
    {
        // The two halves make one 64-bit distance; the low word goes through uint32 so that its
        // top bit does not spread into the high half.
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(ctrl.switchTarget[1])) << 32) |
                                    static_cast<uint32_t>(ctrl.switchTarget[0]));
    }
};

TEST_F(Targets, EqualDistancesAlternateAndTheRoundStartsAgainFromTheNearest)
{
    // NPCs 3 and 9 are both at a squared distance of 10000 and NPC 4 at 250000, yet the round
    // alternates between 3 and 9 and never reaches 4.
    world.AddNpc(3, 303, SPoint3{100, 0, 0});
    world.AddNpc(9, 909, SPoint3{0, 100, 0});    // as near as 3
    world.AddNpc(4, 404, SPoint3{0, 0, 500});
    world.AddNpc(6, 606, SPoint3{3000, 0, 0});   // beyond 2,048 units
    EXPECT_EQ((std::vector<int32_t>{3, 9, 3, 9}), Switches(4));
    EXPECT_EQ(10000, LastPick());
}

TEST_F(Targets, StepsOutwardThenWraps)
{
    world.AddNpc(3, 303, SPoint3{100, 0, 0});
    world.AddNpc(4, 404, SPoint3{0, 0, 500});
    // The squared distances are 10000, 250000 and 4190209 (2047²); after the farthest, the round
    // wraps to the nearest again.
    world.AddNpc(8, 808, SPoint3{0, 2047, 0});
    EXPECT_EQ((std::vector<int32_t>{3, 4, 8, 3, 4}), Switches(5));
}

TEST_F(Targets, SkipsTheAvatarEmptySlotsAndNpcsWithoutAnId)
{
    world.AddNpc(3, 303, SPoint3{100, 0, 0});
    // Slot 3 has id 0, slot 2 has only a position, and the avatar's slot 0 is skipped, leaving
    // only NPC 5.
    world.serverIds[3] = 0;
    world.npcPos[2] = SPoint3{10, 0, 0};  // no server id record at all
    world.AddNpc(5, 505, SPoint3{200, 0, 0});
    EXPECT_EQ((std::vector<int32_t>{5, 5}), Switches(2));
}

TEST_F(Targets, NothingInRangeLeavesTheTargetAndTheLastPickUnset)
{
    // 2048² is 4194304 and falls outside the range, so only distances strictly below 2048 units
    // count.
    world.AddNpc(6, 606, SPoint3{2048, 0, 0});  // exactly 2,048 units: out
    world.targetNpc = 6;
    ctrl.switchTarget[0] = 5;
    ctrl.SwitchTarget();
    EXPECT_EQ(6, world.targetNpc);
    EXPECT_EQ(-1, ctrl.switchTarget[0]);
    EXPECT_EQ(-1, ctrl.switchTarget[1]);
    EXPECT_EQ(0u, log.Count("SetTargetNpc"));
}

TEST_F(Targets, TheLastPickIsASixtyFourBitDistance)
{
    // A last pick whose low word has the top bit set compares above every
    // distance below 2^31, not as a negative number.
    world.AddNpc(3, 303, SPoint3{100, 0, 0});
    world.AddNpc(4, 404, SPoint3{0, 0, 1500});
    // Low word 0x80000000 with a high word of 0 is 2147483648, above 10000 and above 2250000
    // (1500²).
    ctrl.switchTarget[0] = static_cast<int32_t>(0x80000000u);
    ctrl.switchTarget[1] = 0;
    ctrl.SwitchTarget();  // nothing at or beyond it: wraps to the nearest
    EXPECT_EQ(3, world.targetNpc);
    ctrl.SwitchTarget();
    EXPECT_EQ(4, world.targetNpc);
    EXPECT_EQ(2250000, LastPick());
}

TEST_F(Targets, SetPlayerTargetFindsTheRolesAvatarOrClearsTheTarget)
{
    // Role 42 maps to slot 9; an unknown role sets the target to -1, and without an avatar the
    // call returns 0.
    world.players[42] = 9;
    EXPECT_EQ(1, ctrl.SetPlayerTarget(42));
    EXPECT_EQ(9, world.targetNpc);
    EXPECT_EQ(0, ctrl.SetPlayerTarget(43));
    EXPECT_EQ(-1, world.targetNpc);
    world.avatar = -1;
    EXPECT_EQ(0, ctrl.SetPlayerTarget(42));
}

// ---------------------------------------------------------------- cancelling, steering and facing

class Steering : public CombatTest {
protected:
    void SetUp() override
    {
        CombatTest::SetUp();
        // Skill 60 may be cancelled and is direction-free; skill 61 is the opposite on both
        // counts.
        world.AddSkill(60, {{"skill_attr_casttype", 1}, {"skill_attr_dirsensitive", 0}});
        world.AddSkill(61, {{"skill_attr_casttype", 0}, {"skill_attr_dirsensitive", 1}});
    }
};

TEST_F(Steering, CancelOnlyForASkillOfCastType1)
{
    world.actionKind = 3;
    world.runningSkill = 60;
    // Of the three calls, only the first has a running skill of cast type 1.
    ctrl.CancelCurSkill();
    world.runningSkill = 61;
    ctrl.CancelCurSkill();
    world.actionKind = 1;
    world.runningSkill = 60;
    ctrl.CancelCurSkill();
    EXPECT_EQ(1u, log.Count("ReqCancelSkill"));
}

TEST_F(Steering, SteeringAppliesADirectionFreeSkillLocallyAndAlwaysQueuesTheHeading)
{
    world.actionKind = 3;
    world.runningSkill = 60;
    ctrl.SteerSkillHeading(1000, 2, 3);
    EXPECT_EQ((Calls{"ApplySkillHeading(1000,2,3)"}), log.Named("ApplySkillHeading"));
    EXPECT_EQ((std::vector<int32_t>{1000, 2, 3}),
              std::vector<int32_t>(std::begin(ctrl.pendingHeading), std::end(ctrl.pendingHeading)));
    EXPECT_EQ((std::vector<int32_t>{1000, 2, 3}),
              std::vector<int32_t>(std::begin(ctrl.appliedHeading), std::end(ctrl.appliedHeading)));

    // The heading the avatar already has, applied already: nothing.
    world.heading = 1000;
    // Clearing the pending heading shows that a step which changes nothing queues nothing.
    ctrl.pendingHeading[0] = ctrl.pendingHeading[1] = -1;
    log.Clear();
    ctrl.SteerSkillHeading(1000, 2, 3);
    EXPECT_EQ(0u, log.Count("ApplySkillHeading"));
    EXPECT_EQ(-1, ctrl.pendingHeading[0]);
    // Another aim value is new.
    ctrl.SteerSkillHeading(1000, 2, 4);
    EXPECT_EQ(1u, log.Count("ApplySkillHeading"));

    // A direction-sensitive skill is only queued.
    world.runningSkill = 61;
    log.Clear();
    ctrl.SteerSkillHeading(2000, 0, 0);
    EXPECT_EQ(0u, log.Count("ApplySkillHeading"));
    EXPECT_EQ(2000, ctrl.pendingHeading[0]);
}

TEST_F(Steering, SteeringNeedsAnInterruptibleSkillTheAvatarKnows)
{
    world.actionKind = 3;
    world.runningSkill = 60;
    // Each of the three calls lacks one condition: an interruptible avatar, the skill in the list,
    // or a running skill.
    world.interruptible = false;
    ctrl.SteerSkillHeading(1000, 2, 3);
    world.interruptible = true;
    world.skills.erase(60);
    ctrl.SteerSkillHeading(1000, 2, 3);
    world.skills.insert(60);
    world.actionKind = 1;
    ctrl.SteerSkillHeading(1000, 2, 3);
    EXPECT_EQ(0u, log.Count("ApplySkillHeading"));
    EXPECT_EQ(-1, ctrl.pendingHeading[0]);
}

TEST_F(Steering, FacingTurnsToTheCameraOnceAndFollowsTheSkillsAim)
{
    ctrl.ctrlStyle = 1;  // lets the player act
    // The camera heading is parameter kind 10; the first step turns to it, and a second step with
    // the avatar already at 30000 does nothing.
    graphic->camera = 30000;
    ctrl.FacingStep();
    EXPECT_EQ((Calls{"SetTargetDirection(30000)", "ApplyTargetDirection()"}), log.Calls());
    EXPECT_EQ(30000, ctrl.appliedHeading[0]);
    world.heading = 30000;
    log.Clear();
    ctrl.FacingStep();  // unchanged: nothing
    EXPECT_EQ(Calls{}, log.Calls());

    world.actionKind = 3;
    world.runningSkill = 60;
    // While skill 60 runs, the facing step follows the skill's aim instead of the camera.
    world.aim[0] = 500;
    world.aim[1] = 6;
    world.aim[2] = 7;
    ctrl.FacingStep();
    EXPECT_EQ((Calls{"ApplySkillHeading(500,6,7)"}), log.Named("ApplySkillHeading"));

    // Without the player in control nothing turns.
    log.Clear();
    world.actionKind = 1;
    graphic->camera = 100;
    ctrl.cmdMode = kCmdFollowAttack;
    ctrl.FacingStep();
    EXPECT_EQ(Calls{}, log.Calls());
}

TEST_F(Steering, CanActNeedsAFreeHandAndASteeringStyleOrKey)
{
    struct Case {
        const char* what;
        std::function<void()> setup;
        bool can;
    };
    const Case cases[] = {
        {"style 1", [] {}, true},
        {"style 0 with a key", [&] { ctrl.ctrlStyle = 0; ctrl.keyMask = 4; }, true},
        {"style 0 without keys", [&] { ctrl.ctrlStyle = 0; }, false},
        {"no avatar", [&] { world.avatar = -1; }, false},
        {"not interruptible", [&] { world.interruptible = false; }, false},
        {"auto-pathing", [&] { ctrl.autoPathing = 1; }, false},
        {"a command", [&] { ctrl.cmdMode = 1; }, false},
        {"figure state 2", [&] { world.figureState = 2; }, false},
        {"the guide robot", [&] { world.robotEnabled = true; }, false},
        {"no free-control animation", [&] { world.freeControlAni = false; }, false},
        {"casting the charge skill overrides figure, robot and style",
         [&] {
             ctrl.skillSlots[kCtrlChargeSlot] = 60;
             world.actionKind = 3;
             world.runningSkill = 60;
             world.figureState = 2;
             world.robotEnabled = true;
             ctrl.ctrlStyle = 0;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All inputs to CanAct are reset to an allowed state before each case changes one of them.
        ctrl.ctrlStyle = 1;
        ctrl.keyMask = 0;
        ctrl.autoPathing = ctrl.cmdMode = 0;
        ctrl.skillSlots[kCtrlChargeSlot] = 0;
        world.avatar = 0;
        world.interruptible = true;
        world.figureState = 0;
        world.robotEnabled = false;
        world.freeControlAni = true;
        world.actionKind = 1;
        c.setup();
        EXPECT_EQ(c.can, ctrl.CanAct());
    }
}

// ---------------------------------------------------------------- fight, PK and revive

TEST_F(CombatTest, FightAndPkRequestsNeedTheAvatar)
{
    // Only the first two calls, made with the avatar and no movie, reach the world.
    ctrl.SwitchFight();
    ctrl.SwitchPKMode(2);
    movies.playing = true;
    ctrl.SwitchFight();  // not during a movie
    movies.playing = false;
    world.avatar = -1;
    ctrl.SwitchFight();
    ctrl.SwitchPKMode(3);
    EXPECT_EQ((Calls{"ReqSwFight()", "ReqSwitchPK(2)"}), log.Calls());
}

TEST_F(CombatTest, FightSwitchIsBarredByTheMapsSpecialFlag)
{
    // Flags 0 and 2 allow the switch, flags 3 bar it, and a walker without a map bars it too.
    EXPECT_EQ(1, ctrl.CanSwitchFight());
    map.SpecialFlags = 2;
    EXPECT_EQ(1, ctrl.CanSwitchFight());
    map.SpecialFlags = 3;
    EXPECT_EQ(0, ctrl.CanSwitchFight());
    map.SpecialFlags = 0;
    world.walker.map = nullptr;
    EXPECT_EQ(0, ctrl.CanSwitchFight());
}

TEST_F(CombatTest, FightChangeIsRaisedWithTheAvatar)
{
    // The fight change is raised with no arguments, hence the count of 0.
    ctrl.OnFightChged();
    EXPECT_EQ("OnFightChged(0);", Events());
    world.avatar = -1;
    ctrl.OnFightChged();
    EXPECT_EQ("", Events());
}

TEST_F(CombatTest, ReviveIsSentOnlyForADeadAvatar)
{
    ctrl.Revive();
    EXPECT_TRUE(Sent().empty());
    world.alive = false;
    ctrl.Revive();
    const std::vector<coretest::Bytes> sent = Sent();
    ASSERT_EQ(1u, sent.size());
    // The first byte is 0 and the name starts at the second, followed by a terminating zero that
    // EXPECT_STREQ stops at.
    ASSERT_EQ(33u, sent[0].size());  // the name, no arguments
    EXPECT_EQ(0, sent[0][0]);
    EXPECT_STREQ("Revive", reinterpret_cast<const char*>(sent[0].data() + 1));
}

// ---------------------------------------------------------------- the destination marker

TEST_F(CombatTest, TheMarkerMovesWhileItsEffectStaysAndIsMadeAnewOtherwise)
{
    world.commonTexts["RunTargetEFName"] = "run.ef";
    world.commonTexts["CommonKeepEFName"] = "keep.ef";
    // The first call creates handle 100 at (1,2,3), and a new point with no restart just moves 100
    // to (4,5,6).
    ctrl.ShowMoveMarker(1, 2, 3, 0);
    ctrl.ShowMoveMarker(1, 2, 3, 1);  // the same point: nothing
    ctrl.ShowMoveMarker(4, 5, 6, 0);
    ctrl.ShowMoveMarker(7, 8, 9, 1);  // restart: made anew
    // Mouse-follow selects keep.ef, so 101 is destroyed and 102 is made at (1,1,1).
    ctrl.mouseFollow = 1;
    ctrl.ShowMoveMarker(1, 1, 1, 0);  // another effect: made anew
    EXPECT_EQ((Calls{"CreateSceneEffect('run.ef',1,2,3)", "SetObjectPosition(100,4,5,6,0)", "DestroyObject(100)",
                     "CreateSceneEffect('run.ef',7,8,9)", "DestroyObject(101)",
                     "CreateSceneEffect('keep.ef',1,1,1)"}),
              log.Calls());
    EXPECT_EQ(102, ctrl.markerHandle);
    EXPECT_EQ("keep.ef", ctrl.markerEffect);
    EXPECT_EQ((SPoint3{1, 1, 1}), ctrl.markerPos);
}

TEST_F(CombatTest, NoMarkerWithoutAnEffectName)
{
    world.commonTexts["CommonKeepEFName"] = "keep.ef";
    // Without RunTargetEFName the lookup gives an empty name, nothing is created, and the handle
    // stays -1.
    ctrl.ShowMoveMarker(1, 2, 3, 0);
    EXPECT_EQ(Calls{}, log.Calls());
    EXPECT_EQ(-1, ctrl.markerHandle);
}

} // namespace
