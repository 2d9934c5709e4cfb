// The local player's tasks as the scripts reach them through client_all: the
// limit of 72 running tasks, the iteration order, the values and counts at
// the ends of their ranges, the query object of a task that left the list,
// and the requests read back by the game-protocol peer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "luaapi/client_all.h"
#include "player/player.h"
#include "config/task_tables.h"
#include "player/player_task.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/player/feature_test_util.h"
#include "tests/support/test_support.h"
#include "tolua++.h"

namespace {

class TaskBind : public playertest::FeatureCore {
protected:
    void SetUp() override
    {
        FeatureCore::SetUp();
        Enter();
        me = SGetMe();
        ASSERT_NE(me, nullptr);
        tolua_pushusertype(L(), &me->GetTask(), "SPlayerTask");
        lua_setglobal(L(), "task");
    }
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }

    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }

    // Each frame sent since the last call as the peer reads it:
    // the request's name, then its values in the peer's notation.
    std::vector<std::string> SentAsPeerReadsThem()
    {
        TakeRequests();
        std::string input;
        for (const auto& f : sentFrames)
            input += zktest::ToHex(f.data(), f.size()) + "\n";
        const char* script =
            "import sys\n"
            "sys.path.insert(0, sys.argv[1])\n"
            "import game_wire\n"
            "for line in sys.stdin.read().split():\n"
            "    name, values = game_wire.decode_request(bytes.fromhex(line))\n"
            "    print(name, game_wire.format_values(values))\n";
        const zktest::CommandResult r =
            zktest::RunCommand({"/usr/bin/python3", "-c", script, zktest::SourceDir() + "/tools"}, input);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return zktest::Lines(r.out);
    }

    SPlayer* me = nullptr;
};

// At 72 running tasks nothing more is added, and CanGainTask says so
// exactly from the 72nd on.
TEST_F(TaskBind, SeventyTwoRunningTasksAreTheLimit)
{
    EXPECT_EQ(Eval("for id = 1, 71 do assert(task:AddProcTask(id) == 1) end return task:CanGainTask()"), "1");
    EXPECT_EQ(Eval("return task:AddProcTask(72), task:CanGainTask()"), "1|0");
    EXPECT_EQ(Eval("return task:AddProcTask(73), task:IsTaskProc(73), task:CanGainTask()"), "0|0|0");
    // Below the limit again once one leaves.
    EXPECT_EQ(Eval("task:DelProcTask(1) return task:CanGainTask(), task:AddProcTask(73)"), "1|1");
}

// Ascending task ids, then 0 until the cursor starts again.
TEST_F(TaskBind, IterationIsAscendingAndStaysAtTheEnd)
{
    EXPECT_EQ(Eval("for _, id in ipairs({40, 3, 4294967295, 17}) do task:AddProcTask(id) end "
                   "task:RestartIterTask() local out = {} "
                   "for i = 1, 6 do out[#out + 1] = task:IterTask() end return table.concat(out, ',')"),
              "3,17,40,4294967295,0,0");
    EXPECT_EQ(Eval("return task:IterTask()"), "0");
    EXPECT_EQ(Eval("task:RestartIterTask() return task:IterTask()"), "3");
}

