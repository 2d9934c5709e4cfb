#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/ini_config.h"
#include "config/string_tables.h"
#include "config/tab_config.h"
#include "pak/tab_file.h"

// The world objects' tables under "./settings/npc/": NPC templates, figures
// (models) with their animation names and body-part resources, body
// effects, common effect names, PK relation rules and the numeric NPC
// constants of "npccfg.ini".
//
// Ids are 1-based row positions among a file's data rows (template id n is
// row n - 1). "Anicfgs" and "NpcRes" read their own files: through the pack
// manager when the pack list asks for loose files, otherwise from the
// "npcres" start-up bundle. Every lookup answers the empty row, none, 0 or
// -1 for what is out of range; nothing is created by a lookup.

// ---------------------------------------------------------------- names

constexpr const char* kNpcPKRelationName = "NpcPKRelation";
constexpr const char* kNpcCfgName = "NpcCfg";
constexpr const char* kNpcAniCfgName = "Anicfgs";
constexpr const char* kNpcFigureName = "NpcFigure";
constexpr const char* kNpcResName = "NpcRes";
constexpr const char* kNpcTemplateName = "NpcTemplate";

constexpr const char* kNpcTemplatePath = "./settings/npc/npctemplate.txt";
constexpr const char* kNpcFigurePath = "./settings/npc/npcfigures.txt";
constexpr const char* kNpcPKRelationPath = "./settings/npc/pkrelation.txt";
constexpr const char* kNpcCfgPath = "./settings/npc/npccfg.ini";
constexpr const char* kNpcAniNamePath = "./settings/npc/res/aniname.txt";
constexpr const char* kNpcAniGroupPath = "./settings/npc/res/anigroup.txt";
constexpr const char* kNpcResCommonPath = "./settings/npc/res/common.ini";
constexpr const char* kNpcFigureDescPath = "./settings/npc/res/figuredesc.txt";
constexpr const char* kNpcBodyEfPath = "./settings/npc/res/bodyef.txt";
// Folder of the figures' part files: <folder><npc_figure_res>/<part name>.txt.
constexpr const char* kNpcResFolder = "./settings/npc/res/";

// A resource name taken from the data (a figure's `npc_figure_res`, a part
// name) becomes part of a file path only when it is plain: not empty, not
// starting with "/" or "\", and without "..". Anything else reads as absent,
// so the data cannot point the client outside the game folder.
bool SIsPlainResName(const char* name);

// ---------------------------------------------------------------- row views

// One row of a loaded table: the version and the 0-based row, both empty
// when the id was out of range. Cells are read by column number with the
// table getters (-1 or the empty text for an empty view).
struct SCfgTableRow {
    ILogicCfg* table = nullptr;
    int32_t row = -1;

    explicit operator bool() const { return table != nullptr; }
    int32_t GetInt(int32_t column) const { return SCfgGetInt(column, table, row); }
    const char* GetStr(int32_t column) const { return SCfgGetStr(column, table, row); }
};

// Row id 1..rows of a loaded tab table; the empty row otherwise (also for a
// null table).
SCfgTableRow SCfgTableRowById(ILogicCfg* table, int64_t id);

// ---------------------------------------------------------------- npctemplate.txt

