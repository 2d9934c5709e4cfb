/*
 * Defines the columns of the string, tooltip and multi-value tables and the lookups that turn a
 * number into a text. Fixed lists map login codes, difficulty levels and attribute indices to
 * string ids. Every lookup passes through TextById, which turns id n into row n - 1 of the given
 * column. Range checks on a list index come first, so out-of-range input returns the empty text
 * before any table is touched.
 */
#include "config/string_tables.h"

#include <cstdio>

namespace {

// String ids of the login result codes 0..19 (0: no text).
constexpr int32_t kLoginCodeIds[kLoginCodeCount] = {
    109, 27, 2902, 29, 110, 111, 112, 113, 114, 22, 597, 1432, 1431, 0, 2187, 2184, 2696, 2792, 0, 2844,
};

// String ids of the instance difficulty names, levels 0..2.
constexpr int32_t kInstLevelIds[kInstLevelCount] = {1494, 1495, 1496};

// String ids of the attribute names, attribute indices 0..120.
constexpr int32_t kAttrNameIds[kAttrNameCount] = {
    845, 846, 847, 848, 849, 850, 851, 852, 853, 854, 855, 856, 857, 858,
    859, 860, 861, 862, 863, 864, 865, 866, 867, 868, 869, 870, 871, 872,
    1199, 1200, 1384, 1384, 1386, 1386, 1388, 1388, 1389, 1389, 1390, 1390, 1304, 1304,
    1309, 1309, 1314, 1314, 1319, 1319, 1330, 1330, 1305, 1305, 1310, 1310, 1315, 1315,
    1320, 1320, 1331, 1331, 1306, 1306, 1311, 1311, 1316, 1316, 1321, 1321, 1332, 1332,
    1307, 1307, 1312, 1312, 1317, 1317, 1322, 1322, 1333, 1333, 1308, 1308, 1313, 1313,
    1318, 1318, 1323, 1323, 1334, 1334, 1324, 1324, 1335, 1335, 1325, 1325, 1336, 1336,
    1326, 1326, 1337, 1337, 1327, 1327, 1338, 1338, 1328, 1328, 1339, 1339, 1329, 1329,
    1340, 1340, 1392, 1392, 1393, 1393, 895, 2141, 2142,
};

// The text of the given column in the row of id n (row n - 1); ids of 0 and
// below have no row (and n - 1 never overflows).
const char* TextById(int32_t column, ILogicCfg* table, int32_t id)
{
    return id > 0 ? SCfgGetStr(column, table, id - 1) : "";
}

} // namespace

SStringResCreator gStringResCreator;
STooltipTemplateCreator gTooltipTemplateCreator;
STooltipDescCreator gTooltipDescCreator;
SMultivalCfgCreator gMultivalCfgCreator;

SStringResCreator::SStringResCreator() : STabCreatorOf<SStringRes>(kStringResPath)
{
    AddStrColumn("STRING");
    AddIntColumn("AudioId");
}

STooltipTemplateCreator::STooltipTemplateCreator() : STabCreatorOf<STooltipTemplate>(kTooltipPath)
{
    AddStrColumn("tooltip_template_val");
}

STooltipDescCreator::STooltipDescCreator() : STabCreatorOf<STooltipDesc>(kTooltipDescPath)
{
    AddStrColumn("tooltip_desc");
}

// The id and description take columns 0 and 1, so the loop's names land on columns 2 to 11, which
// SIdToMultiVal relies on.
SMultivalCfgCreator::SMultivalCfgCreator() : STabCreatorOf<SMultivalCfg>(kMultiValPath)
{
    AddIntColumn("multival_id");
    AddStrColumn("multival_desc");
    for (int i = 0; i < kMultiValCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "multival_%d", i);
        AddStrColumn(name);
    }
}

const char* SStringRes::LoginCode2Msg(int32_t code, ILogicCfg* table)
{
    if (code < 0 || code >= kLoginCodeCount)
        return "";
    // An entry of 0 in the list, as for code 13, makes TextById return the empty text without
    // touching the table.
    return TextById(kStringResText, table, kLoginCodeIds[code]);
}

const char* SStringRes::GetInstLvName(int32_t level, ILogicCfg* table)
{
    if (level < 0 || level >= kInstLevelCount)
        return "";
    return TextById(kStringResText, table, kInstLevelIds[level]);
}

const char* SGetStringResText(int32_t id, ILogicCfg* table)
{
    return TextById(kStringResText, table, id);
}

int32_t SGetStringResAudioId(int32_t id, ILogicCfg* table)
{
    if (id <= 0)
        return 0;
    // A negative cell is clamped to 0 below, so callers see either 0 or a positive id.
    const int32_t audio = SCfgGetInt(kStringResAudioId, table, id - 1);
    return audio > 0 ? audio : 0;
}

const char* SGetStringResSound(int32_t id, ILogicCfg* stringTable, ILogicCfg* audioTable)
{
    // Chains two lookups: first the string's audio id, then column 0 of that row of the sound
    // table. An audio id of 0 falls to the empty text in TextById.
    return TextById(0, audioTable, SGetStringResAudioId(id, stringTable));
}

const char* SGetAttrTransName(int32_t index, ILogicCfg* table)
{
    if (index < 0 || index >= kAttrNameCount)
        return "";
    return TextById(kStringResText, table, kAttrNameIds[index]);
}

const char* SIdToTipTemplate(int32_t id, ILogicCfg* table)
{
    return TextById(0, table, id);
}

const char* SIdToTipDesc(int32_t id, ILogicCfg* table)
{
    return TextById(0, table, id);
}

const char* SIdToMultiVal(int32_t id, int32_t index, ILogicCfg* table)
{
    if (index < 0 || index >= kMultiValCount)
        return "";
    // Skips the id and description columns: index 3 reads column 5, the cell named multival_3.
    return TextById(index + 2, table, id);
}
