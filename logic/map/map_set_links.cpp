// The map set's graph of how maps lead to one another, the scripts' links
// between trap rows, the NPC spawn points and the coordinate conversions
// between the world, the large map and the minimap.
#include "map/map_set.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "map/map.h"
#include "map/map_set_tables.h"

using namespace mapsettables;

namespace {

// The ground query of the large map's height starts this high, above any
// ground a scene can have.
constexpr int32_t kGroundQueryTop = 268435455;

// A map id the graph may lead to: one with a template row.
bool IsLinkTarget(int32_t mapId)
{
    return mapId > 0 && HasTemplateRow(mapId);
}

// The exits of a map id; null for an id outside the template table.
const std::map<int32_t, SPoint3>* ExitsOf(const std::vector<std::map<int32_t, SPoint3>>& exits, int32_t mapId)
{
    if (mapId < 1 || static_cast<size_t>(mapId) > exits.size())
        return nullptr;
    return &exits[static_cast<size_t>(mapId - 1)];
}

} // namespace

// ---------------------------------------------------------------- the link graph

void SMapSet::BuildExits()
{
    Exits.clear();
    EntryPoints.clear();
    const int32_t rows = SCfgGetRowCount(Templates());
    Exits.resize(static_cast<size_t>(rows));
    for (int32_t q = 1; q <= rows && q <= kMapCfgCount; ++q) {
        ILogicCfg* traps = TrapTable(q);
        if (!traps)
            continue;
        std::map<int32_t, SPoint3>& exits = Exits[static_cast<size_t>(q - 1)];
        const int32_t trapRows = SCfgGetRowCount(traps);
        for (int32_t r = 0; r < trapRows; ++r) {
            const int32_t target = SCfgGetInt(kTrapMapId, traps, r);
            const int32_t group = SCfgGetInt(kTrapInsChoiceId, traps, r);
            const SPoint3 pos{SCfgGetInt(kTrapX, traps, r), SCfgGetInt(kTrapY, traps, r),
                              SCfgGetInt(kTrapZ, traps, r)};
            if (target != 0) {
                // A trap into its own map, or to a map the template table
                // does not know (an empty cell reads -1), leads nowhere.
                if (target != q && IsLinkTarget(target)) {
                    exits[target] = pos;
                    EntryPoints[target] = SMapEntry{q, pos, 0, 0};
                }
                continue;
            }
            if (group == 0)
                continue;
            const SCfgRow groupRow = GroupRow(group);
            if (!groupRow.row)
                continue;
            // A missing count reads -1: no sub-maps. A group has at most 15.
            const int32_t count = std::min(SCfgRow::GetInt(kInstChoiceGroupMapCount, groupRow), kInstChoiceSubMaps);
            for (int32_t w = 0; w < count; ++w) {
                const int32_t m = SCfgRow::GetInt(SubMapColumn(w, kInstChoiceMapId), groupRow);
                // As for transfer traps: no link into the trap's own map.
                if (m == q || !IsLinkTarget(m))
                    continue;
                exits[m] = pos;
                EntryPoints[m] = SMapEntry{q, pos, group, w};
            }
        }
    }
}

bool SMapSet::FindExitToCity(const SMapPos& from, int32_t* curMapId, SPoint3* out) const
{
    if (!curMapId || !out)
        return false;
    if (*curMapId == from.mapId) {
        *out = SPoint3{from.x, from.y, from.z};
        return true;
    }
    *curMapId = 0;
    const auto* exits = ExitsOf(Exits, from.mapId);
    if (!exits)
        return false;
    for (const auto& [target, point] : *exits) {
        const SCfgRow row = TemplateRow(target);
        if (row.row && SCfgRow::GetInt(kMapTplType, row) == kMapTypeCity) {
            *out = point;
            *curMapId = target;
            return true;
        }
    }
    return false;
}

