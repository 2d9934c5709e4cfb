// The UI reads the characters in view every frame: the cost of the bound
// SNpc:GetLifePercent() against an unchecked C function reading the same
// value, 10^6 calls from Lua each.
#include <benchmark/benchmark.h>

#include <memory>

#include <lua.hpp>

#include "bench/lua_loop.h"
#include "luaapi/client_all.h"
#include "script/script_env.h"
#include "tolua++.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

// The same value as the bound getter, with no type test and no self check.
int UncheckedLifePercent(lua_State* L)
{
    const SNpc* npc = *static_cast<SNpc**>(lua_touserdata(L, 1));
    lua_pushnumber(L, npc->GetLifePercent());
    return 1;
}

struct World {
    IScriptEnv* env = SCreateScriptEnv();
    std::unique_ptr<SNpcSet> set;
    World()
    {
        SInitNpcPool();
        set = std::make_unique<SNpcSet>();
        uint32_t serial = 0;
        const int32_t index = set->AllocSlot(0, &serial);
        SNpc* npc = SGetNpcRecord(index);
        npc->Init(index, 1);
        npc->m_nLifePercent = 73;
        lua_State* L = env->GetLuaState();
        client_all_open(L);
        tolua_pushusertype(L, npc, "SNpc");
        lua_setglobal(L, "N");
        lua_pushcfunction(L, UncheckedLifePercent);
        lua_setglobal(L, "RawLife");
        env->DoString("function Bound(k) local n, s = N, 0 for i = 1, k do s = s + n:GetLifePercent() end return s end "
                      "function Raw(k) local n, f, s = N, RawLife, 0 for i = 1, k do s = s + f(n) end return s end");
    }
    ~World()
    {
        env->Release();
        set.reset();
        SReleaseNpcPool();
    }
    void Loop(const char* fn, int count) { RunLuaLoop(env->GetLuaState(), fn, count); }
};

constexpr int kCalls = 1000000;

void BM_LifePercentMillion(benchmark::State& state, const char* fn)
{
    World world;
    for (auto _ : state)
        world.Loop(fn, kCalls);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK_CAPTURE(BM_LifePercentMillion, BoundGetter, "Bound")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LifePercentMillion, UncheckedCFunction, "Raw")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
