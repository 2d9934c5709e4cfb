/*
 * Keeps the client's map records in a pool of slots, where a MapId of 0 marks a free record. Init
 * fills a record from the map's template row and sets up its cell grid and geometry; Release
 * undoes both. NPCs, missiles and ground objects are linked into the grid's cells, and their map
 * slot and position are written around that link. The other members read the template row on each
 * call, build instance rewards from the parent map's reward table and the player's gift seeds, and
 * spawn the client's own NPCs from the spawn table using the shared logic random generator.
 */
#include "map/map.h"

#include <algorithm>
#include <climits>

#include "config/cfg_list.h"
#include "config/cfg_numbers.h"
#include "config/map_tables.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "core/lua_event.h"
#include "map/map_world.h"
#include "player/player.h"
#include "player/player_set.h"

namespace {

// Template columns read here beside those map_tables.h names.
enum : int32_t {
    kTplTabmapFixWidth = 60,
    kTplTabmapFixHight = 61,
    kTplMiniPicWidth = 63,
    kTplMiniPicHight = 64,
    kTplMiniPicXNum = 65,
    kTplMiniPicYNum = 66,
    kTplEnterUiEf = 124,
    // GetInstRwdId reads this column plus InstanceLv from the parent map's row, so level 0 reads
    // column 128 and level 2 reads column 130.
    kTplInstanceRwdLv0 = 128,  // .. 130
};

// Columns of the spawn table beside those map_tables.h names.
constexpr int32_t kSpawnMovieY = kSpawnMovieX + 1;
constexpr int32_t kSpawnMovieZ = kSpawnMovieX + 2;
constexpr int32_t kSpawnMovieDir = kSpawnMovieX + 3;

// Columns of an instance reward table.
enum : int32_t {
    // Column 1 holds an item code of four comma-separated numbers. Columns 3 to 5 are non-zero
    // flags that pick a display item, and column 6 goes to the item's UI parameter.
    kInstRwdItem = 1,
    kInstRwdBindMoney = 3,
    kInstRwdBindIb = 4,
    kInstRwdExp = 5,
    kInstRwdItemWeight = 6,
};

// Bounds the n of GetLvBalanceParam. kLimitCates bounds the n of the skill and item limit
// categories.
constexpr int32_t kLvBalanceParams = 28;
constexpr int32_t kLimitCates = 5;
// Caps both GetInstRwdCnt and the index GetInstRwd accepts.
constexpr int32_t kInstRwdMaxCount = 12;
constexpr int32_t kInstGiftKinds = 2;
constexpr int32_t kItemColours = 6;  // colours 0..5
// How far above the given height GetGroundPos starts its ground query.
constexpr int32_t kGroundProbeHeight = 100;
// One full turn of heading. NormaliseHeading adds or takes away one turn at most.
constexpr int32_t kHeadingTurn = 65536;
// SetGeometryInfo's query mode for NPCs placed by the map.
constexpr int32_t kNpcGeometryQueryMode = 3;
// Display items of the money, bound IB and experience rewards.
constexpr int32_t kRwdItemGeneral = 1;
// Passed as the second number to GetDisplyItem, with kRwdItemGeneral first and zeros after it.
constexpr int32_t kRwdItemBindMoney = 235;
constexpr int32_t kRwdItemExp = 236;
constexpr int32_t kRwdItemBindIb = 237;

// Looked up again on every call, so each accessor follows the table as it is loaded at that
// moment. A map with no row gives a row whose row pointer is null.
SCfgRow TemplateRow(int32_t mapId)
{
    return SGetMapTemplateRow(SGetFixedCfg(SCfgSlotOf(kMapTemplateName)), mapId);
}

// An integer column of the map's row; `noRow` when the map has none. A
// column the file lacks reads -1 through the row access.
int32_t TemplateInt(int32_t mapId, int32_t column, int32_t noRow)
{
    const SCfgRow row = TemplateRow(mapId);
    return row.row != nullptr ? SCfgRow::GetInt(column, row) : noRow;
}

// Unlike TemplateInt there is no fallback here: the row goes to GetStr whether or not it was
// found.
const char* TemplateStr(int32_t mapId, int32_t column)
{
    return SCfgRow::GetStr(column, TemplateRow(mapId));
}

// One draw from [0, k) of the shared logic generator: the state advances
// as state x 134,775,813 + 1 and the draw is the high half of state x k.
int32_t DrawLogicRand(int32_t k)
{
    // The state is shared by reference, so every draw anywhere advances it. The number and order
    // of draws therefore decides every later value.
    uint32_t& state = SLogicRandState();
    state = state * 134775813u + 1u;
    // The product is taken in 64 bits so that state x k cannot overflow. For example, with k = 100
    // and a state of 2^31, (2^31 x 100) >> 32 = 50. The result stays in [0, k) for any positive k.
    return static_cast<int32_t>((static_cast<uint64_t>(state) * static_cast<uint64_t>(k)) >> 32);
}

struct SSpawnOffset {
    int32_t dx = 0;
    int32_t dy = 0;
};

// The scatter of one spawned NPC within `range` of its row's position: a
// radius from [0, range), each axis from [0, radius), then a sign for each
// axis. The two sign draws are taken even when there is nothing to scatter,
// so every NPC advances the generator alike.
SSpawnOffset DrawSpawnOffset(int32_t range)
{
    SSpawnOffset o;
    if (range > 0) {
        const int32_t r = DrawLogicRand(range);
        // With r of 0 the axis draws are skipped. So one NPC takes two draws when range is 0 or
        // less, three when r is 0, and five otherwise. For range 10 and r 4, each axis is drawn
        // from 0..3.
        if (r > 0) {
            o.dy = DrawLogicRand(r);
            o.dx = DrawLogicRand(r);
        }
    }
    if (DrawLogicRand(100) < 50)
        o.dy = -o.dy;
    if (DrawLogicRand(100) < 50)
        o.dx = -o.dx;
    return o;
}

// Rejects scatter coordinates that were summed in 64 bits and would not survive the cast back.
bool FitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Headings run 0..65,535; a table value one turn off either way is brought
// back by one turn.
int32_t NormaliseHeading(int32_t heading)
{
    // Widened so that adding a turn cannot overflow. For example, -100 becomes 65,436 and 70,000
    // becomes 4,464. A value two turns off, such as 140,000, stays outside 0..65,535 (74,464).
    int64_t h = heading;
    if (h < 0)
        h += kHeadingTurn;
    else if (h >= kHeadingTurn)
        h -= kHeadingTurn;
    return static_cast<int32_t>(h);
}

// Links `index` into `cell` for one kind of object. An object already in
// another cell of this map leaves that cell first, and one already in the
// target cell is not appended twice: a cell's list holds each object once.
template <class LinkFn, class UnlinkFn, class GetCellFn, class GetSlotFn, class SetCellFn>
bool LinkToCell(const SMapCellGrid& grid, int32_t mapSlot, SCellList& (*listOf)(SMapCell*), int32_t index,
                int32_t cell, LinkFn link, UnlinkFn unlink, GetCellFn getCell, GetSlotFn getSlot, SetCellFn setCell)
{
    // A bad target cell fails before the old cell is touched.
    SMapCell* target = grid.Cell(cell);
    if (target == nullptr)
        return false;
    const int32_t old = getCell(index);
    // The old cell is left only while the object's slot names this map, so a cell index kept for
    // another map's grid is not unlinked from this grid.
    if (old != cell && getSlot(index) == mapSlot) {
        if (SMapCell* before = grid.Cell(old))
            unlink(before, index);
    }
    // The cell index is written only once the object is in the target list. It stays as it was
    // when the link is refused.
    if (listOf(target).Find(index) == kCellListEnd && !link(target, index))
        return false;
    setCell(index, cell);
    return true;
}

// Passed as function pointers so that LinkToCell can search the list of the right kind.
SCellList& NpcListOf(SMapCell* c) { return c->Npcs; }
SCellList& ObjListOf(SMapCell* c) { return c->Objs; }
SCellList& MissleListOf(SMapCell* c) { return c->Missles; }

// Ground objects and missiles: the module that keeps them and the cell
// list and link operations of their kind.
struct SPlacedKind {
    IMapPlacedObjects& objects;
    bool valid;  // the index names a live object
    SCellList& (*listOf)(SMapCell*);
    bool (*link)(SMapCell*, int32_t);
    bool (*unlink)(SMapCell*, int32_t);
};

// Built again on each call, and valid is judged for that index at the moment of construction.
SPlacedKind Missles(int32_t index)
{
    return {SGetMapMissles(), SGetMapCellObjects().IsMissleValid(index), MissleListOf, SMapCell::LinkMissle,
            SMapCell::UnlinkMissle};
}

SPlacedKind GroundObjs(int32_t index)
{
    return {SGetMapGroundObjs(), SGetMapCellObjects().IsObjValid(index), ObjListOf, SMapCell::LinkObj,
            SMapCell::UnlinkObj};
}

// Adapts the module's getter and setters to the callables LinkToCell expects.
bool LinkPlaced(const SMapCellGrid& grid, int32_t mapSlot, const SPlacedKind& kind, int32_t index, int32_t cell)
{
    if (!kind.valid)
        return false;
    IMapPlacedObjects& objects = kind.objects;
    return LinkToCell(
        grid, mapSlot, kind.listOf, index, cell, kind.link, kind.unlink,
        [&](int32_t i) { return objects.GetCellIndex(i); }, [&](int32_t i) { return objects.GetMapSlot(i); },
        [&](int32_t i, int32_t c) { objects.SetCellIndex(i, c); });
}

void UnlinkPlaced(const SMapCellGrid& grid, const SPlacedKind& kind, int32_t cell, int32_t index)
{
    SMapCell* c = grid.Cell(cell);
    if (c == nullptr || !kind.valid)
        return;
    // The cell index is cleared only when the cell reports that the unlink took place.
    if (kind.unlink(c, index))
        kind.objects.SetCellIndex(index, -1);
}

// The position an object takes once it stands in no map.
constexpr SPoint3 kNowhere{-1, -1, -1};

// After the object was linked into its cell: it stands in this map at `pos`.
void PlacedAt(const SPlacedKind& kind, int32_t mapSlot, int32_t index, const SPoint3& pos)
{
    // Runs after the link, so LinkToCell's slot check still saw the object's previous map slot.
    kind.objects.SetMapSlot(index, mapSlot);
    kind.objects.SetPosition(index, pos);
}

// After the object was unlinked from its cell: it stands nowhere.
void PlacedNowhere(const SPlacedKind& kind, int32_t index)
{
    kind.objects.SetMapSlot(index, -1);
    kind.objects.SetCellIndex(index, -1);
    kind.objects.SetPosition(index, kNowhere);
}

} // namespace

