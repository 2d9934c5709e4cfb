#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "config/ini_config.h"
#include "config/npc_tables.h"
#include "config/string_tables.h"
#include "config/tab_config.h"

// The pet and mount tables under "./settings/npc/": eight tab tables and one
// INI table for pets, four tab tables and one INI table for mounts. All of
// them load in the first pass.
//
// Ids are 1-based row positions (pet template t is row t - 1); the id
// columns are never searched. A missing row or cell reads as -1 or the
// empty text. Four tables build indexes after the generic parse; each
// parse replaces the previous index. No client operation reads the indexes
// of the skill effect, damage, mount group, mount skill and mount skill
// group tables, but they are kept so that the tables are whole.

// ---------------------------------------------------------------- names

constexpr const char* kCreatureName = "creature";
constexpr const char* kCreatureCfgName = "CreatureCfg";
constexpr const char* kCreatureLvName = "creaturelv";
constexpr const char* kCrtSkillEffectName = "CreatureSkillEffect";
constexpr const char* kCrtDamageName = "CreatureDamage";
constexpr const char* kCrtAwardName = "CreatureAward";
constexpr const char* kCrtFightAwardName = "CreatureFightAward";
constexpr const char* kCrtFightCostName = "CreatureFightCost";
constexpr const char* kRideName = "ride";
constexpr const char* kRideFeedName = "ridefeed";
constexpr const char* kRideSkillName = "rideskill";
constexpr const char* kRideSkillGroupName = "rideskillgroup";
constexpr const char* kRideCommonCfgName = "ridecfg";

constexpr const char* kCreaturePath = "./settings/npc/creature.txt";
constexpr const char* kCreatureCfgPath = "./settings/npc/creaturecfg.ini";
constexpr const char* kCreatureLvPath = "./settings/npc/creaturelv.txt";
constexpr const char* kCrtSkillEffectPath = "./settings/npc/creatureskilleffect.txt";
constexpr const char* kCrtDamagePath = "./settings/npc/creaturedamage.txt";
constexpr const char* kCrtAwardPath = "./settings/npc/creatureaward.txt";
constexpr const char* kCrtFightAwardPath = "./settings/npc/creaturefightaward.txt";
constexpr const char* kCrtFightCostPath = "./settings/npc/creaturefightcost.txt";
constexpr const char* kRidePath = "./settings/npc/ride.txt";
constexpr const char* kRideFeedPath = "./settings/npc/ridefeed.txt";
constexpr const char* kRideSkillPath = "./settings/npc/rideskill.txt";
constexpr const char* kRideSkillGroupPath = "./settings/npc/rideskillgroup.txt";
constexpr const char* kRideCommonCfgPath = "./settings/npc/ridecfg.ini";

// Text keys of the two INI tables hold at most this many characters.
constexpr int32_t kPetCfgTextMax = 64;

// ---------------------------------------------------------------- creature.txt

// Columns of "creature.txt" (87). A run of numbered columns is named by its
// first column.
enum : int32_t {
    kCrtAttrId = 0,
    kCrtAttrName = 1,                // text
    kCrtAttrIcon = 2,                // text
    kCrtAttrSquareIcon = 3,          // text
    kCrtAttrType = 4,
    kCrtAttrGuardType = 5,
    kCrtAttrUseLv = 6,
    kCrtAttrUpmixCost = 7,
    kCrtAttrLvUpStatusId = 8,
    kCrtAttrColor = 9,
    kCrtAttrPassiveSkill0 = 10,      // .. 18
    kCrtAttrPassiveSkillP = 19,
    kCrtAttrManualSkill0 = 20,       // .. 23
    kCrtAttrLifetime0 = 24,          // .. 28
    kCrtAttrBaseNpcId = 29,
    kCrtAttrBaseRandP0 = 30,         // .. 34
    kCrtAttrBaseRandPRange0 = 35,    // .. 39
    kCrtAttrHold0 = 40,              // .. 44
    kCrtAttrHoldRange0 = 45,         // .. 49
    kCrtAttrMonsBaseExtra = 50,
    kCrtAttrMonsFitExtraP = 51,
    kCrtAttrBaseFitP0 = 52,          // .. 56
    kCrtAttrBaseFitPRange0 = 57,     // .. 61
    kCrtAttrBaseFitPExtra = 62,
    kCrtAttrNpcTemplateId0 = 63,     // .. 67
    kCrtAttrNpcTemplateIdRange0 = 68,// .. 72
    kCrtAttrBaseAttr0 = 73,          // .. 78
    kCrtAttrFitAttr0 = 79,           // .. 84
    kCrtFightNormalNpc = 85,
    kCrtFightVariationNpc = 86,
    kCrtColumnCount = 87,
};
constexpr int32_t kCrtPassiveSkillCount = 9;
constexpr int32_t kCrtManualSkillCount = 4;
constexpr int32_t kCrtLifetimeCount = 5;
constexpr int32_t kCrtStarCount = 5;        // the randp, hold, fitp and npc template runs
constexpr int32_t kCrtAttrCount = 6;        // base and fit attributes

