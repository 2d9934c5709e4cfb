// Event calls into scripts and the Lua state's allocator.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <lua.hpp>

#include "script/script_call.h"
#include "script/script_env.h"
#include "script/script_mem_allocator.h"

namespace {

// Each benchmark builds its own Env: the member initializer creates the script env before the
// constructor body loads the chunk that makes the Ev table and Ev.Two, and the destructor releases
// it.
struct Env {
    IScriptEnv* env = SCreateScriptEnv();
    Env() { env->DoString("Ev = {} function Ev.Two(a, b) return a + b end"); }
    ~Env() { env->Release(); }
};

// One event call with two arguments, to a function the scripts lack or have.
void RunScriptCall(benchmark::State& state, const char* function)
{
    Env e;
    for (auto _ : state) {
        // The SScriptCall is built inside the loop, so each iteration pays for its setup as well
        // as for the call.
        SScriptCall call(e.env, "Ev", function);
        e.env->PushInt(1);
        e.env->PushInt(2);
        benchmark::DoNotOptimize(call.Call());
    }
}

// Ev has no Missing field, so this measures the path where the named function is absent, against
// Two, which exists.
void BM_ScriptCallMissingFunction(benchmark::State& state) { RunScriptCall(state, "Missing"); }
BENCHMARK(BM_ScriptCallMissingFunction);

void BM_ScriptCallTwoArguments(benchmark::State& state) { RunScriptCall(state, "Two"); }
BENCHMARK(BM_ScriptCallTwoArguments);

// The same call written by hand on the raw API, with the same error handler.
void BM_HandWrittenTwoArguments(benchmark::State& state)
{
    Env e;
    lua_State* L = e.env->GetLuaState();
    for (auto _ : state) {
        // top is saved so that lua_settop can drop everything the iteration pushed; the error
        // handler then lands at top + 1, which is the handler index given to lua_pcall.
        const int top = lua_gettop(L);
        e.env->PushErrorFunc();
        lua_getglobal(L, "Ev");
        // The Ev table stays on the stack below the function; lua_pcall pops only the function and
        // its two arguments, and the settop below removes the handler, Ev and any results.
        lua_getfield(L, -1, "Two");
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 2);
        benchmark::DoNotOptimize(lua_pcall(L, 2, LUA_MULTRET, top + 1));
        lua_settop(L, top);
    }
}
BENCHMARK(BM_HandWrittenTwoArguments);

void BM_HandWrittenMissingFunction(benchmark::State& state)
{
    Env e;
    lua_State* L = e.env->GetLuaState();
    for (auto _ : state) {
        const int top = lua_gettop(L);
        e.env->PushErrorFunc();
        lua_getglobal(L, "Ev");
        lua_getfield(L, -1, "Missing");
        // lua_getfield leaves nil for an absent field, so the call is skipped, and settop still
        // clears the handler, Ev and the nil.
        if (lua_isfunction(L, -1)) {
            lua_pushnumber(L, 1);
            lua_pushnumber(L, 2);
            lua_pcall(L, 2, LUA_MULTRET, top + 1);
        }
        lua_settop(L, top);
    }
}
BENCHMARK(BM_HandWrittenMissingFunction);

// A named call as the server sends it: three tagged arguments (an int, an
// unsigned and a short string) decoded onto the stack and the function
// called through SScriptCall, against the same call written by hand.
struct TaggedThree {
    // The encoded call takes 19 bytes: 5 for the int, 5 for the unsigned, then 's', two length
    // bytes, the five characters and a zero byte.
    uint8_t bytes[32] = {};
    uint32_t length = 0;
    TaggedThree()
    {
        // Each value is written low byte first after its tag; 40000 (0x9C40) becomes 0x40, 0x9C,
        // 0, 0, and -7 becomes 0xF9, 0xFF, 0xFF, 0xFF.
        auto put32 = [this](uint8_t tag, uint32_t v) {
            bytes[length++] = tag;
            for (int i = 0; i < 4; ++i)
                bytes[length++] = static_cast<uint8_t>(v >> (8 * i));
        };
        put32('i', static_cast<uint32_t>(-7));
        put32('u', 40000);
        bytes[length++] = 's';
        bytes[length++] = 5;
        bytes[length++] = 0;
        for (char c : {'h', 'e', 'l', 'l', 'o'})
            bytes[length++] = static_cast<uint8_t>(c);
        bytes[length++] = 0;
    }
};

const char kThreeFunc[] = "function Ev.Three(a, b, s) return a + b + #s end";