// ---------------------------------------------------------------- pool

SMap::~SMap() = default;

// Returns whatever the pool's Create returns for this capacity.
int SCreateMapPool(int32_t capacity) { return gMaps.Create<SMap>(capacity); }

bool SIsMapIndexValid(int32_t slot)
{
    // The range is checked before Get, so an out-of-range slot never reaches the pool.
    return slot >= 0 && slot < gMaps.GetCapacity() && gMaps.Get<SMap>(slot) != nullptr;
}

SMap* SGetMapInSlot(int32_t slot)
{
    if (!SIsMapIndexValid(slot))
        return nullptr;
    SMap* map = gMaps.Get<SMap>(slot);
    // Release sets MapId to 0, so a released record in a valid slot reads as no map.
    return map->MapId != 0 ? map : nullptr;
}

// ---------------------------------------------------------------- lifecycle

bool SMap::Init(int32_t slot, SMap* map, int32_t mapId, int32_t instanceLv)
{
    if (map == nullptr)
        return false;
    // The slot and id are written before the row check, so a map id without a row still leaves
    // them set on the record.
    map->SlotIndex = slot;
    map->MapId = mapId;
    map->FrameCount = 0;
    const SCfgRow row = TemplateRow(mapId);
    if (row.row == nullptr)
        return false;
    // The template's flag column is kept as a bit set. SetSpecialFlags may later replace it.
    map->SpecialFlags = static_cast<uint32_t>(SCfgRow::GetInt(kMapTplFlags, row));
    // A record set up before gives its geometry back first.
    if (map->Geometry.GetRefCount() > 0)
        map->Geometry.Release();
    // More than 1,296 cells or an exhausted cell pool: no cell is kept.
    if (!map->Grid.Init(slot, SCfgRow::GetInt(kMapTplWidth, row), SCfgRow::GetInt(kMapTplHight, row)))
        return false;
    map->InstanceMode = 0;
    map->LineNo = 0;
    map->BossDead = 0;
    map->GameEnd = 0;
    map->InstanceLv = instanceLv;
    // The active slot starts as the record's own slot; Release sets it to -1.
    map->ActiveSlot = map->SlotIndex;
    if (!map->Geometry.Init(mapId)) {
        // Undoes the grid so that a failed Init keeps no cells.
        map->Grid.Release();
        return false;
    }
    // The wrapper starts without references: the map holds one.
    map->Geometry.AddRef();
    return true;
}