// Columns of "npctemplate.txt" (281 in all). A run of numbered columns is
// named by its first column; the drop strategy (s, i, j) lies at
// kNpcTaDropStrategy + s * 18 + i * 9 + j.
enum : int32_t {
    kNpcTaId = 0,
    kNpcTaMapId = 1,
    kNpcTaName = 2,                  // text
    kNpcTaType = 3,
    kNpcTaCate0 = 4,                 // .. 6
    kNpcTaPkMode = 7,
    kNpcTaHeadImage = 8,             // text
    kNpcTaRes = 9,                   // figure id
    kNpcTaRadius = 10,
    kNpcTaBuffIdOnRevive = 11,
    kNpcTaBuffIdOnDeath = 12,
    kNpcTaDrop = 13,
    kNpcTaInstanceDrop0 = 14,        // .. 16
    kNpcTaDlgTime = 17,
    kNpcTaDlgStyle = 18,
    kNpcTaDlgId = 19,
    kNpcTaRelaxDlgTimeIntv = 20,
    kNpcTaRelaxDlgId0 = 21,          // .. 28
    kNpcTaFunction = 29,
    kNpcTaRunSpeed = 30,
    kNpcTaAttackSpeed = 31,
    kNpcTaSpecialFlag = 32,
    kNpcTaMiniStunDmgP = 33,
    kNpcTaMiniStunRecType = 34,
    kNpcTaMiniStunRecParam = 35,
    kNpcTaSummonCount = 36,
    kNpcTaReviveFrame = 37,          // divided by 50 at load when above 0
    kNpcTaDeathLieFrame = 38,
    kNpcTaDeathMovieId = 39,
    kNpcTaAiType = 40,
    kNpcTaServerAiFlags = 41,
    kNpcTaAiAtkAttr = 42,
    kNpcTaAiParam0 = 43,             // .. 82
    kNpcTaClientAiType = 83,
    kNpcTaClientAiFlags = 84,
    kNpcTaCaiParam0 = 85,            // .. 94
    kNpcTaKillExp0 = 95,             // .. 110
    kNpcTaLife0 = 111,               // .. 126
    kNpcTaMana0 = 127,               // .. 142
    kNpcTaSaveUuid = 143,            // text
    kNpcTaCanSave = 144,
    kNpcTaNpcAutoPath = 145,         // text
    kNpcTaSkill0 = 146,              // .. 175
    kNpcTaSkillPassive = 176,
    kNpcTaBarrier = 177,
    kNpcTaBarrierAutoFlag = 178,
    kNpcTaForceUseFigureFlag = 179,
    kNpcTaFigureFlag = 180,
    kNpcTaTaskStepEf = 181,
    kNpcTaDeltaHeatedPause = 182,
    kNpcTaForceMiniStunType = 183,
    kNpcTaForceMiniStunParam = 184,
    kNpcTaHealthBarSize0 = 185,      // .. 187
    kNpcTaHurtStateBloodPerc = 188,
    kNpcTaDlgMovieStyle = 189,
    kNpcTaDlgSound0 = 190,           // .. 194, texts
    kNpcTaIntroduce = 195,           // text
    kNpcTaDropStrategy = 196,        // .. 267
    kNpcTaNpcTaskRela0 = 268,        // .. 270
    kNpcTaNpcTaskRp = 271,
    kNpcTaNpcTaskSpecialEf = 272,
    kNpcTaFlagParam = 273,           // text
    kNpcTaFlagParamX = 274,
    kNpcTaFlagParamY = 275,
    kNpcTaSpawnFlag = 276,
    kNpcTaFlagClickParam = 277,      // text
    kNpcTaFlagClickParamX = 278,
    kNpcTaFlagClickParamY = 279,
    kNpcTaNpcAutoPathFix = 280,      // text
    kNpcTaColumnCount = 281,
};
constexpr int32_t kNpcTaCateCount = 3;
constexpr int32_t kNpcTaInstanceDropCount = 3;
constexpr int32_t kNpcTaRelaxDlgCount = 8;
constexpr int32_t kNpcTaAiParamCount = 40;
constexpr int32_t kNpcTaCaiParamCount = 10;
constexpr int32_t kNpcTaLevelValueCount = 16;   // kill experience, life, mana
constexpr int32_t kNpcTaSkillCount = 30;
constexpr int32_t kNpcTaHealthBarCount = 3;
constexpr int32_t kNpcTaDlgSoundCount = 5;
constexpr int32_t kNpcTaTaskRelaCount = 3;

// The column of drop strategy (s 0..3, i 0..1, j 0..8).
constexpr int32_t SNpcDropStrategyColumn(int32_t s, int32_t i, int32_t j)
{
    return kNpcTaDropStrategy + s * 18 + i * 9 + j;
}

class SNpcTemplateSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The rows, then every revive frame count above 0 divided by 50 (the
    // file counts frames of the 50-per-second clock, the client steps).
    bool Parse(ILogicCfg* previous) override;

protected:
    ~SNpcTemplateSet() override = default;
};

class SNpcTemplateSetCreator : public STabCreatorOf<SNpcTemplateSet> {
public:
    SNpcTemplateSetCreator();
};

// ---------------------------------------------------------------- npcfigures.txt

