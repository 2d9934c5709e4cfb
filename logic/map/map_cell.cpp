/*
 * Keeps each grid cell's lists of NPC, ground-object and missile pool indices and lets a walk over
 * a list remove entries, including the one it stands on. Linking checks the index with the
 * installed IMapCellObjects. Unlinking erases the first match and shifts that list's cursors so
 * each keeps its node. Clear walks all three lists with those cursors and asks the objects side to
 * destroy or detach each entry. Cells come from and go back to g_MapCells, and Setup must run on a
 * cell before it is used.
 */
#include "map/map_cell.h"

#include <algorithm>

#include "core/logic_pools.h"

namespace {

// The fallback used until SSetMapCellObjects installs the real modules, and again whenever that
// setter is given null.
SNoMapCellObjects g_noObjects;
IMapCellObjects* g_pObjects = &g_noObjects;

// Returns false, leaving the list and its cursors untouched, when the value is not in it.
bool Unlink(SCellList& list, int32_t value, int32_t* const* cursors, int32_t count)
{
    const int32_t pos = list.Find(value);
    if (pos == kCellListEnd)
        return false;
    list.EraseAt(pos, cursors, count);
    return true;
}

// Walks a list with one of the cell's cursors, handing each index to
// `visit`, which may unlink what it visits (or other nodes). A node the
// visit left in place is stepped over.
template <class Visit>
void WalkWithCursor(SCellList& list, int32_t& cursor, Visit visit)
{
    cursor = list.Begin();
    while (cursor != kCellListEnd) {
        // Watching the node shows whether the visit erased it. If it did, EraseAt already moved
        // the cursor onto the following node, and stepping again would skip that node. Example: in
        // [4, 6, 8] with the cursor on 6, destroying 6 leaves the cursor at position 1, which now
        // holds 8.
        list.Watch(cursor);
        visit(list.At(cursor));
        // Still there: the cursor still stands on it.
        if (!list.WatchedGone() && cursor != kCellListEnd)
            cursor = list.Next(cursor);
    }
    // Ends the watch, so erases made after the walk do not mark a node as gone.
    list.Watch(kCellListEnd);
}

} // namespace

// ---------------------------------------------------------------- the list

int32_t SCellList::Find(int32_t value) const
{
    const auto it = std::find(m_values.begin(), m_values.end(), value);
    return it == m_values.end() ? kCellListEnd : static_cast<int32_t>(it - m_values.begin());
}

void SCellList::EraseAt(int32_t pos, int32_t* const* cursors, int32_t cursorCount)
{
    const int32_t last = Size() - 1;
    for (int32_t i = 0; i < cursorCount; ++i) {
        int32_t& c = *cursors[i];
        // Cursors before pos keep their position, and a cursor after it drops by one because every
        // later node shifts down. Example: in [5, 7, 9], erasing position 0 turns a cursor at 2
        // into 1, still on 9. Erasing the last position, 2, under a cursor there sets that cursor
        // to kCellListEnd.
        if (c == kCellListEnd || c < pos)
            continue;
        if (c == pos)
            c = pos < last ? pos : kCellListEnd;  // the next node moves into pos
        else
            --c;
    }
    // The watch follows the same rules, except that losing its node marks it gone instead of
    // moving it on.
    if (m_watch != kCellListEnd && m_watch >= pos) {
        if (m_watch == pos) {
            m_watchGone = true;
            m_watch = kCellListEnd;
        } else {
            --m_watch;
        }
    }
    m_values.erase(m_values.begin() + pos);
}

void SCellList::Clear()
{
    // Swapping with an empty vector frees the capacity as well as the elements.
    std::vector<int32_t>().swap(m_values);
    m_watch = kCellListEnd;
}

// ---------------------------------------------------------------- the objects

void SSetMapCellObjects(IMapCellObjects* objects) { g_pObjects = objects != nullptr ? objects : &g_noObjects; }
IMapCellObjects& SGetMapCellObjects() { return *g_pObjects; }

// ---------------------------------------------------------------- the cell

SMapCell* SMapCell::Create() { return g_MapCells.New<SMapCell>(); }