void SMap::Release(SMap* map)
{
    if (map == nullptr)
        return;
    // Clearing the cells destroys what is in them (the local avatar is only
    // detached) and gives the cells back to the pool.
    map->Grid.Release();
    map->ActiveSlot = -1;
    if (map->Geometry.GetRefCount() > 0)
        map->Geometry.Release();
    // Written last, so SGetMapInSlot treats the record as free only after everything has been
    // given back.
    map->MapId = 0;
    map->SlotIndex = -1;
}

// ---------------------------------------------------------------- grid

int32_t SMap::GetCellIndex(const SPoint3& pos) const { return MapId == 0 ? -1 : Grid.GetCellIndex(pos); }

void SMap::GetCellCoords(const SPoint3& pos, int32_t* column, int32_t* row) const
{
    // An unused record writes -1 to each output it was given; null outputs are skipped.
    if (MapId == 0) {
        if (column != nullptr)
            *column = -1;
        if (row != nullptr)
            *row = -1;
        return;
    }
    Grid.GetCellCoords(pos, column, row);
}

bool SMap::ContainsPos(const SPoint3& pos) const { return MapId != 0 && Grid.ContainsPos(pos); }

// Returns the number of cells written to out, 0 for an unused record.
int32_t SMap::GetNearbyCells(SMapCell** out, int32_t maxCount, int32_t margin, const SPoint3& pos) const
{
    return MapId == 0 ? 0 : Grid.GetNearbyCells(out, maxCount, margin, pos);
}

