/*
 * Builds trap and revive tables for one map from plain points, and installs them in the client
 * configuration list's reader slots for that map. They stay installed for the lifetime of a test
 * scope; when the scope ends, the earlier readers come back. TrapRows and ReviveRows turn points
 * into rows whose ids count from 1. ScopedMapTable parses those rows with the map's creator and
 * swaps its own reader into the slot. ScopedTrapTables pairs one such table for traps and one for
 * revives, taking the map id as a 1-based index into the per-map arrays.
 */
#pragma once
// Trap and revive tables of one map, seen through the client's reader block
// for a scope: the route finder's teleport traps.

#include <cstdint>
#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "tests/map/map_test_util.h"

namespace ctrltest {

struct Trap {
    SPoint3 pos;
    int32_t mapId;
    int32_t toRevive;
};

// A per-map table seen through the reader block for the test's scope.
class ScopedMapTable {
public:
    // The slot's current reader is kept so the destructor can put it back; the slot must outlive
    // this object.
    ScopedMapTable(ILogicCfgReader** slot, STabConfigCreator& creator, const std::vector<cfgtest::Row>& rows)
        : m_slot(slot), m_before(*slot)
    {
        m_table = cfgtest::ParseRows(creator, rows);
        m_reader = new maptest::FixedReader(m_table.get());
        *slot = m_reader;
    }
    // The earlier reader goes back into the slot before this one is released, so the slot is not
    // left pointing at a released reader.
    ~ScopedMapTable()
    {
        *m_slot = m_before;
        m_reader->Release();
    }
    // Copies are deleted so the restore and the Release happen exactly once per constructed table.
    ScopedMapTable(const ScopedMapTable&) = delete;
    ScopedMapTable& operator=(const ScopedMapTable&) = delete;

private:
    ILogicCfgReader** m_slot;
    ILogicCfgReader* m_before;
    cfgtest::TablePtr m_table;
    maptest::FixedReader* m_reader = nullptr;
};

// Trap ids are the 1-based list positions, and shape "0" and range "100" are the same for every
// row. So traps differ only in position, map id and revive id.
inline std::vector<cfgtest::Row> TrapRows(const std::vector<Trap>& traps)
{
    std::vector<cfgtest::Row> rows;
    for (size_t i = 0; i < traps.size(); ++i) {
        const Trap& t = traps[i];
        rows.push_back({{kTrapId, std::to_string(i + 1)},
                        {kTrapShape, "0"},
                        {kTrapX, std::to_string(t.pos.x)},
                        {kTrapY, std::to_string(t.pos.y)},
                        {kTrapZ, std::to_string(t.pos.z)},
                        {kTrapRange, "100"},
                        {kTrapMapId, std::to_string(t.mapId)},
                        {kTrapToReviveId, std::to_string(t.toRevive)}});
    }
    return rows;
}

// Revive ids are 1-based list positions, so revive id n is the nth point given here.
inline std::vector<cfgtest::Row> ReviveRows(const std::vector<SPoint3>& points)
{
    std::vector<cfgtest::Row> rows;
    for (size_t i = 0; i < points.size(); ++i)
        rows.push_back({{kReviveId, std::to_string(i + 1)},
                        {kReviveX, std::to_string(points[i].x)},
                        {kReviveY, std::to_string(points[i].y)},
                        {kReviveZ, std::to_string(points[i].z)}});
    return rows;
}

// The trap and revive tables of a map for the scope.
class ScopedTrapTables {
public:
    // mapId is 1-based: map 1 uses element 0 of the slot and creator arrays. Members are built in
    // order, so the trap table is installed first and restored last.
    ScopedTrapTables(int32_t mapId, const std::vector<Trap>& traps, const std::vector<SPoint3>& revives)
        : m_traps(&SGetClientCfgList().m_maps.trap[mapId - 1], gMapTrapCfgCreators[mapId - 1], TrapRows(traps)),
          m_revives(&SGetClientCfgList().m_maps.revive[mapId - 1], gMapReviveCfgCreators[mapId - 1],
                    ReviveRows(revives))
    {
    }

private:
    ScopedMapTable m_traps;
    ScopedMapTable m_revives;
};

} // namespace ctrltest