enum : int32_t {
    kNpcFigureId = 0,
    kNpcFigureRes = 1,              // text: resource folder and motion file name
    kNpcFigureFlag = 2,
    kNpcFigureR = 3,
    kNpcFigureH = 4,
    kNpcFigureHurtEf = 5,           // text
    kNpcFigureDeathRes = 6,         // text
    kNpcFigurePickEf = 7,           // text
    kNpcFigureDeathEf = 8,          // text
    kNpcFigureReviveEf = 9,         // text
    kNpcFigureRunDistance = 10,
    kNpcFigureWalkDistance = 11,
    kNpcFigureRunBackDistance = 12,
    kNpcFigureWalkBackDistance = 13,
    kNpcFigurePopupP = 14,
    kNpcFigurePopupSpeedLimit = 15, // divided by 20 at load unless -1
    kNpcFigurePopupTimesLimit = 16,
    kNpcFigureColumnCount = 17,
};

class SNpcFigureSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The rows, then every popup speed limit but -1 divided by 20.
    bool Parse(ILogicCfg* previous) override;

protected:
    ~SNpcFigureSet() override = default;
};

class SNpcFigureSetCreator : public STabCreatorOf<SNpcFigureSet> {
public:
    SNpcFigureSetCreator();
};

// ---------------------------------------------------------------- pkrelation.txt

enum : int32_t {
    kNpcPkMode = 0,
    kNpcPkCond = 1,
    kNpcPkMatch = 2,
    kNpcPkResult = 3,
    kNpcPkSwitch = 4,
    kNpcPkColumnCount = 5,
};
constexpr int32_t kNpcPkModeCount = 6;     // PK modes 0..5 are indexed
constexpr int32_t kNpcPkModeRows = 32;     // rows kept per mode
constexpr int32_t kNpcPkResultMax = 16;    // results 0..16 are indexed
constexpr int32_t kNpcPkSwitchLimit = 3;   // switches below 3 are indexed

// The PK relation rules with, per PK mode 0..5, the rows of that mode in
// file order (at most 32; rows with a result outside 0..16 or a switch of 3
// or more stay in the table but in no index).
class SNpcPKRelationSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    bool Parse(ILogicCfg* previous) override;

    // Rows indexed for the mode; 0 for a mode outside 0..5.
    int32_t GetModeCount(int32_t mode) const;
    // The 0-based table row of the n-th indexed row of the mode; -1 when
    // the mode is outside 0..5 or n is not below its count.
    int32_t GetModeRow(int32_t mode, int32_t n) const;

protected:
    ~SNpcPKRelationSet() override = default;

private:
    void BuildIndex();

    int32_t m_modeCount[kNpcPkModeCount] = {};
    int32_t m_modeRows[kNpcPkModeCount][kNpcPkModeRows] = {};
};

class SNpcPKRelationCreator : public STabCreatorOf<SNpcPKRelationSet> {
public:
    SNpcPKRelationCreator();
};

// ---------------------------------------------------------------- npccfg.ini

// Sections of "NpcCfg" in order.
enum : int32_t {
    kNpcCommonVar = 0,
    kNpcValueSettings = 1,
    kNpcCfgSectionCount = 2,
};

// Keys of section "NpcCommonVar" by position (values after the load-time
// divisions). Positions 4..18 and 33..47 are (level 1..3, profession 0..4)
// pairs: see SNpcCfgLevelProfKey.
enum : int32_t {
    kNpcDropPersistTime = 0,
    kNpcDropMoneyLogAmount = 1,
    kNpcStatisticInterval = 2,
    kNpcDefgNormal = 3,                // divided by 400
    kNpcJumpG = 4,                     // .. 18, divided by 400
    kNpcRelaxInterval = 19,            // divided by 50
    kNpcHurtawayLandkeepFrame = 20,    // divided by 50
    kNpcDamageFuncA = 21,              // .. E at 25
    kNpcMiniStunResistProf0 = 26,      // .. 30
    kNpcMiniStunResistCommon = 31,
    kNpcDefCatchedTime = 32,
    kNpcZSpeed = 33,                   // .. 47, divided by 20
    kNpcDefLSkill0 = 48,               // .. 52
    kNpcDamageExplodeFuncA = 53,
    kNpcDamageExplodeDefFuncA = 54,
    kNpcDamageExplodeFuncC = 55,
    kNpcDamageDefendFuncA = 56,
    kNpcAttrInitLvAppend = 57,
    kNpcLvDataFuncA = 58,
    kNpcLvDataFuncB = 59,
    kNpcFellDownLine = 60,
    kNpcFellDownCalcA = 61,
    kNpcFellDownCalcB = 62,
    kNpcWeaponEnergyA = 63,
    kNpcDmgCalParamMin = 64,
    kNpcDmgCalParamA = 65,
    kNpcDmgCalParamB = 66,
    kNpcExplodeParamA = 67,            // .. C at 69
    kNpcElemCalcParamA = 70,           // .. C at 72
    kNpcDebuffCalcParamA = 73,
    kNpcLifeManaRecoveryInterval = 74,
    kNpcRuntimeLA = 75,                // .. C at 77
    kNpcRuntimeMDefD = 78,             // .. F at 80
    kNpcPlantEffectId = 81,
    kNpcValueParam = 82,
    kNpcCommonVarKeys = 83,
};
// Section "NpcValueSettings": npc_val<n>_type at 2n, npc_val<n>_value at 2n + 1.
constexpr int32_t kNpcValueSettingCount = 15;
constexpr int32_t kNpcLevelProfLevels = 3;
constexpr int32_t kNpcLevelProfProfs = 5;