// ---------------------------------------------------------------- NPCs

bool SMap::LinkNpcToCell(int32_t npc, int32_t cell)
{
    // An invalid index is refused before the NPC module is used.
    if (!SGetMapCellObjects().IsNpcValid(npc))
        return false;
    IMapNpcs& npcs = SGetMapNpcs();
    return LinkToCell(
        Grid, SlotIndex, NpcListOf, npc, cell, SMapCell::LinkNpc, SMapCell::UnlinkNpc,
        [&](int32_t i) { return npcs.GetCellIndex(i); }, [&](int32_t i) { return npcs.GetMapSlot(i); },
        [&](int32_t i, int32_t c) { npcs.SetCellIndex(i, c); });
}

void SMap::UnlinkNpcFromCell(int32_t cell, int32_t npc)
{
    SMapCell* c = Grid.Cell(cell);
    if (c == nullptr || !SGetMapCellObjects().IsNpcValid(npc))
        return;
    if (SMapCell::UnlinkNpc(c, npc))
        SGetMapNpcs().SetCellIndex(npc, -1);
}

bool SMap::AddNpc(const SPoint3& pos, int32_t npc)
{
    // Gives -1 for an unused record, and that fails here before any link.
    const int32_t cell = GetCellIndex(pos);
    if (cell == -1 || !SGetMapCellObjects().IsNpcValid(npc))
        return false;
    IMapNpcs& npcs = SGetMapNpcs();
    // The kind is read before the link, and the result is passed as the last position argument.
    const bool notAvatar = npcs.GetKind(npc) != kNpcKindPlayer;
    if (!LinkNpcToCell(npc, cell))
        return false;
    // The slot is set after the link, so LinkToCell's old-cell check used the NPC's previous map.
    npcs.SetMapSlot(npc, SlotIndex);
    // The third argument is true unless the server placed the NPC.
    npcs.SetPositionRaw(npc, pos, npcs.GetPlacementState(npc) != kNpcPlacedByServer, notAvatar);
    // Obstacle registration, geometry set-up and the enter notice follow only a successful link,
    // in this order.
    npcs.RegisterObstacle(npc);
    npcs.SetGeometryInfo(npc, GetBarrierStyle(), kNpcGeometryQueryMode);
    npcs.OnEnterMap(npc);
    return true;
}

void SMap::RemoveNpcFromGrid(int32_t npc)
{
    IMapNpcs& npcs = SGetMapNpcs();
    // Only an NPC whose slot names this map is taken off this grid.
    if (SlotIndex == -1 || !SGetMapCellObjects().IsNpcValid(npc) || npcs.GetMapSlot(npc) != SlotIndex)
        return;
    // The death effect plays while the NPC is still in its cell.
    if (npcs.IsDead(npc))
        npcs.PlayDeathEffect(npc);
    const int32_t cell = npcs.GetCellIndex(npc);
    // An NPC whose recorded cell is not on the grid keeps its slot, obstacle and position.
    if (Grid.Cell(cell) == nullptr)
        return;
    UnlinkNpcFromCell(cell, npc);
    npcs.UnregisterObstacle(npc);
    npcs.SetMapSlot(npc, -1);
    npcs.SetPositionRaw(npc, kNowhere, false, true);
}

void SMap::RemoveNpc(int32_t npc)
{
    if (!SGetMapCellObjects().IsNpcValid(npc))
        return;
    // The NPC is told it leaves before it is taken off the grid.
    SGetMapNpcs().LeaveMap(npc);
    RemoveNpcFromGrid(npc);
}

// ---------------------------------------------------------------- missiles and ground objects

bool SMap::LinkMissleToCell(int32_t missle, int32_t cell)
{
    return LinkPlaced(Grid, SlotIndex, Missles(missle), missle, cell);
}

void SMap::UnlinkMissleFromCell(int32_t cell, int32_t missle) { UnlinkPlaced(Grid, Missles(missle), cell, missle); }

bool SMap::AddMissle(const SPoint3& pos, int32_t missle)
{
    // The position and slot are written only when the link succeeds.
    if (!LinkMissleToCell(missle, GetCellIndex(pos)))
        return false;
    PlacedAt(Missles(missle), SlotIndex, missle, pos);
    return true;
}

void SMap::RemoveMissle(int32_t missle)
{
    const SPlacedKind kind = Missles(missle);
    if (!kind.valid)
        return;
    // Unlinks from the cell the missile records. The slot, cell and position are cleared even if
    // that unlink does nothing.
    UnlinkMissleFromCell(kind.objects.GetCellIndex(missle), missle);
    PlacedNowhere(kind, missle);
}

