#pragma once
#include <cstdint>

#include "config/item_templates.h"

class SItem;

// The item pool helpers: the only code that allocates or releases entries
// of the item pool g_Items (core/logic_pools.h). Items are addressed by their
// pool index everywhere; an entry is live while its item id is not 0.

// Capacity of the item pool.
inline constexpr int32_t kItemPoolSize = 1161;
// The first id of the items the client makes itself; the ids then count up
// through 32 bits and never give 0 (-1000, -999, ..., -1, 1, 2, ...).
inline constexpr int32_t kFirstLocalItemId = -1000;

// Creates g_Items for SItem with its capacity (or `capacity` above 0) and
// sets the local id counter to its start. 1 on success, 0 when the pool
// exists already or cannot be made.
int SCreateItemPool(int32_t capacity = 0);

// A free entry with a freshly constructed item; -1 when the pool is
// exhausted or absent.
int32_t SAllocItem();
// Destroys the item of the entry (live or not) and gives the index back.
// Nothing for an index that holds no item.
void SFreeItemEntry(int32_t index);
// The index lies within the pool and its entry holds an item.
bool SIsItemIndexValid(int32_t index);
// The item of an entry; null when the index is not valid.
SItem* SGetItem(int32_t index);
// The item of an entry when it is live (item id not 0); null otherwise.
SItem* SGetLiveItem(int32_t index);

// A new item of the kind with `count` (id 0: a local id); -1 when no entry
// is free or the kind has no template (the entry is freed again).
int32_t SCreateItem(uint32_t itemId, const SItemKind& kind, int32_t count);
// -1 when count < 1, else SCreateItem.
int32_t SCreateItemFromKey(int32_t count, int32_t general, int32_t detail, int32_t particular, int32_t level,
                           uint32_t itemId);
// Releases a live item: its inlaid items first, its slot list cleared, pool
// index -1 and id 0, then the entry freed. A free or invalid entry is left
// alone.
void SReleaseItem(int32_t index);

// The next local item id (never 0). Any thread may draw.
uint32_t SNextLocalItemId();
// Sets the counter (tests and the pool's creation).
void SSetLocalItemIdCounter(int32_t next);
