#pragma once
// The mounts' test world: the skill module's world (the local player 77
// with its own avatar, requests kept) with the ride pool, mount templates,
// feed rows, the ride skill 12 that allows `kMaxRides` mounts, a string
// table, an item port whose ride bag the test sets, and the scripts logging
// OnRideEvent, OnTradeEvent and OnPlayerEvent (a ride shows as
// "ride<id>"). Messages are built by tools/ride_codec.py and handed to the
// NPC set; requests are read back by the same peer.

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/pet_tables.h"
#include "config/string_tables.h"
#include "config/text_filter.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "tests/logic/skill/skill_list_fixture.h"
#include "world/pet/ride.h"
#include "world/ports.h"

namespace ridetest {

using Bytes = std::vector<uint8_t>;
using worldtest::Named;

inline constexpr int32_t kMaxRides = 3;

inline int RideToString(lua_State* L)
{
    auto* ride = static_cast<SRide*>(tolua_tousertype(L, 1, nullptr));
    lua_pushstring(L, ride != nullptr ? ("ride" + std::to_string(ride->id)).c_str() : "ride?");
    return 1;
}

// The ride bag and item box as the item module would answer.
class FakeRideItems final : public IWorldRideItemsPort {
public:
    FakeRideItems() { SSetRideItemsPort(this); }
    ~FakeRideItems() { SSetRideItemsPort(nullptr); }
    FakeRideItems(const FakeRideItems&) = delete;
    FakeRideItems& operator=(const FakeRideItems&) = delete;

    bool CanResizeRideBag(int32_t delta) override
    {
        asked.push_back(delta);
        return delta > 0 ? capacity >= open + delta : emptyTail >= -delta;
    }
    bool GetRideBagBox(int32_t* o, int32_t* c, int32_t* l) override
    {
        *o = open;
        *c = capacity;
        *l = lower;
        return true;
    }
    void SetRideBagOpenSize(int32_t size) override { open = size; }
    bool FindItemById(uint32_t id, int32_t* genre, int32_t* particular, int32_t* taught) override
    {
        auto it = items.find(id);
        if (it == items.end())
            return false;
        *genre = it->second[0];
        *particular = it->second[1];
        *taught = it->second[2];
        return true;
    }
    bool FindBoxItem(int32_t genre, int32_t particular, uint32_t* id) override
    {
        for (const auto& [itemId, v] : items)
            if (v[0] == genre && v[1] == particular) {
                *id = itemId;
                return true;
            }
        return false;
    }
    const char* GetItemCfgText(int32_t, int32_t) override { return nullptr; }

