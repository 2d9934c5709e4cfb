#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "config/npc_tables.h"
#include "config/string_tables.h"
#include "config/tab_config.h"

class SNpcMotionTable;

// The skill, talent and missile tables under "./settings/skill/".
//
// Ids are 1-based row positions (skill id n is row n - 1); the id column
// itself is never searched. The indexes below cover skill ids 1..4,000 and
// ignore any other id. Five tables check, convert and index their rows after
// the generic parse; a failed check fails the whole table, so start-up names
// it. Every lookup answers an empty view, -1, 0 or 65,535 for what is out of
// range, as its comment says; nothing is logged.

// ---------------------------------------------------------------- names

constexpr const char* kSkillTemplateName = "SkillTemplate";
constexpr const char* kSkillLevelName = "SkillLevel";
constexpr const char* kMainSkillName = "MainSkill";
constexpr const char* kProfSeriesSkillName = "ProfSeriesSkill";
constexpr const char* kTalentName = "Talent";
constexpr const char* kTalentGroupName = "TalentGroup";
constexpr const char* kSkillRtCfgName = "SkillRtCfg";
constexpr const char* kSkillEffectGroupName = "SkillEffectGroup";
constexpr const char* kMissleTemplateName = "MissleTemplate";
constexpr const char* kSkillEnhanceName = "SkillEnhance";

constexpr const char* kSkillTemplatePath = "./settings/skill/skilltemplate.txt";
constexpr const char* kSkillLevelPath = "./settings/skill/skilllevel.txt";
constexpr const char* kMainSkillPath = "./settings/skill/mainskill.txt";
constexpr const char* kProfSeriesSkillPath = "./settings/skill/profseriesskill.txt";
constexpr const char* kTalentPath = "./settings/skill/talent.txt";
constexpr const char* kTalentGroupPath = "./settings/skill/talentgroup.txt";
constexpr const char* kSkillRtCfgPath = "./settings/skill/skllrtcfg.txt";
constexpr const char* kSkillEffectGroupPath = "./settings/skill/skilleffectgroup.txt";
constexpr const char* kMissleTemplatePath = "./settings/skill/missletemplate.txt";
constexpr const char* kSkillEnhancePath = "./settings/skill/skillenhance.txt";

// Skill ids the client indexes.
constexpr int32_t kSkillIdMax = 4000;
constexpr bool SIsIndexedSkillId(int64_t id) { return id >= 1 && id <= kSkillIdMax; }

// ---------------------------------------------------------------- row views

// A row of a loaded table found by id: empty (both parts unset) when the id
// was out of range or there is no table.
struct SCfgRowRef : SCfgTableRow {
    bool IsValid() const { return table != nullptr && row >= 0; }
};

// The same for a missile template, keeping the id asked for.
struct SMissleRowRef : SCfgRowRef {
    int32_t id = 0;
};

// ---------------------------------------------------------------- skilltemplate.txt

