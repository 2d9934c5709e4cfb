/*
 * Holds the installed feature world and falls back to a static no-avatar world when none is
 * installed. It looks up config integers and row columns by their declared names, searching the
 * names in order. It also turns item key text into description items through the installed world.
 */
#include "player/feature_world.h"

#include <cstring>

#include "config/cfg_list.h"
#include "config/ini_config.h"
#include "config/player_tables.h"
#include "base/file_utils.h"

namespace {

IPlayerFeatureWorld* g_world = nullptr;

} // namespace

void SSetPlayerFeatureWorld(IPlayerFeatureWorld* world) { g_world = world; }

IPlayerFeatureWorld& SPlayerFeatureWorld()
{
    // Built on first use and kept for the program's life, so the returned reference stays valid
    // after uninstalling.
    static SNoPlayerFeatureWorld missing;
    return g_world != nullptr ? *g_world : missing;
}

int32_t SPlayerCfgIntNamed(int32_t section, const char* key)
{
    const auto& sections = gPlayerCfgCreator.GetSections();
    if (key == nullptr || section < 0 || static_cast<size_t>(section) >= sections.size())
        return -1;
    const auto& keys = sections[static_cast<size_t>(section)].keys;
    // A key's position among the section's declared names is its index in the table; the first
    // matching name wins.
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].name == key)
            return SIniCfgGetInt(SGetPlayerCfgTable(), section, static_cast<int32_t>(i));
    return -1;
}

namespace {

// The number of a declared column; -1 when the row is empty or the column
// is not declared.
int32_t NamedColumn(const SCfgRow& row, const char* column)
{
    if (row.schema == nullptr || column == nullptr)
        return -1;
    for (size_t i = 0; i < row.schema->columns.size(); ++i)
        if (row.schema->columns[i].name == column)
            return static_cast<int32_t>(i);
    return -1;
}

} // namespace

int32_t SCfgRowIntNamed(const SCfgRow& row, const char* column)
{
    const int32_t c = NamedColumn(row, column);
    return c >= 0 ? SCfgRow::GetInt(c, row) : -1;
}

const char* SCfgRowStrNamed(const SCfgRow& row, const char* column)
{
    const int32_t c = NamedColumn(row, column);
    return c >= 0 ? SCfgRow::GetStr(c, row) : "";
}

SItem* SDescItemOfText(const char* text, int32_t count, uint32_t displayFlags)
{
    int32_t keys[4] = {};
    // An empty text is refused before parsing.
    if (text == nullptr || *text == '\0' || SParseIntQuad(text, keys) != 1)
        return nullptr;
    return SPlayerFeatureWorld().GetDescItem(keys, count, displayFlags);
}
