#pragma once
// A client core whose scripts log the world objects' events as
// "Table.Name arg arg" (a user value shows as "obj"; the last one is kept
// so the test can tell which object it was).

#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "core/client_core.h"
#include "script/script_env.h"
#include "sys/clock.h"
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
        ASSERT_TRUE(SGetScriptEnv()->DoString(kEventLogger));
    }
    void TearDown() override
    {
        SDeleteClientCore();
        plat::ClearTestClock();
    }

    // The events the scripts saw since the last call, ";" between them.
    std::string Events()
    {
        SGetScriptEnv()->DoString("probe = table.concat(events, ';'); events = {}");
        return Global("probe");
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
    // The object of the last user value the scripts saw, null when none.
    void* LastObject()
    {
        lua_State* L = SGetScriptEnv()->GetLuaState();
        lua_getglobal(L, "lastobj");
        void* box = lua_touserdata(L, -1);
        void* object = box != nullptr ? *static_cast<void**>(box) : nullptr;
        lua_pop(L, 1);
        return object;
    }

private:
    static constexpr const char* kEventLogger = R"(
events = {}
probe = ""
local function show(v)
  if type(v) == "userdata" then lastobj = v; return "obj" end
  return tostring(v)
end
local function logger(category)
  return setmetatable({}, { __index = function(_, name)
    return function(...)
      local parts = { category .. "." .. name }
      for i = 1, select("#", ...) do parts[#parts + 1] = show((select(i, ...))) end
      events[#events + 1] = table.concat(parts, " ")
    end
  end })
end
OnRepresentEvent = logger("OnRepresentEvent")
OnMapEvent = logger("OnMapEvent")
OnPlayerEvent = logger("OnPlayerEvent")
)";
};

} // namespace reptest
