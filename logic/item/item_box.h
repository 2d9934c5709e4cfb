#pragma once
#include <cstdint>
#include <vector>

#include "config/item_templates.h"

class SItem;
struct SItemRule;

// One box of a player's item list: a single row of slots holding item pool
// indices (-1 empty), its money, and the open part of it. Only the slots
// below min(open size, capacity) can be addressed; the slots beyond keep
// what they hold until a bag makes them open again.
//
// A slot is *free* when it holds no live item; a slot holding pool index 0
// is occupied like any other.
class SItemBox {
public:
    // Money kept in a box never leaves 0 .. kMaxMoney.
    static constexpr int32_t kMaxMoney = 2000000000;

    SItemBox() = default;
    // A box of `capacity` slots in one row, all empty, fully open.
    explicit SItemBox(int32_t capacity);

    // Slots -1, money, bind money and used 0; open size and minimum open
    // size become `openSize` (-1: the capacity).
    void Reset(int32_t openSize);

    // The slot index of (column, row) when the slot lies in the open part;
    // -1 otherwise.
    int32_t SlotIndex(int32_t column, int32_t row) const;
    bool IsValidSlot(int32_t column, int32_t row) const { return SlotIndex(column, row) >= 0; }
    // The pool index in an open slot when it holds a live item; -1 otherwise.
    int32_t At(int32_t column, int32_t row) const;
    // The live item in an open slot; null otherwise.
    SItem* ItemAt(int32_t column, int32_t row) const;
    // What a slot holds, open or not (-1 for an index outside the box).
    int32_t RawAt(int32_t slot) const;
    // The live item of any slot, open or not; null otherwise.
    SItem* LiveAt(int32_t slot) const;
    // The number of slots that can be addressed.
    int32_t OpenCount() const;

    // Puts a live item into an open slot for the owner (a live player slot).
    // A free slot takes it (used + 1). An occupied slot takes it only as a
    // stack of the same general, detail and particular kind whose limit is
    // at least 2 and holds both counts: the slot's item takes the sum and the
    // given item leaves the owner's id map (removal step) and is released.
    bool Put(int32_t column, int32_t row, int32_t poolIndex, int32_t ownerSlot);
    // Empties the slot when it holds exactly that pool index (used - 1).
    bool Remove(int32_t column, int32_t poolIndex, int32_t row);
    // Grows or shrinks the open part; refused outside minimum .. capacity.
    bool Resize(int32_t delta);
    // n >= 1 and none of the last n open slots holds a live item.
    bool AreLastSlotsEmpty(int32_t n) const;
    // Adds to the money (bind money); refused when the result, computed in
    // 64 bits, would leave 0 .. kMaxMoney.
    bool AddMoney(int32_t delta);
    bool AddBindMoney(int32_t delta);

    // Where `count` items of the kind could go: with a stack limit above 1
    // and a count above 0, the first open slot holding the same kind with the
    // same limit that stacks with `item` (when given) and has room for the
    // count; else the n-th free open slot, n being the number of stacks the
    // count needs. False when there are fewer free slots.
    bool FindSlotFor(const SItemKind& kind, int32_t stackLimit, int32_t count, const SItem* item, int32_t* column,
                     int32_t* row) const;
    // Some open slot is free, or holds the same kind with a stack limit above
    // 0, stacks with `item` (when given) and has room for the count.
    bool HasRoomFor(const SItemKind& kind, int32_t count, const SItem* item) const;

    // Searches over every slot (open or not) unless said otherwise; each
    // gives the column and row it found (either pointer may be null).
    // Same general, detail and particular; level -1 any.
    SItem* FindItem(int32_t general, int32_t detail, int32_t particular, int32_t level, int32_t* column = nullptr,
                    int32_t* row = nullptr) const;
    // An unlocked item matching the four keys (each -1 any).
    SItem* MatchItem(int32_t general, int32_t detail, int32_t particular, int32_t level, int32_t* column = nullptr,
                     int32_t* row = nullptr) const;
    // An unlocked item matching the keys that was bought with the cash
    // shop's currency (flag 0x10) and, unless -1, has that colour.
    SItem* FindIBCostItem(int32_t general, int32_t detail, int32_t particular, int32_t level, int32_t colour,
                          int32_t* column = nullptr, int32_t* row = nullptr) const;
    // The first item of the category that is not overdue.
    SItem* FindCateItem(int32_t category, int32_t* column = nullptr, int32_t* row = nullptr) const;
    // Among the open slots, the item of the category with the largest
    // remaining time above 0; the first on a tie.
    SItem* FindCateItemWithMostTime(int32_t category, int32_t* column = nullptr, int32_t* row = nullptr) const;

    // The summed durability (numeric field 1) of the live matching items that
    // are not overdue (keys -1 any).
    int32_t CountItems(int32_t general, int32_t detail, int32_t particular, int32_t level) const;
    // The summed counts of the items of that general, detail and particular
    // (any level) that were bought with the cash shop's currency.
    int32_t CountIBItems(int32_t general, int32_t detail, int32_t particular) const;
    // The summed counts of the unlocked matching items (keys -1 any).
    int32_t CountUnlocked(int32_t general, int32_t detail, int32_t particular, int32_t level) const;
    // For each of the first n (at most 8) pairs with a rule, the id of the
    // first slot's item not yet picked that matches the rule (without count)
    // and holds at least the pair's count; 0 where none does.
    void PickRuleItems(const SItemRule* rules, const int32_t* counts, int32_t n, uint32_t* ids) const;

    // Fields, in order.
    std::vector<int32_t> slots;
    int32_t columns = 0;
    int32_t rows = 1;
    int32_t capacity = 0;
    int32_t money = 0;
    int32_t bindMoney = 0;
    int32_t openSize = 0;
    int32_t minOpenSize = 0;
    int32_t used = 0;
    int32_t reserved[2] = {};
};

// The summed counts of the items of that general, detail and particular
// (any level) in the box.
int32_t SCountItemsInBox(const SItemBox& box, int32_t general, int32_t detail, int32_t particular);
