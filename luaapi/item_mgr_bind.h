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
class SItem;
class SItemMgr;
struct SArmorsetQueryer;
class SWelfareHouse;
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

// ---- SItemMgr
// The module's armour-set view filled with set `set`, as the object the
// armour-set bindings take; null when the set is not a row of the table.
SArmorsetQueryer* GetDescArmorset(SItemMgr* mgr, int32_t set);
// Text `index` (0 to 3) of membership card row `row`; "" for a negative
// row or another index. The module takes the two the other way round.
const char* GetMembershipCardFuncDesc(SItemMgr* mgr, int32_t row, int32_t index);

// ---- SWelfareHouse
// Null for a negative index or row (the module reads them unsigned).
SItem* GetModelItemByIdx(SWelfareHouse* house, int32_t index);
SItem* GetItemByRowIdx(SWelfareHouse* house, int32_t row);
// The third argument is accepted and not used.
void ChgAutoSyncAttr(SWelfareHouse* house, int32_t which, int32_t value, int32_t x);

}  // namespace zk_luaitemmgr
