/*
 * Holds the task module's runtime state and its script-facing queries. The constructor makes this
 * instance the one SGetTaskMgr answers and installs two adapters that forward calls into it from
 * the world (NPC tick, scripts) and from the player's tasks; each adapter does nothing once no
 * module exists. Init publishes the module to Lua, registers a one-second tick that refills the
 * NPC request budget, and runs the preload script, serving quest-bundle files only during that
 * run. NPC task-state requests go out at most once per NPC slot and server id for each task-state
 * generation, and limited ones at most two per second. Activity opens and closes keep an id set
 * and per-type counts that add and remove the app icons; the table queries read the "task" row of
 * an id, and the time queries read local time.
 */
#include "task/task_mgr.h"

#include <ctime>

#include "base/byte_order.h"
#include "base/checked_format.h"
#include "config/cfg_family.h"
#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/res_bundle.h"
#include "config/string_tables.h"
#include "config/task_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/player.h"
#include "player/player_set.h"
#include "player/player_task.h"
#include "skill/skill_ports.h"
#include "social/sys_message.h"
#include "sys/clock.h"
#include "task/task_time.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

// Set by the constructor and cleared only by the destructor of the instance it still names; every
// adapter below reads it through SGetTaskMgr and checks for null.
STaskMgr* g_taskMgr = nullptr;

constexpr int32_t kSecondTickGroup = 8;  // the 1,000 ms group
constexpr const char* kPreloadScript = "./scripts/task/preload_c.lua";

// The NPC tick and the scripts reach the module through the world's port.
class TasksPort final : public IWorldTasksPort {
public:
    // False when no module exists, the same answer as a request that was not sent.
    bool ReqNpcTaskState(int32_t poolIndex, int32_t flag) override
    {
        STaskMgr* mgr = SGetTaskMgr();
        return mgr != nullptr && mgr->ReqNpcTaskState(poolIndex, flag);
    }
    // False means no answer at all (no local player or no out-pointer); `inProgress` is written
    // only when true is returned.
    bool IsTaskProc(int32_t taskId, bool* inProgress) override
    {
        SPlayer* me = SGetMe();
        if (me == nullptr || inProgress == nullptr)
            return false;
        *inProgress = me->GetTask().IsTaskProc(static_cast<uint32_t>(taskId)) != 0;
        return true;
    }
};
TasksPort g_tasksPort;

// The player's tasks reach the module through their link.
class TaskMgrLink final : public ITaskMgrLink {
public:
    // Each forwarding method here does nothing, or answers 0 or null, while no module exists.
    void AdvanceTaskStateGeneration() override
    {
        if (STaskMgr* mgr = SGetTaskMgr())
            mgr->AdvanceTaskStateGen();
    }
    void AddApp(uint32_t appId, int32_t value) override
    {
        if (STaskMgr* mgr = SGetTaskMgr())
            mgr->AddApp(appId, value);
    }
    void RmvApp(uint32_t appId) override
    {
        if (STaskMgr* mgr = SGetTaskMgr())
            mgr->RmvApp(appId);
    }
    void OnActivityOpened(uint32_t taskId) override
    {
        if (STaskMgr* mgr = SGetTaskMgr())
            mgr->OnActivityOpen(taskId);
    }
    void OnActivityClosed(uint32_t taskId) override
    {
        if (STaskMgr* mgr = SGetTaskMgr())
            mgr->OnActivityClose(taskId);
    }
    uint32_t GetSignedUpActivity() override
    {
        STaskMgr* mgr = SGetTaskMgr();
        return mgr != nullptr ? mgr->GetCurSignupTaskId() : 0;
    }
    SItem* GetTaskValidItem(uint32_t taskId) override
    {
        STaskMgr* mgr = SGetTaskMgr();
        return mgr != nullptr ? mgr->GetTaskValidItem(taskId) : nullptr;
    }
};
TaskMgrLink g_taskMgrLink;

// `context` is the module that Init registered; the scheduler runs this once per second, which
// restarts the budget that ReqNpcTaskState checks.
void SecondTick(void* context) { static_cast<STaskMgr*>(context)->OnSecondTick(); }

