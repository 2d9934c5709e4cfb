// What the scripts pay for the skill and AI bindings:
// - 10^6 Lua calls of s:IsCooling() and list:GetSkillTotalLeftCD(id), each
//   against an empty C function given the same arguments (the cost of the
//   call itself);
// - one AI step of the whole NPC pool (778 characters) with a scripted AI
//   whose timer fires every step and whose NpcAi.OnTimeTrigger calls three
//   bindings; the counter "tick_share_percent" is the step's share of the
//   25 ms logic tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "bench/lua_loop.h"
#include "core/client_core.h"
#include "luaapi/client_all.h"
#include "script/script_env.h"
#include "skill/skill.h"
#include "tolua++.h"
#include "world/npc/npc.h"
#include "world/npc/npc_client_ai.h"
#include "world/npc/npc_set.h"
#include "world/npc/npc_skill_list.h"

namespace {

constexpr int kCalls = 1000000;
constexpr double kTickMs = 25.0;

int Empty(lua_State*) { return 0; }

// A core whose script state has client_all opened; the NPC events of the AI
// reach the scripts through it.
struct Core {
    Core()
    {
        SClientCoreHooks hooks;
        hooks.openLuaApi = client_all_open;
        SSetClientCoreHooks(hooks);
        static SClientModuleFactories none;
        ok = SNewClientCore(&none) == 1 && SGetScriptEnv() != nullptr;
    }
    ~Core()
    {
        SDeleteClientCore();
        SSetClientCoreHooks({});
    }
    IScriptEnv* Env() const { return SGetScriptEnv(); }
    bool ok = false;
};

// ---------------------------------------------------------------- the skill calls

struct SkillCalls {
    Core core;
    SSkill skill;
    SNpcSkillList list;
    SkillCalls()
    {
        skill.m_nId = 1;
        // Cooling for the whole run.
        skill.m_nCoolDownEnd = 0x7FFFFFFFu;
        list.skills[1] = &skill;
        list.seriesIndex[1] = &skill;
        lua_State* L = core.Env()->GetLuaState();
        tolua_pushusertype(L, &skill, "SSkill");
        lua_setglobal(L, "S");
        tolua_pushusertype(L, &list, "SNpcSkillList");
        lua_setglobal(L, "List");
        lua_pushcfunction(L, Empty);
        lua_setglobal(L, "Empty");
        core.Env()->DoString(
            "function Cooling(k) local s, n = S, 0 for i = 1, k do if s:IsCooling() ~= 0 then n = n + 1 end end "
            "return n end "
            "function CoolingEmpty(k) local s, f, n = S, Empty, 0 for i = 1, k do f(s) n = n + 1 end return n end "
            "function LeftCD(k) local l, n = List, 0 for i = 1, k do n = n + l:GetSkillTotalLeftCD(1) end return n end "
            "function LeftCDEmpty(k) local l, f, n = List, Empty, 0 for i = 1, k do f(l, 1) n = n + 1 end "
            "return n end");
    }
    ~SkillCalls()
    {
        // The records are the benchmark's, not the pool's.
        list.skills.clear();
        list.seriesIndex.clear();
    }
};

void BM_SkillCallsMillion(benchmark::State& state, const char* fn)
{
    SkillCalls calls;
    if (!calls.core.ok) {
        state.SkipWithError("no client core");
        return;
    }
    for (auto _ : state)
        RunLuaLoop(calls.core.Env()->GetLuaState(), fn, kCalls);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK_CAPTURE(BM_SkillCallsMillion, IsCooling, "Cooling")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SkillCallsMillion, IsCoolingEmptyFunction, "CoolingEmpty")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SkillCallsMillion, GetSkillTotalLeftCD, "LeftCD")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SkillCallsMillion, GetSkillTotalLeftCDEmptyFunction, "LeftCDEmpty")
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the AI step

constexpr const char* kBehaviour =
    "NpcAi = {} fired = 0 "
    "function NpcAi:OnTimeTrigger(aiType, npc, trigger) "
    "  local ai = npc:GetAICtrl() "
    "  ai:ModAIIntData(0, trigger) "
    "  if ai:IsAtomOpRunning() == 0 then fired = fired + 1 end "
    "end";

struct ScriptedPool {
    Core core;
    std::unique_ptr<SNpcSet> set;
    std::vector<SNpc*> npcs;
    ScriptedPool()
    {
        if (!core.ok || !SInitNpcPool())
            return;
        set = std::make_unique<SNpcSet>();
        // Every slot, the reserved one too, holds a plain character with a
        // scripted AI whose timer 0 fires every step.
        for (uint32_t id = 1;; ++id) {
            const int32_t index = set->AllocSlot(id == 1 ? 1 : 0, nullptr);
            if (index < 0)
                break;
            SNpc* npc = SGetNpcRecord(index);
            npc->Init(index, id);
            npc->m_nKind = kNpcKindPlain;
            set->m_ids[id] = index;
            npc->m_ai.aiType = 2;
            npc->m_ai.SetTimer(0, 100, 7);
            npcs.push_back(npc);
        }
        core.Env()->DoString(kBehaviour);
    }
    ~ScriptedPool()
    {
        set.reset();
        SReleaseNpcPool();
    }
    int64_t Fired() const
    {
        lua_State* L = core.Env()->GetLuaState();
        lua_getglobal(L, "fired");
        const int64_t n = lua_tointeger(L, -1);
        lua_pop(L, 1);
        return n;
    }
};

void BM_AiStepOfTheWholePool(benchmark::State& state)
{
    ScriptedPool pool;
    if (pool.npcs.empty()) {
        state.SkipWithError("no NPC pool");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (SNpc* npc : pool.npcs)
            npc->m_ai.Tick();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const int64_t steps = state.iterations();
    if (pool.Fired() != steps * static_cast<int64_t>(pool.npcs.size()))
        state.SkipWithError("not every timer reached the script");
    state.counters["npcs"] = static_cast<double>(pool.npcs.size());
    // Wall time per step over the tick's, in percent.
    state.counters["tick_share_percent"] = seconds * 1000.0 / static_cast<double>(steps) / kTickMs * 100.0;
}
BENCHMARK(BM_AiStepOfTheWholePool)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
