// Feeds a run of arbitrary status messages (ids 99 to 103, any length) to
// the status module with a few objects in view, the own avatar among them.
// The input is a sequence of {length byte, id byte, body}; the id byte picks
// 99 + byte % 5. Every handler reads only inside its message, and no status
// record is lost: the pool holds exactly the records of the objects' lists,
// each of them once. After each input the lists are emptied again (the
// records live in the pools' own pages, where the leak checker cannot see
// the lists' buffers).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "config/cfg_list.h"
#include "config/status_table.h"
#include "core/logic_pools.h"
#include "fuzz/fuzz_tables.h"
#include "player/player.h"
#include "player/player_set.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/status/status.h"

namespace {

constexpr uint32_t kOwnId = 1;
constexpr uint32_t kIds[] = {1, 2, 3, 1000};

// Four templates: an icon, a progress bar, both, neither.
std::string TemplateText()
{
    const SCfgSchema& schema = gStatusTemplateSetCreator.GetSchema();
    std::string text = zkfuzz::TabHead(schema, "1");
    const char* icons[] = {"a.png", "", "c.png", ""};
    const char* bars[] = {"-1", "2", "3", "-1"};
    for (int row = 0; row < 4; ++row) {
        std::string line;
        for (const SCfgColumn& c : schema.columns) {
            std::string cell = "1";
            if (c.name == "status_icon")
                cell = icons[row];
            else if (c.name == "status_processbar")
                cell = bars[row];
            else if (c.type == kCfgColStr)
                cell = "x";
            line += (line.empty() ? "" : "\t") + cell;
        }
        text += line + "\r\n";
    }
    return text;
}

struct StatusWorld {
    SNpcSet set;
    SStatusMgr mgr;

    StatusWorld()
    {
        if (!SInitNpcPool() || SCreateStatusPool(0) != 1 || SCreatePlayerPoolOfPlayers(1) != 1 ||
            gPlayers.New<SPlayer>() == nullptr)
            std::abort();
        table = zkfuzz::ParseTable(gStatusTemplateSetCreator, TemplateText());
        reader = new zkfuzz::TableReader(table);
        SGetClientCfgList().m_fixed[SCfgSlotOf(kNpcStatusName)] = reader;
        for (uint32_t id : kIds) {
            const bool own = id == kOwnId;
            const int32_t index = set.AllocSlot(own ? 1 : 0, nullptr);
            SNpc* npc = SGetNpcRecord(index);
            if (npc == nullptr)
                std::abort();
            npc->Init(index, id);
            if (!own)
                set.m_ids[id] = index;
        }
    }

    void Check()
    {
        std::set<const SStatus*> seen;
        for (uint32_t id : kIds) {
            const SNpc* npc = set.FindNpcByID(id);
            if (npc == nullptr)
                std::abort();
            for (const SStatus* s : npc->m_statuses.records)
                if (s == nullptr || !seen.insert(s).second || s->templateId < 1 || s->templateId > 4 || s->id == 0)
                    std::abort();
        }
        if (g_StatusPool.GetLiveCount() != static_cast<int32_t>(seen.size()))
            std::abort();
    }

    void Drain()
    {
        for (uint32_t id : kIds) {
            SNpcStatusList& list = set.FindNpcByID(id)->m_statuses;
            list.Clear();
            std::vector<SStatus*>().swap(list.records);
        }
        if (g_StatusPool.GetLiveCount() != 0)
            std::abort();
    }

    // Kept for the run.
    ILogicCfg* table = nullptr;
    zkfuzz::TableReader* reader = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static StatusWorld* world = zkfuzz::KeptWorld<StatusWorld>();
    if (size < 1 || size > 1024)
        return 0;
    for (size_t at = 0; at < size;) {
        const size_t length = std::min<size_t>(data[at] + 1u, size - at - 1);
        if (length == 0)
            break;
        // Each message in a buffer of exactly its length.
        std::vector<uint8_t> msg(data + at + 1, data + at + 1 + length);
        msg[0] = static_cast<uint8_t>(kMsgStatusList + msg[0] % 5);
        world->mgr.OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
        world->Check();
        at += 1 + length;
    }
    world->Drain();
    return 0;
}