// Every neighbour and cursor is reset because a pooled record may still hold a previous map's
// values.
void SMapCell::Setup(SMapCell* cell, int32_t column, int32_t row, int32_t mapSlot, int32_t index)
{
    cell->Column = column;
    cell->Row = row;
    cell->MapSlot = mapSlot;
    cell->Index = index;
    for (int32_t& n : cell->Neighbours)
        n = -1;
    for (int32_t& c : cell->NpcCursor)
        c = kCellListEnd;
    cell->MissleCursor = kCellListEnd;
    cell->ObjCursor = kCellListEnd;
}

bool SMapCell::LinkNpc(SMapCell* cell, int32_t npc)
{
    if (!g_pObjects->IsNpcValid(npc))
        return false;
    cell->Npcs.Append(npc);
    return true;
}

bool SMapCell::LinkObj(SMapCell* cell, int32_t obj)
{
    if (!g_pObjects->IsObjValid(obj))
        return false;
    cell->Objs.Append(obj);
    return true;
}

bool SMapCell::LinkMissle(SMapCell* cell, int32_t missle)
{
    if (!g_pObjects->IsMissleValid(missle))
        return false;
    cell->Missles.Append(missle);
    return true;
}

bool SMapCell::UnlinkNpc(SMapCell* cell, int32_t npc)
{
    int32_t* const cursors[] = {&cell->NpcCursor[0], &cell->NpcCursor[1], &cell->NpcCursor[2],
                                &cell->NpcCursor[3]};
    return Unlink(cell->Npcs, npc, cursors, kMapCellNpcCursors);
}

bool SMapCell::UnlinkObj(SMapCell* cell, int32_t obj)
{
    int32_t* const cursors[] = {&cell->ObjCursor};
    return Unlink(cell->Objs, obj, cursors, 1);
}

bool SMapCell::UnlinkMissle(SMapCell* cell, int32_t missle)
{
    int32_t* const cursors[] = {&cell->MissleCursor};
    return Unlink(cell->Missles, missle, cursors, 1);
}

void SMapCell::BeginNpcs(SMapCell* cell, int32_t cursor)
{
    if (cursor >= 0 && cursor < kMapCellNpcCursors)
        cell->NpcCursor[cursor] = cell->Npcs.Begin();
}

void SMapCell::Clear(SMapCell* cell)
{
    IMapCellObjects& objects = *g_pObjects;
    // The local avatar is detached instead of destroyed, so it outlives the map. An index that is
    // no longer valid is left in place, and the walk steps over it.
    WalkWithCursor(cell->Npcs, cell->NpcCursor[kClearCursor], [&](int32_t npc) {
        if (!objects.IsNpcValid(npc))
            return;
        if (objects.IsLocalAvatar(npc))
            objects.DetachNpc(npc);
        else
            objects.DestroyNpc(npc);
    });
    WalkWithCursor(cell->Objs, cell->ObjCursor, [&](int32_t obj) {
        if (!objects.IsObjValid(obj))
            return;
        // The id is read before the destroy frees the object. A zero id never matches, so a
        // control with no focus is not refocused.
        const int32_t id = objects.ObjId(obj);
        objects.DestroyObj(obj);
        if (id != 0 && id == objects.FocusedObjId())
            objects.FocusNearestObj();
    });
    WalkWithCursor(cell->Missles, cell->MissleCursor, [&](int32_t missle) { objects.DestroyMissle(missle); });

    cell->MissleCursor = kCellListEnd;
    cell->ObjCursor = kCellListEnd;
    // The lists are emptied under them: no cursor may keep a position.
    for (int32_t& c : cell->NpcCursor)
        c = kCellListEnd;
    cell->Column = -1;
    cell->Row = -1;
    cell->Npcs.Clear();
    cell->Objs.Clear();
    cell->Missles.Clear();
}

void SMapCell::Destroy(SMapCell* cell)
{
    if (cell != nullptr)
        g_MapCells.Delete(cell);
}

int32_t SMapCellIter::NextNpc(SMapCell* cell)
{
    // The cursor moves past each node before the validity check, so stale indices are skipped and
    // the next call resumes after the NPC returned.
    int32_t& cursor = cell->NpcCursor[kNpcIterCursor];
    while (cursor != kCellListEnd) {
        const int32_t npc = cell->Npcs.At(cursor);
        cursor = cell->Npcs.Next(cursor);
        if (g_pObjects->IsNpcValid(npc))
            return npc;
    }
    return -1;
}

int SCreateMapCellPool(int32_t capacity) { return g_MapCells.Create<SMapCell>(capacity); }
