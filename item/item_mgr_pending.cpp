// Weak stand-ins for list methods whose owners (the side lists and the
// moves) have not landed on this branch yet: without them nothing that
// links the item list links at all. A real definition replaces each one at
// link time; delete this file once both have landed. They do nothing, and
// the equip check refuses.
#include "item/player_item_list.h"

#define ZK_PENDING __attribute__((weak))

ZK_PENDING void SPlayerItemList::RefreshBuyBack() {}
ZK_PENDING void SPlayerItemList::OnUpgradableAdd(IdMap::iterator) {}
ZK_PENDING void SPlayerItemList::OnUpgradableRmv(IdMap::iterator) {}
ZK_PENDING void SPlayerItemList::OnUpgradableUpdate(IdMap::iterator) {}
ZK_PENDING void SPlayerItemList::OnUpgradeStoneAdd(const SItemKind&) {}
ZK_PENDING void SPlayerItemList::OnUpgradeStoneRmv(const SItemKind&) {}
ZK_PENDING void SPlayerItemList::OnUpgradeStoneUpdate(const SItemKind&) {}
ZK_PENDING void SPlayerItemList::RecalcArmorset() {}
ZK_PENDING bool SPlayerItemList::CanEquipAt(int32_t, int32_t) const { return false; }
