#pragma once
// Runs the Lua function `fn`(count) of a state, whose loop makes the calls
// being measured, and keeps its result from being optimised away.
#include <benchmark/benchmark.h>

#include <lua.hpp>

inline void RunLuaLoop(lua_State* L, const char* fn, int count)
{
    lua_getglobal(L, fn);
    lua_pushinteger(L, count);
    lua_call(L, 1, 1);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
}
