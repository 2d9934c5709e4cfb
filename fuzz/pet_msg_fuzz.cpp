// Feeds a run of arbitrary pet messages (id 136, sub-ids 0 to 8, any length)
// to the pet module with the local player present. The input is a sequence
// of {length byte, sub-id byte, body}; the sub-id byte picks byte % 9. Every
// handler reads only inside its message, one id never names two pets, and
// nothing is lost: the pet pool holds exactly the pets of the list and the
// NPC pool exactly one model NPC more per pet that shows one. After each
// input the list is emptied again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "config/cfg_list.h"
#include "config/npc_tables.h"
#include "config/pet_tables.h"
#include "core/logic_pools.h"
#include "fuzz/fuzz_tables.h"
#include "player/player.h"
#include "player/player_set.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/pet/creature.h"

namespace {

constexpr int kTemplates = 3;

// Every cell 1 (texts "x"): three pet templates whose model is NPC
// template 1.
std::string OnesText(STabConfigCreator& creator, int rows)
{
    const SCfgSchema& schema = creator.GetSchema();
    std::string text = zkfuzz::TabHead(schema, "1");
    for (int row = 0; row < rows; ++row) {
        std::string line;
        for (const SCfgColumn& c : schema.columns)
            line += (line.empty() ? "" : "\t") + std::string(c.type == kCfgColStr ? "x" : "1");
        text += line + "\r\n";
    }
    return text;
}

struct PetWorld {
    SNpcSet set;
    SCreatureMgr mgr;
    SPlayer* me = nullptr;
    int32_t baseNpcs = 0;
    // Kept for the run.
    std::vector<zkfuzz::TableReader*> readers;

    PetWorld()
    {
        if (!SInitNpcPool() || SCreateCreaturePool(0) != 1 || SCreatePlayerPoolOfPlayers(1) != 1)
            std::abort();
        me = gPlayers.New<SPlayer>();
        if (me == nullptr)
            std::abort();
        me->Id = 7;
        Install(SCfgSlotOf(kCreatureName), gCreatureTemplateSetCreator, kTemplates);
        Install(SCfgSlotOf(kNpcTemplateName), gNpcTemplateSetCreator, 1);
        me->GetCreatureList().Init(0);
        // No level table: room for extendNum - 1 pets.
        me->GetCreatureList().extendNum = 6;
        baseNpcs = g_NpcPool.GetLiveCount();
    }

    void Install(int32_t slot, STabConfigCreator& creator, int rows)
    {
        ILogicCfg* table = zkfuzz::ParseTable(creator, OnesText(creator, rows));
        readers.push_back(new zkfuzz::TableReader(table));
        SGetClientCfgList().m_fixed[slot] = readers.back();
    }

    void Check()
    {
        const SCreatureList& list = me->GetCreatureList();
        std::set<uint32_t> ids;
        int32_t models = 0;
        for (const SCreature* pet : list.pets) {
            // A refresh may name any template, 0 included (the server's
            // record replaces the pet's); the id stays unique.
            if (pet == nullptr || !ids.insert(pet->id).second || pet->descSkills.size() > kCreatureDescSkillSlots)
                std::abort();
            models += pet->GetModelNpc() != nullptr ? 1 : 0;
        }
        if (list.GetCreatureCnt() > list.GetCreatureMaxCnt() ||
            g_CreaturePool.GetLiveCount() != list.GetCreatureCnt() ||
            g_NpcPool.GetLiveCount() != baseNpcs + models)
            std::abort();
    }

    void Drain()
    {
        SCreatureList& list = me->GetCreatureList();
        list.Clear();
        // The list lives in the player pool's own pages, where the leak
        // checker cannot see its buffers.
        std::vector<SCreature*>().swap(list.pets);
        list.activity.FreeRecords();
        list.selfTradePets.clear();
        list.targetTradePets.clear();
        list.Init(0);
        list.extendNum = 6;
        if (g_CreaturePool.GetLiveCount() != 0 || g_NpcPool.GetLiveCount() != baseNpcs)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PetWorld* world = zkfuzz::KeptWorld<PetWorld>();
    if (size < 1 || size > 2048)
        return 0;
    for (size_t at = 0; at < size;) {
        const size_t length = std::min<size_t>(data[at] + 1u, size - at - 1);
        if (length == 0)
            break;
        // Each message in a buffer of exactly its length: the id, then the
        // sub-id and body of the input.
        std::vector<uint8_t> msg(length + 1);
        msg[0] = kMsgCreature;
        std::copy(data + at + 1, data + at + 1 + length, msg.begin() + 1);
        msg[1] = static_cast<uint8_t>(msg[1] % 9);
        world->mgr.OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
        world->Check();
        at += 1 + length;
    }
    world->Drain();
    return 0;
}
