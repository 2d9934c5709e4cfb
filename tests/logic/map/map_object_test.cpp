// The map object: set-up and release over the cell pool and the geometry
// cache, the grid as the map answers it, placing NPCs, missiles and ground
// objects, ground tests, the per-map tables and the template accessors.
#include "map/map.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "tests/logic/map/map_object_fixture.h"

namespace {

using mapobj::MapObjectTest;
using mapobj::MapOfSize;
using mapobj::Named;

// Shorthand for the cell edge length; the cases below show it is 4096, since 4096 wide gives one
// column and 4097 gives two.
constexpr int32_t kCell = kMapCellSize;

// Turns the first n cell pointers into their Index values, so a returned cell order can be
// compared against a plain list of numbers.
std::vector<int32_t> CellIndices(SMapCell* const* cells, int32_t n)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < n; ++i)
        out.push_back(cells[i]->Index);
    return out;
}

// ---------------------------------------------------------------- set-up and release

TEST_F(MapObjectTest, InitLaysCellsOverTheTemplateSize)
{
    // Each case gives a template size, whether Init should succeed, and the grid it should lay
    // down (column and row counts).
    struct Case {
        int32_t width, height;
        bool ok;
        int32_t cellsX, cellsY;
    };
    // Column and row counts are the size divided by the cell edge and rounded up: 8193 / 4096
    // gives 3 rows. 36 x 36 = 1,296 cells is accepted while 1,297 is refused, so the two cases sit
    // on either side of the grid limit.
    const Case cases[] = {
        {4096, 4096, true, 1, 1},
        {4097, 4096, true, 2, 1},
        {4096, 8193, true, 1, 3},
        {36 * kCell, 36 * kCell, true, 36, 36},
        // 1,297 cells: refused, nothing taken.
        {1297 * kCell, kCell, false, 0, 0},
        // No size: no cells, and no geometry either.
        {0, 4096, false, 0, 0},
        {4096, -5, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Each case gets its own table scope, so one case's template row cannot leak into the
        // next.
        mapobj::TableScope scope;
        ASSERT_TRUE(scope.Template({MapOfSize(c.width, c.height, {{"map_flags", "96"}})}));
        // The map already in the pool's first slot is reused when there is one, so repeated cases
        // do not grow the map pool.
        SMap* map = gMaps.IsCreated() && gMaps.GetLiveCount() > 0 ? gMaps.Get<SMap>(0) : NewMap();
        EXPECT_EQ(c.ok, Init(map, 1, 2));
        // MapId and SpecialFlags are expected even when Init fails, so both are stored before the
        // size check can refuse the map.
        EXPECT_EQ(1, map->MapId);
        EXPECT_EQ(c.cellsX, map->Grid.CellsX());
        EXPECT_EQ(c.cellsY, map->Grid.CellsY());
        EXPECT_EQ(c.cellsX * c.cellsY, map->Grid.CellCount());
        EXPECT_EQ(c.cellsX * c.cellsY, g_MapCells.GetLiveCount());
        EXPECT_EQ(96u, map->SpecialFlags);
        // Geometry for map 1 is held only by a successful Init, and Release must drop both the
        // cells and that reference in every case.
        EXPECT_EQ(c.ok ? 1 : 0, SGetGeometryRefCount(1));
        SMap::Release(map);
        EXPECT_EQ(0, g_MapCells.GetLiveCount());
        EXPECT_EQ(0, SGetGeometryRefCount(1));
    }
}

// Init has to clear the per-run state left on a reused map object, and two maps of the same id
// share one geometry object.
TEST_F(MapObjectTest, InitSetsTheStateAndReleaseGivesEverythingBack)
{
    ASSERT_TRUE(tables.Template({MapOfSize(8192, 8192, {{"map_flags", "5"}})}));
    SMap* a = NewMap();
    SMap* b = NewMap();
    // These fields are set to nonzero values so the check that Init zeroes them means something.
    a->BossDead = a->GameEnd = 1;
    a->LineNo = 9;
    a->InstanceMode = 1;
    a->FrameCount = 40;
    ASSERT_TRUE(Init(a, 1, 2));
    EXPECT_EQ(0, a->SlotIndex);
    EXPECT_EQ(0, a->ActiveSlot);
    // The third Init argument becomes InstanceLv.
    EXPECT_EQ(2, a->InstanceLv);
    EXPECT_EQ(0, a->BossDead + a->GameEnd + a->LineNo + a->InstanceMode + a->FrameCount);
    EXPECT_EQ(4, a->Grid.CellCount());
    // Every cell records the pool slot of the map that owns it; here that is slot 0 for map a.
    EXPECT_EQ(0, a->Cell(3)->MapSlot);
    // The map holds its wrapper and the wrapper holds the shared object.
    EXPECT_EQ(1, a->Geometry.GetRefCount());
    // A second map of the same id takes the next pool slot (1) and raises the shared geometry
    // count to 2. Its 4 cells bring the live total to 8.
    ASSERT_TRUE(Init(b, 1, -1));
    EXPECT_EQ(2, SGetGeometryRefCount(1));
    EXPECT_EQ(1, b->SlotIndex);
    EXPECT_EQ(8, g_MapCells.GetLiveCount());

    // Release resets the id to 0 and both slots to -1. It returns only this map's 4 cells and
    // drops its own geometry reference, leaving the other map's reference at 1.
    SMap::Release(a);
    EXPECT_EQ(0, a->MapId);
    EXPECT_EQ(-1, a->SlotIndex);
    EXPECT_EQ(-1, a->ActiveSlot);
    EXPECT_EQ(0, a->Grid.CellCount());
    EXPECT_EQ(0, a->Geometry.GetRefCount());
    EXPECT_EQ(1, SGetGeometryRefCount(1));
    EXPECT_EQ(4, g_MapCells.GetLiveCount());
    SMap::Release(b);
    EXPECT_EQ(0, SGetGeometryRefCount(1));
    // The library release call is made once, when the last map holding the shared geometry lets
    // go.
    EXPECT_EQ(1u, geoLog.Count("Lib::ReleaseGeometry"));
    EXPECT_EQ(0, g_MapCells.GetLiveCount());
}

// The template only has a row for map 1, so map 7 is refused but still keeps its id. No cells are
// taken and no slot becomes active.
TEST_F(MapObjectTest, InitWithoutTemplateRowKeepsTheIdOnly)
{
    ASSERT_TRUE(tables.Template({MapOfSize(8192, 8192)}));
    SMap* map = NewMap();
    EXPECT_FALSE(Init(map, 7));
    EXPECT_EQ(7, map->MapId);
    EXPECT_EQ(0, map->Grid.CellCount());
    EXPECT_EQ(-1, map->ActiveSlot);
    EXPECT_EQ(0, g_MapCells.GetLiveCount());
}

TEST_F(MapObjectTest, ExhaustedCellPoolFailsWithoutLosingCells)
{
    // The default cell pool is replaced with one of six cells, so the second map cannot fit beside
    // the first.
    g_MapCells.Free();
    ASSERT_EQ(1, SCreateMapCellPool(6));
    // An 8192 x 8192 map needs 2 x 2 = 4 cells and a 12288 x 4096 map needs 3 x 1 = 3 cells; 4 + 3
    // = 7 is more than 6.
    ASSERT_TRUE(tables.Template({MapOfSize(8192, 8192), MapOfSize(12288, 4096)}));
    SMap* a = NewMap();
    SMap* b = NewMap();
    ASSERT_TRUE(Init(a, 1));
    EXPECT_EQ(4, g_MapCells.GetLiveCount());
    // Three more cells are needed, two are left.
    EXPECT_FALSE(Init(b, 2));
    // A refused Init keeps no partial grid, returns nothing to the pool, and holds no geometry for
    // map 2.
    EXPECT_EQ(0, b->Grid.CellCount());
    EXPECT_EQ(4, g_MapCells.GetLiveCount());
    EXPECT_EQ(0, SGetGeometryRefCount(2));
    SMap::Release(a);
    // With map a released, all six cells are free again and map b's three fit.
    EXPECT_TRUE(Init(b, 2));
    EXPECT_EQ(3, g_MapCells.GetLiveCount());
}

TEST_F(MapObjectTest, WithoutGeometryTheMapHasNoCellsButServesItsRow)
{
    // No geometry library is available while this scope lasts.
    zktest::ScopedGeometryLibrary absent(nullptr);
    ASSERT_TRUE(tables.Template({MapOfSize(8192, 8192, {{"map_name", "Vale"}, {"map_type", "3"}})}));
    SMap* map = NewMap();
    world.Npc(5);
    EXPECT_FALSE(Init(map, 1));
    EXPECT_EQ(0, map->Grid.CellCount());
    EXPECT_EQ(0, g_MapCells.GetLiveCount());
    // Template accessors still read row 1 even though Init failed; map_type 3 is enough for
    // NeedHideTitle.
    EXPECT_STREQ("Vale", map->GetName());
    EXPECT_TRUE(map->NeedHideTitle());
    EXPECT_EQ(-1, map->GetCellIndex(SPoint3{10, 10, 0}));
    // With no grid, position lookups return -1 and placing fails before any NPC hook runs.
    EXPECT_FALSE(map->AddNpc(SPoint3{10, 10, 0}, 5));
    SPoint3 out;
    // With no geometry the ground query fails, but out is still filled with the start height, z +
    // 100 = 130.
    EXPECT_FALSE(map->GetGroundPos(&out, SPoint3{10, 20, 30}, nullptr, 0, 0, 1));
    EXPECT_EQ((SPoint3{10, 20, 130}), out);
    EXPECT_FALSE(map->CanNpcStandAt(5, SPoint3{10, 20, 30}, &out));
}

TEST_F(MapObjectTest, ReleaseDestroysWhatTheCellsHoldButTheAvatar)
{
    ASSERT_TRUE(tables.Template({MapOfSize(8192, 8192)}));
    SMap* map = NewMap();
    ASSERT_TRUE(Init(map, 1));
    world.Npc(3);
    world.Npc(4);
    world.avatar = 4;
    // Naming an id in these tables is enough to create the record. Missile 5 further down is never
    // named and counts as not live.
    world.objs.recs[8];
    world.missles.recs[9];
    // The four objects land in four different cells (0, 1, 2 and 3), so Release has to walk the
    // whole grid.
    ASSERT_TRUE(map->AddNpc(SPoint3{100, 100, 0}, 3));
    ASSERT_TRUE(map->AddNpc(SPoint3{5000, 100, 0}, 4));
    ASSERT_TRUE(map->AddObj(8, SPoint3{100, 5000, 0}));
    ASSERT_TRUE(map->AddMissle(SPoint3{5000, 5000, 0}, 9));
    world.log.Clear();
    SMap::Release(map);
    // The avatar (NPC 4) is only detached, while the other NPC, the ground object and the missile
    // are destroyed. The log must match this exact order.
    EXPECT_EQ((std::vector<std::string>{"DestroyNpc(3)", "DetachNpc(4)", "DestroyObj(8)", "DestroyMissle(9)"}),
              world.log.Calls());
    EXPECT_EQ(0, g_MapCells.GetLiveCount());
}

// ---------------------------------------------------------------- the pool

TEST_F(MapObjectTest, MapsInSlotsAreThoseSetUp)
{
    // With no map created, slot 0 is not a valid index.
    EXPECT_FALSE(SIsMapIndexValid(0));
    EXPECT_EQ(nullptr, SGetMapInSlot(0));
    ASSERT_TRUE(tables.Template({MapOfSize(4096, 4096)}));
    SMap* a = NewMap();
    // Creating one map leaves the pool with room for two, but only slot 0 holds a record.
    EXPECT_EQ(2, gMaps.GetCapacity());
    EXPECT_TRUE(SIsMapIndexValid(0));
    EXPECT_FALSE(SIsMapIndexValid(1));  // no record yet
    // A slot with a record but a zero id still counts as free, so the lookup returns null until
    // Init gives it an id.
    EXPECT_EQ(nullptr, SGetMapInSlot(0));  // free while its id is 0
    ASSERT_TRUE(Init(a, 1));
    EXPECT_EQ(a, SGetMapInSlot(0));
    // Negative slots, slots past the record count and the largest int all return null rather than
    // being read.
    for (int32_t slot : {-1, 1, 2, INT32_MAX})
        EXPECT_EQ(nullptr, SGetMapInSlot(slot)) << slot;
    SMap::Release(a);
    EXPECT_EQ(nullptr, SGetMapInSlot(0));
}

// ---------------------------------------------------------------- the grid

TEST_F(MapObjectTest, GridAnswersThroughTheMap)
{
    // A 5000-wide map needs 2 columns (5000 / 4096 rounded up) and 3 rows.
    ASSERT_TRUE(tables.Template({MapOfSize(5000, 3 * kCell)}));
    SMap* map = NewMap();
    ASSERT_TRUE(Init(map, 1));
    // x = Width lies inside the last column but outside the map.
    const SPoint3 edge{5000, 10, 0};
    // 5000 / 4096 = column 1, row 0, which is index 1 in a 2-column grid. The cell exists even
    // though x = 5000 is past Width.
    EXPECT_EQ(1, map->GetCellIndex(edge));
    // ContainsPos bounds x by Width itself, not by the cell edge, and treats Width as outside.
    EXPECT_FALSE(map->ContainsPos(edge));
    EXPECT_TRUE(map->ContainsPos(SPoint3{4999, 10, 0}));
    // 8192 / 4096 = column 2, one past the last of the 2 columns, so there is no cell.
    EXPECT_EQ(-1, map->GetCellIndex(SPoint3{8192, 10, 0}));
    EXPECT_EQ(-1, map->GetCellIndex(SPoint3{-1, 10, 0}));
    int32_t column = 0, row = 0;
    map->GetCellCoords(SPoint3{9000, 20000, 0}, &column, &row);  // no upper bound
    // 9000 / 4096 = 2 and 20000 / 4096 = 4. Both are returned even though the grid has only
    // columns 0..1 and rows 0..2.
    EXPECT_EQ(2, column);
    EXPECT_EQ(4, row);

    SMap::Release(map);
    // After Release the grid is empty. Index and coordinates come back as -1, and no nearby cells
    // are returned.
    EXPECT_EQ(-1, map->GetCellIndex(SPoint3{10, 10, 0}));
    map->GetCellCoords(SPoint3{10, 10, 0}, &column, &row);
    EXPECT_EQ(-1, column);
    EXPECT_EQ(-1, row);
    SMapCell* out[9];
    EXPECT_EQ(0, map->GetNearbyCells(out, 9, 4096, SPoint3{10, 10, 0}));
}

TEST_F(MapObjectTest, NearbyCellsInTheirOrder)
{
    // A 3 x 3 grid, where index = row * 3 + column.
    ASSERT_TRUE(tables.Template({MapOfSize(3 * kCell, 3 * kCell)}));
    SMap* map = NewMap();
    ASSERT_TRUE(Init(map, 1));
    struct Case {
        SPoint3 pos;
        int32_t margin, max;
        std::vector<int32_t> cells;
    };
    // The order is: own cell, the cell below, above, left, right, then the four diagonals
    // (below-left, below-right, above-left, above-right). A neighbour is listed only when the
    // position is within margin of the edge it shares, and only if it exists. At (4196, 100) the
    // point is 100 from column 1's left edge, so with margin 200 only cell 0 joins cell 1. At
    // (8096, 8096) it is 96 from the right and bottom edges, which gives 4, 7, 5, 8. Max cuts the
    // list short: 4, 7, 1.
    const Case cases[] = {
        {{6000, 6000, 0}, 4096, 9, {4, 7, 1, 3, 5, 6, 8, 0, 2}},
        {{6000, 6000, 0}, 0, 9, {4}},
        {{6000, 6000, 0}, 4096, 3, {4, 7, 1}},
        {{100, 100, 0}, 4096, 9, {0, 3, 1, 4}},        // top-left corner
        {{12000, 12000, 0}, 4096, 9, {8, 5, 7, 4}},    // bottom-right corner
        {{4096 + 100, 100, 0}, 200, 9, {1, 0}},        // near the left edge only
        {{4096 + 4000, 4096 + 4000, 0}, 200, 9, {4, 7, 5, 8}},
    };
    for (const Case& c : cases) {
        SMapCell* out[9] = {};
        const int32_t n = map->GetNearbyCells(out, c.max, c.margin, c.pos);
        EXPECT_EQ(c.cells, CellIndices(out, n)) << c.pos.x << "," << c.pos.y << " margin " << c.margin;
    }
}

// ---------------------------------------------------------------- placing objects

class MapPlacing : public MapObjectTest {
protected:
    // Every placing case runs on an 8192 x 8192 map (a 2 x 2 grid, cells 0..3) with barrier style
    // 6.
    void SetUp() override
    {
        ASSERT_TRUE(tables.Template({MapOfSize(8192, 8192, {{"map_barrier_style", "6"}})}));
        map = NewMap();
        ASSERT_TRUE(Init(map, 1));
    }
    // Returns the NPC ids held in one cell's list, in stored order, so a duplicate would show up.
    std::vector<int32_t> NpcsIn(int32_t cell)
    {
        std::vector<int32_t> out;
        SCellList& list = map->Cell(cell)->Npcs;
        for (int32_t i = 0; i < list.Size(); ++i)
            out.push_back(list.At(i));
        return out;
    }
    SMap* map = nullptr;
};

TEST_F(MapPlacing, AddNpcLinksPlacesAndEnters)
{
    struct Case {
        int32_t kind, placement;
        const char* position;
    };
    // The two flags passed to SetPositionRaw depend on the NPC: kind 0 clears the last one and
    // placement 1 clears the first one.
    const Case cases[] = {
        {0, 0, "SetPositionRaw(10,5000,100,7,true,false)"},  // the avatar: its model moves, no report
        {2, 0, "SetPositionRaw(10,5000,100,7,true,true)"},
        {2, 1, "SetPositionRaw(10,5000,100,7,false,true)"},  // placed by the server
    };
    for (const Case& c : cases) {
        // The record is reset each round so the previous case's kind, placement or cell does not
        // carry over.
        world.Npc(10) = mapobj::NpcRec{};
        world.Npc(10).kind = c.kind;
        world.Npc(10).placement = c.placement;
        world.log.Clear();
        ASSERT_TRUE(map->AddNpc(SPoint3{5000, 100, 7}, 10));
        // AddNpc calls its hooks in this order: set the map slot, set the raw position, register
        // the obstacle, pass the barrier style (6), then the enter hook. (5000, 100) falls in cell
        // 1.
        EXPECT_EQ((std::vector<std::string>{"SetMapSlot(10,0)", c.position, "RegisterObstacle(10)",
                                            "SetGeometryInfo(10,6,3)", "OnEnterMap(10)"}),
                  world.log.Calls());
        EXPECT_EQ(1, world.Npc(10).cell);
        EXPECT_EQ(std::vector<int32_t>{10}, NpcsIn(1));
        // Removing from the grid empties cell 1, so the next round starts clean.
        map->RemoveNpcFromGrid(10);
        EXPECT_TRUE(NpcsIn(1).empty());
    }
}

TEST_F(MapPlacing, AddNpcRefusesFreeSlotsAndPositionsOffTheGrid)
{
    // NPC 11 exists but is not live, NPC 99 was never created, and NPC 12 is live.
    world.Npc(11).live = false;
    world.Npc(12);
    EXPECT_FALSE(map->AddNpc(SPoint3{10, 10, 0}, 11));   // a free slot
    EXPECT_FALSE(map->AddNpc(SPoint3{10, 10, 0}, 99));   // never made
    EXPECT_FALSE(map->AddNpc(SPoint3{8192, 10, 0}, 12));  // beyond the last column
    // Every refusal happens before any hook is called and before any cell list is touched.
    EXPECT_FALSE(map->AddNpc(SPoint3{10, -1, 0}, 12));
    EXPECT_TRUE(world.log.Calls().empty());
    for (int32_t cell = 0; cell < 4; ++cell)
        EXPECT_TRUE(NpcsIn(cell).empty());
}

TEST_F(MapPlacing, AnNpcIsInOneCellOnly)
{
    world.Npc(10);
    ASSERT_TRUE(map->AddNpc(SPoint3{10, 10, 0}, 10));
    // Placing again inside the same cell does not add a second entry to the list.
    ASSERT_TRUE(map->AddNpc(SPoint3{10, 20, 0}, 10));  // the same cell again
    EXPECT_EQ(std::vector<int32_t>{10}, NpcsIn(0));
    // Moving to (5000, 5000), which is cell 3, unlinks the NPC from cell 0 first, so an NPC is
    // never listed in two cells.
    ASSERT_TRUE(map->AddNpc(SPoint3{5000, 5000, 0}, 10));
    EXPECT_TRUE(NpcsIn(0).empty());
    EXPECT_EQ(std::vector<int32_t>{10}, NpcsIn(3));
    EXPECT_EQ(3, world.Npc(10).cell);
}

TEST_F(MapPlacing, LinkAndUnlinkCheckCellAndIndex)
{
    world.Npc(10);
    world.Npc(11).live = false;
    // Cells outside 0..3 are refused, including both extremes of int32.
    for (int32_t cell : {-1, 4, INT32_MAX, INT32_MIN})
        EXPECT_FALSE(map->LinkNpcToCell(10, cell)) << cell;
    // A not-live NPC and a negative id are refused even for a valid cell.
    EXPECT_FALSE(map->LinkNpcToCell(11, 0));
    EXPECT_FALSE(map->LinkNpcToCell(-1, 0));
    ASSERT_TRUE(map->LinkNpcToCell(10, 2));
    EXPECT_EQ(2, world.Npc(10).cell);
    // Unlinking from a cell that does not hold it leaves the NPC where it is.
    map->UnlinkNpcFromCell(1, 10);
    // Cell 7 is outside the 2 x 2 grid, and like cell 1 it leaves the NPC's recorded cell at 2.
    map->UnlinkNpcFromCell(7, 10);
    EXPECT_EQ(2, world.Npc(10).cell);
    map->UnlinkNpcFromCell(2, 10);
    EXPECT_EQ(-1, world.Npc(10).cell);
    EXPECT_TRUE(NpcsIn(2).empty());
}

TEST_F(MapPlacing, RemoveNpcFromGrid)
{
    world.Npc(10);
    ASSERT_TRUE(map->AddNpc(SPoint3{5000, 5000, 0}, 10));
    // Marking the NPC dead makes RemoveNpc include PlayDeathEffect in its sequence.
    world.Npc(10).dead = true;
    world.log.Clear();
    map->RemoveNpc(10);
    // RemoveNpc runs the leave hook first, then the death effect and obstacle removal. After that
    // it clears the map slot and sets the position to -1 on every axis.
    EXPECT_EQ((std::vector<std::string>{"LeaveMap(10)", "PlayDeathEffect(10)", "UnregisterObstacle(10)",
                                        "SetMapSlot(10,-1)", "SetPositionRaw(10,-1,-1,-1,false,true)"}),
              world.log.Calls());
    EXPECT_EQ(-1, world.Npc(10).cell);
    EXPECT_TRUE(NpcsIn(3).empty());

    // Not in this map, not live: nothing happens.
    world.Npc(12).mapSlot = 1;
    world.Npc(12).cell = 0;
    world.Npc(13).live = false;
    world.Npc(13).mapSlot = 0;
    world.log.Clear();
    map->RemoveNpcFromGrid(12);
    map->RemoveNpcFromGrid(13);
    map->RemoveNpc(13);
    EXPECT_TRUE(world.log.Calls().empty());
}

TEST_F(MapPlacing, MisslesAndGroundObjects)
{
    world.missles.recs[4];
    world.objs.recs[6];
    // x = 9000 is past the grid; missile 5 has no record at all.
    EXPECT_FALSE(map->AddMissle(SPoint3{9000, 0, 0}, 4));
    EXPECT_FALSE(map->AddMissle(SPoint3{10, 0, 0}, 5));  // not live
    ASSERT_TRUE(map->AddMissle(SPoint3{5000, 10, 3}, 4));
    // A placed missile records this map's slot, its cell and the exact position, z included.
    // RemoveMissle sets all three back to -1.
    EXPECT_EQ(0, world.missles.recs[4].mapSlot);
    EXPECT_EQ(1, world.missles.recs[4].cell);
    EXPECT_EQ((SPoint3{5000, 10, 3}), world.missles.recs[4].pos);
    EXPECT_EQ(1, map->Cell(1)->Missles.Size());
    map->RemoveMissle(4);
    EXPECT_EQ(-1, world.missles.recs[4].mapSlot);
    EXPECT_EQ(-1, world.missles.recs[4].cell);
    EXPECT_EQ((SPoint3{-1, -1, -1}), world.missles.recs[4].pos);
    EXPECT_EQ(0, map->Cell(1)->Missles.Size());

    // Object 7 has no record, so it is refused.
    EXPECT_FALSE(map->AddObj(7, SPoint3{10, 10, 0}));
    ASSERT_TRUE(map->AddObj(6, SPoint3{10, 5000, 0}));
    EXPECT_EQ(2, world.objs.recs[6].cell);
    EXPECT_EQ((SPoint3{10, 5000, 0}), world.objs.recs[6].pos);
    // Placing an object that is already on the map moves it from cell 2 to cell 3 instead of
    // listing it twice.
    ASSERT_TRUE(map->AddObj(6, SPoint3{5000, 5000, 0}));  // moved, not doubled
    EXPECT_EQ(0, map->Cell(2)->Objs.Size());
    EXPECT_EQ(1, map->Cell(3)->Objs.Size());
    // Cell 4 is outside the 2 x 2 grid.
    EXPECT_FALSE(map->LinkObjToCell(6, 4));
    map->RemoveObj(6);
    EXPECT_EQ(-1, world.objs.recs[6].mapSlot);
    EXPECT_EQ((SPoint3{-1, -1, -1}), world.objs.recs[6].pos);
    EXPECT_EQ(0, map->Cell(3)->Objs.Size());
}

// ---------------------------------------------------------------- ground

TEST_F(MapPlacing, GroundIsLookedForFromAboveAndFoundIsTrue)
{
    // The fixture geometry reports ground at height 40 for any query.
    lib.groundHeight = 40;
    SPoint3 out;
    // The last argument becomes the query filter and the fourth becomes the extra value. The start
    // height is z + 100 = 100.
    EXPECT_TRUE(map->GetGroundPos(&out, SPoint3{300, 400, 0}, nullptr, 7, 8, 5));
    EXPECT_EQ((SPoint3{300, 400, 40}), out);
    ASSERT_EQ(1u, geoLog.Count("Geo::QueryGround"));
    // x, y, filter, handle, exclusion, use, start height, extra, mask
    EXPECT_EQ("Geo::QueryGround(300,400,5,1,0,0,100,7,3)", geoLog.Named("Geo::QueryGround")[0]);

    // Nothing below the start: false, the start height stays.
    EXPECT_FALSE(map->GetGroundPos(&out, SPoint3{300, 400, -200}, nullptr, 0, 0, 0));
    // The start is -200 + 100 = -100, and that value is what out keeps.
    EXPECT_EQ((SPoint3{300, 400, -100}), out);
    // A height at the top of the range does not wrap.
    EXPECT_TRUE(map->GetGroundPos(&out, SPoint3{1, 1, INT32_MAX}, nullptr, 0, 0, 0));
    EXPECT_EQ(40, out.z);
    // The start height stays at 2147483647 instead of adding 100.
    EXPECT_EQ("Geo::QueryGround(1,1,0,1,0,0,2147483647,0,3)", geoLog.Named("Geo::QueryGround").back());
}

TEST_F(MapPlacing, CanNpcStandAt)
{
    lib.groundHeight = 40;
    // Template 300 has second fact 2, which needs no ground; template 301 has 1, which makes the
    // check query the ground.
    world.templates[300] = SNpcTemplateFacts{0, 2};
    world.templates[301] = SNpcTemplateFacts{0, 1};
    world.Npc(10).templateId = 300;
    world.Npc(11).templateId = 301;
    world.Npc(11).barrierMask = 0xC;
    world.Npc(12).live = false;
    SPoint3 out;
    // Standing anywhere: no ground query, the position as given.
    EXPECT_TRUE(map->CanNpcStandAt(10, SPoint3{10, 10, 900}, &out));
    EXPECT_EQ((SPoint3{10, 10, 900}), out);
    EXPECT_EQ(0u, geoLog.Count("Geo::QueryGround"));
    EXPECT_TRUE(map->CanNpcStandAt(11, SPoint3{10, 10, 900}, &out));
    EXPECT_EQ(40, out.z);
    // The NPC's barrier mask within the map's barrier style (6).
    EXPECT_EQ("Geo::QueryGround(10,10,4,1,0,0,1000,0,3)", geoLog.Named("Geo::QueryGround")[0]);
    // Negative x, negative z and x past the grid are all refused.
    for (const SPoint3& p : {SPoint3{-1, 10, 0}, SPoint3{10, 10, -1}, SPoint3{9000, 10, 0}})
        EXPECT_FALSE(map->CanNpcStandAt(10, p, &out));
    EXPECT_FALSE(map->CanNpcStandAt(12, SPoint3{10, 10, 0}, &out));
    lib.groundHeight = 5000;
    // With ground reported at 5000, above the start height of 0 + 100, the check fails.
    EXPECT_FALSE(map->CanNpcStandAt(11, SPoint3{10, 10, 0}, &out));
}

// ---------------------------------------------------------------- per-map tables

TEST_F(MapObjectTest, RevivePositions)
{
    ASSERT_TRUE(tables.Template({MapOfSize(8192, 8192), MapOfSize(8192, 8192)}));
    // Revive rows are numbered from 1. The second row has y = -1 and the third is all zeros.
    ASSERT_TRUE(tables.Revive(1, {{{"revive_pos_info_x", "10"}, {"revive_pos_info_y", "20"},
                                   {"revive_pos_info_z", "30"}},
                                  {{"revive_pos_info_x", "10"}, {"revive_pos_info_y", "-1"},
                                   {"revive_pos_info_z", "30"}},
                                  {{"revive_pos_info_x", "0"}, {"revive_pos_info_y", "0"},
                                   {"revive_pos_info_z", "0"}}}));
    SMap map;
    map.MapId = 1;
    struct Case {
        int32_t n;
        bool ok;
        SPoint3 pos;
    };
    // Row 2 is refused because of its -1, while the all-zero row 3 is accepted. Index 0, indices
    // past the three rows and negative indices fail. A failed call leaves out as it was (7, 7, 7).
    for (const Case& c : {Case{1, true, {10, 20, 30}}, Case{2, false, {}}, Case{3, true, {0, 0, 0}},
                          Case{0, false, {}}, Case{4, false, {}}, Case{-1, false, {}}, Case{INT32_MIN, false, {}}}) {
        SPoint3 out{7, 7, 7};
        EXPECT_EQ(c.ok, map.GetRevivePos(c.n, &out)) << c.n;
        const SPoint3 expected = c.ok ? c.pos : SPoint3{7, 7, 7};
        EXPECT_EQ(expected, out) << c.n;
    }
    // Map 2 has no revive table, so every lookup fails.
    map.MapId = 2;  // no revive table
    SPoint3 out;
    EXPECT_FALSE(map.GetRevivePos(1, &out));
}

TEST_F(MapObjectTest, TrapChoicesAndAreas)
{
    ASSERT_TRUE(tables.Template({MapOfSize(8192, 8192)}));
    ASSERT_TRUE(tables.Trap(1, {{{"map_trap_shape", "1"}, {"map_trap_inschoice_id", "4"}},
                                {{"map_trap_shape", "1"}, {"map_trap_inschoice_id", "0"}},
                                {{"map_trap_shape", "1"}, {"map_trap_inschoice_id", "2"}}}));
    ASSERT_TRUE(tables.Area(1, {{{"map_area_type", "3"}, {"map_area_left", "0"}, {"map_area_top", "0"},
                                 {"map_area_width", "100"}, {"map_area_hight", "100"}}}));
    SMap map;
    map.MapId = 1;
    // The vector starts with 9 to show that choices are appended, not replacing what is there.
    std::vector<int32_t> choices{9};
    map.GetTrapInstanceChoices(&choices);
    // Row 2's choice id 0 is skipped; 4 and 2 follow the existing 9 in row order.
    EXPECT_EQ((std::vector<int32_t>{9, 4, 2}), choices);
    // (50, 50) lies inside the area of left 0, top 0, size 100, so its type 3 is returned; a point
    // with no area gives 0.
    EXPECT_EQ(3, map.GetAreaAt(SPoint3{50, 50, 0}));
    EXPECT_EQ(0, map.GetAreaAt(SPoint3{500, 50, 0}));
    // Ids with no trap or area rows, including 0 and -1, add no choices and report area 0.
    for (int32_t id : {0, 2, 513, -1}) {
        map.MapId = id;
        std::vector<int32_t> none;
        map.GetTrapInstanceChoices(&none);
        EXPECT_TRUE(none.empty()) << id;
        EXPECT_EQ(0, map.GetAreaAt(SPoint3{50, 50, 0})) << id;
    }
}

// ---------------------------------------------------------------- template accessors

struct IntAccessor {
    const char* name;
    std::function<int32_t(const SMap&)> get;
    int32_t noRow, missing, present;
};

TEST_F(MapObjectTest, TemplateAccessorsAndTheirFallbacks)
{
    // Columns near the ones read carry other values, so a read of the wrong
    // column shows.
    const Named full = MapOfSize(
        4096, 4096,
        {{"map_type", "5"}, {"map_isinstance", "1"}, {"map_cate", "4"}, {"map_barrier_style", "6"},
         {"map_lvbalance_methord", "2"}, {"map_lvbalance_param0", "11"}, {"map_lvbalance_param27", "12"},
         {"map_parent_id", "3"}, {"map_skill_limit_cate_0", "7"}, {"map_skill_limit_cate_4", "8"},
         {"map_item_limit_cate_0", "9"}, {"map_item_limit_cate_4", "10"}, {"map_camp_rp_style", "4"},
         {"map_user_revive_detail", "13"}, {"map_user_revive_local_costib", "20"},
         {"map_user_revive_remote_costib", "21"}, {"map_tabmap_scale", "30"}, {"map_tabmap_picwidth", "90"},
         {"map_tabmap_pichight", "91"}, {"map_tabmap_fixwidth", "31"}, {"map_tabmap_fixhight", "32"},
         {"map_minimap_scale", "33"}, {"map_mini_picwidth", "34"}, {"map_mini_pichight", "35"},
         {"map_mini_pic_x_num", "36"}, {"map_mini_pic_y_num", "37"}, {"map_enter_status", "92"},
         {"map_swap_music", "x"}});
    // HasLvBalance follows the method: 0 with no row, and 1 both when the method is 2 and when the
    // missing column reads -1. IsCate(-1) holds whenever the category cannot be read.
    // GetReviveCostIB maps 0 to the local cost and 1 to the remote cost, and any other index gives
    // 0.
    const std::vector<IntAccessor> cases = {
        {"GetType", [](const SMap& m) { return m.GetType(); }, -1, -1, 5},
        {"IsInstance", [](const SMap& m) { return m.IsInstance(); }, 0, 0, 1},
        {"IsCate(4)", [](const SMap& m) { return int32_t{m.IsCate(4)}; }, 0, 0, 1},
        {"IsCate(-1)", [](const SMap& m) { return int32_t{m.IsCate(-1)}; }, 1, 1, 0},
        {"GetBarrierStyle", [](const SMap& m) { return m.GetBarrierStyle(); }, 0, -1, 6},
        {"GetLvBalanceMethod", [](const SMap& m) { return m.GetLvBalanceMethod(); }, 0, -1, 2},
        {"HasLvBalance", [](const SMap& m) { return int32_t{m.HasLvBalance()}; }, 0, 1, 1},
        {"GetLvBalanceParam(0)", [](const SMap& m) { return m.GetLvBalanceParam(0); }, 0, -1, 11},
        {"GetLvBalanceParam(27)", [](const SMap& m) { return m.GetLvBalanceParam(27); }, 0, -1, 12},
        {"GetLvBalanceParam(28)", [](const SMap& m) { return m.GetLvBalanceParam(28); }, 0, 0, 0},
        {"GetLvBalanceParam(-1)", [](const SMap& m) { return m.GetLvBalanceParam(-1); }, 0, -1, -1},
        {"GetLvBalanceParam(min)", [](const SMap& m) { return m.GetLvBalanceParam(INT32_MIN); }, 0, -1, -1},
        {"GetSkillLimitCate(0)", [](const SMap& m) { return m.GetSkillLimitCate(0); }, -1, -1, 7},
        {"GetSkillLimitCate(4)", [](const SMap& m) { return m.GetSkillLimitCate(4); }, -1, -1, 8},
        {"GetSkillLimitCate(5)", [](const SMap& m) { return m.GetSkillLimitCate(5); }, -1, -1, -1},
        {"GetSkillLimitCate(-1)", [](const SMap& m) { return m.GetSkillLimitCate(-1); }, -1, -1, -1},
        {"GetItemLimitCate(0)", [](const SMap& m) { return m.GetItemLimitCate(0); }, -1, -1, 9},
        {"GetItemLimitCate(4)", [](const SMap& m) { return m.GetItemLimitCate(4); }, -1, -1, 10},
        {"GetItemLimitCate(-1)", [](const SMap& m) { return m.GetItemLimitCate(-1); }, -1, -1, -1},
        {"GetItemLimitCate(5)", [](const SMap& m) { return m.GetItemLimitCate(5); }, -1, -1, -1},
        {"GetCampRpStyle", [](const SMap& m) { return m.GetCampRpStyle(); }, 0, -1, 4},
        {"GetUserReviveDetail", [](const SMap& m) { return m.GetUserReviveDetail(); }, -1, -1, 13},
        {"GetReviveCostIB(0)", [](const SMap& m) { return m.GetReviveCostIB(0); }, -1, -1, 20},
        {"GetReviveCostIB(1)", [](const SMap& m) { return m.GetReviveCostIB(1); }, -1, -1, 21},
        {"GetReviveCostIB(2)", [](const SMap& m) { return m.GetReviveCostIB(2); }, 0, 0, 0},
        {"GetReviveCostIB(-1)", [](const SMap& m) { return m.GetReviveCostIB(-1); }, 0, 0, 0},
        {"GetParentMapId", [](const SMap& m) { return m.GetParentMapId(); }, -1, -1, 3},
        {"GetTabMapScale", [](const SMap& m) { return m.GetTabMapScale(); }, 1, -1, 30},
        {"GetTabPicWidth", [](const SMap& m) { return m.GetTabPicWidth(); }, 1, -1, 31},
        {"GetTabPicHight", [](const SMap& m) { return m.GetTabPicHight(); }, 1, -1, 32},
        {"GetMiniMapScale", [](const SMap& m) { return m.GetMiniMapScale(); }, 1, -1, 33},
        {"GetMiniMapPicWidth", [](const SMap& m) { return m.GetMiniMapPicWidth(); }, 1, -1, 34},
        {"GetMiniMapPicHight", [](const SMap& m) { return m.GetMiniMapPicHight(); }, 1, -1, 35},
        {"GetMiniMapXNum", [](const SMap& m) { return m.GetMiniMapXNum(); }, 1, -1, 36},
        {"GetMiniMapYNum", [](const SMap& m) { return m.GetMiniMapYNum(); }, 1, -1, 37},
    };
    // Every column the accessors read. The second pass builds the file without these columns.
    std::set<std::string> read = {
        "map_type", "map_isinstance", "map_cate", "map_barrier_style", "map_lvbalance_methord",
        "map_parent_id", "map_camp_rp_style", "map_user_revive_detail", "map_user_revive_local_costib",
        "map_user_revive_remote_costib", "map_tabmap_scale", "map_tabmap_fixwidth", "map_tabmap_fixhight",
        "map_minimap_scale", "map_mini_picwidth", "map_mini_pichight", "map_mini_pic_x_num",
        "map_mini_pic_y_num", "map_name", "map_res_name", "map_enter_uief"};
    for (int32_t i = 0; i <= 27; ++i)
        read.insert("map_lvbalance_param" + std::to_string(i));
    for (int32_t i = 0; i <= 4; ++i) {
        read.insert("map_skill_limit_cate_" + std::to_string(i));
        read.insert("map_item_limit_cate_" + std::to_string(i));
    }

    // One map object serves every pass; only MapId changes to choose which row is read.
    SMap map;
    {
        mapobj::TableScope scope;
        Named named = full;
        named["map_name"] = "Vale";
        named["map_res_name"] = "vale01";
        named["map_enter_uief"] = "ef_in";
        ASSERT_TRUE(scope.Template({named}));
        map.MapId = 1;
        for (const IntAccessor& c : cases)
            EXPECT_EQ(c.present, c.get(map)) << c.name << " present";
        EXPECT_STREQ("Vale", map.GetName());
        EXPECT_STREQ("vale01", map.GetResName());
        EXPECT_STREQ("ef_in", map.GetEnterUIEffect());
        map.MapId = 2;
        for (const IntAccessor& c : cases)
            EXPECT_EQ(c.noRow, c.get(map)) << c.name << " without a row";
        // Ids that can have no row, including 0 and the most negative int, give type -1 and an
        // empty name.
        for (int32_t id : {0, -1, INT32_MIN}) {
            map.MapId = id;
            EXPECT_EQ(-1, map.GetType()) << id;
            EXPECT_STREQ("", map.GetName()) << id;
        }
    }
    {
        // A file without the columns read: every row reads them as missing.
        mapobj::TableScope scope;
        ASSERT_TRUE(scope.Template({full}, read));
        map.MapId = 1;
        for (const IntAccessor& c : cases)
            EXPECT_EQ(c.missing, c.get(map)) << c.name << " with the column missing";
        EXPECT_STREQ("", map.GetName());
        EXPECT_STREQ("", map.GetEnterUIEffect());
    }
}

TEST_F(MapObjectTest, ParentMapZeroIsTheMapItself)
{
    // Row 2 stores parent id 0, which GetParentMapId turns into the map's own id.
    ASSERT_TRUE(tables.Template({MapOfSize(4096, 4096), MapOfSize(4096, 4096, {{"map_parent_id", "0"}})}));
    SMap map;
    map.MapId = 2;
    EXPECT_EQ(2, map.GetParentMapId());
}

TEST_F(MapObjectTest, DerivedViews)
{
    struct Case {
        const char* isInstance;
        const char* type;
        uint32_t flags;
        bool gaming, replay, hideTitle;
    };
    // A gaming instance needs map_isinstance 1 and map_type 1 together. Replay also needs flag
    // 256: 255 lacks that bit. Types 2 and 3 hide the title.
    const Case cases[] = {
        {"1", "1", 256, true, true, false},   {"1", "1", 255, true, false, false},
        {"0", "1", 256, false, false, false}, {"2", "1", 256, false, false, false},
        {"1", "2", 256, false, false, true},  {"0", "3", 0, false, false, true},
        {"1", "0", 256, false, false, false},
    };
    for (const Case& c : cases) {
        mapobj::TableScope scope;
        ASSERT_TRUE(scope.Template({MapOfSize(4096, 4096, {{"map_isinstance", c.isInstance}, {"map_type", c.type}})}));
        SMap map;
        map.MapId = 1;
        map.SpecialFlags = c.flags;
        SCOPED_TRACE(std::string(c.isInstance) + "/" + c.type + "/" + std::to_string(c.flags));
        EXPECT_EQ(c.gaming, map.IsGamingInstance());
        EXPECT_EQ(c.replay, map.CanReplay());
        EXPECT_EQ(c.hideTitle, map.NeedHideTitle());
        // The bit check is true when any bit is shared: 256 & 257 = 256 gives true, while 0 & 1 =
        // 0 gives false.
        EXPECT_EQ(c.flags != 0, map.HaveSpecialFlagBit(c.flags | 1));
        // With no template row, all three derived views report false whatever the flags are.
        map.MapId = 2;  // no row
        EXPECT_FALSE(map.IsGamingInstance());
        EXPECT_FALSE(map.CanReplay());
        EXPECT_FALSE(map.NeedHideTitle());
    }
}

} // namespace
