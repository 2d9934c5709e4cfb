#pragma once
#include <cstdint>
#include <vector>

#include "config/cfg_family.h"
#include "config/string_tables.h"

// Task definition tables.
//
// Registered names and their declarations:
//   "task"               stage 0  gTaskCfgSetCreator
//   "TaskSeries"         stage 0  gTaskSeriesCfgCreator
//   "taskvaldesc"        stage 0  gTaskValCreator
//   "taskrandrange"      stage 1  gTaskRandRangeCfgCreator (before "circletaskseries")
//   "circletaskseries"   stage 1  gCircleTaskCfgCreator
//   "scheduletasks"      stage 1  gScheduleTaskCfgCreator
//   "scheduletasksrwd"   stage 1  gScheduleTaskRwdCreator
//   "randomtask"         stage 1  gRandomTaskCfgCreator
//   "GBoss"              stage 0  gGBossCfgCreator
//   "taskrewarditem%d"   stage 1  gTaskRwdItemSetCreators[n - 1], n = 1..10, by
//                                 SRegisterTaskRewardItemCfgs (kTaskRewardItemFamily)
// Declared but never registered: gTowerRaidCfgCreator
// ("./settings/task/towerraid.txt").

constexpr const char* kTaskCfgName = "task";
constexpr const char* kTaskSeriesName = "TaskSeries";
constexpr const char* kTaskValDescName = "taskvaldesc";
constexpr const char* kTaskRandRangeName = "taskrandrange";
constexpr const char* kCircleTaskName = "circletaskseries";
constexpr const char* kScheduleTasksName = "scheduletasks";
constexpr const char* kScheduleTasksRwdName = "scheduletasksrwd";
constexpr const char* kRandomTaskName = "randomtask";
constexpr const char* kGBossName = "GBoss";

constexpr int32_t kTaskGroupCount = 512;
constexpr int32_t kTaskRandPoolRows = 256;   // pools with a size
constexpr int32_t kTaskRandPoolPairs = 250;  // task id / range pairs of a pool
constexpr int32_t kCircleLvGroups = 250;
constexpr int32_t kCircleIndexedGroups = 5;  // level groups that reach the index
constexpr int32_t kCircleTaskIds = 4096;     // task ids 1..4096 have an index entry
constexpr int32_t kTaskRwdItemCount = 10;

extern const SCfgFamilyDesc kTaskRewardItemFamily;

// Column numbers read by the accessors.
enum : int32_t {
    kTaskId = 0,
    kTaskName = 1,
    kTaskGroup = 18,
    kTaskCategory = 20,
    kTaskColumnCount = 42,
    kTaskRandRangeId = 0,
    kTaskRandId0 = 1,        // task id of pair n: 1 + 2n
    kCircleLvMin0 = 1,       // level group n: min 1 + 3n, max 2 + 3n, pool 3 + 3n
    kCircleRcvTaskId = 751,
    kCircleColumnCount = 761,
    kTaskRwdItemWinWeight = 2,
    kTaskRwdItemLoseWeight = 5,
};

// ---------------------------------------------------------------- task list

class STaskCfgSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    // The plain parse, then the task groups.
    bool Parse(ILogicCfg* previous) override;
    // The task ids of group g (0..511) in row order; empty for other groups.
    const std::vector<int32_t>& GetGroup(int32_t g) const;

protected:
    ~STaskCfgSet() override = default;

private:
    // A row whose group is outside 0..511 (an empty cell too) ends the
    // grouping: it and every later row belong to no group.
    void BuildGroups();

    std::vector<int32_t> m_groups[kTaskGroupCount];
};
class STaskCfgSetCreator : public STabCreatorOf<STaskCfgSet> {
public:
    STaskCfgSetCreator();
};

// "category" of task id n; 0 when the id has no row.
int32_t SGetTaskCategory(int32_t taskId, ILogicCfg* table);

// ---------------------------------------------------------------- plain tables

class STaskSeriesCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~STaskSeriesCfg() override = default;
};
class STaskSeriesCfgCreator : public STabCreatorOf<STaskSeriesCfg> {
public:
    STaskSeriesCfgCreator();
};

class STaskVal : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~STaskVal() override = default;
};
class STaskValCreator : public STabCreatorOf<STaskVal> {
public:
    STaskValCreator();
};

class SScheduleTaskCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SScheduleTaskCfg() override = default;
};
class SScheduleTaskCfgCreator : public STabCreatorOf<SScheduleTaskCfg> {
public:
    SScheduleTaskCfgCreator();
};

