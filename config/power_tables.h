#pragma once
#include <cstdint>

#include "config/cfg_family.h"
#include "config/cfg_list.h"
#include "config/ini_config.h"
#include "config/tab_config.h"

// The power tables: the common values (an INI file), the power templates,
// the five rousable power NPCs, the winger models, the power shop and the
// power groups. All load in the first pass from ./settings/npc/ through
// the ordinary table reading; none derives anything at load.

constexpr const char* kPowerCommonCfgName = "PowerCommonCfg";
constexpr const char* kPowerTemplateCfgName = "PowerTemplateCfg";
constexpr const char* kPowerNpcCfgName = "PowerNpcCfg";
constexpr const char* kPowerModelCfgName = "PowerModelCfg";
constexpr const char* kPowerShopCfgName = "PowerShopCfg";
constexpr const char* kPowerGroupCfgName = "PowerGroupCfg";

constexpr const char* kPowerCommonCfgPath = "./settings/npc/powercommoncfg.ini";
constexpr const char* kPowerTemplateCfgPath = "./settings/npc/powertemplatecfg.txt";
constexpr const char* kPowerNpcCfgPath = "./settings/npc/powernpccfg.txt";
constexpr const char* kPowerModelCfgPath = "./settings/npc/powermodel.txt";
constexpr const char* kPowerShopCfgPath = "./settings/npc/powershopcfg.txt";
constexpr const char* kPowerGroupCfgPath = "./settings/npc/powergroupcfg.txt";

// ---------------------------------------------------------------- powercommoncfg.ini

// Sections: 0 the common values, 1 to 3 one per winger level / equipment
// room ("PowerGrade0" to "PowerGrade2").
enum : int32_t {
    kPowerSecCommon = 0,
    kPowerSecGradeFirst = 1,
    kPowerSecGradeLast = 3,
    kPowerSecCount = 4,
};

// Keys of "PowerCommon".
enum : int32_t {
    kPowerCommonMaxLv = 0,
    kPowerCommonBagUnlockCost = 1,
    kPowerCommonFreeCnt = 2,
    kPowerCommonHalfcutRouseCnt = 3,
    kPowerCommonScoreParam = 4,
    kPowerCommonUnlockCost = 5,
    kPowerCommonRouseCost = 6,
    kPowerCommonEquipBuff = 7,
    kPowerCommonExpCost0 = 8,  // "power_common_expcost%d", 0 to 7: keys 8 to 15
    kPowerCommonKeyCount = 16,
};
constexpr int32_t kPowerExpCostCount = 8;

// Keys of each "PowerGrade%d".
enum : int32_t {
    kPowerGradeAttrCutParam = 0,
    kPowerGradeDefaultUnlockedNum = 1,
    kPowerGradeSoarPhase = 2,
    kPowerGradeActiveScoreLimit = 3,
    kPowerGradeUnlockExpcostParam = 4,
    kPowerGradeWingModel = 5,
    kPowerGradeMaxPhysical = 6,
    kPowerGradePhysicalRestore = 7,
    kPowerGradeUplevelBuff = 8,
    kPowerGradeKeyCount = 9,
};

class SPowerCommonCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;

protected:
    ~SPowerCommonCfg() override = default;
};
class SPowerCommonCfgCreator : public SIniCreatorOf<SPowerCommonCfg> {
public:
    SPowerCommonCfgCreator();
};

// ---------------------------------------------------------------- powertemplatecfg.txt

// Template id t is row t - 1.
enum : int32_t {
    kPowerTplId = 0,
    kPowerTplName = 1,          // text
    kPowerTplDesc = 2,          // text
    kPowerTplQuality = 3,
    kPowerTplType = 4,
    kPowerTplEffect = 5,        // text
    kPowerTplOriginalExp = 6,
    kPowerTplSwallowExp = 7,
    kPowerTplSellPrice = 8,
    kPowerTplFunctionFlag = 9,  // bit mask, kPowerFunc*
    kPowerTplGroup0 = 10,       // "power_template_group_%d", 0 to 4
    kPowerTplAttr0Id = 15,      // attribute i: id at 15 + 2i, value at 16 + 2i
    kPowerTplAttr0Val = 16,
    kPowerTplAttrDesc = 25,     // text
    kPowerTplColumnCount = 26,
};
constexpr int32_t kPowerGroupCount = 5;
constexpr int32_t kPowerAttrCount = 5;

// Function flag bits.
enum : int32_t {
    kPowerFuncCanPickup = 1,
    kPowerFuncCanSell = 2,
    kPowerFuncCanDevour = 4,
    kPowerFuncCanEquip = 8,
};

