/*
 * Gives the scripts star-soul and equipment-description tables, the item module's armour-set view
 * and membership card texts, and the welfare house's items. Each table getter takes the current
 * configuration of one name and keeps it only if it has the expected class. The other calls turn
 * script arguments into the form the logic takes: 1-based rows to data rows, a swapped argument
 * order, and negative indices refused before the unsigned call.
 */
#include "luaapi/item_mgr_bind.h"

#include "config/activity_tables.h"
#include "config/item_improve_tables.h"
#include "config/item_starsoul_tables.h"
#include "config/tab_config.h"
#include "item/item_mgr.h"
#include "item/welfare_house.h"
#include "luaapi/client_all_bind.h"
#include "luaapi/item_bind.h"

namespace {

enum : int32_t {
    kStarSoulStrColumn = 1,
    kStarSoulIdColumn = 2,
};

// The data row of a script's row argument (from 1); -1, which reads as
// absent, for row 0 and below.
int32_t DataRow(int32_t row) { return row >= 1 ? row - 1 : -1; }

template <class T>
T* Current(const char* name)
{
    // dynamic_cast gives null both when no configuration has this name and when the one found is
    // of another class.
    return dynamic_cast<T*>(zk_luaapi::CurrentCfg(name));
}

}  // namespace

namespace zk_luaitemmgr {

SStarSoulCfg* SGetStarSoulCfg() { return Current<SStarSoulCfg>("starsoul"); }
SStarSoulQueryCfg* SGetStarSoulQueryCfg() { return Current<SStarSoulQueryCfg>(kStarSoulQueryName); }
SStarSoulAttrMapCfg* SGetStarSoulAttrMapCfg() { return Current<SStarSoulAttrMapCfg>(kStarSoulAttrName); }
SEquipAttrDescCfg* SGetEquipAttrDescCfg() { return Current<SEquipAttrDescCfg>("EquipAttrDescCfg"); }

const char* GetStarSoulStr(SStarSoulCfg* table, int32_t row)
{
    // Script row 1 reads data row 0, and script row 0 passes -1.
    return SCfgGetStr(kStarSoulStrColumn, table, DataRow(row));
}

const char* GetStarSoulId(SStarSoulCfg* table, int32_t row)
{
    return SCfgGetStr(kStarSoulIdColumn, table, DataRow(row));
}

SArmorsetQueryer* GetDescArmorset(SItemMgr* mgr, int32_t set)
{
    // The armour-set bindings take the view under the queryer's name, as
    // every armour-set view reaches the scripts.
    return zk_luaitem::AsQueryer(mgr->GetDescArmorset(set));
}

const char* GetMembershipCardFuncDesc(SItemMgr* mgr, int32_t row, int32_t index)
{
    // The module takes the index first and the row second, the reverse of the script order.
    return mgr->GetMembershipCardFuncDesc(index, row);
}

SItem* GetModelItemByIdx(SWelfareHouse* house, int32_t index)
{
    // A negative index is refused here because the unsigned cast would turn -1 into 4294967295.
    return index < 0 ? nullptr : house->GetModelItemByIdx(static_cast<uint32_t>(index));
}

SItem* GetItemByRowIdx(SWelfareHouse* house, int32_t row)
{
    return row < 0 ? nullptr : house->GetItemByRowIdx(static_cast<uint32_t>(row));
}

// The third script argument is dropped.
void ChgAutoSyncAttr(SWelfareHouse* house, int32_t which, int32_t value, int32_t)
{
    house->ChgAutoSyncAttr(which, value);
}

}  // namespace zk_luaitemmgr
