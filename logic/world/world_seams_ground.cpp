/*
 * Answers the world seams' questions about ground objects, the scene and the camera by reading
 * global getters: the object set, the player control manager, the local avatar NPC, the player and
 * the movies port. Each of these is looked up on every call. When one is absent, a query answers
 * false, 0 or null, and an action does nothing. FillCtrlObj turns an object index into the
 * control's ground-object record, including the squared distance from the avatar, so that both
 * searches share one conversion.
 */
#include <cstdint>
#include <string>

#include "control/player_ctrl_mgr.h"
#include "player/player.h"
#include "player/player_set.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/obj/obj_set.h"
#include "world/ports.h"
#include "world/scene/scene_env.h"
#include "world/world_seams.h"

// The world seams' answers that come from the ground objects and the scene
// environment.

namespace {

// The player control's focus follows the camera over 500 ms.
constexpr int32_t kCameraFollowMs = 500;

// Answers false when the index names no object or out is null. Because of this, the searches below
// can pass their result index straight in without checking it first.
bool FillCtrlObj(int32_t index, SCtrlGroundObj* out)
{
    const SObj* obj = SGetObj(index);
    if (obj == nullptr || out == nullptr)
        return false;
    out->id = obj->id;
    out->index = index;
    out->kind = obj->type;
    // Nothing marks a ground object for automatic pick-up: the record has no
    // such mark and the scripts' CanPick answers 0 for every object.
    out->pickFlag = 0;
    // An object stays pickable until a pick-up on it has started, that is, while pickStarted is 0.
    out->pickable = obj->pickStarted == 0;
    out->pos = obj->pos;
    // The distance stays 0 when there is no avatar, so without an avatar every object reads as at
    // the avatar's spot.
    out->distSq = 0;
    if (const SNpc* avatar = SGetMyNpc()) {
        // The coordinates are widened to 64 bits before subtracting. A difference of 100000
        // squares to 10^10, which is past the 32-bit range, and the sum of three such squares
        // still fits.
        const int64_t dx = int64_t{avatar->m_pos.x} - obj->pos.x;
        const int64_t dy = int64_t{avatar->m_pos.y} - obj->pos.y;
        const int64_t dz = int64_t{avatar->m_pos.z} - obj->pos.z;
        out->distSq = dx * dx + dy * dy + dz * dz;
    }
    return true;
}

} // namespace

// ================================================================ cells

bool SWorldCellObjects::IsObjValid(int32_t obj) { return SGetObj(obj) != nullptr; }

void SWorldCellObjects::DestroyObj(int32_t obj)
{
    if (SObjSet* set = SGetObjSet())
        set->DestroyObj(obj);
}

int32_t SWorldCellObjects::ObjId(int32_t obj)
{
    const SObj* record = SGetObj(obj);
    // An index that names no object reads as id 0.
    return record != nullptr ? static_cast<int32_t>(record->id) : 0;
}

int32_t SWorldCellObjects::FocusedObjId()
{
    const SClientPlayerCtrMgr* control = SGetPlayerCtrMgr();
    // Reads 0 when there is no player control manager.
    return control != nullptr ? static_cast<int32_t>(control->focusedObjId) : 0;
}

void SWorldCellObjects::FocusNearestObj()
{
    if (SClientPlayerCtrMgr* control = SGetPlayerCtrMgr())
        control->FocusNearestObj();
}

// ================================================================ map set

void SWorldMapSetNpcs::PlayBackgroundMusic(const std::string& name, int32_t loop, int32_t force)
{
    SPlaySceneBackgroundMusic(name.c_str(), loop, force);
}

void SWorldMapSetNpcs::PreloadSceneAt(const SPoint3& pos, int32_t value)
{
    SPreloadSceneAt(pos.x, pos.y, pos.z, value);
}

// ================================================================ player

bool SWorldPlayerNpcs::GetGroundObject(int32_t index, SGroundObjectFacts* facts)
{
    const SObj* obj = SGetObj(index);
    if (obj == nullptr || facts == nullptr)
        return false;
    facts->kind = obj->type;
    facts->id = obj->id;
    return true;
}

