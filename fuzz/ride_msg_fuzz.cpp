// Feeds a run of arbitrary mount messages (ids 80 to 84, any length) to the
// NPC set with the local player, its avatar holding the ride skill (three
// mounts) and three mount templates. The input is a sequence of {length
// byte, id byte, body}; the id byte picks 80 + byte % 5. Every handler reads
// only inside its message, and no ride object is lost: the ride pool holds
// exactly the rides of the list and the view's object, each list entry is
// filed under its own id, the list never passes its maximum and its active
// ride is one of its rides. After each input the list is emptied again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "config/cfg_list.h"
#include "config/pet_tables.h"
#include "config/skill_tables.h"
#include "core/logic_pools.h"
#include "fuzz/fuzz_tables.h"
#include "player/player.h"
#include "player/player_set.h"
#include "skill/skill.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/pet/ride.h"

namespace {

constexpr int32_t kMaxRides = 3;

// A table of the schema's columns with `rows` rows whose cells come from
// `cell` (column name, row) or else 1 ("x" for texts).
template <class Cell>
std::string TableText(const SCfgSchema& schema, int rows, Cell cell)
{
    std::string text = zkfuzz::TabHead(schema, "1");
    for (int row = 0; row < rows; ++row) {
        std::string line;
        for (const SCfgColumn& c : schema.columns) {
            std::string value = cell(c.name, row);
            if (value.empty())
                value = c.type == kCfgColStr ? "x" : "1";
            line += (line.empty() ? "" : "\t") + value;
        }
        text += line + "\r\n";
    }
    return text;
}

struct RideWorld {
    SNpcSet set;

    RideWorld()
    {
        if (!SInitNpcPool() || SCreateSkillPool(kSkillPoolCapacity) != 1 || SCreatePlayerPoolOfPlayers(1) != 1 ||
            SCreateRidePool(0) != 1)
            std::abort();
        Install(SCfgSlotOf(kSkillTemplateName), gSkillTemplateSetCreator,
                TableText(gSkillTemplateSetCreator.GetSchema(), 12, [](const std::string& name, int row) {
                    if (name == "skill_attr_act_style")
                        return std::string(row == 11 ? "4" : "0");
                    return name == "skill_attr_lv" || name == "skill_attr_max_lv" ? std::string("1")
                                                                                     : std::string("0");
                }));
        Install(SCfgSlotOf(kSkillRtCfgName), gSkillLvRtCfgCreator,
                TableText(gSkillLvRtCfgCreator.GetSchema(), 1, [](const std::string& name, int) {
                    return name == "skill_lv_ride" ? std::to_string(kMaxRides) : std::string("0");
                }));
        Install(SCfgSlotOf(kRideName), gRideCfgCreator,
                TableText(gRideCfgCreator.GetSchema(), 3, [](const std::string& name, int row) {
                    if (name == "ride_bagnum")
                        return std::to_string(row * 2);
                    if (name.rfind("ride_rp_chg_", 0) == 0 && name.size() > 15 && name.substr(name.size() - 3) == "_lv")
                        return std::to_string(row + 1);
                    return std::string();
                }));
        SPlayer* me = gPlayers.New<SPlayer>();
        if (me == nullptr)
            std::abort();
        me->Init(0, 9, "Me", nullptr);
        const int32_t index = set.AllocSlot(1, nullptr);
        SNpc* avatar = SGetNpcRecord(index);
        if (avatar == nullptr)
            std::abort();
        avatar->Init(index, 9);
        avatar->m_nKind = kNpcKindAvatar;
        avatar->m_nPlayerSlot = 0;
        me->NpcIndex = index;
        if (avatar->m_skills.AddSkill(kRideCountSkill, 2) != 1 || me->GetRideList().GetMaxRideCnt() != kMaxRides ||
            me->GetRideViewer().GetRide() == nullptr)
            std::abort();
    }

    void Install(int32_t slot, ILogicCfgCreator& creator, const std::string& text)
    {
        ILogicCfg* table = zkfuzz::ParseTable(creator, text);
        if (table == nullptr)
            std::abort();
        SGetClientCfgList().m_fixed[slot] = new zkfuzz::TableReader(table);
    }

    static SRideList& List() { return SGetMe()->GetRideList(); }

    void Check()
    {
        SRideList& list = List();
        if (list.GetRideCnt() > kMaxRides)
            std::abort();
        int32_t count = 0;
        bool activeSeen = list.GetCurActivatedRide() == nullptr;
        for (SRide* r = list.BeginIterRides(); r != nullptr; r = list.IterNextRides()) {
            if (list.FindRideByID(r->id) != r || r->ownerIndex != 0)
                std::abort();
            activeSeen = activeSeen || r == list.GetCurActivatedRide();
            ++count;
        }
        if (!activeSeen || count != list.GetRideCnt() || g_RidePool.GetLiveCount() != count + 1)
            std::abort();
    }

    void Drain()
    {
        List().Clear();
        List().Init(0);
        if (g_RidePool.GetLiveCount() != 1)
            std::abort();
        // The view ride stays for the run in the ride pool's own pages, where
        // the leak checker cannot see its buffers.
        if (SRide* view = SGetMe()->GetRideViewer().GetRide())
            std::vector<int32_t>().swap(view->skills);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The world is made once and kept for the run; what it hands to the
    // pools and the table list is out of the leak checker's sight once
    // the statics that hold it are gone at exit.
    static RideWorld* world = [] {
        zkfuzz::LeakCheckPause keep;
        return new RideWorld();
    }();
    if (size < 1 || size > 2048)
        return 0;
    for (size_t at = 0; at < size;) {
        const size_t length = std::min<size_t>(data[at] + 1u, size - at - 1);
        if (length == 0)
            break;
        // Each message in a buffer of exactly its length.
        std::vector<uint8_t> msg(data + at + 1, data + at + 1 + length);
        msg[0] = static_cast<uint8_t>(kMsgRideUnary + msg[0] % 5);
        world->set.OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
        world->Check();
        at += 1 + length;
    }
    world->Drain();
    return 0;
}
