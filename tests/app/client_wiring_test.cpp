#include "app/client_wiring.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "luaapi/client_all.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

// The wiring gives the core the Lua API package: a state opened through the
// core's hook sees the package's globals and constant tables.
TEST(ClientWiring, CoreOpensTheLuaApiPackage)
{
    SLaunchParams params;
    params.startMode = kStartTiny;
    SInstallClientWiring(params);

    const SClientCoreHooks& hooks = SGetClientCoreHooks();
    ASSERT_NE(hooks.openLuaApi, nullptr);
    EXPECT_NE(hooks.findUiBundledScript, nullptr);
    EXPECT_NE(SGetClientInterfaceHooks().freeStartupBundles, nullptr);

    lua_State* L = luaL_newstate();
    ASSERT_EQ(hooks.openLuaApi(L), 1);
    lua_getglobal(L, "SLogicRand");
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_getglobal(L, "Playerdef");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_close(L);

    ASSERT_NE(SGetLuaApiHost().isTiny, nullptr);
    EXPECT_EQ(SGetLuaApiHost().isTiny(), 1);
    ASSERT_NE(SGetLuaApiHost().scriptEnv, nullptr);
}