// The key of (level 1..3, profession 0..4) in a run that starts at `first`
// (kNpcJumpG or kNpcZSpeed); -1 for a level or profession out of range.
constexpr int32_t SNpcCfgLevelProfKey(int32_t first, int32_t level, int32_t prof)
{
    if (level < 1 || level > kNpcLevelProfLevels || prof < 0 || prof >= kNpcLevelProfProfs)
        return -1;
    return first + prof * kNpcLevelProfLevels + (level - 1);
}

class SNpcCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
    // The keys, then the divisions of the tuning values the file gives in
    // other units (a missing key reads -1 and so becomes 0 or -1 / n).
    bool Parse(ILogicCfg* previous) override;
    bool ParseText(const char* text) override;

protected:
    ~SNpcCfg() override = default;

private:
    void Convert();
};

class SNpcCfgCreator : public SIniCreatorOf<SNpcCfg> {
public:
    SNpcCfgCreator();
};

// ---------------------------------------------------------------- animation names

constexpr int32_t kNpcActionCount = 256;
constexpr int32_t kNpcAniNameMax = 255;   // characters kept of a name

// "Anicfgs": the 256 action names of "aniname.txt" (first column of data
// rows 1..256, action id = row - 1) and the animation groups of
// "anigroup.txt" (column `action_group_name`, ids from 0 in order of first
// appearance).
class SNpcAniCfgSet : public SZenkarObject<ILogicCfg> {
public:
    SNpcAniCfgSet() = default;

    // Reads both files (see the header comment); false when either cannot
    // be read. The previous version is not used.
    bool Parse(ILogicCfg* previous) override;
    // The table reads its files in Parse.
    void ReadFile() override {}
    uint32_t GetMemSize() override { return 0; }

    // The same over texts given by the caller.
    bool ParseTexts(const char* aniName, size_t aniNameSize, const char* aniGroup, size_t aniGroupSize);

    // The group id of a name; -1 for null, the empty name or an unknown one.
    int32_t FindGroupId(const char* name) const;
    // The action id of a name (every one of the 256 rows is a name, the
    // empty one included; a later row wins); false for null or an unknown
    // name, `id` then untouched.
    bool FindActionId(const char* name, int32_t* id) const;
    // The name of action 0..255; the empty text otherwise.
    const char* GetActionName(int32_t id) const;
    int32_t GetGroupCount() const { return static_cast<int32_t>(m_groupIds.size()); }

protected:
    ~SNpcAniCfgSet() override = default;

private:
    bool Fill(const STabCtrl& names, const STabCtrl& groups);

    std::array<std::string, kNpcActionCount> m_actionNames;
    std::map<std::string, int32_t> m_actionIds;
    std::map<std::string, int32_t> m_groupIds;
};

class SNpcAniCfgCreator : public ILogicCfgCreator {
public:
    ILogicCfg* Create() override;
};

// ---------------------------------------------------------------- figure resources

