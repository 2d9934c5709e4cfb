/*
 * Fits the player-control and map-set methods to the argument lists the scripts use. Each function
 * forwards to the module's own method, ignoring trailing double arguments, reordering arguments or
 * fixing the result, and the camera calls go to the graphics interface directly. Zoom is the one
 * path for both camera directions: it checks for the graphics object and a playing movie before
 * zooming, and Negated turns a forward step into a negative zoom amount. The reward-item lookup
 * turns a four-part code from the map set into an item description through the item manager.
 */
#include "luaapi/ctrl_map_bind.h"

#include <cstdint>
#include <limits>

#include "base/file_utils.h"
#include "core/client_interface.h"
#include "item/item_mgr.h"
#include "platform/graphics/graphic.h"
#include "sys/clock.h"
#include "world/scene/scene_env.h"

namespace zk_luactrl {

namespace {

// -amount without the overflow of negating INT32_MIN.
int32_t Negated(int32_t amount)
{
    // Example: Negated(5) gives -5, while Negated(INT32_MIN) gives INT32_MAX, because +2147483648
    // does not fit in int32_t.
    return amount == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -amount;
}

void Zoom(SClientPlayerCtrMgr* ctrl, int32_t amount)
{
    IGraphic* graphic = SGetGraphic();
    // Both checks come before the zoom: without a graphics object there is nothing to call, and a
    // playing movie leaves the camera as it is.
    if (graphic != nullptr && !ctrl->MoviePlaying())
        graphic->ZoomCamera(amount);
}

} // namespace

// ---------------------------------------------------------------- player control

void LReleaseScreen(SClientPlayerCtrMgr* ctrl, double, double) { ctrl->LReleaseScreen(); }

uint32_t RClickScreen(SClientPlayerCtrMgr* ctrl, int32_t x, int32_t y, int32_t flag)
{
    ctrl->RClickScreen(x, y, flag);
    return 0;
}

// Forward zooms by the negated amount, so CameraForword(ctrl, 3) calls ZoomCamera(-3) and
// CameraBackworld(ctrl, 3) calls ZoomCamera(3).
void CameraForword(SClientPlayerCtrMgr* ctrl, int32_t amount) { Zoom(ctrl, Negated(amount)); }

void CameraBackworld(SClientPlayerCtrMgr* ctrl, int32_t amount) { Zoom(ctrl, amount); }

void TurnBack(SClientPlayerCtrMgr* ctrl)
{
    IGraphic* graphic = SGetGraphic();
    // The control's TurnBack runs first, whatever the graphics state; the camera turn of 180 over
    // 1000 follows only when it returns true and graphics exist.
    if (ctrl->TurnBack() && graphic != nullptr)
        graphic->TurnCameraAround(180, 1000);
}

void PlayAudio(SClientPlayerCtrMgr* ctrl, int32_t audioId, int32_t loop, int32_t inMovie, int32_t music,
               int32_t /*extra*/)
{
    // The audio device takes no extra value.
    ctrl->PlayAudio(audioId, loop, inMovie, music);
}

void OnUIEdgeVisible(SClientPlayerCtrMgr* ctrl, int32_t visible)
{
    // The stored time is reduced to 1 or 0 so it can be compared with the script's flag; the
    // handler runs only while shown, for any visible other than 1, e.g. 0 or 2.
    const int32_t shown = ctrl->edgeVisibleTime != 0 ? 1 : 0;
    if (visible != shown && shown == 1)
        ctrl->OnUIEdgeVisible();
}

const char* GetCurDesplayTime(SClientPlayerCtrMgr* ctrl)
{
    // The text is written into the control's own displayTimeText, limited to its size, so each
    // call overwrites the previous text.
    return SFormatTime(ctrl->displayTimeText, plat::UnixTime(), sizeof ctrl->displayTimeText);
}

// The scene fade takes the duration first, the reverse of the script's order.
void Fade(SClientPlayerCtrMgr*, int32_t fadeIn, int32_t duration) { SFadeScene(duration, fadeIn); }

// ---------------------------------------------------------------- maps

int32_t GetInstRwdCnt(SMap* map, double) { return map->GetInstRwdCnt(); }

int32_t GetInstanceGroupMapSubId(SMapSet* set, int32_t group, int32_t index, double)
{
    return set->GetInstanceGroupMapSubId(group, index);
}

SItem* GetInstanceGroupMapSubRwdItem(SMapSet* set, int32_t group, int32_t index, int32_t slot, int32_t level)
{
    int32_t code[4] = {};
    SItemMgr* items = SGetItemMgr();
    // Without the item manager, or when the map set finds no reward code, the result is nullptr;
    // otherwise the four filled code cells select the item description.
    if (items == nullptr || !set->GetInstanceGroupMapSubRwdItemCode(group, index, slot, level, code))
        return nullptr;
    return items->GetDescItem(code[0], code[1], code[2], code[3]);
}

std::string GetMapEnterDesc(SMapSet* set, int32_t map, double) { return set->GetMapEnterDesc(map); }

uint32_t GetMapEnterMapId(SMapSet* set, int32_t map, double)
{
    return static_cast<uint32_t>(set->GetMapEnterMapId(map));
}

uint32_t GetInstGroupId(SMapSet* set, int32_t map) { return static_cast<uint32_t>(set->GetInstanceChoiceGroup(map)); }

} // namespace zk_luactrl
