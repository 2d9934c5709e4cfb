/*
 * Reads the per-map trap, spawn and revive tables from the configuration into the plain records of
 * the header. Every public call looks its map's table up again, so a map without a table shows as
 * a count of 0 or a false result. The trap and spawn readers check the 1-based row index against
 * the table's row count before writing anything to the out record.
 */
#include "control/ctrl_map_tables.h"

#include "config/cfg_list.h"
#include "config/map_tables.h"

namespace {

// The trap table is found through the map entry of the client configuration list, while the spawn
// and revive tables are looked up by map id alone.
ILogicCfg* TrapTable(int32_t mapId)
{
    return SGetMapTrapTable(SGetClientCfgList().m_maps, mapId);
}

// Rows are 1-based: with 5 rows, n = 1 to 5 passes and 0 or 6 fails; a null table fails for any n.
bool InRows(ILogicCfg* table, int32_t n)
{
    return table != nullptr && n >= 1 && n <= SCfgGetRowCount(table);
}

} // namespace

int32_t SCtrlTrapCount(int32_t mapId)
{
    ILogicCfg* table = TrapTable(mapId);
    return table != nullptr ? SCfgGetRowCount(table) : 0;
}

int32_t SCtrlSpawnCount(int32_t mapId)
{
    ILogicCfg* table = SGetMapSpawnTable(mapId);
    return table != nullptr ? SCfgGetRowCount(table) : 0;
}

bool SCtrlGetTrapRow(int32_t mapId, int32_t n, SCtrlTrapRow* out)
{
    ILogicCfg* table = TrapTable(mapId);
    // Both checks come before any write, so a false result leaves the caller's record as it was.
    if (out == nullptr || !InRows(table, n))
        return false;
    out->pos = SPoint3{SMapSpawnCfg::GetInt(table, n, kTrapX), SMapSpawnCfg::GetInt(table, n, kTrapY),
                       SMapSpawnCfg::GetInt(table, n, kTrapZ)};
    out->mapId = SMapSpawnCfg::GetInt(table, n, kTrapMapId);
    out->toReviveId = SMapSpawnCfg::GetInt(table, n, kTrapToReviveId);
    return true;
}

bool SCtrlGetSpawnRow(int32_t mapId, int32_t n, SCtrlSpawnRow* out)
{
    ILogicCfg* table = SGetMapSpawnTable(mapId);
    if (out == nullptr || !InRows(table, n))
        return false;
    out->objType = SMapSpawnCfg::GetInt(table, n, kSpawnObjType);
    out->objId = SMapSpawnCfg::GetInt(table, n, kSpawnObjId);
    out->pos = SPoint3{SMapSpawnCfg::GetInt(table, n, kSpawnX), SMapSpawnCfg::GetInt(table, n, kSpawnY),
                       SMapSpawnCfg::GetInt(table, n, kSpawnZ)};
    return true;
}

// Unlike the trap and spawn readers, this one checks neither the table nor n itself; both go
// straight to SMapReviveCfg::GetPosition.
bool SCtrlGetRevivePos(int32_t mapId, int32_t n, SPoint3* out)
{
    return SMapReviveCfg::GetPosition(SGetMapReviveTable(mapId), n, out);
}
