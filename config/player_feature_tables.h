#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "config/cfg_family.h"
#include "config/ini_config.h"
#include "config/string_tables.h"

// Tables behind the player's feature objects.
//
// Registered names and their declarations:
//   "constellcfg"      stage 1  gConstellCfgCreator (INI)
//   "constellation"    stage 1  gConstellationSetCreator
//   "constellbuff"     stage 1  gConstellBuffSetCreator
//   "constellstar"     stage 1  gConstellStarSetCreator
//   "houselv"          stage 0  gPlayerHouseLvCreator
//   "MarrageCfg"       stage 0  gMarriageCfgCreator (INI)
//   "CoolDownCfg"      stage 1  gCoolDownCreator
//   "FuncSwitch"       stage 1  gFuncSwitchCfgCreator
//   "lifeskillsource"  stage 0  gLifeResSetCreator
//   "ChatFace"         stage 0  gChatImageSetCreator
// Declared but never registered: gPlantSetCreator ("./settings/player/plant.txt").

constexpr int32_t kConstellCount = 12;
constexpr int32_t kHouseParts = 4;     // 0 house, 1 plant land, 2 output, 3 plant
constexpr size_t kHousePlantLimitBytes = 34;
constexpr int32_t kHouseCostNone = 2147483647;

enum : int32_t {
    kConstellName = 1,
    kConstellSpeedMatchWeight0 = 6,  // .. 17
    kConstellBuffWeight = 1,
    kConstellStarId = 0,
    kConstellStarType = 2,
    kConstellStarOrderId = 3,
};

// ---------------------------------------------------------------- constellations

class SConstellCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
protected:
    ~SConstellCfg() override = default;
};
class SConstellCfgCreator : public SIniCreatorOf<SConstellCfg> {
public:
    SConstellCfgCreator();
};

// Keeps, for rows 0..11, the sum of the positive speed-match weights.
class SConstellationSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    bool Parse(ILogicCfg* previous) override;
    // The total of constellation row 0..11; 0 otherwise.
    int32_t GetWeightTotal(int32_t row) const;

protected:
    ~SConstellationSet() override = default;

private:
    int32_t m_totals[kConstellCount] = {};
};
class SConstellationSetCreator : public STabCreatorOf<SConstellationSet> {
public:
    SConstellationSetCreator();
};

// Keeps the sum of the positive buff weights.
class SConstellBuffSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    bool Parse(ILogicCfg* previous) override;
    int32_t GetWeightTotal() const { return m_nTotal; }

protected:
    ~SConstellBuffSet() override = default;

private:
    int32_t m_nTotal = 0;
};
class SConstellBuffSetCreator : public STabCreatorOf<SConstellBuffSet> {
public:
    SConstellBuffSetCreator();
};

struct SConstellStarEntry {
    int32_t starId = 0;
    int32_t orderId = 0;
};

// Keeps one list of {star id, order id} per star type 0..11, sorted by
// order id (rows of another type are in no list).
class SConstellStarSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    bool Parse(ILogicCfg* previous) override;
    // The star id of entry `index` of a type's list; 0 when the type is
    // outside 0..11 or the index outside the list.
    int32_t GetStarOfType(int32_t type, int32_t index) const;
    // The list of a type; empty for a type outside 0..11.
    const std::vector<SConstellStarEntry>& GetStarsOfType(int32_t type) const;

protected:
    ~SConstellStarSet() override = default;

private:
    std::vector<SConstellStarEntry> m_lists[kConstellCount];
};
class SConstellStarSetCreator : public STabCreatorOf<SConstellStarSet> {
public:
    SConstellStarSetCreator();
};

// Row id - 1 of the star table; empty out of range.
SCfgRow SGetConstellStarRow(int32_t starId, ILogicCfg* table);

// ---------------------------------------------------------------- house levels

// Keeps the limits of the four upgradable parts: the first row flagged for
// a part (an empty flag cell reads -1 and counts as set) gives its limit and
// its marker (that row's level, 0 when no row is flagged).
class SPlayerHouseLv : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

    bool Parse(ILogicCfg* previous) override;

    int32_t GetHouseLimitLevel() const { return m_nHouseLimit; }
    int32_t GetPlantLandLimit() const { return m_nPlantLandLimit; }
    int32_t GetOutputLimit() const { return m_nOutputLimit; }
    // At most 34 bytes of the flagged row's "house_lv_cur_plant".
    const std::string& GetPlantLimit() const { return m_plantLimit; }
    // The marker of part 0..3; 0 for another part.
    int32_t GetLimitMarker(int32_t part) const;

    // The cost column of a part at a level (row level - 1): 2,147,483,647
    // when the level has no row or the part is not 0..3.
    static int32_t GetUpLvCost(ILogicCfg* table, int32_t level, int32_t part);
    // The house level a part's upgrade at this level needs (part 0: the
    // level itself); 2,147,483,647 when out of range.
    static int32_t GetUpLvNeedHouseLv(ILogicCfg* table, int32_t level, int32_t part);

protected:
    ~SPlayerHouseLv() override = default;

private:
    int32_t m_nHouseLimit = 0;
    int32_t m_nPlantLandLimit = 0;
    int32_t m_nOutputLimit = 0;
    std::string m_plantLimit;
    int32_t m_markers[kHouseParts] = {};
};
class SPlayerHouseLvCreator : public STabCreatorOf<SPlayerHouseLv> {
public:
    SPlayerHouseLvCreator();
};

// ---------------------------------------------------------------- other tables

class SMarriageCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
protected:
    ~SMarriageCfg() override = default;
};
class SMarriageCfgCreator : public SIniCreatorOf<SMarriageCfg> {
public:
    SMarriageCfgCreator();
};

class SCoolDownCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SCoolDownCfg() override = default;
};
class SCoolDownCreator : public STabCreatorOf<SCoolDownCfg> {
public:
    SCoolDownCreator();
};

// Row id - 1 of the cool-down table; empty out of range.
SCfgRow SGetCoolDownRow(int32_t id, ILogicCfg* table);

class SFuncSwitchCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SFuncSwitchCfg() override = default;
};
class SFuncSwitchCfgCreator : public STabCreatorOf<SFuncSwitchCfg> {
public:
    SFuncSwitchCfgCreator();
};

class SLifeResSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SLifeResSet() override = default;
};
class SLifeResSetCreator : public STabCreatorOf<SLifeResSet> {
public:
    SLifeResSetCreator();
};

class SChatImageSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SChatImageSet() override = default;
};
class SChatImageSetCreator : public STabCreatorOf<SChatImageSet> {
public:
    SChatImageSetCreator();
};

class SPlantSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SPlantSet() override = default;
};
class SPlantSetCreator : public STabCreatorOf<SPlantSet> {
public:
    SPlantSetCreator();
};

extern SConstellCfgCreator gConstellCfgCreator;
extern SConstellationSetCreator gConstellationSetCreator;
extern SConstellBuffSetCreator gConstellBuffSetCreator;
extern SConstellStarSetCreator gConstellStarSetCreator;
extern SPlayerHouseLvCreator gPlayerHouseLvCreator;
extern SMarriageCfgCreator gMarriageCfgCreator;
extern SCoolDownCreator gCoolDownCreator;
extern SFuncSwitchCfgCreator gFuncSwitchCfgCreator;
extern SLifeResSetCreator gLifeResSetCreator;
extern SChatImageSetCreator gChatImageSetCreator;
extern SPlantSetCreator gPlantSetCreator;
