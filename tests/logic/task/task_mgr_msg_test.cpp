// Message 127 through the task module: each sub-id's body must fit whole,
// or nothing of it is applied; the local player's task object gets what
// does fit.
#include <functional>

#include <gtest/gtest.h>

#include "player/player.h"
#include "player/player_task.h"
#include "tests/logic/task/task_mgr_fixture.h"

namespace {

using tasktest::Bytes;

// Every test starts with a three-row task table and an initialised task object for the local
// player, with events cleared.
class TaskMsgTest : public tasktest::TaskWorld {
protected:
    void SetUp() override
    {
        tasktest::TaskWorld::SetUp();
        ASSERT_TRUE(TaskTable({{{"name", "One"}}, {{"name", "Two"}}, {{"name", "Three"}}}));
        me = MakeMe();
        ASSERT_NE(me, nullptr);
        me->GetTask().Init(0);
        ClearEvents();
    }
    SPlayerTask& Tasks() { return me->GetTask(); }

    // Builds a list message: progress as 16-bit little-endian, the header zero-padded to its size
    // with task 1's done count set to 3, then one record per id. Each record is the id, ten 32-bit
    // values 1 to 10, and a byte 1. The extra bytes of 0xEE form a partial trailing record.
    static Bytes TaskList(uint16_t progress, std::vector<uint32_t> ids, uint32_t extra = 0)
    {
        Bytes m = Sub(kTaskSubList);
        Put16(m, progress);
        m.resize(kTaskListHeaderBytes, 0);
        m[kTaskListDoneCountAt] = 3;  // task 1 done three times
        for (uint32_t id : ids) {
            Put32(m, id);
            for (int i = 0; i < 10; ++i)
                Put32(m, static_cast<uint32_t>(i + 1));
            m.push_back(1);
        }
        m.resize(m.size() + extra, 0xEE);
        return m;
    }

    SPlayer* me = nullptr;
};

TEST_F(TaskMsgTest, ShortBodiesChangeNothing)
{
    struct Case {
        const char* name;
        Bytes full;
        std::function<bool(SPlayerTask&)> applied;
    };
    auto body = [](uint8_t sub, std::initializer_list<uint8_t> bytes) {
        Bytes m = Sub(sub);
        m.insert(m.end(), bytes);
        return m;
    };
    // Task 2 is put in progress so that timer, param, force and ended have a running task to act
    // on. The cases run in order on the same player.
    ASSERT_EQ(Tasks().AddProcTask(2), 1);
    // The timer body is task 2, index 1 and value 0xFFFFFFFE, which is -2. The task-value body is
    // a 16-bit index 7 and a 32-bit value 0x2A, which is 42.
    const Case cases[] = {
        {"timer", body(kTaskSubTimer, {2, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}),
         [](SPlayerTask& t) { return t.GetProcTaskQuery(2)->Record().timers[1] == -2; }},
        {"accepted", body(kTaskSubAccepted, {1, 0, 0, 0}), [](SPlayerTask& t) { return t.IsTaskProc(1) != 0; }},
        {"param", body(kTaskSubParam, {2, 0, 0, 0, 3, 9, 0, 0, 0}),
         [](SPlayerTask& t) { return t.GetProcTaskParam(2, 3) == 9; }},
        {"done count", body(kTaskSubDoneCount, {3, 0, 0, 0, 5}), [](SPlayerTask& t) { return t.GetTaskDoneCnt(3) == 5; }},
        {"task value", body(kTaskSubTaskVal, {7, 0, 0x2A, 0, 0, 0}), [](SPlayerTask& t) { return t.GetTaskVal(7) == 42; }},
        {"force", body(kTaskSubForceComp, {2, 0, 0, 0, 1}),
         [](SPlayerTask& t) { return t.GetProcTaskQuery(2)->IsForceComp() != 0; }},
        {"ended", body(kTaskSubEnded, {2, 0, 0, 0, 1, 4}),
         [](SPlayerTask& t) { return t.IsTaskProc(2) == 0 && t.GetTaskDoneCnt(2) == 4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every prefix keeps the id and sub-id but stops at least one byte short. Each must answer
        // 0, apply nothing, keep the generation and raise no event.
        for (size_t cut = 2; cut < c.full.size(); ++cut) {
            const uint32_t gen = mgr->GetTaskStateGen();
            ClearEvents();
            const Bytes shortMsg(c.full.begin(), c.full.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_EQ(Msg(shortMsg), 0) << cut;
            EXPECT_FALSE(c.applied(Tasks())) << cut;
            EXPECT_EQ(mgr->GetTaskStateGen(), gen);
            EXPECT_TRUE(Events().empty()) << cut;
        }
        EXPECT_EQ(Msg(c.full), 1);
        EXPECT_TRUE(c.applied(Tasks()));
    }
}

TEST_F(TaskMsgTest, PlayerMessagesNeedTheLocalPlayer)
{
    gPlayers.Free();
    ASSERT_EQ(SGetMe(), nullptr);
    // With no local player, the list and accepted messages both answer 0 and the generation stays
    // 0.
    EXPECT_EQ(Msg(TaskList(1, {1})), 0);
    Bytes accepted = Sub(kTaskSubAccepted);
    Put32(accepted, 1);
    EXPECT_EQ(Msg(accepted), 0);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(mgr->GetTaskStateGen(), 0u);
}

// A head one byte short applies nothing. A head alone applies. Two records plus 44 trailing bytes
// apply only the two whole records. Each applied message advances the generation exactly once.
TEST_F(TaskMsgTest, FullListAppliesWholeRecordsAndAdvancesOnce)
{
    Bytes cutHead = TaskList(0, {});
    cutHead.pop_back();
    struct {
        const char* name;
        Bytes msg;
        bool applied;
        std::vector<uint32_t> running;
    } cases[] = {
        {"one byte short of the head", cutHead, false, {}},
        {"head only", TaskList(7, {}), true, {}},
        {"two records and a partial one", TaskList(7, {1, 3}, 44), true, {1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t gen = mgr->GetTaskStateGen();
        // The answer is not checked here; the generation and the running tasks show whether the
        // message applied.
        Msg(c.msg);
        EXPECT_EQ(mgr->GetTaskStateGen(), c.applied ? gen + 1 : gen);
        std::vector<uint32_t> running;
        for (const auto& [id, record] : Tasks().GetProcTasks())
            running.push_back(id);
        EXPECT_EQ(running, c.running);
        // The done count 3 and the progress 7 come from the list header.
        if (c.applied) {
            EXPECT_EQ(Tasks().GetTaskDoneCnt(1), 3);
            EXPECT_EQ(Tasks().GetMainTaskProgress(), 7u);
        }
    }
}

} // namespace
