#pragma once
#include <cstdint>

// The league marker of a player record, kept beside the record's league
// membership: -1 from the record's initialisation, and set back to -1
// whenever the player's land changes (synchronised value 1).
int32_t SGetLeagueMarker(int32_t slot);
void SSetLeagueMarker(int32_t slot, int32_t marker);
