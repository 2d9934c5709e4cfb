#pragma once
// The world objects' test world: a client core with its script environment
// (the scripts log every event of the world's event tables, see Events()),
// the recording graphics library as the logic's graphics device, the map,
// cell and player pools with maps loaded from a template table, the NPC pool
// and an NPC set, and tables installed in the client's reader block for the
// test's scope (given by column name; columns left out of a table read as
// missing). The test clock starts at kStart.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "tolua++.h"

#include "base/fixed_math.h"
#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/npc_tables.h"
#include "config/player_tables.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/logic_pools.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "map/map_geometry.h"
#include "player/player.h"
#include "player/player_set.h"
#include "sys/clock.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/map/map_object_fixture.h"
#include "tests/logic/map/map_test_util.h"
#include "tests/platform/geometry_fake.h"
#include "tests/support/fakes/call_log.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tests/support/lua_event_log.h"
#include "tests/support/test_support.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace worldtest {

using Named = mapobj::Named;
using zktest::CallLog;

inline constexpr uint32_t kStart = 100000;

// The event tables whose calls the scripts log as "Table.Name arg ...".
// A world object passed to an event shows as "npc<id>".
inline const std::string kWorldEventLogger = zktest::LuaEventLoggerScript(
    {"OnPlayerEvent", "OnRepresentEvent", "OnTargetNpcEvent", "OnTeamEvent", "OnNpcEvent", "OnMapEvent",
     "OnCombatEvent", "OnTaskEvent", "OnCoreEvent", "OnLoginEvent"});

// "npc<id>" for a world object handed to the scripts.
inline int NpcToString(lua_State* L)
{
    auto* npc = static_cast<SNpc*>(tolua_tousertype(L, 1, nullptr));
    lua_pushstring(L, npc != nullptr ? ("npc" + std::to_string(npc->m_nId)).c_str() : "npc?");
    return 1;
}

// Tables installed in slots of the client's reader block; each slot gets
// back what it held before when the scope ends.
class ScopedTables {
public:
    ScopedTables() = default;
    ~ScopedTables() { Clear(); }
    ScopedTables(const ScopedTables&) = delete;
    ScopedTables& operator=(const ScopedTables&) = delete;

    // Puts a loaded table (its reference is taken over) in a fixed slot.
    bool Install(int32_t slot, ILogicCfg* table)
    {
        if (table == nullptr || slot < 0 || slot >= kCfgReaderCount)
            return false;
        m_tables.emplace_back(table);
        auto* reader = new maptest::FixedReader(table);
        ILogicCfgReader*& at = SGetClientCfgList().m_fixed[slot];
        m_before.push_back({slot, at});
        m_readers.push_back(reader);
        at = reader;
        return true;
    }
    // A tab table of the declaration's columns but `without`, with rows
    // given by column name.
    bool InstallTab(int32_t slot, STabConfigCreator& creator, const std::vector<Named>& rows,
                    const std::set<std::string>& without = {})
    {
        cfgtest::TablePtr table = cfgtest::ParseTab(creator, mapobj::TabText(creator, rows, without));
        return table != nullptr && Install(slot, table.release());
    }
    void Clear()
    {
        for (auto it = m_before.rbegin(); it != m_before.rend(); ++it)
            SGetClientCfgList().m_fixed[it->first] = it->second;
        m_before.clear();
        for (ILogicCfgReader* r : m_readers)
            r->Release();
        m_readers.clear();
        m_tables.clear();
    }

private:
    std::vector<cfgtest::TablePtr> m_tables;
    std::vector<ILogicCfgReader*> m_readers;
    std::vector<std::pair<int32_t, ILogicCfgReader*>> m_before;
};

