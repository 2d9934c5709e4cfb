/*
 * Builds the task requests sent to the server and answers the queries behind their dialogs. Each
 * request is written through one SRpcMsg and sent only when every argument fit, so a send function
 * returns 0 both when a check refuses it and when writing fails. Force-completion checks and costs
 * come from the circle-task row when the task has one and from its series row otherwise, and
 * circle costs scale with the circles still left. Chosen reward items gather in the task object's
 * choice list until ReqResTaskRwd sends and empties it, and the schedule points and taken reward
 * levels share one task value.
 */
#include "task/task_request.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "config/cfg_list.h"
#include "config/player_tables.h"
#include "config/tab_config.h"
#include "config/task_tables.h"
#include "core/client_core.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "player/player_task.h"
#include "player/player_task_tables.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "social/team_mgr.h"
#include "task/task_time.h"

namespace {

using player_task_cfg::CircleIntOf;
using player_task_cfg::CircleRowOf;
using player_task_cfg::TaskIntOf;

// The task whose "taskdonelimit" is the base pick allowance.
constexpr uint32_t kPickLimitTask = 1594;
// Bit 5 of a task's "flags": the task may be received by an open request.
constexpr int32_t kTaskFlagOpenReceive = 32;
// The circles of a circle task; the costs scale with the ones left.
constexpr int64_t kCircleCount = 11;
// Schedule reward items per level.
constexpr int32_t kScheduleRwdItems = 4;
// Task value 25 marks taken reward levels in its high 16 bits.
constexpr int32_t kScheduleLevelBits = 16;

// Columns of "scheduletasks" and "scheduletasksrwd".
enum : int32_t {
    // Column indices; the task and reward tables each reuse 0 for their own first column.
    kScheduleTaskId = 0,
    kScheduleTaskLv = 2,
    kScheduleRwdLimit = 0,
    kScheduleRwdItem0 = 1,  // item i at 1 + 2i, its count at 2 + 2i
};

ILogicCfg* ScheduleTasks() { return SGetFixedCfg(SCfgSlotOf(kScheduleTasksName)); }
ILogicCfg* ScheduleRewards() { return SGetFixedCfg(SCfgSlotOf(kScheduleTasksRwdName)); }

// Saturates instead of wrapping: 2^31 becomes INT32_MAX.
int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

// Saturates the 128-bit money products into 64 bits.
int64_t Clamp64(__int128 v)
{
    if (v > INT64_MAX)
        return INT64_MAX;
    if (v < INT64_MIN)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

// The series row of a task ("group" - 1); false when the group is 0, the
// task has no row or the table no such row.
bool SeriesRowOf(uint32_t taskId, SCfgRow* row)
{
    // Group 1 is table row 0; group 0 or below has no series.
    const int32_t group = TaskIntOf(taskId, "group");
    return group >= 1 && SCfgGetRow(SGetFixedCfg(SCfgSlotOf(kTaskSeriesName)), group - 1, row);
}

bool CircleRow(int32_t circle, SCfgRow* row)
{
    return circle >= 0 && SCfgGetRow(SGetFixedCfg(SCfgSlotOf(kCircleTaskName)), circle, row);
}

// The description item of an item key text "g,d,p,l" (numbers it lacks
// read 0) with a stack count (-1: the item's own); null for an empty text.
SItem* KeyTextItem(const char* text, int32_t count)
{
    // Null and "" both give null before any parse.
    if (text == nullptr || *text == 0)
        return nullptr;
    int32_t keys[4] = {0, 0, 0, 0};
    // The three commas are the separators of the four key numbers.
    STaskScanInts(text, ",,,", keys, 4);
    return SPlayerFeatureWorld().GetDescItem(keys, count, 0);
}

// Sends a request whose arguments the caller wrote; 0 when one of them did
// not fit (`complete` false): such a request goes nowhere rather than cut.
int32_t SendWhole(SRpcMsg& msg, bool complete) { return complete ? msg.Send() : 0; }

// `ok` stays false after the first failed write, so no later argument is written and SendWhole
// returns 0.
int32_t SendUInts(const char* name, std::initializer_list<uint32_t> args)
{
    SRpcMsg msg;
    bool ok = msg.Begin(name) != 0;
    for (uint32_t a : args)
        ok = ok && msg.Args().PutUInt(a) != 0;
    return SendWhole(msg, ok);
}

int32_t SendInt(const char* name, int32_t value)
{
    SRpcMsg msg;
    return SendWhole(msg, msg.Begin(name) != 0 && msg.Args().PutInt(value) != 0);
}

// TaskEnv:IsItemMatch(task, item) answered true (or a nonzero number, as
// the scripts' other yes-or-no answers are read).
bool ScriptsMatchItem(uint32_t taskId, uint32_t itemId)
{
    // The call is made only with a Lua state present; otherwise no item matches.
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr || env->GetLuaState() == nullptr)
        return false;
    SScriptCall call(env, "TaskEnv", "IsItemMatch", true);
    // The task id is pushed first, then the item id.
    if (!call.IsFound() || !env->PushUInt(taskId) || !env->PushUInt(itemId))
        return false;
    if (!call.Call() || call.GetResultCount() < 1)
        return false;
    int32_t answer = 0;
    // The answer is read from the slot GetFuncIndex gives; a value that is neither a number nor a
    // boolean counts as no match.
    return env->ToIntOrBool(call.GetFuncIndex(), &answer) && answer != 0;
}

} // namespace

