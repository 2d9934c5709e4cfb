// One 200 ms head-information pass of the NPC set over a full view of 778
// objects while they are in combat (every object's name and life changed
// since the last pass), with the scripts' head-information functions
// defined in real Lua, against the same pass with them undefined (the calls
// are then skipped after the lookup).

#include <benchmark/benchmark.h>

#include <cstdint>

#include <lua.hpp>

#include "bench/npc_view.h"
#include "core/client_core.h"
#include "script/script_env.h"
#include "sys/clock.h"
#include "tolua++.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

constexpr const char* kDefined = R"(
calls = 0
local function count(npc, value) calls = calls + 1 end
OnRepresentEvent = {
    ShowHeadInfo = count, HideHeadInfo = count, UpdateNameInfo = count, HideNameInfo = count,
    UpdateBloodInfo = count, HeadUnSensitive = count, UpdateMinistunL = count, SwitchBoss = count,
}
OnMapEvent = {MiniNeedRefresh = count}
)";
constexpr const char* kUndefined = "OnRepresentEvent = nil OnMapEvent = nil";

// The client core (for its script environment) and the full view, made
// once: objects of the four shown kinds with their models made.
SNpcSet* View()
{
    static SNpcSet* set = [] {
        plat::SetTestClock(100000, 1700000000);
        SSetClientCoreHooks({});
        static SClientModuleFactories none;
        if (SNewClientCore(&none) != 1)
            return static_cast<SNpcSet*>(nullptr);
        lua_State* L = SGetScriptEnv()->GetLuaState();
        tolua_open(L);
        tolua_usertype(L, "SNpc");
        return npcbench::MakeView([](SNpc& npc, uint32_t id) {
            npc.m_nKind = static_cast<int32_t>(id % 4);
            npc.m_nFigureFlag = 1;
        });
    }();
    return set;
}

// Everything took a hit just now.
void MarkCombat(SNpcSet* set)
{
    const uint32_t now = plat::TickCount();
    for (const auto& [id, index] : set->m_ids) {
        SNpc* npc = SGetNpc(index);
        npc->m_nChangeFlags |= kNpcChgHeadInfo | kNpcChgLife;
        npc->m_nChangeTime = now;
    }
}

void RunPass(benchmark::State& state, const char* script)
{
    SNpcSet* set = View();
    if (set == nullptr || !SGetScriptEnv()->DoString(script)) {
        state.SkipWithError("no client core or NPC pool");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        MarkCombat(set);
        state.ResumeTiming();
        set->Tick200();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set->m_ids.size()));
    // The script calls one pass made (0 with the functions undefined).
    lua_State* L = SGetScriptEnv()->GetLuaState();
    lua_getglobal(L, "calls");
    if (lua_isnumber(L, -1) && state.iterations() > 0)
        state.counters["calls_per_pass"] = lua_tonumber(L, -1) / static_cast<double>(state.iterations());
    lua_pop(L, 1);
    SGetScriptEnv()->DoString("calls = 0");
}

void BM_HeadInfoPass_Defined(benchmark::State& state) { RunPass(state, kDefined); }
void BM_HeadInfoPass_Undefined(benchmark::State& state) { RunPass(state, kUndefined); }

} // namespace

BENCHMARK(BM_HeadInfoPass_Defined);
BENCHMARK(BM_HeadInfoPass_Undefined);
BENCHMARK_MAIN();
