#pragma once
#include <cstdint>
#include <set>
#include <vector>

#include "base/fixed_math.h"
#include "config/cfg_family.h"
#include "config/string_tables.h"

// The tables that describe maps.
//
// Registered names (all at stage 0) and their declarations:
//   "MapTemplate"     gMapTemplateSetCreator
//   "InstanceChoice"  gInstanceChoiceCreator
//   "InstanceClean"   gInstanceCleanCreator
//   "MSpawn_%d"       gMapSpawnCfgCreators[n - 1], n = 1..512 (kMapSpawnFamily)
//   "MArea_%d"        gMapAreaCfgCreators[n - 1]   (kMapAreaFamily)
//   "MReve_%d"        gMapReviveCfgCreators[n - 1] (kMapReviveFamily)
//   "MTrap_%d"        gMapTrapCfgCreators[n - 1]   (kMapTrapFamily)
//   "instrwd%d"       gInstRwdCreators[n - 1], n = 1..64 (kInstRwdFamily)
//   "PathSet"         gMapPathSetCreator
// Declared but never registered: gInsRankCfgCreator
// ("./settings/map/instrwd/rank.txt").
//
// The map group of the start-up registers "InstanceChoice", "InstanceClean",
// then the spawn, area, revive, trap and instance reward families (each by
// its description over its array of declarations), then "PathSet". The row of map id n in the template table is
// row n - 1; per-map tables exist only for maps with a file.

constexpr int32_t kMapCfgCount = 512;     // map ids 1..512 have per-map tables
constexpr int32_t kInstRwdCount = 64;
constexpr int32_t kInstChoiceSubMaps = 15;
constexpr int32_t kInstChoiceMapIds = 512;  // records of the instance-choice index

constexpr const char* kMapTemplateName = "MapTemplate";
constexpr const char* kMapTemplatePath = "./settings/map/maptemplate.txt";
constexpr const char* kInstanceChoiceName = "InstanceChoice";
constexpr const char* kInstanceChoicePath = "./settings/map/instancechoice.txt";
constexpr const char* kInstanceCleanName = "InstanceClean";
constexpr const char* kInstanceCleanPath = "./settings/map/instanceclean.txt";
constexpr const char* kMapPathSetName = "PathSet";
constexpr const char* kMapPathSetPath = "./settings/map/pathset.txt";
constexpr const char* kInsRankPath = "./settings/map/instrwd/rank.txt";

// The per-map families and the instance rewards, in the form the family
// registration and the reader block take.
extern const SCfgFamilyDesc kMapSpawnFamily;   // bundle slot 4
extern const SCfgFamilyDesc kMapAreaFamily;    // pack manager, both modes
extern const SCfgFamilyDesc kMapReviveFamily;  // bundle slot 3
extern const SCfgFamilyDesc kMapTrapFamily;    // bundle slot 5
extern const SCfgFamilyDesc kInstRwdFamily;    // up to the first missing file

// Column numbers of the map template table that the map code reads.
enum : int32_t {
    kMapTplId = 0,
    kMapTplName = 1,
    kMapTplResName = 2,
    kMapTplLoadResName = 3,
    kMapTplDesc = 4,
    kMapTplWidth = 5,
    kMapTplHight = 6,
    kMapTplCate = 7,
    kMapTplType = 8,
    kMapTplIsInstance = 9,
    kMapTplTabmapScale = 55,
    kMapTplTabmapOffsetX = 58,
    kMapTplTabmapOffsetY = 59,
    kMapTplMinimapScale = 62,
    kMapTplOffsetX = 67,
    kMapTplOffsetY = 68,
    kMapTplMonsterMusic = 69,
    kMapTplBossMusic = 70,
    kMapTplCampRpStyle = 73,
    kMapTplFlags = 74,
    kMapTplSkillLimitCate0 = 76,  // .. 80
    kMapTplItemLimitCate0 = 81,   // .. 85
    kMapTplSwapMusic = 86,
    kMapTplBarrierStyle = 87,
    kMapTplLvBalanceMethod = 88,
    kMapTplLvBalanceParam0 = 89,  // .. 116
    kMapTplParentId = 117,
    kMapTplRecLvMin = 126,
    kMapTplRecLvMax = 127,
    kMapTplRwdCoinLv0 = 131,      // .. 133
    kMapTplTabPoint0 = 152,       // x, y, desc per point 0..7
    kMapTplSceneEf = 176,
    kMapTplSceneEfLv0 = 177,      // .. 179
    kMapTplUserReviveDetail = 192,
    kMapTplInstanceCleanRule = 194,
    kMapTplReviveLocalCostIb = 195,
    kMapTplReviveRemoteCostIb = 196,
    kMapTplColumnCount = 197,
};