// ---------------------------------------------------------------- requests

int32_t SPlayerTaskRequests::ReqRcvTask(uint32_t taskId) { return SendUInts("ReqRcvT", {taskId, 0, 0}); }

// Only the team captain may receive a task for the team; others send nothing.
int32_t SPlayerTaskRequests::ReqRcvTByTeam(uint32_t taskId)
{
    const SClientTeamMgr* team = SGetTeamMgr();
    if (team == nullptr || !team->IsCaptain())
        return 0;
    return SendUInts("ReqRcvTTm", {taskId, 0, 0});
}

int32_t SPlayerTaskRequests::CancelRcv(uint32_t taskId) { return SendUInts("CancelRcv", {taskId}); }
int32_t SPlayerTaskRequests::ReqAbandonTask(uint32_t taskId) { return SendUInts("ReqAbandonT", {taskId}); }
int32_t SPlayerTaskRequests::ReqShrTask(uint32_t first, uint32_t second)
{
    return SendUInts("ReqShareT", {first, second});
}
int32_t SPlayerTaskRequests::ReqRspTaskRcv(uint32_t first, uint32_t second)
{
    return SendUInts("RspRcvT", {first, second});
}

// Sends the task, the answer and the chosen items as a 1-based table: choices {900, 901} become
// entries (1, 900) and (2, 901), then nil.
int32_t SPlayerTaskRequests::ReqResTaskRwd(uint32_t first, int32_t second)
{
    std::vector<uint32_t>& choices = m_task.GetRwdItemChoices();
    SRpcMsg msg;
    SRpcArgWriter& args = msg.Args();
    bool ok = msg.Begin("RspRwordT") != 0 && args.PutUInt(first) != 0 && args.PutInt(second) != 0 &&
              args.BeginTable() != 0;
    for (size_t i = 0; ok && i < choices.size(); ++i)
        ok = args.PutInt(static_cast<int32_t>(i + 1)) != 0 && args.PutUInt(choices[i]) != 0;
    // The table's end must fit too: a table without it would be read on
    // into whatever follows.
    ok = ok && args.PutNil() != 0;
    // The choices are emptied even when the message is not sent.
    choices.clear();
    return SendWhole(msg, ok);
}

int32_t SPlayerTaskRequests::ReqForceComplete(uint32_t taskId, uint32_t value)
{
    // Refused locally when ChkForceComplete says no, so no request is sent.
    if (!ChkForceComplete(taskId))
        return 0;
    return SendUInts("ReqDirCmpT", {taskId, value});
}