// Columns of "skilltemplate.txt" (276 in all). A run of numbered columns is
// named by its first column; the helpers below give the others.
enum : int32_t {
    kSkillAttrId = 0,
    kSkillAttrName = 1,                 // text
    kSkillAttrTipsDesc = 2,             // text
    kSkillAttrInitUsable = 3,
    kSkillAttrStyle = 4,                // 0 object, 2 direction, 3 ground position; rows hold 0..3
    kSkillAttrActStyle = 5,
    kSkillAttrBasicType = 6,            // rows hold 0..1
    kSkillAttrLv = 7,
    kSkillAttrMaxLv = 8,
    kSkillAttrCommonCooldown = 9,
    kSkillAttrCooldown = 10,
    kSkillAttrCooldownParam = 11,
    kSkillAttrUserCd = 12,
    kSkillAttrCdGroup = 13,
    kSkillAttrSpecialCdNotify = 14,
    kSkillAttrTarget = 15,
    kSkillAttrType = 16,
    kSkillAttrThreat = 17,
    kSkillAttrInterruptMode = 18,
    kSkillAttrGroup = 19,
    kSkillAttrEffectGroup = 20,
    kSkillAttrNeedWeapon = 21,
    kSkillAttrMostAttack = 22,
    kSkillAttrHurtPercent = 23,
    kSkillAttrSummonId = 24,
    kSkillAttrSummonLv = 25,
    kSkillAttrSummonLifetime = 26,
    kSkillAttrCategory0 = 27,           // .. 29
    kSkillAttrCastSpeed = 30,
    kSkillAttrCastAction = 31,          // `skill_attr_castacion`
    kSkillAttrNpcDamagePercent = 32,
    kSkillAttrDamageAvailable = 33,
    kSkillAttrDamageType = 34,
    kSkillAttrDamageVal0 = 35,          // value n at 35 + 2n, per-level percent at 36 + 2n
    kSkillAttrDebuffBaseProb0 = 71,     // .. 76
    kSkillAttrDebuffBuffId0 = 77,       // .. 82
    kSkillAttrCastRadius = 83,
    kSkillAttrAttackRadius = 84,
    kSkillAttrAttackH = 85,
    kSkillAttrCanMoveCast = 86,
    kSkillAttrCanTurnCast = 87,
    kSkillAttrCostType = 88,
    kSkillAttrCostVal = 89,
    kSkillAttrCostP = 90,
    kSkillAttrCatchEf = 91,
    kSkillAttrCatchedActId = 92,
    kSkillAttrPosSensitive = 93,
    kSkillAttrDirSensitive = 94,
    kSkillAttrCoStatus0 = 95,           // triples: status, probability, target
    kSkillAttrInCoStatus0 = 104,        // triples likewise
    kSkillAttrExplodeProb = 113,
    kSkillAttrExplodeDamage = 114,
    kSkillAttrFilterType = 115,
    kSkillAttrFilterParam1 = 116,       // angle units after load for filter type 2
    kSkillAttrFilterParam2 = 117,
    kSkillAttrMissleId = 118,
    kSkillAttrMissleForm = 119,
    kSkillAttrMissleNum = 120,
    kSkillAttrMissleWaitTime = 121,     // 50 ms steps after load
    kSkillAttrMissleGenData = 122,
    kSkillAttrMissleGenDataEx = 123,
    kSkillAttrIcon = 124,               // texts .. 130
    kSkillAttrDesc = 125,
    kSkillAttrSimpleDesc = 126,
    kSkillAttrCastEfName = 127,
    kSkillAttrAffectEfName = 128,
    kSkillAttrHurtEfName = 129,
    kSkillAttrHurtAwayEfName = 130,
    kSkillAttrSpecialEf = 131,
    kSkillAttrSplitCombatInfo = 132,
    kSkillAttrCastLine = 133,
    kSkillAttrCastLineStyle = 134,
    kSkillAttrCastLineParam = 135,      // text
    kSkillAttrHurtAwayProb = 136,
    kSkillAttrFlyDist = 137,            // per step after load
    kSkillAttrFlyHight = 138,           // per step after load
    kSkillAttrFlyG = 139,               // per step squared after load
    kSkillAttrFlyFlag = 140,
    kSkillAttrFlyStyle = 141,
    kSkillAttrFlyPitchAf = 142,
    kSkillAttrFlyRate = 143,
    kSkillAttrHurtBackProb = 144,
    kSkillAttrHurtBackDist = 145,
    kSkillAttrHurtLand = 146,
    kSkillAttrHurtNormalType = 147,
    kSkillAttrCastType = 148,
    kSkillAttrInsectSkillGroup = 149,
    kSkillAttrDirectInsectSkill = 150,
    kSkillAttrParentSkillGroup = 151,
    kSkillAttrAutoInsectSkill = 152,
    kSkillAttrDirectInsectSkillCond = 153,
    kSkillAttrDirectInsectSkillParam = 154,
    kSkillAttrDirectInsectFlag = 155,
    kSkillAttrAutoInsectParam = 156,
    kSkillAttrAutoInsectParamEx = 157,
    kSkillAttrInterruptCond = 158,      // `skill_attr_intterupt_cond`
    kSkillAttrMiniStun = 159,
    kSkillAttrMiniStunResistDoing = 160,
    kSkillAttrMiniStunResistDone = 161,
    kSkillAttrMiniStunTime = 162,       // 50 ms steps after load
    kSkillAttrForceCtrl = 163,
    kSkillAttrActCond = 164,
    kSkillAttrActCondParam = 165,
    kSkillAttrSpecialAct = 166,
    kSkillAttrSpecialActParam0 = 167,   // .. 168
    kSkillAttrEnhanceMaxNum = 169,
    kSkillAttrEnhanceMain = 170,
    kSkillAttrEnhance0Id = 171,         // slot n: id, precond, rely role level, cost, hide at 171 + 5n
    kSkillInsectLv = 206,
    kSkillMixRunType = 207,
    kSkillAttrChgDirFlag = 208,
    kSkillAttrChgDirAngleLimit = 209,
    kSkillAttrSave = 210,
    kSkillAttrCtrlType = 211,
    kSkillAttrMissleAtkType = 212,
    kSkillAttrMissleAtkParam = 213,
    kSkillAttrFadeHurtAllow = 214,
    kSkillAttrDefUseType = 215,
    kSkillAttrCanUserCast = 216,
    kSkillAttrSwitchDefL = 217,
    kSkillAttrPitchAf = 218,
    kSkillAttrStrength = 219,
    kSkillAttrActScript = 220,          // text
    kSkillAttrNotifyTriggerFlag = 221,
    kSkillAttrContiTime = 222,
    kSkillAttrContiCancelCond = 223,
    kSkillContiChgSpeedOp = 224,
    kSkillContiChgSpeedVal = 225,       // per step after load
    kSkillContiChgSpeedDefBeginTime = 226,
    kSkillContiChgSpeedDefEndTime = 227,
    kSkillContiChgSpeedLimitTimes = 228,
    kSkillContiChgSpeedLimitInterval = 229,
    kSkillContiChgSpeedLimitDist = 230,
    kSkillSpecialFlag = 231,
    kSkillSubCtrlForwardTriggerSkill = 232,
    kSkillSubCtrlBackwardTriggerSkill = 233,
    kSkillExchgSkillForward = 234,
    kSkillExchgSkillBackward = 235,
    kSkillExchgSkillSky = 236,
    kSkillExchgSkillNoTarget = 237,
    kSkillExtraCdSkillId = 238,
    kSkillUnableImage = 239,            // text
    kSkillAttrRegUiPosOnAdd = 240,
    kSkillAttrRegUiPosToGuide = 241,
    kSkillAttrTalentReq = 242,
    kSkillAttrLvParamA = 243,
    kSkillAttrLvParamB = 244,
    kSkillAttrLvExp = 245,
    kSkillAttrLvMoney = 246,
    kSkillAttrThreatScale = 247,        // `skill_attr_theat_scale`
    kSkillAttrLvProficiency = 248,
    kSkillAttrMinHurtAct = 249,
    kSkillAttrOriginalLvMax = 250,
    kSkillAttrAiTriggerVal0 = 251,      // .. 256
    kSkillAttrAiTriggerMainType = 257,
    kSkillSpecialUserData0 = 258,       // triples: data, level change, display type
    kSkillAttrLearnType = 267,
    kSkillAttrLvEnergyP = 268,
    kSkillAttrLvContribute = 269,
    kSkillAttrPassiveStatusDetach = 270,
    kSkillLvConnect0 = 271,             // .. 275
    kSkillTemplateColumnCount = 276,
};
constexpr int32_t kSkillCategoryCount = 3;
constexpr int32_t kSkillDamageCount = 18;
constexpr int32_t kSkillDebuffCount = 6;
constexpr int32_t kSkillCoStatusCount = 3;
constexpr int32_t kSkillEnhanceSlots = 7;
constexpr int32_t kSkillAiTriggerCount = 6;
constexpr int32_t kSkillUserDataCount = 3;
constexpr int32_t kSkillLvConnectCount = 5;

