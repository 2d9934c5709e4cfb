// Map cells: their lists, cursors and clearing, and the grid of a map.
#include "map/map_cell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "map/map_cell_grid.h"
#include "tests/logic/map/map_test_util.h"
#include "tests/support/fakes/call_log.h"

namespace {

using maptest::ScopedCellPool;
using zktest::CallLog;

// The NPC, ground-object, missile and player-control modules as a cell sees
// them: live sets, the avatar, the focus, and destroys that unlink from the
// cell the way the real removals do.
class RecordingCellObjects final : public IMapCellObjects {
public:
    // Liveness is plain membership in npcs, objs and missles, so a test kills or revives an index
    // by editing those sets. Linking and the cell's NPC iteration both consult these answers, and
    // an index that is live for one kind only, such as 9 as a missile, is refused for the other
    // kinds.
    bool IsNpcValid(int32_t npc) override { return npcs.count(npc) != 0; }
    bool IsObjValid(int32_t obj) override { return objs.count(obj) != 0; }
    bool IsMissleValid(int32_t m) override { return missles.count(m) != 0; }
    bool IsLocalAvatar(int32_t npc) override { return npc == avatar; }
    // The destroy is logged before anything else, so a mount destroyed inside its rider's destroy
    // appears right after the rider, as 4 then 6 in the Clear test. The mount is destroyed only
    // while it is still in npcs, so when Clear's walk later reaches it, it is no longer live and
    // is not logged a second time.
    void DestroyNpc(int32_t npc) override
    {
        log.Add("DestroyNpc", npc);
        npcs.erase(npc);
        // With unlinks false the removal leaves its node in the cell's list, which lets a test
        // check that Clear still finishes and empties the lists.
        if (unlinks)
            SMapCell::UnlinkNpc(cell, npc);
        // A rider takes its mount with it.
        if (npc == rider && npcs.count(mount) != 0)
            DestroyNpc(mount);
    }
    // Unlike DestroyNpc this leaves the NPC in npcs: it is only unlinked from the cell, and Clear
    // uses it for the local avatar.
    void DetachNpc(int32_t npc) override
    {
        log.Add("DetachNpc", npc);
        if (unlinks)
            SMapCell::UnlinkNpc(cell, npc);
    }
    void DestroyObj(int32_t obj) override
    {
        log.Add("DestroyObj", obj);
        objs.erase(obj);
        if (unlinks)
            SMapCell::UnlinkObj(cell, obj);
    }
    void DestroyMissle(int32_t m) override
    {
        log.Add("DestroyMissle", m);
        missles.erase(m);
        if (unlinks)
            SMapCell::UnlinkMissle(cell, m);
    }
    // An object's id is its index plus 1000, so the two never coincide; object 21, for example,
    // has id 1021, the focus used in the Clear test.
    int32_t ObjId(int32_t obj) override { return obj + 1000; }
    int32_t FocusedObjId() override { return focus; }
    void FocusNearestObj() override { log.Add("FocusNearestObj"); }

