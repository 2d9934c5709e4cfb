#include "app/client_wiring.h"
#include "pak/data_fault.h"
#include "app/application.h"
#include "app/settings.h"
#include "base/machine_info.h"
#include "tests/config/cfg_test_util.h"
#include "tests/support/test_support.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/global_data.h"
#include "core/logic_pools.h"
#include "player/player.h"
#include "player/player_set.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "map/map_geometry.h"
#include "luaapi/client_all.h"
#include "world/status/status.h"
#include "world/pet/creature.h"
#include "world/world_seams.h"
#include "base/zenkar.h"
#include "script/script_call.h"
#include "script/script_env.h"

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

// The product's start-up pieces are all set: the configuration start-up,
// the pools, the core's readers and string texts, and the Lua API's tables,
// script texts, filter, role-list return and message sound.
TEST(ClientWiring, EveryStartupPieceIsSet)
{
    SInstallClientWiring(SLaunchParams{});
    const SClientInterfaceHooks& iface = SGetClientInterfaceHooks();
    EXPECT_NE(iface.initLogicCfg, nullptr);
    EXPECT_NE(iface.createPlayerPool, nullptr);
    EXPECT_NE(iface.initGlobalData, nullptr);
    EXPECT_NE(iface.releaseLogicCfg, nullptr);
    const SClientCoreHooks& core = SGetClientCoreHooks();
    EXPECT_NE(core.initCfgList, nullptr);
    EXPECT_NE(core.releaseCfgList, nullptr);
    EXPECT_NE(core.stringResText, nullptr);
    const SLuaApiHost& host = SGetLuaApiHost();
    EXPECT_NE(host.getCfg, nullptr);
    EXPECT_NE(host.toolText, nullptr);
    EXPECT_NE(host.filterText, nullptr);
    EXPECT_NE(host.exc2RoleList, nullptr);
    EXPECT_NE(host.playMessageSound, nullptr);
    // Data faults reach the game log and standard error, and go with the
    // wiring.
    EXPECT_NE(SGetDataFaultSink(), nullptr);
    const SAppServices services = SDefaultAppServices();
    EXPECT_TRUE(services.loadUiBundle);
    EXPECT_TRUE(services.freeUiBundle);
    // The graphics stage runs the logic on its own thread when the machine
    // has more than one processor.
    ASSERT_TRUE(services.multiProcessor);
    SCpuInfo cpu{};
    ASSERT_NE(SGetCpuInfo(&cpu), 0);
    EXPECT_EQ(services.multiProcessor(), cpu.m_nCount > 1 ? 1 : 0);
}

TEST(ClientWiring, DataFaultSinkGoesWithTheWiring)
{
    SInstallClientWiring(SLaunchParams{});
    EXPECT_NE(SGetDataFaultSink(), nullptr);
    SRemoveClientWiring();
    EXPECT_EQ(SGetDataFaultSink(), nullptr);
}

// A script error (here an event function that raises, as the logic calls
// it) goes to the game log, where the UI's script errors are, without the
// launch password; the wiring takes its sink away again.
TEST(ClientWiring, ScriptErrorsReachTheGameLog)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    SInstallClientWiring(SLaunchParams{});
    {
        SWinApplication app{SAppServices{}};
        SLaunchParams launch;
        launch.password = "Secret99";
        app.SetLaunchParams(launch);
        SSetCurrentApp(&app);
        SSmtPtr<IScriptEnv> env(SCreateScriptEnv());
        ASSERT_NE(env.Get(), nullptr);
        ASSERT_TRUE(env->DoString("OnTestEvent = { Fire = function(pw) error('refused ' .. pw) end }"));
        {
            SScriptCall call(env.Get(), "OnTestEvent", "Fire");
            env->PushString("Secret99");
            EXPECT_FALSE(call.Call());
        }
        SRemoveClientWiring();
        {
            SScriptCall call(env.Get(), "OnTestEvent", "Fire");
            env->PushString("after the wiring");
            EXPECT_FALSE(call.Call());
        }
        SSetCurrentApp(nullptr);
    }
    const std::string log = zktest::ReadFile(dir / "vmc_game.log");
    EXPECT_NE(log.find("[Client] Error:\n[string \"OnTestEvent = { Fire = function(pw) error('...\"]:1: "
                       "refused ***\nStackTrace:\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Secret99"), std::string::npos) << log;
    EXPECT_EQ(log.find("after the wiring"), std::string::npos) << log;
}

