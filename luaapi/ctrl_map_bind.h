#pragma once
// Player control, the quest guide, maps and the local player's instance
// dialogs as the scripts see them: the methods whose Lua form differs from
// the module's own (other arguments, a result the scripts do not get, a field
// read directly, a graphics call made on the spot). Each takes the object as
// its first argument, never null (the binding checks self first), and
// carries the Lua name so a binding's messages name the function the script
// called; the package sees them through a using-directive.
#include <cstdint>
#include <string>

#include "control/player_ctrl_mgr.h"
#include "map/map.h"
#include "map/map_set.h"

class SItem;

namespace zk_luactrl {

// ---- player control
void LReleaseScreen(SClientPlayerCtrMgr* ctrl, double x, double y);
// Whatever the click did, the scripts get 0.
uint32_t RClickScreen(SClientPlayerCtrMgr* ctrl, int32_t x, int32_t y, int32_t flag);
// The camera zoom (forward: -amount); nothing during a movie or without
// the graphics library.
void CameraForword(SClientPlayerCtrMgr* ctrl, int32_t amount);
void CameraBackworld(SClientPlayerCtrMgr* ctrl, int32_t amount);
// The 180-degree turn of the camera over a second, when the avatar is there
// and no movie plays.
void TurnBack(SClientPlayerCtrMgr* ctrl);
void PlayAudio(SClientPlayerCtrMgr* ctrl, int32_t audioId, int32_t loop, int32_t inMovie, int32_t music,
               int32_t extra);
// Hides a shown loading indicator unless `visible` is 1.
void OnUIEdgeVisible(SClientPlayerCtrMgr* ctrl, int32_t visible);
// The local time "YYYY-MM-DD hh:mm:ss", in the module's own buffer.
const char* GetCurDesplayTime(SClientPlayerCtrMgr* ctrl);
void Fade(SClientPlayerCtrMgr* ctrl, int32_t fadeIn, int32_t duration);

// ---- maps
int32_t GetInstRwdCnt(SMap* map, double ignored);
int32_t GetInstanceGroupMapSubId(SMapSet* set, int32_t group, int32_t index, double ignored);
SItem* GetInstanceGroupMapSubRwdItem(SMapSet* set, int32_t group, int32_t index, int32_t slot, int32_t level);
std::string GetMapEnterDesc(SMapSet* set, int32_t map, double ignored);
uint32_t GetMapEnterMapId(SMapSet* set, int32_t map, double ignored);
uint32_t GetInstGroupId(SMapSet* set, int32_t map);

} // namespace zk_luactrl
