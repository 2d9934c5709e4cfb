/*
 * Gives the mouse and dialogue tests a world whose answers come from maps the test fills, and
 * helpers that set what the next scene pick returns. MouseTest::SetUp runs the casting fixture's
 * SetUp first and installs MouseWorld as the control's world. It registers the SNpc and SObj types
 * so scripts see objects by type name, and installs the geometry library and map tables before
 * initialising map 4's geometry. TearDown undoes this in reverse and ends with the casting
 * fixture's TearDown.
 */
#pragma once
// The player control's mouse and dialogue input over the casting tests'
// world and graphics: NPCs with relations to the avatar, player avatars,
// function and state bits, ground objects, a geometry whose sweeps the test
// decides, and scripts that record every OnPlayerEvent with its arguments
// (user objects by their type name).

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/logic/control/ctrl_combat_fixture.h"
#include "tests/logic/control/route_geometry_fake.h"
#include "tests/logic/control/route_tables_fixture.h"
#include "tests/platform/geometry_fake.h"
#include "tests/logic/player/request_log.h"
#include "tolua++.h"

namespace mousetest {

// NPC 0 is the avatar.
class MouseWorld final : public combattest::CombatWorld {
public:
    using CombatWorld::CombatWorld;

    // An NPC at `pos` under scene handle HandleOf(npc), with a relation to
    // the avatar and a server id (5000 + npc unless given).
    void Place(int32_t npc, const SPoint3& pos, int32_t relation, uint32_t serverId = 0)
    {
        // A serverId of 0 picks the default, so NPC 3 gets 5003; the units entry under
        // HandleOf(npc) lets a pick on that handle find the NPC.
        AddNpc(npc, serverId != 0 ? serverId : 5000u + static_cast<uint32_t>(npc), pos);
        relations[npc] = relation;
        units[HandleOf(npc)] = {1, npc};
    }
    // NPC 3 gets handle 103.
    static uint32_t HandleOf(int32_t npc) { return 100u + static_cast<uint32_t>(npc); }
    // Every object gets kind 1; the map is keyed by id, so adding the same id replaces the earlier
    // object.
    void AddObj(uint32_t id, int32_t index, int64_t distSq, bool pickable)
    {
        SCtrlGroundObj o;
        o.id = id;
        o.index = index;
        o.kind = 1;
        o.pickable = pickable;
        o.distSq = distSq;
        objs[id] = o;
    }

    uint32_t NpcFlags(int32_t npc) override { return Find(npcFlags, npc, 0u); }
    uint32_t NpcStateFlags(int32_t npc) override { return Find(stateFlags, npc, 0u); }
    // Placed NPCs default to map 4, the fixture's map; NPCs that were never placed answer -1.
    int32_t NpcMapId(int32_t npc) override { return Find(mapIds, npc, npcPos.count(npc) != 0 ? 4 : -1); }
    // The first NPC is ignored, and any NPC without a set relation answers 1.
    int32_t GetRelation(int32_t, int32_t b) override { return Find(relations, b, 1); }
    uint32_t GetFunctionType(int32_t npc) override { return Find(functions, npc, 0u); }
    int32_t GetActionStateParam() override { return actionStateParam; }
    bool IsActionBusy() override { return actionBusy; }
    bool SkillTemplateCol(uint32_t skill, int32_t column, int32_t* value) override
    {
        auto it = skillCols.find({skill, column});
        if (it == skillCols.end())
            return false;
        *value = it->second;
        return true;
    }
    // The mask is only logged. The object with the smallest distSq wins, with ties going to the
    // lower id, and no objects means false.
    bool FindNearestObj(uint32_t mask, SCtrlGroundObj* out) override
    {
        log.Add("FindNearestObj", mask);
        const SCtrlGroundObj* best = nullptr;
        for (const auto& [id, o] : objs)
            if (best == nullptr || o.distSq < best->distSq)
                best = &o;
        if (best == nullptr)
            return false;
        *out = *best;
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

    bool IsPlayerAvatar(int32_t npc) override { return playerAvatars.count(npc) != 0; }
    bool IsCastingOrAction11() override { return castingOrAction11; }
    // Logs what was tested and answers the hits field for any skill and NPC.
    bool TestHitTarget(uint32_t skill, int32_t npc, const SCastParams&) override
    {
        log.Add("TestHitTarget", skill, npc);
        return hits;
    }
    void ReqRmvCancelableStatus() override { log.Add("ReqRmvCancelableStatus"); }
    void FaceLastDialogNpc() override { log.Add("FaceLastDialogNpc"); }
    bool StartPickup(int32_t index) override
    {
        log.Add("StartPickup", index);
        return true;
    }
    void ReqChatInRoom(const std::string& text, int32_t channel) override { log.Add("ReqChatInRoom", text, channel); }
    // Every placed NPC and every matching object share one address, so scripts get a non-null
    // object without the test building real ones.
    void* GetNpcObject(int32_t npc) override { return npcPos.count(npc) != 0 ? &scriptObject : nullptr; }
    void* GetObjObject(int32_t index) override
    {
        for (const auto& [id, o] : objs)
            if (o.index == index)
                return &scriptObject;
        return nullptr;
    }

    std::map<int32_t, int32_t> relations;
    std::map<int32_t, uint32_t> npcFlags;
    std::map<int32_t, uint32_t> stateFlags;
    std::map<int32_t, int32_t> mapIds;
    std::map<int32_t, uint32_t> functions;
    std::set<int32_t> playerAvatars;
    std::map<std::pair<uint32_t, int32_t>, int32_t> skillCols;
    std::map<uint32_t, SCtrlGroundObj> objs;
    int32_t actionStateParam = 0;
    bool actionBusy = false;
    bool castingOrAction11 = false;
    bool hits = false;
    int scriptObject = 0;

private:
    // Answers the fallback when the key is missing.
    template <class M, class V>
    static V Find(const M& m, int32_t key, V fallback)
    {
        auto it = m.find(key);
        return it == m.end() ? fallback : it->second;
    }
};

// The casting tests' module (its graphics answer one scripted pick) with
// the avatar at kHere in map 4, whose geometry sweeps as the test says.
class MouseTest : public combattest::CombatTest {
protected:
    static constexpr uint32_t kNow = combattest::kNow;
    static constexpr int32_t kMapId = 4;
    // The avatar's position; SetUp places NPC 0 there with server id 4000.
    static constexpr SPoint3 kHere{1000, 1000, 0};

