#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "config/npc_tables.h"
#include "core/client_modules.h"
#include "script/script_env.h"
#include "task/task_desc.h"

// The task module: server message 127 (the local player's tasks, NPC task
// marks and the task dialogues), client message 18, the task scripts (read
// from the quest bundle while they load), the "app" icons the task system
// reports, the signed-up activity, the NPC task-mark requests and the
// scripts' task-table queries. Published to the scripts as TaskMgr. The
// player's own task state lives in SPlayerTask; this module unpacks the
// messages and hands them over. Everything runs on the logic thread.

// ---------------------------------------------------------------- messages

inline constexpr uint8_t kMsgTask = 127;
enum : uint8_t {
    kTaskSubList = 0,
    kTaskSubTimer = 1,
    kTaskSubNpcState = 2,
    kTaskSubFixDlg = 3,
    kTaskSubCloseDlg = 4,
    kTaskSubSayDlg = 5,
    kTaskSubSayStrDlg = 6,
    kTaskSubAccepted = 7,
    kTaskSubParam = 8,
    kTaskSubEnded = 9,
    kTaskSubIgnored = 10,
    kTaskSubDoneCount = 11,
    kTaskSubActivity = 12,
    kTaskSubTaskVal = 13,
    kTaskSubForceComp = 14,
    kTaskSubCount = 15,
};

// Whole lengths of the fixed sub-ids (bytes 0-1 included).
inline constexpr uint32_t kTaskTimerLen = 14;
inline constexpr uint32_t kTaskNpcStateLen = 7;
inline constexpr uint32_t kTaskAcceptedLen = 6;
inline constexpr uint32_t kTaskParamLen = 11;
inline constexpr uint32_t kTaskEndedLen = 8;
inline constexpr uint32_t kTaskDoneCountLen = 7;
inline constexpr uint32_t kTaskActivityLen = 5;
inline constexpr uint32_t kTaskValLen = 8;
inline constexpr uint32_t kTaskForceCompLen = 7;

// Client message 18.
inline constexpr uint8_t kClientMsgTask = 18;
inline constexpr uint8_t kTaskReqNpcState = 0;   // 6 bytes: 18, 0, u32 NPC server id
inline constexpr uint8_t kTaskReqRecommend = 1;  // 3 bytes: 18, 1, value
inline constexpr uint32_t kTaskReqNpcStateLen = 6;
inline constexpr uint32_t kTaskReqRecommendLen = 3;

// ---------------------------------------------------------------- apps

inline constexpr uint32_t kAppLevelGift = 4;
inline constexpr uint32_t kAppSchedule = 6;
inline constexpr uint32_t kAppActivity1 = 7;
inline constexpr uint32_t kAppActivity2 = 9;
inline constexpr uint32_t kAppSignup = 10;

inline constexpr int32_t kTaskVerifySwitches = 20;

// String ids of the sign-up texts (each formatted with a task name).
inline constexpr int32_t kStrSignupJoin = 657;
inline constexpr int32_t kStrSignupLeave = 658;

// ---------------------------------------------------------------- task table

// Columns of "task" (task id n is row n - 1).
enum : int32_t {
    kTaskColName = 1,
    kTaskColFlags = 2,
    kTaskColGroup = 18,
    kTaskColEnabled = 19,
    kTaskColCategory = 20,
    kTaskColDateType = 22,
    kTaskColDateParam = 23,
    kTaskColTimeParam = 24,
    kTaskColSignupImage = 25,
    kTaskColGainEf = 26,
    kTaskColDireActive = 27,
    kTaskColRecommandLv = 28,
    kTaskColAutorunMask = 29,
    kTaskColDoneLimit = 30,
    kTaskColPublish = 31,
    kTaskColScheduleVal = 32,
    kTaskColClickScripts = 33,
    kTaskColAppType = 34,
    kTaskColColor = 35,
    kTaskColSimpDesc = 36,
    kTaskColVerifyLv = 41,
};
// Columns of "TaskSeries" and "randomtask".
enum : int32_t {
    kTaskSeriesColName = 1,
    kTaskSeriesColImage = 2,
    kRandomTaskColDirectTask = 2,
};

// Row view of task id n of the current task table; the empty view (cells
// -1 and "") for ids outside 1..rows or without a table.
SCfgTableRow STaskRow(int64_t taskId);
inline bool SIsTaskRowValid(int64_t taskId) { return static_cast<bool>(STaskRow(taskId)); }
inline int32_t STaskInt(int64_t taskId, int32_t column) { return STaskRow(taskId).GetInt(column); }
inline const char* STaskStr(int64_t taskId, int32_t column) { return STaskRow(taskId).GetStr(column); }

// ---------------------------------------------------------------- module

class STaskMgr final : public IClientLogicModule, public IScriptLoader {
public:
    STaskMgr();
    ~STaskMgr() override;
    STaskMgr(const STaskMgr&) = delete;
    STaskMgr& operator=(const STaskMgr&) = delete;