// The item pool is sized from the start mode the settings reader stored:
// mode 3, which no command line gives, keeps ten items. The normal mode
// comes last, so the tests after this one see it stored.
TEST(ClientWiring, ItemPoolSizeFollowsTheStoredStartMode)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    SInstallClientWiring(SLaunchParams{});
    const SClientInterfaceHooks& iface = SGetClientInterfaceHooks();
    const struct {
        int32_t startMode;
        int32_t items;
    } cases[] = {{3, 10}, {2, 1161}, {0, 1161}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startMode);
        SStartupSettings settings;
        ASSERT_TRUE(SReadStartupSettings(&settings, nullptr, c.startMode));
        ASSERT_TRUE(iface.initGlobalData());
        EXPECT_EQ(g_Items.GetCapacity(), c.items);
        SFreeLogicPools(nullptr, &iface.poolHooks);
    }
}

// On the sample tables the core's text lookup answers, so time spans get
// their unit words, and the Lua API sees the tables by name.
TEST(ClientWiring, SampleTablesReachTheCoreAndTheScripts)
{
    SInstallClientWiring(SLaunchParams{});
    zktest::GameFolder game(true);
    ASSERT_TRUE(SGetClientInterfaceHooks().initLogicCfg());
    ASSERT_TRUE(SGetClientCoreHooks().initCfgList());
    EXPECT_STREQ(STimeIntrvalToStr(90), "1 minutes30 seconds");
    EXPECT_STREQ(STimeIntrvalToStr(2 * 86400 + 5), "2 days");
    EXPECT_NE(SGetLuaApiHost().getCfg("MultiVal"), nullptr);
    EXPECT_EQ(SGetLuaApiHost().getCfg("NoSuchTable"), nullptr);
    char text[] = "a badword here";
    EXPECT_EQ(SGetLuaApiHost().filterText(text, '*'), 0);
    EXPECT_STREQ(text, "a ******* here");
    char watched[] = "watchme";
    EXPECT_EQ(SGetLuaApiHost().filterText(watched, '*'), 1);
    SGetClientCoreHooks().releaseCfgList();
    SGetClientInterfaceHooks().releaseLogicCfg();
    EXPECT_STREQ(STimeIntrvalToStr(90), "130");
}

// The player set is part of the build: its module factory is set, and the
// player pool is created for its player records.
TEST(ClientWiring, PlayerSetAndItsPool)
{
    SInstallClientWiring(SLaunchParams{});
    const SClientModuleFactory make = SGetClientModuleFactories().make[static_cast<int>(EClientModule::PlayerSet)];
    ASSERT_NE(make, nullptr);
    EXPECT_NE(dynamic_cast<SPlayerSet*>(make().get()), nullptr);
    EXPECT_NE(SGetClientCoreHooks().serverTime, nullptr);

    ASSERT_TRUE(SCreatePlayerPool());
    EXPECT_EQ(gPlayers.GetCapacity(), 1);
    SPlayer* player = gPlayers.New<SPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(gPlayers.IndexOf(player), 0);
    EXPECT_EQ(player->Id, 0u);
    gPlayers.Free();
}

// The map module claims the cell pool for its cells and its geometry cache
// is made with the pools and freed with them.
TEST(ClientWiring, MapCellsAndGeometryCacheComeWithThePools)
{
    SInstallClientWiring(SLaunchParams{});
    const SClientInterfaceHooks& iface = SGetClientInterfaceHooks();
    EXPECT_EQ(iface.poolHooks.freeGeometryCache, &SFreeGeometryCache);
    ASSERT_TRUE(iface.initGlobalData());
    SMapCell* cell = SMapCell::Create();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Column, -1);
    SMapCell::Destroy(cell);
    EXPECT_EQ(g_MapCells.GetCapacity(), 2592);
    SFreeLogicPools(nullptr, &iface.poolHooks);
    EXPECT_EQ(SMapCell::Create(), nullptr);
}

