#pragma once
#include <cstdint>

#include "base/fixed_math.h"

struct SGeoAgent;
class SItem;

// What the map object asks of the modules that live in its cells: the NPC
// set and its NPCs, missiles, ground objects, the item module's display
// items and the movie scene manager. Each installs itself here in the
// running client; a side left uninstalled (tests of the maps alone)
// answers "none" and does nothing (no NPC is ever created, no spawn
// position fits, no item exists).
//
// Whether a pool index names a live NPC, ground object or missile, and
// whether an NPC is the local avatar, is the cells' question
// (IMapCellObjects, map/map_cell.h); the map asks it there.
//
// Used only on the thread that ticks the client core.

// Attribute words of an NPC that spawning writes.
inline constexpr int32_t kNpcAttrSpawnRow = 7;  // 0-based row of the spawn table
inline constexpr int32_t kNpcAttrCamp = 8;
// NPC kinds the map tells apart.
inline constexpr int32_t kNpcKindPlayer = 0;  // a player's avatar
inline constexpr int32_t kNpcKindHiddenFromMovies = 4;
// Reasons an NPC's representation is hidden.
inline constexpr int32_t kHideReasonMovie = 1;
inline constexpr int32_t kHideReasonMovieScene = 3;
// The placement state of NPCs the NPC set created from a server message:
// the map leaves their model alone; the library's model event places it.
inline constexpr int32_t kNpcPlacedByServer = 1;

// What the map needs of an NPC template.
struct SNpcTemplateFacts {
    int32_t spawnFlag = -1;    // npcta_spawn_flag
    int32_t specialFlag = -1;  // npcta_special_flag; -1 when the column is missing
};
// npcta_special_flag bit: the NPC stands anywhere (no ground test, spawn
// positions used as written).
inline constexpr int32_t kNpcSpecialStandAnywhere = 2;
// npcta_spawn_flag value of templates the client spawns itself.
inline constexpr int32_t kNpcSpawnByClient = 2;

class IMapNpcs {
public:
    // ---- state the map keeps in the NPC
    virtual int32_t GetKind(int32_t npc) = 0;
    virtual int32_t GetPlacementState(int32_t npc) = 0;
    virtual int32_t GetMapSlot(int32_t npc) = 0;
    virtual void SetMapSlot(int32_t npc, int32_t slot) = 0;
    virtual int32_t GetCellIndex(int32_t npc) = 0;
    virtual void SetCellIndex(int32_t npc, int32_t cell) = 0;
    virtual int32_t GetTemplateId(int32_t npc) = 0;

    // ---- entering and leaving a map
    // SNpc::SetPositionRaw: `moveModel` moves the model along, `report`
    // reports the move.
    virtual void SetPositionRaw(int32_t npc, const SPoint3& pos, bool moveModel, bool report) = 0;
    virtual void RegisterObstacle(int32_t npc) = 0;
    virtual void UnregisterObstacle(int32_t npc) = 0;
    // SNpcRepresent::SetGeometryInfo with the NPC's move mode, its geometry
    // value and collision record, the map's barrier style and a query mode.
    virtual void SetGeometryInfo(int32_t npc, int32_t barrierStyle, int32_t queryMode) = 0;
    virtual void OnEnterMap(int32_t npc) = 0;
    virtual void LeaveMap(int32_t npc) = 0;
    virtual bool IsDead(int32_t npc) = 0;
    // The NPC's death effect (SNpc::GetDeathEffect) on its representation,
    // attached to it.
    virtual void PlayDeathEffect(int32_t npc) = 0;

    // ---- standing tests
    // The NPC's 48-byte collision record; null when it has none.
    virtual const SGeoAgent* GetCollisionRecord(int32_t npc) = 0;
    virtual int32_t GetBarrierMask(int32_t npc) = 0;

    // ---- spawning
    // SNpcSet::CreateNpcInMap: a client-only NPC of the template; its pool
    // index, -1 when none was made.
    virtual int32_t CreateNpcInMap(int32_t templateId, int32_t level, const SPoint3& pos, int32_t mapSlot) = 0;
    // SNpcSet::FitSpawnPos: a free position for the template near `pos`
    // (origin: the spawn row's base position); false when none fits.
    virtual bool FitSpawnPos(int32_t templateId, int32_t mapSlot, const SPoint3& pos, const SPoint3& origin,
                             SPoint3* out) = 0;
    // False when the template has no row.
    virtual bool GetTemplateFacts(int32_t templateId, SNpcTemplateFacts* facts) = 0;
    virtual void SetHeading(int32_t npc, int32_t heading) = 0;
    virtual bool IsInSkillAction(int32_t npc) = 0;
    // SNpc::SetSkillDirection with the running skill's turn parameter.
    virtual void SetSkillDirection(int32_t npc) = 0;
    virtual void SetDirectionNotify(int32_t npc) = 0;
    virtual void ApplyTargetDirection(int32_t npc) = 0;
    virtual void SetSpawnHome(int32_t npc, const SPoint3& pos) = 0;
    virtual int32_t GetAttrWord(int32_t npc, int32_t word) = 0;
    virtual void SetAttrWord(int32_t npc, int32_t word, int32_t value) = 0;
    virtual void SetCamp(int32_t npc, int32_t camp) = 0;
    virtual void SetSpawnName(int32_t npc, const char* name) = 0;

    // ---- display
    // SNpcRepresent::SetHideReason.
    virtual void SetHideReason(int32_t npc, int32_t reason, bool hidden, int32_t value) = 0;
    // The body model exists and is visible; false without a graphics library.
    virtual bool IsBodyVisible(int32_t npc) = 0;

protected:
    ~IMapNpcs() = default;
};

// Ground objects and missiles: each keeps the map slot and cell index the
// map gives it, and a position. A ground object's SetPosition moves it
// (SObj::SetPosition); a missile only stores it.
class IMapPlacedObjects {
public:
    virtual int32_t GetMapSlot(int32_t index) = 0;
    virtual void SetMapSlot(int32_t index, int32_t slot) = 0;
    virtual int32_t GetCellIndex(int32_t index) = 0;
    virtual void SetCellIndex(int32_t index, int32_t cell) = 0;
    virtual void SetPosition(int32_t index, const SPoint3& pos) = 0;

protected:
    ~IMapPlacedObjects() = default;
};

// The item module's display items (shared records shown in reward lists).
class IMapItems {
public:
    // SItemMgr::GetDisplyItem; null when the item cannot be made.
    virtual SItem* GetDisplyItem(int32_t general, int32_t detail, int32_t particular, int32_t level) = 0;
    virtual void SetColor(SItem* item, int32_t colour) = 0;
    // What Lua reads with the item's GetUIParam.
    virtual void SetUIParam(SItem* item, int32_t value) = 0;

protected:
    ~IMapItems() = default;
};

// The movie scene manager.
class IMapMovies {
public:
    virtual bool IsMoviePlaying() = 0;

protected:
    ~IMapMovies() = default;
};

// Installing a neighbour; null puts the "none" answer back.
void SSetMapNpcs(IMapNpcs* npcs);
void SSetMapMissles(IMapPlacedObjects* missles);
void SSetMapGroundObjs(IMapPlacedObjects* objs);
void SSetMapItems(IMapItems* items);
void SSetMapMovies(IMapMovies* movies);
IMapNpcs& SGetMapNpcs();
IMapPlacedObjects& SGetMapMissles();
IMapPlacedObjects& SGetMapGroundObjs();
IMapItems& SGetMapItems();
IMapMovies& SGetMapMovies();