    void SetUp() override
    {
        CombatTest::SetUp();
        SSetPlayerCtrlWorld(&world);
        lua_State* L = SGetScriptEnv()->GetLuaState();
        // tolua's tables must be open before the user types are registered.
        tolua_open(L);
        tolua_usertype(L, "SNpc");
        tolua_usertype(L, "SObj");
        // Events as Name(arg,arg); OnFetchScreenPos answers screenX, screenY.
        ASSERT_TRUE(SGetScriptEnv()->DoString(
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

        SSetGeometryLibrary(&lib);
        SResetGeometryCache();
        // The scene tables must be in place before the map's geometry is initialised from them.
        tables = std::make_unique<maplinks::ScopedMapTables>(ctrltest::SceneMaps({5, 5, 5, 5}));
        ASSERT_TRUE(map.Geometry.Init(kMapId));
        map.Geometry.AddRef();
        world.walker.map = &map;
        world.walker.isPlayer = 1;
        world.sceneName = "scene1";
        // Place gives the avatar a pick handle, which clearing units takes away again, so a pick
        // cannot land on the avatar.
        world.Place(0, kHere, 2, 4000);
        world.units.clear();
        world.commonTexts["RunTargetEFName"] = "run-target";
        world.commonTexts["CommonKeepEFName"] = "keep-target";
        graphic->pick = SScenePick{};
        log.Clear();
    }
    void TearDown() override
    {
        // Geometry is released only if SetUp got far enough to initialise it.
        if (map.Geometry.Geometry() != nullptr)
            map.Geometry.Release();
        tables.reset();
        SFreeGeometryCache();
        SSetGeometryLibrary(nullptr);
        SSetPlayerCtrlWorld(nullptr);
        CombatTest::TearDown();
    }

    // The answer of the next picks.
    void LayPick(int32_t kind, const SPoint3& at = {}, uint32_t handle = 0)
    {
        graphic->pick = SScenePick{kind, at.x, at.y, at.z, handle};
    }
    // Uses the NPC's current position and its scene handle, so the pick matches the unit Place
    // registered.
    void LayNpc(int32_t npc, int32_t kind = kPickUnit)
    {
        SPoint3 at;
        world.GetNpcPos(npc, &at);
        LayPick(kind, at, MouseWorld::HandleOf(npc));
    }
    void SetScreenPos(int32_t x, int32_t y)
    {
        SGetScriptEnv()->DoString(("screenX, screenY = " + std::to_string(x) + ", " + std::to_string(y)).c_str());
    }
    // The named requests sent since the last call, as "Name i5 sText".
    std::vector<std::string> Requests()
    {
        std::vector<std::string> out;
        for (const auto& m : Sent())
            out.push_back(playertest::DecodeRequest(m));
        return out;
    }
    // Moves the clock on from the current tick, unlike the loading tests, which reset it to a
    // fixed start.
    void Advance(uint32_t ms) { plat::SetTestClock(plat::TickCount() + ms, 1700000000); }
    // A walk counts whether the module moved locally or sent the move to the server.
    bool Walked() const { return log.Count("CmdMoveTo") + log.Count("ReqMoveTo") != 0; }

    ctrltest::RouteGeometryLibrary lib{log};
    std::unique_ptr<maplinks::ScopedMapTables> tables;
    MouseWorld world{log};
};

} // namespace mousetest
