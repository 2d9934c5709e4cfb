/*
 * Manages the global item pool g_Items: creating it, taking and returning entries, looking items
 * up by index, and building and releasing items. An item is built by taking an entry with
 * SAllocItem, choosing an id (a drawn local id when 0 is passed), then calling InitFromDesc, and
 * the entry is freed again if that call fails. An atomic counter hands out the local ids and skips
 * 0, the id that marks an entry as not live.
 */
#include "item/item_pool.h"

#include <atomic>

#include "core/logic_pools.h"
#include "item/item.h"
#include "item/item_inlay.h"

namespace {

// The ids of client-made items: read and advanced in one atomic step, so
// any thread may draw.
std::atomic<uint32_t> g_nextLocalItemId{static_cast<uint32_t>(kFirstLocalItemId)};

} // namespace

int SCreateItemPool(int32_t capacity)
{
    if (g_Items.Create<SItem>(capacity) != 1)
        return 0;
    SSetLocalItemIdCounter(kFirstLocalItemId);
    return 1;
}

uint32_t SNextLocalItemId()
{
    for (;;) {
        // fetch_add wraps through all 32 bits, and the drawn value 0 is passed over because id 0
        // marks a free item. Starting from -1000, the ids run ..., -1, then 1 on the 1001st and
        // later draws.
        const uint32_t id = g_nextLocalItemId.fetch_add(1);
        if (id != 0)
            return id;
    }
}

void SSetLocalItemIdCounter(int32_t next) { g_nextLocalItemId.store(static_cast<uint32_t>(next)); }

int32_t SAllocItem()
{
    SItem* item = g_Items.New<SItem>();
    return item != nullptr ? g_Items.IndexOf(item) : -1;
}

void SFreeItemEntry(int32_t index)
{
    if (SIsItemIndexValid(index))
        g_Items.DeleteIndex(index);
}

bool SIsItemIndexValid(int32_t index)
{
    return index >= 0 && index < g_Items.GetCapacity() && g_Items.Get<SItem>(index) != nullptr;
}

SItem* SGetItem(int32_t index) { return index >= 0 ? g_Items.Get<SItem>(index) : nullptr; }

SItem* SGetLiveItem(int32_t index)
{
    SItem* item = SGetItem(index);
    return item != nullptr && item->IsLive() ? item : nullptr;
}

int32_t SCreateItem(uint32_t itemId, const SItemKind& kind, int32_t count)
{
    const int32_t index = SAllocItem();
    if (index < 0)
        return -1;
    if (itemId == 0)
        itemId = SNextLocalItemId();
    // When InitFromDesc fails the entry is still allocated, so it is freed before -1 is returned.
    if (!SGetItem(index)->InitFromDesc(kind, index, itemId, count)) {
        SFreeItemEntry(index);
        return -1;
    }
    return index;
}

int32_t SCreateItemFromKey(int32_t count, int32_t general, int32_t detail, int32_t particular, int32_t level,
                           uint32_t itemId)
{
    if (count < 1)
        return -1;
    return SCreateItem(itemId, {general, detail, particular, level}, count);
}

void SReleaseItem(int32_t index)
{
    SItem* item = SGetLiveItem(index);
    if (item == nullptr)
        return;
    // Marked free before its stones go, so a slot list that leads back to
    // the item cannot release it twice.
    item->poolIndex = -1;
    item->id = 0;
    SItemIndexList::ReleaseAll(item->slots);
    g_Items.DeleteIndex(index);
}