bool SMapSet::FindRouteExit(const SMapPos& from, int32_t target, SPoint3* out) const
{
    if (!out)
        return false;
    if (target == from.mapId) {
        *out = SPoint3{from.x, from.y, from.z};
        return true;
    }
    if (!HasTemplateRow(target))
        return false;
    const auto* exits = ExitsOf(Exits, from.mapId);
    if (!exits)
        return false;
    if (auto direct = exits->find(target); direct != exits->end()) {
        *out = direct->second;
        return true;
    }
    std::set<int32_t> visited{from.mapId};
    for (const auto& [next, point] : *exits) {
        if (CanReach(next, target, &visited)) {
            *out = point;
            return true;
        }
    }
    return false;
}

bool SMapSet::CanReach(int32_t map, int32_t target, std::set<int32_t>* visited) const
{
    std::set<int32_t> own;
    if (!visited)
        visited = &own;
    // A depth-first walk with its own stack, so a long chain of maps cannot
    // exhaust the thread's stack; every map is expanded at most once over
    // the whole search because the visited set is the caller's.
    std::vector<int32_t> pending{map};
    while (!pending.empty()) {
        const int32_t m = pending.back();
        pending.pop_back();
        if (m == target)
            return true;
        if (!visited->insert(m).second)
            continue;
        const auto* exits = ExitsOf(Exits, m);
        if (!exits)
            continue;
        if (exits->count(target))
            return true;
        for (auto it = exits->rbegin(); it != exits->rend(); ++it)
            pending.push_back(it->first);
    }
    return false;
}

void SMapSet::CollectInstanceMaps(int32_t mapId, std::set<int32_t>* out) const
{
    const auto* exits = ExitsOf(Exits, mapId);
    if (!exits || !out)
        return;
    for (const auto& entry : *exits) {
        const SCfgRow row = TemplateRow(entry.first);
        // A missing column reads -1, which counts as an instance.
        if (row.row && SCfgRow::GetInt(kMapTplIsInstance, row) != 0)
            out->insert(entry.first);
    }
}

bool SMapSet::GetEntryPoint(int32_t mapId, SMapPos* out) const
{
    auto it = EntryPoints.find(mapId);
    if (it == EntryPoints.end() || !out)
        return false;
    out->mapId = it->second.sourceMapId;
    out->x = it->second.pos.x;
    out->y = it->second.pos.y;
    out->z = it->second.pos.z;
    return true;
}

int32_t SMapSet::GetMapEnterMapId(int32_t mapId) const
{
    auto it = EntryPoints.find(mapId);
    return it == EntryPoints.end() ? 0 : it->second.sourceMapId;
}

std::string SMapSet::GetMapEnterDesc(int32_t mapId) const
{
    auto it = EntryPoints.find(mapId);
    if (it == EntryPoints.end())
        return {};
    // A transfer trap's entry has group 0, which has no row.
    return SCfgRow::GetStr(SubMapColumn(it->second.subIndex, kInstChoiceDesc), GroupRow(it->second.group));
}

// ---------------------------------------------------------------- scripted links, spawn points

void SMapSet::AddExtraTrapData(uint32_t mapId, int32_t sourceRow, int32_t destRow, const std::string& script)
{
    ExtraTrapData[mapId].push_back(SExtraTrapLink{script, sourceRow, destRow});
}

const std::vector<SExtraTrapLink>* SMapSet::FindExtraTrapData(uint32_t mapId) const
{
    auto it = ExtraTrapData.find(mapId);
    return it == ExtraTrapData.end() ? nullptr : &it->second;
}

