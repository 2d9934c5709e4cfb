#pragma once
// The item list, the shop, the trade and the item viewer as the scripts see
// them: the calls whose binding adds something to the logic's own method
// (arguments in another order, rows filled in, numbers the scripts pass but
// nothing reads, a refusal told to the scripts, figures that never wrap).
// Each takes the object first, never null (the binding checks self first),
// and carries the Lua name so that a binding's messages name the function
// the script called; the package sees them through a using-directive.
#include <cstdint>

class SItem;
class SPlayerItemList;
class SPlayerBuySell;
class SPlayerTrade;
class SPlayerItemViewer;
struct SArmorSetState;
struct SSellItemInfo;

namespace zk_luabox {

// ---- SPlayerItemList: use and moves. A box is one row of slots, so every
// slot goes to the item module with row 0.
void ReqUseItem(SPlayerItemList* list, uint32_t id, uint32_t target, int32_t value);
// A split of `count` between two boxes when 1 <= count < the stack count,
// else a move of the whole slot.
void ReqMoveItem(SPlayerItemList* list, int32_t place, int32_t position, int32_t targetPlace,
                 int32_t targetPosition, int32_t count);
void ReqAutoMoveItem(SPlayerItemList* list, int32_t place, int32_t position, int32_t targetPlace, double spare);
int32_t ReqMoveMoney(SPlayerItemList* list, int32_t place, int32_t targetPlace, int32_t amount);
int32_t ReqMoveBindMoney(SPlayerItemList* list, int32_t place, int32_t targetPlace, int32_t amount);
void ReqArrange(SPlayerItemList* list, int32_t place, uint32_t ascending);

// ---- SPlayerItemList: lookups. The level is checked by the binding but
// the bag is counted by the other three keys.
int32_t CountItemInBox(SPlayerItemList* list, int32_t general, int32_t detail, int32_t particular, double level);
int32_t CountItemIBBuyItemInBox(SPlayerItemList* list, int32_t general, int32_t detail, int32_t particular,
                                double level);
// The colour goes first to the item module; the walk restarts the list's
// one cursor.
SItem* FindColorInItemBox(SPlayerItemList* list, int32_t general, int32_t detail, int32_t particular,
                          int32_t level, int32_t colour, uint32_t skipLocked, uint32_t atLeast);
const SArmorSetState* FindArmorSetState(SPlayerItemList* list, uint32_t id);

// ---- SPlayerItemList: calls kept for old scripts; they read their
// numbers and do nothing.
void ReqActiveStone(SPlayerItemList* list, double value);
void RequireFeed(SPlayerItemList* list, double a, double b);
void ReqUprade(SPlayerItemList* list, double a, double b, double c, double d);
void AcceptFeed(SPlayerItemList* list, double value);
void ReqRenew(SPlayerItemList* list, double a, double b);
void OnEquipChanged(SPlayerItemList* list, double ignored);

// ---- SPlayerItemList: upgrade, inlay and attributes
void StoneFeedResult(SPlayerItemList* list, uint32_t id, double a, double b, double c, double d, int32_t value);
int32_t GetUpgradeOnceTime(SPlayerItemList* list);
int32_t GetUpgradeMaxCDTime(SPlayerItemList* list);
// The item's kept reset or replacement attributes, chosen; nothing for an
// id the list does not hold.
void ProcessResetBaseAttr(SPlayerItemList* list, uint32_t id, int32_t choice);
void ProcessReplaceBaseAttr(SPlayerItemList* list, uint32_t id, int32_t choice);
void ProcRepackagedItem(SPlayerItemList* list, uint32_t id, const char* content);
// A refusal is told to the scripts as OnItemEvent "OnInlayErrorCode". These,
// the inheritance and the chisel search leave the list's cursor at the start.
void ReqCreateSlot(SPlayerItemList* list, uint32_t id);
void ReqInlay(SPlayerItemList* list, uint32_t id, uint32_t stoneId, int32_t slot);
void ReqDistilInlay(SPlayerItemList* list, uint32_t id, int32_t slot);
int32_t ChkInherit(SPlayerItemList* list, uint32_t sourceId, uint32_t targetId, int32_t mode);
void ReqInherit(SPlayerItemList* list, uint32_t sourceId, uint32_t targetId, int32_t mode);
SItem* GetCrtSlotChiselByEquip(SPlayerItemList* list, uint32_t id);

// ---- SPlayerItemList: fixed figures and table cells
int32_t GetReclaimTotalNum(SPlayerItemList* list);
int32_t GetTreasureAreaTypeCnt(SPlayerItemList* list);
int32_t GetTreasureCost(SPlayerItemList* list, int32_t area, int32_t kind);
int32_t GetTreasureTimesCnt(SPlayerItemList* list, int32_t area, int32_t kind);
int32_t GetTreasureAreaLvLimit(SPlayerItemList* list, int32_t area, int32_t bound);
int32_t GetCostRewardTypeMaxCnt(SPlayerItemList* list, double ignored);
int32_t GetCostRewardItemMaxNum(SPlayerItemList* list, double a, double b);

// ---- SPlayerBuySell
// The shop's entry for a 0-based index; null outside the goods.
SSellItemInfo* GetSaleInfoByIdx(SPlayerBuySell* shop, int32_t index);

// ---- SPlayerItemViewer: an id above 0 as a signed value; null otherwise.
const SArmorSetState* GetArmorsetState(SPlayerItemViewer* viewer, uint32_t id);

}  // namespace zk_luabox
