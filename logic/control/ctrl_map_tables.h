#pragma once
#include <cstdint>

#include "base/fixed_math.h"

// The per-map tables the player control reads (traps, revive points,
// spawns), as plain records. Rows are 1-based, as in the scripts.

struct SCtrlTrapRow {
    SPoint3 pos;             // map_trap_x, _y, _z
    int32_t mapId = 0;       // map_trap_map_id: where the trap leads
    int32_t toReviveId = 0;  // map_trap_torevive_id: the arrival revive row
};

struct SCtrlSpawnRow {
    int32_t objType = 0;  // map_spawn_objtype
    int32_t objId = 0;    // map_spawn_objid
    SPoint3 pos;          // map_spawn_x, _y, _z
};

// Rows of the map's trap / spawn table; 0 when the map has none.
int32_t SCtrlTrapCount(int32_t mapId);
int32_t SCtrlSpawnCount(int32_t mapId);
// Row n; false when the map has no table or n is outside 1..rows.
bool SCtrlGetTrapRow(int32_t mapId, int32_t n, SCtrlTrapRow* out);
bool SCtrlGetSpawnRow(int32_t mapId, int32_t n, SCtrlSpawnRow* out);
// Revive point n of the map ("MReve_%d"); false as above.
bool SCtrlGetRevivePos(int32_t mapId, int32_t n, SPoint3* out);
