#pragma once
// Hand-written accessors of the ranking records, included only by the
// generated package source after the #defines that switch the generated
// ones off: the five players of an instance record, read and written
// element by element with a checked index and a checked value.
#include "luaapi/tolua_checked_array.h"
#include "task/ranking.h"

ZK_TOLUA_CHECKED_ARRAY_GETTER(tolua_get_client_all_SClientInstRkLsdata_PlayerInfo, SClientInstRkLsdata, PlayerInfo,
                              SInstPlayerInfo, kRkInstMembers)
ZK_TOLUA_CHECKED_ARRAY_SETTER(tolua_set_client_all_SClientInstRkLsdata_PlayerInfo, SClientInstRkLsdata, PlayerInfo,
                              SInstPlayerInfo, kRkInstMembers)
