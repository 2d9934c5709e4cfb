// Feeds a run of arbitrary missile messages (90 and 92 to 96, any length)
// to the missile module with the own avatar in a map and two other objects
// in view, ticking the module after each message. The input is a sequence
// of {length byte, id byte, body}; the id byte picks one of the six ids.
// Every handler reads only inside its message, and the module's id map and
// the pool agree: each id names a live record of that id, and the pool
// holds no other record. After each input every missile is destroyed and
// no cell keeps one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "base/fixed_math.h"
#include "config/cfg_list.h"
#include "config/motion_table.h"
#include "config/skill_tables.h"
#include "core/logic_pools.h"
#include "fuzz/fuzz_tables.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "player/player.h"
#include "player/player_set.h"
#include "skill/missile/missle.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/world_seams.h"

namespace {

constexpr uint32_t kOwnId = 1;
constexpr uint32_t kIds[] = {1, 2, 1000};
constexpr uint8_t kMsgIds[] = {90, 92, 93, 94, 95, 96};
constexpr int32_t kMapSide = 8 * 4096;

// Four templates: straight, circle, follow and path, each over barriers,
// with short lives and every flag word set.
std::string TemplateText()
{
    const SCfgSchema& schema = gMissleTemplateSetCreator.GetSchema();
    std::string head, defaults;
    for (const SCfgColumn& c : schema.columns) {
        head += (head.empty() ? "" : "\t") + c.name;
        defaults += defaults.empty() ? "0" : "\t0";
    }
    std::string text = head + "\r\n" + defaults + "\r\n";
    const char* kinds[] = {"1", "2", "4", "5"};
    for (const char* kind : kinds) {
        std::string line;
        for (const SCfgColumn& c : schema.columns) {
            std::string cell = "1";
            if (c.name == "missle_move_kind")
                cell = kind;
            else if (c.name == "missle_lifetime")
                cell = "500";
            else if (c.name == "missle_speed")
                cell = "4000";
            else if (c.name == "missle_colide_range")
                cell = "100";
            else if (c.name == "missle_mcolide_flag" || c.name == "missle_represent_flag")
                cell = "-1";
            else if (c.name == "missle_colide_chgangle")
                cell = "30,60";
            else if (c.type == kCfgColStr)
                cell = "x";
            line += (line.empty() ? "" : "\t") + cell;
        }
        text += line + "\r\n";
    }
    return text;
}

struct MissleWorld {
    SNpcSet npcs;
    SMissleSet missles;
    SNpcMotionTable motions;

    MissleWorld()
    {
        if (g_MathUtility.Init() != 1 || !SInitNpcPool() || gMaps.Create<SMap>(2) != 1 ||
            SCreateMapCellPool(0) != 1 || SCreateMisslePool(0) != 1 || SCreatePlayerPoolOfPlayers(1) != 1)
            std::abort();
        SPlayer* me = gPlayers.New<SPlayer>();
        if (me == nullptr)
            std::abort();
        me->Id = 7;
        SInstallWorldSeams();
        // The generic parse, then the missile records with an empty motion
        // table (the table's own parse asks for the registered one).
        table = gMissleTemplateSetCreator.Create();
        auto* set = static_cast<SMissleTemplateSet*>(table);
        const std::string text = TemplateText();
        char* copy = new char[text.size() + 1];
        std::memcpy(copy, text.c_str(), text.size() + 1);
        set->SetText(copy, true);
        if (!set->STabConfigHelper::Parse(nullptr) || !set->BuildRecords(&motions))
            std::abort();
        reader = new zkfuzz::TableReader(table);
        SGetClientCfgList().m_fixed[SCfgSlotOf(kMissleTemplateName)] = reader;
        map = gMaps.New<SMap>();
        map->SlotIndex = 0;
        map->MapId = 1;
        if (!map->Grid.Init(0, kMapSide, kMapSide))
            std::abort();
        int32_t k = 0;
        for (uint32_t id : kIds) {
            const bool own = id == kOwnId;
            const int32_t index = npcs.AllocSlot(own ? 1 : 0, nullptr);
            SNpc* npc = SGetNpcRecord(index);
            if (npc == nullptr)
                std::abort();
            npc->Init(index, id);
            npc->m_nIndex = index;
            npc->m_nId = id;
            npc->m_nSync[kSyncCamp] = own ? 1 : 2;
            npc->m_nMapIndex = 0;
            npc->m_pos = SPoint3{10000 + 1000 * k++, 10000, 0};
            npcs.m_ids[id] = index;
            placed.push_back(index);
        }
        if (SGetMyNpc() == nullptr)
            std::abort();
    }

    // The objects go into the map's cells for one input.
    void Place()
    {
        for (int32_t index : placed)
            if (!map->LinkNpcToCell(index, map->GetCellIndex(SGetNpc(index)->m_pos)))
                std::abort();
    }

    void Check() const
    {
        for (const auto& [id, index] : missles.m_ids) {
            const SMissle* m = SGetMissle(index);
            if (m == nullptr || m->m_nMissleId != id || m->m_nPoolIndex != index)
                std::abort();
        }
        if (g_Missles.GetLiveCount() != static_cast<int32_t>(missles.m_ids.size()))
            std::abort();
    }

    // Every missile destroyed and the objects taken out of the cells; the
    // emptied lists give their buffers back (the cells live in the pool's
    // own pages, where the leak checker cannot see them).
    void Drain()
    {
        while (!missles.m_ids.empty())
            missles.DestroyMissle(missles.m_ids.begin()->second);
        if (g_Missles.GetLiveCount() != 0)
            std::abort();
        for (int32_t index : placed)
            map->UnlinkNpcFromCell(SGetNpc(index)->m_nCellIndex, index);
        for (int32_t i = 0; i < map->Grid.CellCount(); ++i) {
            SMapCell* cell = map->Grid.Cell(i);
            if (cell == nullptr || !cell->Missles.Empty() || !cell->Npcs.Empty())
                std::abort();
            cell->Missles.Clear();
            cell->Npcs.Clear();
        }
    }

    // Kept for the run.
    ILogicCfg* table = nullptr;
    zkfuzz::TableReader* reader = nullptr;
    SMap* map = nullptr;
    std::vector<int32_t> placed;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MissleWorld* world = zkfuzz::KeptWorld<MissleWorld>();
    if (size < 1 || size > 1024)
        return 0;
    world->Place();
    for (size_t at = 0; at < size;) {
        const size_t length = std::min<size_t>(data[at] + 1u, size - at - 1);
        if (length == 0)
            break;
        // Each message in a buffer of exactly its length.
        std::vector<uint8_t> msg(data + at + 1, data + at + 1 + length);
        msg[0] = kMsgIds[msg[0] % std::size(kMsgIds)];
        world->missles.OnSkillMsg(msg.data(), static_cast<uint32_t>(msg.size()));
        world->missles.Tick();
        world->Check();
        at += 1 + length;
    }
    world->Drain();
    return 0;
}