    int32_t open = 4;
    int32_t capacity = 20;
    int32_t lower = 0;
    int32_t emptyTail = 20;  // empty places at the end of the bag
    std::vector<int32_t> asked;
    std::map<uint32_t, std::array<int32_t, 3>> items;  // id -> genre, particular, taught skill
};

// Mount templates: 1 carries 2 bag places, 2 carries none, 3 carries 5;
// template 1 changes its model at feed levels 2 and 5.
inline std::vector<Named> RideRows()
{
    return {
        {{"ride_npc_id", "1"}, {"ride_name", "Horse"}, {"ride_lv", "3"}, {"ride_bagnum", "2"}, {"ride_uselv", "10"},
         {"ride_rp_chg_0_lv", "2"}, {"ride_rp_chg_0_rp", "2"}, {"ride_rp_chg_1_lv", "5"}, {"ride_rp_chg_1_rp", "3"},
         {"ride_icon", "horse.png"}, {"ride_flag", "6"}, {"ride_append_attr_0", "50"}},
        {{"ride_npc_id", "1"}, {"ride_name", "Mule"}, {"ride_lv", "1"}, {"ride_bagnum", "0"}},
        {{"ride_npc_id", "1"}, {"ride_name", "Camel"}, {"ride_lv", "1"}, {"ride_bagnum", "5"}},
    };
}

class RideWorld : public skilltest::SkillWorld {
protected:
    void SetUp() override
    {
        SkillWorld::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_EQ(1, SCreateRidePool(0));
        tolua_usertype(L(), "SRide");
        luaL_getmetatable(L(), "SRide");
        lua_pushcfunction(L(), RideToString);
        lua_setfield(L(), -2, "__tostring");
        lua_pop(L(), 1);
        ASSERT_TRUE(Lua(zktest::LuaEventLoggerScript({"OnRideEvent", "OnTradeEvent", "OnPlayerEvent"})));
        ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kRideName), gRideCfgCreator, RideRows()));
        ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kRideFeedName), gRideFeedCfgCreator,
                                      {{{"ride_feed_money_cost", "100"}, {"ride_feed_suc_rate", "40"},
                                        {"ride_feed_failed_max", "0"}},
                                       {{"ride_feed_money_cost", "200"}, {"ride_feed_suc_rate", "30"},
                                        {"ride_feed_failed_max", "7"}}}));
        ASSERT_TRUE(PlayerSettings("[PlayerCommonVar]\r\nplayer_instance_ride_max_strength=500\r\n"
                                   "player_ride_color_attr_p_3=40\r\n"));
        ASSERT_TRUE(StringTexts({{2100, "bag full"}, {1578, "bad name"}, {2857, "needs level %d"},
                             {2858, "needs feed %d"}, {2865, "no replacement"}}));
        // Skill 12 is the ride skill: at level 1 it allows kMaxRides mounts;
        // skill 5 is a skill a book teaches, for mounts of use level 8 and
        // feed level 2.
        // System messages by string id read the string table installed here.
        savedHooks = SGetClientCoreHooks();
        SClientCoreHooks hooks = savedHooks;
        hooks.stringResText = [](int32_t id) { return SGetStringResText(id, SGetStringResTable()); };
        SSetClientCoreHooks(hooks);
        // Names may not hold "bad" (list 0) nor "gm" (list 1).
        auto* filter = static_cast<STextFilter*>(gTextFilterCreator.Create());
        filter->AddEntry(0, "bad", 0);
        filter->AddEntry(0, "gm", 1);
        filter->FinishLoading();
        ASSERT_TRUE(tables.Install(SCfgSlotOf(kTextFilterName), filter));
        std::vector<Named> skills = DefaultSkills();
        skills[11]["skill_attr_act_style"] = "4";
        skills[4]["skill_special_userdata_0"] = "8";
        skills[4]["skill_special_userdata_1"] = "2";
        ASSERT_TRUE(Skills(skills));
        ASSERT_TRUE(LevelCosts({{{"skill_lv_ride", std::to_string(kMaxRides)}}}));
        ASSERT_EQ(1, me->m_skills.AddSkill(12, 2));
        list().Init(0);
        ASSERT_EQ(list().GetMaxRideCnt(), kMaxRides);
        player->GetRideViewer().Init(0);
        livePools = g_RidePool.GetLiveCount();
        connection.frames.clear();
        ClearEvents();
    }
    void TearDown() override
    {
        if (player != nullptr) {
            list().Clear();
            player->GetRideViewer().Clear();
        }
        if (SGetClientCore() != nullptr)
            SSetClientCoreHooks(savedHooks);
        SkillWorld::TearDown();
        g_RidePool.Free();
    }

    bool StringTexts(const std::map<int32_t, std::string>& texts)
    {
        std::vector<Named> rows(static_cast<size_t>(texts.rbegin()->first));
        for (const auto& [id, text] : texts)
            rows[static_cast<size_t>(id - 1)]["STRING"] = text;
        return tables.InstallTab(SCfgSlotOf(kStringResName), gStringResCreator, rows);
    }

    SRideList& list() { return player->GetRideList(); }

    // Messages in the ride codec's JSON form, handed to the NPC set in
    // buffers of exactly their length.
    void SendRides(const std::vector<std::string>& json)
    {
        for (const Bytes& m : worldtest::EncodeWithPeer("ride_codec.py", "ride", json)) {
            auto exact = std::make_unique<uint8_t[]>(m.size());
            if (!m.empty())
                std::memcpy(exact.get(), m.data(), m.size());
            npcs->OnMessage(exact.get(), static_cast<uint32_t>(m.size()));
        }
    }
    static std::string Add(uint32_t id, int32_t templ, const std::string& more = "")
    {
        return R"({"msg": 82, "id": )" + std::to_string(id) + R"(, "template": )" + std::to_string(templ) + more +
               "}";
    }
    // The requests sent since the last call, as the peer reads them.
    std::vector<std::string> Sent()
    {
        std::string input;
        for (const std::string& f : connection.frames)
            input += zktest::ToHex(f) + "\n";
        connection.frames.clear();
        const zktest::CommandResult r = zktest::RunTool("ride_codec.py", {"decode"}, input);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return zktest::Lines(r.out);
    }
    std::vector<uint32_t> Ids()
    {
        std::vector<uint32_t> out;
        for (SRide* r = list().BeginIterRides(); r != nullptr; r = list().IterNextRides())
            out.push_back(r->id);
        return out;
    }

    FakeRideItems items;
    int32_t livePools = 0;
    SClientCoreHooks savedHooks;
};

} // namespace ridetest