// Columns of the instance-choice table: five group columns, then fourteen
// per sub-map k starting at kInstChoiceSubMap0 + 14 k.
enum : int32_t {
    kInstChoiceGroupId = 0,
    kInstChoiceGroupName = 1,
    kInstChoiceGroupDesc = 2,
    kInstChoiceGroupImage = 3,
    kInstChoiceGroupMapCount = 4,
    kInstChoiceSubMap0 = 5,
    kInstChoiceSubMapStride = 14,
    // offsets within a sub-map
    kInstChoiceMapId = 0,
    kInstChoicePosX = 1,
    kInstChoicePosY = 2,
    kInstChoiceFlag = 3,
    kInstChoiceEnterPos = 4,
    kInstChoiceDesc = 5,
    kInstChoiceBossImage = 6,
    kInstChoiceBossMiniDisable = 7,
    kInstChoiceBossMiniEnable = 8,
    kInstChoicePage = 9,
    kInstChoiceLvMask = 10,
    kInstChoiceCondMapId = 11,
    kInstChoiceCondLv = 12,
    kInstChoiceCondPriority = 13,
    kInstChoiceColumnCount = 215,
};

// Columns of the spawn table.
enum : int32_t {
    kSpawnId = 0,
    kSpawnObjType = 1,
    kSpawnObjId = 2,
    kSpawnLv = 3,
    kSpawnX = 4,
    kSpawnY = 5,
    kSpawnZ = 6,
    kSpawnDir = 7,
    kSpawnRol = 8,
    kSpawnPitch = 9,
    kSpawnRange = 10,
    kSpawnCount = 11,
    kSpawnInstLvLimit = 12,
    kSpawnInstLvLimitMax = 13,
    kSpawnLvOffset = 14,
    kSpawnName = 15,
    kSpawnInitDisable = 16,
    kSpawnAutoReborn = 17,
    kSpawnMovieStay = 18,
    kSpawnCamp = 19,
    kSpawnMovieRoleName = 20,
    kSpawnMovieX = 21,
    kSpawnFlag = 27,
    kSpawnStyle = 28,
    kSpawnColumnCount = 29,
};

// Columns of the area table.
enum : int32_t {
    kAreaType = 0,
    kAreaLeft = 1,
    kAreaTop = 2,
    kAreaWidth = 3,
    kAreaHight = 4,
};

// Columns of the revive table.
enum : int32_t {
    kReviveId = 0,
    kReviveX = 1,
    kReviveY = 2,
    kReviveZ = 3,
    kReviveRol = 4,
    kRevivePitch = 5,
    kReviveYaw = 6,
    kReviveName = 7,
};

// Columns of the trap table.
enum : int32_t {
    kTrapId = 0,
    kTrapShape = 1,  // 0: a sphere of kTrapRange, otherwise a box
    kTrapX = 2,
    kTrapY = 3,
    kTrapZ = 4,
    kTrapDir = 5,
    kTrapPitch = 6,
    kTrapRol = 7,
    kTrapRange = 8,
    kTrapName = 9,
    kTrapMapId = 10,
    kTrapToReviveId = 11,
    kTrapEnterStatusId = 12,
    kTrapLeaveStatusId = 13,
    kTrapInsChoiceId = 14,
    kTrapMovieId = 15,
    kTrapTeamWait = 16,
    kTrapHalfX = 17,
    kTrapHalfY = 18,
    kTrapHalfZ = 19,
    kTrapStyle = 20,
};

// A map position: five signed 32-bit values.
struct SMapPos {
    int32_t mapId = 0;
    int32_t aux = 0;  // auxiliary word, never changed by the parse
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

// True when x, y and z are all 0 or more.
bool SIsValidPos(const SPoint3& pos);
// Reads "map id,x,y,z" into the record (the auxiliary word stays). True only
// when four numbers were read (SParseNumberList: text after the fourth
// number is not looked at; a value beyond 32 bits is no number).
bool SParseMapPos(const char* text, SMapPos* out);

// ---------------------------------------------------------------- map templates

class SMapTemplateSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SMapTemplateSet() override = default;
};
class SMapTemplateSetCreator : public STabCreatorOf<SMapTemplateSet> {
public:
    SMapTemplateSetCreator();
};

