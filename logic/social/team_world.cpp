// The team module's view of the live world: the avatars of the NPC set,
// the avatar's map, the map set's instance maps and the data tables; also
// the world objects' port to the team (members coming and going).
#include "social/team_world.h"

#include <set>

#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/tab_config.h"
#include "map/map.h"
#include "map/map_set.h"
#include "social/team_mgr.h"
#include "task/task_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"
#include "world/represent/npc_represent.h"

namespace {

// The NPC kind value that PlayersInView and OnMembCome treat as a player.
constexpr int32_t kPlayerKind = 0;
// Fill marks an avatar as synced when any of the three lowest rebuild bits is set.
constexpr int32_t kSyncedBits = 0x7;

// The facts are built in a local and assigned whole. Fields not set here, such as hasMap, mapId
// and channel for an NPC with no map, keep their default values.
void Fill(const SNpc& npc, STeamAvatarFacts* out)
{
    STeamAvatarFacts a;
    a.playerId = npc.m_nPlayerId;
    a.level = npc.m_nLevel;
    a.prof = npc.m_nProfession;
    a.name = npc.m_szName;
    a.lifeP = npc.GetLifePercent();
    a.manaP = npc.GetManaPercent();
    if (const SMap* map = npc.GetMap()) {
        a.hasMap = true;
        a.mapId = map->MapId;
        // The channel is the map's line number; an instance has none.
        a.channel = map->IsInstance() != 0 ? 0 : map->LineNo;
    }
    a.x = npc.m_pos.x;
    a.y = npc.m_pos.y;
    a.z = npc.m_pos.z;
    a.combatVal = npc.m_numeric.CalcCombatVal();
    a.synced = (npc.m_nRebuildFlags & kSyncedBits) != 0;
    a.mainTalentGroup = npc.m_nMainTalentGroup;
    a.templateId = npc.m_nTemplateId;
    a.objectId = static_cast<int32_t>(npc.m_nId);
    *out = a;
}

// Maps each table kind to its config by name. Any other value gives null, so every lookup on it
// fails.
ILogicCfg* Table(ETeamTable t)
{
    switch (t) {
    case ETeamTable::InstanceChoice:
        return SGetCfgByName("InstanceChoice");
    case ETeamTable::MapTemplate:
        return SGetCfgByName("MapTemplate");
    case ETeamTable::Task:
        return SGetCfgByName("task");
    case ETeamTable::TaskSeries:
        return SGetCfgByName("TaskSeries");
    case ETeamTable::TalentGroup:
        return SGetCfgByName("TalentGroup");
    }
    return nullptr;
}

// The view of a row with the type of a column; false when either is missing.
bool Column(ETeamTable t, int32_t row, int32_t col, int32_t type, SCfgRow* view)
{
    // Requires the table, a non-negative row, a column inside the schema and a matching column
    // type. On false, IntCell and TextCell leave *out untouched, which is why callers preset
    // defaults such as mapId = -1.
    ILogicCfg* table = Table(t);
    if (table == nullptr || row < 0 || col < 0 || !SCfgGetRow(table, row, view) || view->schema == nullptr ||
        static_cast<size_t>(col) >= view->schema->columns.size())
        return false;
    return view->schema->columns[static_cast<size_t>(col)].type == type;
}

class SLiveTeamWorld final : public ITeamWorld, public IWorldSocialPort {
public:
    bool LocalAvatar(STeamAvatarFacts* out) override
    {
        const SNpc* avatar = SGetMyNpc();
        if (avatar == nullptr)
            return false;
        Fill(*avatar, out);
        return true;
    }
    bool MemberAvatar(uint32_t playerId, STeamAvatarFacts* out) override
    {
        const SNpc* npc = Find(playerId);
        if (npc == nullptr)
            return false;
        Fill(*npc, out);
        return true;
    }
    bool CurrentMap(STeamMapFacts* out) override
    {
        const SNpc* avatar = SGetMyNpc();
        const SMap* map = avatar != nullptr ? avatar->GetMap() : nullptr;
        if (map == nullptr)
            return false;
        out->id = map->MapId;
        out->isInstance = map->IsInstance() != 0;
        out->channel = map->LineNo;
        return true;
    }
    void AddBodyEffect(uint32_t playerId, int32_t effectId) override
    {
        if (SNpc* npc = Find(playerId))
            SNpc::ClientAddBodyEF(effectId, &npc->m_represent, 1);
    }
    void RemoveBodyEffect(uint32_t playerId, int32_t effectId) override
    {
        if (SNpc* npc = Find(playerId))
            npc->m_represent.RemoveBodyEffect(effectId);
    }
    // BeginNpcIteration restarts the NPC set's iteration on every call. Non-players and the own
    // avatar are skipped.
    std::vector<STeamAvatarFacts> PlayersInView() override
    {
        std::vector<STeamAvatarFacts> out;
        SNpcSet* set = SGetNpcSet();
        if (set == nullptr)
            return out;
        set->BeginNpcIteration();
        while (SNpc* npc = set->NextNpc()) {
            if (npc->m_nKind != kPlayerKind || npc->IsOwnAvatar())
                continue;
            STeamAvatarFacts a;
            Fill(*npc, &a);
            out.push_back(a);
        }
        return out;
    }
    std::vector<int32_t> InstanceMapsOf(int32_t mapId) override
    {
        std::set<int32_t> ids;
        if (SMapSet* maps = SGetMapSet())
            maps->CollectInstanceMaps(mapId, &ids);
        // Collecting through std::set returns the ids unique and in ascending order.
        return {ids.begin(), ids.end()};
    }
    std::vector<int32_t> TrapInstanceChoices() override
    {
        std::vector<int32_t> ids;
        const SNpc* avatar = SGetMyNpc();
        if (const SMap* map = avatar != nullptr ? avatar->GetMap() : nullptr)
            map->GetTrapInstanceChoices(&ids);
        return ids;
    }
    std::vector<int32_t> ActivityTaskIds() override
    {
        std::vector<int32_t> ids;
        STaskMgr* tasks = SGetTaskMgr();
        if (tasks == nullptr)
            return ids;
        tasks->ResetAppTaskIter();
        // NextAppTask returning 0 ends the loop, so a zero id is never stored.
        while (const uint32_t id = tasks->NextAppTask())
            ids.push_back(static_cast<int32_t>(id));
        return ids;
    }
    int32_t RowCount(ETeamTable t) override
    {
        ILogicCfg* table = Table(t);
        return table != nullptr ? SCfgGetRowCount(table) : 0;
    }
    bool IntCell(ETeamTable t, int32_t row, int32_t col, int32_t* out) override
    {
        SCfgRow view;
        if (!Column(t, row, col, kCfgColInt, &view))
            return false;
        *out = SCfgRow::GetInt(col, view);
        return true;
    }
    bool TextCell(ETeamTable t, int32_t row, int32_t col, std::string* out) override
    {
        SCfgRow view;
        if (!Column(t, row, col, kCfgColStr, &view))
            return false;
        *out = SCfgRow::GetStr(col, view);
        return true;
    }
    int32_t MapTemplateRow(int32_t mapId) override
    {
        ILogicCfg* table = Table(ETeamTable::MapTemplate);
        // A map id is its 1-based row number: map 7 is row 6. Ids that are not positive, ids past
        // the row count, and rows that cannot be fetched all give -1.
        if (table == nullptr || mapId <= 0 || mapId > SCfgGetRowCount(table))
            return -1;
        SCfgRow view;
        return SCfgGetRow(table, mapId - 1, &view) ? mapId - 1 : -1;
    }