    // Publishes TaskMgr, registers the one-second tick, resets, runs
    // "./scripts/task/preload_c.lua" (from the quest bundle unless the pack
    // manager serves loose files) and calls TaskEnv:Refresh. False when the
    // core or its scripts are missing, publishing or the tick failed, or the
    // preload script failed.
    bool Init() override;
    void Shutdown() override {}
    // Sub-id = data[1]; sub-ids past 14 are ignored. Every body is read
    // through the bounded reader; a body that does not fit is refused whole.
    int OnMessage(const uint8_t* data, uint32_t length) override;
    // Clears the generation, the request count and the signed-up activity,
    // zeroes the activity counts and sets guide pending; the activity set,
    // the switches and the description records stay.
    void Reset() override;

    // From the quest bundle (slot 1); false without bundles or the file.
    bool LoadScript(const char* path, const char** data, uint32_t* length) override;

    // ---- what the player's task object and the other task modules call

    // The task-state generation; Advance steps it by one, skipping the
    // all-ones value.
    uint32_t GetTaskStateGen() const { return m_nTaskStateGen; }
    void AdvanceTaskStateGen();
    // Puts the generation at a value (a restored state, or a test that needs
    // the wrap near the all-ones value).
    void SetTaskStateGen(uint32_t gen) { m_nTaskStateGen = gen; }
    // An activity task opened / closed (activity set, app counts, apps 7 and
    // 9, the guide event).
    void OnActivityOpen(uint32_t taskId);
    void OnActivityClose(uint32_t taskId);
    // The activity iterator (for the team's destination list).
    void ResetAppTaskIter();
    uint32_t NextAppTask();
    bool IsActivityOpen(uint32_t taskId) const { return m_activityTasks.count(taskId) != 0; }
    bool IsGuidePending() const { return m_nGuidePending != 0; }
    // Switches 0..19 follow the player's function switches 16..35.
    void SetVerifySwitch(int32_t k, int32_t on);
    int32_t GetVerifySwitch(int32_t k) const;
    // NPC task-state request (18/0) for the NPC at a pool index; `limited`
    // obeys the two-per-second budget. True when the request went out.
    bool ReqNpcTaskState(int32_t poolIndex, int32_t limited);
    // The one-second tick: the request budget starts again.
    void OnSecondTick() { m_nNpcReqCount = 0; }
    int32_t GetNpcReqCount() const { return m_nNpcReqCount; }

    // ---- Lua methods: task table
    int32_t GetVerifyLv(uint32_t taskId) const;
    bool IsTaskNeedVerify(uint32_t taskId) const;
    int32_t GetScheduleVal(uint32_t taskId) const;
    int32_t GetTaskDoneLimit(uint32_t taskId) const;
    int32_t GetTaskDateType(uint32_t taskId) const;
    const char* GetTaskTime(uint32_t taskId) const;
    const char* GetTaskDate(uint32_t taskId) const;
    bool HasTimeLimit(uint32_t taskId) const;
    bool HasTimeDetailLimit(uint32_t taskId) const;
    int32_t GetTaskRecommandLv(uint32_t taskId) const;
    const char* GetTaskSeriesName(uint32_t seriesId) const;
    const char* GetTaskSeriesImage(uint32_t seriesId) const;
    int32_t GetCircleId(uint32_t taskId) const;
    bool RcvGuardable(uint32_t taskId) const;
    bool GetRcvGuideAutoRun(uint32_t taskId) const;
    bool GetRwdGuideAutoRun(uint32_t taskId) const;
    bool NeedRcvAutorun(uint32_t taskId) const;
    bool NeedRwdAutorun(uint32_t taskId) const;
    bool IsEnabled(uint32_t taskId) const;
    const char* GetTaskSignupImage(uint32_t taskId) const;
    const char* GetTaskClickScripts(uint32_t taskId) const;
    int32_t GetTaskColor(uint32_t taskId) const;
    const char* GetTaskSimpDesc(uint32_t taskId) const;
    uint32_t GetCurSignupTaskId() const { return m_nSignupTaskId; }
    uint32_t GetTaskRwdNpcId(const char* text) const;
    void ReqTowerRaidRec() {}

    // ---- Lua methods: descriptions (each overwrites its record)
    STaskKillNpcDesc* ObjDescToKillCount(const char* text);
    STaskTimeDesc* ObjDescToTimer(const char* text);
    SComplexCondDesc* ObjDescToComplex(const char* text);
    STaskDlgNpcDesc* SObjDescToDlgNpc(const char* text);
    STaskGainItemDesc* ObjDescToItemCount(const char* text);
    SItem* ObjDescToItem(const char* text);
    SItem* RecvDescToItem(const char* text);
    SItem* RwdDescToItem(const char* text);
    SItem* GetTaskValidItem(uint32_t taskId);
    bool IsSuitItemProfLmt(const char* text) const;
    // Null when the path cannot be resolved (argument order as the scripts
    // pass it).
    SAutoPathDesc* PathDescToDetail(uint32_t taskId, int32_t type, const char* text);
    bool NeedProcessAutorun(uint32_t taskId, int32_t type, const char* text);