using SCreatureTemplateSet = STabConfigHelper;

class SCreatureTemplateSetCreator : public STabConfigCreator {
public:
    SCreatureTemplateSetCreator();
};

// ---------------------------------------------------------------- creaturelv.txt

enum : int32_t {
    kCrtLvLevel = 0,
    kCrtLvExpLow = 1,
    kCrtLvExpHigh = 2,
    kCrtLvColumnCount = 3,
};

using SCreatureLvUpSet = STabConfigHelper;

class SCreatureLevelUpAttrCreator : public STabConfigCreator {
public:
    SCreatureLevelUpAttrCreator();
};

// ---------------------------------------------------------------- creatureskilleffect.txt

enum : int32_t {
    kCrtSkillEffectId = 0,
    kCrtSkillEffectDesc = 1,         // text
    kCrtSkillEffectSkillId = 2,
    kCrtSkillEffectChgAttr = 3,
    kCrtSkillEffectChgVal = 4,
    kCrtSkillEffectColumnCount = 5,
};

// The pet skill tables share their first columns: the row's id at 0 and a
// skill id at 2. Each keeps a map from the skill id to the row's id (a later
// row with the same skill id wins).
class SCrtSkillIndexedSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    bool Parse(ILogicCfg* previous) override;

    // The id of the row indexed for the skill; -1 when none.
    int32_t FindIdOfSkill(int32_t skillId) const;
    const std::map<int32_t, int32_t>& GetIndex() const { return m_bySkill; }

protected:
    ~SCrtSkillIndexedSet() override = default;

private:
    std::map<int32_t, int32_t> m_bySkill;
};

class SCrtSkillEffectCfg : public SCrtSkillIndexedSet {
public:
    using SCrtSkillIndexedSet::SCrtSkillIndexedSet;

protected:
    ~SCrtSkillEffectCfg() override = default;
};

class SCrtSkillEffectCfgCreator : public STabCreatorOf<SCrtSkillEffectCfg> {
public:
    SCrtSkillEffectCfgCreator();
};

// ---------------------------------------------------------------- creaturedamage.txt

enum : int32_t {
    kCrtDamageId = 0,
    kCrtDamageDesc = 1,              // text
    kCrtDamageSkillId = 2,
    kCrtDamageBestCharacter = 3,
    kCrtDamageWeight = 4,
    kCrtDamageVariable0 = 5,         // .. 11
    kCrtDamageRound0 = 12,           // .. 18
    kCrtDamageColumnCount = 19,
};
static_assert(static_cast<int32_t>(kCrtSkillEffectId) == static_cast<int32_t>(kCrtDamageId) &&
              static_cast<int32_t>(kCrtSkillEffectSkillId) == static_cast<int32_t>(kCrtDamageSkillId));
constexpr int32_t kCrtDamageStepCount = 7;

class SCrtSkillDamageCfg : public SCrtSkillIndexedSet {
public:
    using SCrtSkillIndexedSet::SCrtSkillIndexedSet;

protected:
    ~SCrtSkillDamageCfg() override = default;
};

class SCrtSkillDamageCfgCreator : public STabCreatorOf<SCrtSkillDamageCfg> {
public:
    SCrtSkillDamageCfgCreator();
};

