#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "config/item_templates.h"

class SItem;

// The player's task values 1..512 that other features read as player data
// (gift bits, experience-bonus times, last gift times, ...).
inline constexpr int32_t kTaskValCount = 512;
// Value 45: the extended new-role flags.
inline constexpr int32_t kTaskValNewroleFlagsEx = 45;
// The application icon of the running activity.
inline constexpr int32_t kActivityAppIcon = 10;

// Task ids 1..4096 have a done count.
inline constexpr int32_t kTaskDoneCountIds = 4096;
// The server never keeps more running tasks than this.
inline constexpr int32_t kMaxProcTasks = 72;
// What the task window shows as the most tasks that count toward picking.
inline constexpr int32_t kTaskLimitMaxCnt = 36;
inline constexpr int32_t kTaskParamCount = 5;
inline constexpr int32_t kTaskTimerCount = 5;

// Timer states of a running task; other values mean the timer runs.
inline constexpr int32_t kTaskTimerNotStarted = -3;
inline constexpr int32_t kTaskTimerFulfilled = -2;
inline constexpr int32_t kTaskTimerFailed = -1;

// The full task list (task message, sub-id 0): a header up to the done
// counts' end, then records of fixed size.
inline constexpr uint32_t kTaskListHeaderBytes = 4104;
inline constexpr uint32_t kTaskListDoneCountAt = 8;
inline constexpr uint32_t kTaskListRecordBytes = 45;

// Task categories ("category").
inline constexpr int32_t kTaskCategoryMain = 1;
inline constexpr int32_t kTaskCategoryBranch = 2;
inline constexpr int32_t kTaskCategoryActivity = 3;

// Activity process states (GetTaskProcess).
inline constexpr int32_t kTaskProcessNone = 0;
inline constexpr int32_t kTaskProcessCanSignup = 1;
inline constexpr int32_t kTaskProcessSigningUp = 2;
inline constexpr int32_t kTaskProcessDoing = 3;

// Application icons the running tasks show.
inline constexpr uint32_t kScheduleAppId = 6;
inline constexpr uint32_t kSignupAppId = 10;

// Task values with a fixed meaning to the player's tasks (the level-gift
// bits and the kill-award times are named in level_gift.h).
inline constexpr int32_t kTaskValSchedule = 25;
inline constexpr int32_t kTaskValFreeRandTimes = 35;

// The key of a condition item: the item kind's four words. Conditions are
// kept in the order of the key's 16 bytes (little-endian words) compared
// as unsigned bytes, which is the order the task scripts see them in.
struct STaskItemKeyLess {
    bool operator()(const SItemKind& a, const SItemKind& b) const;
};
using STaskItemConds = std::map<SItemKind, int32_t, STaskItemKeyLess>;

// One running task.
struct SProcTaskRecord {
    int32_t params[kTaskParamCount] = {};
    int32_t pathA = 0;   // map id of the task's walk target
    int32_t pathB = 0;   // revive point of that map
    uint32_t flags = 0;  // bit 0: force-completed
    int32_t timers[kTaskTimerCount] = {kTaskTimerNotStarted, kTaskTimerNotStarted, kTaskTimerNotStarted,
                                       kTaskTimerNotStarted, kTaskTimerNotStarted};
    int32_t stamps[kTaskTimerCount] = {};
    STaskItemConds itemConds;
    int32_t finished = 0;
};
using SProcTaskMap = std::map<uint32_t, SProcTaskRecord>;

// An activity task the player may join: the server's can-receive state and
// whether the last evaluation found it open.
struct SActivityEntry {
    int32_t state = 0;
    int32_t open = 0;
};