// Looked up again on every call; nothing is cached.
ILogicCfg* TaskTable() { return SGetFixedCfg(SCfgSlotOf("task")); }

// The local time now, from the (settable) system clock.
std::tm LocalNow()
{
    const std::time_t now = static_cast<std::time_t>(plat::UnixTime());
    std::tm out{};
    // localtime_r fills the caller's own struct, so no shared static result is involved.
    localtime_r(&now, &out);
    return out;
}

// Both answer false for an id outside the table. The row check matters for FlagSet: the empty
// row's cell reads -1, and -1 & 4 is nonzero, so an unknown task would otherwise count as set.
bool FlagClear(uint32_t taskId, int32_t column, int32_t mask)
{
    SCfgTableRow row = STaskRow(taskId);
    return row && (row.GetInt(column) & mask) == 0;
}

bool FlagSet(uint32_t taskId, int32_t column, int32_t mask)
{
    SCfgTableRow row = STaskRow(taskId);
    return row && (row.GetInt(column) & mask) != 0;
}

} // namespace

SCfgTableRow STaskRow(int64_t taskId) { return SCfgTableRowById(TaskTable(), taskId); }

// ---------------------------------------------------------------- module

STaskMgr::STaskMgr() : m_activityIter(m_activityTasks.end())
{
    // m_activityIter starts at end(), so NextAppTask answers 0 until ResetAppTaskIter is called.
    g_taskMgr = this;
    SSetTaskMgrLink(&g_taskMgrLink);
    SSetTasksPort(&g_tasksPort);
}

STaskMgr::~STaskMgr()
{
    // Only the instance still registered clears the global, and each port is cleared only while it
    // still holds this file's adapter, so registrations made since then by another instance
    // survive.
    if (g_taskMgr == this) {
        g_taskMgr = nullptr;
        if (SGetTasksPort() == &g_tasksPort)
            SSetTasksPort(nullptr);
        if (SGetTaskMgrLink() == &g_taskMgrLink)
            SSetTaskMgrLink(nullptr);
    }
}

STaskMgr* SGetTaskMgr() { return g_taskMgr; }

std::unique_ptr<IClientLogicModule> SMakeTaskMgr() { return std::make_unique<STaskMgr>(); }

bool STaskMgr::Init()
{
    SClientCore* core = SGetClientCore();
    IScriptEnv* env = core != nullptr ? core->GetScriptEnv() : nullptr;
    // Each early false comes before Reset and the script run; steps already done are not undone.
    if (env == nullptr)
        return false;
    if (!SSetLuaGlobalObject("TaskMgr", this, "STaskMgr"))
        return false;
    if (!core->GetScheduler().Register(kSecondTickGroup, SecondTick, this))
        return false;
    // Reset leaves the verify switches alone, so they are zeroed here, only at Init.
    Reset();
    for (int32_t& s : m_nVerify)
        s = 0;

    // The task scripts ship in the quest bundle unless the game folder's
    // loose files are asked for; a client without any bundle loaded (a
    // test world) reads them as any other script.
    const bool useBundle = !SCfgLocalFiles() && SIsBundleLoaded(kBundleQuest);
    // The loader is installed only around Dofile and removed afterwards whether or not the script
    // ran, so later script loads go back to the default reader; Refresh is raised only after a
    // successful run.
    if (useBundle)
        env->SetScriptLoader(this);
    const bool loaded = env->Dofile(kPreloadScript);
    if (loaded)
        SRaiseLuaMethodEvent("TaskEnv", "Refresh");
    if (useBundle)
        env->SetScriptLoader(nullptr);
    return loaded;
}

void STaskMgr::Reset()
{
    m_nTaskStateGen = 0;
    m_nNpcReqCount = 0;
    m_nSignupTaskId = 0;
    m_nAppCount[0] = m_nAppCount[1] = 0;
    // Set so that the first activity app added after a reset raises the Guid event.
    m_nGuidePending = 1;
    // A generation that starts again from 0 must make every NPC ask again.
    m_npcAskedGen.clear();
}