// ---------------------------------------------------------------- creatureaward.txt

enum : int32_t {
    kCrtAwardRank = 0,
    kCrtAwardItem = 1,               // text
    kCrtAwardItemCnt = 2,
    kCrtAwardItemIsBind = 3,
    kCrtAwardItemIcon = 4,           // text
    kCrtAwardItemTips = 5,           // text
    kCrtAwardColumnCount = 6,
};

using SCrtAwardCfg = STabConfigHelper;

class SCrtAwardCfgCreator : public STabConfigCreator {
public:
    SCrtAwardCfgCreator();
};

// ---------------------------------------------------------------- creaturefightaward.txt

enum : int32_t {
    kCrtFightAwardRankRange = 0,
    kCrtFightAwardRankBase = 1,
    kCrtFightAwardRankParam = 2,
    kCrtFightAwardColumnCount = 3,
};

using SCrtFightAwardCfg = STabConfigHelper;

class SCrtFightAwardCfgCreator : public STabConfigCreator {
public:
    SCrtFightAwardCfgCreator();
};

// ---------------------------------------------------------------- creaturefightcost.txt

enum : int32_t {
    kCrtFightCostBuyCntRange = 0,
    kCrtFightCostIncreaseParam = 1,
    kCrtFightCostColumnCount = 2,
};

using SCrtFightCostCfg = STabConfigHelper;

class SCrtFightCostCfgCreator : public STabConfigCreator {
public:
    SCrtFightCostCfgCreator();
};

// ---------------------------------------------------------------- creaturecfg.ini

// Sections of "CreatureCfg" in order.
enum : int32_t {
    kCrtCfgCommonVar = 0,
    kCrtCfgFitLv = 1,
    kCrtCfgFitProb = 2,
    kCrtCfgGrew = 3,
    kCrtCfgFitFaild = 4,
    kCrtCfgMixTimes = 5,
    kCrtCfgFitConst = 6,
    kCrtCfgOpenGrid = 7,
    kCrtCfgReset = 8,
    kCrtCfgUpFit = 9,
    kCrtCfgLog = 10,
    kCrtCfgFight = 11,
    kCrtCfgStudySkill = 12,
    kCrtCfgSectionCount = 13,
};

// Keys of "CreatureCommonVar" (texts marked).
enum : int32_t {
    kCrtItemGainVar = 0,
    kCrtItemMixVar = 1,
    kCrtMoneyChgType = 2,
    kCrtFitParam = 3,
    kCrtGainParam = 4,
    kCrtMixCost = 5,
    kCrtExpParam = 6,
    kCrtGuardLessLoyal = 7,
    kCrtAttrStatus = 8,
    kCrtAttrSubStatus = 9,
    kCrtAttrSpiritStatus = 10,
    kCrtGeneMixCrt = 11,
    kCrtExtractLowSkillPro = 12,
    kCrtExtractHighSkillPro = 13,
    kCrtStudyHighSkillPro = 14,
    kCrtAddLoyalStatusId = 15,
    kCrtMaxGenius = 16,
    kCrtMaxLoyal = 17,
    kCrtMaxFit = 18,
    kCrtMaxLifetime = 19,
    kCrtMixMinLifetime = 20,
    kCrtTwinsMixRange = 21,
    kCrtMaxExtendNum = 22,
    kCrtExtractSkillItemId = 23,      // text
    kCrtExtractHighSkillItemId = 24,  // text
    kCrtDefStudySkillItemId = 25,     // text
    kCrtExpandItemId = 26,            // text
    kCrtSelfMixItemId = 27,           // text
    kCrtSoulAddAttrPro = 28,
    kCrtUnbindCntLmt = 29,
    kCrtCommonVarKeys = 30,
};

