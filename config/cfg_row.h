#pragma once
#include <cstdint>

// The row of a 1-based id (row id - 1); -1, which no table has, for an id
// of 0 or less, so that the lowest id a script can pass cannot overflow.
inline int32_t SCfgRowOfId(int32_t id) { return id > 0 ? id - 1 : -1; }
