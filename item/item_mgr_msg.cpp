// The item module's message handlers.
#include "item/item_mgr.h"

// Each handler here ignores both the buffer and its length and returns 0, so no item message of
// these kinds is read or changes any state.
int SItemMgr::OnItemAdd(const uint8_t*, uint32_t) { return 0; }
int SItemMgr::OnItemField(const uint8_t*, uint32_t) { return 0; }
int SItemMgr::OnItemDelete(const uint8_t*, uint32_t) { return 0; }
int SItemMgr::OnClearPlace(const uint8_t*, uint32_t) { return 0; }
int SItemMgr::OnItemMove(const uint8_t*, uint32_t) { return 0; }
int SItemMgr::OnResetAttr(const uint8_t*, uint32_t) { return 0; }
int SItemMgr::OnReplaceAttr(const uint8_t*, uint32_t) { return 0; }
// Money and bound money messages likewise leave the player item list untouched; its amounts change
// only through SetMoney, SetBindMoney and the per-box setters.
int SItemMgr::OnMoney(const uint8_t*, uint32_t) { return 0; }
int SItemMgr::OnBindMoney(const uint8_t*, uint32_t) { return 0; }
int SItemMgr::OnItemView(const uint8_t*, uint32_t) { return 0; }
int SItemMgr::OnEquipView(const uint8_t*, uint32_t) { return 0; }
int SItemMgr::OnItemSlots(const uint8_t*, uint32_t) { return 0; }
int SItemMgr::OnShopOpen(const uint8_t*, uint32_t) { return 0; }
int SItemMgr::OnShopRow(const uint8_t*, uint32_t) { return 0; }
int SItemMgr::OnSuits(const uint8_t*, uint32_t) { return 0; }
int SItemMgr::OnSecretItems(const uint8_t*, uint32_t) { return 0; }
int SItemMgr::OnCoolDown(const uint8_t*, uint32_t) { return 0; }