// "CreatureFitLv": fitupdate<n> at n, fitupdate_add<n> at 10 + n.
constexpr int32_t kCrtFitUpdate0 = 0;
constexpr int32_t kCrtFitUpdateAdd0 = 10;
constexpr int32_t kCrtFitLvCount = 10;
// "CreatureFitProb", "Creaturegrew", "CreatureFitConst": attr<n> / fit_const<n>, n 0..5.
// "CreatureFitFaild": level_range<n> at n, degrade_lv<n> at 4 + n.
constexpr int32_t kCrtFitFaildLevelRange0 = 0;
constexpr int32_t kCrtFitFaildDegradeLv0 = 4;
constexpr int32_t kCrtFitFaildCount = 4;
// "CreatureMixTimes": mixtimes<n>_needlv, n 1..2, at n - 1.
// "CreatureOpenGrid": skill_cnt_<n> at n - 1, study_mustopen_cnt_<n> at 7 + n,
// study_mustclose_cnt_<n> at 15 + n, n 1..8.
constexpr int32_t kCrtOpenGridSkillCnt1 = 0;
constexpr int32_t kCrtOpenGridMustOpen1 = 8;
constexpr int32_t kCrtOpenGridMustClose1 = 16;
constexpr int32_t kCrtOpenGridCount = 8;

// Keys of "CreatureReset".
enum : int32_t {
    kCrtLockSkillItemId = 0,          // text
    kCrtBaseResetStoneId = 1,         // text
    kCrtHighResetStoneId = 2,         // text
    kCrtResetStoneDefVal = 3,
    kCrtBaseResetPearlId = 4,         // text
    kCrtHighResetPearlId = 5,         // text
    kCrtResetPearlDefVal = 6,
};
// "CreatureUpFit": fit_useitem_lv_range<n> at n, fit_useitem_id<n> (text) at 3 + n.
constexpr int32_t kCrtUpFitLvRange0 = 0;
constexpr int32_t kCrtUpFitItemId0 = 3;
// "CreatureLog".
constexpr int32_t kCrtLogUpmixNeed = 0;
constexpr int32_t kCrtLogResetNeed = 1;

// Keys of "CreatureFight".
enum : int32_t {
    kCrtLiftCfg = 0,
    kCrtDodgeBasePro = 1,
    kCrtFatalBasePro = 2,
    kCrtDefenseCfg = 3,
    kCrtFatalCfg = 4,
    kCrtFatalPro = 5,
    kCrtEnableChallengeCnt = 6,
    kCrtEnableChallengeBuyCnt = 7,
    kCrtFightLessLv = 8,
    kCrtFightAwardCfg = 9,
    kCrtFightAwardDecreaseCfg = 10,
    kCrtFightAwardFailedCfg = 11,
    kCrtFightAwardRankLower = 12,
    kCrtContinueWinNeedCnt0 = 13,     // .. 17
    kCrtContinueWinStringId0 = 18,    // .. 22
    kCrtReawardWeekday0 = 23,         // .. 24
    kCrtReawardHourTime0 = 25,        // .. 26
    kCrtFightKeys = 27,
};
// "CreatureStudySkill": studyskill_lock_costib<n>, n 0..2.

class SCreatureCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;

protected:
    ~SCreatureCfg() override = default;
};

class SCreatureCfgCreator : public SIniCreatorOf<SCreatureCfg> {
public:
    SCreatureCfgCreator();
};

// ---------------------------------------------------------------- ride.txt

// Columns of "ride.txt" (56).
enum : int32_t {
    kRideId = 0,
    kRideNpcId = 1,
    kRideIcon = 2,                   // text
    kRideUseLv = 3,
    kRideColor = 4,
    kRideDesc = 5,                   // text
    kRideFlag = 6,
    kRideLv = 7,
    kRideNameCol = 8,                // text
    kRideReqSkillLv = 9,
    kRideFood = 10,
    kRideBagNum = 11,
    kRideStatusId = 12,
    kRideBaseSpeed = 13,
    kRideSkillGroupId = 14,
    kRideBaseAttr0 = 15,             // .. 20
    kRideBaseProb0 = 21,             // .. 26
    kRideBaseRp0 = 27,               // .. 32
    kRideAppendAttr0 = 33,           // .. 38
    kRideAppendMinAttr0 = 39,        // .. 44
    kRideRpChg0Lv = 45,              // stage k: lv at 45 + 3k, rp at 46 + 3k, status at 47 + 3k
    kRideGroupId = 54,
    kRideGroupGenRate = 55,
    kRideColumnCount = 56,
};
constexpr int32_t kRideAttrCount = 6;
constexpr int32_t kRideRpStageCount = 3;
constexpr int32_t SRideRpChgLvColumn(int32_t stage) { return kRideRpChg0Lv + 3 * stage; }
constexpr int32_t SRideRpChgRpColumn(int32_t stage) { return kRideRpChg0Lv + 3 * stage + 1; }
constexpr int32_t SRideRpChgStatusColumn(int32_t stage) { return kRideRpChg0Lv + 3 * stage + 2; }

