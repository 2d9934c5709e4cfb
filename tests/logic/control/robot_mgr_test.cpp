// The automatic quest guide: when it may be on, the idle trigger, its states
// under the quest scripts' answers, the fight target and skill choices, the
// attack at the skill's reach, and switching it off and on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "player/player_task.h"
#include "tests/logic/control/robot_fixture.h"

namespace {

using namespace robottest;

using Robot = RobotCore;

// Keeps, in their original order, the entries that begin with prefix; an entry shorter than the
// prefix compares unequal and is dropped, and an empty prefix keeps every entry.
std::vector<std::string> Only(const std::vector<std::string>& all, const std::string& prefix)
{
    std::vector<std::string> out;
    // copy_if walks the whole input once and back_inserter appends each match, so out grows only
    // as far as it needs and the caller's vector is left untouched.
    std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                 [&](const std::string& s) { return s.compare(0, prefix.size(), prefix) == 0; });
    return out;
}

// Right after set-up the Lua global exists, the robot is off, its state is 0 and its target index
// is -1, the value the other tests use for "no target".
TEST_F(Robot, InitPublishesTheGlobalAndStartsOff)
{
    EXPECT_EQ("true", LuaText("CRobot ~= nil"));
    EXPECT_EQ(0, robot->IsEnabled());
    EXPECT_EQ(0, robot->robotState);
    EXPECT_EQ(-1, robot->target.index);
}

// ---------------------------------------------------------------- may it be on

TEST_F(Robot, ChkCanEnableNeedsAvatarMapFreeTaskRecordTheSwitchAndALowLevel)
{
    // Only map id 4 gets a related-task table here; the three group-instance rows differ only in
    // the main task they set, so their results show how that table and the main task decide
    // together.
    Answer("TaskEnv = {} function TaskEnv:GetMapRelatedTask(id) if id == 4 then return { [0] = 5, 700 } end end");
    // One row per situation: the map and its flags, the player level, the main task, whether an
    // avatar exists, whether the task record blocks, the guide switch, and the expected
    // ChkCanEnable answer.
    struct Case {
        const char* what;
        int32_t mapId;
        uint32_t mapFlags;
        int32_t level;
        int32_t mainTask;
        bool avatar;
        bool blocking;
        int32_t allowed;
        int32_t result;
    };
    // The level rows bracket the cut-off, with 34 allowed and 35 refused, and the instance rows
    // show that flag 0x8000 is needed before a group instance even looks at the main task.
    const Case cases[] = {
        {"a field at level 20", kField, 0, 20, 0, true, false, 1, 1},
        {"level 34", kField, 0, 34, 0, true, false, 1, 1},
        {"level 35", kField, 0, 35, 0, true, false, 1, 0},
        {"the function switch off", kField, 0, 20, 0, true, false, 0, 0},
        {"no avatar", kField, 0, 20, 0, false, false, 1, 0},
        {"the task record blocks", kField, 0, 20, 0, true, true, 1, 0},
        {"an instance without the guide flag", kInstance, 0, 20, 0, true, false, 1, 0},
        {"an instance with the guide flag", kInstance, 0x8000, 20, 0, true, false, 1, 1},
        {"a group instance for the main task", kGroupInst, 0x8000, 20, kMainTask, true, false, 1, 1},
        {"a group instance for another task", kGroupInst, 0x8000, 20, 701, true, false, 1, 0},
        {"a group instance without a main task", kGroupInst, 0x8000, 20, 0, true, false, 1, 0},
    };
    // All rows share one fixture, so each row sets every input itself; skipping one would carry
    // the previous row's value into the next check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseMap(c.mapId, c.mapFlags);
        world.level = c.level;
        ctrlWorld.mainTask = c.mainTask;
        // -1 stands for "no avatar", which the no-avatar row relies on.
        ctrlWorld.avatar = c.avatar ? kAvatar : -1;
        ctrlWorld.blocking = c.blocking;
        robot->SetGuideAllowed(c.allowed);
        EXPECT_EQ(c.result, robot->ChkCanEnable());
    }
}

// Enabling at level 34 and ticking once shows the robot stays on. It then tests that the tick
// itself rechecks the level and turns the robot off, rather than Enable refusing.
TEST_F(Robot, AtLevel35TheRobotSwitchesItselfOffOnTheNextTick)
{
    world.level = 34;
    robot->Enable(1);
    robot->Tick();
    EXPECT_EQ(1, robot->IsEnabled());
    // The events of the first, still-enabled tick are dropped so that only the switch-off event is
    // compared below.
    ClearRaised();

    world.level = 35;
    EXPECT_EQ(0, robot->ChkCanEnable());
    robot->Tick();
    EXPECT_EQ(0, robot->IsEnabled());
    // Only the OnPlayerEvent entries are compared, so the script calls a tick may raise do not
    // disturb the check.
    EXPECT_EQ(std::vector<std::string>{"OnPlayerEvent.OnRobotStateChged 0"}, Only(TakeRaised(), "OnPlayerEvent"));

    // Switched on again by a script, it is off again after one tick.
    robot->Enable(1);
    robot->Tick();
    EXPECT_EQ(0, robot->IsEnabled());
}

// ---------------------------------------------------------------- the idle trigger

