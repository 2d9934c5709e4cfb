/*
 * Routes the player features' world queries through one installed IPlayerFeatureWorld, and reads
 * configuration integers by declared name rather than by index. When nothing is installed,
 * SPlayerFeatureWorld hands out a default-built base whose virtuals all answer "missing". The
 * named lookups scan the names linearly, then read by the matching position.
 */
#include "player/feature_world.h"

#include <cstring>

#include "config/cfg_list.h"
#include "config/ini_config.h"
#include "config/player_tables.h"

namespace {

IPlayerFeatureWorld* g_world = nullptr;

} // namespace

void SSetPlayerFeatureWorld(IPlayerFeatureWorld* world) { g_world = world; }

IPlayerFeatureWorld& SPlayerFeatureWorld()
{
    static IPlayerFeatureWorld missing;
    // The function-local static lives for the whole run, so the returned reference is always
    // usable.
    return g_world != nullptr ? *g_world : missing;
}

int32_t SPlayerCfgIntNamed(int32_t section, const char* key)
{
    const auto& sections = gPlayerCfgCreator.GetSections();
    // A bad section, a null key and an unknown name all give -1, the same as a stored -1.
    if (key == nullptr || section < 0 || static_cast<size_t>(section) >= sections.size())
        return -1;
    const auto& keys = sections[static_cast<size_t>(section)].keys;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].name == key)
            return SIniCfgGetInt(SGetPlayerCfgTable(), section, static_cast<int32_t>(i));
    return -1;
}

int32_t SCfgRowIntNamed(const SCfgRow& row, const char* column)
{
    if (row.schema == nullptr || column == nullptr)
        return -1;
    for (size_t i = 0; i < row.schema->columns.size(); ++i)
        if (row.schema->columns[i].name == column)
            return SCfgRow::GetInt(static_cast<int32_t>(i), row);
    return -1;
}