// What the player's tasks ask of the task manager module: its task-state
// generation, its application icons, its activity set and the activity the
// player signed up for. The task manager installs its side; while none is
// installed the generation does not move, no icon is shown, no activity is
// signed up and no condition item is found.
class ITaskMgrLink {
public:
    // One change of the local player's running tasks (the generation skips
    // the all-ones value).
    virtual void AdvanceTaskStateGeneration() = 0;
    virtual void AddApp(uint32_t appId, int32_t value) = 0;
    virtual void RmvApp(uint32_t appId) = 0;
    // An activity task opened or closed (activity set, icons 7 and 9).
    virtual void OnActivityOpened(uint32_t taskId) = 0;
    virtual void OnActivityClosed(uint32_t taskId) = 0;
    // The task id of the activity the player signed up for; 0 none.
    virtual uint32_t GetSignedUpActivity() = 0;
    // The first usable condition item of a running task, as the task
    // manager's item object; null when there is none.
    virtual SItem* GetTaskValidItem(uint32_t taskId) = 0;

protected:
    ~ITaskMgrLink() = default;
};
void SSetTaskMgrLink(ITaskMgrLink* link);
ITaskMgrLink* SGetTaskMgrLink();

// What the player's tasks ask of the world: whether a gain effect may be
// shown now (an avatar exists, no movie holds the screen, no loading screen
// is up) and playing an effect on the local avatar. Without an installed
// side no effect is ever played.
class IPlayerTaskWorld {
public:
    virtual bool CanShowGainEffect() = 0;
    // Nothing without an avatar.
    virtual void PlayAvatarEffect(int32_t effectId) = 0;

protected:
    ~IPlayerTaskWorld() = default;
};
// Null puts back the world's own side (the NPC set's avatar, the movie
// module, player control's loading screen).
void SSetPlayerTaskWorld(IPlayerTaskWorld* world);
IPlayerTaskWorld& SGetPlayerTaskWorld();

// The generation after `g`: one more, but never the all-ones value, which
// stands for "never asked" in the NPCs' stored generations.
inline uint32_t SNextTaskStateGeneration(uint32_t g) { return g + 1u == 0xFFFFFFFFu ? 0u : g + 1u; }

class SPlayerTask;

// The scripts' handle on one running task. It lives in its owner's query
// map from the moment the task is first added until the owner goes: a
// script may keep it after the task left the list, so dropping the task
// only detaches it. A detached handle reads 0 and changes nothing; adding
// the task again attaches the same handle to the new record.
class SProcTaskQueryer {
public:
    SProcTaskQueryer(SPlayerTask* owner, SProcTaskMap::iterator record);

    uint32_t GetTaskId() const { return m_taskId; }
    bool IsAttached() const { return m_attached; }
    void Attach(SProcTaskMap::iterator record)
    {
        m_record = record;
        m_attached = true;
    }
    void Detach() { m_attached = false; }
    const SProcTaskRecord& Record() const { return m_record->second; }

    int32_t GetParam(int32_t k) const;
    void ChgParam(int32_t k, int32_t value);
    void ModParam(int32_t k, int32_t delta);
    int32_t IsForceComp() const;
    uint32_t GetPassedTime(int32_t k) const;
    int32_t IsTimerStart(int32_t k) const;
    int32_t IsTimeCondFinish(int32_t k) const;
    int32_t IsTimeCondFailed(int32_t k) const;
    void SetItemUsable(int32_t general, int32_t detail, int32_t particular, int32_t level, uint32_t usable);
    void SetAutoFindInfo(uint32_t mapId, int32_t revivePoint);
    void SetTaskFinished();
    int32_t GetTaskFinished() const;
    int32_t GetCircles() const;
    int32_t GetCirclesDoneCnt() const;

    // Task message, sub-id 1.
    void SetTaskTimer(uint32_t k, int32_t value);
    // False when the walk target's map is 0.
    bool GetAutoFindInfo(int32_t* mapId, int32_t* revivePoint) const;
    // The first condition (in key order) marked usable; false when none.
    bool GetFirstUsableCond(SItemKind* key) const;

private:
    // The circle's receiving task of this task; 0 when it has none.
    uint32_t CircleReceivingTask() const;

