#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The client's item messages (moves, splits, use, throw) and the planning
// of a box arrangement. The item list's requests (item/player_item_list.h)
// build them; the layouts are little-endian and written byte by byte.

inline constexpr uint8_t kMsgClientItemUse = 12;
inline constexpr uint8_t kMsgClientItemMove = 13;
inline constexpr uint8_t kMsgClientItemSplit = 14;
inline constexpr uint8_t kMsgClientItemThrow = 15;

inline constexpr uint32_t kClientItemUseLen = 13;
inline constexpr uint32_t kClientItemMoveLen = 11;
inline constexpr uint32_t kClientItemSplitLen = 15;
inline constexpr uint32_t kClientItemThrowLen = 5;

// Boxes wider or taller than this are left as they are by an arrangement.
inline constexpr int32_t kArrangeMaxColumns = 320;
inline constexpr int32_t kArrangeMaxRows = 2;

// Strings shown for a refused use or equipment target.
inline constexpr int32_t kItemUseRefusedString = 7;
inline constexpr int32_t kItemEquipRefusedString = 2135;
inline constexpr int32_t kItemOverdueString = 2794;

// The category of items whose use the player control follows up.
inline constexpr int32_t kItemPendingUseCategory = 8;

void SBuildItemUseMsg(uint8_t out[kClientItemUseLen], uint32_t itemId, uint32_t targetId, int32_t value);
void SBuildItemMoveMsg(uint8_t out[kClientItemMoveLen], int32_t srcPlace, int32_t srcColumn, int32_t srcRow,
                       int32_t dstPlace, int32_t dstColumn, int32_t dstRow);
void SBuildItemSplitMsg(uint8_t out[kClientItemSplitLen], int32_t srcPlace, int32_t srcColumn, int32_t srcRow,
                        int32_t dstPlace, int32_t dstColumn, int32_t dstRow, int32_t count);
void SBuildItemThrowMsg(uint8_t out[kClientItemThrowLen], uint32_t itemId);

// The item of category 8 the player used last, for the player control: its
// id and a flag the control clears once it acted on it.
struct SPendingUseItem {
    uint32_t itemId = 0;
    int32_t pending = 0;
};
SPendingUseItem& SGetPendingUseItem();

// ---------------------------------------------------------------- arrangement

// One open slot of a box as the arrangement sees it (slot index order).
struct SArrangeSlot {
    bool occupied = false;      // a live item
    int32_t count = 0;
    int32_t stackLimit = 0;     // 0 for bags and items without template
    uint32_t sortValue = 0;     // numeric field 7, compared unsigned
    int32_t general = 0;
    int32_t detail = 0;
    int32_t colour = 0;
    int32_t poolIndex = -1;
    // Whether the stacking pass looks at this slot at all (StackUpKind
    // restricts it to one kind).
    bool stackable = true;
};

// A planned move from one slot index to another.
struct SArrangeMove {
    int32_t from = 0;
    int32_t to = 0;
};

// The stacking pass: merges partial stacks onto earlier ones of the same
// kind, in slot order. `canStack(a, b)` tells whether the items of slots a
// and b stack. Slots emptied by a merge are marked in `emptied`.
template <class CanStack>
void SPlanStacking(const std::vector<SArrangeSlot>& slots, CanStack canStack, std::vector<SArrangeMove>* moves,
                   std::vector<bool>* emptied);
// Whether the item of slot x goes before that of slot y: reserved value
// (unsigned), general, detail and colour ascending, then the pool index,
// ascending when `order` is not 0.
bool SArrangeBefore(const SArrangeSlot& x, const SArrangeSlot& y, int32_t order);
// The sort and placing passes over the slots that hold an item and were not
// emptied: the moves that put them in order from slot 0 on.
void SPlanPlacing(const std::vector<SArrangeSlot>& slots, const std::vector<bool>& emptied, int32_t order,
                  std::vector<SArrangeMove>* moves);

template <class CanStack>
void SPlanStacking(const std::vector<SArrangeSlot>& slots, CanStack canStack, std::vector<SArrangeMove>* moves,
                   std::vector<bool>* emptied)
{
    const int32_t n = static_cast<int32_t>(slots.size());
    emptied->assign(slots.size(), false);
    // The partial count of every slot; -1 for none (a full stack, an empty
    // slot, an item that does not stack).
    std::vector<int64_t> partial(slots.size(), -1);
    for (int32_t i = 0; i < n; ++i) {
        const SArrangeSlot& s = slots[static_cast<size_t>(i)];
        if (s.occupied && s.stackable && s.count >= 0 && s.count < s.stackLimit)
            partial[static_cast<size_t>(i)] = s.count;
    }
    for (int32_t i = 0; i < n; ++i) {
        int64_t k = partial[static_cast<size_t>(i)];
        const int64_t limit = slots[static_cast<size_t>(i)].stackLimit;
        if (k < 0)
            continue;
        for (int32_t j = i + 1; j < n && k != limit; ++j) {
            const int64_t other = partial[static_cast<size_t>(j)];
            if (other < 0 || !canStack(i, j))
                continue;
            moves->push_back({j, i});
            if (k + other > limit) {
                partial[static_cast<size_t>(j)] = k + other - limit;
                k = limit;
            } else {
                k += other;
                partial[static_cast<size_t>(j)] = -1;
                (*emptied)[static_cast<size_t>(j)] = true;
            }
        }
        partial[static_cast<size_t>(i)] = k;
    }
}
