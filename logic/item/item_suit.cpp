// Saved suits (dress-up sets the server keeps and switches), the suit
// upgrade test and the armour-set state lookup.
#include <algorithm>

#include "base/byte_order.h"
#include "base/le_reader.h"
#include "config/item_improve_tables.h"
#include "config/item_templates.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/armorset_monitor.h"
#include "item/item.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"

namespace {

// One leading byte, which OnSavedSuits skips, plus the 32-bit suit count; a shorter message is
// refused and leaves the saved suits as they were.
constexpr uint32_t kSuitsMsgHeadLen = 5;
// Each suit record holds one 32-bit item id for every equipment position, read in position order
// by OnSavedSuits.
constexpr uint32_t kSuitRecordLen = 4 * SPlayerItemList::kEquipCount;

// The second position equipment of these details may take in a suit (the
// parts with two equipment slots); -1 for every other detail.
int32_t PairedPosition(int32_t detail)
{
    switch (detail) {
    case 6:
        return 6;
    case 19:
        return 26;
    case 23:
        return 25;
    case 26:
        return 30;
    default:
        return -1;
    }
}

// Both suit requests send their name with the suit index as the only signed argument; the result
// is true only when Send reports 1, and neither caller reads it.
bool SendSuitIndex(const char* name, int32_t suit)
{
    SRpcMsg msg;
    msg.Begin(name);
    msg.Args().PutInt(suit);
    return msg.Send() == 1;
}

// The first random attribute value the suit upgrade compares; false when
// the template's method has none.
bool SuitAttrValue(const SItem& item, int64_t* value)
{
    // Method 0 takes the fixed template value and, for ordinary kinds, adds the item's ordinary
    // bonus; method 1 takes the item's own first rolled value.
    switch (item.TemplateInt(kItemRandomAttrTypeMethod)) {
    case 0:
        *value = item.TemplateInt(kItemRandomAttrVal0);
        if (SItemCfgRef::IsOrdinaryKind(item.kind))
            *value += item.GetOrdinaryBonus();
        return true;
    case 1:
        *value = item.randomVals[0];
        return true;
    default:
        return false;
    }
}

int32_t EquipPosition(const SItem& item)
{
    // Non-equipment maps to -1, so the part comparison in ChkSuitUpgrade treats two non-equipment
    // items as the same part.
    return item.GetGeneral() == kItemGenreEquip ? item.GetEquipPartType() : -1;
}

} // namespace

void SPlayerItemList::ReqSaveSuit(int32_t suit)
{
    // Any index outside the saved suits sends nothing; the save itself is applied only when the
    // server confirms through OnSaveSuitSucess.
    if (suit >= 0 && suit < GetSuitCnt())
        SendSuitIndex("ReqSaveSuit", suit);
}

void SPlayerItemList::ReqSwitchSuit(int32_t suit)
{
    if (suit >= 0 && suit < GetSuitCnt())
        SendSuitIndex("ReqSwthSuit", suit);
}

void SPlayerItemList::OnSaveSuitSucess(int32_t suit)
{
    if (suit < 0 || suit >= GetSuitCnt())
        return;
    // The suit takes the worn entries as they are when the confirmation arrives, not when the
    // request was sent.
    std::copy(m_aEquip, m_aEquip + kEquipCount, m_vSuits[static_cast<size_t>(suit)].begin());
    // Raised after the copy so the scripts read the new suit.
    SRaiseLuaEvent("OnItemEvent", "OnSaveSuitSucess", {suit});
}

uint32_t SPlayerItemList::ChkEquipBelongSuit(uint32_t itemId, int32_t suit) const
{
    if (suit < 0 || suit >= GetSuitCnt())
        return 0;
    const SItem* item = SearchID(itemId);
    if (item == nullptr || item->GetGeneral() != kItemGenreEquip)
        return 0;
    const int32_t position = item->GetEquipPartType();
    // Guards the index into the suit record, which holds exactly kEquipCount entries.
    if (position < 0 || position >= kEquipCount)
        return 0;
    const Suit& entries = m_vSuits[static_cast<size_t>(suit)];
    const int32_t index = item->GetPoolIndex();
    // Suits store pool indexes, not item ids, so membership is tested by the item's pool slot.
    if (entries[static_cast<size_t>(position)] == index)
        return 1;
    // For example, an item of detail 19 also belongs to the suit when the suit holds its pool
    // index at position 26.
    const int32_t paired = PairedPosition(item->GetDetail());
    return paired >= 0 && entries[static_cast<size_t>(paired)] == index ? 1 : 0;
}

