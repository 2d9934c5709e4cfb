#pragma once
// Fixtures of the map tests: a map template table installed in the client's
// reader block for the test's scope, and the cell pool made for cells.

#include <cstdint>
#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "core/logic_pools.h"
#include "map/map_cell.h"
#include "tests/config/table_fixture.h"

namespace maptest {

// A reader that always sees one version.
class FixedReader final : public SZenkarObject<ILogicCfgReader> {
public:
    explicit FixedReader(ILogicCfg* table) : m_table(table) {}
    ILogicCfg* GetCfg() override { return m_table; }
    bool HasChanged() override { return false; }
    void Sync() override {}

private:
    ~FixedReader() override = default;
    ILogicCfg* m_table;
};

// One map of the template table: its id is its place in the list + 1.
struct MapRow {
    std::string width = "16000";
    std::string height = "16000";
    std::string flags = "0";
    std::string resName;
    cfgtest::Row extra;  // any other cells by column number
};

// The template table made of the rows, seen through the reader block.
class ScopedMapTemplate {
public:
    explicit ScopedMapTemplate(const std::vector<MapRow>& maps)
    {
        std::vector<cfgtest::Row> rows;
        for (size_t i = 0; i < maps.size(); ++i) {
            const MapRow& m = maps[i];
            cfgtest::Row r;
            r[kMapTplId] = std::to_string(i + 1);
            r[kMapTplWidth] = m.width;
            r[kMapTplHight] = m.height;
            r[kMapTplFlags] = m.flags;
            r[kMapTplResName] = m.resName.empty() ? "scene" + std::to_string(i + 1) : m.resName;
            for (const auto& [column, text] : m.extra)
                r[column] = text;
            rows.push_back(r);
        }
        m_table = cfgtest::ParseRows(gMapTemplateSetCreator, rows);
        m_reader = new FixedReader(m_table.get());
        ILogicCfgReader*& slot = SGetClientCfgList().m_fixed[kSlot];
        m_before = slot;
        slot = m_reader;
    }
    ~ScopedMapTemplate()
    {
        SGetClientCfgList().m_fixed[kSlot] = m_before;
        m_reader->Release();
    }
    ScopedMapTemplate(const ScopedMapTemplate&) = delete;
    ScopedMapTemplate& operator=(const ScopedMapTemplate&) = delete;
    bool Loaded() const { return m_table != nullptr; }

private:
    static constexpr int32_t kSlot = SCfgSlotOf(kMapTemplateName);
    cfgtest::TablePtr m_table;
    FixedReader* m_reader = nullptr;
    ILogicCfgReader* m_before = nullptr;
};

// The cell pool made for cells with `capacity` records for the test's scope.
class ScopedCellPool {
public:
    explicit ScopedCellPool(int32_t capacity = 0) { m_made = SCreateMapCellPool(capacity) == 1; }
    ~ScopedCellPool() { g_MapCells.Free(); }
    ScopedCellPool(const ScopedCellPool&) = delete;
    ScopedCellPool& operator=(const ScopedCellPool&) = delete;
    bool Made() const { return m_made; }

private:
    bool m_made;
};

} // namespace maptest
