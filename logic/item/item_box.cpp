/*
 * Keeps a grid of pool indices, with -1 for an empty slot; slot = row * columns + column, and an
 * item counts only if the pool still holds it live. The open size, held between the minimum open
 * size and the capacity, limits which slots lookups by column and row, slot searches and room
 * checks see. The finders and counters built on FirstItem and the counting loops scan every slot
 * of the vector instead, open or not. Money and bound money change only when the result stays
 * within 0 and kMaxMoney, and sums over many stacks saturate at the 32-bit limits.
 */
#include "item/item_box.h"

#include <algorithm>

#include "config/item_rule.h"
#include "item/item.h"
#include "item/item_pool.h"

namespace {

// -1 in a wanted key matches any value.
bool KeyMatches(int32_t want, int32_t have) { return want == -1 || want == have; }

bool KindMatches(const SItem& item, int32_t general, int32_t detail, int32_t particular, int32_t level)
{
    return KeyMatches(general, item.GetGeneral()) && KeyMatches(detail, item.GetDetail()) &&
           KeyMatches(particular, item.GetParticular()) && KeyMatches(level, item.GetLevel());
}

// An item is locked while its lock count is 1 or more.
bool IsUnlocked(const SItem& item) { return item.GetLockCount() < 1; }

// Sums in 64 bits and saturates: a box of stacks near the 32-bit limit must
// not wrap into a negative count.
int32_t Saturate(int64_t sum)
{
    // For example, two stacks of 2,000,000,000 sum to 4,000,000,000 in 64 bits and come back as
    // INT32_MAX.
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

// Either output may be null. With no columns the slot itself is reported as the column, on row 0.
void SetFound(int32_t slot, int32_t columns, int32_t* column, int32_t* row)
{
    if (column != nullptr)
        *column = columns > 0 ? slot % columns : slot;
    if (row != nullptr)
        *row = columns > 0 ? slot / columns : 0;
}

} // namespace

// A negative capacity becomes 0. The box starts as one row of `capacity` columns, all slots empty
// and all of them open.
SItemBox::SItemBox(int32_t cap)
    : slots(static_cast<size_t>(cap > 0 ? cap : 0), -1), columns(cap > 0 ? cap : 0), rows(1),
      capacity(cap > 0 ? cap : 0), openSize(capacity), minOpenSize(capacity)
{
}

// Columns, rows and capacity stay unchanged. A negative size opens the full capacity. The new open
// size also becomes the floor that Resize cannot shrink below, and a size above capacity is cut
// only by OpenCount.
void SItemBox::Reset(int32_t size)
{
    std::fill(slots.begin(), slots.end(), -1);
    money = 0;
    bindMoney = 0;
    used = 0;
    openSize = size < 0 ? capacity : size;
    minOpenSize = openSize;
}

int32_t SItemBox::OpenCount() const
{
    // Never above the capacity or the slot vector, never below 0.
    const int32_t open = std::min(openSize, capacity);
    return open > 0 ? std::min(open, static_cast<int32_t>(slots.size())) : 0;
}

int32_t SItemBox::SlotIndex(int32_t column, int32_t row) const
{
    // Besides the grid bounds, a slot past the open count is rejected. For example, 6 columns with
    // 20 open slots turns (2, 3) into 20, which gives -1.
    if (column < 0 || column >= columns || row < 0 || row >= rows)
        return -1;
    const int64_t index = static_cast<int64_t>(row) * columns + column;
    return index < OpenCount() ? static_cast<int32_t>(index) : -1;
}

// Returns whatever index is stored, even for a dead item, for any slot of the vector.
int32_t SItemBox::RawAt(int32_t slot) const
{
    return slot >= 0 && slot < static_cast<int32_t>(slots.size()) ? slots[static_cast<size_t>(slot)] : -1;
}

SItem* SItemBox::LiveAt(int32_t slot) const { return SGetLiveItem(RawAt(slot)); }

int32_t SItemBox::At(int32_t column, int32_t row) const
{
    const int32_t slot = SlotIndex(column, row);
    // Returns the stored index only when it still names a live item.
    return slot >= 0 && LiveAt(slot) != nullptr ? RawAt(slot) : -1;
}

SItem* SItemBox::ItemAt(int32_t column, int32_t row) const
{
    const int32_t slot = SlotIndex(column, row);
    return slot >= 0 ? LiveAt(slot) : nullptr;
}

bool SItemBox::Remove(int32_t column, int32_t poolIndex, int32_t row)
{
    const int32_t slot = SlotIndex(column, row);
    // The slot must hold exactly this pool index, so a stale request removes nothing and leaves
    // `used` unchanged.
    if (slot < 0 || slots[static_cast<size_t>(slot)] != poolIndex)
        return false;
    slots[static_cast<size_t>(slot)] = -1;
    --used;
    return true;
}

bool SItemBox::Resize(int32_t delta)
{
    // Computed in 64 bits so that a large delta cannot wrap past the bounds check.
    const int64_t size = static_cast<int64_t>(openSize) + delta;
    if (size < minOpenSize || size > capacity)
        return false;
    openSize = static_cast<int32_t>(size);
    return true;
}

bool SItemBox::AreLastSlotsEmpty(int32_t n) const
{
    const int32_t open = OpenCount();
    // With n larger than the open count, all open slots are checked.
    if (n < 1)
        return false;
    for (int32_t slot = std::max(0, open - n); slot < open; ++slot)
        if (LiveAt(slot) != nullptr)
            return false;
    return true;
}

namespace {

bool AddClamped(int32_t& amount, int32_t delta)
{
    // On failure the amount is left unchanged.
    const int64_t result = static_cast<int64_t>(amount) + delta;
    if (result < 0 || result > SItemBox::kMaxMoney)
        return false;
    amount = static_cast<int32_t>(result);
    return true;
}

} // namespace

bool SItemBox::AddMoney(int32_t delta) { return AddClamped(money, delta); }
bool SItemBox::AddBindMoney(int32_t delta) { return AddClamped(bindMoney, delta); }

bool SItemBox::FindSlotFor(const SItemKind& kind, int32_t stackLimit, int32_t count, const SItem* item,
                           int32_t* column, int32_t* row) const
{
    const int32_t open = OpenCount();
    // Joining an existing stack is tried only for stackable kinds: same kind, same stack limit,
    // accepted by CanStackWith, and room for the whole count.
    if (stackLimit > 1 && count > 0) {
        for (int32_t slot = 0; slot < open; ++slot) {
            const SItem* held = LiveAt(slot);
            if (held == nullptr || !(held->kind == kind) || held->GetStackLimit() != stackLimit)
                continue;
            if (item != nullptr && !held->CanStackWith(item))
                continue;
            if (static_cast<int64_t>(held->GetItemCount()) + count <= stackLimit) {
                SetFound(slot, columns, column, row);
                return true;
            }
        }
    }
    // A count that needs several stacks asks for that many free slots; the
    // last of them is the answer.
    int64_t need = 1;
    if (stackLimit > 0 && count > 0)
        need = (static_cast<int64_t>(count) - 1) / stackLimit + 1;
    for (int32_t slot = 0; slot < open; ++slot) {
        if (LiveAt(slot) != nullptr)
            continue;
        if (--need == 0) {
            SetFound(slot, columns, column, row);
            return true;
        }
    }
    // Too few free open slots: the outputs stay untouched.
    return false;
}

bool SItemBox::HasRoomFor(const SItemKind& kind, int32_t count, const SItem* item) const
{
    const int32_t open = OpenCount();
    for (int32_t slot = 0; slot < open; ++slot) {
        const SItem* held = LiveAt(slot);
        if (held == nullptr)
            return true;
        if (!(held->kind == kind))
            continue;
        const int32_t limit = held->GetStackLimit();
        // Uses the held stack's own limit; a limit of 0 or below never takes more.
        if (limit <= 0 || (item != nullptr && !held->CanStackWith(item)))
            continue;
        if (static_cast<int64_t>(held->GetItemCount()) + count <= limit)
            return true;
    }
    return false;
}

namespace {

// The first live item of any slot (open or not) that the test accepts, with
// where it was found.
template <class Test>
SItem* FirstItem(const SItemBox& box, int32_t* column, int32_t* row, Test test)
{
    // Slots are tried in index order, so the lowest matching slot wins.
    for (int32_t slot = 0; slot < static_cast<int32_t>(box.slots.size()); ++slot) {
        SItem* item = box.LiveAt(slot);
        if (item != nullptr && test(*item)) {
            SetFound(slot, box.columns, column, row);
            return item;
        }
    }
    return nullptr;
}

} // namespace

SItem* SItemBox::FindItem(int32_t general, int32_t detail, int32_t particular, int32_t level, int32_t* column,
                          int32_t* row) const
{
    // General, detail and particular must match exactly, only the level may be -1, and locked
    // items are found too.
    return FirstItem(*this, column, row, [&](const SItem& item) {
        return item.GetGeneral() == general && item.GetDetail() == detail && item.GetParticular() == particular &&
               KeyMatches(level, item.GetLevel());
    });
}

SItem* SItemBox::MatchItem(int32_t general, int32_t detail, int32_t particular, int32_t level, int32_t* column,
                           int32_t* row) const
{
    return FirstItem(*this, column, row, [&](const SItem& item) {
        return IsUnlocked(item) && KindMatches(item, general, detail, particular, level);
    });
}

SItem* SItemBox::FindIBCostItem(int32_t general, int32_t detail, int32_t particular, int32_t level, int32_t colour,
                                int32_t* column, int32_t* row) const
{
    // The item must also be unlocked, carry the gain-by-cost-IB flag and match the colour, where
    // -1 accepts any colour.
    return FirstItem(*this, column, row, [&](const SItem& item) {
        return IsUnlocked(item) && KindMatches(item, general, detail, particular, level) && item.IsGainByCostIB() &&
               KeyMatches(colour, item.GetColor());
    });
}

SItem* SItemBox::FindCateItem(int32_t category, int32_t* column, int32_t* row) const
{
    // An overdue item of the category is skipped.
    return FirstItem(*this, column, row,
                     [&](const SItem& item) { return item.IsCate(category) && !item.IsOverdue(); });
}

SItem* SItemBox::FindCateItemWithMostTime(int32_t category, int32_t* column, int32_t* row) const
{
    // Only open slots are searched. A later item must have strictly more time left to win, so ties
    // keep the earlier slot and items with no time left are never chosen. The outputs change only
    // when a better item is found.
    SItem* best = nullptr;
    uint32_t bestTime = 0;
    const int32_t open = OpenCount();
    for (int32_t slot = 0; slot < open; ++slot) {
        SItem* item = LiveAt(slot);
        if (item == nullptr || !item->IsCate(category))
            continue;
        const uint32_t left = item->GetResidueTime();
        if (left > bestTime) {
            best = item;
            bestTime = left;
            SetFound(slot, columns, column, row);
        }
    }
    return best;
}

int32_t SItemBox::CountItems(int32_t general, int32_t detail, int32_t particular, int32_t level) const
{
    int64_t sum = 0;
    for (int32_t slot = 0; slot < static_cast<int32_t>(slots.size()); ++slot) {
        const SItem* item = LiveAt(slot);
        if (item != nullptr && KindMatches(*item, general, detail, particular, level) && !item->IsOverdue())
            sum += item->GetDurability();
    }
    return Saturate(sum);
}

// Exact kind without level; locked stacks count too, as long as the gain-by-cost-IB flag is set.
int32_t SItemBox::CountIBItems(int32_t general, int32_t detail, int32_t particular) const
{
    int64_t sum = 0;
    for (int32_t slot = 0; slot < static_cast<int32_t>(slots.size()); ++slot) {
        const SItem* item = LiveAt(slot);
        if (item != nullptr && item->GetGeneral() == general && item->GetDetail() == detail &&
            item->GetParticular() == particular && item->IsGainByCostIB())
            sum += item->GetItemCount();
    }
    return Saturate(sum);
}

int32_t SItemBox::CountUnlocked(int32_t general, int32_t detail, int32_t particular, int32_t level) const
{
    int64_t sum = 0;
    for (int32_t slot = 0; slot < static_cast<int32_t>(slots.size()); ++slot) {
        const SItem* item = LiveAt(slot);
        if (item != nullptr && IsUnlocked(*item) && KindMatches(*item, general, detail, particular, level))
            sum += item->GetItemCount();
    }
    return Saturate(sum);
}

void SItemBox::PickRuleItems(const SItemRule* rules, const int32_t* counts, int32_t n, uint32_t* ids) const
{
    // At most 8 rule and count pairs are handled, and `ids` receives one id per pair handled.
    constexpr int32_t kMaxPairs = 8;
    n = std::clamp(n, 0, kMaxPairs);
    std::vector<bool> picked(slots.size(), false);
    // Rules are served in order and no slot serves two rules, so an earlier rule can take the
    // stack a later one needed. An empty rule or one with no match yields id 0.
    for (int32_t k = 0; k < n; ++k) {
        ids[k] = 0;
        if (rules[k].IsEmpty())
            continue;
        for (int32_t slot = 0; slot < static_cast<int32_t>(slots.size()); ++slot) {
            const SItem* item = LiveAt(slot);
            if (item == nullptr || picked[static_cast<size_t>(slot)] || !SItemMatchesRule(rules[k], *item, false) ||
                item->GetItemCount() < counts[k])
                continue;
            picked[static_cast<size_t>(slot)] = true;
            ids[k] = item->GetID();
            break;
        }
    }
}

// Exact kind with no level, lock or expiry check.
int32_t SCountItemsInBox(const SItemBox& box, int32_t general, int32_t detail, int32_t particular)
{
    int64_t sum = 0;
    for (int32_t slot = 0; slot < static_cast<int32_t>(box.slots.size()); ++slot) {
        const SItem* item = box.LiveAt(slot);
        if (item != nullptr && item->GetGeneral() == general && item->GetDetail() == detail &&
            item->GetParticular() == particular)
            sum += item->GetItemCount();
    }
    return Saturate(sum);
}