// The map pool holds map records: two free maps after the pools are made.
TEST(ClientWiring, MapPoolHoldsMaps)
{
    SInstallClientWiring(SLaunchParams{});
    const SClientInterfaceHooks& iface = SGetClientInterfaceHooks();
    ASSERT_TRUE(iface.initGlobalData());
    EXPECT_EQ(gMaps.GetCapacity(), 2);
    SMap* map = gMaps.New<SMap>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->MapId, 0);
    EXPECT_TRUE(SIsMapIndexValid(0));
    EXPECT_EQ(SGetMapInSlot(0), nullptr);
    SFreeLogicPools(nullptr, &iface.poolHooks);
    EXPECT_FALSE(SIsMapIndexValid(0));
}

// The status module is part of the build, and the pools' set-up makes the
// status-record pool for its records and starts the local ids afresh.
TEST(ClientWiring, StatusModuleAndItsPool)
{
    SInstallClientWiring(SLaunchParams{});
    const SClientModuleFactory make = SGetClientModuleFactories().make[static_cast<int>(EClientModule::StatusMgr)];
    ASSERT_NE(make, nullptr);
    EXPECT_NE(dynamic_cast<SStatusMgr*>(make().get()), nullptr);
    const SClientInterfaceHooks& iface = SGetClientInterfaceHooks();
    SSetStatusSerialCounter(5);
    ASSERT_TRUE(iface.initGlobalData());
    EXPECT_EQ(g_StatusPool.GetCapacity(), kStatusPoolSize);
    EXPECT_EQ(SNextLocalStatusId(), kFirstLocalStatusId);
    SStatus* status = g_StatusPool.New<SStatus>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->id, 0);
    SFreeLogicPools(nullptr, &iface.poolHooks);
    EXPECT_FALSE(g_StatusPool.IsCreated());
}

// The pet module is part of the build, and the pools' set-up makes the pet
// pool and starts the pets' local ids afresh.
TEST(ClientWiring, PetModuleAndItsPool)
{
    SInstallClientWiring(SLaunchParams{});
    const SClientModuleFactory make = SGetClientModuleFactories().make[static_cast<int>(EClientModule::CreatureMgr)];
    ASSERT_NE(make, nullptr);
    EXPECT_NE(dynamic_cast<SCreatureMgr*>(make().get()), nullptr);
    const SClientInterfaceHooks& iface = SGetClientInterfaceHooks();
    SSetCreatureSerialCounter(5);
    ASSERT_TRUE(iface.initGlobalData());
    EXPECT_EQ(g_CreaturePool.GetCapacity(), kCreaturePoolSize);
    EXPECT_EQ(SNextLocalCreatureId(), kFirstLocalCreatureId);
    SFreeLogicPools(nullptr, &iface.poolHooks);
    EXPECT_FALSE(g_CreaturePool.IsCreated());
}

// The world objects answer the maps, the player, its features and the
// player control: each module's world is the NPC side, not its own "none",
// and the map entry still reaches the quest guide.
TEST(ClientWiring, WorldObjectsAnswerTheOlderModules)
{
    SInstallClientWiring(SLaunchParams{});
    EXPECT_NE(dynamic_cast<SWorldCellObjects*>(&SGetMapCellObjects()), nullptr);
    EXPECT_NE(dynamic_cast<SWorldMapNpcs*>(&SGetMapNpcs()), nullptr);
    EXPECT_NE(dynamic_cast<SWorldMapSetNpcs*>(SGetMapSetWorld()), nullptr);
    EXPECT_NE(dynamic_cast<SWorldMapEnter*>(SGetMapEnterWorld()), nullptr);
    EXPECT_NE(dynamic_cast<SWorldPlayerNpcs*>(SGetPlayerWorld()), nullptr);
    EXPECT_NE(dynamic_cast<SWorldFeatureNpcs*>(&SPlayerFeatureWorld()), nullptr);
    EXPECT_NE(dynamic_cast<SWorldCtrlNpcs*>(&SGetPlayerCtrlWorld()), nullptr);
}