bool STaskMgr::LoadScript(const char* path, const char** data, uint32_t* length)
{
    // Hands back the bundle entry's own pointer and size without copying; null out-pointers or a
    // file not in the quest bundle give false.
    const SBundleEntry* entry = SFindBundledFile(kBundleQuest, path);
    if (entry == nullptr || data == nullptr || length == nullptr)
        return false;
    *data = entry->data;
    *length = entry->size;
    return true;
}

void STaskMgr::AdvanceTaskStateGen()
{
    // The all-ones value is never held: 0xFFFFFFFE steps to 0xFFFFFFFF and is then put at 0. Any
    // step makes every generation remembered in m_npcAskedGen stale, so each NPC may ask again.
    ++m_nTaskStateGen;
    if (m_nTaskStateGen == UINT32_MAX)
        m_nTaskStateGen = 0;
}

// ---------------------------------------------------------------- activities and apps

void STaskMgr::OnActivityOpen(uint32_t taskId)
{
    // The id joins the set whatever its type; only app types 1 and 2 are counted, one count per
    // type.
    m_activityTasks.insert(taskId);
    const int32_t type = STaskInt(taskId, kTaskColAppType);
    if (type != 1 && type != 2)
        return;
    // Only the count going from 0 to 1 adds the app: opening two type-1 tasks adds app 7 once. The
    // Guid event is raised for the first app added after a reset, then not again until Reset sets
    // pending once more.
    if (++m_nAppCount[type - 1] != 1)
        return;
    const uint32_t app = type == 1 ? kAppActivity1 : kAppActivity2;
    AddApp(app, -1);
    if (m_nGuidePending != 0) {
        m_nGuidePending = 0;
        SRaiseLuaEvent("OnAppEvent", "Guid", {app});
    }
}

void STaskMgr::OnActivityClose(uint32_t taskId)
{
    // The count drops for type 1 or 2 even for an id not in the set; the app is removed when it
    // reaches 0, e.g. two type-2 opens then two closes remove app 9 only at the second close.
    const int32_t type = STaskInt(taskId, kTaskColAppType);
    if (type == 1 || type == 2) {
        if (--m_nAppCount[type - 1] == 0)
            RmvApp(type == 1 ? kAppActivity1 : kAppActivity2);
    }
    // The iterator must not be left on an erased entry.
    auto it = m_activityTasks.find(taskId);
    if (it != m_activityTasks.end()) {
        // Stepping it on first lets an ongoing NextAppTask walk continue with the following id.
        if (m_activityIter == it)
            ++m_activityIter;
        m_activityTasks.erase(it);
    }
}

void STaskMgr::ResetAppTaskIter() { m_activityIter = m_activityTasks.begin(); }

// 0 marks the end of the walk; each call hands out one id, in ascending order.
uint32_t STaskMgr::NextAppTask()
{
    if (m_activityIter == m_activityTasks.end())
        return 0;
    return *m_activityIter++;
}

// Only events are raised; the module keeps no record of which apps are shown.
void STaskMgr::AddApp(uint32_t appId, int32_t value) { SRaiseLuaEvent("OnAppEvent", "Add", {appId, value}); }

void STaskMgr::RmvApp(uint32_t appId) { SRaiseLuaEvent("OnAppEvent", "Rmv", {appId}); }

void STaskMgr::SetVerifySwitch(int32_t k, int32_t on)
{
    // Out-of-range keys are ignored here and read 0 in GetVerifySwitch, so an unknown task's
    // verify level of -1 never needs verification.
    if (k >= 0 && k < kTaskVerifySwitches)
        m_nVerify[k] = on;
}

int32_t STaskMgr::GetVerifySwitch(int32_t k) const { return k >= 0 && k < kTaskVerifySwitches ? m_nVerify[k] : 0; }

// ---------------------------------------------------------------- sign-up

