// The scripted executor of the client AI with a real NpcAi script: the
// timers (1000 ms every third step, 100 every step, 0 or trigger 0 never),
// re-announcing, the end reports of atom operations (none for op id 0, a
// failed start at the next step), the runs against a model of the random
// generator, following, running around, and the scripts' slots and queries.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/cfg_list.h"
#include "config/skill_tables.h"
#include "core/client_core.h"
#include "skill/skill_mgr.h"
#include "tests/support/test_support.h"
#include "tests/logic/world/npc_client_ai_fixture.h"
#include "tests/logic/world/skill_rows_fixture.h"

namespace {

// The scripted objects' standing point; later tests check that `m_pos` is unchanged against it,
// and the expected run targets are written as offsets from its 5000s.
constexpr SPoint3 kNpcPos{5000, 5000, 0};
// The AI type whose behaviour script the fixture writes, so every expected event line starts with
// "2" after the event name.
constexpr int32_t kScripted = 2;

// Adds the scripted-object helpers to the AI world and keeps the logic random state across each
// test, because several tests seed the generator directly.
class ScriptedAi : public aitest::AiWorld {
protected:
    void SetUp() override
    {
        AiWorld::SetUp();
        // Saved here and written back in TearDown, so a seed set by one test cannot change the
        // draws of the next.
        m_savedRand = SLogicRandState();
    }
    void TearDown() override
    {
        // Restored before the base teardown, while the world the generator belongs to still
        // exists.
        SLogicRandState() = m_savedRand;
        AiWorld::TearDown();
    }
    // A plain object with no flags; passing type 0 gives bystanders, which the tests expect to
    // produce no events of their own.
    SNpc* Scripted(uint32_t id, const SPoint3& pos = kNpcPos, int32_t type = kScripted)
    {
        return Object(id, kNpcKindPlain, pos, type);
    }
    std::string End(uint32_t npcId, int32_t opId, int32_t result)
    {
        // The script prints ok as 1 only for result 1, so End(2, 11, 1) gives "OnAtomOpEnd 2 npc2
        // 11 1 1" and End(2, 1, 0) gives "OnAtomOpEnd 2 npc2 1 0 0".
        return "OnAtomOpEnd 2 npc" + std::to_string(npcId) + " " + std::to_string(opId) + " " +
               (result == 1 ? "1 " : "0 ") + std::to_string(result);
    }
    // Runs the object's action for one AI step's frames, then the AI step,
    // until the script hears something (at most `limit` steps).
    std::vector<std::string> RunUntilHeard(SNpc* npc, int32_t limit = 60)
    {
        for (int32_t i = 0; i < limit; ++i) {
            // The action advances first, so a run can reach its point before the AI step checks
            // whether the operation has ended.
            Ticks(npc, 6);
            Steps(npc, 1);
            // Heard() also empties the script's list, so each pass sees only what that one step
            // produced.
            std::vector<std::string> heard = Heard();
            if (!heard.empty())
                return heard;
        }
        // An empty result means the operation made no report within `limit` steps; the follow test
        // relies on this to show that a follow goes on.
        return {};
    }

private:
    uint32_t m_savedRand = 0;
};

TEST_F(ScriptedAi, TimersFireByTheirIntervalInAiSteps)
{
    struct Case {
        const char* name;
        int32_t type, index, interval, trigger;
        // Steps run at the default 300 ms, so the lists fit a reload of the interval divided by
        // 300, but at least one step: 1000 gives 3, 666 gives 2 and 100 gives 1.
        std::vector<int32_t> firing;  // steps 1..9
    };
    // Zero or negative intervals, trigger 0, slot indexes outside 0..4, and AI types 0 and 1 must
    // never fire.
    const Case cases[] = {
        {"1000 ms", kScripted, 0, 1000, 5, {3, 6, 9}},
        {"100 ms", kScripted, 4, 100, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"666 ms", kScripted, 1, 666, 5, {2, 4, 6, 8}},
        {"0 ms", kScripted, 0, 0, 5, {}},
        {"negative", kScripted, 0, -10, 5, {}},
        {"trigger 0", kScripted, 0, 100, 0, {}},
        {"index 5", kScripted, 5, 100, 5, {}},
        {"index -1", kScripted, -1, 100, 5, {}},
        {"type 0", 0, 0, 100, 5, {}},
        {"type 1", 1, 0, 100, 5, {}},
    };
    // Incremented inside the Scripted call, so `id` equals the new object's id when the expected
    // line is built below.
    uint32_t id = 100;
    for (const Case& c : cases) {
        SNpc* npc = Scripted(++id, kNpcPos, c.type);
        ASSERT_NE(npc, nullptr);
        npc->m_ai.SetTimer(c.index, c.interval, c.trigger);
        std::vector<int32_t> firing;
        for (int32_t step = 1; step <= 9; ++step) {
            Steps(npc, 1);
            const std::vector<std::string> heard = Heard();
            if (!heard.empty()) {
                // The trigger value 5 comes back as the event's value argument, and exactly one
                // event is expected on each firing step.
                EXPECT_EQ(heard, std::vector<std::string>{"OnTimeTrigger 2 npc" + std::to_string(id) + " 5"}) << c.name;
                firing.push_back(step);
            }
        }
        EXPECT_EQ(firing, c.firing) << c.name;
    }
}

TEST_F(ScriptedAi, DisablingATimerPausesItAndEnablingRestartsTheCountdown)
{
    SNpc* npc = Scripted(2);
    ASSERT_NE(npc, nullptr);
    // 1000 ms gives a three-step reload, so without the pause this timer would fire at step 3.
    npc->m_ai.SetTimer(1, 1000, 7);
    // Slot 3 was never set, so enabling it does nothing; the checks further down read its reload
    // as -1 and its enabled flag as 0.
    npc->m_ai.SetTimerEnable(3, 1);  // off: stays off
    // One step short of the firing point.
    Steps(npc, 2);
    npc->m_ai.SetTimerEnable(1, 0);
    // Five paused steps go well past the point where the timer would have fired.
    Steps(npc, 5);
    EXPECT_TRUE(Heard().empty());
    npc->m_ai.SetTimerEnable(1, 1);
    Steps(npc, 2);
    // Re-enabling starts a full three-step countdown rather than the one step that was left.
    EXPECT_TRUE(Heard().empty()) << "the countdown starts again from three steps";
    Steps(npc, 1);
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnTimeTrigger 2 npc2 7"});
    EXPECT_EQ(npc->m_ai.timers[3].reloadSteps, -1);
    EXPECT_EQ(npc->m_ai.timers[3].enabled, 0);
    // Six steps cover two reload periods, so any timer still running would show up.
    npc->m_ai.ClearAllTimer();
    Steps(npc, 6);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(ScriptedAi, SettingTheTypeReannouncesAndClearsTheScriptsState)
{
    SNpc* npc = Scripted(2);
    SNpc* other = Scripted(3, SPoint3{6000, 5000, 0});
    ASSERT_NE(other, nullptr);
    SNpcClientAI& ai = npc->m_ai;
    // Fills all four slots of both kinds so the reset can be checked slot by slot.
    for (int32_t i = 0; i < 4; ++i) {
        ai.SetAINpcData(i, other);
        ai.SetAIIntData(i, 10 + i);
    }
    ai.SetState(9);
    ai.SetTimer(0, 100, 5);
    // A 400-unit run at heading 0 is an operation that is really running, which lets the test show
    // that setting the type stops it.
    ai.AtomRunDist(4, 0, 400);
    ASSERT_EQ(ai.opKind, kNpcAiOpRunTo);

    // The expected result: an OnRevive for the new type, state and int slots reset to 0, object
    // slots 0 and 1 cleared while 2 and 3 are kept, and the running operation stopped with its id
    // kept.
    ai.SetAIType(7);
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnRevive 7 npc2"});
    EXPECT_EQ(ai.aiType, 7);
    EXPECT_EQ(ai.GetState(), 0);
    EXPECT_EQ(ai.npcData[0], SNpcHandle());
    EXPECT_EQ(ai.npcData[1], SNpcHandle());
    EXPECT_EQ(ai.GetAINpcData(2), other);
    EXPECT_EQ(ai.GetAINpcData(3), other);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(ai.GetAIIntData(i), 0);
    EXPECT_EQ(ai.IsAtomOpRunning(), 0);
    EXPECT_EQ(ai.opId, 4) << "the id stays";
    // The 100 ms timer would fire on each of these steps, and the stopped run never reports, so
    // silence shows both were dropped.
    Steps(npc, 3);
    EXPECT_TRUE(Heard().empty()) << "timers off, no operation";

    const struct {
        int32_t type, serverDriven;
        int32_t typeAfter;
        std::vector<std::string> heard;
    } cases[] = {
        {65535, 0, 7, {}}, {-1, 0, 7, {}}, {65534, 0, 65534, {"OnRevive 65534 npc2"}}, {3, 1, 3, {}}, {0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        ai.serverDriven = c.serverDriven;
        ai.SetAIType(c.type);
        EXPECT_EQ(ai.aiType, c.typeAfter) << c.type;
        EXPECT_EQ(Heard(), c.heard) << c.type;
    }
}

TEST_F(ScriptedAi, TheTemplateAnnouncesTheTypeBeforeTheServerFlag)
{
    // One template row giving the object a client AI type 3 and a server AI type 1.
    ASSERT_TRUE(NpcTemplates({{{"npcta_type", "1"}, {"npcta_client_aitype", "3"}, {"npcta_aitype", "1"}}}));
    SNpc* npc = Scripted(2);
    ASSERT_NE(npc, nullptr);
    ASSERT_TRUE(npc->SetTemplate(1, 1, -1, 0, 0, 0));
    // The revive for type 3 is heard even though the object ends up server-driven, so the
    // announcement must come before the flag is applied.
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnRevive 3 npc2"});
    EXPECT_EQ(npc->m_ai.serverDriven, 1);
    // With serverDriven now 1, calling again with no argument must not announce a second time.
    npc->m_ai.SetAIType();
    EXPECT_TRUE(Heard().empty()) << "a server-driven AI is not announced again";
}

// Starts that cannot run report at the next step (once); op id 0 never
// reports.
TEST_F(ScriptedAi, FailedStartsReportAtTheNextStepAndIdZeroNever)
{
    struct Case {
        const char* name;
        // Each start receives the AI, an object 3000 units away and one about 70 units away (50
        // across, 50 up).
        std::function<void(SNpcClientAI&, SNpc* other, SNpc* near)> start;
        int32_t opId, result;  // op id 0: no report
    };
    // Result 1 means the goal already holds: a zero-length run, or a follow to within 100 units of
    // the near object. The other rows have no spawn point, a null object, skill 0, zero casts (the
    // sixth argument) or end mode 2 (the last argument).
    const Case cases[] = {
        {"run no distance", [](SNpcClientAI& a, SNpc*, SNpc*) { a.AtomRunDist(9, 0, 0); }, 9, 1},
        {"run no distance, id 0", [](SNpcClientAI& a, SNpc*, SNpc*) { a.AtomRunDist(0, 0, 0); }, 0, 0},
        {"spawn unset", [](SNpcClientAI& a, SNpc*, SNpc*) { a.AtomRunToSpwanPos(4); }, 4, 0},
        {"spawn unset, id 0", [](SNpcClientAI& a, SNpc*, SNpc*) { a.AtomRunToSpwanPos(0); }, 0, 0},
        {"follow nil", [](SNpcClientAI& a, SNpc*, SNpc*) { a.AtomRunFollowNpc(3, nullptr); }, 3, 0},
        {"follow within", [](SNpcClientAI& a, SNpc*, SNpc* n) { a.AtomRunFollowNpc(3, n, 100); }, 3, 1},
        {"around nil", [](SNpcClientAI& a, SNpc*, SNpc*) { a.AtomRunAround(5, nullptr, 0); }, 5, 0},
        {"skill nil", [](SNpcClientAI& a, SNpc*, SNpc*) { a.AtomDoSkill(6, 12, nullptr); }, 6, 0},
        {"skill 0", [](SNpcClientAI& a, SNpc* o, SNpc*) { a.AtomDoSkill(6, 0, o); }, 6, 0},
        {"skill no casts", [](SNpcClientAI& a, SNpc* o, SNpc*) { a.AtomDoSkill(6, 12, o, 0, 1, 0); }, 6, 0},
        {"skill end mode 2",
         [](SNpcClientAI& a, SNpc* o, SNpc*) { a.AtomDoSkill(6, 12, o, 0, 1, 1, 0, 0, 0, 0, 2); }, 6, 0},
        {"skill end mode 2, id 0",
         [](SNpcClientAI& a, SNpc* o, SNpc*) { a.AtomDoSkill(0, 12, o, 0, 1, 1, 0, 0, 0, 0, 2); }, 0, 0},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        SNpc* npc = Scripted(++id);
        SNpc* other = Scripted(++id, SPoint3{8000, 5000, 0}, 0);
        SNpc* near = Scripted(++id, SPoint3{5050, 5050, 0}, 0);
        ASSERT_NE(near, nullptr);
        c.start(npc->m_ai, other, near);
        // A start that cannot run reports nothing at once; its report waits for the next AI step.
        EXPECT_TRUE(Heard().empty()) << c.name << ": nothing at the start";
        // No operation is left running after a start that cannot run.
        EXPECT_EQ(npc->m_ai.IsAtomOpRunning(), 0) << c.name;
        Steps(npc, 1);
        const std::vector<std::string> want =
            c.opId != 0 ? std::vector<std::string>{End(npc->m_nId, c.opId, c.result)} : std::vector<std::string>{};
        EXPECT_EQ(Heard(), want) << c.name;
        // Two further steps show the report comes exactly once.
        Steps(npc, 2);
        EXPECT_TRUE(Heard().empty()) << c.name << ": reported once";
        // None of these starts moves the object.
        EXPECT_EQ(npc->m_pos, kNpcPos) << c.name;
    }
}

TEST_F(ScriptedAi, AReportDueStopsTheOperationStartedSince)
{
    SNpc* npc = Scripted(2);
    ASSERT_NE(npc, nullptr);
    // The report for op 1 is now due at the next step.
    npc->m_ai.AtomRunToSpwanPos(1);   // fails: no spawn position
    // This run is started after the report became due.
    npc->m_ai.AtomRunDist(2, 0, 800);  // runs
    ASSERT_EQ(npc->m_ai.opKind, kNpcAiOpRunTo);
    Steps(npc, 1);
    // The due report for op 1 is delivered, and the test expects the run started after it to be
    // stopped as well.
    EXPECT_EQ(Heard(), std::vector<std::string>{End(2, 1, 0)});
    EXPECT_EQ(npc->m_ai.IsAtomOpRunning(), 0);
    Steps(npc, 3);
    EXPECT_TRUE(Heard().empty()) << "the stopped run never reports";
}

TEST_F(ScriptedAi, RunsReachTheirPointOrEndWhenTheMoveStops)
{
    SNpc* npc = Scripted(2);
    ASSERT_NE(npc, nullptr);
    // 90 degrees to the left of heading 0.
    npc->m_ai.AtomRunDist(11, 90, 400);
    EXPECT_EQ(npc->m_ai.opParams[0], kNpcPos.x);
    EXPECT_EQ(npc->m_ai.opParams[1], kNpcPos.y + 400);
    EXPECT_EQ(npc->m_action.GetKind(), npcdo_run);
    EXPECT_EQ(RunUntilHeard(npc), std::vector<std::string>{End(2, 11, 1)});
    // The figure covers 40 units a step, so the run ends within 20 units of the target rather than
    // exactly on it.
    EXPECT_LE(std::abs(npc->m_pos.y - (kNpcPos.y + 400)), 20);

    npc->m_spawnPos = kNpcPos;
    npc->m_ai.AtomRunToSpwanPos(12);
    EXPECT_EQ(RunUntilHeard(npc), std::vector<std::string>{End(2, 12, 1)});
    // After running back, the object counts as near its spawn point under the default distance.
    EXPECT_EQ(npc->m_ai.IsFarFromSpawnPos(-1), 0);

    // A 3000-unit run cannot finish in six frames, so the next step has nothing to report.
    npc->m_ai.AtomRunDist(13, 0, 3000);
    Ticks(npc, 6);
    Steps(npc, 1);
    EXPECT_TRUE(Heard().empty());
    // Stopping the move before the run ends makes the next step report result 0.
    npc->ForceIdle();
    Steps(npc, 1);
    EXPECT_EQ(Heard(), std::vector<std::string>{End(2, 13, 0)});
}

// The random runs against an independent model of the generator: the point
// aimed at and the generator's state afterwards.
TEST_F(ScriptedAi, RandomRunsMatchTheModelOfTheGenerator)
{
    const SPoint3 spawn{6000, 7000, 0};
    struct Case {
        uint32_t seed;
        int32_t range;
    };
    const Case cases[] = {{0, 1000},  {1, 1000},    {12345, 7},    {0xFFFFFFFFu, 4001},
                          {777, 1},   {99, 0},      {2024, 8000},  {2024, 65535},
                          // A draw near the top of the widest range: the
                          // point is still in reach of 32 bits.
                          {3894545202u, 2147483647}};
    // One "runrand seed range x y" line per case; the reference tool answers with one "x y state"
    // line per request, in the same order.
    std::string requests;
    for (const Case& c : cases)
        requests += "runrand " + std::to_string(c.seed) + " " + std::to_string(c.range) + " " +
                    std::to_string(spawn.x) + " " + std::to_string(spawn.y) + "\n";
    const zktest::CommandResult model = zktest::RunTool("npc_ai_reference.py", {}, requests);
    ASSERT_EQ(model.exitCode, 0) << model.out;
    const std::vector<std::string> lines = zktest::Lines(model.out);
    ASSERT_EQ(lines.size(), std::size(cases));

    uint32_t id = 100;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SNpc* npc = Scripted(++id);
        ASSERT_NE(npc, nullptr);
        // The spawn point is sent to the model too, so the random point is drawn around it.
        npc->m_spawnPos = spawn;
        // The generator is seeded right before the draw, so its state afterwards can be compared
        // with the model's.
        SLogicRandState() = cases[i].seed;
        npc->m_ai.AtomRunRand(21, cases[i].range);
        std::istringstream want(lines[i]);
        int32_t x = 0, y = 0;
        uint32_t state = 0;
        want >> x >> y >> state;
        const std::string label = "seed " + std::to_string(cases[i].seed) + " range " + std::to_string(cases[i].range);
        // Checked before the outcome, because the draw uses the generator even when the run is
        // refused.
        EXPECT_EQ(SLogicRandState(), state) << label;
        // A negative coordinate from the model means the point is off the map, so no run is
        // started and the failure waits as report 21.
        if (x < 0 || y < 0) {
            // A point off the map's side is no run: reported as failed.
            EXPECT_EQ(npc->m_ai.opKind, kNpcAiOpNone) << label;
            EXPECT_EQ(npc->m_ai.reportId, 21) << label;
            continue;
        }
        EXPECT_EQ(npc->m_ai.opKind, kNpcAiOpRunTo) << label;
        EXPECT_EQ(npc->m_ai.opParams[0], x) << label;
        EXPECT_EQ(npc->m_ai.opParams[1], y) << label;
    }
}

TEST_F(ScriptedAi, RunningAroundPicksItsSideByTheModelAndEndsAtItsTimeout)
{
    const uint32_t seeds[] = {0, 1, 5, 12345, 0xFFFFFFFFu, 31337};
    std::string requests;
    // One "side seed" request per seed; the model answers "side state".
    for (uint32_t s : seeds)
        requests += "side " + std::to_string(s) + "\n";
    const zktest::CommandResult model = zktest::RunTool("npc_ai_reference.py", {}, requests);
    ASSERT_EQ(model.exitCode, 0) << model.out;
    const std::vector<std::string> lines = zktest::Lines(model.out);
    ASSERT_EQ(lines.size(), std::size(seeds));
    std::set<int32_t> sides;
    uint32_t id = 100;
    for (size_t i = 0; i < std::size(seeds); ++i) {
        SNpc* npc = Scripted(++id);
        SNpc* other = Scripted(++id, SPoint3{6000, 5000, 0}, 0);
        ASSERT_NE(other, nullptr);
        SLogicRandState() = seeds[i];
        // The last argument is the 1000 ms timeout; opParams[1] holds the side that was drawn.
        npc->m_ai.AtomRunAround(31, other, 5, 1000);
        std::ostringstream got;
        got << npc->m_ai.opParams[1] << " " << SLogicRandState();
        EXPECT_EQ(got.str(), lines[i]) << "seed " << seeds[i];
        sides.insert(npc->m_ai.opParams[1]);
    }
    // Unless the seeds produce both sides, the comparison above would only test one branch.
    EXPECT_EQ(sides.size(), 2u) << "the seeds should show both sides";

    // Each step runs 300 units 70 degrees off the line to the object, until
    // the timeout.
    SNpc* npc = Scripted(2);
    SNpc* other = Scripted(3, SPoint3{6000, 5000, 0}, 0);
    ASSERT_NE(other, nullptr);
    SLogicRandState() = 0;
    npc->m_ai.AtomRunAround(32, other, 5, 1000);
    const int32_t side = npc->m_ai.opParams[1];
    Steps(npc, 1);
    ASSERT_EQ(npc->m_action.GetKind(), npcdo_run);
    SPoint3 target;
    npc->m_action.GetMoveTarget(&target);
    // The object lies along +x, so a 300-unit step 70 degrees off that line moves 300 x cos 70 ≈
    // 102 in x and 300 x sin 70 ≈ 282 in y; side 0 goes to +y.
    const int32_t expectY = side == 0 ? 5000 + 281 : 5000 - 281;  // 300 x sin 70
    EXPECT_NEAR(target.y, expectY, 3) << "side " << side;
    EXPECT_NEAR(target.x, 5000 + 102, 3);
    // These steps bring the total to 900 ms, still under the 1000 ms timeout, so there is no
    // report yet.
    Steps(npc, 2);
    EXPECT_TRUE(Heard().empty());
    Steps(npc, 1);
    // The fourth step reaches 1200 ms, so the timeout ends the run with result 0.
    EXPECT_EQ(Heard(), std::vector<std::string>{End(2, 32, 0)}) << "1,200 ms passed";

    // Losing the object ends it too.
    npc->m_ai.AtomRunAround(33, other, 5);
    Steps(npc, 1);
    // Marking the object as destroyed makes the next step end the operation with result 0.
    other->m_nDestroy = 1;
    Steps(npc, 1);
    EXPECT_EQ(Heard(), std::vector<std::string>{End(2, 33, 0)});
}

TEST_F(ScriptedAi, FollowingEndsOnReachingOnlyWithADistance)
{
    SNpc* npc = Scripted(2);
    SNpc* other = Scripted(3, SPoint3{6000, 5000, 0}, 0);
    ASSERT_NE(other, nullptr);
    // The object starts 1000 units away, so the follow must run at least 900 units before it
    // counts as reached within 100.
    npc->m_ai.AtomRunFollowNpc(41, other, 100);
    EXPECT_EQ(npc->m_ai.opKind, kNpcAiOpFollow);
    EXPECT_EQ(RunUntilHeard(npc), std::vector<std::string>{End(2, 41, 1)});
    EXPECT_LT(std::abs(other->m_pos.x - npc->m_pos.x), 100);

    // Without a distance the follow goes on after reaching the object.
    other->SetPositionRaw(SPoint3{7000, 5000, 0}, 0, 0);
    npc->m_ai.AtomRunFollowNpc(42, other);
    // opParams[1] is 1 when no distance was given, which is the case where the follow keeps going.
    EXPECT_EQ(npc->m_ai.opParams[1], 1);
    EXPECT_TRUE(RunUntilHeard(npc, 40).empty());
    EXPECT_EQ(npc->m_ai.opKind, kNpcAiOpFollow);
    // The owner stays within the follow distance held in opParams[0] without ever ending the
    // operation.
    EXPECT_LT(std::abs(other->m_pos.x - npc->m_pos.x), npc->m_ai.opParams[0]);

    // A different map index makes the followed object count as gone.
    other->m_nMapIndex = 1;
    Steps(npc, 1);
    EXPECT_EQ(Heard(), std::vector<std::string>{End(2, 42, 0)}) << "the object left the map";

    // A script's lowest distance keeps the run's length in 32 bits: the
    // object is never within it, and the owner runs on towards it.
    other->m_nMapIndex = npc->m_nMapIndex;
    // Clears the current run, so any run seen after the step must have been started by the new
    // follow.
    npc->ForceIdle();
    // INT32_MIN as the distance: the test expects the object never to count as within it, so the
    // owner keeps running towards it.
    npc->m_ai.AtomRunFollowNpc(43, other, -2147483647 - 1);
    Steps(npc, 1);
    EXPECT_EQ(npc->m_ai.opKind, kNpcAiOpFollow);
    EXPECT_EQ(npc->m_action.GetKind(), npcdo_run);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(ScriptedAi, AStateActionOperationEndsWhenNoStateActionPlays)
{
    SNpc* npc = Scripted(2);
    ASSERT_NE(npc, nullptr);
    // Action 77 does not exist on this figure, so no state action ever starts.
    npc->m_ai.AtomDoSpecial(51, 77);  // the figure has no action 77
    EXPECT_EQ(npc->m_ai.opKind, kNpcAiOpStateAction);
    Steps(npc, 1);
    // With no state action playing at the step, the operation ends with result 1.
    EXPECT_EQ(Heard(), std::vector<std::string>{End(2, 51, 1)});
}

TEST_F(ScriptedAi, SlotsAndQueriesOfTheScripts)
{
    SNpc* npc = Scripted(2);
    SNpc* other = Scripted(3, SPoint3{5300, 5400, 0}, 0);
    // The own avatar stands 300 units across in y and 400 up in z, which is 500 away in 3D.
    SNpc* me = Object(1, kNpcKindAvatar, SPoint3{5000, 5300, 400});
    ASSERT_NE(me, nullptr);
    SNpcClientAI& ai = npc->m_ai;

    // Object slots 0..3 are valid; the write to 4 and the write to -1 below are ignored.
    ai.SetAINpcData(1, other);
    ai.SetAINpcData(4, other);
    ai.SetAINpcData(-1, other);
    EXPECT_EQ(ai.GetAINpcData(1), other);
    EXPECT_EQ(ai.GetAINpcData(4), nullptr);
    EXPECT_EQ(ai.GetAINpcData(0), nullptr);
    // A slot whose object is on another map reads back as null, although the slot itself is kept.
    other->m_nMapIndex = 1;
    EXPECT_EQ(ai.GetAINpcData(1), nullptr) << "in another map";
    other->m_nMapIndex = npc->m_nMapIndex;
    ai.SetAINpcData(1, nullptr);
    EXPECT_EQ(ai.GetAINpcData(1), nullptr);
    // The operation's target is expected in object slot 3.
    ai.SetAtomOpTarget(other);
    EXPECT_EQ(ai.GetAINpcData(3), other);

    ai.SetAIIntData(2, 2147483647);
    // The addition wraps around: 2147483647 + 1 reads back as INT32_MIN.
    ai.ModAIIntData(2, 1);
    // Index 4 is out of range, so this write is ignored and the read below gives 0.
    ai.SetAIIntData(4, 9);
    ai.ModAIIntData(-1, 9);
    EXPECT_EQ(ai.GetAIIntData(2), -2147483647 - 1);
    EXPECT_EQ(ai.GetAIIntData(4), 0);
    EXPECT_EQ(ai.GetAIIntData(-1), 0);

    // The avatar is 500 away in 3D (300 across, 400 up).
    const struct {
        int32_t range;
        bool found;
    } ranges[] = {{-1, true}, {500, true}, {499, false}, {0, false}};
    for (const auto& r : ranges)
        EXPECT_EQ(ai.FindClientPlayerNpc(r.range), r.found ? me : nullptr) << r.range;

    // Null and the object itself both measure 0.
    EXPECT_EQ(ai.GetDistToNpc(nullptr), 0);
    EXPECT_EQ(ai.GetDistToNpc(npc), 0);
    EXPECT_EQ(ai.GetDistToNpc(other), 500);
    // GetDistToNpc ignores z, so the avatar's 400-unit height difference does not count.
    EXPECT_EQ(ai.GetDistToNpc(me), 300) << "in 2D";

    // These cases fit "far" meaning distance >= range, with -1 acting as 32: distance 31 is not
    // far under -1 but is far under 31, and distance 32 is far under -1 but not under 33.
    npc->m_spawnPos = SPoint3{5000 - 31, 5000, 0};
    EXPECT_EQ(ai.IsFarFromSpawnPos(-1), 0);
    EXPECT_EQ(ai.IsFarFromSpawnPos(31), 1);
    npc->m_spawnPos = SPoint3{5000, 5000 + 32, 0};
    EXPECT_EQ(ai.IsFarFromSpawnPos(-1), 1);
    EXPECT_EQ(ai.IsFarFromSpawnPos(33), 0);
}

TEST_F(ScriptedAi, TheBuiltInTypeNeedsATaskNpcWithFlags)
{
    const struct {
        int32_t kind, type, flags, serverDriven;
        int32_t typeAfter;
    } cases[] = {
        {kNpcKindTaskState, 1, 4, 0, 1}, {kNpcKindTaskState, 1, 0, 0, 0}, {kNpcKindPlain, 1, 4, 0, 0},
        {kNpcKindPlain, 3, 0, 1, 3},
    };
    uint32_t id = 100;
    for (const auto& c : cases) {
        SNpc* npc = Object(++id, c.kind, kNpcPos, c.type);
        ASSERT_NE(npc, nullptr);
        npc->m_ai.SetAIFlags(c.flags, c.serverDriven);
        EXPECT_EQ(npc->m_ai.aiType, c.typeAfter) << c.kind << " " << c.type << " " << c.flags;
        EXPECT_EQ(npc->m_ai.flags, c.flags);
        EXPECT_EQ(npc->m_ai.serverDriven, c.serverDriven);
    }
}

// Each step of a skill operation either casts (one cast fewer), approaches
// the object (a run towards it) or waits, by the skill's style and reach.
TEST_F(ScriptedAi, SkillOperationsCastOrApproachByStyleAndReach)
{
    using skillrows::Skill;
    SSkillMgr skills;  // describes the skills from the template table
    // The figure runs 40 units per move step and has radius 0, so the run targets below depend
    // only on the skill's reach and the distance.
    ASSERT_TRUE(NpcFigures(
        {{{"npc_figure_run_distance", "40"}, {"npc_figure_walk_distance", "20"}, {"npc_figure_r", "0"}}}));
    // 1 position style, cast radius 500; 2 target style, reach 500; 3 and 4
    // direction style, reach 500; 5 a skill that aims at nothing; 6 reach 0;
    // 7 a target-style skill on its caster.
    ASSERT_TRUE(tables.InstallTab(
        SCfgSlotOf(kSkillTemplateName), gSkillTemplateSetCreator,
        {Skill({{"skill_attr_style", "3"}, {"skill_attr_cast_radius", "500"}, {"skill_attr_attack_radius", "0"}}),
         Skill({{"skill_attr_style", "0"}, {"skill_attr_attack_radius", "500"}}),
         Skill({{"skill_attr_style", "2"}, {"skill_attr_attack_radius", "500"}}),
         Skill({{"skill_attr_style", "2"}, {"skill_attr_attack_radius", "500"}}),
         Skill({{"skill_attr_style", "1"}, {"skill_attr_attack_radius", "500"}}),
         Skill({{"skill_attr_style", "0"}, {"skill_attr_attack_radius", "0"}}),
         Skill({{"skill_attr_style", "0"}, {"skill_attr_attack_radius", "500"}, {"skill_attr_target", "1"}})}));
    struct Case {
        const char* name;
        int32_t skill, distance, approach, castAtOnce;
        // Two casts are asked for; one cast fewer after the step means a cast happened, while an
        // unchanged 2 means a run or a wait.
        int32_t castsLeft;   // of 2, after the start and one step
        // For example, a skill with reach 500 and an object 800 away gives 5000 + 800 + 150 - 500
        // = 5450.
        int32_t runToX;      // the run's target x; 0: no run
    };
    const Case cases[] = {
        {"position, in reach", 1, 400, 1, 0, 1, 0},
        {"position, beyond", 1, 800, 1, 0, 2, 5000 + 800 + 150 - 500},
        {"target, in reach", 2, 500, 1, 0, 1, 0},
        {"target, beyond", 2, 1200, 1, 0, 2, 5000 + 1200 + 150 - 500},
        {"target, beyond, the run at least four run steps", 2, 700, 1, 0, 2, 5000 + 400},
        {"direction approaching, in reach", 3, 300, 1, 0, 1, 0},
        {"direction approaching, beyond", 3, 900, 1, 0, 2, 5000 + 900 + 150 - 500},
        {"direction not approaching, in reach", 4, 300, 0, 0, 2, 0},
        {"direction not approaching, beyond", 4, 900, 0, 0, 1, 0},
        {"aims at nothing", 5, 300, 1, 0, 2, 5000 + 300 + 150},
        {"no reach", 6, 3000, 1, 0, 1, 0},
        {"cast at once, beyond", 2, 1200, 1, 1, 0, 0},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpc* npc = Scripted(++id);
        SNpc* other = Scripted(++id, SPoint3{kNpcPos.x + c.distance, kNpcPos.y, 0}, 0);
        ASSERT_NE(other, nullptr);
        // The arguments are op id, skill, object, 0, approach flag, 2 casts, and the cast-at-once
        // flag.
        npc->m_ai.AtomDoSkill(61, c.skill, other, 0, c.approach, 2, c.castAtOnce);
        ASSERT_EQ(npc->m_ai.opKind, kNpcAiOpSkill);
        // Clears any action the start began, so the run checked after the step is the one the step
        // itself chose.
        npc->ForceIdle();
        Steps(npc, 1);
        EXPECT_EQ(npc->m_ai.opParams[2], c.castsLeft);
        SPoint3 target{0, 0, 0};
        if (npc->m_action.GetKind() == npcdo_run)
            npc->m_action.GetMoveTarget(&target);
        // The target stays (0, 0, 0) when the step did not start a run.
        EXPECT_EQ(target.x, c.runToX);
        EXPECT_TRUE(Heard().empty());
    }

    // With no casts left the operation ends once no skill action runs.
    SNpc* npc = Scripted(2);
    SNpc* other = Scripted(3, SPoint3{5300, 5000, 0}, 0);
    ASSERT_NE(other, nullptr);
    for (int32_t endMode : {0, 1}) {
        // Skill 7 targets its own caster; with one cast spent at once, end modes 0 and 1 both
        // report result 1 at the next step, while end mode 2 failed at the start in the earlier
        // test.
        npc->m_ai.AtomDoSkill(62 + endMode, 7, other, 0, 1, 1, 1, 0, 0, 0, endMode);
        EXPECT_EQ(npc->m_ai.opParams[2], 0) << "cast at once";
        npc->ForceIdle();
        Steps(npc, 1);
        EXPECT_EQ(Heard(), std::vector<std::string>{End(2, 62 + endMode, 1)}) << endMode;
    }
}

}  // namespace