bool SMap::LinkObjToCell(int32_t obj, int32_t cell) { return LinkPlaced(Grid, SlotIndex, GroundObjs(obj), obj, cell); }

void SMap::UnlinkObjFromCell(int32_t cell, int32_t obj) { UnlinkPlaced(Grid, GroundObjs(obj), cell, obj); }

bool SMap::AddObj(int32_t obj, const SPoint3& pos)
{
    if (!LinkObjToCell(obj, GetCellIndex(pos)))
        return false;
    PlacedAt(GroundObjs(obj), SlotIndex, obj, pos);
    return true;
}

void SMap::RemoveObj(int32_t obj)
{
    const SPlacedKind kind = GroundObjs(obj);
    if (!kind.valid)
        return;
    // As with missiles, the object is placed nowhere whatever the unlink reported.
    UnlinkObjFromCell(kind.objects.GetCellIndex(obj), obj);
    PlacedNowhere(kind, obj);
}

// ---------------------------------------------------------------- ground

bool SMap::GetGroundPos(SPoint3* out, const SPoint3& pos, const SGeoAgent* agent, int32_t value1, int32_t value2,
                        int32_t mask)
{
    (void)value2;  // the callers' second value has no place in the ground query
    SPoint3 p = pos;
    // Looked for from a little above the position; a height at the top of
    // the range stays there instead of wrapping.
    p.z = static_cast<int32_t>(std::min<int64_t>(int64_t{pos.z} + kGroundProbeHeight, INT32_MAX));
    // Starts at the probe height, so a query that writes no height leaves z at the probe.
    int32_t height = p.z;
    const int32_t found = Geometry.QueryGround(p.x, p.y, p.z, agent, mask, value1, &height);
    p.z = height;
    // out always gets x and y from pos and the queried height, even when no ground was found.
    if (out != nullptr)
        *out = p;
    return found != 0;
}

bool SMap::CanNpcStandAt(int32_t npc, const SPoint3& pos, SPoint3* out)
{
    // Filled first, so a refused NPC still leaves out equal to pos.
    if (out != nullptr)
        *out = pos;
    // Negative coordinates and positions off the grid are refused.
    if (!SGetMapCellObjects().IsNpcValid(npc) || pos.x < 0 || pos.y < 0 || pos.z < 0 || GetCellIndex(pos) == -1)
        return false;
    IMapNpcs& npcs = SGetMapNpcs();
    SNpcTemplateFacts facts;
    // A template that may stand anywhere skips the ground query.
    if (npcs.GetTemplateFacts(npcs.GetTemplateId(npc), &facts) && (facts.specialFlag & kNpcSpecialStandAnywhere))
        return true;
    // The NPC's barrier mask is limited to the map's barrier style.
    return GetGroundPos(out, pos, npcs.GetCollisionRecord(npc), 0, 0, npcs.GetBarrierMask(npc) & GetBarrierStyle());
}

// ---------------------------------------------------------------- per-map tables

int32_t SMap::GetAreaAt(const SPoint3& pos) const
{
    // Without an area table every position is in area 0.
    ILogicCfg* table = SGetMapAreaTable(SGetClientCfgList().m_maps, MapId);
    return table != nullptr ? SMapAreaCfg::FindArea(table, pos) : 0;
}

bool SMap::GetRevivePos(int32_t n, SPoint3* out) const
{
    SPoint3 p;
    // A revive point with any negative coordinate counts as missing, and out is left untouched.
    if (!SMapReviveCfg::GetPosition(SGetMapReviveTable(MapId), n, &p) || p.x < 0 || p.y < 0 || p.z < 0)
        return false;
    if (out != nullptr)
        *out = p;
    return true;
}

// Appends to out without clearing it, and skips rows whose choice is 0.
void SMap::GetTrapInstanceChoices(std::vector<int32_t>* out) const
{
    ILogicCfg* table = SGetMapTrapTable(SGetClientCfgList().m_maps, MapId);
    if (out == nullptr || table == nullptr)
        return;
    const int32_t rows = SCfgGetRowCount(table);
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t choice = SCfgGetInt(kTrapInsChoiceId, table, r);
        if (choice != 0)
            out->push_back(choice);
    }
}

// ---------------------------------------------------------------- template accessors

const char* SMap::GetName() const { return TemplateStr(MapId, kMapTplName); }
// Each accessor names its default for a map without a row; the string ones pass the row on.
const char* SMap::GetResName() const { return TemplateStr(MapId, kMapTplResName); }
const char* SMap::GetEnterUIEffect() const { return TemplateStr(MapId, kTplEnterUiEf); }
int32_t SMap::GetType() const { return TemplateInt(MapId, kMapTplType, -1); }
// Only a column value of exactly 1 counts as an instance.
int32_t SMap::IsInstance() const { return TemplateInt(MapId, kMapTplIsInstance, 0) == 1 ? 1 : 0; }