// One member of a mount group: template id (row + 1) and its `ride_group_genrate`.
struct SRideGroupMember {
    int32_t templateId = 0;
    int32_t genRate = 0;
};

// Mount templates with the group index: `ride_group_id` to its rows in file
// order; rows of group 0 are left out.
class SRideCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    bool Parse(ILogicCfg* previous) override;

    // The group's members; null for a group without rows.
    const std::vector<SRideGroupMember>* FindGroup(int32_t groupId) const;
    const std::map<int32_t, std::vector<SRideGroupMember>>& GetGroups() const { return m_groups; }

protected:
    ~SRideCfg() override = default;

private:
    std::map<int32_t, std::vector<SRideGroupMember>> m_groups;
};

class SRideCfgCreator : public STabCreatorOf<SRideCfg> {
public:
    SRideCfgCreator();
};

// ---------------------------------------------------------------- ridefeed.txt

enum : int32_t {
    kRideFeedCfLv = 0,
    kRideFeedMoneyCost = 1,
    kRideFeedEnhanceP = 2,
    kRideFeedSucRate = 3,
    kRideFeedFailedMax = 4,
    kRideFeedColumnCount = 5,
};

// A plain tab table (STabConfigHelper).
class SRideFeedCfgCreator : public STabConfigCreator {
public:
    SRideFeedCfgCreator();
};

// ---------------------------------------------------------------- rideskill.txt

enum : int32_t {
    kRideSkillId = 0,
    kRideSkillDesc = 1,              // text
    kRideSkillWeight = 2,
    kRideSkillGroupIdCol = 3,
    kRideSkillBelongProf = 4,
    kRideSkillColumnCount = 5,
};
constexpr int32_t kRideSkillProfCount = 5;
constexpr int32_t kRideSkillIdMax = 4000;

struct SRideSkillWeight {
    int32_t skillId = 0;
    int32_t weight = 0;
};

// The skills of one (profession, group) in row order with their weight sum.
struct SRideSkillGroupList {
    std::vector<SRideSkillWeight> skills;
    int32_t totalWeight = 0;
};

// Per profession 0..4, `rideskill_group_id` to its skills. A row is left
// out when its weight is not above 0, its skill id is outside 1..4,000 or
// its profession outside 0..4.
class SRideSkillCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    bool Parse(ILogicCfg* previous) override;

    // Null for a profession outside 0..4 or a group without rows.
    const SRideSkillGroupList* FindGroup(int32_t prof, int32_t groupId) const;
    // Groups indexed for the profession (0 outside 0..4).
    int32_t GetGroupCount(int32_t prof) const;

protected:
    ~SRideSkillCfg() override = default;

private:
    std::array<std::map<int32_t, SRideSkillGroupList>, kRideSkillProfCount> m_byProf;
};

class SRideSkillCfgCreator : public STabCreatorOf<SRideSkillCfg> {
public:
    SRideSkillCfgCreator();
};

// ---------------------------------------------------------------- rideskillgroup.txt

enum : int32_t {
    kRideSkillGrpId = 0,
    kRideSkillGrpCntWeight0 = 1,     // .. 10
    kRideSkillGrpColumnCount = 11,
};
constexpr int32_t kRideSkillGrpWeightCount = 10;

// One total per row: the sum of the row's positive count weights.
class SRideSkillGrpCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    bool Parse(ILogicCfg* previous) override;

    // The total of a 0-based row; 0 out of range.
    int32_t GetTotalWeight(int32_t row) const;

protected:
    ~SRideSkillGrpCfg() override = default;

private:
    std::vector<int32_t> m_totals;
};

class SRideSkillGrpCfgCreator : public STabCreatorOf<SRideSkillGrpCfg> {
public:
    SRideSkillGrpCfgCreator();
};