// Bits of `skill_special_flag`.
constexpr int32_t kSkillFlagNoSightTest = 0x1;
constexpr int32_t kSkillFlagNoDrag = 0x2;
constexpr int32_t kSkillFlagScreenPick = 0x4;
constexpr int32_t kSkillFlagOutOfFight = 0x10;

// Columns of the numbered runs; -1 for an index out of range.
constexpr int32_t SSkillDamageValColumn(int32_t n)
{
    return n >= 0 && n < kSkillDamageCount ? kSkillAttrDamageVal0 + 2 * n : -1;
}
constexpr int32_t SSkillDamageLvPColumn(int32_t n)
{
    return n >= 0 && n < kSkillDamageCount ? kSkillAttrDamageVal0 + 2 * n + 1 : -1;
}
// Field 0..4 (id, precond, rely role level, cost, hide) of enhancement slot 0..6.
constexpr int32_t SSkillEnhanceSlotColumn(int32_t slot, int32_t field)
{
    return slot >= 0 && slot < kSkillEnhanceSlots && field >= 0 && field < 5 ? kSkillAttrEnhance0Id + 5 * slot + field
                                                                               : -1;
}
// Field 0..2 (status, probability, target) of status n 0..2 of a triple run
// (kSkillAttrCoStatus0, kSkillAttrInCoStatus0 or kSkillSpecialUserData0).
constexpr int32_t SSkillTripleColumn(int32_t first, int32_t n, int32_t field)
{
    return n >= 0 && n < 3 && field >= 0 && field < 3 ? first + 3 * n + field : -1;
}

class SSkillTemplateSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The rows, then the checks of every row (the first bad row fails the
    // table) and the conversions of times, speeds and angles into the
    // client's steps and angle units.
    bool Parse(ILogicCfg* previous) override;

protected:
    ~SSkillTemplateSet() override = default;

private:
    bool CheckAndConvert();
};

class SSkillTemplateSetCreator : public STabCreatorOf<SSkillTemplateSet> {
public:
    SSkillTemplateSetCreator();
};

// The column of "skilltemplate.txt" named so; -1 for an unknown name (the
// skill code reads many cells by their names).
int32_t SSkillTemplateColumnOf(const char* name);

// ---------------------------------------------------------------- skilllevel.txt

// 100 triples: id, required level, money cost of level n at 3 (n - 1).
constexpr int32_t kSkillLevelCount = 100;
constexpr int32_t SSkillLevelIdColumn(int32_t level)
{
    return level >= 1 && level <= kSkillLevelCount ? 3 * (level - 1) : -1;
}
constexpr int32_t SSkillLevelReqLvColumn(int32_t level)
{
    return level >= 1 && level <= kSkillLevelCount ? 3 * (level - 1) + 1 : -1;
}
constexpr int32_t SSkillLevelCostMoneyColumn(int32_t level)
{
    return level >= 1 && level <= kSkillLevelCount ? 3 * (level - 1) + 2 : -1;
}

// Each row chains the skill ids of levels 1..100 of one sub-skill. Rows
// whose level-1 id is a skill id are indexed: every skill id of their chain
// maps to the row (a later row wins).
class SSkillLvInfoSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    bool Parse(ILogicCfg* previous) override;

    // The row whose chain holds the id; -1 when none or out of 1..4,000.
    int32_t GetRowOfSkill(int64_t id) const;

protected:
    ~SSkillLvInfoSet() override = default;

private:
    void BuildIndex();

    std::array<int32_t, kSkillIdMax> m_rowOfSkill{};
};

class SSkillLvInfoSetCreator : public STabCreatorOf<SSkillLvInfoSet> {
public:
    SSkillLvInfoSetCreator();
};

// ---------------------------------------------------------------- mainskill.txt