// Ids, indexes and bits at the ends of their ranges read 0 and raise no
// error; constants read as the window shows them.
TEST_F(TaskBind, RangesEndQuietly)
{
    me->GetTask().SetTaskVal(0x7FFFFFFF, 1);
    me->GetTask().SetTaskVal(-9, 512);
    me->GetTask().SetTaskVal(11, 6);
    me->GetTask().SetTaskVal(22, 9);
    me->GetTask().SetDoneCount(4096, 3);
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return task:GetTaskVal(1), task:GetTaskVal(512)", "2147483647|-9"},
        {"return task:GetTaskVal(0), task:GetTaskVal(513), task:GetTaskVal(-1)", "0|0|0"},
        // 2^32 + 1 is id 1 once taken modulo 2^32.
        {"return task:GetTaskVal(4294967297)", "2147483647"},
        {"return task:GetTaskValBit(1, 30), task:GetTaskValBit(1, 31)", "1|0"},
        {"return task:GetTaskValBit(1, 32), task:GetTaskValBit(1, -1), task:GetTaskValBit(513, 0)", "0|0|0"},
        {"return task:GetTaskDoneCnt(4096), task:GetTaskDoneCnt(4097), task:GetTaskDoneCnt(0)", "3|0|0"},
        {"return task:GetKillAwardResidueTime(0), task:GetKillAwardResidueTime(1), "
         "task:GetKillAwardResidueTime(2), task:GetKillAwardResidueTime(-1)",
         "11|22|0|0"},
        {"return task:GetLimitMaxCnt(), task:CalcTotalScheduleVal()", "36|100"},
        {"return task:IsScheduleTaskComp(99), task:IsTaskProc(99), task:GetProcTaskQuery(99)", "1|0|nil"},
        {"return task:GetScheduleRwdLvPLimit(-1), task:GetScheduleTaskID(-1), task:GetScheduleTaskLv(-1)",
         "0|4294967295|-1"},
        {"task:ReqEnterActivity(1) task:ReqTransToTgt(2) return 'quiet'", "quiet"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
    EXPECT_TRUE(TakeRequests().empty()) << "ReqEnterActivity and ReqTransToTgt send nothing";
}

// A script that keeps the query object of a task that has left the list
// holds a detached object: it reads 0 and changes nothing (under ASan a
// freed object would be caught here), and the same object serves the task
// when it comes back.
TEST_F(TaskBind, AQueryKeptAfterTheTaskLeftIsInert)
{
    ASSERT_EQ(Eval("task:AddProcTask(5) q = task:GetProcTaskQuery(5) q:ChgParam(0, 7) q:SetTaskFinished() "
                   "return q:GetParam(0), q:GetTaskFinished()"),
              "7|1");
    EXPECT_EQ(Eval("q:ChgParam(5, 1) q:ChgParam(-1, 1) return q:GetParam(5), q:IsTimerStart(5), q:GetParam(0)"),
              "0|0|7");
    EXPECT_EQ(Eval("task:DelProcTask(5) return task:GetProcTaskQuery(5), task:IsTaskProc(5)"), "nil|0");
    const struct {
        const char* code;
        const char* want;
    } stale[] = {
        {"q:ChgParam(0, 9) q:ModParam(1, 4) q:SetTaskFinished() q:SetAutoFindInfo(3, 4) return 'done'", "done"},
        {"return q:GetParam(0), q:GetParam(1), q:GetTaskFinished(), q:IsForceComp()", "0|0|0|0"},
        {"return q:GetPassedTime(0), q:IsTimerStart(0), q:IsTimeCondFinish(0), q:IsTimeCondFailed(0)", "0|0|0|0"},
        {"q:SetItemUsable(1, 2, 3, 4, 1) return q:GetCircles(), q:GetCirclesDoneCnt()", "0|0"},
    };
    for (const auto& c : stale)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
    EXPECT_FALSE(me->GetTask().IsTaskProc(5)) << "the stale writes added nothing";
    // Back in the list: the kept object reads the new record.
    EXPECT_EQ(Eval("task:AddProcTask(5) return rawequal(q, task:GetProcTaskQuery(5)) and 1 or 0, q:GetParam(0), "
                   "q:GetTaskFinished()"),
              "1|0|0");
    EXPECT_EQ(Eval("q:ChgParam(0, 3) return task:GetProcTaskQuery(5):GetParam(0)"), "3");
}

// The reward choices go out as a table in the order picked, byte for byte
// as the peer reads it; the optional arguments take their defaults.
TEST_F(TaskBind, RequestsAsThePeerReadsThem)
{
    ASSERT_TRUE(Lua("TaskEnv = {} function TaskEnv:IsItemMatch(task, item) return item ~= 13 end"));
    EXPECT_EQ(Eval("task:UpdateCurDlgTaskId(3000000000) return task:AddRwdItemChoice(12), "
                   "task:AddRwdItemChoice(13), task:AddRwdItemChoice(4000000000), task:AddRwdItemChoice(-1)"),
              "1|0|1|1");
    EXPECT_EQ(Eval("task:ReqResTaskRwd(77, -5) task:ReqResTaskRwd(78, 1) task:ReqRspTaskRcv(9) "
                   "task:ReqRspTaskRcv(9, 0) task:ReqAbandonTask(-1) task:ReqShrTask(4, 5)"),
              "");
    EXPECT_EQ(SentAsPeerReadsThem(),
              (std::vector<std::string>{"RspRwordT u77 i-5 t{i1:u12,i2:u4000000000,i3:u4294967295}",
                                        "RspRwordT u78 i1 t{}", "RspRcvT u9 u1", "RspRcvT u9 u0",
                                        "ReqAbandonT u4294967295", "ReqShareT u4 u5"}));
}

}  // namespace

namespace {

// The schedule's current count is the needed count until the task runs,
// then its parameter 0.
TEST_F(TaskBind, ScheduleCountOfATaskNotRunningIsItsNeededCount)
{
    ASSERT_TRUE(Lua("TaskEnv = { GetSchedulePrams = function(id) return '/' .. (id + 1) end }"));
    EXPECT_EQ(Eval("return task:GetScheduleTaskNeedCnt(6), task:GetScheduleTaskCurCnt(6), task:IsScheduleTaskComp(6)"),
              "7|7|1");
    EXPECT_EQ(Eval("task:AddProcTask(6) task:ChgProcTaskParam(6, 0, 3) "
                   "return task:GetScheduleTaskCurCnt(6), task:IsScheduleTaskComp(6)"),
              "3|0");
}

// An open receive sends the number 0 and an empty text when the script
// leaves them out.
TEST_F(TaskBind, OpenReceiveTakesItsDefaults)
{
    UseFixedTable(SCfgSlotOf("task"), gTaskCfgSetCreator, {{{"id", "1"}, {"flags", "32"}}});
    EXPECT_EQ(Eval("task:ReqOpenTaskRecv(1) task:ReqOpenTaskRecv(1, 4294967295, 'go')"), "");
    EXPECT_EQ(SentAsPeerReadsThem(), (std::vector<std::string>{"ReqOTR u1 u0 s\"\"", "ReqOTR u1 u4294967295 s\"go\""}));
}

}  // namespace
