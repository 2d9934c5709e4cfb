// Mouse input on the scene: clicks that walk, turn, auto-path or use, the
// held button that follows the pointer, hover cursor codes and targets, the
// right button on players, ground-object focus and pick-up, the screen
// point the scripts give, and the GM tools line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/logic/control/ctrl_mouse_fixture.h"

namespace {

using mousetest::MouseTest;
using mousetest::MouseWorld;

// Table-driven tests push the scene controller through mouse events in a fixed order: reset with
// Init, clear the call log, set up the world (avatar, placed NPCs, skills, flags), queue the next
// scene-pick result with LayPick or LayNpc, then call a mouse entry point at kSx, kSy. Results
// come from the controller's fields, from the log of library calls (Named gives the recorded
// texts, Count their number) and from Events, which returns the script events raised since it was
// last read and then empties. Advance moves the fixture clock, so time-gated steps can be placed
// exactly on either side of a threshold. The first entry point called here, LClickScreen, always
// receives the point 320, 240, and that point reappears in every expected PickScene text.
constexpr int32_t kSx = 320;
constexpr int32_t kSy = 240;

// Shifts a point on x and y and keeps z. The avatar's spot kHere sits at x and y 1000, so
// Offset(kHere, 500, 500) is the 1500,1500 that the NPC click expects in CmdMoveTo.
SPoint3 Offset(const SPoint3& p, int32_t dx, int32_t dy = 0) { return SPoint3{p.x + dx, p.y + dy, p.z}; }

// ---------------------------------------------------------------- left click

TEST_F(MouseTest, LeftClickOnTheGroundInClickToMove)
{
    // Each row gives a click offset from the avatar, the press flag, the held keys and the move
    // rules, and then the four outcomes: whether the avatar turns, walks, auto-paths, and whether
    // the pending command is cleared.
    struct Case {
        const char* name;
        int32_t dx, dy;
        int32_t down;
        uint32_t keyMask;
        bool blocked;      // the straight way ends far from the point
        // Copied into world.blocksMove; 0 stands for a current action that allows no movement.
        int32_t blocksMove;
        bool turns, walks, autoPaths, commandCleared;
    };
    // The distance limits are on squared length: 32 units (1,024) does nothing, 32,1 (1,024 + 1 =
    // 1,025) only turns, 100 (10,000) still only turns, and 101 (10,201) walks. A held key mask of
    // 4 leaves the pending command in place, unlike every other row.
    const Case cases[] = {
        {"100 units (squared 10,000) only turns", 100, 0, 1, 0, false, 1, true, false, false, true},
        {"101 units walks", 101, 0, 1, 0, false, 1, true, true, false, true},
        {"101 units on a release walks too", 0, 101, 0, 0, false, 1, true, true, false, true},
        {"blocked way auto-paths", 3000, 0, 1, 0, true, 1, false, false, true, true},
        {"an action that lets no move stops", 3000, 0, 1, 0, false, 0, false, false, false, true},
        {"squared 1,024 does nothing", 32, 0, 1, 0, false, 1, false, false, false, true},
        {"squared 1,025 turns", 32, 1, 1, 0, false, 1, true, false, false, true},
        {"a held movement key ignores the click", 3000, 0, 1, 4, false, 1, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Init, the log reset and the preset follow command run before each row, so a row never
        // sees the marker, auto-path or command left by the row before it.
        ctrl.Init();
        log.Clear();
        ctrl.keyMask = c.keyMask;
        ctrl.cmdMode = kCmdFollowNpc;
        ctrl.cmdTarget = 9;
        world.blocksMove = c.blocksMove;
        // Blocked rows make the straight move return its start point, so the way ends far from the
        // click and the controller must auto-path to reach it.
        lib.geometry.move = [&](const SPoint3& from, const SPoint3& to) { return c.blocked ? from : to; };
        const SPoint3 point = Offset(kHere, c.dx, c.dy);
        // A ground pick at the offset point becomes the result of the next PickScene the
        // controller makes.
        LayPick(kPickGround, point);

        ctrl.LClickScreen(kSx, kSy, c.down);

        // Whatever the row, exactly one pick is made. In click-to-move its sixth argument is 2,
        // and it carries the avatar's point 1000,1000,0.
        EXPECT_EQ(log.Named("PickScene"),
                  std::vector<std::string>{"PickScene('scene1',4,2,320,240,2,1000,1000,0)"});
        // Every row that reaches the pick leaves the "LKD" send pending, including the rows that
        // do nothing else.
        EXPECT_EQ(ctrl.sendLkdPending, 1);
        EXPECT_EQ(log.Count("FacePoint") != 0, c.turns);
        if (c.turns) {
            EXPECT_EQ(log.Named("FacePoint")[0],
                      "FacePoint(" + std::to_string(point.x) + "," + std::to_string(point.y) + ",0,0)");
        }
        EXPECT_EQ(log.Count("CmdMoveTo") != 0, c.walks);
        if (c.walks) {
            EXPECT_EQ(log.Named("CmdMoveTo")[0].rfind("CmdMoveTo(" + std::to_string(point.x) + "," +
                                                          std::to_string(point.y) + ",0,",
                                                      0),
                      0u);
        }
        // The marker goes where the avatar walks or runs to, restarted on a
        // release.
        EXPECT_EQ(ctrl.markerPos == point, c.walks || c.autoPaths);
        if (c.walks || c.autoPaths) {
            EXPECT_EQ(log.Count("CreateSceneEffect") + log.Count("SetObjectPosition"), 1u);
        }
        EXPECT_EQ(ctrl.autoPathing, c.autoPaths ? 1 : 0);
        if (c.autoPaths) {
            EXPECT_EQ(ctrl.targetMapId, kMapId);
            EXPECT_EQ(ctrl.target, point);
            EXPECT_EQ(ctrl.autoRunKind, kAutoRunPoint);
        }
        // A plain left click on the ground ends the follow-NPC command set up above; only the
        // held-key row keeps it.
        EXPECT_EQ(ctrl.cmdMode == 0 && ctrl.cmdTarget == 0, c.commandCleared);
    }
}

// A left click on an NPC clears the pending pickup command whatever the relation. Only none, same,
// friendly and hostile relations walk to the NPC, and any held key stops the walk.
TEST_F(MouseTest, LeftClickOnAnNpcInClickToMove)
{
    struct Case {
        const char* name;
        int32_t relation;
        uint32_t keyMask;
        bool walks;
    };
    // Relations are single bits (1, 2, 4, 8, 16). Bit 32 is not one of the known values and
    // behaves like interactive here: no walk.
    const Case cases[] = {
        {"none", 1, 0, true},         {"same", 2, 0, true},    {"friendly", 4, 0, true},
        {"hostile", 8, 0, true},      {"interactive", 16, 0, false}, {"unknown relation", 32, 0, false},
        {"hostile with a key held", 8, 1, false},
    };
    const SPoint3 npcAt = Offset(kHere, 500, 500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctrl.Init();
        log.Clear();
        ctrl.keyMask = c.keyMask;
        ctrl.cmdMode = kCmdPickup;
        // Place puts unit 3 at the given point with the given relation, and LayNpc makes it the
        // next pick result.
        world.Place(3, npcAt, c.relation);
        LayNpc(3);

        ctrl.LClickScreen(kSx, kSy, 1);

        // Any NPC unit ends the pending command.
        EXPECT_EQ(ctrl.cmdMode, 0);
        EXPECT_EQ(log.Count("CmdMoveTo"), c.walks ? 1u : 0u);
        if (c.walks) {
            EXPECT_EQ(log.Named("CmdMoveTo")[0].rfind("CmdMoveTo(1500,1500,0,", 0), 0u);
        }
        EXPECT_EQ(ctrl.markerPos == npcAt, c.walks);
    }

    // A handle without a unit changes nothing.
    ctrl.Init();
    log.Clear();
    ctrl.cmdMode = kCmdPickup;
    // Handle 999 belongs to no unit, so the click finds nothing to act on and the pickup command
    // survives.
    LayPick(kPickUnit, npcAt, 999);
    ctrl.LClickScreen(kSx, kSy, 1);
    EXPECT_EQ(ctrl.cmdMode, kCmdPickup);
    EXPECT_FALSE(Walked());
}

// A left click on an NPC's head plate raises OnPlayerHeadClicked with the NPC and the pick's x and
// y (11, 22). The z of 33 is not passed on, and the click never walks.
TEST_F(MouseTest, LeftClickOnAHeadPlateTellsTheScripts)
{
    world.Place(3, Offset(kHere, 200), 8);
    // HandleOf maps a unit index to the handle the pick reports, which ties the plate to NPC 3.
    LayPick(kPickHeadPlate, SPoint3{11, 22, 33}, MouseWorld::HandleOf(3));
    ctrl.LClickScreen(kSx, kSy, 1);
    EXPECT_EQ(Events(), "OnPlayerHeadClicked(SNpc,11,22);");
    EXPECT_FALSE(Walked());

    // A plate of no NPC raises nothing.
    LayPick(kPickHeadPlate, SPoint3{11, 22, 33}, 999);
    // The same plate kind with handle 999 matches no NPC, so no event is raised.
    ctrl.LClickScreen(kSx, kSy, 1);
    EXPECT_EQ(Events(), "");
}

// Each guard is switched on alone and then restored, so every check measures a single early exit.
// The order of exits is: pushed camera, missing avatar, movie, missing map, empty scene name.
TEST_F(MouseTest, LeftClickIsIgnoredAtTheRightPlaces)
{
    // A ground point 3000 units away would walk if any guard let the click through.
    LayPick(kPickGround, Offset(kHere, 3000));

    // A pushed camera ignores even the hold.
    ctrl.cameraPushed = 1;
    ctrl.LClickScreen(kSx, kSy, 1);
    // With the camera pushed, even the hold start stays 0, and no "LKD" is pending.
    EXPECT_EQ(ctrl.leftHoldStart, 0u);
    EXPECT_EQ(ctrl.sendLkdPending, 0);
    ctrl.cameraPushed = 0;

    // Without an avatar the hold starts, nothing else.
    world.avatar = -1;
    ctrl.LClickScreen(kSx, kSy, 1);
    // Without an avatar the hold still starts at the click time kNow, but nothing is sent.
    EXPECT_EQ(ctrl.leftHoldStart, kNow);
    EXPECT_EQ(ctrl.sendLkdPending, 0);
    world.avatar = 0;

    // In a movie the click only marks the pending "LKD".
    movies.playing = true;
    // During a movie the click stops before any pick, but "LKD" is still pending.
    ctrl.LClickScreen(kSx, kSy, 1);
    EXPECT_EQ(ctrl.sendLkdPending, 1);
    EXPECT_EQ(log.Count("PickScene"), 0u);
    movies.playing = false;

    // Without the avatar's map nothing is picked.
    world.walker.map = nullptr;
    // The map pointer is restored right after the check, because later steps need it to reach the
    // scene-name test.
    ctrl.LClickScreen(kSx, kSy, 1);
    EXPECT_EQ(log.Count("PickScene"), 0u);
    world.walker.map = &map;

    // No scene, no pick: nothing happens.
    world.sceneName.clear();
    // Only the empty scene name is left to stop the click, and it blocks the pick, the walk and
    // auto-pathing alike.
    ctrl.LClickScreen(kSx, kSy, 1);
    EXPECT_EQ(log.Count("PickScene"), 0u);
    EXPECT_FALSE(Walked());
    EXPECT_EQ(ctrl.autoPathing, 0);
}

// ---------------------------------------------------------------- direct control

TEST_F(MouseTest, DirectControlCastsTheSlotSkillAtThePoint)
{
    // Direct control (ctrlStyle 1) turns clicks into casts of the skill in a slot. Slot 5 is for
    // the left button, 13 in the air, 14 during a special action, 6 for the right button and 17
    // for the right button in the air.
    enum Button { kLeft, kRight };
    struct Case {
        const char* name;
        Button button;
        int32_t pickKind;
        bool inAir;
        int32_t actionParam;
        uint32_t cast;  // 0: none
        const char* events;
    };
    // Each slot holds a different skill id, so the id in ReqCastSkill shows which slot was chosen.
    constexpr uint32_t kSlot5 = 21, kSlot13 = 22, kSlot14 = 23, kSlot6 = 24, kSlot17 = 25, kTargetSkill = 26;
    const Case cases[] = {
        {"left on the ground: slot 5", kLeft, kPickGround, false, 0, kSlot5, "LAttack();"},
        {"left in the air: slot 13", kLeft, kPickGround, true, 0, kSlot13, "LAttack();"},
        {"left in a special action: slot 14", kLeft, kPickGround, false, 3, kSlot14, "LAttack();"},
        {"left, both: the special action wins", kLeft, kPickGround, true, 3, kSlot14, "LAttack();"},
        {"left on nothing: slot 5", kLeft, kPickNothing, false, 0, kTargetSkill, "LAttack();"},
        {"left on a head plate: no cast", kLeft, kPickHeadPlate, false, 0, 0, ""},
        {"right on the ground: slot 6", kRight, kPickGround, false, 0, kSlot6, "RAttack();"},
        {"right on nothing: slot 6", kRight, kPickNothing, false, 0, kTargetSkill, "RAttack();"},
        {"right in the air: slot 17", kRight, kPickGround, true, 0, kSlot17, "JumpCast();RAttack();"},
        {"right on a head plate: no cast", kRight, kPickHeadPlate, false, 0, 0, ""},
    };
    // The slot skills get style 3 and kTargetSkill gets style 0. On nothing, slots 5 and 6 hold
    // the style-0 skill, and it is the one expected to cast.
    for (uint32_t skill : {kSlot5, kSlot13, kSlot14, kSlot6, kSlot17})
        world.AddSkill(skill, {{"skill_attr_style", 3}});
    world.AddSkill(kTargetSkill, {{"skill_attr_style", 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctrl.Init();
        ctrl.ctrlStyle = 1;
        // Nothing under the pointer takes a skill aimed at the target.
        const bool onNothing = c.pickKind == kPickNothing;
        // For every pick kind except nothing, slots 5 and 6 hold their own skills.
        ctrl.skillSlots[5] = onNothing ? kTargetSkill : kSlot5;
        ctrl.skillSlots[13] = kSlot13;
        ctrl.skillSlots[14] = kSlot14;
        ctrl.skillSlots[6] = onNothing ? kTargetSkill : kSlot6;
        ctrl.skillSlots[17] = kSlot17;
        ctrl.cmdMode = kCmdFollowNpc;
        // The air row and the special-action row (param 3) can both be set; the "both" row shows
        // that slot 14 still wins.
        world.castingOrAction11 = c.inAir;
        world.actionStateParam = c.actionParam;
        LayPick(c.pickKind, Offset(kHere, 400));
        log.Clear();
        if (c.button == kLeft)
            ctrl.LClickScreen(kSx, kSy, 1);
        else
            EXPECT_EQ(ctrl.RClickScreen(kSx, kSy, 0), 0);

        // At most one cast per click. A head-plate pick casts nothing and raises no attack event.
        const std::vector<std::string> casts = log.Named("ReqCastSkill");
        ASSERT_EQ(casts.size(), c.cast != 0 ? 1u : 0u);
        if (c.cast != 0) {
            EXPECT_EQ(casts[0].rfind("ReqCastSkill(" + std::to_string(c.cast) + ",", 0), 0u);
        }
        // The first pick is the click's own, with the direct-control flag.
        EXPECT_EQ(log.Named("PickScene")[0], std::string("PickScene('scene1',") + (c.button == kLeft ? "4,2" : "7,0") +
                                                 ",320,240,1,1000,1000,0)");
        EXPECT_EQ(Events(), c.events);
        EXPECT_FALSE(Walked());
        // A left click on the ground or on nothing ends the pending command.
        EXPECT_EQ(ctrl.cmdMode == 0, c.button == kLeft && c.pickKind != kPickHeadPlate);
    }
}

// A unit under the pointer in direct control: interactive NPCs take no cast from either button. A
// player takes the right-button cast only on a flagged click, or on a plain click while the avatar
// is fighting.
TEST_F(MouseTest, DirectControlOnUnits)
{
    constexpr uint32_t kLeftSkill = 21, kRightSkill = 24;
    world.AddSkill(kLeftSkill, {{"skill_attr_style", 0}});
    world.AddSkill(kRightSkill, {{"skill_attr_style", 0}});
    struct Case {
        const char* name;
        int32_t relation;
        bool player;
        int32_t flag;
        bool fighting;
        bool leftCasts, rightCasts;
    };
    const Case cases[] = {
        {"friendly NPC", 4, false, 1, false, true, true},
        {"hostile NPC", 8, false, 1, false, true, true},
        {"interactive NPC", 16, false, 1, false, false, false},
        {"a player", 4, true, 1, false, true, false},
        {"a player, plain click in a fight", 8, true, 0, true, true, true},
        {"a player, plain click out of a fight", 8, true, 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctrl.Init();
        ctrl.ctrlStyle = 1;
        ctrl.skillSlots[5] = kLeftSkill;
        ctrl.skillSlots[6] = kRightSkill;
        world.Place(3, Offset(kHere, 300), c.relation);
        world.playerAvatars.clear();
        if (c.player)
            world.playerAvatars.insert(3);
        // Bit 0x4 in the avatar's NPC flags (index 0) marks it as fighting.
        world.npcFlags[0] = c.fighting ? 0x4 : 0;
        LayNpc(3);
        log.Clear();
        ctrl.LClickScreen(kSx, kSy, 1);
        EXPECT_EQ(log.Count("ReqCastSkill"), c.leftCasts ? 1u : 0u);
        // skillFollowTime is zeroed between the two clicks, so the right click starts from the
        // same state as the left one.
        ctrl.skillFollowTime = 0;
        log.Clear();
        // The third argument is the click flag. The player rows differ only in this flag and in
        // the fight bit.
        ctrl.RClickScreen(kSx, kSy, c.flag);
        EXPECT_EQ(log.Count("ReqCastSkill"), c.rightCasts ? 1u : 0u);
    }
}

// ---------------------------------------------------------------- the held button

TEST_F(MouseTest, HeldButtonFollowsThePointerFrom3001Ms)
{
    // The move lets every straight path through, so each follow step that walks logs a CmdMoveTo.
    lib.geometry.move = [](const SPoint3&, const SPoint3& to) { return to; };
    // SetScreenPos sets the pointer that the follow step picks at (300, 400). That is not the
    // click point 320, 240.
    SetScreenPos(300, 400);
    LayPick(kPickNothing);
    ctrl.LClickScreen(kSx, kSy, 1);
    EXPECT_EQ(ctrl.leftHoldStart, kNow);
    LayPick(kPickGround, Offset(kHere, 600));
    log.Clear();

    // At exactly 3000 ms after the press the step does nothing, not even a pick. One more
    // millisecond starts the follow.
    Advance(3000);
    ctrl.MouseFollowStep();
    EXPECT_EQ(ctrl.mouseFollow, 0);
    EXPECT_EQ(log.Count("PickScene"), 0u);

    Advance(1);
    ctrl.MouseFollowStep();
    EXPECT_EQ(ctrl.mouseFollow, 1);
    // The follow picks at the pointer, not at the click point, with 15,0 in place of the click's
    // 4,2.
    EXPECT_EQ(log.Named("PickScene"), std::vector<std::string>{"PickScene('scene1',15,0,300,400,2,1000,1000,0)"});
    EXPECT_EQ(log.Count("CmdMoveTo"), 1u);
    // The follow's marker is the one that keeps going.
    EXPECT_EQ(ctrl.markerPos, Offset(kHere, 600));
    // The marker shows at the walk target 1000 + 600 = 1600 on x.
    EXPECT_EQ(log.Named("CreateSceneEffect"), std::vector<std::string>{"CreateSceneEffect('keep-target',1600,1000,0)"});

    // Every slow step follows again; a point within 100 units does not walk.
    Advance(100);
    // After another 100 ms the step walks again to the same 600-unit point.
    ctrl.MouseFollowStep();
    EXPECT_EQ(log.Count("CmdMoveTo"), 2u);
    // A ground point 100 units away is within the no-walk distance, so the count stays at 2.
    LayPick(kPickGround, Offset(kHere, 100));
    ctrl.MouseFollowStep();
    EXPECT_EQ(log.Count("CmdMoveTo"), 2u);
    // A pick of nothing gives no walk target, even at 600 units.
    LayPick(kPickNothing, Offset(kHere, 600));
    ctrl.MouseFollowStep();
    EXPECT_EQ(log.Count("CmdMoveTo"), 2u);

    // A further press keeps the follow; a call without the press ends it,
    // the release ends the hold.
    LayPick(kPickNothing);
    // A press with flag 1 keeps the follow. A call with flag 0 ends it, while the hold itself
    // lasts until LReleaseScreen.
    ctrl.LClickScreen(kSx, kSy, 1);
    EXPECT_EQ(ctrl.mouseFollow, 1);
    ctrl.LClickScreen(kSx, kSy, 0);
    EXPECT_EQ(ctrl.mouseFollow, 0);
    ctrl.LReleaseScreen();
    EXPECT_EQ(ctrl.leftHoldStart, 0u);
    // Once the hold is released, even 5000 ms later the step makes no pick.
    Advance(5000);
    log.Clear();
    ctrl.MouseFollowStep();
    EXPECT_EQ(log.Count("PickScene"), 0u);

    // Direct control never follows.
    ctrl.ctrlStyle = 1;
    // The hold is set straight on the field to show that ctrlStyle 1 alone keeps the follow off.
    ctrl.leftHoldStart = kNow;
    ctrl.MouseFollowStep();
    EXPECT_EQ(ctrl.mouseFollow, 0);
}

// LReleaseScreen always clears the hold. It cancels the running skill only when that skill's cast
// type is 1, with actionKind set to 3.
TEST_F(MouseTest, ReleaseEndsTheHoldAndAHeldSkill)
{
    constexpr uint32_t kHeld = 41, kPlain = 42;
    world.AddSkill(kHeld, {{"skill_attr_casttype", 1}});
    world.AddSkill(kPlain, {{"skill_attr_casttype", 0}});
    world.actionKind = 3;
    for (uint32_t running : {kHeld, kPlain}) {
        SCOPED_TRACE(running);
        log.Clear();
        ctrl.leftHoldStart = kNow;
        world.runningSkill = running;
        ctrl.LReleaseScreen();
        EXPECT_EQ(ctrl.leftHoldStart, 0u);
        EXPECT_EQ(log.Count("ReqCancelSkill"), running == kHeld ? 1u : 0u);
    }
}

// ---------------------------------------------------------------- hover

TEST_F(MouseTest, HoverCursorCodes)
{
    // Each row sets the NPC's relation, function bits, state bits, whether it is a player, the
    // control style and its distance, and gives the code HoverState returns.
    struct Case {
        const char* name;
        int32_t relation;
        uint32_t function;
        uint32_t stateFlags;
        bool player;
        int32_t style;
        int32_t distance;
        int32_t code;
    };
    // For interactive NPCs, function 0x400 goes by state bit 0x4 (busy 1, idle 0) and wins over
    // 0x800 talk (1). Bit 0x80 gives 4, and the plain case gives 2. In direct control an
    // interactive NPC at 800 or more gives 0, while 799 still gives 2.
    const Case cases[] = {
        {"same", 2, 0, 0, false, 0, 300, 0},
        {"hostile out of reach", 8, 0, 0, false, 0, 300, 0},
        {"interactive, plain", 16, 0, 0, false, 0, 300, 2},
        {"interactive, stateful, idle", 16, 0x400, 0, false, 0, 300, 0},
        {"interactive, stateful, busy", 16, 0x400, 0x4, false, 0, 300, 1},
        {"interactive, stateful beats talk", 16, 0xC00, 0, false, 0, 300, 0},
        {"interactive, talk", 16, 0x800, 0, false, 0, 300, 1},
        {"interactive, pick", 16, 0x80, 0, false, 0, 300, 4},
        {"interactive, direct control at 799", 16, 0, 0, false, 1, 799, 2},
        {"interactive, direct control at 800", 16, 0, 0, false, 1, 800, 0},
        {"interactive, click-to-move at 800", 16, 0, 0, false, 0, 800, 2},
        {"friendly player", 4, 0, 0, true, 0, 300, 5},
        {"friendly NPC", 4, 0, 0, false, 0, 300, 0},
        {"none", 1, 0, 0, false, 0, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        // The target is reset to -1 each row, so the check below proves the hover set it again.
        world.targetNpc = -1;
        ctrl.ctrlStyle = c.style;
        world.Place(3, Offset(kHere, c.distance), c.relation);
        world.functions[3] = c.function;
        world.stateFlags[3] = c.stateFlags;
        world.playerAvatars.clear();
        if (c.player)
            world.playerAvatars.insert(3);
        LayNpc(3);

        EXPECT_EQ(ctrl.HoverState(kSx, kSy), c.code);
        // Every NPC in a map under the pointer becomes the target.
        EXPECT_EQ(world.targetNpc, 3);
        // Hover picks with 4,11, and its sixth argument follows the style: 1 in direct control, 2
        // otherwise.
        EXPECT_EQ(log.Named("PickScene")[0],
                  "PickScene('scene1',4,11,320,240," + std::to_string(c.style == 1 ? 1 : 2) + ",1000,1000,0)");
        // A pick of a unit raises the head-hover event with nil and the point; x is 1000 plus the
        // row's distance.
        EXPECT_EQ(Events(), "OnPlayerHeadHover(nil," + std::to_string(kHere.x + c.distance) + ",1000);");
    }
}

// Hovering a hostile NPC asks TestHitTarget with the selected slot-5 skill, or with the running
// skill's column-217 skill, and returns 3 on a hit.
TEST_F(MouseTest, HoverOnAHostileNpcAsksTheSelectedSkill)
{
    constexpr uint32_t kSelected = 31, kRunning = 32, kStandIn = 33;
    world.Place(3, Offset(kHere, 300), 8);
    LayNpc(3);
    world.AddSkill(kSelected);
    world.AddSkill(kStandIn);
    ctrl.skillSlots[5] = kSelected;
    struct Case {
        const char* name;
        bool hits;
        int32_t standIn;    // column 217 of the running skill; 0: none
        int32_t resolve;    // the target resolution's code
        uint32_t tested;    // the skill the hit test gets; 0: none
        int32_t code;
    };
    // resolve 5 stops before the hit test. A column value of 4001 falls back to the selected
    // skill, while 4000, a skill the avatar lacks, asks nothing and returns 0.
    const Case cases[] = {
        {"in reach", true, 0, 0, kSelected, 3},
        {"out of reach", false, 0, 0, kSelected, 0},
        {"no cast parameters", true, 0, 5, 0, 0},
        {"a running skill's stand-in", true, static_cast<int32_t>(kStandIn), 0, kStandIn, 3},
        {"a stand-in beyond the skill ids", true, 4001, 0, kSelected, 3},
        {"a stand-in the avatar does not have", true, 4000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        world.hits = c.hits;
        world.resolveCode = c.resolve;
        // The column is read only when actionKind is 3 and a skill is running; rows with no column
        // value clear both.
        world.actionKind = c.standIn != 0 ? 3 : 0;
        world.runningSkill = c.standIn != 0 ? kRunning : 0;
        world.skillCols[{kRunning, 217}] = c.standIn;
        EXPECT_EQ(ctrl.HoverState(kSx, kSy), c.code);
        EXPECT_EQ(world.targetNpc, 3);
        const std::vector<std::string> tests = log.Named("TestHitTarget");
        ASSERT_EQ(tests.size(), c.tested != 0 ? 1u : 0u);
        if (c.tested != 0) {
            EXPECT_EQ(tests[0], "TestHitTarget(" + std::to_string(c.tested) + ",3)");
        }
    }
    // Nothing selected: no code, no question.
    log.Clear();
    // With no running skill and slot 5 empty there is no skill to test, so the code is 0.
    world.runningSkill = 0;
    ctrl.skillSlots[5] = 0;
    EXPECT_EQ(ctrl.HoverState(kSx, kSy), 0);
    EXPECT_EQ(log.Count("TestHitTarget"), 0u);
}

// Only an NPC unit in a map becomes the hover target. Other picks either leave the earlier target
// (5) alone or clear it to -1, and all of them still raise the head-hover event.
TEST_F(MouseTest, HoverTargetsOnlyNpcsInAMap)
{
    world.Place(3, Offset(kHere, 300), 8);
    // Handles 7 and 8 are units of kind 2 and kind 3. Kind 2 keeps the earlier target, kind 3
    // clears it.
    world.units[7] = {2, -1};
    world.units[8] = {3, -1};
    struct Case {
        const char* name;
        int32_t kind;
        uint32_t handle;
        int32_t npcMap;
        int32_t targetAfter;  // -2: unchanged
        std::string event;
    };
    const Case cases[] = {
        {"an NPC out of any map", kPickUnit, MouseWorld::HandleOf(3), 0, -2, "OnPlayerHeadHover(nil,1300,1000);"},
        {"a handle without a unit", kPickUnit, 999, 1, -2, "OnPlayerHeadHover(nil,1300,1000);"},
        {"a unit of kind 2", kPickUnit, 7, 1, -2, "OnPlayerHeadHover(nil,1300,1000);"},
        {"a unit of another kind", kPickUnit, 8, 1, -1, "OnPlayerHeadHover(nil,1300,1000);"},
        {"the ground", kPickGround, 0, 1, -1, "OnPlayerHeadHover(nil,1300,1000);"},
        {"a head plate", kPickHeadPlate, MouseWorld::HandleOf(3), 1, -1, "OnPlayerHeadHover(SNpc,1300,1000);"},
        {"nothing", kPickNothing, 0, 1, -1, "OnPlayerHeadHover(nil,1300,1000);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.targetNpc = 5;
        // A map id of 0 means the NPC is in no map, so the target stays 5.
        world.mapIds[3] = c.npcMap;
        LayPick(c.kind, Offset(kHere, 300), c.handle);
        EXPECT_EQ(ctrl.HoverState(kSx, kSy), 0);
        EXPECT_EQ(world.targetNpc, c.targetAfter == -2 ? 5 : c.targetAfter);
        EXPECT_EQ(Events(), c.event);
    }

    // Without an avatar, hover returns 0 before raising any event.
    world.avatar = -1;
    EXPECT_EQ(ctrl.HoverState(kSx, kSy), 0);
    EXPECT_EQ(Events(), "");
}

// ---------------------------------------------------------------- right button

TEST_F(MouseTest, RightReleaseClicksOtherPlayersOnly)
{
    // A right release raises PlayerClicked only for another player's avatar. A plain release while
    // the avatar fights does not, and a flagged one still does.
    struct Case {
        const char* name;
        bool player;
        bool self;
        int32_t flag;
        bool fighting;
        bool raised;
    };
    const Case cases[] = {
        {"a player", true, false, 1, false, true},
        {"a player, plain release", true, false, 0, false, true},
        {"a player, plain release in a fight", true, false, 0, true, false},
        {"a player, flagged release in a fight", true, false, 1, true, true},
        {"an NPC", false, false, 1, false, false},
        {"the own avatar", true, true, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        world.Place(3, Offset(kHere, 300), 4);
        // The avatar is always counted as a player, so the self row differs only in the picked
        // unit.
        world.playerAvatars = {0};
        if (c.player)
            world.playerAvatars.insert(3);
        world.npcFlags[0] = c.fighting ? 0x4 : 0;
        LayNpc(c.self ? 0 : 3);
        // The handle of unit 0 is added as a kind-1 unit, so the pick resolves to the avatar
        // itself.
        if (c.self)
            world.units[MouseWorld::HandleOf(0)] = {1, 0};

        ctrl.RReleaseScreen(kSx, kSy, c.flag);

        // The cancelable statuses go first, whatever was picked.
        EXPECT_EQ(log.Calls()[0], "ReqRmvCancelableStatus()");
        EXPECT_EQ(log.Named("PickScene"), std::vector<std::string>{"PickScene('scene1',7,0,320,240,2,1000,1000,0)"});
        EXPECT_EQ(Events(), c.raised ? "PlayerClicked(SNpc);" : "");
    }

    // Without an avatar nothing is asked.
    log.Clear();
    // Without an avatar the release returns before the status request.
    world.avatar = -1;
    ctrl.RReleaseScreen(kSx, kSy, 1);
    EXPECT_EQ(log.Count("ReqRmvCancelableStatus"), 0u);
}

// In click-to-move a right click makes no pick and keeps autoRun at 1. In the air it raises
// JumpCast, and in direct control it picks with 7,0 and style flag 1.
TEST_F(MouseTest, RightClickKeepsTheRunAndRaisesJumpCastInTheAir)
{
    LayPick(kPickGround, Offset(kHere, 300));
    ctrl.autoRun = 1;
    EXPECT_EQ(ctrl.RClickScreen(kSx, kSy, 0), 0);
    EXPECT_EQ(ctrl.autoRun, 1);
    EXPECT_EQ(Events(), "");
    // Click-to-move does nothing more with the right button.
    EXPECT_EQ(log.Count("PickScene"), 0u);

    world.castingOrAction11 = true;
    EXPECT_EQ(ctrl.RClickScreen(kSx, kSy, 0), 0);
    EXPECT_EQ(Events(), "JumpCast();");

    ctrl.ctrlStyle = 1;
    ctrl.RClickScreen(kSx, kSy, 0);
    EXPECT_EQ(log.Named("PickScene"), std::vector<std::string>{"PickScene('scene1',7,0,320,240,1,1000,1000,0)"});
}

// ---------------------------------------------------------------- ground objects

TEST_F(MouseTest, FocusAtExactly200UnitsWithoutPickup)
{
    // Object 71 sits at squared distance 40000, which is 200 units, and is pickable. Focus accepts
    // exactly 200.
    world.AddObj(71, 4, 40000, true);
    ctrl.FocusNearestObj();
    EXPECT_EQ(ctrl.focusedObjId, 71u);
    // The nearest-object lookup is asked with 6.
    EXPECT_EQ(log.Named("FindNearestObj"), std::vector<std::string>{"FindNearestObj(6)"});
    EXPECT_EQ(Events(), "OnPlayerFocused(SObj);");
    // The same object again raises nothing.
    ctrl.FocusNearestObj();
    EXPECT_EQ(Events(), "");

    // At exactly 40000 the pick-up does not start; at 39999 it starts, with argument 4, the value
    // given to AddObj.
    ctrl.PickupAroundObject();
    EXPECT_EQ(log.Count("StartPickup"), 0u);

    world.objs[71].distSq = 39999;
    ctrl.PickupAroundObject();
    EXPECT_EQ(log.Named("StartPickup"), std::vector<std::string>{"StartPickup(4)"});

    // One that cannot be picked stays where it is.
    log.Clear();
    // Once pickable is false, the object in range is not picked up.
    world.objs[71].pickable = false;
    ctrl.PickupAroundObject();
    EXPECT_EQ(log.Count("StartPickup"), 0u);

    // A nearer object takes the focus; out of range the focus goes.
    world.AddObj(72, 5, 100, true);
    // Object 72 at squared 100 is nearer than object 71, so it takes the focus and raises a new
    // focused event.
    ctrl.FocusNearestObj();
    EXPECT_EQ(ctrl.focusedObjId, 72u);
    EXPECT_EQ(Events(), "OnPlayerFocused(SObj);");
    world.objs.erase(72);
    // At 40001 (over 200 units) object 71 loses the focus, which raises OnPlayerFocused(nil) once.
    // The next call, still without an object, raises nothing.
    world.objs[71].distSq = 40001;
    ctrl.FocusNearestObj();
    EXPECT_EQ(ctrl.focusedObjId, 0u);
    EXPECT_EQ(Events(), "OnPlayerFocused(nil);");
    ctrl.FocusNearestObj();
    EXPECT_EQ(Events(), "");
    ctrl.PickupAroundObject();
    EXPECT_EQ(log.Count("StartPickup"), 0u);
}

// ---------------------------------------------------------------- screen point and focus NPC

TEST_F(MouseTest, FetchScreenPosTakesNumbersOnly)
{
    // Each script sets OnPlayerEvent.OnFetchScreenPos and pairs it with the x and y expected back.
    struct Case {
        const char* script;
        int32_t x, y;
    };
    // Only numbers count, and they are cut toward zero (-7.9 becomes -7). Strings, even numeric
    // ones, tables, booleans, nil and missing values give 0 for their place. 1e20 and 0/0 give 0,
    // as does a script that raises an error.
    const Case cases[] = {
        {"return 12, 34", 12, 34},
        {"return -7.9, 5.5", -7, 5},
        {"return '12', '34'", 0, 0},
        {"return nil, 5", 0, 5},
        {"return {}, true", 0, 0},
        {"return 9", 9, 0},
        {"return", 0, 0},
        {"return 1e20, 0/0", 0, 0},
        {"error('broken')", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // rawset puts the function straight into the OnPlayerEvent table.
        ASSERT_TRUE(SGetScriptEnv()->DoString(
            (std::string("rawset(OnPlayerEvent, 'OnFetchScreenPos', function() ") + c.script + " end)").c_str()));
        // Both outputs start at -1, so a 0 result shows the call wrote them.
        int32_t x = -1, y = -1;
        ctrl.FetchScreenPos(&x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    // Without the function both are 0.
    ASSERT_TRUE(SGetScriptEnv()->DoString("OnPlayerEvent = nil"));
    // With OnPlayerEvent removed, the call still writes 0 to both outputs.
    int32_t x = -1, y = -1;
    ctrl.FetchScreenPos(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// GetCurFocusNpcId picks at the pointer and returns the server id given to Place (777). A head
// plate, a handle with no unit, or an empty scene name all give 0.
TEST_F(MouseTest, FocusNpcIdIsTheServerIdUnderThePointer)
{
    SetScreenPos(300, 400);
    world.Place(3, Offset(kHere, 300), 8, 777);
    LayNpc(3);
    EXPECT_EQ(ctrl.GetCurFocusNpcId(), 777u);
    // This pick uses 0 as its sixth argument and -1,-1,-1 for the point.
    EXPECT_EQ(log.Named("PickScene"), std::vector<std::string>{"PickScene('scene1',4,2,300,400,0,-1,-1,-1)"});

    LayNpc(3, kPickHeadPlate);
    EXPECT_EQ(ctrl.GetCurFocusNpcId(), 0u);
    LayPick(kPickUnit, Offset(kHere, 300), 999);
    EXPECT_EQ(ctrl.GetCurFocusNpcId(), 0u);
    world.sceneName.clear();
    LayNpc(3);
    EXPECT_EQ(ctrl.GetCurFocusNpcId(), 0u);
}

// ---------------------------------------------------------------- GM tools

class ScopedGmTools {
public:
    // Installs the GM tools source for the life of the object. The destructor sets it back to
    // null, so a later test starts with the tools off. Copying is deleted so only one object
    // resets the source.
    explicit ScopedGmTools(SCtrlGmToolsSource source) { SSetCtrlGmToolsSource(source); }
    ~ScopedGmTools() { SSetCtrlGmToolsSource(nullptr); }
    ScopedGmTools(const ScopedGmTools&) = delete;
    ScopedGmTools& operator=(const ScopedGmTools&) = delete;
};

// The GM buff line is sent only while the tools source returns nonzero. It names the server id of
// the NPC under the pointer, and its first argument is printed unsigned.
TEST_F(MouseTest, GmBuffLineOnlyWithTheGmToolsOn)
{
    SetScreenPos(300, 400);
    world.Place(3, Offset(kHere, 300), 8, 777);
    LayNpc(3);

    // Off by default: nothing is asked or sent.
    ctrl.GMAddBuffToFocuseNpc(12, 3, 4);
    {
        // A source that returns 0 counts as off: no pick is made and no line is sent.
        ScopedGmTools off([]() -> int32_t { return 0; });
        ctrl.GMAddBuffToFocuseNpc(12, 3, 4);
    }
    EXPECT_EQ(log.Count("ReqChatInRoom"), 0u);
    EXPECT_EQ(log.Count("PickScene"), 0u);

    ScopedGmTools on([]() -> int32_t { return 1; });
    // A first argument of -1 prints as 4294967295 (the unsigned 32-bit form). The second argument
    // stays -2, and 2147483647 passes unchanged.
    ctrl.GMAddBuffToFocuseNpc(-1, -2, 2147483647);
    EXPECT_EQ(log.Named("ReqChatInRoom"),
              std::vector<std::string>{"ReqChatInRoom('local p =NpcSet:FindNpcByID(777);GM.pPlayer:GetNpc():"
                                       "AddStatusTo(p,4294967295,-2,2147483647)',1)"});

    // No NPC under the pointer: nothing.
    log.Clear();
    // With the ground under the pointer no NPC is found, so no line is sent even with the tools
    // on.
    LayPick(kPickGround, kHere);
    ctrl.GMAddBuffToFocuseNpc(12, 3, 4);
    EXPECT_EQ(log.Count("ReqChatInRoom"), 0u);
}

} // namespace
