// Feeds the local player's talents a run of messages 97 of any length,
// through the skill module, mixed with the scripts' point operations. The
// input is a sequence of chunks {op byte, two argument bytes, ...}: op % 8
// == 0 is a message 97 whose length is the next two bytes (little-endian,
// taken from what follows, id byte forced to 97); the other ops call a
// point operation with the two argument bytes as signed numbers. After each
// chunk the list must hold at most two styles, every group's total must be
// the sum of its talents' points, every talent must sit in its own group
// and no talent may be pending twice. The list is emptied after each input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "config/cfg_list.h"
#include "config/skill_tables.h"
#include "core/logic_pools.h"
#include "fuzz/fuzz_tables.h"
#include "player/player.h"
#include "player/player_set.h"
#include "skill/skill_mgr.h"
#include "skill/skill_ports.h"
#include "skill/talent_list.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

// Talents 1 to 12: groups 1, 2 and 3 in turn, each up to 5 points, every
// fourth one conditioned on the talent before it.
std::string TalentText()
{
    const SCfgSchema& schema = gTalentCfgCreator.GetSchema();
    std::string text = zkfuzz::TabHead(schema, "1");
    for (int row = 0; row < 12; ++row) {
        std::string line;
        for (const SCfgColumn& c : schema.columns) {
            std::string cell = c.type == kCfgColStr ? "x" : "0";
            if (c.name == "talent_parent_group_id")
                cell = std::to_string(row % 3 + 1);
            else if (c.name == "talent_lv_max")
                cell = "5";
            else if (c.name == "talent_group_cond")
                cell = std::to_string(row % 4);
            else if (c.name == "talent_cond_id_0" && row % 4 == 3)
                cell = std::to_string(row);
            else if (c.name == "talent_cond_lv_0")
                cell = "1";
            line += (line.empty() ? "" : "\t") + cell;
        }
        text += line + "\r\n";
    }
    return text;
}

// Profession 0 has talent groups 1 and 2.
std::string ProfText()
{
    const SCfgSchema& schema = gProfMainSeriesRelationSetCreator.GetSchema();
    std::string line;
    for (const SCfgColumn& c : schema.columns) {
        std::string cell = "0";
        if (c.name == "prof_main_talent_0")
            cell = "1";
        else if (c.name == "prof_main_talent_1")
            cell = "2";
        line += (line.empty() ? "" : "\t") + cell;
    }
    return zkfuzz::TabHead(schema, "1") + line + "\r\n";
}

struct TalentWorld {
    SNpcSet set;
    SSkillMgr mgr;
    SPlayer* me = nullptr;

    TalentWorld()
    {
        if (!SInitNpcPool() || SCreatePlayerPoolOfPlayers(1) != 1)
            std::abort();
        me = gPlayers.New<SPlayer>();
        if (me == nullptr)
            std::abort();
        me->Init(0, 9, "me", nullptr);
        const int32_t index = set.AllocSlot(1, nullptr);
        SNpc* avatar = SGetNpcRecord(index);
        if (avatar == nullptr)
            std::abort();
        avatar->Init(index, 9);
        avatar->m_nKind = kNpcKindAvatar;
        avatar->m_nPlayerSlot = 0;
        me->NpcIndex = index;
        Install(SCfgSlotOf(kTalentName), gTalentCfgCreator, TalentText());
        Install(SCfgSlotOf(kProfSeriesSkillName), gProfMainSeriesRelationSetCreator, ProfText());
        SSetSkillTalentsPort(STalentSkillPort());
    }

    // Kept for the run.
    static void Install(int32_t slot, ILogicCfgCreator& creator, const std::string& text)
    {
        SGetClientCfgList().m_fixed[slot] = new zkfuzz::TableReader(zkfuzz::ParseTable(creator, text));
    }

    void Check() const
    {
        const STalentList& list = me->GetTalent();
        if (list.GetTalentStyleCnt() > kTalentMaxStyles)
            std::abort();
        for (const STalentStyle& style : list.Styles()) {
            for (const auto& [id, group] : style.groups) {
                uint32_t sum = 0;
                for (const auto& [talent, points] : group.talents) {
                    if (STalentGroupOf(static_cast<int32_t>(talent)) != static_cast<int32_t>(id))
                        std::abort();
                    sum += static_cast<uint32_t>(points);
                }
                if (sum != static_cast<uint32_t>(group.total))
                    std::abort();
            }
        }
        std::set<uint32_t> pending;
        for (const STalentPreAdd& e : list.Pending())
            if (!pending.insert(e.talent).second)
                std::abort();
    }
};

void Operate(STalentList& list, uint8_t op, int32_t a, int32_t b)
{
    switch (op % 8) {
    case 1:
        list.PreAddPoint(a, b);
        break;
    case 2:
        list.PreRmvPoint(a, b);
        break;
    case 3:
        (void)list.PreCanAddPoint(a);
        (void)list.PreCanRmvPoint(a);
        break;
    case 4:
        list.DoSwitchStyle(a);
        break;
    case 5:
        list.ClearTalentStyle(a);
        break;
    case 6:
        list.AddTalentRes(b);
        list.DoAddPoint(0, a, b);
        break;
    default:
        if (a % 3 == 0)
            list.CancelPreAdd();
        else if (a % 3 == 1)
            list.DoAddTalentStyle(b);
        else
            list.SendTalentOpResult(0, b);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The world is made once and kept for the run; what it hands to the
    // pools and the table list is out of the leak checker's sight once
    // the statics that hold it are gone at exit.
    static TalentWorld* world = [] {
        zkfuzz::LeakCheckPause keep;
        return new TalentWorld();
    }();
    if (size < 1 || size > 4096)
        return 0;
    STalentList& list = world->me->GetTalent();
    for (size_t at = 0; at + 3 <= size;) {
        const uint8_t op = data[at];
        if (op % 8 == 0) {
            const size_t wanted = data[at + 1] | (size_t{data[at + 2]} << 8);
            const size_t length = std::min(wanted, size - at - 3);
            at += 3;
            if (length == 0)
                continue;
            // Each message in a buffer of exactly its length.
            std::vector<uint8_t> msg(data + at, data + at + length);
            msg[0] = kMsgTalents;
            world->mgr.OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
            at += length;
        } else {
            Operate(list, op, static_cast<int8_t>(data[at + 1]), static_cast<int8_t>(data[at + 2]));
            at += 3;
        }
        world->Check();
    }
    list.Init(0);
    return 0;
}
