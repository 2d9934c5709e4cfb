#pragma once
#include <cstdint>
#include <vector>

#include "base/fixed_math.h"
#include "map/map_cell_grid.h"
#include "map/map_geometry.h"

class SItem;

// One loaded map: its template id, the instance state the server announced
// on entry, its special flags, the boss-dead and game-end marks, its grid of
// cells (every NPC, ground object and missile in the map is linked to the
// cell holding its position) and its scene geometry.
//
// Maps live in the map pool (gMaps, two records: the current game map and a
// cut-scene's map); the map set takes and gives back the slots. A record is
// free (MapId 0) until Init and after Release. Everything runs on the thread
// that ticks the client core.

inline constexpr int32_t kMaxInstanceLv = 3;  // instance levels 0 .. 2
inline constexpr int32_t kMapOwnerTextSize = 256;

// Map types (maptemplate.txt map_type).
inline constexpr int32_t kMapTypeCity = 0;
inline constexpr int32_t kMapTypeGameInstance = 1;
inline constexpr int32_t kMapTypeActivity = 2;
inline constexpr int32_t kMapTypeBattle = 3;
inline constexpr int32_t kMapTypeOutside = 5;

// Special flag bits (map_flags).
inline constexpr uint32_t kMapSpecialCanReplay = 256;
inline constexpr uint32_t kMapSpecialCanUseSpecialShort = 512;

class SMap {
public:
    SMap() = default;
    ~SMap();
    SMap(const SMap&) = delete;
    SMap& operator=(const SMap&) = delete;

    // Lifecycle (the map set). Init sets the record up for a map id; false
    // for a missing template row, a grid of more than 1,296 cells, an
    // exhausted cell pool or a geometry failure. The id is kept even then.
    static bool Init(int32_t slot, SMap* map, int32_t mapId, int32_t instanceLv);
    static void Release(SMap* map);

    // Grid.
    int32_t GetCellIndex(const SPoint3& pos) const;
    void GetCellCoords(const SPoint3& pos, int32_t* column, int32_t* row) const;
    bool ContainsPos(const SPoint3& pos) const;
    int32_t GetNearbyCells(SMapCell** out, int32_t maxCount, int32_t margin, const SPoint3& pos) const;
    SMapCell* Cell(int32_t index) const { return Grid.Cell(index); }

    // Placing objects; indices are pool indices.
    bool AddNpc(const SPoint3& pos, int32_t npc);
    void RemoveNpcFromGrid(int32_t npc);
    void RemoveNpc(int32_t npc);
    bool LinkNpcToCell(int32_t npc, int32_t cell);
    void UnlinkNpcFromCell(int32_t cell, int32_t npc);
    bool AddMissle(const SPoint3& pos, int32_t missle);
    void RemoveMissle(int32_t missle);
    bool LinkMissleToCell(int32_t missle, int32_t cell);
    void UnlinkMissleFromCell(int32_t cell, int32_t missle);
    bool AddObj(int32_t obj, const SPoint3& pos);
    void RemoveObj(int32_t obj);
    bool LinkObjToCell(int32_t obj, int32_t cell);
    void UnlinkObjFromCell(int32_t cell, int32_t obj);

    // Ground and standing tests: true when free ground was found.
    bool GetGroundPos(SPoint3* out, const SPoint3& pos, const SGeoAgent* agent, int32_t value1, int32_t value2,
                      int32_t mask);
    bool CanNpcStandAt(int32_t npc, const SPoint3& pos, SPoint3* out);

    // Per-map tables.
    int32_t GetAreaAt(const SPoint3& pos) const;
    bool GetRevivePos(int32_t n, SPoint3* out) const;
    void GetTrapInstanceChoices(std::vector<int32_t>* out) const;

    // Template accessors (fallbacks when the row or column is missing).
    const char* GetName() const;
    const char* GetResName() const;
    int32_t GetType() const;
    int32_t IsInstance() const;
    bool IsCate(int32_t category) const;
    int32_t GetBarrierStyle() const;
    int32_t GetLvBalanceMethod() const;
    bool HasLvBalance() const;
    int32_t GetLvBalanceParam(int32_t n) const;
    int32_t GetSkillLimitCate(int32_t n) const;
    int32_t GetItemLimitCate(int32_t n) const;
    int32_t GetCampRpStyle() const;
    int32_t GetUserReviveDetail() const;
    int32_t GetReviveCostIB(int32_t which) const;
    int32_t GetParentMapId() const;
    const char* GetEnterUIEffect() const;
    int32_t GetTabMapScale() const;
    int32_t GetTabPicWidth() const;
    int32_t GetTabPicHight() const;
    int32_t GetMiniMapScale() const;
    int32_t GetMiniMapPicWidth() const;
    int32_t GetMiniMapPicHight() const;
    int32_t GetMiniMapXNum() const;
    int32_t GetMiniMapYNum() const;

    // Derived views.
    bool IsGamingInstance() const;
    bool NeedHideTitle() const;
    bool CanReplay() const;
    bool HaveSpecialFlagBit(uint32_t mask) const { return (SpecialFlags & mask) != 0; }
    int32_t GetInstRwdId() const;
    int32_t GetInstRwdCnt() const;
    // The display item of reward `index` (0..11) of the instance gift list
    // `kind` (0 or 1); null when there is none.
    SItem* GetInstRwd(int32_t kind, int32_t index) const;

    // Lua views of the state.
    int32_t GetTemplateID() const { return MapId; }
    int32_t GetInstanceLv() const { return InstanceLv; }
    int32_t GetInstanceMode() const { return InstanceMode; }
    bool IsGameEnd() const { return GameEnd != 0; }
    bool IsBossDead() const { return BossDead != 0; }

    // Events and display.
    void SetSpecialFlags(uint32_t flags);
    void OnBossDead();
    void ShowHideNpcs(bool show);
    void SpawnClientNpcs();

    int32_t SlotIndex = -1;
    int32_t MapId = 0;
    int32_t FrameCount = 0;
    int32_t InstanceLv = 0;
    int32_t InstanceMode = 0;
    uint32_t SpecialFlags = 0;
    // Cells, CellsX, CellsY, CellCount, Width and Height.
    SMapCellGrid Grid;
    int32_t LineNo = 0;
    SMapGeometry Geometry;
    int32_t ActiveSlot = -1;
    int32_t GameEnd = 0;
    int32_t BossDead = 0;
    char OwnerLeague[kMapOwnerTextSize] = {};
};

// The map in a pool slot when the slot is valid and taken; null otherwise.
SMap* SGetMapInSlot(int32_t slot);
// A slot index inside the pool's count whose record exists.
bool SIsMapIndexValid(int32_t slot);
// Claims the map pool for SMap records (the global data set-up's hook): 1 or 0.
int SCreateMapPool(int32_t capacity);