// The template row of a map id; empty when the id has no row.
SCfgRow SGetMapTemplateRow(ILogicCfg* table, int32_t mapId);
// The parent map of a map: map_parent_id, or the map id itself when that is
// 0; -1 when the map has no row or the table lacks an integer column 117.
int32_t SGetParentMapId(ILogicCfg* table, int32_t mapId);

// ---------------------------------------------------------------- instance choice

// What the instance-choice index keeps for one map id.
struct SInstChoiceDependant {
    int32_t mapId = 0;
    int32_t lowestLevel = 0;
    int32_t condLevel = 0;
};
struct SInstChoiceMapInfo {
    int32_t condMapId = 0;
    int32_t condLevel = 0;
    int32_t lowestLevel = 0;  // lowest instance level enabled by the mask
    int32_t groupRow = 0;     // 1-based; 0: in no group
    int32_t subMapIndex = 0;
    std::vector<SInstChoiceDependant> dependants;  // maps that name this one as condition
};

class SInstanceChoice : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    // The plain parse, then the per-map index.
    bool Parse(ILogicCfg* previous) override;

    // Rebuilds the index from the loaded rows. Sub-maps whose map id is
    // outside 1..511 have no record and are left out of the set (the row
    // goes on with its next sub-map); a condition map outside 1..511 is kept
    // in the sub-map's record but gets no dependant.
    void BuildIndex();

    // The record of a map id; null outside 0..511.
    const SInstChoiceMapInfo* GetMapInfo(int32_t mapId) const;
    // Every map id named in a group, ascending.
    const std::set<int32_t>& GetInstanceMaps() const { return m_maps; }

protected:
    ~SInstanceChoice() override = default;

private:
    SInstChoiceMapInfo m_info[kInstChoiceMapIds];
    std::set<int32_t> m_maps;
};
class SInstanceChoiceCreator : public STabCreatorOf<SInstanceChoice> {
public:
    SInstanceChoiceCreator();
};

// The instance-choice table behind a version (null for anything else).
SInstanceChoice* SAsInstanceChoice(ILogicCfg* table);
SCfgRow SGetInstanceChoiceRow(ILogicCfg* table, int32_t groupId);

// ---------------------------------------------------------------- instance clean

class SInstanceCleanCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SInstanceCleanCfg() override = default;
};
class SInstanceCleanCreator : public STabCreatorOf<SInstanceCleanCfg> {
public:
    SInstanceCleanCreator();
};

SCfgRow SGetInstanceCleanRow(ILogicCfg* table, int32_t ruleId);

// ---------------------------------------------------------------- spawn, revive, trap

// The spawn table. In bundle mode its text is a copy of the entry in bundle
// slot 4. After the plain parse every row needs map_spawn_objid >= 1,
// map_spawn_lvoffset >= 0 and map_spawn_range >= 0.
class SMapSpawnCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    void ReadFile() override;
    bool Parse(ILogicCfg* previous) override;

    // Row accessors shared by the spawn, revive and trap tables. Rows are
    // 1-based: the integer of row n is 0 when n is below 1 or above the row
    // count; the text is null then.
    static int32_t GetInt(ILogicCfg* table, int32_t n, int32_t column);
    static const char* GetString(ILogicCfg* table, int32_t n, int32_t column);
    // The 1-based row whose map_spawn_name equals `name` byte for byte; 0 for
    // a null or empty name or when no row matches.
    static int32_t FindRowByName(ILogicCfg* table, const char* name);

protected:
    ~SMapSpawnCfg() override = default;
};
class SMapSpawnCfgCreator : public STabCreatorOf<SMapSpawnCfg> {
public:
    SMapSpawnCfgCreator();
};

// The revive table (text from bundle slot 3 in bundle mode).
class SMapReviveCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    void ReadFile() override;

    // x, y and z of revive point n (1-based); false when n is out of range.
    static bool GetPosition(ILogicCfg* table, int32_t n, SPoint3* out);