    // ---- Lua methods: time
    bool IsDayTaskCanGaned(int32_t period, int32_t offset, int32_t count) const;
    int32_t GetCurWeakDay() const;
    int32_t GetCurDayHour() const;
    int32_t GetCurMinitue() const;
    int32_t GetCurLeftTimeTo(int32_t hour, int32_t minute) const;
    // A task's opening times (task/task_time.h answers them by id).
    bool IsTaskEnable(uint32_t taskId) const;
    int32_t GetTaskDayTime(uint32_t taskId) const;
    int32_t GetTaskDayState(uint32_t taskId) const;
    int32_t GetTaskWeakState(uint32_t taskId) const;

    // ---- Lua methods: sign-up, apps, random tasks, requests
    void Signup(uint32_t taskId, int32_t mode);
    void AddApp(uint32_t appId, int32_t value);
    void RmvApp(uint32_t appId);
    uint32_t GetCurRandTaskId(int32_t index) const;
    int32_t GetTotalRTaskLimit() const;
    int32_t GetCurTaskRTimes() const;
    int32_t GetCurRandLeftTime() const;
    void ReqRefreshRandTask();
    void ReqRcvRTask(uint32_t taskId);
    void ReqTaskTeamSearch(uint32_t taskId);
    void ReqRecommendTasks(int32_t value);
    void SendReqTaskStatePak(uint32_t npcServerId);
    void RefNpcTaskState(uint32_t templateId);

    // The records as the last parse left them.
    const STaskKillNpcDesc& KillDesc() const { return m_killDesc; }
    const STaskTimeDesc& TimeDesc() const { return m_timeDesc; }
    const SComplexCondDesc& ComplexDesc() const { return m_complexDesc; }
    const STaskDlgNpcDesc& DlgNpcDesc() const { return m_dlgNpcDesc; }
    const SAutoPathDesc& PathDesc() const { return m_pathDesc; }
    const STaskGainItemDesc& GainItemDesc() const { return m_gainItemDesc; }

private:
    int OnTaskList(const uint8_t* data, uint32_t length);
    int OnTimer(const uint8_t* data, uint32_t length);
    int OnNpcState(const uint8_t* data, uint32_t length);
    int OnDialogue(const uint8_t* data, uint32_t length);
    int OnIgnored(const uint8_t* data, uint32_t length);
    int OnAccepted(const uint8_t* data, uint32_t length);
    int OnParam(const uint8_t* data, uint32_t length);
    int OnEnded(const uint8_t* data, uint32_t length);
    int OnDoneCount(const uint8_t* data, uint32_t length);
    int OnActivity(const uint8_t* data, uint32_t length);
    int OnTaskVal(const uint8_t* data, uint32_t length);
    int OnForceComp(const uint8_t* data, uint32_t length);

    // The map and revive point of a type-2 path: the running task's
    // automatic-path values, else "%d,%d" of the text. False when neither.
    bool RevivePathTarget(uint32_t taskId, const char* text, int32_t* map, int32_t* point) const;
    void BuildItem(const SItemKind& key);
    // The item of "g,d,p,l" (and ",count" with `withCount`).
    SItem* ItemFromKeyText(const char* text, bool withCount);
    // Sends 18/0 for the NPC's server id.
    bool SendNpcStateReq(uint32_t serverId);

    uint32_t m_nTaskStateGen = 0;
    int32_t m_nNpcReqCount = 0;
    uint32_t m_nSignupTaskId = 0;
    STaskKillNpcDesc m_killDesc;
    STaskTimeDesc m_timeDesc;
    SComplexCondDesc m_complexDesc;
    SAutoPathDesc m_pathDesc;
    STaskDlgNpcDesc m_dlgNpcDesc;
    std::set<uint32_t> m_activityTasks;
    std::set<uint32_t>::iterator m_activityIter;
    int32_t m_nAppCount[2] = {};
    int32_t m_nGuidePending = 1;
    int32_t m_nVerify[kTaskVerifySwitches] = {};
    STaskGainItemDesc m_gainItemDesc;
    // The generation each NPC last asked at, by pool index, with the server
    // id it had then: an NPC whose slot now holds another id counts as new
    // (stored generation -1).
    std::map<int32_t, std::pair<uint32_t, uint32_t>> m_npcAskedGen;
};

// The module while one exists, else null.
STaskMgr* SGetTaskMgr();
std::unique_ptr<IClientLogicModule> SMakeTaskMgr();


// The task reminders as the skill lists remove theirs (SSetSkillAppsPort).
class ISkillAppsPort;
ISkillAppsPort* STaskSkillAppsPort();
