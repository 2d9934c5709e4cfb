#pragma once
// The auto-run over a world, a map and a script state the test arranges:
// the recording world of the player control grown by what the auto-run asks
// (NPCs by template, ground objects, rides, leagues, the arrow), map 1 with
// a route geometry whose paths the test lays, a recording graphics object
// for the destination marker, a recording server connection for the named
// requests, and Lua tables that log every event and the script calls the
// legs make.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/client_modules.h"
#include "map/map.h"
#include "map/map_set.h"
#include "script/script_env.h"
#include "sys/clock.h"
#include "tests/logic/control/ctrl_world_fake.h"
#include "tests/logic/control/route_geometry_fake.h"
#include "tests/logic/control/route_tables_fixture.h"
#include "tests/platform/geometry_fake.h"
#include "tests/logic/player/player_feature_util.h"
#include "tests/support/fakes/recording_graphic.h"

namespace autoruntest {

using zktest::CallLog;

// The world of the auto-run: everything it asks beyond the shared fake.
class AutorunWorld : public ctrltest::FakeCtrlWorld {
public:
    explicit AutorunWorld(CallLog& log) : FakeCtrlWorld(log) {}

    int32_t GetPosBlockState() override { return blockState; }
    bool IsNpcDead(int32_t npc) override { return npc == avatar ? !alive : false; }
    uint32_t NpcServerId(int32_t npc) override
    {
        for (const auto& [id, index] : npcsById)
            if (index == npc)
                return id;
        return 0;
    }
    bool IsActionBusy() override { return busy; }
    void SetTargetDirection(int32_t heading) override { log.Add("SetTargetDirection", heading); }
    void ApplyTargetDirection() override { log.Add("ApplyTargetDirection"); }
    void ClientAddBodyEF(int32_t effect, int32_t flag) override { log.Add("ClientAddBodyEF", effect, flag); }
    bool CanCastSkill(uint32_t skill) override { return castable.count(skill) != 0; }
    bool FindNearestObj(uint32_t mask, SCtrlGroundObj* out) override
    {
        log.Add("FindNearestObj", mask);
        if (!nearestObj)
            return false;
        *out = *nearestObj;
        return true;
    }
    bool FindObjByID(uint32_t id, SCtrlGroundObj* out) override
    {
        auto it = objs.find(id);
        if (it == objs.end())
            return false;
        *out = it->second;
        return true;
    }
    void ReqPick(uint32_t id) override { log.Add("ReqPick", id); }
    bool StartPickup(int32_t objIndex) override
    {
        log.Add("StartPickup", objIndex);
        return pickupBegins;
    }

    int32_t FindNpcByTemplateId(int32_t templateId) override
    {
        auto it = npcsByTemplate.find(templateId);
        return it == npcsByTemplate.end() ? -1 : it->second;
    }
    bool PredictPosition(SPoint3* out) override
    {
        if (!predicted)
            return false;
        *out = *predicted;
        return true;
    }
    bool AnyProcTaskFlag4() override { return taskFlag4; }
    bool HasRideAbove(int32_t value) override { return rideValue > value; }
    void CastSkill12() override { log.Add("CastSkill12"); }
    void TurnBodyEffect6(int32_t heading) override { log.Add("TurnBodyEffect6", heading); }
    bool HasLeague() override { return league; }
    void ReqTwinPray(uint32_t roleId) override { log.Add("ReqTwinPray", roleId); }
    int32_t ReqDialogNpcIndex(int32_t npc) override
    {
        log.Add("ReqDialogNpcIndex", npc);
        return dialogResult;
    }

