#pragma once
// The test world for pet mixing, creature fights and pet views: the local
// player (id 77, "Aldric") in slot 0 with its pet list and pet viewer, a
// pet pool, the pet tables, the scripts logging every OnCreatureEvent call
// (a pet shows as "pet<id>:<template>:<name>", a challenge entry as
// "ch<rank>:<template>:<name>:<prof>:<fight value>", a fight result as its
// fields joined by "|"), and a recording connection for the named requests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "tolua++.h"

#include "config/pet_tables.h"
#include "core/logic_pools.h"
#include "player/player.h"
#include "tests/support/fakes/recording_connection.h"
#include "tests/support/lua_event_log.h"
#include "tests/logic/world/codec_peer.h"
#include "tests/logic/world/world_fixture.h"
#include "world/pet/creature.h"
#include "world/pet/creature_mix.h"

namespace pettest {

inline int PetToString(lua_State* L)
{
    auto* pet = static_cast<SCreature*>(tolua_tousertype(L, 1, nullptr));
    std::string text = "pet?";
    if (pet != nullptr)
        text = "pet" + std::to_string(pet->id) + ":" + std::to_string(pet->templateId) + ":" + pet->name;
    lua_pushstring(L, text.c_str());
    return 1;
}

inline int ChallengeToString(lua_State* L)
{
    auto* e = static_cast<SCrtFightChallengeInfo*>(tolua_tousertype(L, 1, nullptr));
    std::string text = "ch?";
    if (e != nullptr)
        text = "ch" + std::to_string(e->Rank) + ":" + std::to_string(e->CrtTmpId) + ":" + e->RoleName + ":" +
               std::to_string(e->RoleProf) + ":" + std::to_string(e->FightVal);
    lua_pushstring(L, text.c_str());
    return 1;
}

inline std::string ResultText(const SClientCFResultData& r)
{
    return std::string(r.FightUUID) + "|" + r.TargetName + "|" + std::to_string(r.TargetProf) + "|" + r.SelfCrtUUID +
           "|" + r.SelfCrtName + "|" + std::to_string(r.SelfCrtTmpID) + "|" + r.TarCrtUUID + "|" + r.TarCrtName +
           "|" + std::to_string(r.TarCrtTmpID) + "|" + std::to_string(r.ResultType) + "|" +
           std::to_string(r.RankChgType) + "|" + std::to_string(r.IsChallenge) + "|" + std::to_string(r.GainGold) +
           "|" + std::to_string(r.GainSilver) + "|" + std::to_string(r.ResultRank);
}

inline int ResultToString(lua_State* L)
{
    auto* r = static_cast<SClientCFResultData*>(tolua_tousertype(L, 1, nullptr));
    lua_pushstring(L, r != nullptr ? ResultText(*r).c_str() : "result?");
    return 1;
}

// Three pet templates of creature.txt (model NPC templates 3, 4 and 3).
inline std::vector<worldtest::Named> PetTemplateRows()
{
    std::vector<worldtest::Named> rows;
    const char* names[] = {"Grey Wolf", "Tusk Boar", "Ember Wolf"};
    for (int i = 0; i < 3; ++i) {
        worldtest::Named r{{"creature_attr_id", std::to_string(i + 1)},
                           {"creature_attr_name", names[i]},
                           {"creature_attr_type", "0"},
                           {"creature_attr_base_npc_id", i == 1 ? "4" : "3"}};
        for (int n = 0; n < 5; ++n) {
            r["creature_attr_hold_" + std::to_string(n)] = std::to_string(100 + 20 * n + i);
            r["creature_attr_base_randp_" + std::to_string(n)] = std::to_string(60 + 5 * n);
        }
        for (int n = 0; n < 6; ++n)
            r["creature_attr_base_attr_" + std::to_string(n)] = std::to_string(10 + n);
        rows.push_back(r);
    }
    return rows;
}

class PetFightTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        worldtest::WorldTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Lua(zktest::LuaEventLoggerScript({"OnCreatureEvent"})));
        lua_State* L = this->L();
        const std::pair<const char*, lua_CFunction> types[] = {{"SCreature", PetToString},
                                                               {"SCrtFightChallengeInfo", ChallengeToString},
                                                               {"SClientCFResultData", ResultToString}};
        for (const auto& [type, show] : types) {
            tolua_usertype(L, type);
            luaL_getmetatable(L, type);
            lua_pushcfunction(L, show);
            lua_setfield(L, -2, "__tostring");
            lua_pop(L, 1);
        }
        ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kCreatureName), gCreatureTemplateSetCreator, PetTemplateRows()));
        ASSERT_TRUE(PetSettings("[CreatureCommonVar]\r\nmix_cost=2000\r\nmax_loyal=100\r\n"
                                "[CreatureFight]\r\nenablechallenge_cnt=10\r\nenablechallenge_buycnt=5\r\n"
                                "fight_award_cfg=8000\r\nfight_award_decreasecfg=50\r\n"
                                "fight_award_failedcfg=50\r\nfight_award_ranklower=500\r\n"));
        ASSERT_EQ(1, SCreateCreaturePool(kPoolSize));
        me = MakeMe();
        ASSERT_NE(me, nullptr);
        me->Init(0, 77, "Aldric", nullptr);
        // After the core, which sets a connection source of its own.
        sending = std::make_unique<zktest::ScopedRequestConnection>(&sent);
        ClearEvents();
    }
    void TearDown() override
    {
        sending.reset();
        if (me != nullptr)
            me->Clear();
        worldtest::WorldTest::TearDown();
        g_CreaturePool.Free();
    }

    bool PetSettings(const std::string& ini)
    {
        return tables.Install(SCfgSlotOf(kCreatureCfgName), cfgtest::ParseIni(gCreatureCfgCreator, ini).release());
    }
    // creaturefightcost.txt rows {range, param}.
    bool FightCosts(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        std::vector<worldtest::Named> named;
        for (const auto& [range, param] : rows)
            named.push_back({{"crtfgtcost_buycnt_range", range}, {"crtfgtcost_increase_param", param}});
        return tables.InstallTab(SCfgSlotOf(kCrtFightCostName), gCrtFightCostCfgCreator, named);
    }
    // creaturefightaward.txt rows {range, base, param}.
    bool FightAwards(const std::vector<std::vector<std::string>>& rows)
    {
        std::vector<worldtest::Named> named;
        for (const auto& r : rows)
            named.push_back({{"crtfgtaward_rank_range", r[0]},
                             {"crtfgtaward_rank_base", r[1]},
                             {"crtfgtaward_rank_param", r[2]}});
        return tables.InstallTab(SCfgSlotOf(kCrtFightAwardName), gCrtFightAwardCfgCreator, named);
    }

    // A pet put straight into the local player's list (the number of places
    // comes from tables these tests do not need).
    SCreature* AddPet(uint32_t id, int32_t templateId)
    {
        SCreature* pet = SCreature::Create(id, templateId);
        EXPECT_NE(pet, nullptr);
        if (pet != nullptr)
            me->GetCreatureList().pets.push_back(pet);
        return pet;
    }

    // Messages of the pet fight codec from their JSON form.
    // (A message may be written over several lines.)
    static std::vector<std::vector<uint8_t>> Encode(std::vector<std::string> messages)
    {
        for (std::string& m : messages)
            for (char& c : m)
                if (c == '\n')
                    c = ' ';
        return worldtest::EncodeWithPeer("pet_fight_codec.py", "petfight", messages);
    }
    // The requests sent, decoded by the codec: one JSON line each.
    std::vector<std::string> SentRequests() const
    {
        std::string input;
        for (const std::string& f : sent.frames)
            input += zktest::ToHex(f) + "\n";
        if (input.empty())
            return {};
        const zktest::CommandResult r = zktest::RunTool("pet_fight_codec.py", {"decode"}, input);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return zktest::Lines(r.out);
    }

    static constexpr int32_t kPoolSize = 8;
    SPlayer* me = nullptr;
    zktest::RecordingConnection sent;
    std::unique_ptr<zktest::ScopedRequestConnection> sending;
};

} // namespace pettest