// Map templates of the test world: id = place + 1.
//   1: type 5 (outside), 2: type 2 (activity), 3: type 3 (battle),
//   4: type 0 (city), 7: type 5 (its id changes the ground snap flags).
inline std::vector<maptest::MapRow> DefaultMapRows()
{
    std::vector<maptest::MapRow> rows(7);
    const char* types[7] = {"5", "2", "3", "0", "5", "5", "5"};
    for (int i = 0; i < 7; ++i)
        rows[i].extra[kMapTplType] = types[i];
    return rows;
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetTestClock(kStart, 1700000000);
        zktest::WriteFile(m_dir / "scripts/s2crpc.lua", kWorldEventLogger);
        zktest::WriteFile(m_dir / "scripts/player/preload_c.lua", "");
        zktest::WriteFile(m_dir / "scripts/npc/preload_c.lua", "");
        m_cwd = std::make_unique<zktest::ScopedCwd>(m_dir.path());
        if (!g_MathUtility.IsBuilt()) {
            g_MathUtility.Init();
            m_builtMath = true;
        }

        ASSERT_EQ(1, SCreatePlayerPoolOfPlayers(0));
        ASSERT_EQ(1, gMaps.Create<SMap>(2));
        ASSERT_EQ(1, SCreateMapCellPool(0));
        SResetGeometryCache();
        SSetGeometryLibrary(&geometry);
        m_mapTemplate = std::make_unique<maptest::ScopedMapTemplate>(MapRows());

        SClientModuleFactories factories;
        factories.make[static_cast<int>(EClientModule::PlayerSet)] = SMakePlayerSet;
        ASSERT_EQ(1, SNewClientCore(&factories));
        core = SGetClientCore();
        lua_State* L = core->GetScriptEnv()->GetLuaState();
        tolua_open(L);
        for (const char* type : {"SPlayerSet", "SPlayer", "SNpcSet", "SNpc", "SNpcRepresent", "SMap"})
            tolua_usertype(L, type);
        luaL_getmetatable(L, "SNpc");
        lua_pushcfunction(L, NpcToString);
        lua_setfield(L, -2, "__tostring");
        lua_pop(L, 1);
        ASSERT_EQ(1, core->Init());

        graphic = new zktest::RecordingGraphic(log);
        SSetLogicDevices(graphic, nullptr);

        poolReady = SInitNpcPool();
        npcs = std::make_unique<SNpcSet>();
        log.Clear();
        ClearEvents();
    }
    void TearDown() override
    {
        npcs.reset();
        if (poolReady)
            SReleaseNpcPool();
        for (SMap* m : m_maps)
            SMap::Release(m);
        m_maps.clear();
        if (SGetClientCore() != nullptr) {
            SGetClientCore()->EndGame();
            SDeleteClientCore();
        }
        SSetLogicDevices(nullptr, nullptr);
        if (graphic != nullptr)
            graphic->Release();
        tables.Clear();
        m_mapTemplate.reset();
        gPlayers.Free();
        gMaps.Free();
        g_MapCells.Free();
        SFreeGeometryCache();
        SSetGeometryLibrary(nullptr);
        if (m_builtMath)
            g_MathUtility.Release();
        plat::ClearTestClock();
        m_cwd.reset();
    }

    // The map templates; a test overrides this for other maps.
    virtual std::vector<maptest::MapRow> MapRows() const { return DefaultMapRows(); }

    // Map `mapId` loaded in map pool slot `slot` (0 or 1); null on failure.
    SMap* LoadMap(int32_t mapId, int32_t slot = 0)
    {
        while (m_made.size() <= static_cast<size_t>(slot))
            m_made.push_back(gMaps.New<SMap>());
        SMap* m = slot >= 0 ? m_made[static_cast<size_t>(slot)] : nullptr;
        if (m == nullptr || gMaps.IndexOf(m) != slot || !SMap::Init(slot, m, mapId, 0)) {
            ADD_FAILURE() << "map " << mapId << " not loaded";
            return nullptr;
        }
        m_maps.push_back(m);
        return m;
    }

    // The local player, id 77, in slot 0 of the player pool.
    SPlayer* MakeMe()
    {
        SPlayer* me = SGetMe();
        if (me == nullptr)
            me = gPlayers.New<SPlayer>();
        EXPECT_NE(me, nullptr);
        if (me != nullptr)
            me->Id = 77;
        return me;
    }

    // A free-standing world object (not in the pool) prepared for `index`
    // and `id`; the NPC pool's own records come from the NPC set.
    std::unique_ptr<SNpc> LooseNpc(int32_t index = 5, uint32_t id = 13)
    {
        auto npc = std::make_unique<SNpc>();
        npc->Init(index, id);
        return npc;
    }

    // The NPC tables: templates and figures by column name (`without`: the
    // file lacks those columns), settings as the text of "npccfg.ini".
    bool NpcTemplates(const std::vector<Named>& rows, const std::set<std::string>& without = {})
    {
        return tables.InstallTab(SCfgSlotOf(kNpcTemplateName), gNpcTemplateSetCreator, rows, without);
    }
    bool NpcFigures(const std::vector<Named>& rows, const std::set<std::string>& without = {})
    {
        return tables.InstallTab(SCfgSlotOf(kNpcFigureName), gNpcFigureSetCreator, rows, without);
    }
    bool NpcSettings(const std::string& ini)
    {
        return tables.Install(SCfgSlotOf(kNpcCfgName), cfgtest::ParseIni(gNpcCfgCreator, ini).release());
    }
    // The player settings ("playercfg.ini").
    bool PlayerSettings(const std::string& ini)
    {
        return tables.Install(SCfgSlotOf(kPlayerCfgName), cfgtest::ParseIni(gPlayerCfgCreator, ini).release());
    }

    // A record of the NPC pool prepared for `id`: the own avatar in the
    // reserved slot, or any other object in a general slot; null while the
    // pool is not there (tests then skip, see NeedPool).
    SNpc* PoolNpc(bool own, uint32_t id)
    {
        uint32_t serial = 0;
        const int32_t index = poolReady ? npcs->AllocSlot(own ? 1 : 0, &serial) : -1;
        SNpc* npc = SGetNpcRecord(index);
        if (npc != nullptr)
            npc->Init(index, id);
        return npc;
    }
    // Skips the calling test when the NPC pool could not be made.
