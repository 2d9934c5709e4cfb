#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "config/cfg_family.h"
#include "config/string_tables.h"

// Activity and reward tables.
//
// Registered names and their declarations:
//   "app"             stage 0  gAppCreator
//   "lvgift"          stage 0  gLGiftCreator
//   "vipcfg"          stage 0  gVIPCfgCreator
//   "VCard"           stage 0  gVCardCfgCreator
//   "FestivalTask"    stage 1  gFestivalTaskCfgCreator
//   "SvrOpenTask"     stage 1  gSvrOpenTaskCfgCreator
//   "upgradecommend"  stage 1  gUpgradeCommendCfgCreator
//   "firstgift"       stage 1  gFirstGiftCfgCreator
//   "instanlist"      stage 1  gInstanListCfgCreator
//   "sign_in_rule"    stage 1  gSignupRuleSetCreator
//   "starsoul"        stage 1  gStarSoulCfgCreator

constexpr int32_t kFestivalSubTasks = 6;
constexpr int32_t kFestivalRecordSize = 7;
constexpr int32_t kSvrOpenGroups = 10;
constexpr int32_t kSvrOpenRecordSize = 61;
constexpr int32_t kSvrOpenParams = 5;
constexpr int32_t kUpgradeRows = 256;

// Column numbers read by the accessors and the extra records.
enum : int32_t {
    kAppName = 1,
    kLvGiftLevel = 0,
    kFestivalName0 = 12,         // sub-task i: name 12 + i, rule 18 + i
    kFestivalRule0 = 18,
    kFestivalAwardItem0 = 78,    // sub-task i, item j: 78 + 5i + j
    kFestivalColumnCount = 192,
    kSvrOpenAwardEndTime = 7,
    kSvrOpenGroupDesc0 = 10,     // group g: desc 10 + g, param 20 + g
    kSvrOpenGroupParam0 = 20,
    kSvrOpenItem0 = 70,          // group g, item j: 70 + 5g + j
    kSvrOpenColumnCount = 220,
    kUpgradeFuncIcon0 = 9,       // function n: icon 9 + 2n
    kUpgradeActivityId0 = 17,    // activity n: 17 + n
    kSignInRuleTimes = 1,
};

// ---------------------------------------------------------------- level gifts

class SLGift : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    // The plain parse, then the level index (a level found twice maps to its
    // last row).
    bool Parse(ILogicCfg* previous) override;
    // The row of a level in a level-gift table; -1 when absent.
    static int32_t FindRowByLevel(int32_t level, ILogicCfg* table);

protected:
    ~SLGift() override = default;

private:
    std::map<int32_t, int32_t> m_levels;
};
class SLGiftCreator : public STabCreatorOf<SLGift> {
public:
    SLGiftCreator();
};

// ---------------------------------------------------------------- festival tasks

// Per row: [0] the sub-tasks with a rule text, [1 + i] the non-empty award
// items of such a sub-task i.
class SFestivalTaskCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    bool Parse(ILogicCfg* previous) override;
    // The record of a row; null out of range.
    const int32_t* GetRecord(int32_t row) const;

protected:
    ~SFestivalTaskCfg() override = default;

private:
    std::unique_ptr<int32_t[]> m_records;
};
class SFestivalTaskCfgCreator : public STabCreatorOf<SFestivalTaskCfg> {
public:
    SFestivalTaskCfgCreator();
};

// ---------------------------------------------------------------- server-open tasks

// Per row: [0] the groups with a description, [1 + g] the non-empty items of
// such a group g, [11 + 5g .. 15 + 5g] the five numbers of its parameter
// text "a|b|c|d|e" (numbers the text does not supply stay 0; all -1 for an
// empty text). Groups without a description keep zeros.
class SSvrOpenTaskCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    bool Parse(ILogicCfg* previous) override;
    const int32_t* GetRecord(int32_t row) const;
    // The largest award end time of all rows (0 when none is larger).
    int32_t GetLatestAwardEndTime() const { return m_nLatestAwardEnd; }