int32_t SPlayerTaskRequests::ReqRwdSchedule(int32_t level)
{
    // Levels already marked taken are not asked again; levels without a bit are never marked, so
    // they are always sent.
    if (IsScheduleRwded(level))
        return 0;
    return SendInt("RqSchedule", level);
}

int32_t SPlayerTaskRequests::ReqGainOfflineAward(int32_t kind)
{
    // Only kinds 0 and 1 are accepted, and only while the owner player exists.
    if ((kind != 0 && kind != 1) || SOwnerPlayer(m_task.GetOwner()) == nullptr)
        return 0;
    return SendInt("GainTaskOffline", kind);
}

int32_t SPlayerTaskRequests::ReqGainKillAward(int32_t kind)
{
    // The kill award also needs the avatar present.
    if ((kind != 0 && kind != 1) || SOwnerPlayer(m_task.GetOwner()) == nullptr || !SPlayerFeatureWorld().HasAvatar())
        return 0;
    return SendInt("GainKMAward", kind);
}

int32_t SPlayerTaskRequests::ReqOpenTaskRecv(uint32_t taskId, uint32_t value, const char* text)
{
    if (SOwnerPlayer(m_task.GetOwner()) == nullptr)
        return 0;
    SCfgRow row;
    // The task must have a row with the open-receive flag bit set.
    if (!player_task_cfg::TaskRowOf(taskId, &row) || (SCfgRowIntNamed(row, "flags") & kTaskFlagOpenReceive) == 0)
        return 0;
    SRpcMsg msg;
    SRpcArgWriter& args = msg.Args();
    // A null text is sent as an empty string.
    const bool ok = msg.Begin("ReqOTR") != 0 && args.PutUInt(taskId) != 0 && args.PutUInt(value) != 0 &&
                    args.PutString(text != nullptr ? text : "") != 0;
    return SendWhole(msg, ok);
}

// ---------------------------------------------------------------- force completion

bool SPlayerTaskRequests::ChkForceComplete(uint32_t taskId) const
{
    const auto running = m_task.GetProcTasks().find(taskId);
    // The task must be running with bit 0 of its flags clear.
    if (running == m_task.GetProcTasks().end() || (running->second.flags & 1u) != 0)
        return false;
    // A circle row decides for circle tasks even when the task also has a series.
    const int32_t circle = CircleRowOf(taskId);
    if (circle >= 0)
        return CircleIntOf(circle, "task_circle_forececomplete_able") == 1;
    SCfgRow series;
    return SeriesRowOf(taskId, &series) && SCfgRowIntNamed(series, "task_series_canforcecomplete") == 1;
}

int32_t SPlayerTaskRequests::Level() const
{
    // Without an owner player the level reads 0, so money then reduces to the parameter terms
    // alone.
    return SOwnerPlayer(m_task.GetOwner()) != nullptr ? SPlayerFeatureWorld().AvatarLevel() : 0;
}

namespace {

// The circles left of a running circle task (11 - c), or false when the
// task does not run.
bool CirclesLeft(SPlayerTask& task, uint32_t taskId, int64_t* left)
{
    // A task that is not running has no circles left and costs 0.
    SProcTaskQueryer* query = task.GetProcTaskQuery(taskId);
    if (query == nullptr)
        return false;
    *left = kCircleCount - query->GetCircles();
    return true;
}

int64_t NotBelowZero(int64_t v) { return v < 0 ? 0 : v; }

} // namespace

// For a circle task with 3 circles done, 8 are left, so a cell of 10 costs 80; a series cost is
// paid once.
int64_t SPlayerTaskRequests::GetForceCompleteIBCost(uint32_t taskId) const
{
    const int32_t circle = CircleRowOf(taskId);
    if (circle >= 0) {
        int64_t left = 0;
        if (!CirclesLeft(m_task, taskId, &left))
            return 0;
        // |left| < 2^32 and the cell < 2^31: the product fits 64 bits.
        return NotBelowZero(left * CircleIntOf(circle, "task_circle_forececomplete_ib"));
    }
    SCfgRow series;
    return SeriesRowOf(taskId, &series) ? NotBelowZero(SCfgRowIntNamed(series, "task_series_forececomplete_ib")) : 0;
}

