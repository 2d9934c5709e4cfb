// The client_all package: the cost of a bound call against an unchecked C
// function and a plain Lua function, and the cost of opening the package.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <lua.hpp>

#include "config/string_tables.h"
#include "bench/lua_loop.h"
#include "luaapi/client_all.h"
#include "script/script_env.h"
#include "tolua++.h"

namespace {

// A multi-value table of three rows, served as the current "MultiVal".
struct MultiValTable {
    // The columns are added before Create, in the order the text's header row names them.
    STabCreatorOf<SMultivalCfg> creator;
    ILogicCfg* cfg = nullptr;
    MultiValTable()
    {
        creator.AddIntColumn("multival_id");
        creator.AddStrColumn("multival_desc");
        const char text[] = "multival_id\tmultival_desc\n0\t0\n1\ta\n2\tb\n3\tc\n";
        cfg = creator.Create();
        // SetText gets a writable heap copy that includes the closing NUL, and Parse reads that
        // text, so it must come after SetText.
        char* copy = new char[sizeof(text)];
        std::memcpy(copy, text, sizeof(text));
        static_cast<STabConfigHelper*>(cfg)->SetText(copy, true);
        cfg->Parse(nullptr);
    }
    ~MultiValTable() { cfg->Release(); }
};

// The host's getCfg lambda captures nothing, so it reaches the table through this pointer, which
// Api sets before the host is installed and clears in its destructor.
MultiValTable* g_table = nullptr;

// The same work as the bound GetDataCount, without any argument check.
int UncheckedGetDataCount(lua_State* L)
{
    // Argument 1's userdata block is read as the config pointer, and the row count goes back as
    // one Lua number.
    void* self = *static_cast<void**>(lua_touserdata(L, 1));
    lua_pushnumber(L, SCfgGetRowCount(static_cast<ILogicCfg*>(self)));
    return 1;
}

struct Api {
    MultiValTable table;
    IScriptEnv* env = SCreateScriptEnv();
    Api()
    {
        g_table = &table;
        SLuaApiHost host;
        host.getCfg = [](const char* name) -> ILogicCfg* {
            return std::strcmp(name, "MultiVal") == 0 ? g_table->cfg : nullptr;
        };
        // getCfg answers only "MultiVal"; any other name gets nullptr.
        SSetLuaApiHost(host);
        lua_State* L = env->GetLuaState();
        client_all_open(L);
        lua_pushcfunction(L, UncheckedGetDataCount);
        lua_setglobal(L, "RawCount");
        // Each function copies its object (and Raw its C function) into locals, so the loop times
        // the call rather than global lookups; Lua(1000000) returns 3000000, since Plain.n is 3.
        env->DoString("M = SGetMultivalCfg() "
                      "Plain = {n = 3} function Plain.Count(self) return self.n end "
                      "function Bound(k) local m, s = M, 0 for i = 1, k do s = s + m:GetDataCount() end return s end "
                      "function Raw(k) local m, f, s = M, RawCount, 0 for i = 1, k do s = s + f(m) end return s end "
                      "function Lua(k) local p, s = Plain, 0 for i = 1, k do s = s + p:Count() end return s end");
    }
    ~Api()
    {
        env->Release();
        SSetLuaApiHost(SLuaApiHost());
        g_table = nullptr;
    }
    void Loop(const char* fn, int count) { RunLuaLoop(env->GetLuaState(), fn, count); }
};

// Calls made inside Lua per benchmark iteration; SetItemsProcessed multiplies by it so the rate is
// per call.
constexpr int kCalls = 1000000;

void BM_MillionCalls(benchmark::State& state, const char* fn)
{
    Api api;
    for (auto _ : state)
        api.Loop(fn, kCalls);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK_CAPTURE(BM_MillionCalls, BoundGetter, "Bound")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MillionCalls, UncheckedCFunction, "Raw")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MillionCalls, PlainLuaFunction, "Lua")->Unit(benchmark::kMillisecond);

void BM_ClientAllOpen(benchmark::State& state)
{
    uint32_t before = 0;
    uint32_t after = 0;
    for (auto _ : state) {
        // State creation, garbage collection, counting and Release are all paused, so only
        // client_all_open is timed.
        state.PauseTiming();
        IScriptEnv* env = SCreateScriptEnv();
        lua_gc(env->GetLuaState(), LUA_GCCOLLECT, 0);
        // LUA_GCCOUNT gives kilobytes and LUA_GCCOUNTB the remaining bytes, so 25 and 300 make
        // 25*1024+300 = 25900; the full collection just before keeps garbage out of the count.
        before = static_cast<uint32_t>(lua_gc(env->GetLuaState(), LUA_GCCOUNTB, 0) +
                                       lua_gc(env->GetLuaState(), LUA_GCCOUNT, 0) * 1024);
        state.ResumeTiming();
        client_all_open(env->GetLuaState());
        state.PauseTiming();
        lua_gc(env->GetLuaState(), LUA_GCCOLLECT, 0);
        after = static_cast<uint32_t>(lua_gc(env->GetLuaState(), LUA_GCCOUNTB, 0) +
                                      lua_gc(env->GetLuaState(), LUA_GCCOUNT, 0) * 1024);
        env->Release();
        state.ResumeTiming();
    }
    state.counters["lua_bytes_before"] = before;
    state.counters["lua_bytes_added"] = after - before;
}
BENCHMARK(BM_ClientAllOpen)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