// ---------------------------------------------------------------- ridecfg.ini

enum : int32_t {
    kRideCfgComVal = 0,              // normal_skillitem<n> (text), n 0..4
    kRideCfgOpenGrid = 1,            // skill_cnt_<n>, n 0..10
    kRideCfgReplaceSkill = 2,        // replace_weight<n>, n 0..9
    kRideCfgSectionCount = 3,
};
constexpr int32_t kRideNormalSkillItemCount = 5;
constexpr int32_t kRideOpenGridCount = 11;
constexpr int32_t kRideReplaceWeightCount = 10;

class SRideCommonCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;

protected:
    ~SRideCommonCfg() override = default;
};

class SRideCfgCommonCreator : public SIniCreatorOf<SRideCommonCfg> {
public:
    SRideCfgCommonCreator();
};

// ---------------------------------------------------------------- declarations

extern SCreatureTemplateSetCreator gCreatureTemplateSetCreator;
extern SCreatureCfgCreator gCreatureCfgCreator;
extern SCreatureLevelUpAttrCreator gCreatureLevelUpAttrCreator;
extern SCrtSkillEffectCfgCreator gCrtSkillEffectCfgCreator;
extern SCrtSkillDamageCfgCreator gCrtSkillDamageCfgCreator;
extern SCrtAwardCfgCreator gCrtAwardCfgCreator;
extern SCrtFightAwardCfgCreator gCrtFightAwardCfgCreator;
extern SCrtFightCostCfgCreator gCrtFightCostCfgCreator;
extern SRideCfgCreator gRideCfgCreator;
extern SRideFeedCfgCreator gRideFeedCfgCreator;
extern SRideSkillCfgCreator gRideSkillCfgCreator;
extern SRideSkillGrpCfgCreator gRideSkillGrpCfgCreator;
extern SRideCfgCommonCreator gRideCfgCommonCreator;

// ---------------------------------------------------------------- lookups

// The loaded tables through the client's reader block (null when absent).
ILogicCfg* SGetCreatureTable();
ILogicCfg* SGetCreatureCfgTable();
ILogicCfg* SGetCreatureLvTable();
SCrtSkillEffectCfg* SGetCrtSkillEffectCfg();
SCrtSkillDamageCfg* SGetCrtSkillDamageCfg();
ILogicCfg* SGetCrtAwardTable();
ILogicCfg* SGetCrtFightAwardTable();
ILogicCfg* SGetCrtFightCostTable();
ILogicCfg* SGetRideTable();
SRideCfg* SGetRideCfg();
ILogicCfg* SGetRideFeedTable();
SRideSkillCfg* SGetRideSkillCfg();
SRideSkillGrpCfg* SGetRideSkillGrpCfg();
ILogicCfg* SGetRideCommonCfgTable();

// Pet template t of "creature.txt" (row t - 1); the empty row otherwise.
SCfgTableRow SGetCreatureTemplateRow(int64_t templateId);
// Pet level L of "creaturelv.txt" (row L - 1).
SCfgTableRow SGetCreatureLvRow(int64_t level);
// Award n of "creatureaward.txt" (row n - 1).
SCfgTableRow SGetCrtAwardRow(int64_t n);
// Mount template t of "ride.txt" (row t - 1).
SCfgTableRow SGetRideTemplateRow(int64_t templateId);
// Row n - 1 of "ridefeed.txt".
SCfgTableRow SGetRideFeedRow(int64_t n);

// The first row (from row 0, in file order) whose `column` is at least
// `value`; -1 when none qualifies or there is no table. The fight award and
// fight cost tables are scanned this way.
int32_t SCfgFirstRowReaching(ILogicCfg* table, int32_t column, int64_t value);

// Keys of "CreatureCfg" and "ridecfg" by section and key number; -1 or the
// empty text when missing.
int32_t SGetCreatureCfgInt(int32_t section, int32_t key);
const char* SGetCreatureCfgStr(int32_t section, int32_t key);
int32_t SGetRideCommonCfgInt(int32_t section, int32_t key);
const char* SGetRideCommonCfgStr(int32_t section, int32_t key);