SItem* SPlayerTaskRequests::GetForceCompleteItem(uint32_t taskId) const
{
    const int32_t circle = CircleRowOf(taskId);
    SCfgRow row;
    if (circle >= 0)
        return CircleRow(circle, &row) ? KeyTextItem(SCfgRowStrNamed(row, "task_circle_forececomplete_item"), -1)
                                       : nullptr;
    return SeriesRowOf(taskId, &row) ? KeyTextItem(SCfgRowStrNamed(row, "task_series_forececomplete_item"), -1)
                                     : nullptr;
}

int64_t SPlayerTaskRequests::GetForceComplteItemCnt(uint32_t taskId) const
{
    const int32_t circle = CircleRowOf(taskId);
    if (circle >= 0) {
        int64_t left = 0;
        if (!CirclesLeft(m_task, taskId, &left))
            return 0;
        // Same scaling as the cost: 8 circles left times a cell of 2 gives 16 items.
        return NotBelowZero(left * CircleIntOf(circle, "task_circle_forececomplete_itemcount"));
    }
    SCfgRow series;
    return SeriesRowOf(taskId, &series)
               ? NotBelowZero(SCfgRowIntNamed(series, "task_series_forececomplete_itemcount"))
               : 0;
}

int64_t SPlayerTaskRequests::GetForceCompleteMoney(uint32_t taskId) const
{
    // 128-bit, so the level times a 32-bit cell plus the parameter, then times the circles left,
    // cannot overflow before the clamp.
    const __int128 level = Level();
    const int32_t circle = CircleRowOf(taskId);
    if (circle >= 0) {
        int64_t left = 0;
        if (!CirclesLeft(m_task, taskId, &left))
            return 0;
        // Level 50, cell 100 and parameter 20 give 5020 per circle; with 8 left, 40160.
        const __int128 perCircle = level * CircleIntOf(circle, "task_circle_forececomplete_money") +
                                   CircleIntOf(circle, "task_circle_forececomplete_money_param");
        // Not limited below: with more than 11 circles done it is negative.
        return Clamp64(perCircle * left);
    }
    SCfgRow series;
    if (!SeriesRowOf(taskId, &series))
        return 0;
    // A series charges the level formula once: 50 × 100 + 20 = 5020.
    return Clamp64(level * SCfgRowIntNamed(series, "task_series_forececomplete_money") +
                   SCfgRowIntNamed(series, "task_series_forececomplete_money_param"));
}

int32_t SPlayerTaskRequests::GetForceCompleteMoneyCondLv(uint32_t taskId) const
{
    const int32_t circle = CircleRowOf(taskId);
    // Circle tasks read their own row; others read the series, with 0 when there is none.
    if (circle >= 0)
        return CircleIntOf(circle, "task_circle_forececomplete_money_cond_lv");
    SCfgRow series;
    return SeriesRowOf(taskId, &series) ? SCfgRowIntNamed(series, "task_series_forececomplete_money_cond_lv") : 0;
}

// ---------------------------------------------------------------- picks and choices

int32_t SPlayerTaskRequests::GetTotalPickTaskLimit() const
{
    const SPlayer* player = SOwnerPlayer(m_task.GetOwner());
    const int64_t extra = player != nullptr ? player->m_TaskAgents.ExtraTaskLimit : 0;
    // The player's extra allowance is added to the base task's done limit and saturated to 32
    // bits.
    return Clamp32(extra + TaskIntOf(kPickLimitTask, "taskdonelimit"));
}

