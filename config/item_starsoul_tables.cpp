/*
 * Implements the two star-soul tables and the search the star-soul window runs over the query
 * table. Each creator declares its columns in file order, and the tables read cells through the
 * shared getters, turning a script's row argument (from 1) into a data row. FindStarSouls scans
 * every data row and applies the part, stone-count, attribute and stone filters in turn.
 * StarSoulQuery asks the source set by SSetStarSoulScriptEnvSource for an environment, stores the
 * ids it finds in a new Lua array and calls the script handler with it.
 */
#include "config/item_starsoul_tables.h"

#include <cstring>

#include "config/cfg_family.h"
#include "config/item_read.h"
#include "script/script_call.h"
#include "script/script_env.h"

SStarSoulQueryCfgCreator gStarSoulQueryCfgCreator;
SStarSoulAttrMapCfgCreator gStarSoulAttrMapCfgCreator;

namespace {

SCfgScriptEnvSource g_envSource = nullptr;

// Data row of a script's row argument (from 1); -1 for a row argument that
// names no row, which the cell getters read as absent.
int32_t DataRow(int32_t row)
{
    // Row 1 reads data row 0, and row 0 or -5 becomes -1, so a bad script index is not shifted
    // onto a real row.
    return row >= 1 ? row - 1 : -1;
}

bool AttrMatches(int32_t wanted, const int32_t (&ids)[kStarSoulAttrSlots])
{
    // The check takes the wanted id and the row's attribute ids; e.g. wanted 12 against ids {3,
    // 12, 0, ...} matches at the second slot.
    if (wanted == 0)
        return true;
    if (wanted < 0)
        return false;
    for (int32_t id : ids)
        if (id == wanted)
            return true;
    return false;
}

bool StoneMatches(const char* wanted, const char* const (&stones)[kStarSoulStoneSlots])
{
    // Comparison is by strcmp, so the stone texts are compared whole, with case and spacing kept.
    if (wanted == nullptr || *wanted == '\0')
        return true;
    for (const char* s : stones)
        if (std::strcmp(s, wanted) == 0)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- starsoulquery

SStarSoulQueryCfgCreator::SStarSoulQueryCfgCreator() : SItemTabCreatorOf<SStarSoulQueryCfg>(kStarSoulQueryPath)
{
    // The order of these calls is the column order of the enum: 0 index, 1 name, 2 part, 3 stone
    // count, 4..9 stones, 10..16 attribute ids, 17..23 attribute values; moving one shifts every
    // index after it.
    AddIntColumn("starsoul_constellation_index");
    AddStrColumn("starsoul_name");
    SAddIntColumns(*this, {"starsoul_part", "starsoul_stone_cnt"});
    SAddStrColumns(*this, "starsoul_stone_id_%d", 0, kStarSoulStoneSlots - 1);
    SAddIntColumns(*this, "starsoul_attr_id_%d", 0, kStarSoulAttrSlots - 1);
    SAddStrColumns(*this, "starsoul_attr_val_%d", 0, kStarSoulAttrSlots - 1);
}

bool SStarSoulQueryCfg::Parse(ILogicCfg* previous)
{
    // The generic parse runs first, and its success alone is not enough: an empty table is refused
    // too.
    return STabConfigHelper::Parse(previous) && GetRowCount() > 0;
}

const char* SStarSoulQueryCfg::GetStarSoulName(int32_t row) { return SCfgGetStr(kStarSoulName, this, DataRow(row)); }
int32_t SStarSoulQueryCfg::GetStarSoulPart(int32_t row) { return SCfgGetInt(kStarSoulPart, this, DataRow(row)); }
int32_t SStarSoulQueryCfg::GetStoneCount(int32_t row) { return SCfgGetInt(kStarSoulStoneCnt, this, DataRow(row)); }

const char* SStarSoulQueryCfg::GetStoneTmpID(int32_t row, int32_t stone)
{
    // The stone index is checked before it is added to the base column, otherwise stone 6 would
    // read column 10, the first attribute id.
    if (stone < 0 || stone >= kStarSoulStoneSlots)
        return "";
    return SCfgGetStr(kStarSoulStoneId0 + stone, this, DataRow(row));
}

int32_t SStarSoulQueryCfg::GetAttrID(int32_t row, int32_t attr)
{
    if (attr < 0 || attr >= kStarSoulAttrSlots)
        return 0;
    return SCfgGetInt(kStarSoulAttrId0 + attr, this, DataRow(row));
}

const char* SStarSoulQueryCfg::GetAttrVal(int32_t row, int32_t attr)
{
    if (attr < 0 || attr >= kStarSoulAttrSlots)
        return "";
    return SCfgGetStr(kStarSoulAttrVal0 + attr, this, DataRow(row));
}

std::vector<int32_t> SStarSoulQueryCfg::FindStarSouls(const SStarSoulQuery& q)
{
    std::vector<int32_t> ids;
    const int32_t rows = GetRowCount();
    for (int32_t r = 0; r < rows; ++r) {
        // Here the loop walks data rows from 0 directly, without DataRow; the id pushed below is r
        // + 1, so it can be handed back to the getters as a script row.
        if (SCfgGetInt(kStarSoulPart, this, r) != q.part)
            continue;
        const int32_t stones = SCfgGetInt(kStarSoulStoneCnt, this, r);
        // Both bounds are inclusive; with the defaults 0 and 6 any row whose count lies in 0..6
        // passes.
        if (stones < q.minStones || stones > q.maxStones)
            continue;
        int32_t attrs[kStarSoulAttrSlots];
        for (int32_t k = 0; k < kStarSoulAttrSlots; ++k)
            attrs[k] = SCfgGetInt(kStarSoulAttrId0 + k, this, r);
        // Both filters test the same row and may hit the same slot: attrA = attrB = 5 matches a
        // row holding a single 5.
        if (!AttrMatches(q.attrA, attrs) || !AttrMatches(q.attrB, attrs))
            continue;
        const char* texts[kStarSoulStoneSlots];
        for (int32_t k = 0; k < kStarSoulStoneSlots; ++k)
            texts[k] = SCfgGetStr(kStarSoulStoneId0 + k, this, r);
        if (!StoneMatches(q.stoneA, texts) || !StoneMatches(q.stoneB, texts) || !StoneMatches(q.stoneC, texts))
            continue;
        ids.push_back(r + 1);
    }
    return ids;
}

void SStarSoulQueryCfg::StarSoulQuery(int32_t part, int32_t attrA, int32_t attrB, const char* stoneA,
                                      const char* stoneB, const char* stoneC, int32_t minStones, int32_t maxStones)
{
    const SStarSoulQuery query{part, attrA, attrB, stoneA, stoneB, stoneC, minStones, maxStones};
    StarSoulQueryIn(g_envSource != nullptr ? g_envSource() : nullptr, query);
}

void SStarSoulQueryCfg::StarSoulQueryIn(IScriptEnv* env, const SStarSoulQuery& query)
{
    if (env == nullptr)
        return;
    // The record puts the stack back however the call ends.
    SScriptCall call(env, "OnItemEvent", "OnStarSoulReslut");
    if (!call.IsFound())
        return;
    // The new table goes on the stack above the handler the call record found.
    if (!env->NewTable())
        return;
    int32_t count = 0;
    for (int32_t id : FindStarSouls(query)) {
        ++count;
        // After the two pushes the stack is table (-3), key (-2), value (-1), and SetTable(-3)
        // stores the pair; keys run 1, 2, 3, ..., so Lua sees a sequence. Any failed step returns
        // before the handler runs.
        if (!env->PushInt(count) || !env->PushInt(id) || !env->SetTable(-3))
            return;
    }
    call.Call();
}

// ---------------------------------------------------------------- starsoulattr

SStarSoulAttrMapCfgCreator::SStarSoulAttrMapCfgCreator() : SItemTabCreatorOf<SStarSoulAttrMapCfg>(kStarSoulAttrPath)
{
    // Column order matches kStarSoulAttrId (0) and kStarSoulAttrDesc (1).
    AddIntColumn("starsoul_attr_id");
    AddStrColumn("starsoul_attr_desc");
}

const char* SStarSoulAttrMapCfg::GetStarSoulAttrDesc(int32_t row)
{
    return SCfgGetStr(kStarSoulAttrDesc, this, DataRow(row));
}

// ---------------------------------------------------------------- script environment

void SSetStarSoulScriptEnvSource(SCfgScriptEnvSource source) { g_envSource = source; }
SCfgScriptEnvSource SGetStarSoulScriptEnvSource() { return g_envSource; }
