#pragma once
// What the league membership and league request tests share: "Hero" in the
// game with an avatar NPC of a set level, the league module with its data
// object, the league rules and the building upgrade table, a text filter
// that refuses "bad", and the league events and runtime messages logged.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/cfg_list.h"
#include "config/league_tables.h"
#include "config/text_filter.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/league_mgr.h"
#include "social/league_obj.h"
#include "social/player_league.h"
#include "tests/logic/player/avatar_only_world.h"
#include "tests/logic/task/activity_test_util.h"
#include "tolua++.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace leaguetest {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// The avatar's level comes from here.
struct LeveledWorld final : AvatarOnlyWorld {
    int32_t level = 30;
    bool GetNpcLevelProf(int32_t, int32_t* outLevel, int32_t* prof) override
    {
        *outLevel = level;
        *prof = 1;
        return true;
    }
};

class OwnedFilter final : public STextFilter {
public:
    ~OwnedFilter() override = default;
};

// Levels, costs and thresholds small enough to read in a test. The normal
// maintenance is 10 gold (only league_build_cfg1 is set), so a building
// needs 480 gold plus its own cost.
inline const char* const kLeagueIni =
    "[LeagueCommonVar]\r\n"
    "league_create_lv=20\r\nleague_create_gold=500\r\nleague_use_lv=10\r\n"
    "league_chg_posname_gold=300\r\nleague_chg_decla_gold=200\r\nleague_chg_bulletin_gold=100\r\n"
    "league_gold_min_convert_num=50\r\nleague_scale_maxlv=5\r\nleague_build_maxlv=5\r\n"
    "league_applyland_need_val=40\r\nleague_pray_cost_conb=30\r\n"
    "league_scale_cfg0=0\r\nleague_scale_cfg1=0\r\nleague_build_cfg0=0\r\nleague_build_cfg1=10\r\n"
    "leaguewar_min_signupmoney=1000\r\nleaguewar_min_continue_signupmoney=500\r\n";

inline constexpr int32_t kHallGold = 1000;
inline constexpr int32_t kBuildingGold = 100;
inline constexpr int32_t kHallProsperity = 50;
inline constexpr int32_t kBuildingProsperity = 20;
inline constexpr int32_t kMaintainFloor = 480;

class LeagueFixture : public activitytest::ActivityCore {
protected:
    void SetUp() override
    {
        ActivityCore::SetUp();
        if (HasFatalFailure())
            return;
        tolua_usertype(L(), "SItem");
        tolua_usertype(L(), "SLeagueMgr");
        tolua_usertype(L(), "SLeagueObj");
        Lua("local function logger(category) return setmetatable({}, { __index = function(_, name)\n"
            "  return function(...)\n"
            "    local p = { category .. '.' .. name }\n"
            "    for i = 1, select('#', ...) do local v = (select(i, ...))\n"
            "      p[#p + 1] = type(v) == 'userdata' and 'obj' or tostring(v) end\n"
            "    events[#events + 1] = table.concat(p, ' ') end end }) end\n"
            "OnLeagueEnv = logger('OnLeagueEnv')\nOnChatEvent = logger('OnChatEvent')");
        auto& s = playertest::Strings();
        for (int32_t id : {172,  181,  1181, 1182, 1188, 1189, 1190, 1191, 1193, 1194, 1196, 2319, 2320, 2321,
                           2327, 2328, 2331, 2332, 2334, 2337, 2338, 2339, 2342, 2348, 2425, 2426, 2428, 2429,
                           2430, 2431, 2436, 2451, 2452, 2453, 2470, 2483, 2484, 2485, 2497, 2498, 2499, 2662,
                           2716, 2810})
            s[id] = "s" + std::to_string(id);
        s[2427] = "needs level %d";
        s[2846] = "<%s>";
        s[2847] = "<%s> %s";

        filter = std::make_unique<OwnedFilter>();
        filter->AddEntry(0, "bad", 0);
        filter->AddEntry(0, "bad", 1);
        filter->FinishLoading();
        filterReader = std::make_unique<playertest::TableReader>(filter.get());
        SGetClientCfgList().m_fixed[SCfgSlotOf(kTextFilterName)] = filterReader.get();
        ASSERT_TRUE(InstallIni(SCfgSlotOf("LeagueCfg"), gLeagueCfgCreator, kLeagueIni));
        ASSERT_TRUE(InstallFixed(SCfgSlotOf("LeagueBuildUpgrade"), gLeagueBuildUpgradeSetCreator, UpgradeRows()));

        SSetPlayerWorld(&world);
        npcReady = SInitNpcPool();
        ASSERT_TRUE(npcReady);
        npcs = std::make_unique<SNpcSet>();
        uint32_t serial = 0;
        const int32_t index = npcs->AllocSlot(1, &serial);
        avatar = SGetNpcRecord(index);
        ASSERT_NE(avatar, nullptr);
        avatar->Init(index, 4242);
        me->NpcIndex = index;

        mgr = std::make_unique<SLeagueMgr>();
        mgr->GetLeagueObj().Init();
        // The player entered before the module existed: initialise again so
        // that it points at the module's data object.
        Lg().Init(me->GetIndex());
        ClearRaised();
        connection.sent.clear();
    }
    void TearDown() override
    {
        if (me != nullptr)
            me->NpcIndex = -1;
        mgr.reset();
        npcs.reset();
        if (npcReady)
            SReleaseNpcPool();
        SGetClientCfgList().m_fixed[SCfgSlotOf(kTextFilterName)] = nullptr;
        ActivityCore::TearDown();
    }