void STaskMgr::Signup(uint32_t taskId, int32_t mode)
{
    // Texts appear only when the id changes: a new nonzero id shows the join text, while 0 shows
    // the leave text for the previous task (not for mode 3) and removes the sign-up app. Moving
    // straight from one task to another shows only the join text. ActivityChg is raised on every
    // call, changed or not.
    if (taskId != m_nSignupTaskId) {
        // The names come from the task table and the texts from the string
        // table: both are data, so the text is a checked format.
        auto show = [](int32_t stringId, uint32_t task) {
            SCfgTableRow row = STaskRow(task);
            const char* name = row.GetStr(kTaskColName);
            // A task unknown to the table, or one with no name, shows nothing.
            if (!row || name == nullptr || name[0] == '\0')
                return;
            const std::string text = SFormatChecked(SGetStringResText(stringId), {name});
            SSysMessage(text.c_str(), kSysMessageKind, 0);
        };
        if (taskId != 0) {
            show(kStrSignupJoin, taskId);
        } else {
            if (mode != 3)
                show(kStrSignupLeave, m_nSignupTaskId);
            RmvApp(kAppSignup);
        }
    }
    m_nSignupTaskId = taskId;
    SRaiseLuaEvent("OnPlayerEvent", "ActivityChg");
}

// ---------------------------------------------------------------- NPC task states

bool STaskMgr::SendNpcStateReq(uint32_t serverId)
{
    // Bytes 0-1 carry the message and sub-id, bytes 2-5 the server id in little-endian order.
    uint8_t msg[kTaskReqNpcStateLen] = {kClientMsgTask, kTaskReqNpcState};
    StoreLe32(msg + 2, serverId);
    return SSendPacket(msg, kTaskReqNpcStateLen) != 0;
}

bool STaskMgr::ReqNpcTaskState(int32_t poolIndex, int32_t limited)
{
    SNpc* npc = SGetNpc(poolIndex);
    if (npc == nullptr || npc->m_nId == 0)
        return false;
    // Skips an NPC already asked at this generation while its slot still holds the same server id;
    // a slot reused by another NPC asks afresh.
    auto asked = m_npcAskedGen.find(poolIndex);
    if (asked != m_npcAskedGen.end() && asked->second.first == npc->m_nId &&
        asked->second.second == m_nTaskStateGen)
        return false;
    if (npc->m_nKind != kNpcKindTaskState || npc->GetDiaId() == 0)
        return false;
    // The budget counts every sent request, limited or not, and refuses limited ones once two have
    // gone out since the last tick: counts 0 and 1 pass, 2 does not.
    if (limited != 0 && m_nNpcReqCount > 1)
        return false;
    if (!SendNpcStateReq(npc->m_nId))
        return false;
    // Recorded only after a successful send, so a failed send is tried again on a later call.
    ++m_nNpcReqCount;
    m_npcAskedGen[poolIndex] = {npc->m_nId, m_nTaskStateGen};
    return true;
}

// Goes straight to the packet: no budget, no generation check, only the condition that the NPC set
// knows the server id.
void STaskMgr::SendReqTaskStatePak(uint32_t npcServerId)
{
    SNpcSet* set = SGetNpcSet();
    if (set != nullptr && set->FindNpcByID(npcServerId) != nullptr)
        SendNpcStateReq(npcServerId);
}

void STaskMgr::RefNpcTaskState(uint32_t templateId)
{
    SNpcSet* set = SGetNpcSet();
    // Uses the first NPC the set finds for the template, on the unlimited path, so the generation
    // check still applies.
    SNpc* npc = set != nullptr ? set->FindNpcByTemplateId(static_cast<int32_t>(templateId)) : nullptr;
    if (npc != nullptr)
        ReqNpcTaskState(npc->m_nIndex, 0);
}

void STaskMgr::ReqRecommendTasks(int32_t value)
{
    // Only the low byte of `value` is sent: 300 goes out as 44.
    const uint8_t msg[kTaskReqRecommendLen] = {kClientMsgTask, kTaskReqRecommend, static_cast<uint8_t>(value)};
    SSendPacket(msg, kTaskReqRecommendLen);
}

// ---------------------------------------------------------------- named requests

void STaskMgr::ReqTaskTeamSearch(uint32_t taskId)
{
    SRpcMsg msg;
    // Sent only when both the name and the argument were written; the send result is not reported
    // to the scripts.
    if (msg.Begin("ReqSearchTA") && msg.Args().PutUInt(taskId))
        msg.Send();
}

void STaskMgr::ReqRefreshRandTask()
{
    // Nothing is sent without a local player.
    if (SGetMe() == nullptr)
        return;
    SRpcMsg msg;
    if (msg.Begin("ReqRefreshRTsk"))
        msg.Send();
}