bool SMap::IsCate(int32_t category) const
{
    // Without a row the category reads as the missing value, -1.
    return TemplateInt(MapId, kMapTplCate, -1) == category;
}

// A map without a row has barrier style 0, and GetBarrierStyle masks NPC queries by that value.
int32_t SMap::GetBarrierStyle() const { return TemplateInt(MapId, kMapTplBarrierStyle, 0); }
int32_t SMap::GetLvBalanceMethod() const { return TemplateInt(MapId, kMapTplLvBalanceMethod, 0); }
bool SMap::HasLvBalance() const { return TemplateInt(MapId, kMapTplLvBalanceMethod, 0) != 0; }

int32_t SMap::GetLvBalanceParam(int32_t n) const
{
    const SCfgRow row = TemplateRow(MapId);
    // No row, or an n of 28 or more, reads 0.
    if (row.row == nullptr || n >= kLvBalanceParams)
        return 0;
    // A negative n names no column: the missing column's answer.
    return n < 0 ? -1 : SCfgRow::GetInt(kMapTplLvBalanceParam0 + n, row);
}

int32_t SMap::GetSkillLimitCate(int32_t n) const
{
    // Both limit lists take n from 0 to 4. Anything else, or a map without a row, reads -1.
    return n < 0 || n >= kLimitCates ? -1 : TemplateInt(MapId, kMapTplSkillLimitCate0 + n, -1);
}

int32_t SMap::GetItemLimitCate(int32_t n) const
{
    return n < 0 || n >= kLimitCates ? -1 : TemplateInt(MapId, kMapTplItemLimitCate0 + n, -1);
}

int32_t SMap::GetCampRpStyle() const { return TemplateInt(MapId, kMapTplCampRpStyle, 0); }
int32_t SMap::GetUserReviveDetail() const { return TemplateInt(MapId, kMapTplUserReviveDetail, -1); }

// which 0 is the local revive cost and 1 the remote one. Any other value costs 0, and a map
// without a row reads -1.
int32_t SMap::GetReviveCostIB(int32_t which) const
{
    if (which == 0)
        return TemplateInt(MapId, kMapTplReviveLocalCostIb, -1);
    if (which == 1)
        return TemplateInt(MapId, kMapTplReviveRemoteCostIb, -1);
    return 0;
}

int32_t SMap::GetParentMapId() const
{
    return SGetParentMapId(SGetFixedCfg(SCfgSlotOf(kMapTemplateName)), MapId);
}

// A map without a row reads 1 for every scale and picture size.
int32_t SMap::GetTabMapScale() const { return TemplateInt(MapId, kMapTplTabmapScale, 1); }
int32_t SMap::GetTabPicWidth() const { return TemplateInt(MapId, kTplTabmapFixWidth, 1); }
int32_t SMap::GetTabPicHight() const { return TemplateInt(MapId, kTplTabmapFixHight, 1); }
int32_t SMap::GetMiniMapScale() const { return TemplateInt(MapId, kMapTplMinimapScale, 1); }
int32_t SMap::GetMiniMapPicWidth() const { return TemplateInt(MapId, kTplMiniPicWidth, 1); }
int32_t SMap::GetMiniMapPicHight() const { return TemplateInt(MapId, kTplMiniPicHight, 1); }
int32_t SMap::GetMiniMapXNum() const { return TemplateInt(MapId, kTplMiniPicXNum, 1); }
int32_t SMap::GetMiniMapYNum() const { return TemplateInt(MapId, kTplMiniPicYNum, 1); }

// ---------------------------------------------------------------- derived views

bool SMap::IsGamingInstance() const
{
    // Needs the row, an instance flag of 1 and the game-instance type.
    return TemplateRow(MapId).row != nullptr && IsInstance() != 0 && GetType() == kMapTypeGameInstance;
}

// A map without a row has type -1, so its title is shown.
bool SMap::NeedHideTitle() const
{
    const int32_t type = GetType();
    return type == kMapTypeActivity || type == kMapTypeBattle;
}

bool SMap::CanReplay() const { return IsGamingInstance() && HaveSpecialFlagBit(kMapSpecialCanReplay); }

int32_t SMap::GetInstRwdId() const
{
    // Outside a gaming instance, or with a level outside 0 .. kMaxInstanceLv - 1, the map has no
    // reward id.
    if (!IsGamingInstance() || InstanceLv < 0 || InstanceLv >= kMaxInstanceLv)
        return 0;
    const SCfgRow parent = TemplateRow(GetParentMapId());
    return parent.row != nullptr ? SCfgRow::GetInt(kTplInstanceRwdLv0 + InstanceLv, parent) : 0;
}