using SPowerTemplateCfg = STabConfigHelper;
class SPowerTemplateCfgCreator : public STabConfigCreator {
public:
    SPowerTemplateCfgCreator();
};

// ---------------------------------------------------------------- powernpccfg.txt

// NPC id n is row n - 1; text columns 1 to 3, integers from 4 on.
enum : int32_t {
    kPowerNpcId = 0,
    kPowerNpcName = 1,
    kPowerNpcDesc = 2,
    kPowerNpcTips = 3,
    kPowerNpcRouseProbability = 4,
    kPowerNpcRouseProbabilityEx = 5,
    kPowerNpcRouseId = 6,       // the NPC that follows this one
    kPowerNpcRouseVocherCost = 7,
    kPowerNpcRouseIbCost = 8,
    kPowerNpcRouseCostParam = 9,
    kPowerNpcRouseIbcntLimit = 10,
    kPowerNpcRouseIbTmpid = 11,
    kPowerNpcIsDefaultRoused = 12,
    kPowerNpcColumnCount = 13,
};

using SPowerNpcCfg = STabConfigHelper;
class SPowerNpcCfgCreator : public STabConfigCreator {
public:
    SPowerNpcCfgCreator();
};

// ---------------------------------------------------------------- powermodel.txt

// Model id m is row m - 1.
enum : int32_t {
    kPowerModelId = 0,
    kPowerModelHeadImage = 1,   // text
    kPowerModelRes = 2,         // text
    kPowerModelColumnCount = 3,
};

using SPowerModelCfg = STabConfigHelper;
class SPowerModelCfgCreator : public STabConfigCreator {
public:
    SPowerModelCfgCreator();
};

// ---------------------------------------------------------------- powershopcfg.txt

// Addressed by 0-based row index.
enum : int32_t {
    kPowerShopTempId = 0,
    kPowerShopAttrDesc = 1,     // text
    kPowerShopPowerPrice = 2,
    kPowerShopColumnCount = 3,
};

using SPowerShopCfg = STabConfigHelper;
class SPowerShopCfgCreator : public STabConfigCreator {
public:
    SPowerShopCfgCreator();
};

// ---------------------------------------------------------------- powergroupcfg.txt

enum : int32_t {
    kPowerGroupId = 0,
    kPowerGroupColumnCount = 1,
};

using SPowerGroupCfg = STabConfigHelper;
class SPowerGroupCfgCreator : public STabConfigCreator {
public:
    SPowerGroupCfgCreator();
};

// ---------------------------------------------------------------- declarations

extern SPowerCommonCfgCreator gPowerCommonCfgCreator;
extern SPowerTemplateCfgCreator gPowerTemplateCfgCreator;
extern SPowerNpcCfgCreator gPowerNpcCfgCreator;
extern SPowerModelCfgCreator gPowerModelCfgCreator;
extern SPowerShopCfgCreator gPowerShopCfgCreator;
extern SPowerGroupCfgCreator gPowerGroupCfgCreator;

// ---------------------------------------------------------------- lookups

// The current tables through the client's reader block (null when absent).
inline ILogicCfg* SGetPowerCommonCfgTable() { return SGetFixedCfg(SCfgSlotOf("PowerCommonCfg")); }
inline ILogicCfg* SGetPowerTemplateCfgTable() { return SGetFixedCfg(SCfgSlotOf("PowerTemplateCfg")); }
inline ILogicCfg* SGetPowerNpcCfgTable() { return SGetFixedCfg(SCfgSlotOf("PowerNpcCfg")); }
inline ILogicCfg* SGetPowerModelCfgTable() { return SGetFixedCfg(SCfgSlotOf("PowerModelCfg")); }
inline ILogicCfg* SGetPowerShopCfgTable() { return SGetFixedCfg(SCfgSlotOf("PowerShopCfg")); }
inline ILogicCfg* SGetPowerGroupCfgTable() { return SGetFixedCfg(SCfgSlotOf("PowerGroupCfg")); }

// Row views by 0-based row of the current tables; the empty view when the
// table or the row does not exist (its getters then read -1 / "").
SCfgRow SGetPowerTemplateRow(int64_t row);
SCfgRow SGetPowerNpcRow(int64_t row);
SCfgRow SGetPowerShopRow(int64_t row);
SCfgRow SGetPowerModelRow(int64_t row);
// The same on a given table version (tests, benchmarks).
SCfgRow SGetPowerRowOf(ILogicCfg* table, int64_t row);

// A key of the common values: section 0 "PowerCommon", 1 to 3 the grades
// (a winger level or an equipment room). -1 when the table, the section or
// the key is missing.
int32_t SGetPowerCommonInt(int32_t section, int32_t key);
int32_t SGetPowerCommonInt(ILogicCfg* table, int32_t section, int32_t key);