void STaskMgr::ReqRcvRTask(uint32_t taskId)
{
    SRpcMsg msg;
    if (msg.Begin("ReqRcvRTsk") && msg.Args().PutUInt(taskId))
        msg.Send();
}

// ---------------------------------------------------------------- task table

int32_t STaskMgr::GetVerifyLv(uint32_t taskId) const { return STaskInt(taskId, kTaskColVerifyLv); }

// An unknown task reads verify level -1, which GetVerifySwitch answers as 0.
bool STaskMgr::IsTaskNeedVerify(uint32_t taskId) const { return GetVerifySwitch(GetVerifyLv(taskId)) != 0; }

int32_t STaskMgr::GetScheduleVal(uint32_t taskId) const { return STaskInt(taskId, kTaskColScheduleVal); }

int32_t STaskMgr::GetTaskDoneLimit(uint32_t taskId) const { return STaskInt(taskId, kTaskColDoneLimit); }

int32_t STaskMgr::GetTaskDateType(uint32_t taskId) const { return STaskInt(taskId, kTaskColDateType); }

const char* STaskMgr::GetTaskTime(uint32_t taskId) const { return STaskStr(taskId, kTaskColTimeParam); }

const char* STaskMgr::GetTaskDate(uint32_t taskId) const { return STaskStr(taskId, kTaskColDateParam); }

// Only the value 2 in the enabled column means a time limit.
bool STaskMgr::HasTimeLimit(uint32_t taskId) const { return STaskInt(taskId, kTaskColEnabled) == 2; }

bool STaskMgr::HasTimeDetailLimit(uint32_t taskId) const
{
    // A limited task has detailed times when its time text is not "00:00-00:00", or when its date
    // type is 3, whatever the time.
    return HasTimeLimit(taskId) &&
           (std::string_view(GetTaskTime(taskId)) != "00:00-00:00" || GetTaskDateType(taskId) == 3);
}

int32_t STaskMgr::GetTaskRecommandLv(uint32_t taskId) const
{
    const int32_t lv = STaskInt(taskId, kTaskColRecommandLv);
    // -1 stands for the player's own level; without a local player, -1 is answered as is.
    if (lv == -1)
        if (SPlayer* me = SGetMe())
            return me->GetLevel();
    return lv;
}

const char* STaskMgr::GetTaskSeriesName(uint32_t seriesId) const
{
    return SCfgTableRowById(SGetFixedCfg(SCfgSlotOf("TaskSeries")), seriesId).GetStr(kTaskSeriesColName);
}

const char* STaskMgr::GetTaskSeriesImage(uint32_t seriesId) const
{
    return SCfgTableRowById(SGetFixedCfg(SCfgSlotOf("TaskSeries")), seriesId).GetStr(kTaskSeriesColImage);
}

int32_t STaskMgr::GetCircleId(uint32_t taskId) const
{
    // 0 when the circle-series slot holds no SCircleTaskCfg or the id is past kCircleTaskIds.
    auto* circle = dynamic_cast<SCircleTaskCfg*>(SGetFixedCfg(SCfgSlotOf("circletaskseries")));
    if (circle == nullptr || taskId > static_cast<uint32_t>(kCircleTaskIds))
        return 0;
    return circle->GetCircleOfTask(static_cast<int32_t>(taskId));
}