    // Records each removal and FocusNearestObj call as a name(argument) string, in call order.
    CallLog log;
    // The cell that the unlinking removals edit: NewCell sets it, and the grid's Release test
    // points it at one grid cell by hand.
    SMapCell* cell = nullptr;
    std::set<int32_t> npcs, objs, missles;
    // -1 matches no index the tests link, so by default no NPC is the avatar and no rider has a
    // mount.
    int32_t avatar = -1;
    int32_t rider = -1, mount = -1;
    int32_t focus = 0;
    bool unlinks = true;
};

// Members are destroyed in reverse order after the destructor body, so the cell made by NewCell
// goes back while its pool still exists.
class MapCellTest : public ::testing::Test {
protected:
    MapCellTest() { SSetMapCellObjects(&objects); }
    ~MapCellTest() override
    {
        if (cell != nullptr)
            SMapCell::Destroy(cell);
        // objects dies with the fixture, so uninstalling it keeps a later test from reaching it
        // through the installed pointer.
        SSetMapCellObjects(nullptr);
    }
    SMapCell* NewCell()
    {
        // Pointing objects.cell at the new cell makes the recording removals unlink from this same
        // cell.
        cell = SMapCell::Create();
        objects.cell = cell;
        return cell;
    }
    std::vector<int32_t> Npcs() const
    {
        std::vector<int32_t> out;
        // Reading by position gives the raw list in link order, with duplicates and out-of-use
        // NPCs included, unlike the cursor iteration.
        for (int32_t i = 0; i < cell->Npcs.Size(); ++i)
            out.push_back(cell->Npcs.At(i));
        return out;
    }
    // Every NPC the iteration cursor gives from where it stands.
    std::vector<int32_t> Rest()
    {
        std::vector<int32_t> out;
        // NextNpc answers -1 once the cursor has no live NPC left, which ends the walk.
        for (int32_t npc; (npc = SMapCellIter::NextNpc(cell)) != -1;)
            out.push_back(npc);
        return out;
    }

