#pragma once
// The tables the map set's links and queries read, as the client's reader
// block sees them.

#include <cstdint>

#include "config/cfg_list.h"
#include "config/map_tables.h"

namespace mapsettables {

inline ILogicCfg* Templates()
{
    return SGetFixedCfg(SCfgSlotOf(kMapTemplateName));
}

inline ILogicCfg* InstanceChoices()
{
    return SGetFixedCfg(SCfgSlotOf(kInstanceChoiceName));
}

// The template row of a map id; empty when the id has no row.
inline SCfgRow TemplateRow(int32_t mapId)
{
    return SGetMapTemplateRow(Templates(), mapId);
}

// The instance-choice row of a group id; empty when the group has no row.
inline SCfgRow GroupRow(int32_t groupId)
{
    return SGetInstanceChoiceRow(InstanceChoices(), groupId);
}

inline bool HasTemplateRow(int32_t mapId)
{
    return TemplateRow(mapId).row != nullptr;
}

// Column of sub-map k's field `offset` in an instance-choice row; -1 for a
// sub-map index outside 0..14, which every getter reads as a missing cell.
inline int32_t SubMapColumn(int32_t k, int32_t offset)
{
    if (k < 0 || k >= kInstChoiceSubMaps)
        return -1;
    return kInstChoiceSubMap0 + kInstChoiceSubMapStride * k + offset;
}

// The per-map trap table of a map id; null outside 1..512 or without one.
inline ILogicCfg* TrapTable(int32_t mapId)
{
    return SGetMapTrapTable(SGetClientCfgList().m_maps, mapId);
}

} // namespace mapsettables
