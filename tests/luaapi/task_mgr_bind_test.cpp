// The task module as the scripts reach it through client_all (TaskMgr): the
// condition texts parsed into the module's records, text fields held to
// their 256 bytes, a record refilled in place by the next call, path texts,
// the reward-text overload and the schedule table.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "luaapi/client_all.h"
#include "config/task_tables.h"
#include "player/player.h"
#include "player/player_task.h"
#include "task/task_mgr.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/map/map_links_fixture.h"
#include "tests/logic/task/task_mgr_fixture.h"

namespace {

class TaskMgrBind : public tasktest::TaskWorld {
protected:
    void SetUp() override
    {
        TaskWorld::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(client_all_open(L()), 1);
    }
    lua_State* L() { return core->GetScriptEnv()->GetLuaState(); }
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }
};

// Each parser clears its record first; fields the text does not reach read
// 0 or "".
TEST_F(TaskMgrBind, ConditionTextsFillTheirRecords)
{
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        // A quoted description loses its quotes; the counting flag follows.
        {"local k = TaskMgr:ObjDescToKillCount(\"3005/12/'Wolves: many/more'/1\") "
         "return k.ulTemplateId, k.Count, k.Desc, k.IsCounting",
         "3005|12|Wolves: many|0"},
        {"local k = TaskMgr:ObjDescToKillCount(\"3005/12/'Wolves'/1\") return k.Desc, k.IsCounting",
         "Wolves|1"},
        // A slash ends the description, so the flag after it stays 0.
        {"local k = TaskMgr:ObjDescToKillCount('7/2/Bears/and more/1') return k.Desc, k.IsCounting", "Bears|0"},
        {"local k = TaskMgr:ObjDescToKillCount('7') return k.ulTemplateId, k.Count, k.Desc, k.IsCounting",
         "7|0||0"},
        {"local k = TaskMgr:ObjDescToKillCount('') return k.ulTemplateId, k.Count, k.Desc", "0|0|"},
        // The timer's description is the rest of the text, blanks and
        // slashes kept.
        {"local t = TaskMgr:ObjDescToTimer('600,2, go / come  back /') return t.TimeLimit, t.TimerType, t.Desc",
         "600|2| go / come  back /"},
        {"local t = TaskMgr:ObjDescToTimer('600') return t.TimeLimit, t.TimerType, t.Desc", "600|0|"},
        {"local t = TaskMgr:ObjDescToTimer('-1,-2,x') return t.TimeLimit, t.TimerType", "4294967295|4294967294"},
        {"local d = TaskMgr:SObjDescToDlgNpc('4001/Talk to him / twice') return d.TmplateId, d.Desc",
         "4001|Talk to him / twice"},
        {"local c = TaskMgr:ObjDescToComplex('Gather/1/Herbs/the rest / of it') "
         "return c.Desc, c.ShowStyle, c.Param0, c.Param1",
         "Gather|1|Herbs|the rest / of it"},
        {"local c = TaskMgr:ObjDescToComplex('Gather') return c.Desc, c.ShowStyle, c.Param0, c.Param1",
         "Gather|0||"},
        {"local g = TaskMgr:ObjDescToItemCount('1,2,3,4/5/Ore/1') return g.Count, g.Desc, g.IsCounting",
         "5|Ore|1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
}

// A description of 1,000 characters keeps its first 255 in every record,
// the "rest of the text" fields included.
TEST_F(TaskMgrBind, LongTextFieldsAreCutTo255)
{
    ASSERT_EQ(Eval("long = string.rep('a', 999) .. 'z' return #long"), "1000");
    const struct {
        const char* code;
    } cases[] = {
        {"return TaskMgr:ObjDescToKillCount('1/2/' .. long .. '/1').Desc"},
        {"return TaskMgr:ObjDescToTimer('1,2,' .. long).Desc"},
        {"return TaskMgr:SObjDescToDlgNpc('1/' .. long).Desc"},
        {"return TaskMgr:ObjDescToComplex(long .. '/1/x/y').Desc"},
        {"return TaskMgr:ObjDescToComplex('x/1/' .. long .. '/y').Param0"},
        {"return TaskMgr:ObjDescToComplex('x/1/y/' .. long).Param1"},
        {"return TaskMgr:ObjDescToItemCount('1,2,3,4/5/' .. long .. '/1').Desc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), std::string(255, 'a')) << c.code;
    // The field's 255 characters include the opening apostrophe.
    EXPECT_EQ(Eval("return TaskMgr:ObjDescToKillCount(\"1/2/'\" .. long .. \"'/1\").Desc"), std::string(254, 'a'));
    // The numbers after a cut field are still read.
    EXPECT_EQ(Eval("local k = TaskMgr:ObjDescToKillCount('1/2/' .. long .. '/1') return k.IsCounting"), "1");
}

// The record is the module's single one: a second call overwrites what the
// first call returned, and a script's writes land in it.
TEST_F(TaskMgrBind, ASecondCallRefillsTheSameRecord)
{
    EXPECT_EQ(Eval("first = TaskMgr:ObjDescToKillCount('1/2/one/1') "
                   "local second = TaskMgr:ObjDescToKillCount('9/8/two') "
                   "return rawequal(first, second) and 1 or 0, first.ulTemplateId, first.Desc, first.IsCounting"),
              "1|9|two|0");
    EXPECT_EQ(Eval("first.Count = 44 first.IsCounting = -1 return TaskMgr:ObjDescToKillCount('9').Count, "
                   "first.IsCounting"),
              "0|0");
    EXPECT_EQ(Eval("first.IsCounting = -1 return first.IsCounting"), "4294967295");
}

// Kind 1 takes four numbers; kind 4 and an empty text resolve nothing.
TEST_F(TaskMgrBind, PathTexts)
{
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"local p = TaskMgr:PathDescToDetail(1, 1, '101,20,30,40') "
         "return p.MapId, p.PosX, p.PosY, p.PosZ, p.NpcId, p.PosId",
         "101|20|30|40|0|0"},
        // The map reads unsigned, the position signed.
        {"local p = TaskMgr:PathDescToDetail(1, 1, '-1,-20,30,40') return p.MapId, p.PosX", "4294967295|-20"},
        {"return TaskMgr:PathDescToDetail(1, 4, '101,20,30,40')", "nil"},
        {"return TaskMgr:PathDescToDetail(1, 1, ''), TaskMgr:PathDescToDetail(1, 2, ''), "
         "TaskMgr:PathDescToDetail(1, 3, '')",
         "nil|nil|nil"},
        {"return TaskMgr:PathDescToDetail(1, 2, '4242,1')", "nil"},
        {"return TaskMgr:NeedProcessAutorun(1, 1, '1,2,3,4')", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
}

// Kind 2 finds the position in the map's revive table: position 0 is the
// map alone, a missing row or table resolves nothing. A running task's
// walk target replaces the text's map and position.
TEST_F(TaskMgrBind, RevivePathsReadTheMapsReviveTable)
{
    maplinks::MapTables t;
    for (int n = 1; n <= 2; ++n) {
        maplinks::Row r;
        r[kReviveX] = std::to_string(100 * n + 1);
        r[kReviveY] = std::to_string(100 * n + 2);
        r[kReviveZ] = std::to_string(100 * n + 3);
        t.revives[1].push_back(r);
    }
    maplinks::ScopedMapTables scoped(t);
    const char* path = "local p = TaskMgr:PathDescToDetail(%s) "
                       "if p == nil then return 'nil' end return p.MapId, p.PosX, p.PosY, p.PosZ, p.NpcId, p.PosId";
    const auto run = [&](const std::string& args) {
        char code[512];
        std::snprintf(code, sizeof code, path, args.c_str());
        return Eval(code);
    };
    const struct {
        const char* args;
        const char* want;
    } cases[] = {
        {"1, 2, '1,0'", "1|0|0|0|0|0"},
        {"1, 2, '1,2'", "1|201|202|203|0|2"},
        {"1, 2, '1,3'", "nil"},
        {"1, 2, '2,1'", "nil"},
        {"1, 2, '1'", "1|0|0|0|0|0"},
        {"1, 3, ''", "nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.args), c.want) << c.args;

    SPlayer* me = MakeMe();
    ASSERT_NE(me, nullptr);
    ASSERT_EQ(me->GetTask().AddProcTask(7), 1);
    me->GetTask().GetProcTaskQuery(7)->SetAutoFindInfo(1, 1);
    EXPECT_EQ(run("7, 2, '2,2'"), "1|101|102|103|0|1") << "the walk target wins over the text";
    EXPECT_EQ(run("8, 2, '1,2'"), "1|201|202|203|0|2") << "another task keeps its text";
    me->GetTask().DelProcTask(7);
    EXPECT_EQ(run("7, 2, '2,2'"), "nil") << "once the task left, its text holds again";
}

// The reward text is always empty; the second registration hands a call
// with other arguments to the first, which raises the error.
TEST_F(TaskMgrBind, RewardTextsAndNpcMarks)
{
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return TaskMgr:GetTaskRwdDesc(1), TaskMgr:GetTaskRwdDesc(-7.5), TaskMgr:GetTaskRwdDesc(1e300)", "||"},
        {"return TaskMgr:GetTaskRwdNpcId('<N=3005>Keeper'), TaskMgr:GetTaskRwdNpcId(''), "
         "TaskMgr:GetTaskRwdNpcId('Keeper <N=3005>')",
         "3005|0|0"},
        {"return TaskMgr:GetTaskRwdDesc('x')",
         "ERROR: error in function 'GetTaskRwdDesc'.\n     argument #2 is 'string'; 'number' expected.\n"},
        {"return TaskMgr.GetTaskRwdDesc(nil, 1)", "ERROR: invalid 'self' in function 'GetTaskRwdDesc'"},
        {"return SGetTaskCategory(0)", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
}

// ReqRecommendTasks() sends the level 0.
TEST_F(TaskMgrBind, RecommendationsDefaultToLevelZero)
{
    Sent();
    EXPECT_EQ(Eval("TaskMgr:ReqRecommendTasks() TaskMgr:ReqRecommendTasks(7)"), "");
    EXPECT_EQ(Sent(), (std::vector<tasktest::Bytes>{{kClientMsgTask, kTaskReqRecommend, 0},
                                          {kClientMsgTask, kTaskReqRecommend, 7}}));
}

}  // namespace

namespace {

// The schedule table's task ids by row from 0; a row outside the table and
// a missing cell read as 4294967295.
TEST(ScheduleTaskTable, TaskIdsByRowFromZero)
{
    zkluaapi_test::ApiFixture fx;
    ASSERT_EQ(fx.opened, 1);
    zkluaapi_test::TestTableOf<STabCreatorOf<SScheduleTaskCfg>> table(
        {{"task_schedule_task_id", false}, {"task_schedule_task_desc", true}, {"task_schedule_task_lv", false}},
        {"12\tdaily\t30", "-1\tnone\t1"});
    ASSERT_TRUE(table.Ok());
    EXPECT_EQ(fx.Eval("return SGetScheduleTaskCfg()"), "nil") << "no table yet";
    zkluaapi_test::Rec().tables["scheduletasks"] = table.Cfg();
    EXPECT_EQ(fx.Eval("local c = SGetScheduleTaskCfg() "
                      "return c:GetTaskId(0), c:GetTaskId(1), c:GetTaskId(2), c:GetTaskId(-1)"),
              "12|4294967295|4294967295|4294967295");
    EXPECT_EQ(fx.Eval("return SGetScheduleTaskCfg(1)").rfind("ERROR: error in function 'SGetScheduleTaskCfg'.", 0), 0u);
}

}  // namespace