protected:
    ~SMapReviveCfg() override = default;
};
class SMapReviveCfgCreator : public STabCreatorOf<SMapReviveCfg> {
public:
    SMapReviveCfgCreator();
};

// The trap table (text from bundle slot 5 in bundle mode). After the plain
// parse every sphere row (shape 0) needs an integer range column with a
// value of 0 or more; box rows always have an extent.
class SMapTrapCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    void ReadFile() override;
    bool Parse(ILogicCfg* previous) override;

    // The extent of a row (0-based): the range of a sphere, the integer
    // square root of the sum of the squared half sizes of a box (summed
    // without overflow, at most 2,147,483,647). -1 for a sphere without a
    // usable range or a row out of range.
    static int64_t RowExtent(ILogicCfg* table, int32_t row);

protected:
    ~SMapTrapCfg() override = default;
};
class SMapTrapCfgCreator : public STabCreatorOf<SMapTrapCfg> {
public:
    SMapTrapCfgCreator();
};

// ---------------------------------------------------------------- areas

class SMapAreaCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    // map_area_type of the first row whose rectangle holds the position
    // (edges included); 0 when x, y or z is negative or no row holds it.
    static int32_t FindArea(ILogicCfg* table, const SPoint3& pos);

protected:
    ~SMapAreaCfg() override = default;
};
class SMapAreaCfgCreator : public STabCreatorOf<SMapAreaCfg> {
public:
    SMapAreaCfgCreator();
};

// ---------------------------------------------------------------- rewards, paths

class SInstRwdCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SInstRwdCfg() override = default;
};
class SInstRwdCreator : public STabCreatorOf<SInstRwdCfg> {
public:
    SInstRwdCreator();
};

class SMapPathSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SMapPathSet() override = default;
};
class SMapPathSetCreator : public STabCreatorOf<SMapPathSet> {
public:
    SMapPathSetCreator();
};

class SInsRankCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SInsRankCfg() override = default;
};
class SInsRankCfgCreator : public STabCreatorOf<SInsRankCfg> {
public:
    SInsRankCfgCreator();
};

// ---------------------------------------------------------------- registration and readers

// The per-map readers of the client core: map id n at index n - 1.
struct SMapCfgReaders {
    ILogicCfgReader* area[kMapCfgCount] = {};
    ILogicCfgReader* revive[kMapCfgCount] = {};
    ILogicCfgReader* spawn[kMapCfgCount] = {};
    ILogicCfgReader* trap[kMapCfgCount] = {};
    ILogicCfgReader* instRwd[kInstRwdCount] = {};

    // Takes the area, revive, spawn and trap readers (in that order) and
    // enters them into the name map.
    void FetchMaps(ILogicCfgMgr* mgr, SCfgReaderMap* nameMap);
    // Takes the instance reward readers.
    void FetchInstRwds(ILogicCfgMgr* mgr, SCfgReaderMap* nameMap);
};

// The current per-map table of a map id; null when the id is outside
// 1..512 or the map has no such table.
ILogicCfg* SGetMapSpawnTable(const SMapCfgReaders& readers, int32_t mapId);
ILogicCfg* SGetMapReviveTable(const SMapCfgReaders& readers, int32_t mapId);
ILogicCfg* SGetMapAreaTable(const SMapCfgReaders& readers, int32_t mapId);
ILogicCfg* SGetMapTrapTable(const SMapCfgReaders& readers, int32_t mapId);
// The instance reward table n (1..64); null otherwise.
ILogicCfg* SGetInstRwdTable(const SMapCfgReaders& readers, int32_t n);

// ---------------------------------------------------------------- declarations

extern SMapTemplateSetCreator gMapTemplateSetCreator;
extern SInstanceChoiceCreator gInstanceChoiceCreator;
extern SInstanceCleanCreator gInstanceCleanCreator;
extern SMapSpawnCfgCreator gMapSpawnCfgCreators[kMapCfgCount];
extern SMapAreaCfgCreator gMapAreaCfgCreators[kMapCfgCount];
extern SMapReviveCfgCreator gMapReviveCfgCreators[kMapCfgCount];
extern SMapTrapCfgCreator gMapTrapCfgCreators[kMapCfgCount];
extern SInstRwdCreator gInstRwdCreators[kInstRwdCount];
extern SMapPathSetCreator gMapPathSetCreator;
extern SInsRankCfgCreator gInsRankCfgCreator;
