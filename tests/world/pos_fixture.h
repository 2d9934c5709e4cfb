#pragma once
// The position and service tests' world: a client core whose scripts log
// the world's events, a connection that records what the client sends, the
// test clock, the math tables, maps of every type with cells over the fake
// geometry library, the local player, the NPC pool with an NPC set, tables
// in the client's reader block, and the map's view of NPCs answered from
// the pool's records themselves.
//
// Tests on world objects of the pool skip while the pool and the world
// object's basics are not there (Ready()).

#include <cstdint>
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
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/logic_pools.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "map/map_geometry.h"
#include "map/map_world.h"
#include "player/player.h"
#include "player/player_set.h"
#include "sys/clock.h"
#include "tests/config/table_fixture.h"
#include "tests/map/map_object_fixture.h"
#include "tests/map/map_test_util.h"
#include "tests/platform/geometry_fake.h"
#include "tests/support/fakes/call_log.h"
#include "tests/support/fakes/recording_connection.h"
#include "tests/support/lua_event_log.h"
#include "tests/support/test_support.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace postest {

inline constexpr uint32_t kStart = 100000;

inline const std::string kEventLogger =
    zktest::LuaEventLoggerScript({"OnPlayerEvent", "OnRepresentEvent", "OnMapEvent"});

// "npc<id>" for a world object handed to the scripts.
inline int NpcToString(lua_State* L)
{
    auto* npc = static_cast<SNpc*>(tolua_tousertype(L, 1, nullptr));
    lua_pushstring(L, npc != nullptr ? ("npc" + std::to_string(npc->m_nId)).c_str() : "npc?");
    return 1;
}

// The map's view of NPCs, read from and written to the pool's records.
class PoolSeams final : public SNoMapCellObjects, public IMapNpcs {
public:
    PoolSeams()
    {
        SSetMapCellObjects(this);
        SSetMapNpcs(this);
    }
    ~PoolSeams()
    {
        SSetMapCellObjects(nullptr);
        SSetMapNpcs(nullptr);
    }
    PoolSeams(const PoolSeams&) = delete;
    PoolSeams& operator=(const PoolSeams&) = delete;

    bool IsNpcValid(int32_t npc) override { return SGetNpc(npc) != nullptr; }
    int32_t GetKind(int32_t npc) override { return Npc(npc).m_nKind; }
    int32_t GetPlacementState(int32_t) override { return 0; }
    int32_t GetMapSlot(int32_t npc) override { return Npc(npc).m_nMapIndex; }
    void SetMapSlot(int32_t npc, int32_t slot) override { Npc(npc).m_nMapIndex = slot; }
    int32_t GetCellIndex(int32_t npc) override { return Npc(npc).m_nCellIndex; }
    void SetCellIndex(int32_t npc, int32_t cell) override { Npc(npc).m_nCellIndex = cell; }
    int32_t GetTemplateId(int32_t npc) override { return Npc(npc).m_nTemplateId; }
    void SetPositionRaw(int32_t npc, const SPoint3& pos, bool, bool) override { Npc(npc).SetPositionRaw(pos, 0, 0); }
    void RegisterObstacle(int32_t npc) override { Npc(npc).RegisterObstacle(); }
    void UnregisterObstacle(int32_t npc) override { Npc(npc).UnregisterObstacle(); }
    void SetGeometryInfo(int32_t, int32_t, int32_t) override {}
    void OnEnterMap(int32_t npc) override { Npc(npc).OnEnterMap(); }
    void LeaveMap(int32_t npc) override { Npc(npc).LeaveMap(); }
    bool IsDead(int32_t npc) override { return Npc(npc).IsDead(); }
    void PlayDeathEffect(int32_t) override {}
    const SGeoAgent* GetCollisionRecord(int32_t npc) override { return &Npc(npc).m_obstacle.agent; }
    int32_t GetBarrierMask(int32_t npc) override { return Npc(npc).GetBarrierMask(); }
    int32_t CreateNpcInMap(int32_t, int32_t, const SPoint3&, int32_t) override { return -1; }
    bool FitSpawnPos(int32_t, int32_t, const SPoint3&, const SPoint3&, SPoint3*) override { return false; }
    bool GetTemplateFacts(int32_t, SNpcTemplateFacts*) override { return false; }
    void SetHeading(int32_t, int32_t) override {}
    bool IsInSkillAction(int32_t) override { return false; }
    void SetSkillDirection(int32_t) override {}
    void SetDirectionNotify(int32_t) override {}
    void ApplyTargetDirection(int32_t) override {}
    void SetSpawnHome(int32_t, const SPoint3&) override {}
    int32_t GetAttrWord(int32_t npc, int32_t word) override { return Npc(npc).m_nSync[word]; }
    void SetAttrWord(int32_t npc, int32_t word, int32_t value) override { Npc(npc).m_nSync[word] = value; }
    void SetCamp(int32_t, int32_t) override {}
    void SetSpawnName(int32_t, const char*) override {}
    void SetHideReason(int32_t, int32_t, bool, int32_t) override {}
    bool IsBodyVisible(int32_t) override { return false; }

private:
    static SNpc& Npc(int32_t index) { return *SGetNpcRecord(index); }
};

