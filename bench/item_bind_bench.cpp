// What the scripts pay for the most used item binding: 10^6 Lua calls of
// item:GetName() on an item with its template row, against an empty C
// function given the same object (the cost of the call itself), and against
// the same loop calling the name through a plain Lua method.
#include <benchmark/benchmark.h>

#include <memory>

#include <lua.hpp>

#include "bench/lua_loop.h"
#include "core/client_core.h"
#include "item/item.h"
#include "item/item_pool.h"
#include "luaapi/client_all.h"
#include "script/script_env.h"
#include "tests/logic/item/item_fixture.h"
#include "tolua++.h"

namespace {

constexpr int kCalls = 1000000;

int Empty(lua_State*) { return 0; }

// A core whose script state has client_all opened, and the fixture's item
// world with one blade published as the global "It".
struct NameCalls {
    bool ok = false;
    std::unique_ptr<itemtest::ItemWorld> world;

    NameCalls()
    {
        SClientCoreHooks hooks;
        hooks.openLuaApi = client_all_open;
        SSetClientCoreHooks(hooks);
        static SClientModuleFactories none;
        ok = SNewClientCore(&none) == 1 && SGetScriptEnv() != nullptr;
        if (!ok)
            return;
        world = std::make_unique<itemtest::ItemWorld>(itemtest::FixtureTables());
        SItem* blade = SGetItem(SCreateItem(0, itemtest::kBlade, 1));
        ok = blade != nullptr && blade->GetName()[0] != '\0';
        lua_State* L = SGetScriptEnv()->GetLuaState();
        tolua_pushusertype(L, blade, "SItem");
        lua_setglobal(L, "It");
        lua_pushcfunction(L, Empty);
        lua_setglobal(L, "Empty");
        SGetScriptEnv()->DoString(
            "function Names(k) local it, n = It, 0 for i = 1, k do n = n + #it:GetName() end return n end "
            "function NamesEmpty(k) local it, f, n = It, Empty, 0 for i = 1, k do f(it) n = n + 1 end return n end "
            "local name = It:GetName() "
            "local plain = { GetName = function(self) return name end } "
            "function NamesPlainLua(k) local it, n = plain, 0 for i = 1, k do n = n + #it:GetName() end return n end");
    }
    ~NameCalls()
    {
        world.reset();
        SDeleteClientCore();
        SSetClientCoreHooks({});
    }
};

void BM_ItemNameMillion(benchmark::State& state, const char* fn)
{
    NameCalls calls;
    if (!calls.ok) {
        state.SkipWithError("no client core or no item");
        return;
    }
    for (auto _ : state)
        RunLuaLoop(SGetScriptEnv()->GetLuaState(), fn, kCalls);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK_CAPTURE(BM_ItemNameMillion, GetName, "Names")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ItemNameMillion, EmptyFunction, "NamesEmpty")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ItemNameMillion, PlainLuaMethod, "NamesPlainLua")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
