// Sorting a box: stacks merged, then the items put in order, all by move
// requests. The list itself changes only when the server answers.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "item/item.h"
#include "item/item_box.h"
#include "item/item_move.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"

// Orders two slots by the sort value, then general, then detail, then colour; only on a full tie
// does `order` decide, with nonzero putting the lower pool index first. For example, pool indices
// 3 and 5 that tie on everything else give 3 before 5 for order 1 and 5 before 3 for order 0.
bool SArrangeBefore(const SArrangeSlot& x, const SArrangeSlot& y, int32_t order)
{
    if (x.sortValue != y.sortValue)
        return x.sortValue < y.sortValue;
    if (x.general != y.general)
        return x.general < y.general;
    if (x.detail != y.detail)
        return x.detail < y.detail;
    if (x.colour != y.colour)
        return x.colour < y.colour;
    return order != 0 ? x.poolIndex < y.poolIndex : x.poolIndex > y.poolIndex;
}

// Collects the occupied slots that the stacking pass did not empty and stable-sorts them, so the
// k-th entry belongs in slot k. Each move is recorded as an exchange between `current` and
// `target`, so later entries are looked up where earlier moves left them. `emptied` is indexed
// like `slots`.
void SPlanPlacing(const std::vector<SArrangeSlot>& slots, const std::vector<bool>& emptied, int32_t order,
                  std::vector<SArrangeMove>* moves)
{
    const int32_t n = static_cast<int32_t>(slots.size());
    std::vector<int32_t> entries;
    entries.reserve(slots.size());
    for (int32_t i = 0; i < n; ++i)
        if (slots[static_cast<size_t>(i)].occupied && !emptied[static_cast<size_t>(i)])
            entries.push_back(i);
    std::stable_sort(entries.begin(), entries.end(), [&slots, order](int32_t a, int32_t b) {
        return SArrangeBefore(slots[static_cast<size_t>(a)], slots[static_cast<size_t>(b)], order);
    });

    // where[s]: the slot where the thing that started in slot s stands now;
    // holder[p]: which start slot's thing stands at p.
    std::vector<int32_t> where(slots.size()), holder(slots.size());
    for (int32_t i = 0; i < n; ++i)
        where[static_cast<size_t>(i)] = holder[static_cast<size_t>(i)] = i;
    // Trace: slot 0 holds B and slot 1 holds A, with A before B, so entries are [1, 0]. For k=0, A
    // moves {1, 0} and B is recorded at 1. For k=1, B is already at 1 and nothing is sent.
    for (size_t k = 0; k < entries.size(); ++k) {
        const int32_t start = entries[k];
        const int32_t target = static_cast<int32_t>(k);
        const int32_t current = where[static_cast<size_t>(start)];
        if (current == target)
            continue;
        moves->push_back({current, target});
        const int32_t displaced = holder[static_cast<size_t>(target)];
        where[static_cast<size_t>(displaced)] = current;
        holder[static_cast<size_t>(current)] = displaced;
        where[static_cast<size_t>(start)] = target;
        holder[static_cast<size_t>(target)] = start;
    }
}

namespace {

// The open slots of a box as the arrangement sees them; the kind filter
// (when given) limits what the stacking pass looks at.
std::vector<SArrangeSlot> ArrangeSlots(const SItemBox& box, const SItemKind* onlyKind)
{
    // Slots past the live items stay default, meaning unoccupied. The sort value is field 7 read
    // as unsigned, so a negative value sorts after every non-negative one.
    const int32_t open = box.OpenCount();
    std::vector<SArrangeSlot> slots(static_cast<size_t>(open > 0 ? open : 0));
    for (int32_t i = 0; i < open; ++i) {
        const SItem* item = box.LiveAt(i);
        if (item == nullptr)
            continue;
        SArrangeSlot& s = slots[static_cast<size_t>(i)];
        s.occupied = true;
        s.count = item->GetItemCount();
        s.stackLimit = item->GetStackLimit();
        s.sortValue = static_cast<uint32_t>(item->Field(kItemFldReserved7));
        s.general = item->GetGeneral();
        s.detail = item->GetDetail();
        s.colour = item->GetColor();
        s.poolIndex = item->GetPoolIndex();
        // Without a kind filter every occupied slot may take part in stacking.
        s.stackable = onlyKind == nullptr || item->kind == *onlyKind;
    }
    return slots;
}

std::vector<SArrangeMove> PlanStacking(const SItemBox& box, const std::vector<SArrangeSlot>& slots,
                                       std::vector<bool>* emptied)
{
    std::vector<SArrangeMove> moves;
    // The stack test asks the live items of the two slots whether they stack, through
    // CanStackWith.
    SPlanStacking(
        slots, [&box](int32_t a, int32_t b) { return box.LiveAt(a)->CanStackWith(box.LiveAt(b)); }, &moves,
        emptied);
    return moves;
}

} // namespace

void SPlayerItemList::ReqArrange(int32_t place, int32_t order)
{
    const SItemBox* box = BoxOfPlace(place);
    // Zero columns would make the column/row split below divide by zero. Boxes larger than the
    // arrangement limits are not arranged at all.
    if (box == nullptr || box->columns > kArrangeMaxColumns || box->rows > kArrangeMaxRows || box->columns < 1)
        return;
    const std::vector<SArrangeSlot> slots = ArrangeSlots(*box, nullptr);
    std::vector<bool> emptied;
    std::vector<SArrangeMove> moves = PlanStacking(*box, slots, &emptied);
    // The placing moves are appended after the stacking moves, so every merge is requested before
    // the items are reordered.
    SPlanPlacing(slots, emptied, order, &moves);
    // A refused move is dropped; the arrangement goes on with the next.
    const int32_t columns = box->columns;
    for (const SArrangeMove& m : moves)
        SendMove(place, m.from % columns, m.from / columns, place, m.to % columns, m.to / columns);
}

// Only merges stacks of one kind in the bag box, with no placing pass. Returns how many move
// requests SendMove accepted.
int32_t SPlayerItemList::StackUpKind(const SItemKind& kind)
{
    const SItemBox& box = m_aBoxes[kBagBox];
    if (box.columns < 1)
        return 0;
    const std::vector<SArrangeSlot> slots = ArrangeSlots(box, &kind);
    std::vector<bool> emptied;
    int32_t moves = 0;
    for (const SArrangeMove& m : PlanStacking(box, slots, &emptied)) {
        if (SendMove(kPosItemBox, m.from % box.columns, m.from / box.columns, kPosItemBox, m.to % box.columns,
                     m.to / box.columns))
            ++moves;
    }
    return moves;
}
