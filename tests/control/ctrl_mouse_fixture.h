/*
 * Sets up a test fixture for the player control's mouse and dialogue handling. MouseTest::SetUp
 * builds a fixed clock, a PickGraphic and route geometry library, the client interface, a Lua
 * script that records events, map 1's tables and geometry, and a MouseWorld with the avatar
 * placed. It then points the request connection at a fake and initialises the control last. The
 * graphic, the geometry library and the world all write to one CallLog. Tests lay picks with
 * LayPick or LayNpc, drive `ctrl`, then read Events(), Sent() and `log`. TearDown takes the pieces
 * down roughly in reverse order.
 */
#pragma once
// The player control's mouse and dialogue input over a scripted world: the
// graphics library answers picks by screen point, the world names units,
// relations and ground objects, the scripts record every OnPlayerEvent they
// receive, and the named requests are kept as text ("Name i5 sText").

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/rpc_msg.h"
#include "map/map.h"
#include "map/map_geometry.h"
#include "script/script_env.h"
#include "sys/clock.h"
#include "tests/control/ctrl_world_fake.h"
#include "tests/control/route_geometry_fake.h"
#include "tests/control/route_tables_fixture.h"
#include "tests/player/request_log.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tolua++.h"

namespace mousetest {

using zktest::CallLog;

// Picks answer by screen point what the test laid there; anything else is
// "nothing". Every pick is logged with its arguments.
class PickGraphic final : public zktest::RecordingGraphic {
public:
    using RecordingGraphic::RecordingGraphic;

    // Returns true even when nothing was laid at the point, so the control always gets a
    // successful pick whose contents may be empty.
    bool PickScene(const char* scene, int32_t mask, int32_t extraMask, int32_t x, int32_t y, int32_t flags,
                   int32_t ox, int32_t oy, int32_t oz, SScenePick* out) override
    {
        log.Add("PickScene", scene, mask, extraMask, x, y, flags, ox, oy, oz);
        // The lookup is by exact point: one pixel off gets the value-initialised, empty answer.
        auto it = picks.find({x, y});
        *out = it != picks.end() ? it->second : SScenePick{};
        return true;
    }

    std::map<std::pair<int32_t, int32_t>, SScenePick> picks;
};

// A ground object and the script object it stands for.
struct FakeObj {
    // The ground object's data, returned by FindNearestObj and FindObjByID.
    SCtrlGroundObj obj;
    // Only its address matters: GetObjObject hands it out as the script object.
    int token = 0;
};

// The control world with the units, relations, skills and ground objects
// the mouse half asks about. NPC 0 is the avatar.
class MouseWorld final : public ctrltest::FakeCtrlWorld {
public:
    using FakeCtrlWorld::FakeCtrlWorld;

    // What FindUnitByHandle reports for a scene handle registered by AddNpc.
    struct Unit {
        int32_t kind;
        int32_t npc;
    };