    int32_t blockState = 1;
    bool busy = false;
    bool pickupBegins = true;  // the avatar's pick-up action can begin
    std::set<uint32_t> castable;
    std::optional<SCtrlGroundObj> nearestObj;
    std::map<uint32_t, SCtrlGroundObj> objs;
    std::map<int32_t, int32_t> npcsByTemplate;  // template id -> NPC index
    std::optional<SPoint3> predicted;
    bool taskFlag4 = false;
    int32_t rideValue = 0;
    bool league = false;
    int32_t dialogResult = 1;
};

// The graphics object of the marker: its removal is recorded.
class MarkerGraphic : public zktest::RecordingGraphic {
public:
    using RecordingGraphic::RecordingGraphic;
    void UnregisterPick(int32_t handle) override { log.Add("UnregisterPick", handle); }
    int32_t DestroyObject(int32_t handle) override
    {
        log.Add("DestroyObject", handle);
        return destroyResult;
    }
    int32_t destroyResult = 1;

protected:
    ~MarkerGraphic() override = default;
};

// Every event of OnPlayerEvent is logged as "Name arg arg ..."; the texts
// the legs run call these stand-ins of the bound objects.
inline constexpr const char* kAutorunScripts = R"(
events = {}
OnPlayerEvent = setmetatable({}, { __index = function(_, name)
  return function(...)
    local parts = { name }
    for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    events[#events + 1] = table.concat(parts, " ")
  end
end })
Me = { ReqTrans = function(self, id) events[#events + 1] = "Me:ReqTrans " .. id end }
PlayerCtrl = {
  DialogNpcByTmplteId = function(self, id) events[#events + 1] = "PlayerCtrl:DialogNpcByTmplteId " .. id end,
}
)";

// The avatar stands on map 1 (maps 1 to 5 of types 0, 1, 0, 4, 0) at
// kStart; map 1 has an exit to map 5 at kExit.
class AutorunTest : public ::testing::Test {
protected:
    static constexpr uint32_t kNow = 100000;
    static constexpr int32_t kMap = 1;
    static constexpr int32_t kExitMap = 5;
    static constexpr SPoint3 kStart{1000, 1000, 0};
    static constexpr SPoint3 kExit{500, 600, 0};

    AutorunTest()
    {
        plat::SetTestClock(kNow, 1700000000);
        SResetGeometryCache();
        graphic->geometry = &lib;
        SClientInterfaceHooks hooks;
        hooks.moduleFactories = &m_noModules;
        SSetClientInterfaceHooks(hooks);
        m_iface = new SClientInterface();
        EXPECT_EQ(1, m_iface->Init(graphic.Get()));
        if (IScriptEnv* env = SGetScriptEnv()) {
            env->SetGlobalModiMode(true);
            EXPECT_TRUE(env->DoString(kAutorunScripts));
        }
        requests.Install();

        UseTables(0);
        mapSet.BuildExits();
        map.MapId = kMap;
        EXPECT_TRUE(map.Geometry.Init(kMap));
        map.Geometry.AddRef();
        world.walker.map = &map;
        world.walker.isPlayer = 1;
        world.npcPos[0] = kStart;
        ctrl.Init();
        log.Clear();
    }
    ~AutorunTest() override
    {
        map.Geometry.Release();
        map.MapId = 0;
        tables.reset();
        m_iface->Shutdown();
        m_iface->Release();
        SSetClientInterfaceHooks({});
        SFreeGeometryCache();
        plat::ClearTestClock();
    }

    // Map 1 of the type with its exit to map 5 as trap row 1 and further
    // trap rows.
    void UseTables(int32_t map1Type, const std::vector<ctrltest::Trap>& moreTraps = {})
    {
        maplinks::MapTables t = ctrltest::SceneMaps({map1Type, 1, 0, 4, 0});
        std::vector<ctrltest::Trap> traps{{kExit, kExitMap, 1}};
        traps.insert(traps.end(), moreTraps.begin(), moreTraps.end());
        t.traps[kMap] = ctrltest::TrapRows(traps);
        tables.reset();
        tables = std::make_unique<maplinks::ScopedMapTables>(t);
        EXPECT_TRUE(tables->Loaded());
    }
    void Advance(uint32_t ms) { plat::SetTestClock(plat::TickCount() + ms, 1700000000); }
    void MoveAvatar(const SPoint3& p) { world.npcPos[0] = p; }
    // An NPC in view: pool index, server id, template, kind and place.
    void AddNpc(int32_t index, uint32_t serverId, int32_t templateId, int32_t kind, const SPoint3& pos)
    {
        world.npcPos[index] = pos;
        world.npcsById[serverId] = index;
        world.npcsByTemplate[templateId] = index;
        world.npcKinds[index] = kind;
    }

    std::vector<std::string> Events()
    {
        std::vector<std::string> out;
        IScriptEnv* env = SGetScriptEnv();
        if (env == nullptr)
            return out;
        lua_State* L = env->GetLuaState();
        lua_getglobal(L, "events");
        const int n = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            out.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }
    size_t EventCount(const std::string& name)
    {
        size_t n = 0;
        for (const std::string& e : Events())
            n += e == name || e.rfind(name + " ", 0) == 0 ? 1 : 0;
        return n;
    }
    void ClearEvents()
    {
        if (IScriptEnv* env = SGetScriptEnv())
            env->DoString("events = {}");
    }

    // The interface builds the math tables the headings need.
    CallLog log;
    ctrltest::RouteGeometryLibrary lib{log};
    SSmtPtr<MarkerGraphic> graphic{new MarkerGraphic(log)};
    playertest::RequestLog requests;
    AutorunWorld world{log};
    ctrltest::ScopedCtrlWorld installed{&world};
    std::unique_ptr<maplinks::ScopedMapTables> tables;
    SMapSet mapSet;
    SMap map;
    SClientPlayerCtrMgr ctrl;

private:
    SClientModuleFactories m_noModules;
    SClientInterface* m_iface = nullptr;
};

} // namespace autoruntest
