#pragma once
// The player's tasks and the task module as the scripts see them: the calls
// whose Lua form differs from the logic's own method (the requests and costs
// that live in the task requests view, ids taken whole as the scripts pass
// them, results narrowed to the 32-bit numbers the scripts read, arguments
// checked but not used). Each takes the object first, never null (the
// binding checks self first), and carries the Lua name; the package sees
// them through a using-directive.
#include <cstdint>

class SItem;
class SPlayerTask;
class SScheduleTaskCfg;
class STaskMgr;

namespace zk_luatask {

// ---- SPlayerTask: values and counts
// Task value n for 1..512, 0 for any other n (4294967295 included).
int32_t GetTaskVal(SPlayerTask* task, uint32_t n);
// 0 for a negative bit, without asking the task object.
int32_t GetTaskValBit(SPlayerTask* task, uint32_t n, int32_t bit);
int32_t GetTaskDoneCnt(SPlayerTask* task, uint32_t taskId);
double CalcTotalScheduleVal(SPlayerTask* task);
double GetLimitMaxCnt(SPlayerTask* task);
void UpdateSelRTasks(SPlayerTask* task, uint32_t row, uint32_t first, uint32_t second, uint32_t third,
                     uint32_t fourth);
void UpdateTimer(SPlayerTask* task, uint32_t show, int32_t seconds);

// ---- SPlayerTask: the schedule
int32_t GetCurScheduleVal(SPlayerTask* task);
int32_t GetBaseScheduleVal(SPlayerTask* task);
void ReqRwdSchedule(SPlayerTask* task, int32_t level);
int32_t GetScheduleCnt(SPlayerTask* task);
// 4294967295 for a row outside the table.
uint32_t GetScheduleTaskID(SPlayerTask* task, int32_t row);
int32_t GetScheduleTaskLv(SPlayerTask* task, int32_t row);
int32_t GetScheduleRwdLvs(SPlayerTask* task);
// 0 for a negative level.
int32_t GetScheduleRwdLvPLimit(SPlayerTask* task, int32_t level);
SItem* GetScheduleRwdItem(SPlayerTask* task, int32_t level, int32_t index);
int32_t IsScheduleRwded(SPlayerTask* task, int32_t level);

// ---- SPlayerTask: picks, random tasks, force completion
int32_t GetTotalPickTaskLimit(SPlayerTask* task);
int32_t GetIBUsedRefresh(SPlayerTask* task);
int32_t ChkForceComplete(SPlayerTask* task, uint32_t taskId);
void ReqForceComplete(SPlayerTask* task, uint32_t taskId, uint32_t mode);
// The 64-bit costs held at the 32-bit limits the scripts read.
int32_t GetForceCompleteIBCost(SPlayerTask* task, uint32_t taskId);
SItem* GetForceCompleteItem(SPlayerTask* task, uint32_t taskId);
int32_t GetForceComplteItemCnt(SPlayerTask* task, uint32_t taskId);
int32_t GetForceCompleteMoney(SPlayerTask* task, uint32_t taskId);
int32_t GetForceCompleteMoneyCondLv(SPlayerTask* task, uint32_t taskId);

// ---- SPlayerTask: requests
void ReqRspTaskRcv(SPlayerTask* task, uint32_t taskId, uint32_t answer);
void ReqRcvTask(SPlayerTask* task, uint32_t taskId);
void ReqRcvTByTeam(SPlayerTask* task, uint32_t taskId);
void CancelRcv(SPlayerTask* task, uint32_t taskId);
void ReqResTaskRwd(SPlayerTask* task, uint32_t taskId, int32_t choice);
void ReqAbandonTask(SPlayerTask* task, uint32_t taskId);
void ReqShrTask(SPlayerTask* task, uint32_t taskId, uint32_t target);
void RspSyncTsCanRcv(SPlayerTask* task, uint32_t taskId, uint32_t mark);
void ClearRwdItemChoice(SPlayerTask* task);
int32_t AddRwdItemChoice(SPlayerTask* task, uint32_t choice);
void ReqGainOfflineAward(SPlayerTask* task, int32_t kind);
void ReqGainKillAward(SPlayerTask* task, int32_t kind);
void ReqOpenTaskRecv(SPlayerTask* task, uint32_t taskId, uint32_t number, const char* text);

// ---- STaskMgr
// "" whatever the argument.
const char* GetTaskRwdDesc(STaskMgr* mgr, double ignored);
// An application shown without a time limit.
void AddApp(STaskMgr* mgr, uint32_t app);
uint32_t GetCircleId(STaskMgr* mgr, uint32_t taskId);

// ---- SScheduleTaskCfg
// Column task_schedule_task_id of the row (from 0); 4294967295 outside.
uint32_t GetTaskId(SScheduleTaskCfg* cfg, int32_t row);

}  // namespace zk_luatask