int32_t SMap::GetInstRwdCnt() const
{
    // At most 12 rows count, and 0 when no table answers the id.
    ILogicCfg* table = SGetInstRwdTable(SGetClientCfgList().m_maps, GetInstRwdId());
    return table != nullptr ? std::min(SCfgGetRowCount(table), kInstRwdMaxCount) : 0;
}

SItem* SMap::GetInstRwd(int32_t kind, int32_t index) const
{
    // Kinds and indices beyond the player's gift lists name nothing.
    if (kind < 0 || kind >= kInstGiftKinds || index < 0 || index >= kInstRwdMaxCount)
        return nullptr;
    SPlayer* me = SGetMe();
    if (me == nullptr || TemplateRow(MapId).row == nullptr)
        return nullptr;
    ILogicCfg* table = SGetInstRwdTable(SGetClientCfgList().m_maps, GetInstRwdId());
    const int32_t rows = table != nullptr ? SCfgGetRowCount(table) : 0;
    if (rows <= 0)
        return nullptr;
    // The player's gift lists give the starting row and the item colours.
    const SPlayerInstResults& gifts = me->GetInstResults();
    const int32_t seed = gifts.GetInstGiftSeed(kind);
    // A negative seed would pick a row before the first.
    if (seed < 0)
        return nullptr;
    // Rows wrap around the table: a seed of 7 with index 3 over 5 rows picks row (7 + 3) % 5 = 0.
    const auto row = static_cast<int32_t>((int64_t{seed} + index) % rows);

    IMapItems& items = SGetMapItems();
    SItem* item = nullptr;
    // The flags are checked in turn, and a later one replaces an earlier pick, so experience beats
    // bound IB and bound IB beats bound money.
    if (SCfgGetInt(kInstRwdBindMoney, table, row) != 0)
        item = items.GetDisplyItem(kRwdItemGeneral, kRwdItemBindMoney, 0, 0);
    if (SCfgGetInt(kInstRwdBindIb, table, row) != 0)
        item = items.GetDisplyItem(kRwdItemGeneral, kRwdItemBindIb, 0, 0);
    if (SCfgGetInt(kInstRwdExp, table, row) != 0)
        item = items.GetDisplyItem(kRwdItemGeneral, kRwdItemExp, 0, 0);
    const char* code = SCfgGetStr(kInstRwdItem, table, row);
    // An item code replaces any flag pick. A code without exactly four numbers, or with no display
    // item, gives null even when a flag was set.
    if (*code != '\0') {
        int32_t v[4] = {};
        if (SParseNumberList(code, ',', v, 4) != 4)
            return nullptr;
        item = items.GetDisplyItem(v[0], v[1], v[2], v[3]);
        if (item == nullptr)
            return nullptr;
        const int32_t colour = gifts.GetInstGiftColor(kind, index);
        // Colours outside 0..5 leave the item's own colour.
        if (colour >= 0 && colour < kItemColours)
            items.SetColor(item, colour);
    }
    // The row's weight goes to the item's UI parameter whichever way the item was picked.
    if (item != nullptr)
        items.SetUIParam(item, SCfgGetInt(kInstRwdItemWeight, table, row));
    return item;
}

// ---------------------------------------------------------------- events and display

void SMap::SetSpecialFlags(uint32_t flags)
{
    // No event is raised when the flags are unchanged.
    if (flags == SpecialFlags)
        return;
    SpecialFlags = flags;
    SRaiseLuaEvent("OnMapEvent", "OnSpecialFlagsChg");
}

void SMap::OnBossDead()
{
    // Set before the event so that scripts handling it see the boss dead.
    BossDead = 1;
    SRaiseLuaEvent("OnMapEvent", "OnBossDead");
}

void SMap::ShowHideNpcs(bool show)
{
    SPlayer* me = SGetMe();
    if (me == nullptr)
        return;
    // When showing there is nothing to keep out, so -1 matches no NPC.
    const int32_t lastDlger = show ? -1 : me->GetLastDlgerIndex();
    IMapCellObjects& objects = SGetMapCellObjects();
    IMapNpcs& npcs = SGetMapNpcs();
    for (int32_t i = 0; i < Grid.CellCount(); ++i) {
        SMapCell* cell = Grid.Cell(i);
        SMapCellIter::Begin(cell);
        for (int32_t npc = SMapCellIter::NextNpc(cell); npc != -1; npc = SMapCellIter::NextNpc(cell)) {
            if (objects.IsLocalAvatar(npc) || npcs.GetKind(npc) == kNpcKindHiddenFromMovies)
                continue;
            const bool visible = npcs.IsBodyVisible(npc);
            // Showing touches only hidden NPCs. Hiding keeps the last dialog partner and skips
            // NPCs already hidden.
            if (show ? visible : (npc == lastDlger || !visible))
                continue;
            // The movie-scene reason is set when hiding and cleared when showing.
            npcs.SetHideReason(npc, kHideReasonMovieScene, !show, 1);
        }
    }
}

