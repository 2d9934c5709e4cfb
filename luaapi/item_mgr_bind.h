#pragma once
// The item module, the welfare house and the star-soul tables as the
// scripts see them: the calls whose binding adds something to the logic's
// own method (a row counted from 1, a range check before an array, a
// request that goes out only when its test passes). Each takes the object
// first, never null (the binding checks self first), and carries the Lua
// name so that the binding's messages name the function the script called;
// the package sees them through a using-directive.
#include <cstdint>

class SEquipAttrDescCfg;
class SStarSoulAttrMapCfg;
class SStarSoulCfg;
class SStarSoulQueryCfg;

namespace zk_luaitemmgr {

// ---- the global getters: the current table of each name, null when there
// is none or it is a table of another class
SStarSoulCfg* SGetStarSoulCfg();
SStarSoulQueryCfg* SGetStarSoulQueryCfg();
SStarSoulAttrMapCfg* SGetStarSoulAttrMapCfg();
SEquipAttrDescCfg* SGetEquipAttrDescCfg();

// ---- SStarSoulCfg: text columns 1 and 2 of row `row` (from 1); "" for a
// row outside the table.
const char* GetStarSoulStr(SStarSoulCfg* table, int32_t row);
const char* GetStarSoulId(SStarSoulCfg* table, int32_t row);

}  // namespace zk_luaitemmgr