// Tables put in slots of the client's reader block for the test's scope.
class ScopedTables {
public:
    ScopedTables() = default;
    ~ScopedTables()
    {
        for (auto it = m_before.rbegin(); it != m_before.rend(); ++it)
            SGetClientCfgList().m_fixed[it->first] = it->second;
        for (ILogicCfgReader* r : m_readers)
            r->Release();
    }
    ScopedTables(const ScopedTables&) = delete;
    ScopedTables& operator=(const ScopedTables&) = delete;

    bool Install(int32_t slot, cfgtest::TablePtr table)
    {
        if (table == nullptr)
            return false;
        auto* reader = new maptest::FixedReader(table.get());
        ILogicCfgReader*& at = SGetClientCfgList().m_fixed[slot];
        m_before.emplace_back(slot, at);
        at = reader;
        m_readers.push_back(reader);
        m_tables.push_back(std::move(table));
        return true;
    }
    // Rows by column number.
    bool Rows(int32_t slot, STabConfigCreator& creator, const std::vector<cfgtest::Row>& rows)
    {
        return Install(slot, cfgtest::ParseRows(creator, rows));
    }
    // Rows by column name; the columns `without` are missing from the file.
    bool Named(int32_t slot, STabConfigCreator& creator, const std::vector<mapobj::Named>& rows,
               const std::set<std::string>& without)
    {
        return Install(slot, cfgtest::ParseTab(creator, mapobj::TabText(creator, rows, without)));
    }

private:
    std::vector<cfgtest::TablePtr> m_tables;
    std::vector<ILogicCfgReader*> m_readers;
    std::vector<std::pair<int32_t, ILogicCfgReader*>> m_before;
};

inline constexpr int32_t kTemplateSlot = SCfgSlotOf(kNpcTemplateName);
inline constexpr int32_t kFigureSlot = SCfgSlotOf(kNpcFigureName);
inline constexpr int32_t kPkSlot = SCfgSlotOf(kNpcPKRelationName);

// Maps of the test world (id = place + 1), 16,000 units square (4 x 4
// cells), by map type: 1 outside (5), 2 activity (2), 3 battle (3), 4 city
// (0), 5 instance (1), 6 type 4; 7 is an outside map whose flags refuse
// dynamic obstacles.
inline constexpr int32_t kMapNoObstacles = 7;
inline std::vector<maptest::MapRow> PosMapRows()
{
    const char* types[] = {"5", "2", "3", "0", "1", "4", "5"};
    std::vector<maptest::MapRow> rows(std::size(types));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].extra[kMapTplType] = types[i];
    rows[kMapNoObstacles - 1].flags = "8192";
    return rows;
}

class PosWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetTestClock(kStart, 1700000000);
        zktest::WriteFile(m_dir / "scripts/s2crpc.lua", kEventLogger);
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
        m_mapTemplate = std::make_unique<maptest::ScopedMapTemplate>(PosMapRows());

        SClientModuleFactories factories;
        ASSERT_EQ(1, SNewClientCore(&factories));
        core = SGetClientCore();
        lua_State* L = core->GetScriptEnv()->GetLuaState();
        tolua_open(L);
        tolua_usertype(L, "SNpc");
        luaL_getmetatable(L, "SNpc");
        lua_pushcfunction(L, NpcToString);
        lua_setfield(L, -2, "__tostring");
        lua_pop(L, 1);
        ASSERT_EQ(1, core->Init());
        SSetServerConnection(&connection);

        poolReady = SInitNpcPool();
        npcs = std::make_unique<SNpcSet>();
        Lua("events = {}");
    }
    void TearDown() override
    {
        npcs.reset();
        if (poolReady)
            SReleaseNpcPool();
        for (SMap* m : m_maps)
            SMap::Release(m);
        if (SGetClientCore() != nullptr) {
            SSetServerConnection(nullptr);
            SGetClientCore()->EndGame();
            SDeleteClientCore();
        }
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

    // Map `mapId` loaded in map pool slot `slot` (0 or 1).
    SMap* LoadMap(int32_t mapId, int32_t slot = 0)
    {
        while (m_made.size() <= static_cast<size_t>(slot))
            m_made.push_back(gMaps.New<SMap>());
        SMap* m = m_made[static_cast<size_t>(slot)];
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
        SPlayer* me = SGetMe() != nullptr ? SGetMe() : gPlayers.New<SPlayer>();
        EXPECT_NE(me, nullptr);
        if (me != nullptr)
            me->Id = 77;
        return me;
    }
    lua_State* L() { return core->GetScriptEnv()->GetLuaState(); }
    bool Lua(const std::string& text) { return core->GetScriptEnv()->DoString(text.c_str()); }
    std::vector<std::string> Events() { return zktest::LuaEventsRaised(L()); }

    // Tests on world objects of the pool need the pool, the world object's
    // preparation for a slot, its own-avatar test and its models' permits;
    // they skip while any of these is missing.
    bool Ready() const { return poolReady && ObjectsBuilt(); }
    static bool ObjectsBuilt()
    {
        auto probe = std::make_unique<SNpc>();
        probe->Init(SGetOwnPlayerSlot(), 2);
        probe->m_represent.SetHideReason(2, 0, 0);
        return probe->m_nId == 2 && probe->IsOwnAvatar() && probe->m_represent.m_nVisible[2] == 0;
    }

    // A world object of the pool with a server id, in view of the set.
    SNpc* Make(uint32_t id, int32_t kind = kNpcKindPlain)
    {
        uint32_t serial = 0;
        const int32_t index = npcs->AllocSlot(0, &serial);
        SNpc* npc = SGetNpcRecord(index);
        EXPECT_NE(npc, nullptr);
        if (npc == nullptr)
            return nullptr;
        npc->Init(index, id);
        npc->m_nIndex = index;
        npc->m_nId = id;
        npc->m_nKind = kind;
        npcs->m_ids[id] = index;
        return npc;
    }
    // Puts an object into a map's cell grid at a position.
    bool Place(SNpc* npc, SMap* map, const SPoint3& pos)
    {
        const int32_t cell = map->GetCellIndex(pos);
        npc->m_nMapIndex = map->SlotIndex;
        if (!map->LinkNpcToCell(npc->m_nIndex, cell))
            return false;
        npc->SetPositionRaw(pos, 0, 0);
        return true;
    }

    // The frames sent, as lower-case hex.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const std::string& f : connection.frames)
            out.push_back(zktest::ToHex(f));
        return out;
    }

    zktest::CallLog geoLog;
    zktest::FakeGeometryLibrary geometry{geoLog};
    PoolSeams seams;
    ScopedTables tables;
    zktest::RecordingConnection connection;
    SClientCore* core = nullptr;
    std::unique_ptr<SNpcSet> npcs;
    bool poolReady = false;

private:
    zktest::TempDir m_dir;
    std::unique_ptr<zktest::ScopedCwd> m_cwd;
    std::unique_ptr<maptest::ScopedMapTemplate> m_mapTemplate;
    std::vector<SMap*> m_maps;
    std::vector<SMap*> m_made;
    bool m_builtMath = false;
};

// The Python decoder's reading of client messages given as hex, one line
// each (the test peers' codec).
inline std::vector<std::string> DecodeClient(const std::vector<std::string>& hex)
{
    std::string input;
    for (const std::string& h : hex)
        input += h + "\n";
    const zktest::CommandResult r = zktest::RunTool("npc_codec.py", {"decode"}, input);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return zktest::Lines(r.out);
}

} // namespace postest
