#pragma once
// The client AI's test world: the action machine's world (maps over the
// fake geometry, the NPC pool and set, a figure that runs 40 units a step)
// with the own player, a social port that records what objects say, string
// texts "line <id>", and an NpcAi behaviour script loaded the way the NPC
// set loads them ("./scripts/npc/ai/2_c.lua") that notes every event it
// hears, with whether it was called method-style, in the list `heard`.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "core/client_core.h"
#include "sys/clock.h"
#include "tests/support/test_support.h"
#include "tests/logic/world/action_fixture.h"
#include "world/npc/npc.h"
#include "world/npc/npc_client_ai.h"
#include "world/ports.h"

namespace aitest {

inline constexpr const char* kBehaviourScript = R"lua(
heard = {}
NpcAi = NpcAi or {}
local function note(self, name, ...)
  local parts = { name }
  if self ~= NpcAi then parts[#parts + 1] = "(not a method call)" end
  for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  heard[#heard + 1] = table.concat(parts, " ")
end
function NpcAi:OnRevive(aiType, npc) note(self, "OnRevive", aiType, npc) end
function NpcAi:OnTimeTrigger(aiType, npc, value) note(self, "OnTimeTrigger", aiType, npc, value) end
function NpcAi:OnAtomOpEnd(aiType, npc, id, ok, result) note(self, "OnAtomOpEnd", aiType, npc, id, ok, result) end
)lua";

// Records the speech bubbles as "npc<id>: text".
class TalkLog final : public IWorldSocialPort {
public:
    void OnMembCome(SNpc*) override {}
    void FireMembLeave(uint32_t) override {}
    void FireMembMove(uint32_t, int32_t, int32_t) override {}
    void ClientTalk(SNpc* npc, const char* text) override
    {
        said.push_back("npc" + std::to_string(npc->m_nId) + ": " + text);
    }
    std::vector<std::string> said;
};

inline const char* LineText(int32_t id)
{
    static std::string text;
    text = "line " + std::to_string(id);
    return text.c_str();
}

class AiWorld : public actiontest::ActionWorld {
protected:
    void SetUp() override
    {
        ActionWorld::SetUp();
        if (HasFatalFailure())
            return;
        m_hooks = SGetClientCoreHooks();
        SClientCoreHooks hooks = m_hooks;
        hooks.stringResText = LineText;
        SSetClientCoreHooks(hooks);
        SSetSocialPort(&talk);
        std::filesystem::create_directories("scripts/npc/ai");
        zktest::WriteFile("scripts/npc/ai/2_c.lua", kBehaviourScript);
        ASSERT_TRUE(npcs->ReloadScripts());
        ASSERT_NE(MakeMe(), nullptr);
    }
    void TearDown() override
    {
        SSetSocialPort(nullptr);
        SSetClientCoreHooks(m_hooks);
        ActionWorld::TearDown();
    }

    // What the behaviour script heard since the last call.
    std::vector<std::string> Heard()
    {
        std::vector<std::string> out;
        lua_State* state = L();
        lua_getglobal(state, "heard");
        const int n = lua_istable(state, -1) ? static_cast<int>(lua_objlen(state, -1)) : 0;
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(state, -1, i);
            out.emplace_back(lua_tostring(state, -1) != nullptr ? lua_tostring(state, -1) : "?");
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
        Lua("heard = {}");
        return out;
    }

    // An object of a kind standing at a point, with an AI of the type and
    // flags (the avatar: the own one, in the reserved slot).
    SNpc* Object(uint32_t id, int32_t kind, const SPoint3& pos, int32_t aiType = 0, int32_t flags = 0)
    {
        SNpc* npc = Mover(id, pos, kind == kNpcKindAvatar, actiontest::kFigureMover,
                          kind == kNpcKindAvatar ? kNpcKindPlain : kind);
        if (npc == nullptr)
            return nullptr;
        npc->m_nKind = kind;
        npc->m_ai.aiType = aiType;
        npc->m_ai.flags = flags;
        return npc;
    }

    // `n` AI steps, the clock moving on by one step's time before each.
    static void Steps(SNpc* npc, int32_t n, uint32_t msPerStep = 300)
    {
        for (int32_t i = 0; i < n; ++i) {
            plat::AdvanceTestClock(msPerStep);
            npc->m_ai.Tick();
        }
    }

    TalkLog talk;

private:
    SClientCoreHooks m_hooks;
};

} // namespace aitest
