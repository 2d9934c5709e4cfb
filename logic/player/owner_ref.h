#pragma once
#include <cstdint>

class SPlayer;

// The player a feature member belongs to: the live player in pool slot
// `owner` that holds a role; null for an index out of range, a free slot or
// an empty player.
SPlayer* SOwnerPlayer(int32_t owner);
