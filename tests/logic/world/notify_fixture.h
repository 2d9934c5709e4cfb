#pragma once
// A client core whose scripts log the world objects' events as
// "Table.Name arg arg" (a world object shows as "npc<id>", as in the world
// fixture).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "core/client_core.h"
#include "script/script_env.h"
#include "sys/clock.h"
#include "tests/support/lua_event_log.h"
#include "tests/logic/world/world_fixture.h"
#include "tolua++.h"

namespace reptest {

class ScriptEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetTestClock(100000, 1700000000);
        SSetClientCoreHooks({});
        static SClientModuleFactories none;
        ASSERT_EQ(1, SNewClientCore(&none));
        lua_State* L = SGetScriptEnv()->GetLuaState();
        // The user types as the Lua API package registers them.
        tolua_open(L);
        for (const char* type : {"SNpc", "SNpcRepresent"})
            tolua_usertype(L, type);
        luaL_getmetatable(L, "SNpc");
        lua_pushcfunction(L, worldtest::NpcToString);
        lua_setfield(L, -2, "__tostring");
        lua_pop(L, 1);
        ASSERT_TRUE(SGetScriptEnv()->DoString(
            zktest::LuaEventLoggerScript({"OnRepresentEvent", "OnMapEvent", "OnPlayerEvent"}).c_str()));
    }
    void TearDown() override
    {
        SDeleteClientCore();
        plat::ClearTestClock();
    }

    // The events the scripts saw since the last call, ";" between them.
    std::string Events()
    {
        std::string text;
        for (const std::string& e : zktest::LuaEventsRaised(SGetScriptEnv()->GetLuaState()))
            text += (text.empty() ? "" : ";") + e;
        SGetScriptEnv()->DoString("events = {}");
        return text;
    }
    // A global of the scripts as text ("nil" when unset).
    std::string Global(const char* name)
    {
        lua_State* L = SGetScriptEnv()->GetLuaState();
        lua_getglobal(L, name);
        std::string text = "?";
        if (lua_isnil(L, -1))
            text = "nil";
        else if (lua_isboolean(L, -1))
            text = lua_toboolean(L, -1) ? "true" : "false";
        else if (lua_tostring(L, -1) != nullptr)
            text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
};

} // namespace reptest