void SWorldPlayerNpcs::SetCameraTarget(int32_t npcIndex)
{
    SNpc* npc = SGetNpc(npcIndex);
    // When the NPC is missing, a null target is passed through rather than returning early. The
    // camera follows over kCameraFollowMs.
    SSetCameraTarget(npc != nullptr ? &npc->m_represent.m_body : nullptr, 0, &SGetSceneCamera(), kCameraFollowMs, 1);
}

// ================================================================ player control

bool SWorldCtrlNpcs::FindNearestObj(uint32_t mask, SCtrlGroundObj* out)
{
    const SObjSet* set = SGetObjSet();
    const SNpc* avatar = SGetMyNpc();
    if (set == nullptr || avatar == nullptr)
        return false;
    // The nearest object matching mask is searched for from the avatar's position, and the index
    // found is checked and converted by FillCtrlObj.
    return FillCtrlObj(set->FindNearestObj(avatar->m_pos, mask), out);
}

bool SWorldCtrlNpcs::FindObjByID(uint32_t id, SCtrlGroundObj* out)
{
    const SObjSet* set = SGetObjSet();
    // The && stops the lookup when the set is absent. An id the set cannot resolve fails in
    // FillCtrlObj.
    return set != nullptr && FillCtrlObj(set->FindObjIndex(id), out);
}

void SWorldCtrlNpcs::ReqPick(uint32_t id)
{
    const SObjSet* set = SGetObjSet();
    // The id is turned into an object index here, and the pick-up request is made only when both
    // the player and the object set exist.
    if (SPlayer* me = SGetMe(); me != nullptr && set != nullptr)
        me->ReqPick(set->FindObjIndex(id));
}

bool SWorldCtrlNpcs::StartPickup(int32_t objIndex)
{
    SNpc* avatar = SGetMyNpc();
    // Any nonzero answer from the action counts as a started pick-up.
    return avatar != nullptr && avatar->m_action.StartPickup(objIndex) != 0;
}

void* SWorldCtrlNpcs::GetObjObject(int32_t objIndex) { return SGetObj(objIndex); }

std::string SWorldCtrlNpcs::CurrentSceneName() { return SGetCurrentSceneName(); }
// A movie inside the world scene leaves the game's sounds and the avatar's
// own effects on; one in a scene of its own (or none) does not matter here.
bool SWorldCtrlNpcs::MovieKeepsSounds()
{
    IWorldMoviesPort* movies = SGetMoviesPort();
    return movies != nullptr && movies->PlaysInWorld();
}
// Local effects follow exactly the same rule as sounds.
bool SWorldCtrlNpcs::MovieKeepsLocalEffects() { return MovieKeepsSounds(); }
// A proposal movie has ended: a proposal made to the local player is shown now.
void SWorldCtrlNpcs::FireReqMarriage()
{
    if (SPlayer* me = SGetMe())
        SFireReqMarriage(&me->m_Marriager);
}
void SWorldCtrlNpcs::HoldScene(const std::string& scene) { SHoldScene(scene.c_str()); }
void SWorldCtrlNpcs::SwitchScene(const std::string& scene) { SSwitchScene(scene.c_str()); }
bool SWorldCtrlNpcs::LoadScene(const std::string& scene) { return SLoadScene(scene.c_str()) != 0; }
void SWorldCtrlNpcs::SetSceneAltMusic(const std::string& music) { SSetSceneAltMusic(music.c_str()); }

void SWorldCtrlNpcs::SetCameraTarget(int64_t model, int32_t mode, int32_t ms, int32_t force)
{
    SNpc* avatar = SGetMyNpc();
    // A negative handle is rejected before any unit is compared.
    if (avatar == nullptr || model < 0)
        return;
    SNpcRepresent& represent = avatar->m_represent;
    // The handle is matched against the body unit first, then the second unit, so the body wins if
    // both carry it. When neither matches, the camera is left as it is.
    SMeshUnit* unit = represent.m_body.m_nHandle == model     ? &represent.m_body
                      : represent.m_second.m_nHandle == model ? &represent.m_second
                                                              : nullptr;
    if (unit != nullptr)
        SSetCameraTarget(unit, mode, &SGetSceneCamera(), ms, force);
}