    SPlayerTask* m_owner;
    SProcTaskMap::iterator m_record;
    uint32_t m_taskId;
    bool m_attached = true;
};
using SProcTaskQueryMap = std::map<uint32_t, SProcTaskQueryer>;

class SPlayerTask {
public:
    SPlayerTask() = default;
    SPlayerTask(const SPlayerTask&) = delete;
    SPlayerTask& operator=(const SPlayerTask&) = delete;

    // ======== lifecycle

    // The player object is set up for a player in that slot: counters,
    // values and done counts cleared, activity entries made; running tasks
    // stay.
    void Init(int32_t playerSlot);
    // The player object's name for Init.
    void Reset(int32_t playerSlot) { Init(playerSlot); }
    // The player object is cleaned: activities, running tasks and queries
    // dropped, TaskEnv:Clean.
    void Clean();

    // ======== the task message's bodies (the task manager reads them)

    // Sub-id 0, the whole message: shorter than the header is dropped; a
    // trailing partial record is ignored. A list that is applied advances
    // the task-state generation once at its end (the caller does not).
    void ApplyTaskList(const uint8_t* data, uint32_t length);
    // Sub-id 1.
    void SetTaskTimer(uint32_t taskId, uint32_t k, int32_t value);
    // Sub-id 7 (and the scripts): 1 added, 0 when 72 tasks run already.
    int32_t AddProcTask(uint32_t taskId);
    // Sub-id 8 (and the scripts).
    void ChgProcTaskParam(uint32_t taskId, int32_t k, int32_t value);
    // Sub-id 9: the task ended, then its done count is stored.
    void OnTaskEnded(uint32_t taskId, uint8_t reason, uint8_t doneCount);
    // Sub-id 11.
    void SetDoneCount(uint32_t taskId, uint8_t count);
    // Sub-id 12.
    void SetCanRcvState(uint16_t taskId, uint8_t state);
    // Sub-id 13 and the other features: value first, index second (the
    // order every caller uses). Out-of-range indexes are ignored.
    void SetTaskVal(int32_t value, int32_t n);
    // Sub-id 14.
    void SetForceCompFlag(uint32_t taskId, uint8_t flag);

    // ======== operations for other modules and the scripts

    void DelProcTask(uint32_t taskId, uint32_t reason = 0);
    int32_t IsTaskProc(uint32_t taskId) const;
    SProcTaskQueryer* GetProcTaskQuery(uint32_t taskId);
    int32_t GetProcTaskParam(uint32_t taskId, int32_t k) const;
    uint32_t GetMainTaskProgress() const { return m_mainProgress; }
    uint32_t GetCurMainTask() const { return m_curMainTask; }
    int32_t GetTaskProcess(uint32_t taskId) const;
    void RestartIterTask();
    uint32_t IterTask();
    int32_t GetTaskDoneCnt(uint32_t taskId) const;
    int32_t GetTaskDoneMaxCnt(uint32_t taskId) const;
    int32_t GetLeftTimes(uint32_t taskId) const;
    int32_t CanGainTask() const { return m_tasks.size() < static_cast<size_t>(kMaxProcTasks) ? 1 : 0; }
    // Value n (1..512); 0 for other n.
    int32_t GetTaskVal(int32_t n) const;
    // Bit b (0..31) of value n; 0 otherwise.
    int32_t GetTaskValBit(int32_t n, int32_t bit) const;
    void UpdateCurDlgTaskId(uint32_t taskId) { m_curDlgTask = taskId; }
    uint32_t GetCurDlgTaskId() const { return m_curDlgTask; }
    void RspSyncTsCanRcv(uint32_t taskId, int32_t state);
    void UpdateActivity(int32_t current, int32_t total);
    int32_t GetSignupingCurCnt() const { return m_signupCur; }
    int32_t GetSignupingTotalCnt() const { return m_signupTotal; }
    void UpdateSelRTasks(int32_t row, uint32_t first, uint32_t second, uint32_t third, uint32_t fourth);
    // Random task in slot 0..3; 0 outside.
    uint32_t GetCurRandTaskId(int32_t slot) const;
    int32_t GetRandTaskRow() const { return m_randRow; }
    void UpdateTimer(int32_t flag, int32_t seconds);
    // When the sign-up countdown was last set (Unix seconds) and its length.
    int32_t GetTimerBase() const { return m_timerBase; }
    int32_t GetTimerSeconds() const { return m_timerSeconds; }
    int32_t GetLeftFreeRTimes() const { return GetTaskVal(kTaskValFreeRandTimes); }
    int32_t GetKillAwardResidueTime(int32_t kind) const;
    int32_t GetLimitViewCnt() const { return m_pickCount; }
    int32_t GetLimitMaxCnt() const { return kTaskLimitMaxCnt; }
    void ReqEnterActivity(int32_t) {}
    void ReqTransToTgt(int32_t) {}
    void OnLevelUp();
    void OnCondItemChg(const SItemKind& key);
    static void SFireTaskBagChged();
    int32_t AnyProcTaskFlag4() const;