void BM_ScriptCallTaggedArgs(benchmark::State& state)
{
    Env e;
    // The chunk adds Three to the Ev table that Env's constructor made; in Lua, the function
    // Ev.Three syntax needs Ev to exist already.
    e.env->DoString(kThreeFunc);
    const TaggedThree args;
    for (auto _ : state) {
        SScriptCall call(e.env, "Ev", "Three");
        e.env->PushArgBuffer(SScriptArgBuffer{args.bytes, args.length});
        benchmark::DoNotOptimize(call.Call());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptCallTaggedArgs);

void BM_ScriptCallTaggedArgs_Baseline(benchmark::State& state)
{
    Env e;
    e.env->DoString(kThreeFunc);
    lua_State* L = e.env->GetLuaState();
    for (auto _ : state) {
        const int top = lua_gettop(L);
        e.env->PushErrorFunc();
        lua_getglobal(L, "Ev");
        lua_getfield(L, -1, "Three");
        // These are the same three values the tagged buffer holds, so both versions return -7 +
        // 40000 + 5 = 39998.
        lua_pushnumber(L, -7);
        lua_pushnumber(L, 40000);
        lua_pushlstring(L, "hello", 5);
        benchmark::DoNotOptimize(lua_pcall(L, 3, LUA_MULTRET, top + 1));
        lua_settop(L, top);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptCallTaggedArgs_Baseline);

// A churn of strings and tables on a fresh state, with either allocator;
// the peak of bytes held is reported as a counter.
struct Tracking {
    size_t live = 0;
    size_t peak = 0;
    size_t peakTaken = 0;   // pooled: pool pages held
    SScriptMemAllocator* pool = nullptr;
};

void* TrackingAlloc(void* ud, void* p, size_t osize, size_t nsize)
{
    auto* t = static_cast<Tracking*>(ud);
    void* r;
    if (t->pool) {
        r = SScriptMemAllocator::Realloc(t->pool, p, osize, nsize);
    } else if (nsize == 0) {
        std::free(p);
        r = nullptr;
    } else {
        r = std::realloc(p, nsize);
    }
    // live changes only on a free or a successful request; a failed realloc returns null with the
    // old block still held, so nothing is counted.
    if (nsize == 0 || r) {
        t->live = t->live - osize + nsize;
        if (t->live > t->peak)
            t->peak = t->live;
    }
    // peakTaken follows the pool's own GetUsedBytes after every request, so it can differ from the
    // peak of bytes Lua asked for.
    if (t->pool && t->pool->GetUsedBytes() > t->peakTaken)
        t->peakTaken = t->pool->GetUsedBytes();
    return r;
}

// keep[round % 8] overwrites slots 0 to 7, so at most eight tables of 500 items stay alive while
// older rounds and every s list become garbage.
const char kChurn[] = R"(
local keep = {}
for round = 1, 40 do
  local t = {}
  for i = 1, 500 do
    t[i] = { name = 'item' .. i .. '_' .. round, n = i, list = {i, i + 1, i + 2} }
  end
  keep[round % 8] = t
  local s = {}
  for i = 1, 200 do s[#s + 1] = string.rep('s', i % 90) .. round end
end
)";

void Churn(benchmark::State& state, bool pooled)
{
    size_t peakLua = 0, peakSystem = 0;
    for (auto _ : state) {
        // Tracking and the pool are fresh for each iteration; the counters report the last
        // iteration's peaks.
        Tracking t;
        SScriptMemAllocator pool;
        if (pooled)
            t.pool = &pool;
        lua_State* L = lua_newstate(TrackingAlloc, &t);
        luaL_openlibs(L);
        if (luaL_dostring(L, kChurn) != 0)
            state.SkipWithError("churn failed");
        // The state is closed before pool goes out of scope at the end of the iteration, because
        // its blocks may come from that pool.
        lua_close(L);
        peakLua = t.peak;
        peakSystem = t.peakTaken;
    }
    state.counters["peak_lua_bytes"] = static_cast<double>(peakLua);
    // Without a pool, peakTaken stays 0, so this counter is reported only for the pooled run.
    if (pooled)
        state.counters["peak_pool_bytes"] = static_cast<double>(peakSystem);
}

void BM_ChurnDefaultAllocator(benchmark::State& state) { Churn(state, false); }
void BM_ChurnPooledAllocator(benchmark::State& state) { Churn(state, true); }
BENCHMARK(BM_ChurnDefaultAllocator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChurnPooledAllocator)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
