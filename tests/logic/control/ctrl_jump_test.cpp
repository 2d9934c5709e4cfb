// Jump, catch and fly-gallop of the player control, the control skill slots
// that follow the avatar's skill list, the guide robot's reach table and the
// landing, picking and jumping events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "login/login_env.h"
#include "map/map_geometry.h"
#include "tests/logic/control/ctrl_jump_fixture.h"
#include "tests/logic/control/route_tables_fixture.h"
#include "tests/platform/geometry_fake.h"

namespace {

using ctrltest::CtrlJumpTest;
using ctrltest::JumpSkill;
using Calls = std::vector<std::string>;

// An int64_t parameter takes the unsigned skill ids and the signed headings and codes without
// narrowing.
std::string Str(int64_t v)
{
    return std::to_string(v);
}

// ---------------------------------------------------------------- slots

TEST_F(CtrlJumpTest, OnlyDefFuncOneToTwentyThreeTakesASlot)
{
    // Only def-funcs 1 to 23 with canUserCast other than 0 take a slot, and it is the slot
    // numbered by the def-func; 0, -1, 24 and 25 take none.
    struct Case {
        int32_t defFunc;
        int32_t canUserCast;
        int32_t slot;  // -1: none
    } cases[] = {
        {-1, 1, -1}, {0, 1, -1}, {1, 1, 1}, {5, 1, 5}, {23, 1, 23}, {24, 1, -1}, {25, 1, -1},
        {5, 0, -1},  // the player may not cast it by hand
        {5, -1, 5},  // a missing cast column counts as castable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("def-func " + Str(c.defFunc) + " user cast " + Str(c.canUserCast));
        // Reinitialised for each case, so a slot filled by the previous case cannot carry over.
        ctrl.Init();
        JumpSkill s;
        s.defFunc = c.defFunc;
        s.canUserCast = c.canUserCast;
        world.skills = {{40, s}};
        ctrl.OnSkillAdded(40);
        // Every slot is checked, so a skill written to the wrong slot fails as well as a missing
        // one.
        for (int32_t slot = 0; slot < kCtrlSkillSlots; ++slot)
            EXPECT_EQ(ctrl.skillSlots[slot], slot == c.slot ? 40u : 0u) << "slot " << slot;
        // Nothing past the slots was written.
        EXPECT_EQ(ctrl.pendingHeading[0], -1);
    }
}

TEST_F(CtrlJumpTest, ASkillTakesNoSlotWithoutTheAvatarOrOutsideItsList)
{
    JumpSkill s;
    s.defFunc = 16;
    world.skills = {{40, s}};
    // 41 is not in world.skills, so HasSkill is false for it.
    ctrl.OnSkillAdded(41);  // not in the avatar's list
    EXPECT_EQ(ctrl.skillSlots[16], 0u);
    // Without an avatar neither the slot nor the reach table is filled.
    world.avatar = -1;
    ctrl.OnSkillAdded(40);
    EXPECT_EQ(ctrl.skillSlots[16], 0u);
    EXPECT_TRUE(robot.skillReach.empty());
    world.avatar = 0;
    ctrl.OnSkillAdded(40);
    EXPECT_EQ(ctrl.skillSlots[16], 40u);
}

// The reach table takes a learnt, hand-cast, damaging skill with a cast
// motion for the avatar's figure; held skills never.
TEST_F(CtrlJumpTest, ReachTableTakesOnlyDamagingSkillsWithAMotion)
{
    world.motionFrames = {{63, 12}};  // cast action 3 plays animation 63
    auto base = [] {
        JumpSkill s;
        s.defFunc = 7;
        s.attackRadius = 300;
        return s;
    };
    // Captureless lambdas convert to these plain function pointers, so one table can hold both
    // skill and world changes.
    struct Case {
        const char* name;
        void (*change)(JumpSkill&, ctrltest::JumpWorld&);
        bool entered;
    } cases[] = {
        {"plain", [](JumpSkill&, ctrltest::JumpWorld&) {}, true},
        {"held (column 148 = 1)", [](JumpSkill& s, ctrltest::JumpWorld&) { s.cols[148] = 1; }, false},
        {"column 148 = 0", [](JumpSkill& s, ctrltest::JumpWorld&) { s.cols[148] = 0; }, true},
        {"not learnt (kind 1)", [](JumpSkill& s, ctrltest::JumpWorld&) { s.kind = 1; }, false},
        {"not for the player", [](JumpSkill& s, ctrltest::JumpWorld&) { s.canUserCast = 0; }, false},
        {"not for the bar", [](JumpSkill& s, ctrltest::JumpWorld&) { s.dragout = false; }, false},
        {"basic attack 5 off the bar",
         [](JumpSkill& s, ctrltest::JumpWorld&) {
             s.dragout = false;
             s.defFunc = 5;
         },
         true},
        {"basic attack 6 off the bar",
         [](JumpSkill& s, ctrltest::JumpWorld&) {
             s.dragout = false;
             s.defFunc = 6;
         },
         true},
        {"no template row", [](JumpSkill& s, ctrltest::JumpWorld&) { s.rowExists = false; }, false},
        {"no damage", [](JumpSkill& s, ctrltest::JumpWorld&) { s.damageVal[0] = 0; }, false},
        {"damage by level at index 1",
         [](JumpSkill& s, ctrltest::JumpWorld&) {
             s.damageVal[0] = 0;
             s.damageLvP[1] = 5;
         },
         true},
        {"no cast action", [](JumpSkill& s, ctrltest::JumpWorld&) { s.castAction = -1; }, false},
        {"animation 256", [](JumpSkill&, ctrltest::JumpWorld& w) { w.aniIndex[3] = 256; }, false},
        {"animation 255",
         [](JumpSkill&, ctrltest::JumpWorld& w) {
             w.aniIndex[3] = 255;
             w.motionFrames[255] = 4;
         },
         true},
        {"figure row missing or disabled", [](JumpSkill&, ctrltest::JumpWorld& w) { w.motionFrames.clear(); },
         false},
        {"no frames", [](JumpSkill&, ctrltest::JumpWorld& w) { w.motionFrames[63] = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, since a case's change may have edited the animation maps and a
        // previous case may have filled the table.
        robot.skillReach.clear();
        world.aniIndex.clear();
        world.motionFrames = {{63, 12}};
        JumpSkill s = base();
        c.change(s, world);
        world.skills = {{40, s}};
        ctrl.OnSkillAdded(40);
        EXPECT_EQ(robot.skillReach.count(40), c.entered ? 1u : 0u);
    }
}

TEST_F(CtrlJumpTest, ReachIsTheLargerOfAttackRadiusAndMissileReach)
{
    world.motionFrames = {{63, 12}};
    struct Case {
        int32_t radius, missile, reach;
    } cases[] = {{300, 0, 300}, {300, 900, 900}, {450, 449, 450}, {0, 0, 0}};
    for (const Case& c : cases) {
        robot.skillReach.clear();
        log.Clear();
        JumpSkill s;
        s.defFunc = 7;
        s.attackRadius = c.radius;
        s.missileReach = c.missile;
        world.skills = {{40, s}};
        ctrl.OnSkillAdded(40);
        ASSERT_EQ(robot.skillReach.count(40), 1u);
        // Animation 63 has 12 frames, so the last frame is index 11, hence
        // CalcAttackRadius(40,11).
        EXPECT_EQ(robot.skillReach[40], c.reach);
        // The radius is taken at the motion's last frame.
        EXPECT_EQ(log.Named("CalcAttackRadius"), Calls{"CalcAttackRadius(40,11)"});
    }
    // A skill already in the table keeps its reach.
    world.skills[40].attackRadius = 5000;
    // The loop's last case left skill 40 with reach 0; raising its radius to 5000 does not change
    // that entry.
    ctrl.OnSkillAdded(40);
    EXPECT_EQ(robot.skillReach[40], 0);
}

TEST_F(CtrlJumpTest, RefreshRefillsTheSkillsSlotsByDefFunc)
{
    world.motionFrames = {{63, 12}};
    JumpSkill jump;
    jump.defFunc = 16;
    world.skills = {{11, jump}};
    ctrl.OnSkillAdded(11);
    ASSERT_EQ(ctrl.skillSlots[16], 11u);
    ASSERT_EQ(robot.skillReach.count(11), 1u);

    // 11 is replaced by 12 of the same def-func; a skill not learnt (kind 1)
    // and one of another def-func are passed over.
    JumpSkill unlearnt = jump;
    unlearnt.kind = 1;
    JumpSkill other = jump;
    other.defFunc = 17;
    world.skills = {{10, unlearnt}, {12, jump}, {13, other}};
    // A marker in an unrelated slot, to show the refresh touches only skill 11's def-func slot.
    ctrl.skillSlots[4] = 99;
    // Removes 11 from the reach table and refills slot 16 from the list: 10 is of kind 1 and 13
    // has def-func 17, so 12 is taken.
    ctrl.RefreshSkillSlots(11);
    EXPECT_EQ(ctrl.skillSlots[16], 12u);
    EXPECT_EQ(ctrl.skillSlots[17], 0u);
    EXPECT_EQ(ctrl.skillSlots[4], 99u);  // other slots are left alone
    EXPECT_EQ(robot.skillReach.count(11), 0u);

    // Nothing left of def-func 16: the slot empties.
    world.skills.erase(12);
    ctrl.RefreshSkillSlots(12);
    EXPECT_EQ(ctrl.skillSlots[16], 0u);
}

// Empty slots hold 0: a refresh for skill 0 must not fill them from the
// skill list.
TEST_F(CtrlJumpTest, RefreshForNoSkillOrWithoutTheAvatarChangesNothing)
{
    JumpSkill s;
    s.defFunc = 16;
    world.skills = {{12, s}};
    // Had skill 0 been looked up, slot 16 would have been filled with 12.
    ctrl.RefreshSkillSlots(0);
    EXPECT_EQ(ctrl.skillSlots[16], 0u);

    ctrl.skillSlots[16] = 11;
    robot.skillReach[11] = 300;
    // Without an avatar the refresh leaves the slot and the reach entry as they were.
    world.avatar = -1;
    ctrl.RefreshSkillSlots(11);
    EXPECT_EQ(ctrl.skillSlots[16], 11u);
    EXPECT_EQ(robot.skillReach.count(11), 1u);
}

TEST_F(CtrlJumpTest, AConfirmedCastClearsTheFollowTimeUnlessTheSkillIsHeld)
{
    struct Case {
        const char* name;
        bool hasColumn;
        int32_t value;
        uint32_t after;
    } cases[] = {{"held", true, 1, 5555}, {"not held", true, 0, 0}, {"column missing", false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JumpSkill s;
        if (c.hasColumn)
            s.cols[148] = c.value;
        world.skills = {{40, s}};
        ctrl.skillFollowTime = 5555;
        ctrl.OnOwnSkillCast(40);
        EXPECT_EQ(ctrl.skillFollowTime, c.after);
    }
}

// ---------------------------------------------------------------- jump

TEST_F(CtrlJumpTest, JumpHeadingComesFromTheFacingOrTheHeldKeys)
{
    // From the case comments, key bit 4 is forward, 1 left, 2 right and 8 back. Traced: 20000 -
    // 0x2000 = 11808; a camera at 0 gives 65535 - 8192 = 57343 instead of a negative heading;
    // 20000 + 0x6000 = 44576. With no keys the world's facing is sent with flag 0.
    struct Case {
        uint32_t keys;
        int32_t camera;
        int32_t heading;
        int32_t flag;
    } cases[] = {
        {0, 20000, kFacing, 0},
        {4 | 1, 20000, 20000 - 0x2000, 1},  // forward+left: code 6
        {4 | 1, 0, 65535 - 0x2000, 1},      // wrapped by 65,535
        {2 | 8, 20000, 20000 + 0x6000, 1},  // right+back: code 9
        {4, 20000, 20000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("keys " + Str(c.keys));
        log.Clear();
        ctrl.jumpTime = 0;
        ctrl.keyMask = c.keys;
        graphic->cameraHeading = c.camera;
        // Running makes the report's last argument 1.
        world.running = true;
        ctrl.Jump();
        EXPECT_EQ(log.Named("SendMoveReport"),
                  Calls{"SendMoveReport(" + Str(c.heading) + "," + Str(c.flag) + ",1)"});
        EXPECT_EQ(ctrl.jumpTime, kNow + 200);
    }
}

TEST_F(CtrlJumpTest, ASecondJumpWithin200MsIsIgnored)
{
    // The first jump sets jumpTime to kNow+200. At kNow+150 that is still ahead, so the second
    // jump is dropped. At kNow+201 the third passes and sets kNow+401.
    ctrl.Jump();
    plat::AdvanceTestClock(150);
    ctrl.Jump();
    EXPECT_EQ(log.Count("SendMoveReport"), 1u);
    plat::AdvanceTestClock(51);
    ctrl.Jump();
    EXPECT_EQ(log.Count("SendMoveReport"), 2u);
    EXPECT_EQ(ctrl.jumpTime, kNow + 201 + 200);
}

TEST_F(CtrlJumpTest, JumpNeedsAFreeAvatarOutsideAMovie)
{
    // Flag bit 0 blocks the jump only together with scene state 0.
    struct Case {
        const char* name;
        void (*set)(CtrlJumpTest&);
        bool jumps;
    } cases[] = {
        {"free", [](CtrlJumpTest&) {}, true},
        {"no avatar", [](CtrlJumpTest& t) { t.world.avatar = -1; }, false},
        {"movement lock", [](CtrlJumpTest& t) { t.world.playerFlag1 = true; }, false},
        {"flag bit 0 out of view",
         [](CtrlJumpTest& t) {
             t.world.avatarFlags = 1;
             t.world.sceneState = 0;
         },
         false},
        {"flag bit 0 in view", [](CtrlJumpTest& t) { t.world.avatarFlags = 1; }, true},
        {"movie", [](CtrlJumpTest& t) { t.movies.playing = true; }, false},
        {"action forbids a jump", [](CtrlJumpTest& t) { t.world.canJump = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        // Every field is put back to the free state, so only the case's own change differs.
        world.avatar = 0;
        world.playerFlag1 = false;
        world.avatarFlags = 0;
        world.sceneState = 1;
        world.canJump = true;
        movies.playing = false;
        ctrl.jumpTime = 0;
        ctrl.forwardHoldStart = 5;
        c.set(*this);
        ctrl.Jump();
        EXPECT_EQ(log.Count("SendMoveReport"), c.jumps ? 1u : 0u);
        // A blocked jump leaves jumpTime at 0.
        EXPECT_EQ(ctrl.jumpTime, c.jumps ? kNow + 200 : 0u);
    }
}

// Jump and fly-gallop are the player's own input: the guide robot lets go,
// and a held forward key counts from now.
TEST_F(CtrlJumpTest, JumpAndFlyGallopAreThePlayersOwnInput)
{
    // The slot-21 skill and target 5 give the fly-gallop something it can cast.
    Slot(21, 210);
    world.target = 5;
    world.inUse.insert(5);
    // A pointer-to-member loop runs the same checks for both inputs.
    for (void (SClientPlayerCtrMgr::*press)() : {&SClientPlayerCtrMgr::Jump, &SClientPlayerCtrMgr::FlyGallop}) {
        // Both throttle times are cleared so neither press is dropped.
        ctrl.jumpTime = ctrl.skillFollowTime = 0;
        ctrl.forwardHoldStart = 0;
        robot.enabled = 1;
        robot.lastInputTime = 0;
        (ctrl.*press)();
        EXPECT_EQ(robot.IsEnabled(), 0);
        EXPECT_EQ(robot.lastInputTime, kNow);
        // A hold start of 0 stays 0; a nonzero one restarts at the current time.
        EXPECT_EQ(ctrl.forwardHoldStart, 0u);

        ctrl.jumpTime = ctrl.skillFollowTime = 0;
        ctrl.forwardHoldStart = 5;
        (ctrl.*press)();
        EXPECT_EQ(ctrl.forwardHoldStart, kNow);
    }
}

// Which skill a jump casts by the avatar's situation, with what aim, and
// what a refused check leaves: some situations end the jump there, others
// go on to the plain jump. A refused check never moves the throttle time.
TEST_F(CtrlJumpTest, JumpSkillsBySituation)
{
    struct Case {
        const char* name;
        void (*set)(CtrlJumpTest&);
        uint32_t skill;
        const char* cast;  // with the forward key held and the camera at 20000
        bool pauses;       // a cast sets jumpTime
        bool plainAfterRefusal;
    } cases[] = {
        {"action kind 4 on a free point",
         [](CtrlJumpTest& t) {
             t.world.action4Free = true;
             t.Slot(9, 90);
         },
         90, "ReqCastSkill(90,-2,20000,0,1,-1)", false, false},
        {"falling and busy",
         [](CtrlJumpTest& t) {
             t.world.actionKind = 11;
             t.world.actionBusy = true;
             t.Slot(2, 20);
         },
         20, "ReqCastSkill(20,20000,1234,1,1,-1)", true, false},
        {"the jump skill", [](CtrlJumpTest& t) { t.Slot(16, 160); }, 160, "ReqCastSkill(160,20000,1234,1,1,-1)", false,
         true},
        {"a running skill's follow-up",
         [](CtrlJumpTest& t) {
             JumpSkill running;
             running.cols[150] = 20;
             t.world.skills[150] = running;
             t.world.skills[20] = JumpSkill{};
             t.world.actionKind = 3;
             t.world.runningSkill = 150;
         },
         20, "ReqCastSkill(20,20000,1234,1,1,-1)", false, true},
    };
    graphic->cameraHeading = 20000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.skills.clear();
        world.checkResults.clear();
        world.action4Free = world.actionBusy = false;
        world.actionKind = 1;
        world.runningSkill = 0;
        ctrl.Init();
        ctrl.keyMask = 4;
        c.set(*this);
        // Each case runs twice: once with the check passing (no code set), then refused with code
        // 2.
        for (bool refused : {false, true}) {
            log.Clear();
            ctrl.jumpTime = 0;
            if (refused)
                world.checkResults[c.skill] = 2;
            ctrl.Jump();
            EXPECT_EQ(log.Named("ReqCastSkill"), refused ? Calls{} : Calls{c.cast}) << "refused " << refused;
            // The check sees the aim the cast carries, with every check on.
            const std::string cast = c.cast;
            // Cuts "ReqCastSkill(" (13 characters) and the trailing ",1,-1)" (6 characters). So
            // "ReqCastSkill(90,-2,20000,0,1,-1)" leaves "90,-2,20000,0", and the check expected is
            // TryCastSkill(90,-2,20000,0,7).
            const std::string aim = cast.substr(13, cast.size() - 13 - 6);
            EXPECT_EQ(log.Named("TryCastSkill"), Calls{"TryCastSkill(" + aim + ",7)"}) << "refused " << refused;
            // Only the jump-skill and follow-up cases fall through to a plain jump after a
            // refusal; the falling-and-busy case is the only accepted cast that moves jumpTime.
            const bool plain = refused && c.plainAfterRefusal;
            EXPECT_EQ(log.Count("SendMoveReport"), plain ? 1u : 0u) << "refused " << refused;
            EXPECT_EQ(ctrl.jumpTime, (!refused && c.pauses) || plain ? kNow + 200 : 0u) << "refused " << refused;
        }
    }

    // Falling but not busy: the plain jump, not the slot-2 skill.
    log.Clear();
    ctrl.jumpTime = 0;
    world.checkResults.clear();
    // actionBusy is still false after the loop's last case, so this is falling without being busy.
    world.actionKind = 11;
    Slot(2, 20);
    ctrl.Jump();
    EXPECT_EQ(log.Count("ReqCastSkill"), 0u);
    EXPECT_EQ(log.Count("SendMoveReport"), 1u);
}

// A skill of category 32 jumps into the slot-22 skill aimed at the target.
TEST_F(CtrlJumpTest, JumpDuringACategory32SkillCastsTheSlot22SkillAtTheTarget)
{
    JumpSkill running;
    running.cates = {32};
    running.cols[150] = 151;  // not reached: the category decides
    world.skills[150] = running;
    world.skills[151] = JumpSkill{};
    world.actionKind = 3;
    world.runningSkill = 150;
    world.target = 5;
    world.inUse.insert(5);
    Slot(22, 220);
    ctrl.Jump();
    // The cast is resolved for target 5 at the avatar's position (1000,2000,30), not the target's.
    EXPECT_EQ(log.Named("ResolveCastTarget"), Calls{"ResolveCastTarget(220,5,1000,2000,30)"});
    // The target's slot: the cast request names it by its server id.
    EXPECT_EQ(log.Named("ReqCastSkill"), Calls{"ReqCastSkill(220,-1,5,0,1,77)"});
    EXPECT_EQ(log.Count("SendMoveReport"), 0u);
    EXPECT_EQ(ctrl.jumpTime, kNow + 200);

    // Not castable now: nothing at all, not even the plain jump.
    log.Clear();
    ctrl.jumpTime = 0;
    // Once the slot-22 skill cannot be cast, the jump neither casts nor falls back to a plain
    // jump, and jumpTime stays 0.
    world.skills[220].castable = false;
    ctrl.Jump();
    EXPECT_EQ(log.Count("ReqCastSkill"), 0u);
    EXPECT_EQ(log.Count("SendMoveReport"), 0u);
    EXPECT_EQ(ctrl.jumpTime, 0u);
}

// ---------------------------------------------------------------- position test

TEST_F(CtrlJumpTest, JumpPositionTestAsksTheGeometryOnlyOutsideTheNormalStart)
{
    struct ScopedStartMode {
        // Restores the previous start mode on scope exit, even when an assertion ends the test
        // early.
        explicit ScopedStartMode(int32_t mode) : before(SGetLoginStartMode()) { SSetLoginStartMode(mode); }
        ~ScopedStartMode() { SSetLoginStartMode(before); }
        int32_t before;
    };
    // The normal start asks nothing, even without geometry.
    EXPECT_TRUE(ctrl.JumpPositionTest());

    // A start mode other than the normal one, with no geometry loaded yet.
    ScopedStartMode tiny(1);
    EXPECT_FALSE(ctrl.JumpPositionTest());  // no geometry
    // Cleared before geometry for kMapId is loaded, and freed once the scope below has ended.
    SResetGeometryCache();
    {
        maplinks::ScopedMapTables tables(ctrltest::SceneMaps({5}));
        zktest::FakeGeometryLibrary lib(log);
        zktest::ScopedGeometryLibrary installedLib(&lib);
        ASSERT_TRUE(map.Geometry.Init(kMapId));
        // Paired with the Release at the end of the scope.
        map.Geometry.AddRef();

        EXPECT_TRUE(ctrl.JumpPositionTest());
        // Only the first 36 characters are compared: the avatar's position and the next three
        // arguments.
        EXPECT_EQ(log.Named("Geo::TestPoint").at(0).substr(0, 36), "Geo::TestPoint(1000,2000,30,8200,1,0");
        ctrl.Jump();
        EXPECT_EQ(log.Count("SendMoveReport"), 1u);

        // Something stands where the avatar is: no jump.
        lib.boxes.push_back(zktest::GeoBox{900, 1900, 0, 1100, 2100, 100});
        EXPECT_FALSE(ctrl.JumpPositionTest());
        // jumpTime is cleared so the 200 ms throttle cannot be what stops this jump; the count
        // stays at 1 from the earlier jump.
        ctrl.jumpTime = 0;
        ctrl.Jump();
        EXPECT_EQ(log.Count("SendMoveReport"), 1u);

        // Without a walker map the test fails even with no boxes.
        world.walker.map = nullptr;
        lib.boxes.clear();
        EXPECT_FALSE(ctrl.JumpPositionTest());
        world.walker.map = &map;
        map.Geometry.Release();
    }
    SFreeGeometryCache();
}

// ---------------------------------------------------------------- catch

TEST_F(CtrlJumpTest, CatchWhileACatchRunsLetsItGo)
{
    struct Case {
        int32_t kind;
        bool cancels;
    } cases[] = {{3, true}, {7, true}, {5, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("column 215 = " + Str(c.kind));
        log.Clear();
        JumpSkill running;
        running.cols[215] = c.kind;
        world.skills[150] = running;
        world.actionKind = 3;
        world.runningSkill = 150;
        ctrl.Catch(10, 20);
        EXPECT_EQ(log.Count("ReqCancelSkill"), c.cancels ? 1u : 0u);
        EXPECT_EQ(log.Count("IGraphic::PickScene"), c.cancels ? 0u : 1u);
    }
}

TEST_F(CtrlJumpTest, CatchPicksUnitsWithTheStyleFlag)
{
    for (int32_t style : {0, 1}) {
        log.Clear();
        // The style value reaches PickScene unchanged, as its sixth argument.
        ctrl.ctrlStyle = style;
        ctrl.Catch(10, 20);
        EXPECT_EQ(log.Named("IGraphic::PickScene"),
                  Calls{"IGraphic::PickScene('scene1',4,2,10,20," + Str(style) + ",1000,2000,30)"});
    }
    // A unit without a representation ends the catch at once.
    Slot(3, 30);
    log.Clear();
    // Handle 99 has no entry in units, so FindUnitByHandle fails.
    graphic->pick.kind = kPickUnit;
    graphic->pick.handle = 99;
    ctrl.Catch(10, 20);
    EXPECT_EQ(log.Count("FindAutoTarget"), 0u);
    EXPECT_EQ(log.Count("ReqCastSkill"), 0u);
}

TEST_F(CtrlJumpTest, CatchWithoutAnAvatarDoesNothing)
{
    world.avatar = -1;
    world.runningSkill = 150;
    ctrl.Catch(10, 20);
    EXPECT_TRUE(log.Calls().empty());
}

// The target's catch bits choose the skill: 0x100 the slot-3 skill, 0x200
// the slot-7 skill, which wins when both are set.
TEST_F(CtrlJumpTest, CatchBitsChooseTheSkill)
{
    struct Case {
        int32_t bits;
        bool slot7Set;
        uint32_t cast;  // 0: none
    } cases[] = {
        {0x100, true, 30}, {0x200, true, 70}, {0x300, true, 70}, {0, true, 0}, {0x300, false, 0}, {0x100, false, 30},
    };
    graphic->pick.kind = kPickUnit;
    graphic->pick.handle = 99;
    // Handle 99 resolves to unit kind 1, NPC 5, which is in use and stands at (1100,2100,30).
    world.units[99] = {1, 5};
    world.inUse.insert(5);
    world.npcPos[5] = SPoint3{1100, 2100, 30};
    for (const Case& c : cases) {
        SCOPED_TRACE("bits " + Str(c.bits) + (c.slot7Set ? " with" : " without") + " slot 7");
        log.Clear();
        world.skills.clear();
        // Skills and slots are rebuilt for each case, so slot 7 is empty unless the case sets it.
        ctrl.Init();
        Slot(3, 30);
        if (c.slot7Set)
            Slot(7, 70);
        // Bits 0x300 without a slot-7 skill cast nothing rather than the slot-3 skill; 0 casts
        // nothing at all.
        world.tabView[5] = c.bits;
        ctrl.Catch(10, 20);
        EXPECT_EQ(log.Named("ReqCastSkill"),
                  c.cast == 0 ? Calls{} : Calls{"ReqCastSkill(" + Str(c.cast) + ",-1,5,0,1,77)"});
        EXPECT_EQ(log.Count("FindAutoTarget"), 0u);
    }
    // The target is cast at where it stands.
    EXPECT_EQ(log.Named("ResolveCastTarget"), Calls{"ResolveCastTarget(30,5,1100,2100,30)"});
}

TEST_F(CtrlJumpTest, CatchWithoutAPickedTargetLetsTheSkillChoose)
{
    Slot(3, 30);
    Slot(7, 70);
    // Both NPCs carry bit 0x200, but only NPC 5 is in use.
    world.tabView = {{5, 0x200}, {6, 0x200}};
    world.inUse.insert(5);
    struct Case {
        int32_t autoTarget;
        bool casts;
    } cases[] = {{5, true}, {-1, false}, {6, false}};  // 6 is not in use
    for (const Case& c : cases) {
        SCOPED_TRACE("auto target " + Str(c.autoTarget));
        log.Clear();
        world.autoTarget = c.autoTarget;
        ctrl.Catch(10, 20);
        // The search uses the slot-3 skill and the avatar's facing.
        EXPECT_EQ(log.Named("FindAutoTarget"), Calls{"FindAutoTarget(30," + Str(kFacing) + ")"});
        EXPECT_EQ(log.Count("ReqCastSkill"), c.casts ? 1u : 0u);
    }
}

TEST_F(CtrlJumpTest, CatchNeedsAKnownSlotThreeSkill)
{
    graphic->pick.kind = kPickUnit;
    graphic->pick.handle = 99;
    world.units[99] = {1, 5};
    world.inUse.insert(5);
    world.tabView[5] = 0x200;
    Slot(7, 70);
    // Slot 3 is empty here, and the next call names skill 31, which the avatar lacks; neither call
    // casts despite bit 0x200 and the slot-7 skill.
    ctrl.Catch(10, 20);  // slot 3 empty
    ctrl.skillSlots[3] = 31;  // a skill the avatar does not have
    ctrl.Catch(10, 20);
    EXPECT_EQ(log.Count("ReqCastSkill"), 0u);
}

// ---------------------------------------------------------------- fly-gallop

TEST_F(CtrlJumpTest, FlyGallopThatPassesSwitchesToDirectControl)
{
    Slot(21, 210);
    world.target = 5;
    world.inUse.insert(5);
    ctrl.FlyGallop();
    // The check runs for target NPC 5 with every check set (7).
    EXPECT_EQ(log.Named("TryCastSkill"), Calls{"TryCastSkill(210,-1,5,0,7)"});
    EXPECT_EQ(log.Named("ReqCastSkill"), Calls{"ReqCastSkill(210,-1,5,0,1,77)"});
    // Success sets the follow time 100 ms ahead and switches the control style to 1, which raises
    // OnCtrlStyleChg.
    EXPECT_EQ(ctrl.skillFollowTime, kNow + 100);
    EXPECT_EQ(ctrl.GetCtrlStyle(), 1);
    EXPECT_EQ(Events(), "OnCtrlStyleChg();");

    // Again within 100 ms: ignored.
    log.Clear();
    // The style goes back to 0. At kNow+100 the follow time has not passed, so the press is
    // dropped; at kNow+101 it goes through.
    ctrl.SetCtrlStyle(0);
    plat::AdvanceTestClock(100);
    ctrl.FlyGallop();
    EXPECT_EQ(log.Count("TryCastSkill"), 0u);
    plat::AdvanceTestClock(1);
    ctrl.FlyGallop();
    EXPECT_EQ(log.Count("ReqCastSkill"), 1u);
}

TEST_F(CtrlJumpTest, AFailedFlyGallopShowsWhyAndKeepsTheStyle)
{
    Slot(21, 210);
    world.target = 5;
    world.inUse.insert(5);
    // Code 10 reaches ShowSkillResult, and nothing else changes.
    world.checkResults[210] = 10;
    ctrl.FlyGallop();
    EXPECT_EQ(log.Named("ShowSkillResult"), Calls{"ShowSkillResult(10)"});
    EXPECT_EQ(log.Count("ReqCastSkill"), 0u);
    EXPECT_EQ(ctrl.skillFollowTime, 0u);
    EXPECT_EQ(ctrl.GetCtrlStyle(), 0);

    // No target to aim at: the cast parameters fail and nothing is checked.
    log.Clear();
    // Target -1 makes ResolveCastTarget return 6, so TryCastSkill is never reached.
    world.target = -1;
    ctrl.FlyGallop();
    EXPECT_EQ(log.Count("TryCastSkill"), 0u);

    // Not castable now, or no skill in the slot: nothing is asked.
    log.Clear();
    world.target = 5;
    // Both presses below stop before ResolveCastTarget.
    world.skills[210].castable = false;
    ctrl.FlyGallop();
    ctrl.skillSlots[21] = 0;
    ctrl.FlyGallop();
    EXPECT_EQ(log.Count("ResolveCastTarget"), 0u);
}

// ---------------------------------------------------------------- directional follow-up

TEST_F(CtrlJumpTest, DirectionalFollowUpCastsTheRunningSkillsForwardOrBackSkill)
{
    JumpSkill running;
    // The running skill 150 names follow-ups through columns 232 and 233.
    running.cols[232] = 301;
    running.cols[233] = 302;
    // The ground pick (1200,2200,30) is the aim, with NPC -1.
    graphic->pick.kind = kPickGround;
    graphic->pick.x = 1200;
    graphic->pick.y = 2200;
    graphic->pick.z = 30;
    struct Case {
        int32_t code;
        uint32_t runningSkill;
        uint32_t followUp;  // 0: none
        bool castable;
    } cases[] = {
        {0, 150, 301, true}, {1, 150, 302, true}, {2, 150, 0, true}, {-1, 150, 0, true},
        {0, 0, 0, true},     // no running skill
        {0, 150, 0, false},  // the follow-up cannot be cast now
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + Str(c.code) + " running " + Str(c.runningSkill));
        log.Clear();
        world.skills = {{150, running}, {301, JumpSkill{}}, {302, JumpSkill{}}};
        world.skills[301].castable = world.skills[302].castable = c.castable;
        world.runningSkill = c.runningSkill;
        // Action kind 3 marks a running skill; kind 1 is used when none runs.
        world.actionKind = c.runningSkill != 0 ? 3 : 1;
        // Cleared so the follow-time throttle does not block the call.
        ctrl.skillFollowTime = 0;
        // The call returns 1 when a follow-up is cast and 0 otherwise.
        EXPECT_EQ(ctrl.DirectionalFollowUp(c.code), c.followUp != 0 ? 1 : 0);
        const Calls resolved = log.Named("ResolveCastTarget");
        if (c.followUp == 0)
            EXPECT_TRUE(resolved.empty());
        else
            EXPECT_EQ(resolved, Calls{"ResolveCastTarget(" + Str(c.followUp) + ",-1,1200,2200,30)"});
    }
    // A follow-up the avatar does not have is not cast.
    world.skills.erase(301);
    world.runningSkill = 150;
    // The column still names 301, but the avatar lacks it, so nothing is cast.
    EXPECT_EQ(ctrl.DirectionalFollowUp(0), 0);
}

// ---------------------------------------------------------------- events

TEST_F(CtrlJumpTest, EventRaisersCallTheirScriptFunctions)
{
    ctrl.OnJump(7);
    // The recording script passes -1 through tostring, so it appears as "-1".
    ctrl.OnJump(-1);
    EXPECT_EQ(Events(), "OnJump(7);OnJump(-1);");
}

} // namespace
