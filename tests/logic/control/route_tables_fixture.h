#pragma once
// The tables the player control reads, made from rows: maps with a scene
// (so their geometry can be set up), teleport traps with their landing
// revive points, and spawn rows.

#include <cstdint>
#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "tests/logic/map/map_links_fixture.h"

namespace ctrltest {

using cfgtest::Row;

// A trap at `pos` leading to `mapId`, landing on revive row `toRevive`.
struct Trap {
    SPoint3 pos;
    int32_t mapId;
    int32_t toRevive;
};

inline std::vector<Row> TrapRows(const std::vector<Trap>& traps)
{
    std::vector<Row> rows;
    for (const Trap& t : traps) {
        Row r = maplinks::Trap(t.mapId, 0, t.pos.x, t.pos.y, t.pos.z);
        r[kTrapToReviveId] = std::to_string(t.toRevive);
        rows.push_back(r);
    }
    return rows;
}

inline std::vector<Row> ReviveRows(const std::vector<SPoint3>& points)
{
    std::vector<Row> rows;
    for (size_t i = 0; i < points.size(); ++i)
        rows.push_back({{kReviveId, std::to_string(i + 1)},
                        {kReviveX, std::to_string(points[i].x)},
                        {kReviveY, std::to_string(points[i].y)},
                        {kReviveZ, std::to_string(points[i].z)}});
    return rows;
}

// Maps 1..n of the given types, each with a scene of 16,000 units a side.
inline maplinks::MapTables SceneMaps(const std::vector<int32_t>& types)
{
    maplinks::MapTables t;
    for (size_t i = 0; i < types.size(); ++i) {
        const int32_t id = static_cast<int32_t>(i) + 1;
        t.templates.push_back(maplinks::MapTpl(id, {{kMapTplType, std::to_string(types[i])},
                                                    {kMapTplResName, "scene" + std::to_string(id)},
                                                    {kMapTplWidth, "16000"},
                                                    {kMapTplHight, "16000"}}));
    }
    return t;
}

// One spawn row: an object of a type and template id standing at `pos`.
inline Row SpawnRow(int32_t objType, int32_t objId, const SPoint3& pos)
{
    return {{kSpawnObjType, std::to_string(objType)}, {kSpawnObjId, std::to_string(objId)},
            {kSpawnX, std::to_string(pos.x)},         {kSpawnY, std::to_string(pos.y)},
            {kSpawnZ, std::to_string(pos.z)},         {kSpawnLvOffset, "0"},
            {kSpawnRange, "0"}};
}

// A map's spawn table in the reader block for the scope.
class ScopedSpawnTable {
public:
    ScopedSpawnTable(int32_t mapId, const std::vector<Row>& rows)
        : m_slot(&SGetClientCfgList().m_maps.spawn[mapId - 1]), m_before(*m_slot),
          m_table(cfgtest::ParseRows(gMapSpawnCfgCreators[mapId - 1], rows))
    {
        if (m_table) {
            m_reader = new maptest::FixedReader(m_table.get());
            *m_slot = m_reader;
        }
    }
    ~ScopedSpawnTable()
    {
        *m_slot = m_before;
        if (m_reader)
            m_reader->Release();
    }
    ScopedSpawnTable(const ScopedSpawnTable&) = delete;
    ScopedSpawnTable& operator=(const ScopedSpawnTable&) = delete;
    bool Loaded() const { return m_table != nullptr; }

private:
    ILogicCfgReader** m_slot;
    ILogicCfgReader* m_before;
    cfgtest::TablePtr m_table;
    maptest::FixedReader* m_reader = nullptr;
};

} // namespace ctrltest
