// Feeds a run of arbitrary skill-list messages (ids 86, 87, 88, 89 and 98,
// any length) to the skill module with the own avatar and another object in
// view. The input is a sequence of {length byte, id byte, body}; the id byte
// picks one of the five ids by byte % 5. Every handler reads only inside its
// message, the lists keep their two maps alike and at most 256 skills, and
// no skill record is lost: the pool holds exactly the records of the lists.
// After each input the lists are emptied again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "config/cfg_list.h"
#include "config/skill_tables.h"
#include "core/logic_pools.h"
#include "fuzz/fuzz_tables.h"
#include "player/player.h"
#include "player/player_set.h"
#include "skill/skill.h"
#include "skill/skill_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

constexpr uint32_t kOwnId = 1;
constexpr uint32_t kIds[] = {1, 2};
constexpr uint8_t kMsgIds[] = {kMsgSkillList, kMsgSkillCastResult, kMsgSkillWords, kMsgSkillCoolDown,
                               kMsgSkillPoints};

// Eight skills of act styles 0 to 7 that pass the table's checks, the odd
// ones sharing the common cooldown.
std::string TemplateText()
{
    const SCfgSchema& schema = gSkillTemplateSetCreator.GetSchema();
    std::string head, flags;
    for (const SCfgColumn& c : schema.columns) {
        head += (head.empty() ? "" : "\t") + c.name;
        flags += flags.empty() ? "1" : "\t1";
    }
    std::string text = head + "\r\n" + flags + "\r\n";
    for (int row = 0; row < 8; ++row) {
        std::string line;
        for (const SCfgColumn& c : schema.columns) {
            std::string cell = "0";
            if (c.name == "skill_attr_lv" || c.name == "skill_attr_max_lv")
                cell = "1";
            else if (c.name == "skill_attr_act_style")
                cell = std::to_string(row);
            else if (c.name == "skill_attr_commoncooldown")
                cell = std::to_string(row % 2);
            else if (c.name == "skill_attr_cooldown")
                cell = "1000";
            else if (c.type == kCfgColStr)
                cell = "x";
            line += (line.empty() ? "" : "\t") + cell;
        }
        text += line + "\r\n";
    }
    return text;
}

struct SkillWorld {
    SNpcSet set;
    SSkillMgr mgr;

    SkillWorld()
    {
        if (!SInitNpcPool() || SCreateSkillPool(kSkillPoolCapacity) != 1 || SCreatePlayerPoolOfPlayers(1) != 1)
            std::abort();
        SPlayer* me = gPlayers.New<SPlayer>();
        if (me == nullptr)
            std::abort();
        me->Id = 9;
        table = zkfuzz::ParseTable(gSkillTemplateSetCreator, TemplateText());
        reader = new zkfuzz::TableReader(table);
        SGetClientCfgList().m_fixed[SCfgSlotOf(kSkillTemplateName)] = reader;
        for (uint32_t id : kIds) {
            const bool own = id == kOwnId;
            const int32_t index = set.AllocSlot(own ? 1 : 0, nullptr);
            SNpc* npc = SGetNpcRecord(index);
            if (npc == nullptr)
                std::abort();
            npc->Init(index, id);
            if (own) {
                npc->m_nKind = kNpcKindAvatar;
                npc->m_nPlayerSlot = 0;
                me->NpcIndex = index;
            } else {
                set.m_ids[id] = index;
            }
        }
    }

    SNpc* Npc(uint32_t id) { return id == kOwnId ? SGetMyNpc() : set.FindNpcByID(id); }

    void Check()
    {
        size_t held = 0;
        for (uint32_t id : kIds) {
            const SNpc* npc = Npc(id);
            if (npc == nullptr)
                std::abort();
            const SNpcSkillList& list = npc->m_skills;
            if (list.skills.size() > static_cast<size_t>(SNpcSkillList::kMaxSkills) ||
                list.skills.size() != list.seriesIndex.size())
                std::abort();
            for (const auto& [key, skill] : list.skills) {
                const auto it = list.seriesIndex.find(key);
                if (skill == nullptr || it == list.seriesIndex.end() || it->second != skill ||
                    skill->GetSkillId() != static_cast<int32_t>(key) || key < 1 || key > 8)
                    std::abort();
            }
            held += list.skills.size();
        }
        if (g_SkillPool.GetLiveCount() != static_cast<int32_t>(held))
            std::abort();
    }

    void Drain()
    {
        for (uint32_t id : kIds)
            Npc(id)->m_skills.Clear();
        if (g_SkillPool.GetLiveCount() != 0)
            std::abort();
    }

    // Kept for the run.
    ILogicCfg* table = nullptr;
    zkfuzz::TableReader* reader = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SkillWorld* world = zkfuzz::KeptWorld<SkillWorld>();
    if (size < 1 || size > 2048)
        return 0;
    for (size_t at = 0; at < size;) {
        const size_t length = std::min<size_t>(data[at] + 1u, size - at - 1);
        if (length == 0)
            break;
        // Each message in a buffer of exactly its length.
        std::vector<uint8_t> msg(data + at + 1, data + at + 1 + length);
        msg[0] = kMsgIds[msg[0] % 5];
        world->mgr.OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
        world->Check();
        at += 1 + length;
    }
    world->Drain();
    return 0;
}