int32_t SPlayerItemList::ChkSuitUpgrade(uint32_t mainId, uint32_t materialId) const
{
    const SItem* main = SearchID(mainId);
    const SItem* material = SearchID(materialId);
    if (main == nullptr || material == nullptr)
        return kOpSuitUpgradeNoSuit;
    // The tests run in a fixed order and the first failure is the reason shown; a missing main or
    // material item reports NoSuit.
    if (main->GetPotency() >= main->GetMaxPotency())
        return kOpSuitUpgradeMaxLv;
    if (EquipPosition(*main) != EquipPosition(*material))
        return kOpSuitUpgradeDiffPart;
    if (main->GetExpiry() != 0 || material->GetExpiry() != 0)
        return kOpSuitUpgradeTimeLimit;
    // A template first random attribute type of -1 means neither item has an attribute to compare.
    if (main->TemplateInt(kItemRandomAttrType0) == -1 || material->TemplateInt(kItemRandomAttrType0) == -1)
        return kOpSuitUpgradeLowAttr;
    for (const SItem* item : {main, material}) {
        int64_t value = 0;
        if (!SuitAttrValue(*item, &value) || value <= 0)
            return kOpSuitUpgradeLowAttr;
    }
    ILogicCfg* table = SGetSuitUpgradeCfgTable();
    const int32_t rows = SCfgGetRowCount(table);
    // Only the main item's detail is looked up; the material only has to share its part, which was
    // tested above.
    for (int32_t r = 0; r < rows; ++r)
        if (SCfgGetInt(kSuitUpgradePartId, table, r) == main->GetDetail())
            return kOpNoError;
    return kOpSuitUpgradeCantUpgrade;
}

void SPlayerItemList::ReqSuitUpgrade(uint32_t mainId, uint32_t materialId)
{
    // The same test as the scripts see, so a request is sent only when that test returns
    // kOpNoError.
    if (ChkSuitUpgrade(mainId, materialId) != kOpNoError)
        return;
    SRpcMsg msg;
    msg.Begin("ReqSuitUpgrade");
    msg.Args().PutUInt(mainId);
    msg.Args().PutUInt(materialId);
    msg.Send();
}

bool SPlayerItemList::OnSavedSuits(const uint8_t* m, uint32_t length)
{
    if (m == nullptr || length < kSuitsMsgHeadLen)
        return false;
    // The reader starts after the leading byte, so the count is read from bytes 1..4.
    SLeReader in(m + 1, length - 1);
    const int32_t n = in.I32();
    // The suits the message holds: at most the count, and only records that
    // lie wholly inside it (a negative count holds none).
    const uint32_t fit = in.Remaining() / kSuitRecordLen;
    // For example, a count of 10 with room for only 3 whole records gives 3 suits; a count of -2
    // gives none.
    const uint32_t records = n <= 0 ? 0 : std::min(static_cast<uint32_t>(n), fit);
    // Old suits are dropped even when the message holds no records, and the call still returns
    // true.
    m_vSuits.clear();
    for (uint32_t s = 0; s < records; ++s) {
        Suit suit;
        for (int32_t p = 0; p < kEquipCount; ++p) {
            // An id with no entry in the list stores -1 for that position.
            const SItemPlace* entry = FindEntry(in.U32());
            suit[static_cast<size_t>(p)] = entry != nullptr ? entry->poolIndex : -1;
        }
        m_vSuits.push_back(suit);
    }
    return true;
}

const SArmorSetState* SPlayerItemList::FindArmorSetState(int32_t setId) const
{
    const SArmorsetMonitor* monitor = ArmorsetMonitor();
    // Null when the list has no armour-set monitor.
    return monitor != nullptr ? monitor->FindState(setId) : nullptr;
}
