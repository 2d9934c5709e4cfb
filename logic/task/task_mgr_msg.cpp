// Message 127: each sub-id's body is read through the bounded reader and
// refused whole when it does not fit; the player's task object applies it.
#include "base/le_reader.h"
#include "player/player.h"
#include "player/player_set.h"
#include "player/player_task.h"
#include "task/dialogue.h"
#include "task/task_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

// The local player's task object; null without the local player.
SPlayerTask* OwnTasks()
{
    SPlayer* me = SGetMe();
    return me != nullptr ? &me->GetTask() : nullptr;
}

} // namespace

int STaskMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    using Handler = int (STaskMgr::*)(const uint8_t*, uint32_t);
    static constexpr Handler kHandlers[kTaskSubCount] = {
        &STaskMgr::OnTaskList,  &STaskMgr::OnTimer,     &STaskMgr::OnNpcState,    &STaskMgr::OnDialogue,
        &STaskMgr::OnDialogue,  &STaskMgr::OnDialogue,  &STaskMgr::OnDialogue,    &STaskMgr::OnAccepted,
        &STaskMgr::OnParam,     &STaskMgr::OnEnded,     &STaskMgr::OnIgnored,     &STaskMgr::OnDoneCount,
        &STaskMgr::OnActivity,  &STaskMgr::OnTaskVal,   &STaskMgr::OnForceComp,
    };
    if (data == nullptr || length < 2 || data[1] >= kTaskSubCount)
        return 0;
    return (this->*kHandlers[data[1]])(data, length);
}

int STaskMgr::OnIgnored(const uint8_t*, uint32_t) { return 0; }

int STaskMgr::OnDialogue(const uint8_t* data, uint32_t length) { return SOnDialogueMsg(data, length); }

// 2: u32 NPC server id, byte state bits; no local player needed.
int STaskMgr::OnNpcState(const uint8_t* data, uint32_t length)
{
    SLeReader r(data, length);
    r.Skip(2);
    const uint32_t id = r.U32();
    const uint8_t state = r.U8();
    if (!r.Ok())
        return 0;
    SNpcSet* set = SGetNpcSet();
    SNpc* npc = set != nullptr ? set->FindNpcByID(id) : nullptr;
    if (npc == nullptr)
        return 0;
    npc->UpdateTaskState(state);
    return 1;
}

// 13: u16 value index, i32 value.
int STaskMgr::OnTaskVal(const uint8_t* data, uint32_t length)
{
    SLeReader r(data, length);
    r.Skip(2);
    const uint16_t n = r.U16();
    const int32_t value = r.I32();
    SPlayerTask* tasks = OwnTasks();
    if (!r.Ok() || tasks == nullptr)
        return 0;
    tasks->SetTaskVal(value, n);
    return 1;
}