#define ZK_NEED_NPC_POOL()                                       \
    do {                                                         \
        if (!poolReady)                                          \
            GTEST_SKIP() << "the NPC pool could not be made";    \
    } while (0)

    lua_State* L() { return core->GetScriptEnv()->GetLuaState(); }
    bool Lua(const std::string& text) { return core->GetScriptEnv()->DoString(text.c_str()); }
    // The events raised since the last ClearEvents, oldest first.
    std::vector<std::string> Events() { return zktest::LuaEventsRaised(L()); }
    void ClearEvents() { Lua("events = {}"); }
    // The graphics calls whose text starts with `prefix`, as "Name(arg,...)".
    std::vector<std::string> Calls(const std::string& prefix = "") const
    {
        std::vector<std::string> out;
        for (const std::string& c : log.Calls())
            if (c.compare(0, prefix.size(), prefix) == 0)
                out.push_back(c);
        return out;
    }

    CallLog log;
    CallLog geoLog;
    zktest::FakeGeometryLibrary geometry{geoLog};
    ScopedTables tables;
    SClientCore* core = nullptr;
    zktest::RecordingGraphic* graphic = nullptr;
    std::unique_ptr<SNpcSet> npcs;
    // The NPC pool could be made.
    bool poolReady = false;

private:
    zktest::TempDir m_dir;
    std::unique_ptr<zktest::ScopedCwd> m_cwd;
    std::unique_ptr<maptest::ScopedMapTemplate> m_mapTemplate;
    std::vector<SMap*> m_maps;
    std::vector<SMap*> m_made;
    bool m_builtMath = false;
};

} // namespace worldtest
