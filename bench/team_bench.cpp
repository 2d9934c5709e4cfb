// The team's 300 ms refresh with 30 members in view in a big team (two
// events per member: 60 calls of OnTeamEvent per tick), in microseconds per
// tick, against raising the same 60 events through bare lua_pcall.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include "core/client_core.h"
#include "core/logic_pools.h"
#include "player/player_set.h"
#include "script/script_env.h"
#include "social/team_mgr.h"
#include "tolua++.h"

namespace {

constexpr uint32_t kMembers = 30;

constexpr const char* kHandler = R"(
events = 0
OnTeamEvent = {}
function OnTeamEvent.OnUpdateMember(m) events = events + 1 end
function OnTeamEvent.OnBigTeamUpdateMember(m) events = events + 1 end
)";

// Every member's avatar is in view, on map 9.
struct ViewWorld final : SEmptyTeamWorld {
    bool MemberAvatar(uint32_t id, STeamAvatarFacts* out) override
    {
        out->playerId = id;
        out->level = 40;
        out->lifeP = 90;
        out->manaP = 80;
        out->hasMap = true;
        out->mapId = 9;
        out->x = static_cast<int32_t>(id);
        return true;
    }
    bool CurrentMap(STeamMapFacts* out) override
    {
        out->id = 9;
        return true;
    }
};

// A core with the player set and "Hero" in the game, the team module and
// 30 members of a big team.
struct TeamCore {
    ViewWorld world;
    SClientTeamMgr* team = nullptr;
    lua_State* L = nullptr;
    const char* why = "no core";

    TeamCore()
    {
        SClientModuleFactories f;
        f.make[static_cast<int>(EClientModule::PlayerSet)] = SMakePlayerSet;
        f.make[static_cast<int>(EClientModule::TeamMgr)] = SMakeTeamMgr;
        if (SNewClientCore(&f) != 1 || SCreatePlayerPoolOfPlayers(0) != 1)
            return;
        L = SGetScriptEnv()->GetLuaState();
        tolua_open(L);
        for (const char* t : {"SPlayerSet", "SPlayer", "SClientTeamMgr", "SClientTeamMemberInfo"})
            tolua_usertype(L, t);
        SGetScriptEnv()->DoString(kHandler);
        SSetTeamWorld(&world);
        // The modules' Init is left out: it loads scripts from the data
        // folder, and the refresh needs none of it.
        // Enter the game as role 77 (message 4).
        std::vector<uint8_t> enter(109, 0);
        enter[0] = 4;
        enter[1] = 77;
        std::memcpy(enter.data() + 55, "Hero", 4);
        SGetClientCore()->GetModules().GetModule(EClientModule::PlayerSet)->OnMessage(enter.data(), 109);
        team = SGetTeamMgr();
        if (team == nullptr || SGetMe() == nullptr) {
            why = team == nullptr ? "no team module" : "no local player";
            return;
        }
        team->TeamMode = 1;
        for (uint32_t i = 0; i < kMembers; ++i) {
            SClientTeamMemberInfo& m = team->Members[1000 + i];
            m.PlayerID = 1000 + i;
        }
    }
    ~TeamCore()
    {
        SSetTeamWorld(nullptr);
        if (SGetClientCore() != nullptr) {
            SGetClientCore()->EndGame();
            SDeleteClientCore();
        }
        gPlayers.Free();
    }
    bool Ok() const { return team != nullptr && L != nullptr; }
    double Events()
    {
        lua_getglobal(L, "events");
        const double n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return n;
    }
};

void BM_TeamRefreshTick(benchmark::State& state)
{
    TeamCore core;
    if (!core.Ok()) {
        state.SkipWithError(core.why);
        return;
    }
    for (auto _ : state)
        core.team->RefreshMemberInfo();
    if (core.Events() != 2.0 * kMembers * static_cast<double>(state.iterations()))
        state.SkipWithError("an update did not reach the scripts");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * kMembers);
}
BENCHMARK(BM_TeamRefreshTick)->Unit(benchmark::kMicrosecond);

void BM_SameEventsBareLuaPcall(benchmark::State& state)
{
    TeamCore core;
    if (!core.Ok()) {
        state.SkipWithError(core.why);
        return;
    }
    lua_State* L = core.L;
    std::vector<SClientTeamMemberInfo*> members;
    for (auto& [id, m] : core.team->Members)
        members.push_back(&m);
    for (auto _ : state) {
        for (SClientTeamMemberInfo* m : members) {
            for (const char* name : {"OnUpdateMember", "OnBigTeamUpdateMember"}) {
                lua_getglobal(L, "OnTeamEvent");
                lua_getfield(L, -1, name);
                tolua_pushusertype(L, m, "SClientTeamMemberInfo");
                lua_pcall(L, 1, 0, 0);
                lua_pop(L, 1);
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * kMembers);
}
BENCHMARK(BM_SameEventsBareLuaPcall)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
