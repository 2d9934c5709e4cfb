// The task module's side of the local player's tasks: the message bodies
// handed to the player's task object, and the queries that read it.
#include "base/le_reader.h"
#include "config/cfg_list.h"
#include "player/player.h"
#include "player/player_set.h"
#include "player/player_task.h"
#include "task/task_mgr.h"

namespace {

// The local player's task object; null without the local player.
SPlayerTask* OwnTasks()
{
    SPlayer* me = SGetMe();
    return me != nullptr ? &me->GetTask() : nullptr;
}

// A body read in full; the reader is past bytes 0-1.
SLeReader BodyReader(const uint8_t* data, uint32_t length)
{
    SLeReader r(data, length);
    r.Skip(2);
    return r;
}

// The task the current random-task row names; 0 without a player, a row
// or a task row.
uint32_t RandomDirectTask(const SPlayerTask& tasks)
{
    const int32_t id =
        SCfgGetInt(kRandomTaskColDirectTask, SGetFixedCfg(SCfgSlotOf("randomtask")), tasks.GetRandTaskRow());
    return id > 0 && SIsTaskRowValid(id) ? static_cast<uint32_t>(id) : 0;
}

bool HasDoneCount(uint32_t taskId) { return taskId >= 1 && taskId <= static_cast<uint32_t>(kTaskDoneCountIds); }

} // namespace

// 0: the whole message; the task object checks the length and the records
// and moves the generation once the list is applied.
int STaskMgr::OnTaskList(const uint8_t* data, uint32_t length)
{
    SPlayerTask* tasks = OwnTasks();
    if (tasks == nullptr)
        return 0;
    tasks->ApplyTaskList(data, length);
    return 1;
}

// 1: u32 task id, u32 timer index, i32 value.
int STaskMgr::OnTimer(const uint8_t* data, uint32_t length)
{
    SLeReader r = BodyReader(data, length);
    const uint32_t id = r.U32();
    const uint32_t k = r.U32();
    const int32_t value = r.I32();
    SPlayerTask* tasks = OwnTasks();
    if (!r.Ok() || tasks == nullptr)
        return 0;
    tasks->SetTaskTimer(id, k, value);
    return 1;
}

// 7: u32 task id.
int STaskMgr::OnAccepted(const uint8_t* data, uint32_t length)
{
    SLeReader r = BodyReader(data, length);
    const uint32_t id = r.U32();
    SPlayerTask* tasks = OwnTasks();
    if (!r.Ok() || tasks == nullptr)
        return 0;
    tasks->AddProcTask(id);
    return 1;
}

// 8: u32 task id, byte parameter index, i32 value.
int STaskMgr::OnParam(const uint8_t* data, uint32_t length)
{
    SLeReader r = BodyReader(data, length);
    const uint32_t id = r.U32();
    const uint8_t k = r.U8();
    const int32_t value = r.I32();
    SPlayerTask* tasks = OwnTasks();
    if (!r.Ok() || tasks == nullptr)
        return 0;
    tasks->ChgProcTaskParam(id, k, value);
    return 1;
}

// 9: u32 task id, byte removal reason, byte done count.
int STaskMgr::OnEnded(const uint8_t* data, uint32_t length)
{
    SLeReader r = BodyReader(data, length);
    const uint32_t id = r.U32();
    const uint8_t reason = r.U8();
    const uint8_t done = r.U8();
    SPlayerTask* tasks = OwnTasks();
    if (!r.Ok() || tasks == nullptr)
        return 0;
    tasks->OnTaskEnded(id, reason, done);
    return 1;
}

// 11: u32 task id, byte done count.
int STaskMgr::OnDoneCount(const uint8_t* data, uint32_t length)
{
    SLeReader r = BodyReader(data, length);
    const uint32_t id = r.U32();
    const uint8_t done = r.U8();
    SPlayerTask* tasks = OwnTasks();
    if (!r.Ok() || tasks == nullptr)
        return 0;
    tasks->SetDoneCount(id, done);
    return 1;
}

// 12: u16 task id, byte state.
int STaskMgr::OnActivity(const uint8_t* data, uint32_t length)
{
    SLeReader r = BodyReader(data, length);
    const uint16_t id = r.U16();
    const uint8_t state = r.U8();
    SPlayerTask* tasks = OwnTasks();
    if (!r.Ok() || tasks == nullptr)
        return 0;
    tasks->SetCanRcvState(id, state);
    return 1;
}

// 14: u32 task id, byte flags.
int STaskMgr::OnForceComp(const uint8_t* data, uint32_t length)
{
    SLeReader r = BodyReader(data, length);
    const uint32_t id = r.U32();
    const uint8_t flags = r.U8();
    SPlayerTask* tasks = OwnTasks();
    if (!r.Ok() || tasks == nullptr)
        return 0;
    tasks->SetForceCompFlag(id, flags);
    return 1;
}

// ---------------------------------------------------------------- queries

bool STaskMgr::RevivePathTarget(uint32_t taskId, const char* text, int32_t* map, int32_t* point) const
{
    if (SPlayerTask* tasks = OwnTasks())
        if (SProcTaskQueryer* q = tasks->GetProcTaskQuery(taskId))
            if (q->GetAutoFindInfo(map, point))
                return true;
    int32_t v[2] = {0, 0};
    const int32_t n = SParseIntList(text, v, 2);
    *map = v[0];
    *point = v[1];
    return n > 0;
}

SItem* STaskMgr::GetTaskValidItem(uint32_t taskId)
{
    SPlayerTask* tasks = OwnTasks();
    if (tasks == nullptr)
        return nullptr;
    m_gainItemDesc.Count = 0;
    m_gainItemDesc.Desc[0] = '\0';
    m_gainItemDesc.IsCounting = 0;
    SProcTaskQueryer* q = tasks->GetProcTaskQuery(taskId);
    SItemKind key;
    if (q == nullptr || !q->GetFirstUsableCond(&key))
        return nullptr;
    BuildItem(key);
    return &m_gainItemDesc.Item;
}

uint32_t STaskMgr::GetCurRandTaskId(int32_t index) const
{
    const SPlayerTask* tasks = OwnTasks();
    return tasks != nullptr ? tasks->GetCurRandTaskId(index) : 0;
}

int32_t STaskMgr::GetTotalRTaskLimit() const
{
    const SPlayerTask* tasks = OwnTasks();
    const uint32_t id = tasks != nullptr ? RandomDirectTask(*tasks) : 0;
    return id != 0 ? STaskInt(id, kTaskColDoneLimit) : 0;
}

int32_t STaskMgr::GetCurTaskRTimes() const
{
    const SPlayerTask* tasks = OwnTasks();
    const uint32_t id = tasks != nullptr ? RandomDirectTask(*tasks) : 0;
    return HasDoneCount(id) ? tasks->GetTaskDoneCnt(id) : 0;
}

int32_t STaskMgr::GetCurRandLeftTime() const
{
    const SPlayerTask* tasks = OwnTasks();
    const uint32_t id = tasks != nullptr ? RandomDirectTask(*tasks) : 0;
    if (id == 0)
        return 0;
    const int64_t limit = STaskInt(id, kTaskColDoneLimit);
    const int64_t left = HasDoneCount(id) ? limit - tasks->GetTaskDoneCnt(id) : limit;
    return static_cast<int32_t>(left);
}