class SScheduleTaskRwd : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SScheduleTaskRwd() override = default;
};
class SScheduleTaskRwdCreator : public STabCreatorOf<SScheduleTaskRwd> {
public:
    SScheduleTaskRwdCreator();
};

class SRandomTasktCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SRandomTasktCfg() override = default;
};
class SRandomTaskCfgCreator : public STabCreatorOf<SRandomTasktCfg> {
public:
    SRandomTaskCfgCreator();
};

class SGBossCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SGBossCfg() override = default;
};
class SGBossCfgCreator : public STabCreatorOf<SGBossCfg> {
public:
    SGBossCfgCreator();
};

class STowerRaidCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~STowerRaidCfg() override = default;
};
class STowerRaidCfgCreator : public STabCreatorOf<STowerRaidCfg> {
public:
    STowerRaidCfgCreator();
};

// ---------------------------------------------------------------- random-range pools

class STaskRandRangeCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    bool Parse(ILogicCfg* previous) override;
    // The number of leading pairs of row r whose task id is not 0; 0 for
    // rows from 256 on and rows the table does not have.
    int32_t GetPoolSize(int32_t row) const;

protected:
    ~STaskRandRangeCfg() override = default;

private:
    int32_t m_sizes[kTaskRandPoolRows] = {};
};
class STaskRandRangeCfgCreator : public STabCreatorOf<STaskRandRangeCfg> {
public:
    STaskRandRangeCfgCreator();
};

// ---------------------------------------------------------------- circle series

// After the plain parse the circle table indexes the tasks of the pools its
// first five level groups name ("taskrandrange" must be registered and
// loaded first; the parse fails without it).
class SCircleTaskCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    bool Parse(ILogicCfg* previous) override;
    // Reads "taskrandrange" through the manager.
    bool ParsesAlone() const override { return false; }
    // Builds the index from the given random-range table.
    void BuildIndex(ILogicCfg* randRange);
    // The circle row + 1 of task id t (1..4096); 0 when the task is in no
    // circle or the id is out of range.
    int32_t GetCircleOfTask(int32_t taskId) const;

protected:
    ~SCircleTaskCfg() override = default;

private:
    uint16_t m_index[kCircleTaskIds] = {};
};
class SCircleTaskCfgCreator : public STabCreatorOf<SCircleTaskCfg> {
public:
    SCircleTaskCfgCreator();
};

// ---------------------------------------------------------------- reward pools

class STaskRwdItemSetCreator : public STabConfigCreator {
public:
    STaskRwdItemSetCreator();
};

// Registers "taskrewarditem%d" for every n = 1..10 whose file opens; the
// others leave gaps. False when a Register is refused.
bool SRegisterTaskRewardItemCfgs(ILogicCfgMgr* mgr);

// The weight sums of one reward pool, each cell read as an integer (an
// empty cell counts -1), summed without overflow and kept within the
// signed 32-bit range.
struct STaskRwdWeightSums {
    int32_t win = 0;
    int32_t lose = 0;
};

// The reward pools' readers in the client core: pool n at index n - 1.
struct STaskRwdItemReaders {
    ILogicCfgReader* slot[kTaskRwdItemCount] = {};
    STaskRwdWeightSums sums[kTaskRwdItemCount];

    // Takes a reader for each registered pool, enters it into the name map
    // and computes its sums; unregistered pools keep an empty slot and sums
    // of 0.
    void Fetch(ILogicCfgMgr* mgr, SCfgReaderMap* nameMap);
};

// The sums of a loaded pool table.
STaskRwdWeightSums SSumTaskRwdWeights(ILogicCfg* table);

// ---------------------------------------------------------------- declarations

extern STaskCfgSetCreator gTaskCfgSetCreator;
extern STaskSeriesCfgCreator gTaskSeriesCfgCreator;
extern STaskValCreator gTaskValCreator;
extern STaskRandRangeCfgCreator gTaskRandRangeCfgCreator;
extern SCircleTaskCfgCreator gCircleTaskCfgCreator;
extern SScheduleTaskCfgCreator gScheduleTaskCfgCreator;
extern SScheduleTaskRwdCreator gScheduleTaskRwdCreator;
extern SRandomTaskCfgCreator gRandomTaskCfgCreator;
extern SGBossCfgCreator gGBossCfgCreator;
extern STaskRwdItemSetCreator gTaskRwdItemSetCreators[kTaskRwdItemCount];
extern STowerRaidCfgCreator gTowerRaidCfgCreator;