enum : int32_t {
    kMainSeriesId = 0,
    kMainSeriesName = 1,        // text
    kMainSeriesIcon = 2,        // text
    kMainSeriesLearnType = 3,
    kMainSeriesSubSkill0 = 4,   // .. 39
    kMainSeriesColumnCount = 40,
};
constexpr int32_t kMainSeriesSubSkillCount = 36;
// A skill's series is kept in a byte: rows from the 256th on are not indexed.
constexpr int32_t kMainSeriesIndexedRows = 255;
constexpr uint16_t kNoSubSkillPosition = 65535;

// The main series rows with, for skill ids 1..4,000 listed in a row's
// `mainseries_subskill_%d` cells: the series (row + 1), the position in the
// flat list of every listed skill (row order, then column order), and per
// row the number of listed skills. A skill listed twice keeps the later
// row and position.
class SMainSeriesRelationSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    bool Parse(ILogicCfg* previous) override;

    // 1 + the row listing the skill; 0 when none or out of 1..4,000.
    int32_t GetMainSeriesOfSkill(int64_t id) const;
    // Skills listed by the row; 0 out of range.
    int32_t GetSubSkillCount(int32_t row) const;
    // Position in the flat list; 65,535 when none or out of 1..4,000.
    int32_t GetSubSkillPosition(int64_t id) const;
    const std::vector<int32_t>& GetSubSkillList() const { return m_flat; }

protected:
    ~SMainSeriesRelationSet() override = default;

private:
    void BuildIndex();

    std::array<uint8_t, kSkillIdMax> m_series{};
    std::array<uint16_t, kSkillIdMax> m_position{};
    std::vector<int32_t> m_counts;
    std::vector<int32_t> m_flat;
};

class SMainSeriesRelationSetCreator : public STabCreatorOf<SMainSeriesRelationSet> {
public:
    SMainSeriesRelationSetCreator();
};

// ---------------------------------------------------------------- profseriesskill.txt

enum : int32_t {
    kProfMainProf = 0,
    kProfMainSeries = 1,
    kProfMainMainSeries0 = 2,   // .. 11
    kProfMainTalent0 = 12,      // .. 13
    kProfMainColumnCount = 14,
};
constexpr int32_t kProfessionCount = 5;
constexpr int32_t kProfMainSeriesCount = 10;
constexpr int32_t kProfMainTalentCount = 2;

// One row per profession 0..4 (series 0); a row with another profession or
// series fails the table. A later row of a profession replaces its index.
class SProfSkillMainSeriesRelationSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    bool Parse(ILogicCfg* previous) override;

    // The row of (profession, series); -1 when the profession is outside
    // 0..4, the series not 0 or the profession has no row.
    int32_t GetProfRow(int32_t profession, int32_t series) const;
    // Cell `prof_main_mainseries_%d` (%d = n) of that row; 0 without a row,
    // for n outside 0..9 or a negative cell.
    int32_t GetMainSeries(int32_t profession, int32_t series, int32_t n) const;
    // Positive `prof_main_mainseries_%d` cells of that row; 0 without a row.
    int32_t GetMainSeriesCount(int32_t profession, int32_t series) const;

protected:
    ~SProfSkillMainSeriesRelationSet() override = default;

private:
    bool BuildIndex();

    std::array<int32_t, kProfessionCount> m_rows{};
    std::array<int32_t, kProfessionCount> m_counts{};
};

// Named as the client names it (without "Skill").
class SProfMainSeriesRelationSetCreator : public STabCreatorOf<SProfSkillMainSeriesRelationSet> {
public:
    SProfMainSeriesRelationSetCreator();
};

// ---------------------------------------------------------------- talent.txt

enum : int32_t {
    kTalentId = 0,
    kTalentNameColumn = 1,      // text
    kTalentParentGroupId = 2,
    kTalentIcon = 3,            // text
    kTalentDesc = 4,            // text
    kTalentTips = 5,            // text
    kTalentLvMax = 6,
    kTalentCondSkill = 7,
    kTalentGroupCond = 8,
    kTalentCondId0 = 9,         // pair n: id at 9 + 2n, level at 10 + 2n
    kTalentDescDetail1 = 19,    // triple n (1..5): text at 3n + 16, add at 3n + 17, remove at 3n + 18
    kTalentColumnCount = 34,
};
constexpr int32_t kTalentCondCount = 5;
constexpr int32_t kTalentDetailCount = 5;

class STalentCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

protected:
    ~STalentCfg() override = default;
};

// Named as the client names it.
class TalentCfgCreator : public STabCreatorOf<STalentCfg> {
public:
    TalentCfgCreator();
};

// ---------------------------------------------------------------- talentgroup.txt

enum : int32_t {
    kTalentGroupParentId = 0,
    kTalentGroupNameColumn = 1, // texts .. 5
    kTalentGroupIcon = 2,
    kTalentGroupMainIcon = 3,
    kTalentGroupDesc = 4,
    kTalentGroupTips = 5,
    kTalentGroupSkillId0 = 6,   // .. 8
    kTalentGroupColumnCount = 9,
};
constexpr int32_t kTalentGroupSkillCount = 3;

class STalentGroupSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

protected:
    ~STalentGroupSet() override = default;
};

class STalentGroupSetCreator : public STabCreatorOf<STalentGroupSet> {
public:
    STalentGroupSetCreator();
};

// ---------------------------------------------------------------- skllrtcfg.txt

enum : int32_t {
    kSkillLvPlayerLv = 0,
    kSkillLvDmg = 1,
    kSkillLvThreat = 2,
    kSkillLvManaCost = 3,
    kSkillLvCostExp = 4,
    kSkillLvCostMoney = 5,
    kSkillLvProficiency = 6,
    kSkillLvRide = 7,
    kSkillLvRideCostExp = 8,
    kSkillLvRideCostMoney = 9,
    kSkillLvCostExpLife = 10,
    kSkillLvCostMoneyLife = 11,
    kSkillLvCostEnergyP = 12,
    kSkillLvCostContribute = 13,
    kSkillLvMaxEnhance = 14,
    kSkillLvLeagueRes = 15,
    kSkillLvRtColumnCount = 16,
};

// One row per skill level (row level - 1). Levels above the last row read
// the last row.
class SSkillLvRtCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    // min(level, rows) - 1; -1 for a level below 1 or a table without rows.
    int32_t GetLevelRow(int64_t level) const;
    // The cell of that row; -1 without a row.
    int32_t GetLevelInt(int32_t column, int64_t level) const;

protected:
    ~SSkillLvRtCfg() override = default;
};

class SSkillLvRtCfgCreator : public STabCreatorOf<SSkillLvRtCfg> {
public:
    SSkillLvRtCfgCreator();
};

// ---------------------------------------------------------------- skilleffectgroup.txt

enum : int32_t {
    kSkillEffectGrpId = 0,
    kSkillEffectGrpDesc = 1,    // text
    kSkillEffectGrpStatusAttach = 2,
    kSkillEffectGrpStatusDetach = 3,
    kSkillEffectGrpColumnCount = 4,
};

class SSkillEfGrpCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

protected:
    ~SSkillEfGrpCfg() override = default;
};

class SSkillEfGrpCfgCreator : public STabCreatorOf<SSkillEfGrpCfg> {
public:
    SSkillEfGrpCfgCreator();
};

// ---------------------------------------------------------------- skillenhance.txt

enum : int32_t {
    kSkillEnhanceId = 0,
    kSkillEnhanceNameColumn = 1,        // texts .. 3
    kSkillEnhanceDesc = 2,
    kSkillEnhanceImage = 3,
    kSkillEnhanceStatusId = 4,
    kSkillEnhanceDehanceStatusId = 5,
    kSkillEnhanceEffect0 = 6,           // group n: type, param0, param1, strparam0, strparam1 at 6 + 5n
    kSkillEnhanceColumnCount = 16,
};
constexpr int32_t kSkillEnhanceEffectCount = 2;
// Field 0..4 of effect group 0..1; -1 out of range.
constexpr int32_t SSkillEnhanceEffectColumn(int32_t group, int32_t field)
{
    return group >= 0 && group < kSkillEnhanceEffectCount && field >= 0 && field < 5
               ? kSkillEnhanceEffect0 + 5 * group + field
               : -1;
}

class SSkillEnhanceSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

protected:
    ~SSkillEnhanceSet() override = default;
};

class SSkillEnhanceSetCreator : public STabCreatorOf<SSkillEnhanceSet> {
public:
    SSkillEnhanceSetCreator();
};

// ---------------------------------------------------------------- missletemplate.txt

enum : int32_t {
    kMissleId = 0,
    kMissleDesc = 1,                    // text
    kMissleMoveKind = 2,
    kMissleMoveStyle = 3,
    kMissleSpeed = 4,                   // per step after load, likewise the speeds below
    kMissleAccelerate = 5,              // per step squared after load
    kMissleAccelerateEx = 6,            // / 8,000 at load
    kMissleSpeedMax = 7,
    kMissleSpeedMin = 8,
    kMissleLifetime = 9,                // 50 ms steps after load
    kMissleHight = 10,
    kMissleZSpeed = 11,
    kMissleAutoExplode = 12,
    kMissleDamageInterval = 13,         // 50 ms steps after load
    kMissleCanRepeatDamage = 14,
    kMissleAtkP = 15,
    kMissleZAcceleration = 16,
    kMissleColideRange = 17,
    kMissleColideVanlish = 18,
    kMissleMaxHitCount = 19,
    kMissleMaxHitCountPerTime = 20,
    kMissleColideChgAngle = 21,         // text: up to four integers "a,b,c,d"
    kMissleColideStop = 22,
    kMissleStartWaitTime = 23,          // 50 ms steps after load
    kMissleMColideFlag = 24,
    kMissleRepresentFlag = 25,
    kMissleMColideZ = 26,
    kMissleAtkFollower = 27,
    kMissleCollideFollowerSkill = 28,
    kMissleMColideFollowerEf = 29,
    kMissleIgnoreBarrier = 30,
    kMissleFollowHurtAway = 31,
    kMissleFollowSkillState = 32,
    kMissleFollowStyle = 33,
    kMissleFollowSelectType = 34,
    kMissleMaxFlyedDist = 35,
    kMissleMaxFlyedG = 36,              // per step squared after load
    kMissleComMoveLine = 37,            // text: a move line of the motion table
    kMissleComMoveLineScaleX = 38,
    kMissleComMoveLineScaleY = 39,
    kMissleComMoveLineScaleZ = 40,
    kMissleComMoveLineRol = 41,
    kMissleComMoveLinePitch = 42,
    kMissleComMoveLineYaw = 43,
    kMissleComMoveLineAutoChgDir = 44,
    kMissleComMoveLineLoop = 45,
    kMissleEf0 = 46,                    // texts .. 51
    kMissleSubSkillId = 52,
    kMissleSubSkillCastTime = 53,
    kMissleSubSkillIdEx = 54,
    kMissleSubSkillCastTimeEx = 55,
    kMissleCollideEfFlag = 56,
    kMissleCollideRangeScaleSpeed = 57, // per step after load
    kMissleCollideRangeScaleMax = 58,
    kMissleReviveTime = 59,             // 50 ms steps after load
    kMissleSkillDamageEnable = 60,
    kMissleDamageLand = 61,
    kMissleDamageFilterSelf = 62,
    kMissleDamageFilterType = 63,
    kMissleExchgId0 = 64,               // pair n: id at 64 + 2n, probability at 65 + 2n
    kMissleExchgEnable = 74,
    kMissleFollowRechgInterval = 75,
    kMissleFollowChgAngleLimit = 76,    // / 50 at load
    kMissleColumnCount = 77,
};
constexpr int32_t kMissleEfCount = 6;
constexpr int32_t kMissleExchgCount = 5;