    // An NPC counts as in use only while npcPos holds a position for it.
    bool IsNpcInUse(int32_t npc) override { return npcPos.count(npc) != 0; }
    uint32_t NpcServerId(int32_t npc) override { return Find(serverIds, npc, 0u); }
    uint32_t NpcFlags(int32_t npc) override { return Find(npcFlags, npc, 0u); }
    uint32_t NpcStateFlags(int32_t npc) override { return Find(stateFlags, npc, 0u); }
    // A placed NPC defaults to map 1, which is kMapId; an unplaced one gets -1. Entries in mapIds
    // override both.
    int32_t NpcMapId(int32_t npc) override { return Find(mapIds, npc, npcPos.count(npc) != 0 ? 1 : -1); }
    // Squared distance in x and y only; z is ignored. For example, (1000,1000) and (1003,1004)
    // give 9 + 16 = 25. An unknown NPC gives INT64_MAX, which is farther than any range.
    int64_t GetDistSq(int32_t a, int32_t b) override
    {
        SPoint3 pa, pb;
        if (!GetNpcPos(a, &pa) || !GetNpcPos(b, &pb))
            return INT64_MAX;
        const int64_t dx = int64_t(pa.x) - pb.x, dy = int64_t(pa.y) - pb.y;
        return dx * dx + dy * dy;
    }
    // Depends only on the second NPC; unlisted NPCs get relation 1.
    int32_t GetRelation(int32_t, int32_t b) override { return Find(relations, b, 1); }
    uint32_t GetFunctionType(int32_t npc) override { return Find(functions, npc, 0u); }
    int32_t GetActionStateParam() override { return actionStateParam; }
    bool IsActionBusy() override { return actionBusy; }
    void SetTargetNpc(int32_t npc) override
    {
        log.Add("SetTargetNpc", npc);
        target = npc;
    }
    int32_t GetTargetNpc() override { return target; }
    bool FindUnitByHandle(uint32_t handle, int32_t* kind, int32_t* npc) override
    {
        auto it = units.find(handle);
        if (it == units.end())
            return false;
        *kind = it->second.kind;
        *npc = it->second.npc;
        return true;
    }
    std::string CurrentSceneName() override { return scene; }
    bool HasSkill(uint32_t skill) override { return ownSkills.count(skill) != 0; }
    bool SkillTemplateCol(uint32_t skill, int32_t column, int32_t* value) override
    {
        auto it = skillCols.find({skill, column});
        if (it == skillCols.end())
            return false;
        *value = it->second;
        return true;
    }
    void ReqCastSkill(uint32_t skill, int32_t first, int32_t second, int32_t third, int32_t flag,
                      int32_t extra) override
    {
        log.Add("ReqCastSkill", skill, first, second, third, flag, extra);
    }
    void ReqCancelSkill() override { log.Add("ReqCancelSkill"); }
    // The mask is only logged. The smallest distSq wins, and on ties the strict `<` keeps the
    // lower id.
    bool FindNearestObj(uint32_t mask, SCtrlGroundObj* out) override
    {
        log.Add("FindNearestObj", mask);
        const FakeObj* best = nullptr;
        for (const auto& [id, o] : objs)
            if (best == nullptr || o.obj.distSq < best->obj.distSq)
                best = &o;
        if (best == nullptr)
            return false;
        *out = best->obj;
        return true;
    }
    bool FindObjByID(uint32_t id, SCtrlGroundObj* out) override
    {
        auto it = objs.find(id);
        if (it == objs.end())
            return false;
        *out = it->second.obj;
        return true;
    }

    bool IsPlayerAvatar(int32_t npc) override { return playerAvatars.count(npc) != 0; }
    bool IsCastingOrAction11() override { return castingOrAction11; }
    // The answer is `hits` whatever the skill, NPC or parameters.
    bool TestHitTarget(uint32_t skill, int32_t npc, const SCastParams&) override
    {
        log.Add("TestHitTarget", skill, npc);
        return hits;
    }
    void ReqRmvCancelableStatus() override { log.Add("ReqRmvCancelableStatus"); }
    void FaceLastDialogNpc() override { log.Add("FaceLastDialogNpc"); }
    void StartPickup(int32_t index) override { log.Add("StartPickup", index); }
    void ReqChatInRoom(const std::string& text, int32_t channel) override { log.Add("ReqChatInRoom", text, channel); }
    // Every in-use NPC maps to the same address, so scripts cannot tell NPCs apart by object.
    void* GetNpcObject(int32_t npc) override { return npcPos.count(npc) != 0 ? &npcToken : nullptr; }
    // Linear search by index; the first object with that index supplies its token's address.
    void* GetObjObject(int32_t index) override
    {
        for (auto& [id, o] : objs)
            if (o.obj.index == index)
                return &o.token;
        return nullptr;
    }

    // An NPC at `pos` under scene handle `handle` (100 + npc unless given),
    // with a relation to the avatar.
    void AddNpc(int32_t npc, const SPoint3& pos, int32_t relation, uint32_t serverId = 0)
    {
        npcPos[npc] = pos;
        relations[npc] = relation;
        // The default server id is 5000 + npc, so NPC 3 gets 5003. It stays distinct from the
        // avatar's 4000.
        serverIds[npc] = serverId != 0 ? serverId : 5000u + static_cast<uint32_t>(npc);
        // Registering the handle lets a pick carrying HandleOf(npc) resolve back to this NPC as
        // kind 1.
        units[HandleOf(npc)] = Unit{1, npc};
    }
    static uint32_t HandleOf(int32_t npc) { return 100u + static_cast<uint32_t>(npc); }
    // The kind is always 1. Adding an id that already exists replaces the earlier object.
    void AddObj(uint32_t id, int32_t index, int64_t distSq, bool pickable)
    {
        FakeObj o;
        o.obj.id = id;
        o.obj.index = index;
        o.obj.kind = 1;
        o.obj.pickable = pickable;
        o.obj.distSq = distSq;
        objs[id] = o;
    }

