#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One square cell of a map's grid: which NPCs (the local avatar among
// them), ground objects and missiles are in it, by pool index, so that
// things near a point are found by looking at a handful of cells.
//
// The lists keep insertion order. Iteration goes through cursors that stay
// valid while the list changes: unlinking the node a cursor stands on moves
// that cursor to the next node, so a walk may destroy what it visits (the
// destroy unlinks it) and carry on. A cursor at the end stays at the end
// when something is appended.
//
// Cells come from the cell pool (g_MapCells, 2,592 records: two maps of at
// most 1,296 cells) and are touched only on the thread that runs the logic.

inline constexpr int32_t kMapCellNeighbours = 8;
inline constexpr int32_t kMapCellNpcCursors = 4;
inline constexpr int32_t kCellListEnd = -1;   // a cursor past the last node
inline constexpr int32_t kNpcIterCursor = 2;  // the cursor SMapCellIter walks
inline constexpr int32_t kClearCursor = 0;    // the cursor Clear walks

// A list of pool indices whose nodes a cursor can name by position.
class SCellList {
public:
    int32_t Size() const { return static_cast<int32_t>(m_values.size()); }
    bool Empty() const { return m_values.empty(); }
    int32_t At(int32_t pos) const { return m_values[static_cast<size_t>(pos)]; }
    int32_t Begin() const { return m_values.empty() ? kCellListEnd : 0; }
    int32_t Next(int32_t pos) const { return pos + 1 < Size() ? pos + 1 : kCellListEnd; }

    void Append(int32_t value) { m_values.push_back(value); }
    // Position of the first node holding value; kCellListEnd when none.
    int32_t Find(int32_t value) const;
    // Removes the node at pos; each cursor on it moves to the next node, the
    // others keep their nodes.
    void EraseAt(int32_t pos, int32_t* const* cursors, int32_t cursorCount);
    // Empties the list and gives its memory back.
    void Clear();

    // Watches one node: WatchedGone() tells whether it was removed since.
    void Watch(int32_t pos)
    {
        m_watch = pos;
        m_watchGone = false;
    }
    bool WatchedGone() const { return m_watchGone; }

private:
    std::vector<int32_t> m_values;
    int32_t m_watch = kCellListEnd;  // follows its node like a cursor
    bool m_watchGone = false;
};

// The other modules' side of a cell: whether an index names a live object,
// and the removals a cleared cell asks for. The world objects answer for
// the NPC, ground-object, missile and player-control modules once the
// client wiring installs them; without them (before start-up, after
// shutdown) every index is invalid and every removal does nothing. Object
// ids are positive; 0 is none.
class IMapCellObjects {
public:
    // In the pool's range, existing and (for NPCs) in use.
    virtual bool IsNpcValid(int32_t npc) = 0;
    virtual bool IsObjValid(int32_t obj) = 0;
    virtual bool IsMissleValid(int32_t missle) = 0;
    // The local player's avatar (player slot 0).
    virtual bool IsLocalAvatar(int32_t npc) = 0;
    // Each of these unlinks the object from its cell.
    virtual void DestroyNpc(int32_t npc) = 0;
    virtual void DetachNpc(int32_t npc) = 0;
    // Removes a ground object from its set, destroys it and frees its slot.
    virtual void DestroyObj(int32_t obj) = 0;
    virtual void DestroyMissle(int32_t missle) = 0;
    // Ground-object ids and the player control's focus on them.
    virtual int32_t ObjId(int32_t obj) = 0;
    virtual int32_t FocusedObjId() = 0;
    virtual void FocusNearestObj() = 0;

protected:
    ~IMapCellObjects() = default;
};

// The answer while the other modules are not there: nothing is valid and
// nothing is done.
class SNoMapCellObjects : public IMapCellObjects {
public:
    bool IsNpcValid(int32_t) override { return false; }
    bool IsObjValid(int32_t) override { return false; }
    bool IsMissleValid(int32_t) override { return false; }
    bool IsLocalAvatar(int32_t) override { return false; }
    void DestroyNpc(int32_t) override {}
    void DetachNpc(int32_t) override {}
    void DestroyObj(int32_t) override {}
    void DestroyMissle(int32_t) override {}
    int32_t ObjId(int32_t) override { return 0; }
    int32_t FocusedObjId() override { return 0; }
    void FocusNearestObj() override {}
};

// Null: an SNoMapCellObjects.
void SSetMapCellObjects(IMapCellObjects* objects);
IMapCellObjects& SGetMapCellObjects();

struct SMapCell {
    int32_t MapSlot = -1;
    int32_t Column = -1;
    int32_t Row = -1;
    int32_t Index = -1;
    int32_t Neighbours[kMapCellNeighbours] = {-1, -1, -1, -1, -1, -1, -1, -1};
    SCellList Npcs;
    int32_t NpcCursor[kMapCellNpcCursors] = {kCellListEnd, kCellListEnd, kCellListEnd, kCellListEnd};
    int32_t MissleCursor = kCellListEnd;
    int32_t ObjCursor = kCellListEnd;
    SCellList Objs;
    SCellList Missles;

    // A fresh cell from the cell pool; null when the pool is exhausted or
    // not made for cells.
    static SMapCell* Create();
    // Places the cell in its map's grid; no neighbours yet, cursors at the end.
    static void Setup(SMapCell* cell, int32_t column, int32_t row, int32_t mapSlot, int32_t index);
    // Append a valid index (false otherwise). An index may be appended twice;
    // the map object keeps that from happening.
    static bool LinkNpc(SMapCell* cell, int32_t npc);
    static bool LinkObj(SMapCell* cell, int32_t obj);
    static bool LinkMissle(SMapCell* cell, int32_t missle);
    // Remove the first node holding the index, moving the cursors on it;
    // false when the index is not in the list.
    static bool UnlinkNpc(SMapCell* cell, int32_t npc);
    static bool UnlinkObj(SMapCell* cell, int32_t obj);
    static bool UnlinkMissle(SMapCell* cell, int32_t missle);
    // Empties the cell when its map goes: NPCs are destroyed, except the
    // local avatar, which is only detached; then the ground objects (the
    // player control refocuses when its focus went) and the missiles. The
    // cell is then not set up.
    static void Clear(SMapCell* cell);
    // Gives the cell back to the cell pool.
    static void Destroy(SMapCell* cell);
    // Puts an NPC cursor on the first node.
    static void BeginNpcs(SMapCell* cell, int32_t cursor);
};

struct SMapCellIter {
    // The next valid NPC from the iteration cursor on, moving the cursor past
    // every node read; -1 at the end.
    static int32_t NextNpc(SMapCell* cell);
    // Starts the iteration at the first node.
    static void Begin(SMapCell* cell) { SMapCell::BeginNpcs(cell, kNpcIterCursor); }
};

// Claims the cell pool for cells (the global data set-up's hook): 1 or 0.
int SCreateMapCellPool(int32_t capacity);
