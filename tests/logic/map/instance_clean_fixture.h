#pragma once
// The instance sweep's test world: the player core with "Hero" in the game,
// sweep rules for five maps (see SetUp), the sweep settings, a bag whose
// item counts the test sets, and a running sweep on demand.
#include <cstdint>
#include <map>
#include <tuple>

#include "map/instance_clean.h"
#include "tests/logic/map/instance_fixture.h"
#include "tests/logic/player/avatar_only_world.h"

namespace insttest {

// The bag as the player's world reports it: item counts by (general,
// detail, particular); everything else is absent.
struct BagWorld final : AvatarOnlyWorld {
    std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> items;

    int32_t CountItemsInBag(int32_t g, int32_t d, int32_t p) override
    {
        const auto it = items.find({g, d, p});
        return it != items.end() ? it->second : 0;
    }
};

inline constexpr const char* kCleanCfg =
    "[PlayerInstClean]\r\ninstclean_member_addexp0=5\r\ninstclean_member_addexp1=6\r\n"
    "instclean_member_addexp2=7\r\ninstclean_addexp_item=7,8,9,1\r\ninstclean_fshclean_item=7,8,10,1\r\n"
    "instclean_fsh_minute_cost=25\r\n";

class InstanceClean : public InstanceCore {
protected:
    void SetUp() override
    {
        InstanceCore::SetUp();
        SSetPlayerWorld(&bag);
        UsePlayerCfg(kCleanCfg);
        // Map 1: rule 1; map 2: no rule (0); map 3: a rule without a row;
        // map 4: no rule value; map 5: rule 2, which costs nothing.
        UseMapTemplate({
            {{"map_instanceclean_rule", "1"}, {"map_instance_base_exp_0", "1000"},
             {"map_instance_base_exp_1", "2000000000"}, {"map_instance_timeslimit_lv_0", "10"},
             {"map_instance_timeslimit_lv_1", "-1"}},
            {{"map_instanceclean_rule", "0"}},
            {{"map_instanceclean_rule", "5"}},
            {},
            {{"map_instanceclean_rule", "2"}, {"map_instance_timeslimit_lv_0", "10"}},
        });
        UseInstanceClean({
            {{"instanceclean_ruleid", "1"},
             {"instanceclean_isenable_cleaninstlv0", "1"},
             {"instanceclean_gold_costgold_lv0", "100"}, {"instanceclean_gold_costfightval_lv0", "50"},
             {"instanceclean_gold_costtime_lv0", "60"}, {"instanceclean_gold_expcfg_lv0", "15"},
             {"instanceclean_gold_award_item0_lv0", "1,2,3,4"},
             {"instanceclean_ib_costgold_lv0", "10"}, {"instanceclean_ib_costfightval_lv0", "60"},
             {"instanceclean_ib_costtime_lv0", "30"}, {"instanceclean_ib_expcfg_lv0", "20"},
             {"instanceclean_isenable_cleaninstlv1", "1"},
             {"instanceclean_gold_costgold_lv1", "2000000000"}, {"instanceclean_gold_expcfg_lv1", "2000000000"},
             {"instanceclean_gold_costfightval_lv1", "0"}, {"instanceclean_gold_costtime_lv1", "60"},
             {"instanceclean_isenable_cleaninstlv2", "0"}},
            {{"instanceclean_ruleid", "2"},
             {"instanceclean_isenable_cleaninstlv0", "1"},
             {"instanceclean_gold_costgold_lv0", "0"}, {"instanceclean_gold_costfightval_lv0", "0"}},
        });
        clean = &me->GetInstanceClean();
        inst.minLv[{1, 0}] = 10;
        inst.fatigueCost[{1, 0}] = 3;
        ClearRaised();
    }
    void TearDown() override
    {
        SSetPlayerWorld(nullptr);
        InstanceCore::TearDown();
    }

    // A player in an instance-category map who falls short of map 1's
    // level-0 gold sweep of two runs in every other respect: level,
    // fight value, gold, fatigue, entries and bag space.
    void ShortOfEverything()
    {
        inst.map.instanceCate = true;
        inst.level = 5;
        me->SetPoint(1, 49);
        me->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 199);
        me->m_Fatigue.Fatigue = 5;
        me->GetInstanceChoicer().SetEnterTimes({1, 0}, 9);
        inst.freeSlots = 3;
    }

    // A running sweep of map 1 at level 0, gold, two runs of 60 s, with
    // `left` seconds to go.
    void RunningSweep(int64_t left)
    {
        const int64_t begin = int64_t{SSvrUnixTimeStamp()} - 120 + left;
        clean->OnSyncInstCleanAll(1, 0, kInstCleanCostGold, 2, 0, static_cast<int32_t>(begin), 0);
        ClearRaised();
    }

    BagWorld bag;
    SPlayerInstanceClean* clean = nullptr;
};

} // namespace insttest
