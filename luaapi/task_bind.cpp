/*
 * Implements the Lua-facing task calls declared in the header by forwarding each one to the
 * player's task object, to a temporary SPlayerTaskRequests view built over it, to the task
 * manager, or to a config table. Arguments and results are reshaped on the way: value indices
 * outside 1..kTaskValCount collapse to 0, 64-bit costs are clamped into int32, and bools become 1
 * or 0. A null text becomes the empty string. Each request call builds a fresh view from *task and
 * drops it at the end of the statement, so nothing in this file carries over from one call to the
 * next.
 */
#include "luaapi/task_bind.h"

#include <climits>

#include "config/tab_config.h"
#include "config/task_tables.h"
#include "player/player_task.h"
#include "task/task_mgr.h"
#include "task/task_request.h"

namespace {

// Clamps a 64-bit value into int32. For example, 5000000000 becomes 2147483647, -5000000000
// becomes -2147483648, and anything already in range passes unchanged.
int32_t Held32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

// A task value index as the scripts pass it: only 1..512 name a value.
int32_t ValueIndex(uint32_t n) { return n >= 1 && n <= static_cast<uint32_t>(kTaskValCount) ? static_cast<int32_t>(n) : 0; }

// The column of SScheduleTaskCfg rows that GetTaskId reads.
constexpr int32_t kScheduleTaskIdColumn = 0;

}  // namespace