int32_t SPlayerTaskRequests::GetIBUsedRefresh() const
{
    return SPlayerCfgIntNamed(kPlayerCommonVar, "player_common_randtask_refresh_ib");
}

void SPlayerTaskRequests::ClearRwdItemChoice() { m_task.GetRwdItemChoices().clear(); }

int32_t SPlayerTaskRequests::AddRwdItemChoice(uint32_t itemId)
{
    // A choice is accepted only while a dialog task is current and the scripts match the item to
    // it.
    const uint32_t dialogTask = m_task.GetCurDlgTaskId();
    if (dialogTask == 0 || !ScriptsMatchItem(dialogTask, itemId))
        return 0;
    std::vector<uint32_t>& choices = m_task.GetRwdItemChoices();
    // A repeated item moves to the end instead of being doubled: {7, 8} plus 7 gives {8, 7}.
    const auto found = std::find(choices.begin(), choices.end(), itemId);
    if (found != choices.end())
        choices.erase(found);
    choices.push_back(itemId);
    return 1;
}

// ---------------------------------------------------------------- schedule

int32_t SPlayerTaskRequests::GetScheduleCnt() const { return SCfgGetRowCount(ScheduleTasks()); }

int32_t SPlayerTaskRequests::GetScheduleTaskID(int32_t row) const
{
    return SCfgGetInt(kScheduleTaskId, ScheduleTasks(), row);
}

int32_t SPlayerTaskRequests::GetScheduleTaskLv(int32_t row) const
{
    return SCfgGetInt(kScheduleTaskLv, ScheduleTasks(), row);
}

int32_t SPlayerTaskRequests::GetScheduleRwdLvs() const { return SCfgGetRowCount(ScheduleRewards()); }

int32_t SPlayerTaskRequests::GetScheduleRwdLvPLimit(int32_t level) const
{
    // Levels at or past the table's row count give 0.
    if (level >= GetScheduleRwdLvs())
        return 0;
    return SCfgGetInt(kScheduleRwdLimit, ScheduleRewards(), level);
}

SItem* SPlayerTaskRequests::GetScheduleRwdItem(int32_t level, int32_t i) const
{
    if (i < 0 || i >= kScheduleRwdItems)
        return nullptr;
    ILogicCfg* table = ScheduleRewards();
    // Item i sits in column 1 + 2i and its count in the next one: i = 2 reads columns 5 and 6.
    const char* text = SCfgGetStr(kScheduleRwdItem0 + 2 * i, table, level);
    int32_t keys[4] = {0, 0, 0, 0};
    STaskScanInts(text, ",,,", keys, 4);
    return SPlayerFeatureWorld().GetDescItem(keys, SCfgGetInt(kScheduleRwdItem0 + 2 * i + 1, table, level), 0);
}

bool SPlayerTaskRequests::IsScheduleRwded(int32_t level) const
{
    // Only 16 levels have a bit; a table with more rows has no mark for the
    // others (and the shift must stay inside the value).
    if (level < 0 || level >= GetScheduleRwdLvs() || level >= kScheduleLevelBits)
        return false;
    const uint32_t value = static_cast<uint32_t>(m_task.GetTaskVal(kTaskValSchedule));
    // A value of 0x00030064 marks levels 0 and 1 (bits 16 and 17) as taken.
    return ((value >> (kScheduleLevelBits + level)) & 1u) != 0;
}

int32_t SPlayerTaskRequests::GetBaseScheduleVal() const
{
    const SPlayer* player = SOwnerPlayer(m_task.GetOwner());
    return player != nullptr ? player->m_TaskAgents.BaseScheduleVal : 0;
}

int32_t SPlayerTaskRequests::GetCurScheduleVal() const
{
    // The low 16 bits are the points: 0x00030064 gives 100, and with a base of 50 the result is
    // 150, saturated to 32 bits.
    const int64_t points = static_cast<uint32_t>(m_task.GetTaskVal(kTaskValSchedule)) & 0xFFFFu;
    return Clamp32(GetBaseScheduleVal() + points);
}
