#pragma once
#include <cstdint>

#include "config/npc_tables.h"

class SRide;
class SRideList;

// Shared by the mount files: table rows and the scripts' events.

// Column of the player-level table that holds a mount's experience limit.
inline constexpr int32_t kRideExpLimitColumn = 53;

// Template t of ride.txt (row t - 1); the empty row otherwise.
SCfgTableRow SRideTemplateRow(int32_t templateId);
int32_t SRideTemplateCount();
// Row `position` (0-based) of ridefeed.txt; the empty row otherwise.
SCfgTableRow SRideFeedRow(int32_t position);
// The local player's ride list; null while no local player exists.
SRideList* SGetOwnRideList();
// OnRideEvent.<name>(ride or nil).
void SRaiseRideEvent(const char* name, SRide* ride);
