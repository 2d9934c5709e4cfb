// Feeds runs of arbitrary combat results (message 72, any layout byte and
// length) and hit events to the NPC set with a few objects in view, one of
// them casting the template's skill so that its results wait for their hit
// points. Every message is read only inside itself, and no hit record is
// lost or shared: the pool's records in use are exactly those waiting in the
// casts, each once. The input is a sequence of {length byte, selector byte,
// body}: selector % 6 below 5 makes a message 72 of layout selector % 6
// (4: an unknown layout) with the body after byte 1; 5 is a hit event of the
// caster's current cast with hit index body[0] - 1 for target body[1].
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "base/fixed_math.h"
#include "config/cfg_list.h"
#include "config/skill_tables.h"
#include "core/logic_pools.h"
#include "fuzz/fuzz_tables.h"
#include "player/player.h"
#include "player/player_set.h"
#include "world/combat/combat.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

constexpr uint32_t kOwnId = 1;
constexpr uint32_t kCasterId = 2;
constexpr uint32_t kIds[] = {1, 2, 3, 4};

// Two skills: 1 with cast action 0, 2 without one.
std::string SkillText()
{
    const SCfgSchema& schema = gSkillTemplateSetCreator.GetSchema();
    std::string text = zkfuzz::TabHead(schema, "0");
    for (const char* castAction : {"0", "-1"}) {
        std::string line;
        for (size_t n = 0; n < schema.columns.size(); ++n) {
            std::string cell;
            const int32_t column = static_cast<int32_t>(n);
            if (column == kSkillAttrId || column == kSkillAttrStyle || column == kSkillAttrBasicType ||
                column == kSkillAttrCooldown || column == kSkillAttrTarget || column == kSkillAttrType ||
                column == kSkillAttrDamageType || column == kSkillAttrHurtPercent || column == kSkillAttrCostVal ||
                column == kSkillAttrExplodeProb || column == kSkillAttrExplodeDamage ||
                column == kSkillAttrMissleForm || column == kSkillAttrMissleWaitTime ||
                column == kSkillAttrMissleGenData)
                cell = "0";
            else if (column == kSkillAttrLv || column == kSkillAttrMaxLv)
                cell = "1";
            else if (column == kSkillAttrCastAction)
                cell = castAction;
            else if (column == kSkillAttrName)
                cell = "s";
            line += (n == 0 ? "" : "\t") + cell;
        }
        text += line + "\r\n";
    }
    return text;
}

struct CombatWorld {
    SNpcSet set;

    CombatWorld()
    {
        if (!SInitNpcPool() || !set.PrepareHitPool(2) || SCreatePlayerPoolOfPlayers(1) != 1 ||
            gPlayers.New<SPlayer>() == nullptr)
            std::abort();
        // The hurt-away reads the angle tables, built at start-up.
        if (!g_MathUtility.IsBuilt())
            g_MathUtility.Init();
        table = zkfuzz::ParseTable(gSkillTemplateSetCreator, SkillText());
        reader = new zkfuzz::TableReader(table);
        SGetClientCfgList().m_fixed[SCfgSlotOf(kSkillTemplateName)] = reader;
        for (uint32_t id : kIds) {
            const bool own = id == kOwnId;
            const int32_t index = set.AllocSlot(own ? 1 : 0, nullptr);
            SNpc* npc = SGetNpcRecord(index);
            if (npc == nullptr)
                std::abort();
            npc->Init(index, id);
            npc->m_nKind = id % 2 == 0 ? kNpcKindAvatar : kNpcKindPlain;
            set.m_ids[id] = index;
        }
    }

    SNpc* Caster() { return set.FindNpcByID(kCasterId); }

    void Check()
    {
        std::set<const SHitRecord*> queued;
        for (uint32_t id : kIds)
            for (const auto& [serial, cast] : set.FindNpcByID(id)->m_combat.casts)
                for (const auto& [index, group] : cast.groups)
                    for (const SHitRecord* r : group.records)
                        if (r == nullptr || !queued.insert(r).second)
                            std::abort();
        const size_t inUse = set.m_hitPages.size() * static_cast<size_t>(kHitRecordsPerPage) - set.m_hitFree.size();
        if (inUse != queued.size())
            std::abort();
    }

    void Drain()
    {
        for (uint32_t id : kIds) {
            SNpc* npc = set.FindNpcByID(id);
            npc->m_combat.EndCast();
            npc->m_combat.serialCounter = 0;
        }
        Check();
    }

    // Kept for the run.
    ILogicCfg* table = nullptr;
    zkfuzz::TableReader* reader = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CombatWorld* world = zkfuzz::KeptWorld<CombatWorld>();
    if (size < 1 || size > 1024)
        return 0;
    SNpc* caster = world->Caster();
    caster->m_combat.BeginCast(1, 0, -1, world->set.FindNpcIndex(3), 0);
    for (size_t at = 0; at < size;) {
        const size_t length = std::min<size_t>(data[at] + 1u, size - at - 1);
        if (length == 0)
            break;
        const uint8_t selector = data[at + 1] % 6;
        if (selector == 5) {
            const int32_t hitIndex = length > 1 ? data[at + 2] - 1 : -1;
            const uint32_t target = length > 2 ? data[at + 3] % 5 : 0;
            SOnCombatHitEvent(static_cast<uint32_t>(caster->m_nIndex) * 65536u +
                                  static_cast<uint32_t>(caster->m_combat.currentSerial),
                              hitIndex, target);
        } else {
            // Each message in a buffer of exactly its length.
            std::vector<uint8_t> msg(length + 1);
            msg[0] = 72;
            msg[1] = selector;
            std::copy(data + at + 2, data + at + 1 + length, msg.begin() + 2);
            world->set.OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
        }
        world->Check();
        at += 1 + length;
    }
    world->Drain();
    return 0;
}