constexpr int32_t kNpcFigurePartCount = 24;
constexpr int32_t kNpcResTextMax = 63;      // characters of names and descriptions
constexpr int32_t kNpcBodyEfScriptMax = 511;
// The part whose options name another figure (a mount or a shape).
constexpr int32_t kNpcLinkedFigurePart = 6;

// Keys of section "Data" of "common.ini", in order.
enum : int32_t {
    kLvUpEFName = 0,
    kRunTargetEFName,
    kCatchTagFmt,
    kCatchedTagFmt,
    kJumpBeginEFName,
    kJumpEndEFNameL,
    kHurtEFLName,
    kHurtEFRName,
    kCommonRevEFName,
    kCommonHardHurtEFName,
    kCommonBloodSound,
    kCommonFellSoundName,
    kCommonNormalFaceName,
    kCommonFightFaceName,
    kCommonBlurEFName,
    kCommonKeepEFName,
    kCommonRideTagName,
    kCommonRideSeatName,
    kCommonNpcSimpResName,
    kCommonProfSimpResName0,   // .. 4
    kNpcCommonNameCount = kCommonProfSimpResName0 + 5,
};

// One option of a figure part (a row of its part file).
struct SNpcFigurePartOption {
    char resName[kNpcResTextMax + 1] = {};   // `figure_resname`
    int32_t groupId = -1;                    // animation group of `figure_afact`, -1 for none
    int32_t linkedFigureId = 0;              // part 6: figure whose `npc_figure_res` is resName
    char desc[kNpcResTextMax + 1] = {};      // `figure_desc`
};

// The 24 parts of one figure, each an array of options (option n is
// element n - 1).
using SNpcFigureParts = std::array<std::vector<SNpcFigurePartOption>, kNpcFigurePartCount>;

// The part lists of every figure that has a part-0 file, by figure id.
class SNpcFigurePartMap {
public:
    // The figure's parts; null for a figure without part lists.
    const SNpcFigureParts* Find(int32_t figureId) const;
    // Makes the figure's entry with 24 empty parts (ids from 1).
    SNpcFigureParts* Add(int32_t figureId);
    size_t GetFigureCount() const { return m_count; }

    template <class Fn>
    void ForEach(Fn fn)
    {
        for (size_t id = 0; id < m_byId.size(); ++id)
            if (m_byId[id])
                fn(static_cast<int32_t>(id), *m_byId[id]);
    }

private:
    std::vector<std::unique_ptr<SNpcFigureParts>> m_byId;
    size_t m_count = 0;
};

// One body effect (row of "bodyef.txt", id = row position).
struct SNpcBodyEffect {
    int32_t pos = 0;                         // `body_ef_pos`, the group slot
    int32_t type = 0;                        // `body_ef_type`
    char resName[kNpcResTextMax + 1] = {};   // `body_ef_resname`
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t offsetZ = 0;
    std::string scriptAdd;                   // `body_ef_script_add`, up to 511 characters
    std::string scriptRmv;                   // `body_ef_script_rmv`
};

// "NpcRes": common effect names, figure part names, figure part lists and
// body effects. Parse reads "common.ini", "figuredesc.txt", the part files
// of every figure of "npcfigures.txt" and "bodyef.txt", in that order, and
// fails at the first of common.ini, figuredesc.txt, npcfigures.txt or
// bodyef.txt that cannot be read, or when "Anicfgs" or "NpcFigure" is not
// loaded. A part file that cannot be read only leaves its part empty.
class SNpcResSet : public SZenkarObject<ILogicCfg> {
public:
    SNpcResSet() = default;

    bool Parse(ILogicCfg* previous) override;
    // Reads "Anicfgs" and "NpcFigure" through the manager.
    bool ParsesAlone() const override { return false; }
    void ReadFile() override {}
    uint32_t GetMemSize() override { return 0; }

    // The same with the two tables it reads given by the caller.
    bool ParseWith(SNpcAniCfgSet* aniCfg, ILogicCfg* figures);

    // Common name `key` (0..23); the empty text otherwise.
    const char* GetCommonName(int32_t key) const;
    // The same by its key in section "Data" ("CommonBloodSound", ...).
    const char* GetCommonName(const char* key) const;
    const std::array<std::string, kNpcFigurePartCount>& GetPartNames() const { return m_partNames; }
    const SNpcFigurePartMap& GetPartMap() const { return m_parts; }
    // Body effect 1..count; null otherwise.
    const SNpcBodyEffect* GetBodyEffect(int32_t id) const;
    int32_t GetBodyEffectCount() const { return static_cast<int32_t>(m_bodyEffects.size()); }