    // ---- the world objects' port
    void OnMembCome(SNpc* npc) override
    {
        // Only player NPCs are passed on, with their first two map coordinates.
        SClientTeamMgr* team = SGetTeamMgr();
        if (team == nullptr || npc == nullptr || npc->m_nKind != kPlayerKind)
            return;
        team->OnMembCome(npc->m_nPlayerId, npc->m_nMapCoords[0], npc->m_nMapCoords[1]);
    }
    void FireMembLeave(uint32_t id) override
    {
        if (SClientTeamMgr* team = SGetTeamMgr())
            team->FireMembLeave(id);
    }
    void FireMembMove(uint32_t id, int32_t x, int32_t y) override
    {
        if (SClientTeamMgr* team = SGetTeamMgr())
            team->FireMembMove(id, x, y);
    }
    void ClientTalk(SNpc* npc, const char* text) override
    {
        if (npc != nullptr)
            npc->ClientTalk(text);
    }

private:
    // A player id of 0 is never searched for and counts as absent.
    static SNpc* Find(uint32_t playerId)
    {
        SNpcSet* set = SGetNpcSet();
        return set != nullptr && playerId != 0 ? set->FindPlayerNpc(playerId) : nullptr;
    }
};

// A single static instance serves as both the team world and the social port.
SLiveTeamWorld g_liveWorld;

} // namespace

// Registers the same instance under both interfaces. SRemoveTeamWorld clears them in the reverse
// order.
void SInstallTeamWorld()
{
    SSetTeamWorld(&g_liveWorld);
    SSetSocialPort(&g_liveWorld);
}

void SRemoveTeamWorld()
{
    SSetSocialPort(nullptr);
    SSetTeamWorld(nullptr);
}
