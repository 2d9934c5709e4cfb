#pragma once
// The tables the map set's links and queries read, made from rows and
// installed in the client's reader block for the fixture's scope: the map
// template and instance-choice tables and per-map trap and revive tables.

#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/map/map_test_util.h"

namespace maplinks {

using cfgtest::Row;

// A trap row leading to `target` (and instance-choice group `group`) at x, y, z.
inline Row Trap(int32_t target, int32_t group, int32_t x, int32_t y, int32_t z)
{
    Row r;
    r[kTrapShape] = "0";
    r[kTrapRange] = "100";
    r[kTrapX] = std::to_string(x);
    r[kTrapY] = std::to_string(y);
    r[kTrapZ] = std::to_string(z);
    r[kTrapMapId] = std::to_string(target);
    r[kTrapInsChoiceId] = std::to_string(group);
    return r;
}

// A template row of a plain map (type 5, not an instance): cells the test
// does not name are those of the row.
inline Row MapTpl(int32_t id, Row cells = {})
{
    Row r;
    r[kMapTplId] = std::to_string(id);
    r[kMapTplName] = "map" + std::to_string(id);
    r[kMapTplType] = "5";
    r[kMapTplIsInstance] = "0";
    for (auto& [col, text] : cells)
        r[col] = text;
    return r;
}

// An instance-choice group row with its sub-maps' map ids (k = 0, 1, ...)
// and the count column.
inline Row Group(int32_t id, const std::vector<int32_t>& maps, Row cells = {})
{
    Row r;
    r[kInstChoiceGroupId] = std::to_string(id);
    r[kInstChoiceGroupMapCount] = std::to_string(maps.size());
    for (size_t k = 0; k < maps.size(); ++k)
        r[kInstChoiceSubMap0 + kInstChoiceSubMapStride * static_cast<int32_t>(k) + kInstChoiceMapId] =
            std::to_string(maps[k]);
    for (auto& [col, text] : cells)
        r[col] = text;
    return r;
}

inline int32_t SubCol(int32_t k, int32_t offset)
{
    return kInstChoiceSubMap0 + kInstChoiceSubMapStride * k + offset;
}

struct MapTables {
    std::vector<Row> templates;                  // row n - 1: map id n
    std::vector<Row> groups;                     // row g - 1: group id g
    std::map<int32_t, std::vector<Row>> traps;   // map id -> trap rows
    std::map<int32_t, std::vector<Row>> revives; // map id -> revive rows
};

// Parses the tables and puts them in the reader block until destroyed.
class ScopedMapTables {
public:
    explicit ScopedMapTables(const MapTables& t)
    {
        SClientCfgList& list = SGetClientCfgList();
        Install(&list.m_fixed[SCfgSlotOf(kMapTemplateName)], gMapTemplateSetCreator, t.templates);
        Install(&list.m_fixed[SCfgSlotOf(kInstanceChoiceName)], gInstanceChoiceCreator, t.groups);
        for (const auto& [id, rows] : t.traps)
            Install(&list.m_maps.trap[id - 1], gMapTrapCfgCreators[id - 1], rows);
        for (const auto& [id, rows] : t.revives)
            Install(&list.m_maps.revive[id - 1], gMapReviveCfgCreators[id - 1], rows);
    }
    ~ScopedMapTables()
    {
        for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it) {
            *it->slot = it->before;
            if (it->reader)
                it->reader->Release();
        }
    }
    ScopedMapTables(const ScopedMapTables&) = delete;
    ScopedMapTables& operator=(const ScopedMapTables&) = delete;
    bool Loaded() const { return m_loaded; }

private:
    struct Slot {
        ILogicCfgReader** slot;
        ILogicCfgReader* before;
        maptest::FixedReader* reader;
        cfgtest::TablePtr table;
    };

    void Install(ILogicCfgReader** slot, STabConfigCreator& creator, const std::vector<Row>& rows)
    {
        Slot s{slot, *slot, nullptr, cfgtest::ParseRows(creator, rows)};
        if (!s.table) {
            m_loaded = false;
        } else {
            s.reader = new maptest::FixedReader(s.table.get());
            *slot = s.reader;
        }
        m_slots.push_back(std::move(s));
    }

    std::vector<Slot> m_slots;
    bool m_loaded = true;
};

// ---------------------------------------------------------------- coordinate maps

// The cells a map's coordinate conversions read.
struct CoordMap {
    std::string tabScale, tabOffX, tabOffY, miniScale, offX, offY;
};

// Map 1: scale 0; 2: every cell empty (-1); 3: an ordinary map with a
// negative offset; 4 and 5: scales and offsets near 2^31, where 32-bit
// products would wrap.
inline const CoordMap kCoordMaps[] = {
    {"0", "10", "20", "0", "30", "40"},
    {"", "", "", "", "", ""},
    {"2048", "100", "-50", "3000", "-8000", "12000"},
    {"2147483647", "-2147483648", "2147483647", "2147483647", "2147483647", "-2147483648"},
    {"-2147483648", "1073741824", "-1073741824", "1024", "-1", "1"},
};

// A cell as the model reads it: an empty one is -1.
inline std::string Cell(const std::string& s)
{
    return s.empty() ? "-1" : s;
}

// The template rows of kCoordMaps (map ids 1 to 5).
inline MapTables CoordTables()
{
    MapTables t;
    for (size_t i = 0; i < std::size(kCoordMaps); ++i) {
        const CoordMap& m = kCoordMaps[i];
        t.templates.push_back(MapTpl(static_cast<int32_t>(i + 1), {{kMapTplTabmapScale, m.tabScale},
                                                                   {kMapTplTabmapOffsetX, m.tabOffX},
                                                                   {kMapTplTabmapOffsetY, m.tabOffY},
                                                                   {kMapTplMinimapScale, m.miniScale},
                                                                   {kMapTplOffsetX, m.offX},
                                                                   {kMapTplOffsetY, m.offY}}));
    }
    return t;
}

} // namespace maplinks