    ScopedCellPool pool;
    RecordingCellObjects objects;
    SMapCell* cell = nullptr;
};

TEST_F(MapCellTest, CreatedFromThePoolAndSetUp)
{
    ASSERT_TRUE(pool.Made());
    ASSERT_NE(NewCell(), nullptr);
    // A cell fresh from the pool has column and row -1 and no NPCs until Setup places it.
    EXPECT_EQ(cell->Column, -1);
    EXPECT_EQ(cell->Row, -1);
    EXPECT_TRUE(cell->Npcs.Empty());
    // Setup stores column 3, row 4, map slot 1 and index 39, and resets every neighbour to -1 and
    // every NPC cursor to kCellListEnd.
    SMapCell::Setup(cell, 3, 4, 1, 39);
    EXPECT_EQ(cell->Column, 3);
    EXPECT_EQ(cell->Row, 4);
    EXPECT_EQ(cell->MapSlot, 1);
    EXPECT_EQ(cell->Index, 39);
    for (int32_t n : cell->Neighbours)
        EXPECT_EQ(n, -1);
    for (int32_t c : cell->NpcCursor)
        EXPECT_EQ(c, kCellListEnd);
    // Only the one cell made by NewCell is live in the fixture's pool.
    EXPECT_EQ(g_MapCells.GetLiveCount(), 1);
}

TEST_F(MapCellTest, OnlyLiveIndicesAreLinked)
{
    NewCell();
    objects.npcs = {1, 2};
    objects.objs = {5};
    objects.missles = {9};
    EXPECT_TRUE(SMapCell::LinkNpc(cell, 2));
    EXPECT_TRUE(SMapCell::LinkNpc(cell, 1));
    // Linking does not look for duplicates, so the second link of 2 adds another node and gives
    // the list 2, 1, 2 checked below.
    EXPECT_TRUE(SMapCell::LinkNpc(cell, 2));  // twice: the map object keeps that from happening
    EXPECT_FALSE(SMapCell::LinkNpc(cell, 3));
    EXPECT_FALSE(SMapCell::LinkNpc(cell, -1));
    EXPECT_TRUE(SMapCell::LinkObj(cell, 5));
    // 9 is live only as a missile, so LinkObj refuses it; in the same way 5 is only an object.
    EXPECT_FALSE(SMapCell::LinkObj(cell, 9));
    EXPECT_TRUE(SMapCell::LinkMissle(cell, 9));
    EXPECT_FALSE(SMapCell::LinkMissle(cell, 5));
    EXPECT_EQ(Npcs(), (std::vector<int32_t>{2, 1, 2}));

    // Without the other modules nothing is live: nothing links.
    SSetMapCellObjects(nullptr);
    // With no module installed every index counts as not live, so even indices linked before are
    // refused.
    EXPECT_FALSE(SMapCell::LinkNpc(cell, 1));
    EXPECT_FALSE(SMapCell::LinkObj(cell, 5));
    EXPECT_FALSE(SMapCell::LinkMissle(cell, 9));
}

TEST_F(MapCellTest, UnlinkMovesTheCursorsOnThatNode)
{
    NewCell();
    objects.npcs = {10, 11, 12, 13, 14};
    const struct {
        const char* what;
        int32_t cursorAt;   // position of cursor 2 before the unlink
        int32_t unlink;
        std::vector<int32_t> rest;  // what the iteration then gives
    } cases[] = {
        {"the node under the cursor", 2, 12, {13, 14}},
        {"a node before it", 2, 10, {12, 13, 14}},
        {"a node after it", 2, 13, {12, 14}},
        {"the last node under the cursor", 4, 14, {}},
        {"the first node under the cursor", 0, 10, {11, 12, 13, 14}},
    };
    for (const auto& c : cases) {
        // Setup puts every cursor back to kCellListEnd and the list is emptied and refilled, so
        // each case starts from 10, 11, 12, 13, 14 with no leftover cursor.
        SMapCell::Setup(cell, 0, 0, 0, 0);
        cell->Npcs.Clear();
        for (int32_t n : {10, 11, 12, 13, 14})
            SMapCell::LinkNpc(cell, n);
        SMapCellIter::Begin(cell);
        // After Begin the cursor stands on position 0 and each NextNpc moves it one node on, so
        // cursorAt calls leave it on that position; for cursorAt 2 it stands on 12.
        for (int32_t i = 0; i < c.cursorAt; ++i)
            SMapCellIter::NextNpc(cell);
        cell->NpcCursor[0] = c.cursorAt;  // another cursor on the same node moves too
        cell->NpcCursor[1] = 0;
        // Traced from the cursor on 12: unlinking 12 moves it onto 13, giving 13, 14. Unlinking 10
        // keeps it on 12. Unlinking 13 gives 12, 14. With the cursor on 14, unlinking 14 parks it
        // at kCellListEnd.
        EXPECT_TRUE(SMapCell::UnlinkNpc(cell, c.unlink)) << c.what;
        EXPECT_EQ(Rest(), c.rest) << c.what;
        // NpcCursor[0] was set to the iteration cursor's position, so after the unlink it must
        // stand on the first NPC the iteration gave, or at kCellListEnd when none was left.
        EXPECT_EQ(cell->NpcCursor[0] == kCellListEnd ? -1 : cell->Npcs.At(cell->NpcCursor[0]),
                  c.rest.empty() ? -1 : c.rest.front())
            << c.what;
    }
}

TEST_F(MapCellTest, UnlinkOfWhatIsNotThereChangesNothing)
{
    NewCell();
    objects.npcs = {1, 2, 3};
    for (int32_t n : {1, 2, 3})
        SMapCell::LinkNpc(cell, n);
    SMapCellIter::Begin(cell);
    SMapCellIter::NextNpc(cell);
    // The cursor is taken after one NextNpc, to show that a failed unlink leaves it where it was.
    const int32_t cursor = cell->NpcCursor[kNpcIterCursor];
    EXPECT_FALSE(SMapCell::UnlinkNpc(cell, 7));
    // The object and missile lists are empty here, so these unlinks find nothing and return false.
    EXPECT_FALSE(SMapCell::UnlinkObj(cell, 1));
    EXPECT_FALSE(SMapCell::UnlinkMissle(cell, 1));
    EXPECT_EQ(Npcs(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(cell->NpcCursor[kNpcIterCursor], cursor);
    // The first of two equal nodes goes.
    SMapCell::LinkNpc(cell, 1);
    // The list is now 1, 2, 3, 1; unlinking removes the first matching node and leaves 2, 3, 1.
    EXPECT_TRUE(SMapCell::UnlinkNpc(cell, 1));
    EXPECT_EQ(Npcs(), (std::vector<int32_t>{2, 3, 1}));
}

TEST_F(MapCellTest, IterationSkipsNpcsOutOfUseAndStaysAtTheEnd)
{
    NewCell();
    objects.npcs = {1, 2, 3, 4};
    for (int32_t n : {1, 2, 3, 4})
        SMapCell::LinkNpc(cell, n);
    // Liveness is checked while iterating, not when linking: 1 and 3 stay in the list but are
    // skipped once they leave the live set.
    objects.npcs = {2, 4};
    SMapCellIter::Begin(cell);
    EXPECT_EQ(Rest(), (std::vector<int32_t>{2, 4}));

    objects.npcs.clear();
    SMapCellIter::Begin(cell);
    EXPECT_EQ(SMapCellIter::NextNpc(cell), -1);
    // With nothing live the cursor runs off the end and stays at kCellListEnd.
    EXPECT_EQ(cell->NpcCursor[kNpcIterCursor], kCellListEnd);
    // A node appended later is not reached by a cursor already at the end.
    objects.npcs = {5};
    SMapCell::LinkNpc(cell, 5);
    // The cursor parked at kCellListEnd does not see the node appended after it; only a new Begin
    // finds 5.
    EXPECT_EQ(SMapCellIter::NextNpc(cell), -1);
    SMapCellIter::Begin(cell);
    EXPECT_EQ(Rest(), (std::vector<int32_t>{5}));
}

TEST_F(MapCellTest, ClearDetachesTheAvatarAndDestroysTheRest)
{
    NewCell();
    SMapCell::Setup(cell, 2, 3, 0, 11);
    objects.npcs = {1, 2, 3, 4, 5, 6};
    objects.avatar = 3;
    objects.rider = 4;  // destroying 4 destroys 6, later in the list
    objects.mount = 6;
    for (int32_t n : {1, 2, 3, 4, 5, 6})
        SMapCell::LinkNpc(cell, n);
    objects.npcs.erase(5);  // out of use: skipped
    objects.objs = {20, 21};
    SMapCell::LinkObj(cell, 20);
    SMapCell::LinkObj(cell, 21);
    // 1021 is ObjId(21), so the focused object is one of those Clear removes.
    objects.focus = 1021;
    objects.missles = {30};
    SMapCell::LinkMissle(cell, 30);

    // Expected order: the NPCs in list order, with 1 and 2 destroyed, the avatar 3 only detached,
    // and 4 destroyed together with its mount 6. The walk then meets 6 no longer live, and 5 is
    // skipped without a call. The objects 20 and 21 follow, then FocusNearestObj, then the missile
    // 30.
    SMapCell::Clear(cell);
    EXPECT_EQ(objects.log.Calls(),
              (std::vector<std::string>{"DestroyNpc(1)", "DestroyNpc(2)", "DetachNpc(3)", "DestroyNpc(4)",
                                        "DestroyNpc(6)", "DestroyObj(20)", "DestroyObj(21)", "FocusNearestObj()",
                                        "DestroyMissle(30)"}));
    EXPECT_TRUE(cell->Npcs.Empty());
    EXPECT_TRUE(cell->Objs.Empty());
    EXPECT_TRUE(cell->Missles.Empty());
    // Clear also returns the cell to the unplaced state of a fresh one, with column and row -1 and
    // every cursor at kCellListEnd.
    EXPECT_EQ(cell->Column, -1);
    EXPECT_EQ(cell->Row, -1);
    EXPECT_EQ(cell->ObjCursor, kCellListEnd);
    EXPECT_EQ(cell->MissleCursor, kCellListEnd);
    for (int32_t c : cell->NpcCursor)
        EXPECT_EQ(c, kCellListEnd);
}

TEST_F(MapCellTest, ClearEndsWhenTheRemovalsLeaveTheirNodes)
{
    // Removals that do not unlink (or do nothing at all) still end the walk
    // and leave the cell empty.
    NewCell();
    objects.npcs = {1, 2};
    objects.objs = {20};
    SMapCell::LinkNpc(cell, 1);
    SMapCell::LinkNpc(cell, 2);
    SMapCell::LinkObj(cell, 20);
    objects.unlinks = false;
    // Even though the removals leave their nodes in place, each index is handed over once and the
    // lists still end empty.
    SMapCell::Clear(cell);
    EXPECT_EQ(objects.log.Calls(),
              (std::vector<std::string>{"DestroyNpc(1)", "DestroyNpc(2)", "DestroyObj(20)"}));
    EXPECT_TRUE(cell->Npcs.Empty());
    EXPECT_TRUE(cell->Objs.Empty());
}

TEST_F(MapCellTest, PoolRunsOutAndTakesCellsBack)
{
    ScopedCellPool small(0);  // already made: the fixture's pool is used
    EXPECT_FALSE(small.Made());
    std::vector<SMapCell*> cells;
    // Create returns null once the pool is spent; the fixture's pool yields 2592 cells here, since
    // this test never calls NewCell.
    for (SMapCell* c; (c = SMapCell::Create()) != nullptr;)
        cells.push_back(c);
    EXPECT_EQ(cells.size(), 2592u);
    // Destroy gives the cell back to the pool, so the next Create succeeds and the live count is
    // back to 2592.
    SMapCell::Destroy(cells.back());
    cells.pop_back();
    EXPECT_NE(SMapCell::Create(), nullptr);
    EXPECT_EQ(g_MapCells.GetLiveCount(), 2592);
}

// ---------------------------------------------------------------- the grid

class MapCellGridTest : public ::testing::Test {
protected:
    // The grid fixture only installs the modules; each test makes its own pool, sized as it needs.
    MapCellGridTest() { SSetMapCellObjects(&objects); }
    ~MapCellGridTest() override { SSetMapCellObjects(nullptr); }

    RecordingCellObjects objects;
};

TEST_F(MapCellGridTest, CellCountsFromTheMapSize)
{
    ScopedCellPool pool;
    const struct {
        int32_t width, height;
        bool ok;
        int32_t cellsX, cellsY;
    } cases[] = {
        {4096, 4096, true, 1, 1},
        {4097, 4096, true, 2, 1},
        {4096, 8193, true, 1, 3},
        {36 * 4096, 36 * 4096, true, 36, 36},     // 1,296
        {36 * 4096 + 1, 36 * 4096, false, 0, 0},  // 1,332
        {1296 * 4096, 1, true, 1296, 1},
        {1296 * 4096 + 1, 1, false, 0, 0},        // 1,297
        // 524,288 x 524,288 cells: the count needs 64 bits.
        {2147483647, 2147483647, false, 0, 0},
        {0, 4096, true, 0, 1},                    // no cells, no failure
        {-1, -1, true, 0, 0},
        {-10000, -10000, true, 0, 0},
    };
    // Cells are 4096 units a side and counts round up, so 4097 needs 2 columns and 8193 needs 3
    // rows. The limit is on the total of 1,296 cells, not on each side: 36 x 36 and 1,296 x 1
    // pass, while 37 x 36 and 1,297 x 1 fail. Zero or negative sizes give zero columns or rows and
    // still succeed.
    for (const auto& c : cases) {
        SMapCellGrid grid;
        // A failed Init leaves the grid with zero columns and zero cells.
        EXPECT_EQ(grid.Init(0, c.width, c.height), c.ok) << c.width << "x" << c.height;
        EXPECT_EQ(grid.CellsX(), c.ok ? c.cellsX : 0) << c.width;
        EXPECT_EQ(grid.CellCount(), c.ok ? c.cellsX * c.cellsY : 0) << c.width << "x" << c.height;
        // The pool's live count equals the grid's count on every pass. That shows a failing Init
        // gives back every cell it took, and that each grid returns its cells when it goes out of
        // scope at the end of a pass.
        EXPECT_EQ(g_MapCells.GetLiveCount(), grid.CellCount()) << "no cell lost";
    }
}

TEST_F(MapCellGridTest, EmptyCellPoolFailsWithoutLosingCells)
{
    ScopedCellPool pool(10);
    SMapCellGrid grid;
    // 16 cells do not fit a pool of 10, and the cells taken before the pool ran out go back, so
    // the live count is 0.
    EXPECT_FALSE(grid.Init(0, 4 * 4096, 4 * 4096));  // 16 cells
    EXPECT_EQ(grid.CellCount(), 0);
    EXPECT_EQ(g_MapCells.GetLiveCount(), 0);
    // 10 cells fill the pool exactly, so the second grid's single cell fails until Release returns
    // all 10.
    EXPECT_TRUE(grid.Init(0, 2 * 4096, 5 * 4096));   // 10 cells
    EXPECT_EQ(g_MapCells.GetLiveCount(), 10);
    SMapCellGrid second;
    EXPECT_FALSE(second.Init(1, 4096, 4096));
    grid.Release();
    EXPECT_EQ(g_MapCells.GetLiveCount(), 0);
    EXPECT_TRUE(second.Init(1, 4096, 4096));
}

TEST_F(MapCellGridTest, PositionsAtTheEdges)
{
    ScopedCellPool pool;
    SMapCellGrid grid;
    // Width 4097 rounds up to 2 columns of 4096, and height 8192 is exactly 2 rows.
    ASSERT_TRUE(grid.Init(0, 4097, 8192));  // 2 x 2 cells
    const struct {
        SPoint3 p;
        int32_t index;
        bool contains;
        int32_t column, row;
    } cases[] = {
        {{0, 0, 0}, 0, true, 0, 0},
        {{4095, 4095, 0}, 0, true, 0, 0},
        {{4096, 0, 0}, 1, true, 1, 0},
        {{4097, 0, 0}, 1, false, 1, 0},        // x = width: in the last column, outside the map
        {{8191, 8191, 0}, 3, false, 1, 1},
        {{8192, 0, 0}, -1, false, 2, 0},       // beyond the last column
        {{0, 8192, 0}, -1, false, 0, 2},
        {{-1, 0, 0}, -1, false, -1, -1},
        {{0, 0, -1}, -1, false, -1, -1},
    };
    for (const auto& c : cases) {
        // The index is the row times the 2 columns plus the column, and -1 outside the grid's
        // cells, so (8191, 8191) is column 1, row 1, index 3. ContainsPos checks the map's size
        // instead, so x 4097 and (8191, 8191) lie in a cell yet outside the 4097-wide map.
        EXPECT_EQ(grid.GetCellIndex(c.p), c.index) << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_EQ(grid.ContainsPos(c.p), c.contains) << c.p.x << "," << c.p.y;
        int32_t col = 0, row = 0;
        // Coordinates are given even past the last column or row, such as column 2 for x 8192, but
        // a negative x or z gives -1 for both.
        grid.GetCellCoords(c.p, &col, &row);
        EXPECT_EQ(col, c.column) << c.p.x;
        EXPECT_EQ(row, c.row) << c.p.y;
    }
    SMapCellGrid none;
    // A grid never initialised has no cells: index -1 and column -1.
    EXPECT_EQ(none.GetCellIndex(SPoint3{0, 0, 0}), -1);
    int32_t col = 0, row = 0;
    none.GetCellCoords(SPoint3{0, 0, 0}, &col, &row);
    EXPECT_EQ(col, -1);
}

TEST_F(MapCellGridTest, NearbyCellsInTheirOrder)
{
    ScopedCellPool pool;
    SMapCellGrid grid;
    ASSERT_TRUE(grid.Init(0, 3 * 4096, 3 * 4096));
    // Collects the Index of each cell GetNearbyCells writes, in the order written, from a buffer
    // of kMaxNearbyCells.
    auto indices = [&](int32_t margin, SPoint3 p, int32_t max = kMaxNearbyCells) {
        SMapCell* out[kMaxNearbyCells] = {};
        const int32_t n = grid.GetNearbyCells(out, max, margin, p);
        std::vector<int32_t> idx;
        for (int32_t i = 0; i < n; ++i)
            idx.push_back(out[i]->Index);
        return idx;
    };
    const SPoint3 centre{6000, 6000, 0};    // cell 4
    const SPoint3 corner{100, 100, 0};      // cell 0
    const SPoint3 farCorner{12000, 12000, 0};  // cell 8
    // below, above, left, right, below-left, below-right, above-left, above-right
    EXPECT_EQ(indices(4096, centre), (std::vector<int32_t>{4, 7, 1, 3, 5, 6, 8, 0, 2}));
    // A neighbour is given only where it exists: from cell 0 only below (3), right (1) and
    // below-right (4) remain.
    EXPECT_EQ(indices(4096, corner), (std::vector<int32_t>{0, 3, 1, 4}));
    EXPECT_EQ(indices(4096, farCorner), (std::vector<int32_t>{8, 5, 7, 4}));
    // With a zero margin no edge is near enough, so only the point's own cell is given.
    EXPECT_EQ(indices(0, centre), (std::vector<int32_t>{4}));
    EXPECT_EQ(indices(0, corner), (std::vector<int32_t>{0}));
    // Near the upper left edge of the centre cell only.
    EXPECT_EQ(indices(200, SPoint3{4096 + 100, 4096 + 150, 0}), (std::vector<int32_t>{4, 1, 3, 0}));
    // The margin picks sides by distance: (8191, 8191) is 1 unit from cell 4's right and lower
    // edges, within 200, so right 5, below 7 and below-right 8 join in the fixed order 4, 7, 5, 8.
    EXPECT_EQ(indices(200, SPoint3{8191, 8191, 0}), (std::vector<int32_t>{4, 7, 5, 8}));
    // max caps the count written and keeps the first three of the fixed order.
    EXPECT_EQ(indices(4096, centre, 3), (std::vector<int32_t>{4, 7, 1}));
    EXPECT_TRUE(indices(4096, centre, 0).empty());
    // A point outside the grid, a max of 0 or a null buffer all give no cells.
    EXPECT_TRUE(indices(4096, SPoint3{-5, 0, 0}).empty());
    EXPECT_EQ(grid.GetNearbyCells(nullptr, 9, 4096, centre), 0);
}

TEST_F(MapCellGridTest, ReleaseClearsEveryCellAndGivesItBack)
{
    ScopedCellPool pool;
    SMapCellGrid grid;
    ASSERT_TRUE(grid.Init(1, 2 * 4096, 4096));
    SMapCell* c0 = grid.Cell(0);
    SMapCell* c1 = grid.Cell(1);
    // Neighbours hold the index of the adjacent cell, or -1 at the map's edge; with one row,
    // nothing lies below.
    EXPECT_EQ(c0->Neighbours[kSideRight], 1);
    EXPECT_EQ(c1->Neighbours[kSideLeft], 0);
    EXPECT_EQ(c0->Neighbours[kSideBelow], -1);
    // Each cell records the map slot passed to Init.
    EXPECT_EQ(c1->MapSlot, 1);
    objects.npcs = {1, 2};
    objects.avatar = 2;
    // The NPCs are linked in c1, so the removals must unlink from that cell.
    objects.cell = c1;
    SMapCell::LinkNpc(c1, 1);
    SMapCell::LinkNpc(c1, 2);
    // Release clears each cell as Clear does, destroying NPC 1 and only detaching the avatar 2,
    // then returns the cells. The count, Cell(0) and the pool's live count all drop to nothing.
    grid.Release();
    EXPECT_EQ(objects.log.Calls(), (std::vector<std::string>{"DestroyNpc(1)", "DetachNpc(2)"}));
    EXPECT_EQ(grid.CellCount(), 0);
    EXPECT_EQ(grid.Cell(0), nullptr);
    EXPECT_EQ(g_MapCells.GetLiveCount(), 0);
}

} // namespace
