#pragma once
// The skill module's test world: the world objects' test world with the
// skill tables installed, the skill module, the local player with its own
// avatar (id 77) in the reserved slot, another object, the scripts logging
// OnSkillEvent and OnPlayerEvent (a skill shows as "skill<id>"), and every
// frame the client sends kept: the named requests and client message 16.

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/cfg_startup.h"
#include "config/skill_tables.h"
#include "core/logic_pools.h"
#include "skill/skill.h"
#include "skill/skill_mgr.h"
#include "skill/skill_ports.h"
#include "tests/support/fakes/recording_connection.h"
#include "tests/logic/world/codec_peer.h"
#include "tests/logic/world/world_fixture.h"
#include "world/npc/npc_skill_list.h"

namespace skilltest {

using Bytes = std::vector<uint8_t>;
using worldtest::Named;

inline constexpr uint32_t kMeId = 77;
inline constexpr uint32_t kOtherId = 21;

// "skill<id>" for a skill handed to the scripts.
inline int SkillToString(lua_State* L)
{
    auto* skill = static_cast<SSkill*>(tolua_tousertype(L, 1, nullptr));
    lua_pushstring(L, skill != nullptr ? ("skill" + std::to_string(skill->GetSkillId())).c_str() : "skill?");
    return 1;
}

// A row of "skilltemplate.txt" that loads: level 1 of 100 unless the cells
// say otherwise.
inline Named SkillRow(const Named& cells = {})
{
    // The cells every row needs to pass the table's checks.
    Named row = {{"skill_attr_lv", "1"},           {"skill_attr_max_lv", "100"},    {"skill_attr_style", "2"},
                 {"skill_attr_basictype", "0"},    {"skill_attr_cooldown", "0"},    {"skill_attr_target", "0"},
                 {"skill_attr_type", "0"},         {"skill_attr_damage_type", "0"},  {"skill_attr_hurtpercent", "0"},
                 {"skill_attr_cost_val", "0"},     {"skill_attr_explode_prob", "0"}, {"skill_attr_explode_damage", "0"},
                 {"skill_attr_missle_form", "0"},  {"skill_attr_missle_waittime", "0"},
                 {"skill_attr_missle_gendata", "0"}, {"skill_attr_commoncooldown", "0"}};
    for (const auto& [k, v] : cells)
        row[k] = v;
    return row;
}

// Messages in the skill codec's JSON form, encoded by the peer.
inline std::vector<Bytes> Encode(const std::vector<std::string>& messages)
{
    return worldtest::EncodeWithPeer("skill_codec.py", "skill", messages);
}

// The peer's reading of frames the client sent, one JSON line each.
inline std::vector<std::string> Decode(const std::vector<std::string>& frames)
{
    std::string input;
    for (const std::string& f : frames)
        input += zktest::ToHex(f) + "\n";
    const zktest::CommandResult r = zktest::RunTool("skill_codec.py", {"decode"}, input);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return zktest::Lines(r.out);
}

// The bytes the peer makes of requests in its JSON form.
inline std::vector<std::string> EncodeRequests(const std::vector<std::string>& requests)
{
    std::string input;
    for (const std::string& q : requests)
        input += q + "\n";
    const zktest::CommandResult r = zktest::RunTool("skill_codec.py", {"encode"}, input);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> out;
    for (const std::string& hex : zktest::Lines(r.out))
        out.push_back(zktest::FromHex(hex));
    return out;
}

class SkillWorld : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        if (HasFatalFailure())
            return;
        ZK_NEED_NPC_POOL();
        tolua_usertype(L(), "SSkill");
        luaL_getmetatable(L(), "SSkill");
        lua_pushcfunction(L(), SkillToString);
        lua_setfield(L(), -2, "__tostring");
        lua_pop(L(), 1);
        ASSERT_TRUE(Lua(zktest::LuaEventLoggerScript({"OnSkillEvent", "OnPlayerEvent"})));
        ASSERT_TRUE(Skills(DefaultSkills()));
        mgr = std::make_unique<SSkillMgr>();
        player = MakeMe();
        ASSERT_NE(player, nullptr);
        me = Object(true, kMeId);
        other = Object(false, kOtherId);
        ASSERT_TRUE(me != nullptr && other != nullptr);
        ASSERT_TRUE(me->IsOwnAvatar());
        me->m_nKind = kNpcKindAvatar;
        me->m_nPlayerSlot = 0;
        player->NpcIndex = me->m_nIndex;
        SSetServerConnection(&connection);
        requests = std::make_unique<zktest::ScopedRequestConnection>(&connection);
        ClearEvents();
    }
    void TearDown() override
    {
        requests.reset();
        if (SGetClientCore() != nullptr)
            SSetServerConnection(nullptr);
        // The objects give their skills back before the pool goes.
        if (me != nullptr)
            me->m_skills.Clear();
        if (other != nullptr)
            other->m_skills.Clear();
        mgr.reset();
        WorldTest::TearDown();
        g_SkillPool.Free();
    }

    // Twelve plain skills; tests that need others install their own.
    static std::vector<Named> DefaultSkills() { return std::vector<Named>(12, SkillRow()); }

    bool Skills(const std::vector<Named>& rows, const std::set<std::string>& without = {})
    {
        return tables.InstallTab(SCfgSlotOf(kSkillTemplateName), gSkillTemplateSetCreator, rows, without);
    }
    bool Levels(const std::vector<Named>& rows)
    {
        return tables.InstallTab(SCfgSlotOf(kSkillLevelName), gSkillLvInfoSetCreator, rows);
    }
    bool LevelCosts(const std::vector<Named>& rows)
    {
        return tables.InstallTab(SCfgSlotOf(kSkillRtCfgName), gSkillLvRtCfgCreator, rows);
    }
    bool MainSeries(const std::vector<Named>& rows)
    {
        return tables.InstallTab(SCfgSlotOf(kMainSkillName), gMainSeriesRelationSetCreator, rows);
    }
    bool ProfSeries(const std::vector<Named>& rows)
    {
        return tables.InstallTab(SCfgSlotOf(kProfSeriesSkillName), gProfMainSeriesRelationSetCreator, rows);
    }
    bool Talents(const std::vector<Named>& rows)
    {
        return tables.InstallTab(SCfgSlotOf(kTalentName), gTalentCfgCreator, rows);
    }

    SNpc* Object(bool own, uint32_t id)
    {
        SNpc* npc = PoolNpc(own, id);
        if (npc != nullptr && !own)
            npcs->m_ids[id] = npc->m_nIndex;
        return npc;
    }

    // Hands a message over in a buffer of exactly its length, so a read past
    // the end is caught by the address sanitizer; the module's answer.
    int Send(const Bytes& m)
    {
        auto exact = std::make_unique<uint8_t[]>(m.size());
        if (!m.empty())
            std::memcpy(exact.get(), m.data(), m.size());
        return mgr->OnMessage(exact.get(), static_cast<uint32_t>(m.size()));
    }
    void SendAll(const std::vector<std::string>& json)
    {
        for (const Bytes& m : Encode(json))
            Send(m);
    }

    // The own avatar's skills as "id:level", in id order.
    std::vector<std::string> Owned() const
    {
        std::vector<std::string> out;
        for (const auto& [id, skill] : me->m_skills.skills)
            out.push_back(std::to_string(id) + ":" + std::to_string(skill->m_nLevel));
        return out;
    }

    std::unique_ptr<SSkillMgr> mgr;
    SPlayer* player = nullptr;
    SNpc* me = nullptr;
    SNpc* other = nullptr;
    zktest::RecordingConnection connection;
    std::unique_ptr<zktest::ScopedRequestConnection> requests;
};

} // namespace skilltest