const SPoint3* SMapSet::FindNpcSpawnPos(int32_t npcTemplateId) const
{
    auto it = NpcSpawnPoints.find(npcTemplateId);
    return it == NpcSpawnPoints.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- coordinate conversions

namespace {

// The conversions compute in 64 bits: scale x coordinate and the
// differences of two 32-bit values do not fit in 32. A result beyond the
// 32-bit range is clamped to its nearest end: a point far off the map stays
// far off on the same side, where a wrapped value would land on the
// opposite one.
int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The columns of one axis of a picture: its scale, the picture's own offset
// (none for the minimap, which starts at the world offset) and the world
// offset.
struct PictureAxis {
    int32_t scaleCol;
    int32_t pictureOffsetCol;
    int32_t worldOffsetCol;
};
constexpr int32_t kNoColumn = -1;
constexpr PictureAxis kTabX{kMapTplTabmapScale, kMapTplTabmapOffsetX, kMapTplOffsetX};
constexpr PictureAxis kTabY{kMapTplTabmapScale, kMapTplTabmapOffsetY, kMapTplOffsetY};
constexpr PictureAxis kMiniX{kMapTplMinimapScale, kNoColumn, kMapTplOffsetX};
constexpr PictureAxis kMiniY{kMapTplMinimapScale, kNoColumn, kMapTplOffsetY};

struct AxisValues {
    int64_t scale = 0;
    int64_t pictureOffset = 0;
    int64_t worldOffset = 0;
};

// The axis of a map's row; false when the map has no row or its scale is 0
// (every conversion then answers 0). A missing cell reads -1.
bool ReadAxis(int32_t mapId, const PictureAxis& axis, AxisValues* out)
{
    const SCfgRow row = TemplateRow(mapId);
    if (!row.row)
        return false;
    out->scale = SCfgRow::GetInt(axis.scaleCol, row);
    out->pictureOffset = axis.pictureOffsetCol == kNoColumn ? 0 : SCfgRow::GetInt(axis.pictureOffsetCol, row);
    out->worldOffset = SCfgRow::GetInt(axis.worldOffsetCol, row);
    return out->scale != 0;
}

// World coordinate = world offset + ((scale x (coord - picture offset)) >> 10),
// the shift keeping the sign (rounding toward minus infinity).
int32_t PictureToWorld(int32_t mapId, const PictureAxis& axis, int32_t coord)
{
    AxisValues v;
    if (!ReadAxis(mapId, axis, &v))
        return 0;
    return Clamp32(v.worldOffset + ((v.scale * (coord - v.pictureOffset)) >> 10));
}

// Picture coordinate = picture offset + ((coord - world offset) x 1024) / scale,
// the division truncating toward zero.
int32_t WorldToPicture(int32_t mapId, const PictureAxis& axis, int32_t coord)
{
    AxisValues v;
    if (!ReadAxis(mapId, axis, &v))
        return 0;
    return Clamp32(v.pictureOffset + ((coord - v.worldOffset) * 1024) / v.scale);
}

} // namespace

int32_t SMapSet::TabCoord2MapCoordX(int32_t mapId, int32_t x) const
{
    return PictureToWorld(mapId, kTabX, x);
}

int32_t SMapSet::TabCoord2MapCoordY(int32_t mapId, int32_t y) const
{
    return PictureToWorld(mapId, kTabY, y);
}

int32_t SMapSet::MapCoordX2TabCoord(int32_t mapId, int32_t x) const
{
    return WorldToPicture(mapId, kTabX, x);
}

int32_t SMapSet::MapCoordY2TabCoord(int32_t mapId, int32_t y) const
{
    return WorldToPicture(mapId, kTabY, y);
}

int32_t SMapSet::MiniCoord2MapCoordX(int32_t mapId, int32_t x) const
{
    return PictureToWorld(mapId, kMiniX, x);
}

int32_t SMapSet::MiniCoord2MapCoordY(int32_t mapId, int32_t y) const
{
    return PictureToWorld(mapId, kMiniY, y);
}

int32_t SMapSet::MapCoordX2MiniCoord(int32_t mapId, int32_t x) const
{
    return WorldToPicture(mapId, kMiniX, x);
}

int32_t SMapSet::MapCoordY2MiniCoord(int32_t mapId, int32_t y) const
{
    return WorldToPicture(mapId, kMiniY, y);
}

int32_t SMapSet::TabCoord2MapCoordZ(int32_t mapId, int32_t x, int32_t y) const
{
    SMap* map = GetCurMap();
    if (!map || map->MapId != mapId)
        return -1;
    int32_t height = kGroundQueryTop;
    if (map->Geometry.QueryGround(TabCoord2MapCoordX(mapId, x), TabCoord2MapCoordY(mapId, y), kGroundQueryTop,
                                  nullptr, 0, 0, &height) == 0)
        return -1;
    return height;
}
