/*
 * Rebuilds per-set piece counts from the worn equipment slots. OnEquipChanged clears every record.
 * Then, for each effective item in the set parts, it maps the item's armour category to a set id,
 * finds or claims a record for that set, and marks the first unmarked part of that set with the
 * same category. FindState reads the records back, scanning only the first m_nCount.
 */
#include "item/armorset_monitor.h"

#include "config/item_improve_tables.h"
#include "config/item_templates.h"
#include "item/item.h"
#include "item/item_pool.h"

void SArmorsetMonitor::Clear()
{
    m_nCount = 0;
    for (SArmorSetState& record : m_aRecords)
        record = SArmorSetState{};
}

void SArmorsetMonitor::OnEquipChanged(const int32_t slots[kEquipSlots])
{
    // Every call starts from scratch, so removed pieces drop out without bookkeeping. A null slot
    // array leaves all records empty.
    Clear();
    if (slots == nullptr)
        return;
    for (int32_t part = kFirstSetPart; part <= kLastSetPart; ++part) {
        const SItem* item = SGetLiveItem(slots[part]);
        if (item == nullptr || !item->IsEquipEffective())
            continue;
        const int32_t category = item->GetArmorCategory();
        if (category == 0)
            continue;
        const SCfgRow mapping = SGetArmorMappingRow(category);
        if (mapping.row == nullptr)
            continue;
        const int32_t setId = SCfgRow::GetInt(kArmorsetMappingId, mapping);
        SArmorsetView set;
        if (!SGetArmorsetView(setId, &set) || set.row == nullptr)
            continue;

        SArmorSetState* state = nullptr;
        // Records are claimed from index 0 onward with no gaps, so the first record holding this
        // set id is the only one.
        for (SArmorSetState& record : m_aRecords) {
            if (static_cast<int32_t>(record.ArmorID) == setId) {
                state = &record;
                break;
            }
        }
        if (state == nullptr) {
            for (SArmorSetState& record : m_aRecords) {
                if (static_cast<int32_t>(record.ArmorID) < 1) {
                    record = SArmorSetState{};
                    record.ArmorID = static_cast<uint32_t>(setId);
                    ++m_nCount;
                    state = &record;
                    break;
                }
            }
        }
        // Every record is taken by another set: the piece is not counted.
        if (state == nullptr)
            continue;
        for (int32_t n = 0; n < SArmorSetState::kParts; ++n) {
            // A set may list the same category for more than one part. The first part not yet
            // marked takes the piece, so two worn pieces of one category fill two parts instead of
            // marking one part twice.
            if (SCfgRow::GetInt(kArmorsetPart0CateId + n, set) == category && state->parts[n] == 0) {
                state->parts[n] = 1;
                ++state->ActivedCount;
                break;
            }
        }
    }
}

const SArmorSetState* SArmorsetMonitor::FindState(int32_t setId) const
{
    // The count is capped at kRecords before scanning. Because records are claimed in order from a
    // cleared array, the first m_nCount records hold every set in use.
    const int32_t used = m_nCount < kRecords ? m_nCount : kRecords;
    for (int32_t i = 0; i < used; ++i)
        if (static_cast<int32_t>(m_aRecords[i].ArmorID) == setId)
            return &m_aRecords[i];
    return nullptr;
}