    std::string scene = "scene1";
    std::map<uint32_t, Unit> units;
    std::map<int32_t, int32_t> relations;
    std::map<int32_t, uint32_t> serverIds;
    std::map<int32_t, uint32_t> npcFlags;
    std::map<int32_t, uint32_t> stateFlags;
    std::map<int32_t, int32_t> mapIds;
    std::map<int32_t, uint32_t> functions;
    std::set<int32_t> playerAvatars;
    std::set<uint32_t> ownSkills;
    std::map<std::pair<uint32_t, int32_t>, int32_t> skillCols;
    std::map<uint32_t, FakeObj> objs;
    int32_t actionStateParam = 0;
    bool actionBusy = false;
    bool castingOrAction11 = false;
    bool hits = false;
    // -1 means no target until SetTargetNpc is called.
    int32_t target = -1;
    int npcToken = 0;

private:
    // V is deduced from the fallback, so callers pass 0u for the unsigned maps to get a uint32_t
    // back.
    template <class M, class V>
    static V Find(const M& m, int32_t key, V fallback)
    {
        auto it = m.find(key);
        return it == m.end() ? fallback : it->second;
    }
};

// A function-local static lets the plain function ConnectionSource reach the fixture's connection
// without captures. SetUp points it at `connection` and TearDown clears it.
inline coretest::FakeConnection*& CurrentConnection()
{
    static coretest::FakeConnection* connection = nullptr;
    return connection;
}
inline IConnection* ConnectionSource() { return CurrentConnection(); }

// The client interface with the pick graphics (which also gives the maps
// their geometry), a core whose scripts record their events, the world
// installed, the avatar standing at kHere in map 1 and a fresh module.
class MouseTest : public ::testing::Test {
protected:
    static constexpr uint32_t kNow = 200000;
    static constexpr int32_t kMapId = 1;
    static constexpr SPoint3 kHere{1000, 1000, 0};

