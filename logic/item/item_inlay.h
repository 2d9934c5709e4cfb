#pragma once
#include <cstdint>
#include <vector>

// The slot list every item keeps: one item pool index per opened slot, -1
// for an empty slot. A filled slot names the stone inlaid there, an item of
// the pool that is in no box; the list owns it, so emptying the list
// releases it.
struct SItemIndexList {
    // Releases every live item the list names, then empties the list.
    static void ReleaseAll(std::vector<int32_t>& slots);
    // ReleaseAll, then n empty slots (none for n below 1).
    static void Reset(std::vector<int32_t>& slots, int32_t n);
    // Grows to n entries of `fill`, or cuts the tail (releasing what it
    // names) down to n.
    static void Resize(std::vector<int32_t>& slots, int32_t n, int32_t fill);
    // The first empty slot; -1 when none.
    static int32_t FindEmpty(const std::vector<int32_t>& slots);
    // True for an empty list, a slot beyond its end or an empty slot.
    static bool IsEmptyAt(const std::vector<int32_t>& slots, int32_t i);
    // Refused when i is outside the list, the index names no live item, or
    // slot i already holds a live item.
    static bool SetAt(std::vector<int32_t>& slots, int32_t i, int32_t poolIndex);
    // Entry i; -1 outside the list.
    static int32_t At(const std::vector<int32_t>& slots, int32_t i);
};

// Materials the slot work uses (general kind 2, by particular kind).
inline constexpr int32_t kInlayStoneParticular = 1;
inline constexpr int32_t kDistilToolParticular = 2;
inline constexpr int32_t kChiselParticular = 7;

// What the scripts' slot requests do with a result: a refusal (nonzero) is
// told to the scripts as OnItemEvent.OnInlayErrorCode(code) before the code
// goes back; 0 tells nothing. Answers the code.
int32_t SReportInlayResult(int32_t code);
