#pragma once
#include <cstdint>

#include "base/fixed_math.h"
#include "base/le_reader.h"

// Fields the NPC messages share (bodies in npc_move_msg.cpp): a point of
// three int32, and a position packed into six bytes (17 bits x, 17 bits y,
// 14 bits of a third value, low bits first) or into its first five (x and
// y only).
struct SMsgPackedPos {
    int32_t x = 0;
    int32_t y = 0;
    int32_t third = 0;
};
SPoint3 SReadMsgPoint(SLeReader& in);
SMsgPackedPos SReadMsgPacked(SLeReader& in, uint32_t bytes);
