#pragma once
#include <cstdint>
#include <vector>

#include "config/item_read.h"
#include "config/tab_config.h"

class IScriptEnv;

// The star-soul tables of the item data: the query table (the star souls of
// an equipment part with their stones and attributes) and the attribute
// texts. Both load in the first pass, right after the general "starsoul"
// table. The star-soul window searches the query table through
// StarSoulQuery and gets the answer as the script event
// OnItemEvent.OnStarSoulReslut.
//
// The table objects are what the scripts hold: the row arguments of the
// methods the scripts call count from 1 (row r reads data row r - 1), and a
// row or column outside the table reads as "" or -1.

constexpr const char* kStarSoulQueryName = "starsoulquery";
constexpr const char* kStarSoulQueryPath = "./settings/item/starsoulquery.txt";
constexpr const char* kStarSoulAttrName = "starsoulattr";
constexpr const char* kStarSoulAttrPath = "./settings/item/starsoulattr.txt";

// ---------------------------------------------------------------- starsoulquery.txt

constexpr int32_t kStarSoulStoneSlots = 6;
constexpr int32_t kStarSoulAttrSlots = 7;

enum : int32_t {
    kStarSoulConstellationIndex = 0,
    kStarSoulName = 1,          // text
    kStarSoulPart = 2,
    kStarSoulStoneCnt = 3,
    kStarSoulStoneId0 = 4,      // text, "starsoul_stone_id_%d" .. 9
    kStarSoulAttrId0 = 10,      // "starsoul_attr_id_%d" .. 16
    kStarSoulAttrVal0 = 17,     // text, "starsoul_attr_val_%d" .. 23
    kStarSoulQueryColumnCount = 24,
};

// A search of the query table. The attributes match when 0 (any row) or
// when positive and one of the row's seven attribute ids; a negative one
// matches no row. A null or empty stone text matches any row, any other
// text must equal one of the row's six stone texts byte for byte.
struct SStarSoulQuery {
    int32_t part = 0;
    int32_t attrA = 0;
    int32_t attrB = 0;
    const char* stoneA = nullptr;
    const char* stoneB = nullptr;
    const char* stoneC = nullptr;
    int32_t minStones = 0;
    int32_t maxStones = 6;
};

// Its load fails when the file has no data row.
class SStarSoulQueryCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;

    bool Parse(ILogicCfg* previous) override;

    // Cells of star-soul row `row` (from 1).
    const char* GetStarSoulName(int32_t row);
    int32_t GetStarSoulPart(int32_t row);
    int32_t GetStoneCount(int32_t row);
    // Stone 0 to 5; "" for any other stone.
    const char* GetStoneTmpID(int32_t row, int32_t stone);
    // Attribute 0 to 6; 0 (id) or "" (value) for any other attribute.
    int32_t GetAttrID(int32_t row, int32_t attr);
    const char* GetAttrVal(int32_t row, int32_t attr);

    // The star-soul ids (row + 1) of the rows that match, in row order.
    std::vector<int32_t> FindStarSouls(const SStarSoulQuery& query);

    // Runs the search and hands its ids to OnItemEvent.OnStarSoulReslut as
    // one new Lua table {id, id, ...} (empty when no row matches), when the
    // scripts define the function. The defaults are those of the scripts'
    // call.
    void StarSoulQuery(int32_t part, int32_t attrA = 0, int32_t attrB = 0, const char* stoneA = nullptr,
                       const char* stoneB = nullptr, const char* stoneC = nullptr, int32_t minStones = 0,
                       int32_t maxStones = 6);
    // The same into a given environment (none: nothing happens).
    void StarSoulQueryIn(IScriptEnv* env, const SStarSoulQuery& query);

protected:
    ~SStarSoulQueryCfg() override = default;
};
class SStarSoulQueryCfgCreator : public SItemTabCreatorOf<SStarSoulQueryCfg> {
public:
    SStarSoulQueryCfgCreator();
};

// ---------------------------------------------------------------- starsoulattr.txt

enum : int32_t {
    kStarSoulAttrId = 0,
    kStarSoulAttrDesc = 1,      // text
    kStarSoulAttrColumnCount = 2,
};

class SStarSoulAttrMapCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;


    // The text of attribute row `row` (from 1).
    const char* GetStarSoulAttrDesc(int32_t row);

protected:
    ~SStarSoulAttrMapCfg() override = default;
};
class SStarSoulAttrMapCfgCreator : public SItemTabCreatorOf<SStarSoulAttrMapCfg> {
public:
    SStarSoulAttrMapCfgCreator();
};

// ---------------------------------------------------------------- script environment

// Where StarSoulQuery finds the script environment: the client wires the
// core's; without a source (or when it answers none) the query raises
// nothing.
using SCfgScriptEnvSource = IScriptEnv* (*)();
void SSetStarSoulScriptEnvSource(SCfgScriptEnvSource source);
SCfgScriptEnvSource SGetStarSoulScriptEnvSource();

// ---------------------------------------------------------------- declarations

extern SStarSoulQueryCfgCreator gStarSoulQueryCfgCreator;
extern SStarSoulAttrMapCfgCreator gStarSoulAttrMapCfgCreator;