namespace zk_luatask {

// n goes through ValueIndex first, so an n of 0 or 513 reaches the task object as index 0.
int32_t GetTaskVal(SPlayerTask* task, uint32_t n) { return task->GetTaskVal(ValueIndex(n)); }

int32_t GetTaskValBit(SPlayerTask* task, uint32_t n, int32_t bit)
{
    // A negative bit short-circuits to 0 without touching the task. Otherwise n is still filtered,
    // so bit 3 of n = 600 asks about index 0.
    return bit < 0 ? 0 : task->GetTaskValBit(ValueIndex(n), bit);
}

int32_t GetTaskDoneCnt(SPlayerTask* task, uint32_t taskId) { return task->GetTaskDoneCnt(taskId); }

// The task argument is ignored. The total comes from a static of SPlayerTaskRequests, so it is the
// same whichever player object is passed.
double CalcTotalScheduleVal(SPlayerTask*) { return SPlayerTaskRequests::CalcTotalScheduleVal(); }
double GetLimitMaxCnt(SPlayerTask* task) { return task->GetLimitMaxCnt(); }

void UpdateSelRTasks(SPlayerTask* task, uint32_t row, uint32_t first, uint32_t second, uint32_t third,
                     uint32_t fourth)
{
    // row crosses to int32 by a plain cast, which wraps modulo 2^32 (guaranteed since C++20), so
    // 4294967295 arrives as -1. The four ids pass through unchanged.
    task->UpdateSelRTasks(static_cast<int32_t>(row), first, second, third, fourth);
}

void UpdateTimer(SPlayerTask* task, uint32_t show, int32_t seconds)
{
    // show is cast the same way as row above, so values above 2147483647 arrive negative.
    task->UpdateTimer(static_cast<int32_t>(show), seconds);
}

// Each schedule call from here on builds a temporary SPlayerTaskRequests over *task, makes one
// call on it and discards it at the end of the statement.
int32_t GetCurScheduleVal(SPlayerTask* task) { return SPlayerTaskRequests(*task).GetCurScheduleVal(); }
int32_t GetBaseScheduleVal(SPlayerTask* task) { return SPlayerTaskRequests(*task).GetBaseScheduleVal(); }
void ReqRwdSchedule(SPlayerTask* task, int32_t level) { SPlayerTaskRequests(*task).ReqRwdSchedule(level); }
int32_t GetScheduleCnt(SPlayerTask* task) { return SPlayerTaskRequests(*task).GetScheduleCnt(); }

uint32_t GetScheduleTaskID(SPlayerTask* task, int32_t row)
{
    // The result is cast to uint32, so a result of -1 reaches the scripts as 4294967295.
    return static_cast<uint32_t>(SPlayerTaskRequests(*task).GetScheduleTaskID(row));
}

int32_t GetScheduleTaskLv(SPlayerTask* task, int32_t row) { return SPlayerTaskRequests(*task).GetScheduleTaskLv(row); }
int32_t GetScheduleRwdLvs(SPlayerTask* task) { return SPlayerTaskRequests(*task).GetScheduleRwdLvs(); }

int32_t GetScheduleRwdLvPLimit(SPlayerTask* task, int32_t level)
{
    // A negative level returns 0 before any view is built.
    return level < 0 ? 0 : SPlayerTaskRequests(*task).GetScheduleRwdLvPLimit(level);
}

SItem* GetScheduleRwdItem(SPlayerTask* task, int32_t level, int32_t index)
{
    return SPlayerTaskRequests(*task).GetScheduleRwdItem(level, index);
}

int32_t IsScheduleRwded(SPlayerTask* task, int32_t level)
{
    // The bool is turned into 1 or 0 for the scripts.
    return SPlayerTaskRequests(*task).IsScheduleRwded(level) ? 1 : 0;
}

int32_t GetTotalPickTaskLimit(SPlayerTask* task) { return SPlayerTaskRequests(*task).GetTotalPickTaskLimit(); }
int32_t GetIBUsedRefresh(SPlayerTask* task) { return SPlayerTaskRequests(*task).GetIBUsedRefresh(); }

int32_t ChkForceComplete(SPlayerTask* task, uint32_t taskId)
{
    return SPlayerTaskRequests(*task).ChkForceComplete(taskId) ? 1 : 0;
}

void ReqForceComplete(SPlayerTask* task, uint32_t taskId, uint32_t mode)
{
    SPlayerTaskRequests(*task).ReqForceComplete(taskId, mode);
}

int32_t GetForceCompleteIBCost(SPlayerTask* task, uint32_t taskId)
{
    // Held32 clamps the cost, so a cost above 2147483647 reads as 2147483647 instead of wrapping
    // negative.
    return Held32(SPlayerTaskRequests(*task).GetForceCompleteIBCost(taskId));
}

SItem* GetForceCompleteItem(SPlayerTask* task, uint32_t taskId)
{
    return SPlayerTaskRequests(*task).GetForceCompleteItem(taskId);
}

int32_t GetForceComplteItemCnt(SPlayerTask* task, uint32_t taskId)
{
    return Held32(SPlayerTaskRequests(*task).GetForceComplteItemCnt(taskId));
}

int32_t GetForceCompleteMoney(SPlayerTask* task, uint32_t taskId)
{
    return Held32(SPlayerTaskRequests(*task).GetForceCompleteMoney(taskId));
}

int32_t GetForceCompleteMoneyCondLv(SPlayerTask* task, uint32_t taskId)
{
    return SPlayerTaskRequests(*task).GetForceCompleteMoneyCondLv(taskId);
}

void ReqRspTaskRcv(SPlayerTask* task, uint32_t taskId, uint32_t answer)
{
    SPlayerTaskRequests(*task).ReqRspTaskRcv(taskId, answer);
}
void ReqRcvTask(SPlayerTask* task, uint32_t taskId) { SPlayerTaskRequests(*task).ReqRcvTask(taskId); }
void ReqRcvTByTeam(SPlayerTask* task, uint32_t taskId) { SPlayerTaskRequests(*task).ReqRcvTByTeam(taskId); }
void CancelRcv(SPlayerTask* task, uint32_t taskId) { SPlayerTaskRequests(*task).CancelRcv(taskId); }
void ReqResTaskRwd(SPlayerTask* task, uint32_t taskId, int32_t choice)
{
    SPlayerTaskRequests(*task).ReqResTaskRwd(taskId, choice);
}
void ReqAbandonTask(SPlayerTask* task, uint32_t taskId) { SPlayerTaskRequests(*task).ReqAbandonTask(taskId); }
void ReqShrTask(SPlayerTask* task, uint32_t taskId, uint32_t target)
{
    SPlayerTaskRequests(*task).ReqShrTask(taskId, target);
}
void RspSyncTsCanRcv(SPlayerTask* task, uint32_t taskId, uint32_t mark)
{
    task->RspSyncTsCanRcv(taskId, static_cast<int32_t>(mark));
}
void ClearRwdItemChoice(SPlayerTask* task) { SPlayerTaskRequests(*task).ClearRwdItemChoice(); }
int32_t AddRwdItemChoice(SPlayerTask* task, uint32_t choice) { return SPlayerTaskRequests(*task).AddRwdItemChoice(choice); }
void ReqGainOfflineAward(SPlayerTask* task, int32_t kind) { SPlayerTaskRequests(*task).ReqGainOfflineAward(kind); }
void ReqGainKillAward(SPlayerTask* task, int32_t kind) { SPlayerTaskRequests(*task).ReqGainKillAward(kind); }
void ReqOpenTaskRecv(SPlayerTask* task, uint32_t taskId, uint32_t number, const char* text)
{
    // A null text from Lua is replaced by the empty string, so the request never receives a null
    // pointer.
    SPlayerTaskRequests(*task).ReqOpenTaskRecv(taskId, number, text != nullptr ? text : "");
}

// Both arguments are ignored, and every call returns the same empty literal.
const char* GetTaskRwdDesc(STaskMgr*, double) { return ""; }
// The second argument is fixed at -1 for every application added from Lua.
void AddApp(STaskMgr* mgr, uint32_t app) { mgr->AddApp(app, -1); }
uint32_t GetCircleId(STaskMgr* mgr, uint32_t taskId) { return static_cast<uint32_t>(mgr->GetCircleId(taskId)); }

uint32_t GetTaskId(SScheduleTaskCfg* cfg, int32_t row)
{
    // Reads column kScheduleTaskIdColumn of the row through SCfgGetInt and reinterprets it as
    // uint32, so a -1 result becomes 4294967295.
    return static_cast<uint32_t>(SCfgGetInt(kScheduleTaskIdColumn, cfg, row));
}

}  // namespace zk_luatask
