#pragma once
#include <cstdint>

#include "config/npc_tables.h"
#include "config/pet_tables.h"

class SRide;
class SRideList;

// Shared by the mount files: table rows and the scripts' events.

// Column of the player-level table that holds a mount's experience limit.
inline constexpr int32_t kRideExpLimitColumn = 53;

int32_t SRideTemplateCount();
// The ridefeed.txt row of a mount at feed level `feedLv`: the row at that
// position (0-based), the empty row otherwise.
inline SCfgTableRow SRideFeedRowAtLv(int32_t feedLv) { return SGetRideFeedRow(int64_t{feedLv} + 1); }
// The local player's ride list; null while no local player exists.
SRideList* SGetOwnRideList();
// OnRideEvent.<name>(ride or nil).
void SRaiseRideEvent(const char* name, SRide* ride);
