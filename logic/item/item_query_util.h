#pragma once
#include <cstdint>

class SItem;

// Helpers shared by the item's query, requirement and effect files.
namespace itemq {

// The percent bonus on random attributes: the colour's "affect" times the
// batch count plus the upgrade gain sum (64 bits: table values are outside
// input).
int64_t AppendBonus(const SItem& item);
// value + value x bonus / 100, saturated to 32 bits.
int32_t WithBonus(int64_t value, int64_t bonus);
// Equipment that is neither an attribute part (16..24) nor a ride part.
bool IsOrdinaryEquip(const SItem& item);
// Equipment of the attribute parts 16..24 (the parts with slots).
bool IsAttrEquip(const SItem& item);

} // namespace itemq