TEST_F(Robot, OneTriggerPerTenSecondsWithoutInput)
{
    // The idle time is counted from OnGameStart; without it there is no start point for the ten
    // seconds.
    robot->OnGameStart();
    std::vector<uint32_t> raisedAt;
    // Each pass ticks at t and then advances 41 ms, so ticks fall on multiples of 41. The first at
    // or after 10,000 is 41*244 = 10,004, and 10,000 ms later is 20,004, whose next tick is 41*488
    // = 20,008. A third would need 30,008, past 25,000, so exactly two are seen.
    for (uint32_t t = 0; t <= 25000; t += 41) {
        robot->Tick();
        for (const std::string& e : TakeRaised())
            if (e == "OnPlayerEvent.TriggerAutoGuide")
                raisedAt.push_back(t);
        Advance(41);
    }
    // Ticks are 41 ms apart: the first at or after 10,000 ms, then 10,000
    // ms after that one.
    ASSERT_EQ(2u, raisedAt.size());
    EXPECT_EQ(10004u, raisedAt[0]);
    EXPECT_EQ(20008u, raisedAt[1]);
}

TEST_F(Robot, TheTriggerWaitsForInputOnTheRobotAndTheAutoTrigger)
{
    // One row per reason the trigger may be held back; only the idle field row with the robot off
    // and the trigger on expects it.
    struct Case {
        const char* what;
        int32_t mapId;
        uint32_t mapFlags;
        bool enabled;
        bool triggerOff;
        bool input;  // a key at 9,000 ms
        bool raised;
    };
    const Case cases[] = {
        {"idle in a field", kField, 0, false, false, false, true},
        {"a key at 9,000 ms", kField, 0, false, false, true, false},
        {"the robot is on", kField, 0, true, false, false, false},
        {"in a gaming instance", kInstance, 0x8000, false, false, false, false},
        {"the auto trigger is off", kField, 0, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseMap(c.mapId, c.mapFlags);
        // The whole task word is written, so a row that clears the flag also removes the flag left
        // by the row before it.
        me->GetTask().SetTaskVal(c.triggerOff ? kNewroleFlagNoAutoGuide : 0, kTaskValNewroleFlagsEx);
        robot->Enable(c.enabled ? 1 : 0);
        robot->OnGameStart();
        // Together the two advances make exactly 10,000 ms after OnGameStart, so the idle row
        // shows that the trigger fires at the ten-second mark itself. The input row leaves only
        // 1,000 ms of idleness.
        Advance(9000);
        if (c.input)
            robot->NoteInput();
        Advance(1000);
        // This drops whatever Enable and OnGameStart raised, so only the tick's own trigger is
        // counted.
        ClearRaised();
        robot->Tick();
        const std::vector<std::string> events = Only(TakeRaised(), "OnPlayerEvent.TriggerAutoGuide");
        EXPECT_EQ(c.raised ? 1u : 0u, events.size());
    }
}

// ---------------------------------------------------------------- the auto trigger flag

TEST_F(Robot, ChgAutoTriggerOffAndOnAgainSendsTheFlagBothWays)
{
    // The trigger starts on, because the fixture's flag word is 0.
    EXPECT_EQ(1, robot->GetAutoTrigger());

    robot->ChgAutoTrigger(0);
    // Each Requests call returns only the requests sent since the previous call, which is why the
    // repeated call below can expect none. 131072 is 0x20000, the bit that appears in the task
    // word further down.
    EXPECT_EQ(std::vector<std::string>{"ReqSetNewroleFlag i131072 u1"}, Requests());
    EXPECT_EQ(0, robot->GetAutoTrigger());
    robot->ChgAutoTrigger(0);  // already off: nothing to ask
    EXPECT_TRUE(Requests().empty());

    // On again really clears the flag (the request carries set 0).
    robot->ChgAutoTrigger(1);
    EXPECT_EQ(std::vector<std::string>{"ReqSetNewroleFlag i131072 u0"}, Requests());
    EXPECT_EQ(1, robot->GetAutoTrigger());
    robot->ChgAutoTrigger(1);
    EXPECT_TRUE(Requests().empty());

    // Other flags of the word are kept.
    EXPECT_EQ(0, me->GetTask().GetTaskVal(kTaskValNewroleFlagsEx));
    // Bit 0x4 is preset; switching off ORs in 0x20000 to give 0x20004, and switching on clears
    // only that bit, leaving 0x4.
    me->GetTask().SetTaskVal(0x4, kTaskValNewroleFlagsEx);
    robot->ChgAutoTrigger(0);
    EXPECT_EQ(0x20004, me->GetTask().GetTaskVal(kTaskValNewroleFlagsEx));
    robot->ChgAutoTrigger(1);
    EXPECT_EQ(0x4, me->GetTask().GetTaskVal(kTaskValNewroleFlagsEx));

    // With the guide switch off, GetAutoTrigger reports 0 even though the flag word was just
    // cleared by the switch back on.
    robot->SetGuideAllowed(0);
    EXPECT_EQ(0, robot->GetAutoTrigger());
}

// ---------------------------------------------------------------- on and off

TEST_F(Robot, EnableShowsTheBodyEffectAndAKeyPressTakesItAway)
{
    // The state starts in the fight so that Enable is shown resetting it to deciding; it also
    // stops any auto path and adds body effect 428 once.
    robot->robotState = kRobotFight;
    robot->Enable(1);
    EXPECT_EQ(kRobotDecide, robot->robotState);
    EXPECT_EQ(1u, log.Count("StopAutoPath"));
    EXPECT_EQ(std::vector<std::string>{"ClientAddBodyEF(428,1)"}, log.Named("ClientAddBodyEF"));
    EXPECT_EQ(std::vector<std::string>{"OnPlayerEvent.OnRobotStateChged 1"}, Only(TakeRaised(), "OnPlayerEvent"));
    log.Clear();

    robot->Enable(1);  // no change: nothing happens
    EXPECT_TRUE(log.Calls().empty());
    EXPECT_TRUE(TakeRaised().empty());

    // The clock moves first so that the input time stamped by NoteInput can be told apart from the
    // start time.
    Advance(500);
    robot->NoteInput();
    EXPECT_EQ(0, robot->IsEnabled());
    EXPECT_EQ(plat::TickCount(), robot->lastInputTime);
    EXPECT_EQ(std::vector<std::string>{"RemoveEffect(428)"}, log.Named("RemoveEffect"));
    EXPECT_EQ(std::vector<std::string>{"OnPlayerEvent.OnRobotStateChged 0"}, Only(TakeRaised(), "OnPlayerEvent"));

    // A second key changes nothing but the input time.
    log.Clear();
    robot->NoteInput();
    EXPECT_TRUE(log.Calls().empty());
    EXPECT_TRUE(TakeRaised().empty());

    // With 427 entries or fewer in the body-effect table nothing is removed.
    ctrlWorld.bodyEffects = 427;
    // The robot is enabled again so that NoteInput has something to switch off; only the removal
    // of effect 428 is expected to be skipped.
    robot->Enable(1);
    log.Clear();
    robot->NoteInput();
    EXPECT_TRUE(log.Named("RemoveEffect").empty());
}

TEST_F(Robot, EnteringAGamingInstanceSwitchesOffAndOffersTheRobotAgain)
{
    // Each part advances the clock before the map change, so an updated lastInputTime is
    // distinguishable from the old one.
    Running(kRobotFight);
    Advance(700);
    // The new map is installed before OnMapChanged, which receives the previous map id. Going from
    // a field into a gaming instance switches the robot off and offers the guide again at once.
    UseMap(kInstance, 0x8000);
    robot->OnMapChanged(kField);
    EXPECT_EQ(plat::TickCount(), robot->lastInputTime);
    EXPECT_EQ(0, robot->IsEnabled());
    EXPECT_EQ((std::vector<std::string>{"OnPlayerEvent.OnRobotStateChged 0", "OnPlayerEvent.TriggerAutoGuide"}),
              Only(TakeRaised(), "OnPlayerEvent"));

    // Leaving it notes the time only.
    Running(kRobotFight);
    Advance(700);
    UseMap(kField);
    robot->OnMapChanged(kInstance);
    EXPECT_EQ(plat::TickCount(), robot->lastInputTime);
    EXPECT_EQ(1, robot->IsEnabled());

    // Between two maps of the same kind nothing happens.
    const uint32_t before = robot->lastInputTime;
    Advance(700);
    UseMap(kCity);
    robot->OnMapChanged(kField);
    EXPECT_EQ(before, robot->lastInputTime);
    EXPECT_EQ(1, robot->IsEnabled());
}

TEST_F(Robot, OnInstEndLeavesTheInstanceOnlyWhileOn)
{
    // While the robot is off, the instance end sends no LInst request; after Enable it sends
    // exactly one.
    robot->OnInstEnd();
    EXPECT_TRUE(Requests().empty());
    robot->Enable(1);
    robot->OnInstEnd();
    EXPECT_EQ(std::vector<std::string>{"LInst"}, Requests());
}

// ---------------------------------------------------------------- states

TEST_F(Robot, DecideFollowsTheScriptsAnswers)
{
    // answers is Lua run after the quest scripts are loaded; questNpcKind 0 means no quest NPC is
    // added; calls lists the script calls in the order the tick makes them.
    struct Case {
        const char* what;
        const char* answers;  // Lua run before the tick
        int32_t mapId;
        int32_t questNpcKind;  // 0: none
        bool guideArrow;
        int32_t state;
        std::vector<std::string> calls;  // script calls of the tick, in order
    };
    // The rows trace the decision order. An open dialogue stops it first, then the guide arrow; a
    // finished line skips the item and NPC checks; a quest item is used; an NPC of kind 2 means
    // using it; kind 1 means fighting in a field but guidance in a city. Answers that are false or
    // text count as 0.
    const Case cases[] = {
        {"the scripts are missing: fight in a field", "Tasks, GuidePrompt, NPCDialogue = nil, nil, nil", kField, 0,
         false, kRobotFight, {}},
        {"the scripts are missing: wait in a city", "Tasks, GuidePrompt, NPCDialogue = nil, nil, nil", kCity, 0,
         false, kRobotDecide, {}},
        {"a dialogue is open", "answers.IsVisible = 1", kField, 2, false, kRobotDecide, {"NPCDialogue.IsVisible"}},
        {"the guide arrow is on", "", kField, 2, true, kRobotGuideArrow,
         {"NPCDialogue.IsVisible", "Tasks.AddMainTaskToTaskTracker"}},
        {"a quest item waits", "answers.TaskItemIsVisible = true", kField, 2, false, kRobotDecide,
         {"NPCDialogue.IsVisible", "Tasks.CheckMainTaskIsFinish", "Tasks.TaskItemIsVisible", "Tasks.ExcuteTaskItem"}},
        {"a quest NPC to use", "", kCity, 2, false, kRobotUseNpc,
         {"NPCDialogue.IsVisible", "Tasks.CheckMainTaskIsFinish", "Tasks.TaskItemIsVisible",
          "Tasks.AddMainTaskToTaskTracker"}},
        {"a quest monster in a field", "", kField, 1, false, kRobotFight,
         {"NPCDialogue.IsVisible", "Tasks.CheckMainTaskIsFinish", "Tasks.TaskItemIsVisible",
          "Tasks.AddMainTaskToTaskTracker"}},
        {"a quest monster in a city: the guidance", "answers.CheckIfMainTaskGuide = 1", kCity, 1, false,
         kRobotGuidance,
         {"NPCDialogue.IsVisible", "Tasks.CheckMainTaskIsFinish", "Tasks.TaskItemIsVisible",
          "GuidePrompt.CheckIfMainTaskGuide", "Tasks.AddMainTaskToTaskTracker"}},
        {"the line is finished: no item or NPC is looked at", "answers.CheckMainTaskIsFinish = 1", kCity, 2,
         false, kRobotDecide,
         {"NPCDialogue.IsVisible", "Tasks.CheckMainTaskIsFinish", "GuidePrompt.CheckIfMainTaskGuide"}},
        {"false counts as 0", "answers.IsVisible = false answers.CheckIfMainTaskGuide = false", kField, 0,
         false, kRobotFight,
         {"NPCDialogue.IsVisible", "Tasks.CheckMainTaskIsFinish", "Tasks.TaskItemIsVisible",
          "GuidePrompt.CheckIfMainTaskGuide", "Tasks.AddMainTaskToTaskTracker"}},
        {"a text counts as 0", "answers.IsVisible = 'yes'", kField, 0, false, kRobotFight,
         {"NPCDialogue.IsVisible", "Tasks.CheckMainTaskIsFinish", "Tasks.TaskItemIsVisible",
          "GuidePrompt.CheckIfMainTaskGuide", "Tasks.AddMainTaskToTaskTracker"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // kQuestScripts is loaded again for each row so that the previous row's answers do not
        // leak; the row's own answers then override it.
        Answer(kQuestScripts);
        Answer(c.answers);
        UseMap(c.mapId);
        // NPC 5 is removed so that a quest NPC from an earlier row cannot influence a row that has
        // none.
        ctrlWorld.npcs.erase(5);
        ctrlWorld.mainTask = kMainTask;
        if (c.questNpcKind != 0)
            AddNpc(5, c.questNpcKind, 2000).tasks = {kMainTask};
        ctrl.guide = c.guideArrow;
        Running(kRobotDecide);
        robot->Tick();
        EXPECT_EQ(c.state, robot->robotState);
        std::vector<std::string> calls;
        // rfind with position 0 checks for a prefix, so every event except OnPlayerEvent ones is
        // kept, which leaves the script calls in raised order.
        for (const std::string& e : TakeRaised())
            if (e.rfind("OnPlayerEvent", 0) != 0)
                calls.push_back(e);
        EXPECT_EQ(c.calls, calls);
    }
}

TEST_F(Robot, HandlersWaitTheirTimeAndTheWaitSurvivesTheClockWrap)
{
    // The clock starts 256 ms before the 32-bit wrap, so waitUntil wraps to 744. A plain numeric
    // comparison would see 744 as already passed at 0xFFFFFF00; the test needs the wait to last
    // the full 1,000 ms anyway.
    plat::SetTestClock(0xFFFFFF00u, 1700000000);
    UseMap(kCity);
    Running(kRobotDecide);
    robot->Tick();  // nothing to do in a city: wait a second
    EXPECT_EQ(0xFFFFFF00u + 1000u, robot->waitUntil);
    ClearRaised();
    Advance(1000);
    robot->Tick();  // not past the wait yet
    EXPECT_TRUE(Only(TakeRaised(), "NPCDialogue").empty());
    Advance(1);
    robot->Tick();
    EXPECT_EQ(1u, Only(TakeRaised(), "NPCDialogue").size());
}

TEST_F(Robot, GuidanceRunsTheScriptsStepAndLooksForAFightInInstances)
{
    // While the scripts report guidance, each tick runs the guide step once, stays in guidance and
    // waits a second.
    Answer("answers.CheckIfMainTaskGuide = 1");
    Running(kRobotGuidance);
    robot->Tick();
    EXPECT_EQ(1u, Only(TakeRaised(), "GuidePrompt.ExecuteMainTaskGuide").size());
    EXPECT_EQ(kRobotGuidance, robot->robotState);
    EXPECT_EQ(plat::TickCount() + 1000, robot->waitUntil);

    // In a gaming instance without a target: five seconds.
    UseMap(kInstance, 0x8000);
    robot->waitUntil = 0;
    robot->Tick();
    EXPECT_EQ(plat::TickCount() + 5000, robot->waitUntil);
    // With one: fight.
    AddNpc(7, 3, 1500);
    robot->waitUntil = 0;
    robot->Tick();
    EXPECT_EQ(kRobotFight, robot->robotState);
    EXPECT_EQ(plat::TickCount() + 200, robot->waitUntil);

    // Without guidance it goes back to deciding, unless it is on its way.
    Answer("answers.CheckIfMainTaskGuide = nil");
    Running(kRobotGuidance);
    // While the avatar is auto-pathing, guidance is kept even though the scripts no longer ask for
    // it.
    ctrl.autoPathing = true;
    robot->Tick();
    EXPECT_EQ(kRobotGuidance, robot->robotState);
    ctrl.autoPathing = false;
    robot->Tick();
    EXPECT_EQ(kRobotDecide, robot->robotState);
}

TEST_F(Robot, GuideArrowWalksTheArrowWhileItIsOn)
{
    // While the guide arrow is on, the arrow is only walked when the avatar is not already
    // running, so the running tick logs nothing and the next one logs one call.
    ctrl.guide = true;
    Running(kRobotGuideArrow);
    ctrlWorld.running = true;
    robot->Tick();
    EXPECT_TRUE(log.Named("ForcedGotoGuidePoint").empty());
    ctrlWorld.running = false;
    robot->Tick();
    EXPECT_EQ(1u, log.Count("ForcedGotoGuidePoint"));
    ctrl.guide = false;
    robot->Tick();
    EXPECT_EQ(kRobotDecide, robot->robotState);
}

TEST_F(Robot, UseNpcWaitsTheTemplatesTimeAndUsesTheQuestNpc)
{
    // With no NPC nearby that carries the main task, the tick only waits a second.
    ctrlWorld.mainTask = kMainTask;
    Running(kRobotUseNpc);
    robot->Tick();
    EXPECT_EQ(plat::TickCount() + 1000, robot->waitUntil);  // no quest NPC

    // NPC 5 carries id 1005 in the fixture, as the fight tests also expect. Its column 17 is
    // 2,500, and the expected wait after use is 4,000 ms.
    Npc& npc = AddNpc(5, 2, 3000);
    npc.tasks = {kMainTask};
    npc.col17 = 2500;
    robot->waitUntil = 0;
    robot->Tick();
    EXPECT_EQ(std::vector<std::string>{"StartUseNpc(1005)"}, log.Named("StartUseNpc"));
    EXPECT_EQ(plat::TickCount() + 4000, robot->waitUntil);
    EXPECT_EQ(5, robot->target.index);

    // Beyond 6,144 units the NPC is not found.
    robot->target = SRobotTarget{};
    // With the avatar at x 1000, the NPC is 6,144 units away and is not found, while 6,143 units
    // is found, so the reach is strictly below 6,144.
    npc.pos.x = 1000 + 6144;
    EXPECT_EQ(-1, robot->FindQuestNpc());
    npc.pos.x = 1000 + 6143;
    EXPECT_EQ(5, robot->FindQuestNpc());

    // The line finished with guidance: back to deciding.
    Answer("answers.CheckIfMainTaskGuide = 1 answers.CheckMainTaskIsFinish = 1");
    robot->waitUntil = 0;
    robot->Tick();
    EXPECT_EQ(kRobotDecide, robot->robotState);
}

TEST_F(Robot, StateChangesSwitchTheFightModeToTheControlStyle)
{
    // A fight-mode request is sent only where the avatar's fight flag differs from the control
    // style: style 1 while at peace, or style 0 while fighting.
    struct Case {
        int32_t style;
        bool fighting;
        bool sent;
    };
    const Case cases[] = {{1, false, true}, {1, true, false}, {0, true, true}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + (c.fighting ? " fighting" : " at peace"));
        ctrl.style = c.style;
        // Flag 4 on the avatar marks it as already fighting, as the attack test below also uses.
        ctrlWorld.npcs[kAvatar].flags = c.fighting ? 4 : 0;
        robot->robotState = kRobotDecide;
        log.Clear();
        // Entering the fight and leaving it send the request in the same rows, so both directions
        // are kept in step with the style.
        robot->ForceChgState(kRobotFight);
        EXPECT_EQ(c.sent ? 1u : 0u, log.Count("ReqSwFight"));
        log.Clear();
        robot->ForceChgState(kRobotGuidance);  // leaving the fight
        EXPECT_EQ(c.sent ? 1u : 0u, log.Count("ReqSwFight"));
    }
    // A change to the same state does nothing at all.
    ClearRaised();
    robot->robotState = kRobotDecide;
    robot->waitUntil = 0;
    robot->ForceChgState(kRobotDecide);
    EXPECT_TRUE(TakeRaised().empty());
    // A real change sets the 200 ms wait and, for UseNpc, puts the main task in the tracker.
    robot->ForceChgState(kRobotUseNpc);
    EXPECT_EQ(plat::TickCount() + 200, robot->waitUntil);
    EXPECT_EQ(std::vector<std::string>{"Tasks.AddMainTaskToTaskTracker"}, TakeRaised());
}

// ---------------------------------------------------------------- fight targets

TEST_F(Robot, FightTargetChoice)
{
    // index and kind go to AddNpc, x is the offset from the avatar along x, and more applies the
    // row's extra settings to the new NPC.
    struct Setup {
        int32_t index;
        int32_t kind;
        int32_t x;  // distance from the avatar along x
        void (*more)(Npc&);
    };
    struct Case {
        const char* what;
        std::vector<Setup> npcs;
        int32_t stuck;
        int32_t chosen;
    };
    auto related = [](Npc& n) { n.tasks = {kMainTask}; };
    auto first = [](Npc& n) { n.function = 0x100; };
    auto friendly = [](Npc& n) { n.relation = 4; };
    auto noTarget = [](Npc& n) { n.flags = 0x2; };
    auto hidden = [](Npc& n) { n.flags = 0x2000; };
    auto dead = [](Npc& n) { n.dead = true; };
    auto resting = [](Npc& n) { n.action = 6; };
    auto elsewhere = [](Npc& n) { n.map = kCity; };
    // The comma operator sets both fields in one statement: a friendly NPC owned by index 9, which
    // the row makes hostile.
    auto pet = [](Npc& n) { n.relation = 4, n.owner = 9; };
    auto nothing = [](Npc&) {};
    // The rows show the choice order. Bit 0x100 wins outright, and an NPC tied to the main task
    // beats any unrelated one; otherwise the nearest wins, and a tie keeps the first. Kind 4 is
    // taken only without another candidate and within 300 units inclusive; when stuck, it is taken
    // only if strictly nearer.
    const Case cases[] = {
        {"the nearest hostile", {{5, 3, 500, nothing}, {6, 3, 400, nothing}, {7, 3, 450, nothing}}, 0, 6},
        {"bit 0x100 before a nearer one", {{5, 3, 200, nothing}, {6, 3, 5000, first}, {7, 3, 100, nothing}}, 0, 6},
        {"the related one before a nearer one", {{5, 3, 200, nothing}, {6, 3, 900, related}}, 0, 6},
        {"a nearer unrelated never replaces it", {{5, 3, 900, related}, {6, 3, 200, nothing}}, 0, 5},
        {"the nearer of two related", {{5, 3, 900, related}, {6, 3, 800, related}}, 0, 6},
        {"equal distance keeps the first", {{5, 3, 500, nothing}, {6, 3, 500, nothing}}, 0, 5},
        {"kind 4 only without another", {{5, 4, 100, nothing}, {6, 3, 2000, nothing}}, 0, 6},
        {"kind 4 within 300", {{5, 4, 300, nothing}, {6, 4, 250, nothing}}, 0, 6},
        {"kind 4 beyond 300 is skipped", {{5, 4, 301, nothing}}, 0, -1},
        {"stuck: the nearer kind 4", {{5, 4, 100, nothing}, {6, 3, 2000, nothing}}, 1, 5},
        {"stuck: kind 4 only when strictly nearer", {{5, 4, 200, nothing}, {6, 3, 200, nothing}}, 1, 6},
        {"skipped: not hostile, flags, dead, resting, elsewhere",
         {{5, 3, 100, friendly}, {6, 3, 100, noTarget}, {7, 3, 100, hidden}, {8, 3, 100, dead},
          {10, 3, 100, resting}, {11, 3, 100, elsewhere}, {12, 3, 900, nothing}},
         0, 12},
        {"a pet counts as its hostile owner", {{9, 3, 3000, nothing}, {5, 3, 100, pet}}, 0, 5},
    };
    robot->Enable(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // upper_bound gives the first index above kAvatar, so every NPC after the avatar is
        // removed while the avatar and anything below it stay.
        ctrlWorld.npcs.erase(ctrlWorld.npcs.upper_bound(kAvatar), ctrlWorld.npcs.end());
        ctrlWorld.mainTask = kMainTask;
        // The cell number rotates through the nearby cells, so candidates spread across several
        // cells rather than sitting in one.
        int32_t cell = 0;
        for (const Setup& s : c.npcs)
            s.more(AddNpc(s.index, s.kind, 1000 + s.x, cell++ % kMaxNearbyCells));
        // The avatar's blocked runs, as its move step reports them.
        for (int32_t n = 0; n < c.stuck; ++n)
            robot->NoteStuck();
        EXPECT_EQ(c.stuck, robot->stuckCount);
        EXPECT_EQ(c.chosen, robot->FindFightTarget());
        // The search consumes the stuck count, so after any choice it is back to 0.
        EXPECT_EQ(0, robot->stuckCount);
    }

    // Blocked runs count only while the robot is on.
    robot->Enable(0);
    robot->NoteStuck();
    EXPECT_EQ(0, robot->stuckCount);

    // The avatar's own flag bit 1 or its death: nothing is fought.
    AddNpc(5, 3, 1100);
    ctrlWorld.npcs[kAvatar].flags = 0x2;
    EXPECT_EQ(-1, robot->FindFightTarget());
    ctrlWorld.npcs[kAvatar].flags = 0;
    ctrlWorld.alive = false;
    EXPECT_EQ(-1, robot->FindFightTarget());
}

// ---------------------------------------------------------------- fighting

TEST_F(Robot, AttackAtExactlyTheReachWithoutApproaching)
{
    // A skill is chosen from the reach table only when its reach exceeds the
    // distance; at exactly the reach it comes as the click skill.
    robot->skillReach[11] = 300;
    // Skill 11 fills both click slots, so whichever slot the fallback picks, the cast uses skill
    // 11.
    ctrlWorld.skills[11] = Skill{};
    ctrl.slots[5] = ctrl.slots[6] = 11;
    ctrlWorld.npcs[kAvatar].flags = 4;  // already fighting
    struct Case {
        const char* what;
        int32_t distance;
        bool straight;
        std::vector<std::string> calls;
        uint32_t wait;
    };
    // At a distance equal to the reach the path stops and the skill is cast, waiting 300 ms. One
    // unit further it approaches with a step of 150 and waits 100 ms if the way is straight, or
    // else starts a forced path and waits 500 ms.
    const Case cases[] = {
        {"at the reach", 300, true, {"StopAutoPath()", "CastAtNpc(11,5,1300,1000,0)"}, 300},
        {"one unit beyond, a straight way", 301, true, {"ApproachPoint(1301,1000,0,150)"}, 100},
        {"one unit beyond, no straight way", 301, false, {"ForcedAutoGoto(2,1301,1000,0)"}, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctrlWorld.npcs.erase(5);
        // The avatar stands at (1000, 1000), so NPC 5 at x 1000 plus distance is exactly that far
        // away along x, matching the FacePoint coordinates.
        AddNpc(5, 3, 1000 + c.distance);
        ctrl.straight = c.straight;
        Running(kRobotFight);
        robot->Tick();
        std::vector<std::string> calls;
        // FacePoint is logged on every tick, so it is taken out here and checked on its own.
        for (const std::string& call : log.Calls())
            if (call.rfind("FacePoint", 0) != 0)
                calls.push_back(call);
        EXPECT_EQ(c.calls, calls);
        EXPECT_EQ((std::vector<std::string>{"FacePoint(" + std::to_string(1000 + c.distance) + ",1000,0,1)"}),
                  log.Named("FacePoint"));
        EXPECT_EQ(plat::TickCount() + c.wait, robot->waitUntil);
        EXPECT_EQ(5, robot->target.index);
        EXPECT_EQ(1005u, robot->target.id);
    }

    // A cast that did not start waits for nothing.
    ctrl.castStarts = 0;
    // At x 1300 the target is exactly at the reach again, so the tick reaches the cast, but the
    // failed start leaves waitUntil at 0.
    ctrlWorld.npcs[5].pos.x = 1300;
    Running(kRobotFight);
    robot->Tick();
    EXPECT_EQ(1u, log.Count("CastAtNpc"));
    EXPECT_EQ(0u, robot->waitUntil);
}

TEST_F(Robot, FightSyncsTheFightFlagAndWaitsWithoutATarget)
{
    // With style 1 and the avatar not fighting, the first fight tick requests the switch and sets
    // both the fight state and the style; finding no target, it then waits a second.
    ctrl.style = 1;
    Running(kRobotFight);
    robot->Tick();
    EXPECT_EQ((std::vector<std::string>{"ReqSwFight()", "SetFightState(1)", "SetCtrlStyle(1)"}), log.Calls());
    EXPECT_EQ(plat::TickCount() + 1000, robot->waitUntil);

    // The guide arrow takes over.
    ctrl.guide = true;
    robot->waitUntil = 0;
    robot->Tick();
    EXPECT_EQ(kRobotDecide, robot->robotState);
    ctrl.guide = false;

    // The avatar cannot act: nothing is looked for.
    Running(kRobotFight);
    ctrlWorld.canActZero = 1;
    AddNpc(5, 3, 1100);
    robot->Tick();
    EXPECT_EQ(-1, robot->target.index);
    ctrlWorld.canActZero = 0;

    // A dead target is replaced.
    robot->skillReach[11] = 500;
    ctrlWorld.skills[11] = Skill{};
    robot->Tick();
    EXPECT_EQ(5, robot->target.index);
    AddNpc(6, 3, 1200);
    // The dead target is dropped on the next tick and the search picks NPC 6 in its place.
    ctrlWorld.npcs[5].dead = true;
    robot->waitUntil = 0;
    robot->Tick();
    EXPECT_EQ(6, robot->target.index);
}

// ---------------------------------------------------------------- skills

TEST_F(Robot, SkillChoice)
{
    // ChooseSkill is given the squared distance. A reach of 200 against 200*200 is too short, so
    // the comparison is reach squared strictly above d.
    const int64_t d = 200 * 200;
    struct Case {
        const char* what;
        std::map<uint32_t, int32_t> reach;
        std::map<uint32_t, Skill> skills;
        uint32_t chosen;
    };
    Skill plain;
    Skill first;
    first.cols[10] = 1001;
    Skill chained;
    chained.cols[150] = 3;
    Skill cooling;
    cooling.cooling = true;
    Skill poor;
    poor.payable = false;
    Skill unknown;
    unknown.known = false;
    Skill busy;
    busy.canAct = 5;
    Skill otherTalent;
    otherTalent.cols[242] = 2;
    Skill ownTalent;
    ownTalent.cols[242] = 1;
    // With the distance at 200, the rows show that the smallest reach above it wins, that column
    // 10 above 1,000 or a follow-up column decides at once, that unusable skills are skipped, and
    // that a skill without a template row is passed over.
    const Case cases[] = {
        {"the shortest reach beyond the target", {{1, 900}, {2, 300}, {3, 600}}, {{1, plain}, {2, plain}, {3, plain}}, 2},
        {"a reach equal to the distance is too short", {{1, 200}, {2, 900}}, {{1, plain}, {2, plain}}, 2},
        {"column 10 above 1,000 at once", {{1, 300}, {2, 900}}, {{1, plain}, {2, first}}, 2},
        {"a follow-up skill replaces the best", {{1, 300}, {2, 900}}, {{1, plain}, {2, chained}}, 2},
        {"unusable skills are skipped",
         {{1, 900}, {2, 300}, {3, 300}, {4, 300}, {5, 300}, {6, 300}},
         {{1, plain}, {2, cooling}, {3, poor}, {4, unknown}, {5, busy}, {6, otherTalent}},
         1},
        {"the own talent's skill", {{1, 900}, {2, 300}}, {{1, plain}, {2, ownTalent}}, 2},
        {"no template row", {{1, 900}, {2, 300}}, {{1, plain}}, 1},
    };
    // Talent 1 matches column 242 of ownTalent; otherTalent names 2 and is skipped.
    ctrlWorld.talent = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both maps are replaced whole, so each row sees only its own skills.
        robot->skillReach = c.reach;
        ctrlWorld.skills = c.skills;
        EXPECT_EQ(c.chosen, robot->ChooseSkill(d));
    }
}

TEST_F(Robot, SkillChoiceWhileCastingAndWithoutAReachableSkill)
{
    const int64_t d = 200 * 200;
    ctrlWorld.skills = {{1, Skill{}}, {2, Skill{}}, {8, Skill{}}};
    // Column 150 of the running skill names skill 2, whose reach of 300 covers 200 but not 400; in
    // the second case the ordinary choice of reach 900 applies.
    ctrlWorld.skills[8].cols[150] = 2;
    robot->skillReach = {{1, 900}, {2, 300}};
    // Action kind 3 together with runningSkill marks skill 8 as the one being cast.
    ctrlWorld.actionKind = 3;
    ctrlWorld.runningSkill = 8;
    // The running skill's follow-up in reach.
    EXPECT_EQ(2u, robot->ChooseSkill(d));
    ctrlWorld.skills[2].cooling = true;
    EXPECT_EQ(0u, robot->ChooseSkill(d));
    // Out of the follow-up's reach: the ordinary choice.
    EXPECT_EQ(1u, robot->ChooseSkill(400 * 400));

    // No follow-up: wait while the motion is more than two steps from its end.
    ctrlWorld.skills[8].cols.clear();
    ctrlWorld.castProgress = true;
    // With 12 frames, step 10 still returns 0 and step 11 lets the ordinary choice through.
    ctrlWorld.frames = 12;
    ctrlWorld.step = 10;
    EXPECT_EQ(0u, robot->ChooseSkill(d));
    ctrlWorld.step = 11;
    EXPECT_EQ(1u, robot->ChooseSkill(d));

    // Nothing reaches: a coin decides between the right-click skill and the
    // selected one; the draw comes from the shared logic generator.
    ctrlWorld.actionKind = 0;
    robot->skillReach.clear();
    ctrl.slots[6] = 66;
    ctrl.slots[5] = 55;
    // The shared generator state is saved and restored, so the seeds forced here do not change
    // what other tests draw.
    const uint32_t saved = SLogicRandState();
    std::vector<uint32_t> picks;
    for (uint32_t seed : {0u, 0x80000000u}) {
        SLogicRandState() = seed;
        // This mirrors the generator: next is seed*134775813+1 mod 2^32, scaled to 0..99 by taking
        // the high 32 bits of next*100. Seed 0 gives next 1, hence 0, heads and slot 6; seed
        // 0x80000000 gives 0x80000001, hence 50, tails and slot 5.
        uint32_t next = seed * 134775813u + 1u;
        const bool heads = (static_cast<uint64_t>(next) * 100u >> 32) < 50;
        EXPECT_EQ(heads ? 66u : 55u, robot->ChooseSkill(d));
        picks.push_back(heads ? 66u : 55u);
    }
    EXPECT_NE(picks[0], picks[1]);  // both sides are seen
    SLogicRandState() = saved;

    // While casting a skill that names a click follow-up, that one is the
    // selected skill.
    ctrlWorld.actionKind = 3;
    ctrlWorld.castProgress = false;
    // Seed 0x80000000 picks the selected side, as traced above, and column 217 of the running
    // skill replaces that side's skill with 77.
    ctrlWorld.skills[8].cols[217] = 77;
    SLogicRandState() = 0x80000000u;
    EXPECT_EQ(77u, robot->ChooseSkill(d));
    SLogicRandState() = saved;
}

// ---------------------------------------------------------------- the other modules' calls

TEST_F(Robot, TheGameStartAndTheInstanceChoiceReachTheRobot)
{
    // The clock moves first so that the message's effect on lastInputTime is visible as the
    // current time.
    Advance(300);
    Send(Short({24}));
    EXPECT_EQ(plat::TickCount(), robot->lastInputTime);

    // The choice dialog of group 1 (map 4, related to the main task) opens:
    // the robot enters that map while it is on and the line is unfinished.
    Answer("TaskEnv = {} function TaskEnv:GetMapRelatedTask(id) if id == 4 then return { [0] = 700 } end end");
    ctrlWorld.mainTask = kMainTask;
    me->GetInstanceChoicer().Open(1);
    EXPECT_TRUE(Requests().empty());
    robot->Enable(1);
    me->GetInstanceChoicer().Open(1);
    // Entering picks map entry 0 and level entry 0 before the enter request, in that order.
    EXPECT_EQ((std::vector<std::string>{"ReqSelIsMap i0", "ReqSelIsLv i0", "ReqEnter"}), Requests());
    Answer("answers.CheckMainTaskIsFinish = true");
    me->GetInstanceChoicer().Open(1);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(Robot, TheRunsTheRobotStartsLeaveItOn)
{
    // The player control itself behind the robot: a run it starts for the
    // robot is forced, so the control does not switch the robot off.
    SSetRobotCtrl(SPlayerCtrlRobotCtrl());
    SClientPlayerCtrMgr playerCtrl;
    playerCtrl.Init();
    robot->Enable(1);
    // A forced run starts auto-pathing but leaves forceAutorun at 0 and never asks to disable the
    // robot.
    SGetRobotCtrl().ForcedAutoGoto(kField, SPoint3{5000, 1000, 0});
    EXPECT_EQ(1, playerCtrl.IsAutoPathing());
    EXPECT_EQ(0, playerCtrl.forceAutorun);
    EXPECT_TRUE(log.Named("RobotEnable").empty());
    // The guide point set here becomes the control's target when the arrow is followed, again
    // without switching the robot off.
    playerCtrl.guidePoint = SPoint3{3000, 1000, 0};
    SGetRobotCtrl().ForcedGotoGuidePoint();
    EXPECT_EQ(3000, playerCtrl.target.x);
    EXPECT_EQ(0, playerCtrl.forceAutorun);
    EXPECT_EQ(1, robot->IsEnabled());
    // A run of the player's own switches it off.
    playerCtrl.AutoGoto(kField, 4000, 1000, 0);
    EXPECT_EQ(0, robot->IsEnabled());
}

} // namespace