    // Rows of levels 1 to 6: the hall needs four buildings at its own level;
    // level 6 cannot be upgraded.
    static std::vector<cfgtest::Row> UpgradeRows()
    {
        std::vector<cfgtest::Row> rows;
        for (int32_t level = 1; level <= 6; ++level) {
            const std::string can = level < 6 ? "1" : "0";
            cfgtest::Row r{{0, std::to_string(level)}, {1, can}, {2, "4"}, {3, std::to_string(level)},
                           {4, std::to_string(kHallGold)}, {5, std::to_string(kHallProsperity)}, {6, "7"},
                           {7, "9"}, {8, can}, {14, std::to_string(kBuildingProsperity)}, {15, "3"}, {16, "9"}};
            for (int32_t c = 9; c <= 13; ++c)
                r[c] = std::to_string(kBuildingGold);
            rows.push_back(r);
        }
        return rows;
    }

    SPlayerLeague& Lg() { return me->GetLeague(); }
    SLeagueObj& Obj() { return mgr->GetLeagueObj(); }

    // A member of a created league at `position`.
    void Join(int32_t position)
    {
        Obj().SetAttr(kLgAttrState, kLgStateCreated);
        Lg().SetInLeague(1);
        Lg().SetPosition(position);
        ClearRaised();
    }
    void SetBagMoney(int32_t money)
    {
        me->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, money);
    }
    // What happened since the last call: the events raised, then the
    // requests sent as the peer decodes them.
    Lines Happened()
    {
        Lines out = Raised();
        ClearRaised();
        for (const std::string& r : Decoded())
            out.push_back(r);
        return out;
    }
    Lines Decoded()
    {
        std::string input;
        for (const Bytes& m : SentRaw())
            input += zktest::ToHex(std::string(m.begin(), m.end())) + "\n";
        if (input.empty())
            return {};
        const zktest::CommandResult r = zktest::RunTool("league_request_codec.py", {"decode"}, input);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return zktest::Lines(r.out);
    }
    static std::string Msg(int32_t stringId)
    {
        return "OnPlayerEvent.RuntimeMessage s" + std::to_string(stringId) + " 2000 0";
    }

    LeveledWorld world;
    std::unique_ptr<OwnedFilter> filter;
    std::unique_ptr<playertest::TableReader> filterReader;
    bool npcReady = false;
    std::unique_ptr<SNpcSet> npcs;
    SNpc* avatar = nullptr;
    std::unique_ptr<SLeagueMgr> mgr;
};

} // namespace leaguetest