    void SetUp() override
    {
        // The clock is fixed first, so everything Init reads sees tick kNow.
        plat::SetTestClock(kNow, 1700000000);
        SSetClientCoreHooks({});
        SClientInterfaceHooks hooks;
        // Static, because the hooks keep a pointer to it beyond this scope.
        static SClientModuleFactories none;
        hooks.moduleFactories = &none;
        SSetClientInterfaceHooks(hooks);
        graphic = new PickGraphic(log);
        // The geometry is attached before Init, since the interface takes the graphic from there
        // on.
        graphic->geometry = &lib;
        iface = new SClientInterface();
        ASSERT_EQ(1, iface->Init(graphic));
        env = SGetScriptEnv();
        ASSERT_NE(env, nullptr);
        lua_State* L = env->GetLuaState();
        // The user types are registered so that tolua.type in the script's `show` can name NPC and
        // object arguments by type.
        tolua_open(L);
        tolua_usertype(L, "SNpc");
        tolua_usertype(L, "SObj");
        // Every event is written to `events` as Name(arg,arg); user objects
        // by their type name. OnFetchScreenPos answers screenX, screenY.
        ASSERT_TRUE(env->DoString(
            "events = ''\n"
            "screenX, screenY = 0, 0\n"
            "local function show(v)\n"
            "  if type(v) == 'userdata' then return tolua.type(v) end\n"
            "  return tostring(v)\n"
            "end\n"
            "OnPlayerEvent = setmetatable({}, { __index = function(_, name)\n"
            "  return function(...)\n"
            "    local parts = {}\n"
            "    for i = 1, select('#', ...) do parts[i] = show((select(i, ...))) end\n"
            "    events = events .. name .. '(' .. table.concat(parts, ',') .. ');'\n"
            "  end\n"
            "end })\n"
            "rawset(OnPlayerEvent, 'OnFetchScreenPos', function() return screenX, screenY end)\n"));

        // The cache is reset before the tables and geometry are built, so no geometry from an
        // earlier test is reused.
        SResetGeometryCache();
        tables = std::make_unique<maplinks::ScopedMapTables>(ctrltest::SceneMaps({5}));
        map.MapId = kMapId;
        ASSERT_TRUE(map.Geometry.Init(kMapId));
        // This reference is paired with the Release in TearDown.
        map.Geometry.AddRef();
        world.walker.map = &map;
        world.walker.isPlayer = 1;
        // The avatar is NPC 0, placed at kHere. Its server id of 4000 lies outside AddNpc's 5000 +
        // npc defaults.
        world.npcPos[0] = kHere;
        world.serverIds[0] = 4000;
        SSetPlayerCtrlWorld(&world);

        CurrentConnection() = &connection;
        SSetRequestConnectionSource(ConnectionSource);
        // The control is initialised only after the world and connection are installed. The log is
        // then cleared so Init's own calls never count in a test.
        ctrl.Init();
        log.Clear();
    }
    void TearDown() override
    {
        // The request source and world are detached before the objects behind them are freed.
        SSetRequestConnectionSource(nullptr);
        CurrentConnection() = nullptr;
        SSetPlayerCtrlWorld(nullptr);
        // Released only if Init created it, because a failed ASSERT in SetUp can return before
        // then.
        if (map.Geometry.Geometry() != nullptr)
            map.Geometry.Release();
        map.MapId = 0;
        tables.reset();
        SFreeGeometryCache();
        // These checks cover a SetUp that stopped at an ASSERT before creating the objects.
        if (iface != nullptr) {
            iface->Shutdown();
            iface->Release();
        }
        if (graphic != nullptr)
            graphic->Release();
        SSetClientInterfaceHooks({});
        SSetClientCoreHooks({});
        plat::ClearTestClock();
    }

    // A pick answer laid at a screen point.
    void LayPick(int32_t sx, int32_t sy, int32_t kind, const SPoint3& at = {}, uint32_t handle = 0)
    {
        // The pick is built as kind, then the world point x, y, z, then the scene handle.
        graphic->picks[{sx, sy}] = SScenePick{kind, at.x, at.y, at.z, handle};
    }
    void LayNpc(int32_t sx, int32_t sy, int32_t npc, int32_t kind = kPickUnit)
    {
        SPoint3 at;
        world.GetNpcPos(npc, &at);
        // The pick carries the NPC's own position and the handle AddNpc registered, so the control
        // resolves it to that NPC.
        LayPick(sx, sy, kind, at, MouseWorld::HandleOf(npc));
    }

    // The events raised since the last call.
    std::string Events()
    {
        // Copying and resetting in one chunk means each call returns only the events raised since
        // the previous call. A non-string result reads as empty.
        env->DoString("probe = events; events = ''");
        lua_State* L = env->GetLuaState();
        lua_getglobal(L, "probe");
        std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return s;
    }
    // The requests sent since the last call.
    std::vector<std::string> Sent()
    {
        std::vector<std::string> out;
        for (const auto& m : connection.sent)
            out.push_back(playertest::DecodeRequest(m));
        // Clearing the sent messages makes each call return only the new requests, decoded to
        // text.
        connection.sent.clear();
        return out;
    }
    // Moves the tick forward from its current value and leaves the wall time fixed.
    void Advance(uint32_t ms) { plat::SetTestClock(plat::TickCount() + ms, 1700000000); }
    bool Walked() const { return log.Count("CmdMoveTo") + log.Count("ReqMoveTo") != 0; }

    // Declared before `lib`, `graphic` and `world`, because members are built in declaration order
    // and those take this log.
    CallLog log;
    ctrltest::RouteGeometryLibrary lib{log};
    PickGraphic* graphic = nullptr;
    SClientInterface* iface = nullptr;
    IScriptEnv* env = nullptr;
    std::unique_ptr<maplinks::ScopedMapTables> tables;
    SMap map;
    MouseWorld world{log};
    coretest::FakeConnection connection;
    SClientPlayerCtrMgr ctrl;
};

} // namespace mousetest