// Worked: a flags cell of 9 makes RcvGuardable and GetRcvGuideAutoRun false (bits 8 and 1 set) and
// GetRwdGuideAutoRun true; all three are false for an unknown task.
bool STaskMgr::RcvGuardable(uint32_t taskId) const { return FlagClear(taskId, kTaskColFlags, 8); }
bool STaskMgr::GetRcvGuideAutoRun(uint32_t taskId) const { return FlagClear(taskId, kTaskColFlags, 1); }
bool STaskMgr::GetRwdGuideAutoRun(uint32_t taskId) const { return FlagClear(taskId, kTaskColFlags, 2); }
bool STaskMgr::NeedRcvAutorun(uint32_t taskId) const { return FlagSet(taskId, kTaskColAutorunMask, 1); }
bool STaskMgr::NeedRwdAutorun(uint32_t taskId) const { return FlagSet(taskId, kTaskColAutorunMask, 4); }
bool STaskMgr::IsEnabled(uint32_t taskId) const
{
    // The cell of an id outside the table reads -1, which is nonzero: a task
    // the table does not know is not held back as disabled.
    SCfgTableRow row = STaskRow(taskId);
    return !row || row.GetInt(kTaskColEnabled) != 0;
}
const char* STaskMgr::GetTaskSignupImage(uint32_t taskId) const { return STaskStr(taskId, kTaskColSignupImage); }
const char* STaskMgr::GetTaskClickScripts(uint32_t taskId) const { return STaskStr(taskId, kTaskColClickScripts); }
int32_t STaskMgr::GetTaskColor(uint32_t taskId) const { return STaskInt(taskId, kTaskColColor); }
const char* STaskMgr::GetTaskSimpDesc(uint32_t taskId) const { return STaskStr(taskId, kTaskColSimpDesc); }

// A negative number wraps to a large id: "<N=-1>" answers 0xFFFFFFFF.
uint32_t STaskMgr::GetTaskRwdNpcId(const char* text) const { return static_cast<uint32_t>(SParseRwdNpcId(text)); }

// ---------------------------------------------------------------- time

bool STaskMgr::IsDayTaskCanGaned(int32_t period, int32_t offset, int32_t count) const
{
    // A zero period or count answers false before any division.
    if (period == 0 || count == 0)
        return false;
    // Worked: period 30 and count 10 give step 3; day 7 with offset 2 is 9, 9 % 30 = 9 and 9 % 3 =
    // 0, so true. A count larger than the period makes step 0, raised to 1 so every day passes.
    int64_t step = static_cast<int64_t>(period) / count;
    if (step == 0)
        step = 1;
    const int64_t day = static_cast<int64_t>(LocalNow().tm_mday) + offset;
    return (day % period) % step == 0;
}

// tm_wday counts from Sunday as 0; tm_hour runs 0..23.
int32_t STaskMgr::GetCurWeakDay() const { return LocalNow().tm_wday; }
int32_t STaskMgr::GetCurDayHour() const { return LocalNow().tm_hour; }
int32_t STaskMgr::GetCurMinitue() const { return LocalNow().tm_min; }

int32_t STaskMgr::GetCurLeftTimeTo(int32_t hour, int32_t minute) const
{
    // Worked: at 10:15:20 a target of 12:00 gives 2*3600 - 15*60 - 20 = 6280 seconds. A time
    // already past today comes out negative, not rolled to tomorrow; 64-bit math and the clamps
    // keep extreme arguments from overflowing.
    const std::tm now = LocalNow();
    const int64_t left = (static_cast<int64_t>(hour) - now.tm_hour) * 3600 +
                         (static_cast<int64_t>(minute) - now.tm_min) * 60 - now.tm_sec;
    if (left > INT32_MAX)
        return INT32_MAX;
    if (left < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(left);
}

// These four pass straight to the task_time functions by id.
bool STaskMgr::IsTaskEnable(uint32_t taskId) const { return SIsTaskEnable(taskId); }
int32_t STaskMgr::GetTaskDayTime(uint32_t taskId) const { return SGetTaskDayTime(taskId); }
int32_t STaskMgr::GetTaskDayState(uint32_t taskId) const { return SGetTaskDayState(taskId); }
int32_t STaskMgr::GetTaskWeakState(uint32_t taskId) const { return SGetTaskWeakState(taskId); }

namespace {

// The skill lists take back their reminders through the task module.
class SkillAppsAnswers final : public ISkillAppsPort {
public:
    void RmvApp(int32_t kind) override
    {
        // The skill side's kind is used as the app id, cast to unsigned.
        if (STaskMgr* tasks = SGetTaskMgr())
            tasks->RmvApp(static_cast<uint32_t>(kind));
    }
};

SkillAppsAnswers g_skillApps;

} // namespace

// The adapter is a static object, so the pointer stays valid; it forwards only while a module
// exists.
ISkillAppsPort* STaskSkillAppsPort() { return &g_skillApps; }