void SMap::SpawnClientNpcs()
{
    ILogicCfg* table = SGetMapSpawnTable(MapId);
    if (table == nullptr)
        return;
    IMapNpcs& npcs = SGetMapNpcs();
    const int32_t rows = SCfgGetRowCount(table);
    for (int32_t r = 0; r < rows; ++r) {
        auto col = [&](int32_t column) { return SCfgGetInt(column, table, r); };
        // The rows are ordered by instance level: the first row outside the
        // current level ends the pass.
        const int32_t lvMin = col(kSpawnInstLvLimit);
        const int32_t lvMax = col(kSpawnInstLvLimitMax);
        // A negative bound means no limit on that side.
        if ((lvMin >= 0 && InstanceLv < lvMin) || (lvMax >= 0 && InstanceLv > lvMax))
            return;
        // Only rows whose object type is 0 spawn NPCs.
        if (col(kSpawnObjType) != 0)
            continue;
        const int32_t templateId = col(kSpawnObjId);
        SNpcTemplateFacts facts;
        const bool hasTemplate = npcs.GetTemplateFacts(templateId, &facts);
        // A row is spawned when its style is 2 or when the template says the client spawns it.
        if (col(kSpawnStyle) != 2 && !(hasTemplate && facts.spawnFlag == kNpcSpawnByClient))
            continue;

        const int32_t count = col(kSpawnCount);
        const int32_t range = col(kSpawnRange);
        const bool movieRole = *SCfgGetStr(kSpawnMovieRoleName, table, r) != '\0';
        const SPoint3 base{col(kSpawnX), col(kSpawnY), col(kSpawnZ)};
        const SPoint3 anchor = movieRole ? SPoint3{col(kSpawnMovieX), col(kSpawnMovieY), col(kSpawnMovieZ)} : base;
        const int32_t heading = NormaliseHeading(col(movieRole ? kSpawnMovieDir : kSpawnDir));
        // Half the level offset per instance level, in integer division: level 10, offset 3 and
        // InstanceLv 2 give 10 + 6 / 2 = 13. The result is never below 1 and is capped at
        // INT32_MAX when created.
        const int64_t level = std::max<int64_t>(1, col(kSpawnLv) + int64_t{col(kSpawnLvOffset)} * InstanceLv / 2);
        // Standing anywhere applies only when there is a single NPC or no scatter.
        const bool standAnywhere = (facts.specialFlag & kNpcSpecialStandAnywhere) != 0 && (count == 1 || range == 0);

        for (int32_t k = 0; k < count; ++k) {
            // Drawn before the template and range checks, so a skipped NPC still advances the
            // shared generator.
            const SSpawnOffset off = DrawSpawnOffset(range);
            const int64_t x = int64_t{anchor.x} + off.dx;
            const int64_t y = int64_t{anchor.y} + off.dy;
            // A scatter past the coordinate range has no place on any map.
            if (!hasTemplate || !FitsInt32(x) || !FitsInt32(y))
                continue;
            SPoint3 pos{static_cast<int32_t>(x), static_cast<int32_t>(y), anchor.z};
            if (!standAnywhere) {
                SPoint3 fitted;
                // Fitted against the row's own position, not the movie anchor.
                if (!npcs.FitSpawnPos(templateId, SlotIndex, pos, base, &fitted))
                    continue;
                pos = fitted;
            }
            const int32_t npc =
                npcs.CreateNpcInMap(templateId, static_cast<int32_t>(std::min<int64_t>(level, INT32_MAX)), pos,
                                    SlotIndex);
            if (npc == -1)
                continue;
            npcs.SetHeading(npc, heading);
            // The direction is applied after the heading, one way for an NPC in a skill action and
            // another way otherwise.
            if (npcs.IsInSkillAction(npc))
                npcs.SetSkillDirection(npc);
            else
                npcs.SetDirectionNotify(npc);
            npcs.ApplyTargetDirection(npc);
            npcs.SetSpawnHome(npc, pos);
            // The spawn row and the camp are written only when they differ from what the NPC
            // holds.
            if (npcs.GetAttrWord(npc, kNpcAttrSpawnRow) != r)
                npcs.SetAttrWord(npc, kNpcAttrSpawnRow, r);
            // Rows marked to stay during a movie get the movie hide reason set while a movie is
            // playing.
            if (col(kSpawnMovieStay) != 0 && SGetMapMovies().IsMoviePlaying())
                npcs.SetHideReason(npc, kHideReasonMovie, false, 0);
            npcs.SetSpawnName(npc, SCfgGetStr(kSpawnName, table, r));
            const int32_t camp = col(kSpawnCamp);
            if (npcs.GetAttrWord(npc, kNpcAttrCamp) != camp) {
                npcs.SetAttrWord(npc, kNpcAttrCamp, camp);
                npcs.SetCamp(npc, camp);
            }
        }
    }
}
