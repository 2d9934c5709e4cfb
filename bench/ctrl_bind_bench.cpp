// The UI asks PlayerCtrl:HoverState(x, y) on every mouse move: the cost of
// the bound call against an empty C function taking the same arguments,
// 10^6 calls from Lua each.
//
// BM_HoverState_NoAvatar measures the binding alone (no avatar: the module
// answers 0 at once). BM_HoverState_Avatar adds the module's way with an
// avatar in a world double and no graphics library: the empty scene pick,
// the hover event (no client core, so no scripts to call) and clearing the
// target. BM_EmptyCFunction pushes 0 from a lua_CFunction that reads nothing.

#include <benchmark/benchmark.h>

#include <cstdint>

#include <lua.hpp>

#include "bench/lua_loop.h"
#include "control/player_ctrl_mgr.h"
#include "luaapi/client_all.h"
#include "script/script_env.h"
#include "tests/logic/control/ctrl_world_fake.h"
#include "tolua++.h"

namespace {

int EmptyHover(lua_State* L)
{
    lua_pushnumber(L, 0);
    return 1;
}

// The avatar's target changes are counted, not logged.
class BenchWorld final : public ctrltest::FakeCtrlWorld {
public:
    using FakeCtrlWorld::FakeCtrlWorld;
    void SetTargetNpc(int32_t) override { ++targets; }
    int64_t targets = 0;
};

struct Scripts {
    zktest::CallLog log;
    BenchWorld world{log};
    SClientPlayerCtrMgr ctrl;
    IScriptEnv* env = SCreateScriptEnv();

    explicit Scripts(bool avatar)
    {
        world.avatar = avatar ? 0 : -1;
        world.npcPos[0] = SPoint3{8000, 8000, 0};
        SSetPlayerCtrlWorld(&world);
        lua_State* L = env->GetLuaState();
        client_all_open(L);
        tolua_pushusertype(L, &ctrl, "SClientPlayerCtrMgr");
        lua_setglobal(L, "PlayerCtrl");
        lua_pushcfunction(L, EmptyHover);
        lua_setglobal(L, "RawHover");
        env->DoString(
            "function Bound(k) local c, s = PlayerCtrl, 0 for i = 1, k do s = s + c:HoverState(i, 300) end return s end "
            "function Raw(k) local c, f, s = PlayerCtrl, RawHover, 0 for i = 1, k do s = s + f(c, i, 300) end "
            "return s end");
    }
    ~Scripts()
    {
        env->Release();
        SSetPlayerCtrlWorld(nullptr);
    }
};

constexpr int kCalls = 1000000;

void BM_HoverMillion(benchmark::State& state, bool avatar, const char* fn)
{
    Scripts s(avatar);
    for (auto _ : state)
        RunLuaLoop(s.env->GetLuaState(), fn, kCalls);
    if (avatar && fn[0] == 'B' && s.world.targets != static_cast<int64_t>(state.iterations()) * kCalls)
        state.SkipWithError("the hover did not reach the avatar's target");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK_CAPTURE(BM_HoverMillion, HoverState_NoAvatar, false, "Bound")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HoverMillion, HoverState_Avatar, true, "Bound")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HoverMillion, EmptyCFunction, false, "Raw")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