// What a missile template row gives its flight: the integers of
// `missle_colide_chgangle` (only the first `count` mean anything) and the
// move line of `missle_com_moveline` (-1 for none).
struct SMissleMotionRecord {
    int32_t count = 0;
    int32_t values[4] = {0, 0, 0, 0};
    int32_t motionId = -1;
};

// Reads "%d,%d,%d,%d" the way a formatted scan does: the number of integers
// read before the text stops matching (0 for an empty text; a value past
// the 32-bit range is held at its limit).
int32_t SScanChgAngles(const char* text, int32_t out[4]);

class SMissleTemplateSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The rows, the motion record of every row, then the unit conversions.
    // Fails only when the motion table ("MotionCfg") is not loaded.
    bool Parse(ILogicCfg* previous) override;
    // Reads the motion table through the manager.
    bool ParsesAlone() const override { return false; }
    // The step after the generic parse, with the motion table given by the
    // caller: records, then conversions; false without a motion table.
    bool BuildRecords(const SNpcMotionTable* motions);

    // The row's record; an empty one (count 0, motion -1) out of range.
    SMissleMotionRecord GetMotionRecord(int32_t row) const;

protected:
    ~SMissleTemplateSet() override = default;

private:
    void Convert();

    std::vector<SMissleMotionRecord> m_records;
};

class SMissleTemplateSetCreator : public STabCreatorOf<SMissleTemplateSet> {
public:
    SMissleTemplateSetCreator();
};

// ---------------------------------------------------------------- declarations

extern SSkillTemplateSetCreator gSkillTemplateSetCreator;
extern SSkillLvInfoSetCreator gSkillLvInfoSetCreator;
extern SMainSeriesRelationSetCreator gMainSeriesRelationSetCreator;
extern SProfMainSeriesRelationSetCreator gProfMainSeriesRelationSetCreator;
extern TalentCfgCreator gTalentCfgCreator;
extern STalentGroupSetCreator gTalentGroupSetCreator;
extern SSkillLvRtCfgCreator gSkillLvRtCfgCreator;
extern SSkillEfGrpCfgCreator gSkillEfGrpCfgCreator;
extern SMissleTemplateSetCreator gMissleTemplateSetCreator;
extern SSkillEnhanceSetCreator gSkillEnhanceSetCreator;

// ---------------------------------------------------------------- lookups

// The loaded tables, through the client's reader block (null when absent
// or of another kind).
ILogicCfg* SGetSkillTemplateTable();
ILogicCfg* SGetMissleTemplateTable();
ILogicCfg* SGetSkillEnhanceTable();
ILogicCfg* SGetTalentTable();
ILogicCfg* SGetTalentGroupTable();
ILogicCfg* SGetSkillEffectGroupTable();
SSkillLvInfoSet* SGetSkillLvInfoSet();
SMainSeriesRelationSet* SGetMainSeriesRelationSet();
SProfSkillMainSeriesRelationSet* SGetProfSkillMainSeriesRelationSet();
SSkillLvRtCfg* SGetSkillLvRtCfg();
SMissleTemplateSet* SGetMissleTemplateSet();

// Skill id n: row n - 1 of "skilltemplate.txt"; empty for 0, a negative id
// or one above the row count.
SCfgRowRef SGetSkillTemplateRow(int64_t id);
SCfgRowRef SGetSkillTemplateRow(ILogicCfg* table, int64_t id);
// The same for "missletemplate.txt", keeping the id.
SMissleRowRef SGetMissleTemplateRow(int64_t id);
SMissleRowRef SGetMissleTemplateRow(ILogicCfg* table, int64_t id);
// Row n - 1 of "skillenhance.txt".
SCfgRowRef SGetSkillEnhanceRow(int64_t n);
SCfgRowRef SGetSkillEnhanceRow(ILogicCfg* table, int64_t n);
// A cell of the level row of `level` in "skllrtcfg.txt" (row min(level,
// rows) - 1); -1 without the table or a row.
int32_t SGetSkillLvRtInt(int32_t column, int64_t level);
