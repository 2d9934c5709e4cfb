#pragma once
#include <cstdint>

class SItem;
class SPlayerTask;

// What a player's task object asks of the server and answers about costs:
// the named requests about tasks, the check and the costs of completing a
// task at once (force completion), the schedule of daily tasks with its
// reward levels, the reward items picked in a task dialogue, and the pick
// limit. A view on the task object, made where it is used: it keeps
// nothing itself (the reward choices live in the task object). Nothing here
// changes a running task; the server answers with the task messages.
//
// Requests answer 1 when they were sent, 0 when a condition failed, there
// is no connection, or their arguments do not all fit one request (such a
// request is never sent cut short).
class SPlayerTaskRequests {
public:
    explicit SPlayerTaskRequests(SPlayerTask& task) : m_task(task) {}

    // ---- requests
    int32_t ReqRcvTask(uint32_t taskId);
    // Only while the local player leads a team.
    int32_t ReqRcvTByTeam(uint32_t taskId);
    int32_t CancelRcv(uint32_t taskId);
    int32_t ReqAbandonTask(uint32_t taskId);
    int32_t ReqShrTask(uint32_t first, uint32_t second);
    int32_t ReqRspTaskRcv(uint32_t first, uint32_t second = 1);
    // The reward choices as a table {1 = id, 2 = id, ...} in the order they
    // were picked; the choices are emptied afterwards, sent or not.
    int32_t ReqResTaskRwd(uint32_t first, int32_t second);
    // Only when ChkForceComplete allows it.
    int32_t ReqForceComplete(uint32_t taskId, uint32_t value);
    // Not for a reward level already taken.
    int32_t ReqRwdSchedule(int32_t level);
    // Kind 0 (gold) or 1 (cash), with the player present.
    int32_t ReqGainOfflineAward(int32_t kind);
    // Kind 0 (double) or 1 (treble experience), with the player and its avatar.
    int32_t ReqGainKillAward(int32_t kind);
    // Only for a task whose "flags" have bit 5 (32), with the player present.
    int32_t ReqOpenTaskRecv(uint32_t taskId, uint32_t value = 0, const char* text = "");

    // ---- force completion
    // The task runs, is not force-completed yet, and its circle (or else
    // its series) allows it.
    bool ChkForceComplete(uint32_t taskId) const;
    // Costs of a circle task scale with the circles left, 11 - c. They are
    // worked out in 64 bits from table cells, the player's level and the
    // circle count (none of which is bounded), so no value can wrap; the
    // money cost is held at the 64-bit limits. A task in no circle and no
    // series costs 0 (item: none).
    int64_t GetForceCompleteIBCost(uint32_t taskId) const;
    SItem* GetForceCompleteItem(uint32_t taskId) const;
    int64_t GetForceComplteItemCnt(uint32_t taskId) const;
    int64_t GetForceCompleteMoney(uint32_t taskId) const;
    int32_t GetForceCompleteMoneyCondLv(uint32_t taskId) const;

    // ---- picks and choices
    // The player's extra allowance + "taskdonelimit" of task 1594.
    int32_t GetTotalPickTaskLimit() const;
    // "player_common_randtask_refresh_ib"; -1 when missing.
    int32_t GetIBUsedRefresh() const;
    void ClearRwdItemChoice();
    // 1 when the current dialogue task takes the item (TaskEnv:IsItemMatch):
    // it moves to the end of the choices (added once); else 0.
    int32_t AddRwdItemChoice(uint32_t itemId);

    // ---- schedule
    int32_t GetScheduleCnt() const;
    int32_t GetScheduleTaskID(int32_t row) const;
    int32_t GetScheduleTaskLv(int32_t row) const;
    int32_t GetScheduleRwdLvs() const;
    // 0 at or beyond the last reward level.
    int32_t GetScheduleRwdLvPLimit(int32_t level) const;
    // Reward item i (0..3) of a level with its count; null when none.
    SItem* GetScheduleRwdItem(int32_t level, int32_t i) const;
    // Bit `level` of the high half of task value 25, for an existing level.
    bool IsScheduleRwded(int32_t level) const;
    int32_t GetBaseScheduleVal() const;
    // The base value + the low half of task value 25.
    int32_t GetCurScheduleVal() const;
    static int32_t CalcTotalScheduleVal() { return 100; }

private:
    int32_t Level() const;

    SPlayerTask& m_task;
};
