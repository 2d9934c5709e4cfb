/*
 * Keeps the local player's task state on the client: the running tasks with the scripts' query
 * handles, the task values, the done counts, the activity entries and the application icons they
 * drive. Server task-message bodies come in through ApplyTaskList, AddProcTask, OnTaskEnded and
 * the setters, and most changes raise TaskEnv, OnTaskEvent or OnPlayerEvent script events. Adding,
 * removing, force-completion and a full list also advance the task manager's generation.
 * StoreRecord and DelProcTask keep m_tasks, m_queries, m_pickCount and the cursor m_iter in step.
 * Scripts called from events may change the maps, so several methods look entries up again after
 * raising them. Init builds the activity entries from the task table and must run before
 * activities are used.
 */
#include "player/player_task.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/le_reader.h"
#include "config/cfg_list.h"
#include "config/tab_config.h"
#include "config/task_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "player/feature_world.h"
#include "player/level_gift.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "player/player_task_lua.h"
#include "player/player_task_tables.h"
#include "sys/clock.h"

using player_task_lua::CallTaskEnvBool;
using player_task_lua::CallTaskEnvInt;

using namespace player_task_cfg;

namespace {

// Bit 0 of a record's flags; SetForceCompFlag changes only this bit and leaves the record's other
// bits as they are.
constexpr uint32_t kForceCompBit = 0x1;
// Task-table flag bit that keeps an activity-category row out of m_activities.
constexpr int32_t kTaskFlagNoActivity = 0x8;
// Task-table flag bit that AnyProcTaskFlag4 looks for among the running tasks.
constexpr int32_t kTaskFlagCtrlLock = 0x4;
// Effect played on the avatar when a task is removed with a nonzero reason.
constexpr int32_t kRemoveEffect = 5;
// The one task id that never plays its gain effect.
constexpr uint32_t kNoGainEffectTask = 5;
constexpr int32_t kTaskValNewroleFlagsChg = 45;

// Unix time cut to 32 bits, the width of the stamps and the timer base.
int32_t NowSeconds() { return static_cast<int32_t>(plat::UnixTime()); }

// Task values are numbered 1..kTaskValCount and stored at n-1, so 0 and anything above 512 are
// rejected.
bool ValidTaskValIndex(int32_t n) { return n >= 1 && n <= kTaskValCount; }
// Done counts exist for ids 1..4096 only; m_doneCounts[taskId - 1] is indexed only after this
// check.
bool HasDoneCount(uint32_t taskId) { return taskId >= 1 && taskId <= static_cast<uint32_t>(kTaskDoneCountIds); }

void AddApp(uint32_t appId, int32_t value)
{
    // Without an installed link the icon calls do nothing.
    if (ITaskMgrLink* link = SGetTaskMgrLink())
        link->AddApp(appId, value);
}

void RmvApp(uint32_t appId)
{
    if (ITaskMgrLink* link = SGetTaskMgrLink())
        link->RmvApp(appId);
}

uint32_t SignedUpActivity()
{
    ITaskMgrLink* link = SGetTaskMgrLink();
    // 0 stands for no signed-up activity, and is also returned when no link is installed.
    return link != nullptr ? link->GetSignedUpActivity() : 0;
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void SPlayerTask::Init(int32_t playerSlot)
{
    // Slot handed to SOwnerPlayer whenever the player object is needed.
    owner = playerSlot;
    // Init does not clear m_tasks, so the cursor restarts at the first task that is still running.
    m_iter = m_tasks.begin();
    m_curDlgTask = 0;
    m_pickCount = 0;
    std::memset(m_values, 0, sizeof(m_values));
    std::memset(m_randTasks, 0, sizeof(m_randTasks));
    m_mainProgress = 0;
    m_randRow = 0;
    m_curMainTask = 0;
    m_signupCur = 0;
    m_signupTotal = 0;
    m_timerBase = 0;
    m_timerSeconds = 0;
    // 1 means the schedule icon is not shown; EvaluateScheduleApp flips it only on a change, so
    // AddApp and RmvApp are not repeated.
    m_scheduleAppAbsent = 1;
    // m_activities is not cleared here: rows that qualify get a fresh entry with state and open
    // both 0, and other keys stay.
    MakeActivityEntries();
    std::memset(m_doneCounts, 0, sizeof(m_doneCounts));
}

void SPlayerTask::Clean()
{
    m_activities.clear();
    // Handles are detached, not erased, so a handle a script kept reads 0 instead of pointing into
    // the cleared map.
    for (auto& q : m_queries)
        q.second.Detach();
    m_tasks.clear();
    m_iter = m_tasks.end();
    m_pickCount = 0;
    SRaiseLuaMethodEvent("TaskEnv", "Clean");
}

void SPlayerTask::MakeActivityEntries()
{
    ILogicCfg* table = TaskTable();
    const int32_t rows = SCfgGetRowCount(table);
    for (int32_t r = 0; r < rows; ++r) {
        SCfgRow row;
        if (!SCfgGetRow(table, r, &row))
            continue;
        // A row is skipped when its id is 0, it is not an activity, it is disabled, it carries the
        // no-activity flag or it is unpublished.
        if (SCfgRowIntNamed(row, "id") == 0 || SCfgRowIntNamed(row, "category") != kTaskCategoryActivity ||
            SCfgRowIntNamed(row, "enabled") == 0 || (SCfgRowIntNamed(row, "flags") & kTaskFlagNoActivity) != 0 ||
            SCfgRowIntNamed(row, "publish") == 0)
            continue;
        // The key is the row index plus one, not the "id" column: row 0 makes key 1.
        m_activities[static_cast<uint32_t>(r) + 1u] = SActivityEntry{};
    }
}

// ---------------------------------------------------------------- counting and steps

bool SPlayerTask::CountsTowardPick(uint32_t taskId) const
{
    SCfgRow row;
    if (!TaskRowOf(taskId, &row))
        return false;
    // Only branch tasks outside any circle (CircleRowOf below 0) and without a positive
    // scheduleval count; a task with no row never counts.
    return SCfgRowIntNamed(row, "category") == kTaskCategoryBranch && CircleRowOf(taskId) < 0 &&
           SCfgRowIntNamed(row, "scheduleval") <= 0;
}

void SPlayerTask::AdvanceGeneration()
{
    if (ITaskMgrLink* link = SGetTaskMgrLink())
        link->AdvanceTaskStateGeneration();
}

SProcTaskMap::iterator SPlayerTask::StoreRecord(uint32_t taskId, const SProcTaskRecord& record)
{
    // Replacing keeps the map node, so a query object the scripts hold for
    // the id stays where it was.
    const auto it = m_tasks.insert_or_assign(taskId, record).first;
    // An existing handle is attached to the new record; otherwise one is made, and it stays in
    // m_queries from then on.
    const auto q = m_queries.find(taskId);
    if (q != m_queries.end())
        q->second.Attach(it);
    else
        m_queries.emplace(taskId, SProcTaskQueryer(this, it));
    // Each store of a counting task raises the count; DelProcTask lowers it again.
    if (CountsTowardPick(taskId))
        ++m_pickCount;
    return it;
}

void SPlayerTask::AddStep(uint32_t taskId, uint32_t flag)
{
    // Tasks with a nonzero direactive raise no OnAdd, never become the current main task and leave
    // the schedule icon alone.
    if (TaskIntOf(taskId, "direactive") != 0)
        return;
    if (TaskIntOf(taskId, "category") == kTaskCategoryMain)
        m_curMainTask = taskId;
    // The flag is 1 for a task added on its own and 0 for one that comes from the full list.
    SRaiseLuaMethodEvent("TaskEnv", "OnAdd", {taskId, flag});
    EvaluateScheduleApp();
}

void SPlayerTask::RemoveStep(uint32_t taskId, uint32_t reason)
{
    // The current main task is cleared only when the task removed is that same task.
    if (TaskIntOf(taskId, "category") == kTaskCategoryMain && m_curMainTask == taskId)
        m_curMainTask = 0;
    SRaiseLuaMethodEvent("TaskEnv", "OnRmv", {taskId, reason});
    EvaluateScheduleApp();
}

void SPlayerTask::EvaluateScheduleApp()
{
    ILogicCfg* table = ScheduleTable();
    const int32_t rows = SCfgGetRowCount(table);
    bool wanted = false;
    // The icon is wanted while the task of any schedule-table row runs; the loop stops at the
    // first one found.
    for (int32_t r = 0; r < rows && !wanted; ++r) {
        SCfgRow row;
        if (SCfgGetRow(table, r, &row))
            wanted = IsTaskProc(static_cast<uint32_t>(SCfgRowIntNamed(row, "task_schedule_task_id"))) != 0;
    }
    if (wanted && m_scheduleAppAbsent == 1) {
        AddApp(kScheduleAppId, -1);
        m_scheduleAppAbsent = 0;
    } else if (!wanted && m_scheduleAppAbsent == 0) {
        RmvApp(kScheduleAppId);
        m_scheduleAppAbsent = 1;
    }
}

// ---------------------------------------------------------------- full list

void SPlayerTask::ApplyTaskList(const uint8_t* data, uint32_t length)
{
    // A buffer shorter than the header is dropped before any state changes.
    if (data == nullptr || length < kTaskListHeaderBytes)
        return;
    SLeReader head(data, length);
    // Bytes 0 and 1 are skipped and bytes 2..3 hold the main progress; the 4096 done counts are
    // copied raw from offset 8, ending at byte 4104, the header's length.
    head.U8();
    head.U8();
    m_mainProgress = head.U16();
    std::memcpy(m_doneCounts, data + kTaskListDoneCountAt, sizeof(m_doneCounts));

    // Each record is 4 + 5*4 + 5*4 + 1 = 45 bytes; a body of 100 bytes gives 2 records, and the 10
    // bytes left over are ignored.
    const uint32_t records = (length - kTaskListHeaderBytes) / kTaskListRecordBytes;
    SLeReader in(data + kTaskListHeaderBytes, records * kTaskListRecordBytes);
    const int32_t now = NowSeconds();
    for (uint32_t i = 0; i < records; ++i) {
        SProcTaskRecord record;
        const uint32_t taskId = in.U32();
        for (int32_t& p : record.params)
            p = in.I32();
        for (int32_t& t : record.timers)
            t = in.I32();
        record.flags = in.U8();
        // A short read stops the loop without storing that record; the records before it stay
        // stored.
        if (!in.Ok())
            break;
        // The timer stamps start at arrival time, since the list carries none.
        for (int32_t& s : record.stamps)
            s = now;
        // Tasks already running that are missing from the list are kept, not removed.
        StoreRecord(taskId, record);
        AddStep(taskId, 0);
    }

    std::vector<uint32_t> activityIds;
    activityIds.reserve(m_activities.size());
    for (const auto& entry : m_activities)
        activityIds.push_back(entry.first);
    // One OnRecommanded event carries every activity id after all records are stored.
    player_task_lua::RaiseWithIds("OnTaskEvent", "OnRecommanded", activityIds);
    EvaluateScheduleApp();
    // StoreRecord does not advance the generation, so a list advances it just once, here.
    AdvanceGeneration();
}

// ---------------------------------------------------------------- adding and removing

int32_t SPlayerTask::AddProcTask(uint32_t taskId)
{
    // At 72 running tasks nothing is stored and 0 is returned, even when the id already runs.
    if (m_tasks.size() >= static_cast<size_t>(kMaxProcTasks))
        return 0;
    SProcTaskRecord record;
    const int32_t now = NowSeconds();
    for (int32_t& s : record.stamps)
        s = now;
    StoreRecord(taskId, record);
    // The generation moves before AddStep raises OnAdd.
    AdvanceGeneration();
    AddStep(taskId, 1);
    PlayGainEffect(taskId);
    return 1;
}

void SPlayerTask::PlayGainEffect(uint32_t taskId)
{
    const int32_t effect = TaskIntOf(taskId, "gainef");
    // A missing row reads -1: only a real effect id is played.
    if (taskId == kNoGainEffectTask || effect == 0 || effect == -1)
        return;
    IPlayerTaskWorld& world = SGetPlayerTaskWorld();
    if (world.CanShowGainEffect())
        world.PlayAvatarEffect(effect);
}

void SPlayerTask::DelProcTask(uint32_t taskId, uint32_t reason)
{
    auto it = m_tasks.find(taskId);
    if (it == m_tasks.end())
        return;
    // The pick count is lowered while the record still exists, before any script runs.
    if (CountsTowardPick(taskId))
        --m_pickCount;
    AdvanceGeneration();

    // The script gives the new main progress; 0 leaves m_mainProgress as it was.
    const int32_t progress = CallTaskEnvInt("ProgressMain", taskId);
    if (progress != 0)
        m_mainProgress = static_cast<uint32_t>(progress);

    // Tasks with a nonzero direactive skip OnRmv and the remove effect; reason 0 removes a task
    // without the effect.
    if (TaskIntOf(taskId, "direactive") == 0) {
        RemoveStep(taskId, reason);
        if (reason != 0)
            SGetPlayerTaskWorld().PlayAvatarEffect(kRemoveEffect);
    }

    // The scripts may have changed the running tasks meanwhile.
    it = m_tasks.find(taskId);
    if (it != m_tasks.end()) {
        // The cursor steps past the node about to be erased, so a running IterTask never holds an
        // erased iterator.
        if (m_iter == it)
            ++m_iter;
        // The handle is detached but kept, ready for the same task to be added again.
        const auto q = m_queries.find(taskId);
        if (q != m_queries.end())
            q->second.Detach();
        m_tasks.erase(it);
    }
    if (TaskIntOf(taskId, "scheduleval") > 0)
        SRaiseLuaEvent("OnTaskEvent", "ScheduleUpdate", {taskId});
    EvaluateScheduleApp();
}

void SPlayerTask::OnTaskEnded(uint32_t taskId, uint8_t reason, uint8_t doneCount)
{
    // The task is removed first, then its done count is stored, which may re-evaluate the activity
    // of the same id.
    DelProcTask(taskId, reason);
    SetDoneCount(taskId, doneCount);
}

// ---------------------------------------------------------------- parameters, timers, marks

void SPlayerTask::SetTaskTimer(uint32_t taskId, uint32_t k, int32_t value)
{
    // Unknown or detached tasks are ignored.
    if (SProcTaskQueryer* q = GetProcTaskQuery(taskId))
        q->SetTaskTimer(k, value);
}

void SPlayerTask::ChgProcTaskParam(uint32_t taskId, int32_t k, int32_t value)
{
    // Parameters 0..4 only; any other k changes nothing.
    if (k < 0 || k >= kTaskParamCount)
        return;
    if (SProcTaskQueryer* q = GetProcTaskQuery(taskId))
        q->ChgParam(k, value);
}

void SPlayerTask::SetForceCompFlag(uint32_t taskId, uint8_t flag)
{
    const auto it = m_tasks.find(taskId);
    if (it == m_tasks.end())
        return;
    SProcTaskRecord& record = it->second;
    // Only bit 0 of the flag is used: flag 3 sets the mark and flag 2 clears it.
    const uint32_t bit = flag & kForceCompBit;
    // An unchanged mark raises no events and leaves the generation alone.
    if ((record.flags & kForceCompBit) == bit)
        return;
    record.flags = (record.flags & ~kForceCompBit) | bit;
    AdvanceGeneration();
    if (TaskIntOf(taskId, "scheduleval") > 0)
        SRaiseLuaEvent("OnTaskEvent", "ScheduleUpdate", {taskId});
    SRaiseLuaMethodEvent("TaskEnv", "OnUpdate", {taskId, int32_t{0}});
}

// ---------------------------------------------------------------- done counts and activities

void SPlayerTask::SetDoneCount(uint32_t taskId, uint8_t count)
{
    // Ids outside 1..4096 and counts that did not change are ignored.
    if (!HasDoneCount(taskId) || m_doneCounts[taskId - 1] == count)
        return;
    m_doneCounts[taskId - 1] = count;
    const auto it = m_activities.find(taskId);
    // Only ids that have an activity entry are evaluated again.
    if (it != m_activities.end())
        EvaluateActivity(taskId, it->second);
}

void SPlayerTask::SetCanRcvState(uint16_t taskId, uint8_t state)
{
    const auto it = m_activities.find(taskId);
    if (it == m_activities.end() || it->second.state == state)
        return;
    it->second.state = state;
    EvaluateActivity(taskId, it->second);
}

void SPlayerTask::RspSyncTsCanRcv(uint32_t taskId, int32_t state)
{
    const auto it = m_activities.find(taskId);
    // Stores the state without evaluating the entry, so no open or close event follows, unlike
    // SetCanRcvState.
    if (it != m_activities.end())
        it->second.state = state;
}

void SPlayerTask::EvaluateActivity(uint32_t taskId, SActivityEntry& entry)
{
    // The script is asked whatever the state: it may keep its own books.
    const bool scriptSays = CallTaskEnvBool("CanActivityRcv", taskId);
    // Open only when the script agrees and the server's state is nonzero.
    const int32_t open = scriptSays && entry.state != 0 ? 1 : 0;
    // Link calls and events come only when open changes.
    if (open == entry.open)
        return;
    ITaskMgrLink* link = SGetTaskMgrLink();
    if (open != 0) {
        if (link != nullptr)
            link->OnActivityOpened(taskId);
        SRaiseLuaEvent("OnTaskEvent", "OnActivityOn", {taskId});
    } else {
        if (link != nullptr)
            link->OnActivityClosed(taskId);
        SRaiseLuaEvent("OnTaskEvent", "OnActivityOff", {taskId});
    }
    // The entry is looked up again: a script may have cleaned the map.
    const auto it = m_activities.find(taskId);
    if (it != m_activities.end())
        it->second.open = open;
}

void SPlayerTask::OnLevelUp()
{
    // Collect first: the scripts asked during evaluation may change the map.
    std::vector<uint32_t> ids;
    for (const auto& entry : m_activities)
        ids.push_back(entry.first);
    for (uint32_t id : ids) {
        const auto it = m_activities.find(id);
        if (it != m_activities.end())
            EvaluateActivity(id, it->second);
    }
}

int32_t SPlayerTask::GetTaskProcess(uint32_t taskId) const
{
    if (taskId == 0)
        return kTaskProcessNone;
    const SPlayer* player = SOwnerPlayer(owner);
    const uint32_t joined = player != nullptr ? static_cast<uint32_t>(player->GetAttr(kAttrActivityTask)) : 0;
    const uint32_t signedUp = SignedUpActivity();
    // A joined activity comes first, then a sign-up, then an open entry; joined 7, signed up 0,
    // asked about 7 gives Doing, and asked about 8 gives None.
    if (joined != 0) {
        if (signedUp != 0)
            return kTaskProcessSigningUp;
        return joined == taskId ? kTaskProcessDoing : kTaskProcessNone;
    }
    if (signedUp != 0)
        return signedUp == taskId ? kTaskProcessSigningUp : kTaskProcessNone;
    const auto it = m_activities.find(taskId);
    return it != m_activities.end() && it->second.open != 0 ? kTaskProcessCanSignup : kTaskProcessNone;
}

void SPlayerTask::UpdateTimer(int32_t flag, int32_t seconds)
{
    const int32_t now = NowSeconds();
    int64_t left = 0;
    // -1 keeps the stored countdown and reports what is left of it; any other value starts a new
    // one from now.
    if (seconds != -1) {
        m_timerBase = now;
        m_timerSeconds = seconds;
        left = seconds;
    } else {
        // Both stored values came from outside: summed in 64 bits.
        left = int64_t{m_timerSeconds} + m_timerBase - now;
        // An expired countdown shows 0, never a negative number.
        if (left < 0)
            left = 0;
    }
    const int32_t shown = left > INT32_MAX ? INT32_MAX : static_cast<int32_t>(left);
    // Flag 0 shows the seconds left on the icon; any other flag sets the icon to -1 and passes the
    // seconds in PrepareActivity instead.
    if (flag == 0) {
        AddApp(kSignupAppId, shown);
    } else {
        AddApp(kSignupAppId, -1);
        SRaiseLuaEvent("OnPlayerEvent", "PrepareActivity", {SignedUpActivity(), shown});
    }
}

void SPlayerTask::UpdateActivity(int32_t current, int32_t total)
{
    m_signupCur = current;
    m_signupTotal = total;
}

void SPlayerTask::UpdateSelRTasks(int32_t row, uint32_t first, uint32_t second, uint32_t third, uint32_t fourth)
{
    m_randRow = row;
    m_randTasks[0] = first;
    m_randTasks[1] = second;
    m_randTasks[2] = third;
    m_randTasks[3] = fourth;
}

// Slots 0..3; any other slot reads 0.
uint32_t SPlayerTask::GetCurRandTaskId(int32_t slot) const { return slot >= 0 && slot < 4 ? m_randTasks[slot] : 0; }

// ---------------------------------------------------------------- task values

int32_t SPlayerTask::GetTaskVal(int32_t n) const { return ValidTaskValIndex(n) ? m_values[n - 1] : 0; }

int32_t SPlayerTask::GetTaskValBit(int32_t n, int32_t bit) const
{
    if (!ValidTaskValIndex(n) || bit < 0 || bit > 31)
        return 0;
    // Value 6, bit 1 gives 1; bit 0 gives 0.
    return static_cast<int32_t>((static_cast<uint32_t>(m_values[n - 1]) >> bit) & 1u);
}

void SPlayerTask::SetTaskVal(int32_t value, int32_t n)
{
    // An unchanged value raises no events and shows no text.
    if (!ValidTaskValIndex(n) || m_values[n - 1] == value)
        return;
    // In 64 bits, going from INT32_MIN to INT32_MAX gives 4294967295 without overflow.
    const int64_t delta = int64_t{value} - m_values[n - 1];
    m_values[n - 1] = value;
    const uint32_t index = static_cast<uint32_t>(n);
    // Events go in this order: OnTaskValChg, the event of the index, OnTaskValChged, then the
    // money text.
    SRaiseLuaEvent("OnTaskEvent", "OnTaskValChg", {index, value});

    SPlayer* player = SOwnerPlayer(owner);
    switch (n) {
    case kTaskValLvGifts:
        if (player != nullptr)
            player->RefreshLvGiftApp();
        SRaiseLuaEvent("OnPlayerEvent", "LvGiftGained", {index});
        break;
    case kTaskValFreeRandTimes:
        SRaiseLuaEvent("OnPlayerEvent", "OnFreeRTimesChged", {index});
        break;
    case kTaskValNewroleFlagsChg:
        SRaiseLuaEvent("OnPlayerEvent", "OnNewroleFlagExChged");
        break;
    // These three indexes share one event.
    case 56:
    case 57:
    case 62:
        SRaiseLuaEvent("OnCreatureEvent", "OnRefCrtFightInfo");
        break;
    default:
        break;
    }
    SRaiseLuaEvent("OnPlayerEvent", "OnTaskValChged", {index, value});
    ShowMoneyText(n, delta);
}

void SPlayerTask::ShowMoneyText(int32_t n, int64_t delta)
{
    // Values the server sends while the world is still being entered are the
    // stored state, not something the player just earned.
    const IClientLoginState* login = SGetClientLoginState();
    // Nothing is shown until the login state reports the player settled in game.
    if (login == nullptr || login->IsInGameSettled() == 0)
        return;
    SCfgRow row;
    // The description row of value n is row n-1.
    if (!SCfgGetRow(SGetTaskValDescTable(), n - 1, &row))
        return;
    const char* cell = SCfgRowStrNamed(row, "taskval_dscasmoney");
    // Only values whose description has a money caption are shown.
    if (cell == nullptr || cell[0] == '\0')
        return;
    // The colon is the game code page's full-width colon, as the data are
    // written; the sign is ours and the amount is formed in 64 bits.
    char text[512];
    // The delta is never 0 here; a delta of -30 prints the caption, the colon, then "-30".
    std::snprintf(text, sizeof(text), "%s\xA3\xBA%c%" PRId64, cell, delta > 0 ? '+' : '-', delta > 0 ? delta : -delta);
    SRaiseLuaEvent("OnCombatEvent", "Dot", {static_cast<const char*>(text), "", 1u});
}

int32_t SPlayerTask::GetKillAwardResidueTime(int32_t kind) const
{
    // Kind 0 reads the double-experience time, kind 1 the triple; any other kind reads 0.
    return kind == 0 ? GetTaskVal(kTaskValDoubleExp) : kind == 1 ? GetTaskVal(kTaskValTribbleExp) : 0;
}

// ---------------------------------------------------------------- running-task reads

int32_t SPlayerTask::IsTaskProc(uint32_t taskId) const { return m_tasks.count(taskId) != 0 ? 1 : 0; }

SProcTaskQueryer* SPlayerTask::GetProcTaskQuery(uint32_t taskId)
{
    const auto it = m_queries.find(taskId);
    // A detached handle reads as missing, so callers get null.
    return it != m_queries.end() && it->second.IsAttached() ? &it->second : nullptr;
}

int32_t SPlayerTask::GetProcTaskParam(uint32_t taskId, int32_t k) const
{
    const auto it = m_tasks.find(taskId);
    if (it == m_tasks.end() || k < 0 || k >= kTaskParamCount)
        return 0;
    return it->second.params[k];
}

void SPlayerTask::RestartIterTask() { m_iter = m_tasks.begin(); }

uint32_t SPlayerTask::IterTask()
{
    if (m_iter == m_tasks.end())
        return 0;
    // Returns the next id in ascending order and moves on; 0 once past the end.
    return (m_iter++)->first;
}

int32_t SPlayerTask::GetTaskDoneCnt(uint32_t taskId) const
{
    return HasDoneCount(taskId) ? m_doneCounts[taskId - 1] : 0;
}

// A task with no row reads -1.
int32_t SPlayerTask::GetTaskDoneMaxCnt(uint32_t taskId) const { return TaskIntOf(taskId, "taskdonelimit"); }

int32_t SPlayerTask::GetLeftTimes(uint32_t taskId) const
{
    const int32_t limit = GetTaskDoneMaxCnt(taskId);
    // A limit of -1 is returned as it is, with no subtraction.
    if (limit == -1)
        return -1;
    return limit - GetTaskDoneCnt(taskId);
}

int32_t SPlayerTask::AnyProcTaskFlag4() const
{
    for (const auto& entry : m_tasks) {
        const int32_t flags = TaskIntOf(entry.first, "flags");
        // A flags value of -1 (no row) is skipped, since all its bits are set.
        if (flags != -1 && (flags & kTaskFlagCtrlLock) != 0)
            return 1;
    }
    return 0;
}

void SPlayerTask::SFireTaskBagChged() { SRaiseLuaMethodEvent("TaskEnv", "OnBagChged"); }

void SPlayerTask::OnCondItemChg(const SItemKind& key)
{
    const SPlayer* player = SOwnerPlayer(owner);
    // While the item is still in the task box, no condition changes.
    if (player != nullptr &&
        player->GetItemList().FindItemInTaskBox(key.general, key.detail, key.particular, -1) != nullptr)
        return;
    // Holders are collected first, then each running task's condition for the key is marked
    // unusable through its handle.
    std::vector<uint32_t> holders;
    for (const auto& entry : m_tasks)
        if (entry.second.itemConds.count(key) != 0)
            holders.push_back(entry.first);
    for (uint32_t id : holders)
        if (SProcTaskQueryer* q = GetProcTaskQuery(id))
            q->SetItemUsable(key.general, key.detail, key.particular, key.level, 0);
}