    // Option `option` (n-th, from 1) of a figure's part; null for option 0,
    // a figure without part lists, a part outside 0..23, a part without
    // options or an option past the last.
    static const SNpcFigurePartOption* GetFigurePart(int32_t option, const SNpcFigurePartMap* parts, int32_t figureId,
                                                     int32_t part);

protected:
    ~SNpcResSet() override = default;

private:
    bool ReadCommonNames();
    bool ReadPartNames();
    bool ReadPartLists(SNpcAniCfgSet* aniCfg, ILogicCfg* figures);
    bool ReadBodyEffects();

    std::array<std::string, kNpcCommonNameCount> m_commonNames;
    std::array<std::string, kNpcFigurePartCount> m_partNames;
    SNpcFigurePartMap m_parts;
    std::vector<SNpcBodyEffect> m_bodyEffects;
};

class SNpcResSetCreator : public ILogicCfgCreator {
public:
    ILogicCfg* Create() override;
};

// ---------------------------------------------------------------- declarations

extern SNpcPKRelationCreator gNpcPKRelationCreator;
extern SNpcCfgCreator gNpcCfgCreator;
extern SNpcAniCfgCreator gNpcAniCfgCreator;
extern SNpcFigureSetCreator gNpcFigureSetCreator;
extern SNpcResSetCreator gNpcResSetCreator;
extern SNpcTemplateSetCreator gNpcTemplateSetCreator;

// ---------------------------------------------------------------- lookups

// The version a registered table's reader sees now, with a reference the
// caller releases; null when the name is not registered or not loaded (a
// table that reads another while it loads asks this way).
ILogicCfg* SAcquireRegisteredCfg(const char* name);

// The loaded tables, through the client's reader block (null when absent
// or of another kind).
ILogicCfg* SGetNpcTemplateTable();
ILogicCfg* SGetNpcFigureTable();
SNpcPKRelationSet* SGetNpcPKRelationTable();
ILogicCfg* SGetNpcCfgTable();
SNpcAniCfgSet* SGetNpcAniCfg();
SNpcResSet* SGetNpcResSet();

// Template id 1..rows of "npctemplate.txt"; the empty row otherwise.
SCfgTableRow SGetNpcTemplateRow(int64_t templateId);
// Figure id 1..rows of "npcfigures.txt"; the empty row otherwise.
SCfgTableRow SGetNpcFigureRow(int64_t figureId);
SCfgTableRow SGetNpcFigureRow(ILogicCfg* table, int64_t figureId);
// The n-th (from 0) indexed row of PK mode 0..5; the empty row otherwise.
SCfgTableRow SGetPKRelationRow(int32_t mode, int32_t n);
SCfgTableRow SGetPKRelationRow(SNpcPKRelationSet* table, int32_t mode, int32_t n);

// The figure's `npc_figure_res` when it is plain (SIsPlainResName), for the
// code that turns it into a model or motion file path; the empty text for
// a figure out of range or a name that is not plain.
const char* SGetNpcFigureRes(int64_t figureId);
const char* SGetNpcFigureRes(ILogicCfg* figureTable, int64_t figureId);

// The first figure (row position) whose `npc_figure_res` equals the name
// exactly (case counts); 0 for a null or empty name or no match.
int32_t SFindFigureIdByRes(ILogicCfg* figureTable, const char* name);

// Key of a section of "NpcCfg" by position; -1 when absent.
int32_t SGetNpcCfgInt(int32_t section, int32_t key);

// The figure part lists and the 24 part names of the loaded "NpcRes"; null
// without it.
const SNpcFigurePartMap* SGetNpcFigurePartMap();
const std::array<std::string, kNpcFigurePartCount>* SGetNpcResPartTable();
// Name of figure part 0..23 of the loaded "NpcRes"; the empty text for
// another part or without the table.
const char* SGetNpcResPartName(int32_t part);

// Number of options of a figure's part 0..23; 0 for figure 0, a figure
// without part lists, null lists or a part out of range.
int32_t SGetFigurePartOptionCount(int32_t figureId, const SNpcFigurePartMap* parts, int32_t part);