protected:
    ~SSvrOpenTaskCfg() override = default;

private:
    std::unique_ptr<int32_t[]> m_records;
    int32_t m_nLatestAwardEnd = 0;
};
class SSvrOpenTaskCfgCreator : public STabCreatorOf<SSvrOpenTaskCfg> {
public:
    SSvrOpenTaskCfgCreator();
};

// ---------------------------------------------------------------- upgrade recommendations

// For rows 0..255: the number of leading function icons that are not empty
// and of leading activity ids that are not 0 (rows the file lacks read -1
// and so count 5 activities).
class SUpgradeCommendCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    bool Parse(ILogicCfg* previous) override;
    int32_t GetFuncCount(int32_t row) const;
    int32_t GetActivityCount(int32_t row) const;

protected:
    ~SUpgradeCommendCfg() override = default;

private:
    int32_t m_funcCounts[kUpgradeRows] = {};
    int32_t m_activityCounts[kUpgradeRows] = {};
};
class SUpgradeCommendCfgCreator : public STabCreatorOf<SUpgradeCommendCfg> {
public:
    SUpgradeCommendCfgCreator();
};

// ---------------------------------------------------------------- sign-in rules

// Read like the item tables: from the item bundle (slot 9) unless the client
// runs on loose files.
class SSignupRuleSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    void ReadFile() override;
protected:
    ~SSignupRuleSet() override = default;
};
class SSignupRuleSetCreator : public STabCreatorOf<SSignupRuleSet> {
public:
    SSignupRuleSetCreator();
};

// ---------------------------------------------------------------- plain tables

class SAppCreator : public STabConfigCreator {
public:
    SAppCreator();
};
class SFirstGiftCfgCreator : public STabConfigCreator {
public:
    SFirstGiftCfgCreator();
};

class SVIPCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SVIPCfg() override = default;
};
class SVIPCfgCreator : public STabCreatorOf<SVIPCfg> {
public:
    SVIPCfgCreator();
};

class SVCardCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SVCardCfg() override = default;
};
class SVCardCfgCreator : public STabCreatorOf<SVCardCfg> {
public:
    SVCardCfgCreator();
};

class SInstanListCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SInstanListCfg() override = default;
};
class SInstanListCfgCreator : public STabCreatorOf<SInstanListCfg> {
public:
    SInstanListCfgCreator();
};

class SStarSoulCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SStarSoulCfg() override = default;
};
class SStarSoulCfgCreator : public STabCreatorOf<SStarSoulCfg> {
public:
    SStarSoulCfgCreator();
};

// ---------------------------------------------------------------- accessors

// A row view with the row's extra record.
struct SCfgRowRecord {
    SCfgRow row;
    const int32_t* record = nullptr;
};

// Row id - 1 of the festival table with its 7 counts; all empty when the id
// has no row.
SCfgRowRecord SGetFestivalTaskRow(int32_t festivalId, ILogicCfg* table);
// Row id - 1 of the server-open table with its 61 values.
SCfgRowRecord SGetSvrOpenTaskRow(int32_t taskId, ILogicCfg* table);
// Row id - 1 of the sign-in rules.
SCfgRow SGetSignupRuleRow(int32_t ruleId, ILogicCfg* table);

// ---------------------------------------------------------------- declarations

extern SAppCreator gAppCreator;
extern SLGiftCreator gLGiftCreator;
extern SVIPCfgCreator gVIPCfgCreator;
extern SVCardCfgCreator gVCardCfgCreator;
extern SFestivalTaskCfgCreator gFestivalTaskCfgCreator;
extern SSvrOpenTaskCfgCreator gSvrOpenTaskCfgCreator;
extern SUpgradeCommendCfgCreator gUpgradeCommendCfgCreator;
extern SFirstGiftCfgCreator gFirstGiftCfgCreator;
extern SInstanListCfgCreator gInstanListCfgCreator;
extern SSignupRuleSetCreator gSignupRuleSetCreator;
extern SStarSoulCfgCreator gStarSoulCfgCreator;