    // The count of the player's item `itemId` when it is not locked and
    // matches the condition "general,detail,particular,level,colour,level
    // requirement" (a missing or -1 number matches anything; colour and
    // requirement are lowest values); else 0.
    int32_t CondItemChk(uint32_t itemId, const char* condition) const;
    // The number after a leading "/" in TaskEnv.GetSchedulePrams(task id);
    // 0 otherwise.
    int32_t GetScheduleTaskNeedCnt(uint32_t taskId) const;
    // The needed count first (it asks the scripts), then parameter 0 while
    // the task runs, else the needed count.
    int32_t GetScheduleTaskCurCnt(uint32_t taskId) const;
    // 1 when the task does not run.
    int32_t IsScheduleTaskComp(uint32_t taskId) const { return IsTaskProc(taskId) != 0 ? 0 : 1; }

    // The reward choices (requests of the task requests).
    std::vector<uint32_t>& GetRwdItemChoices() { return m_rwdChoices; }
    const std::vector<uint32_t>& GetRwdItemChoices() const { return m_rwdChoices; }

    // ======== state for the task manager and tests

    int32_t GetOwner() const { return owner; }
    const SProcTaskMap& GetProcTasks() const { return m_tasks; }
    const std::map<uint32_t, SActivityEntry>& GetActivities() const { return m_activities; }
    bool IsScheduleAppShown() const { return m_scheduleAppAbsent == 0; }

    int32_t owner = -1;

private:
    friend class SProcTaskQueryer;

    bool CountsTowardPick(uint32_t taskId) const;
    SProcTaskMap::iterator StoreRecord(uint32_t taskId, const SProcTaskRecord& record);
    void AddStep(uint32_t taskId, uint32_t flag);
    void RemoveStep(uint32_t taskId, uint32_t reason);
    void EvaluateScheduleApp();
    void EvaluateActivity(uint32_t taskId, SActivityEntry& entry);
    void MakeActivityEntries();
    void ShowMoneyText(int32_t n, int64_t delta);
    void PlayGainEffect(uint32_t taskId);
    void AdvanceGeneration();

    uint32_t m_curDlgTask = 0;
    int32_t m_pickCount = 0;
    SProcTaskMap m_tasks;
    SProcTaskQueryMap m_queries;
    SProcTaskMap::iterator m_iter = m_tasks.end();
    uint8_t m_doneCounts[kTaskDoneCountIds] = {};
    int32_t m_values[kTaskValCount] = {};
    uint32_t m_randTasks[4] = {};
    std::vector<uint32_t> m_rwdChoices;
    uint32_t m_mainProgress = 0;
    std::map<uint32_t, SActivityEntry> m_activities;
    int32_t m_scheduleAppAbsent = 1;
    int32_t m_randRow = 0;
    uint32_t m_curMainTask = 0;
    int32_t m_signupCur = 0;
    int32_t m_signupTotal = 0;
    int32_t m_timerBase = 0;
    int32_t m_timerSeconds = 0;
};
