/*
 * Provides the casting and targeting tests with a fake world and a fake graphics object whose
 * answers come from plain public fields. Most calls the control makes on them are logged, with
 * their arguments, into one shared CallLog. A test sets those fields, calls the player control,
 * then compares the logged calls, the raised script events and the bytes sent. SetUp fixes the
 * clock and the hooks before it builds the client interface, then installs the script table, the
 * connection, the movies and the avatar NPC before `ctrl.Init()`. TearDown clears those globals
 * again so no later test sees pointers into a destroyed fixture.
 */
#pragma once
// The casting and targeting tests' world: NPCs with server ids, a skill
// template table by column name, scripted skill checks, and a graphics
// object whose scene pick and camera the test sets. A client core with
// scripts records the OnPlayerEvent events raised and the messages sent.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <climits>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "map/map.h"
#include "map/map_world.h"
#include "script/script_env.h"
#include "sys/clock.h"
#include "tests/logic/control/ctrl_world_fake.h"
#include "tests/core/core_test_util.h"
#include "tests/support/fakes/recording_graphic.h"

namespace combattest {

using Columns = std::map<std::string, int32_t>;

// Members this class uses but does not declare, such as npcPos, npcsById, avatar, alive,
// actionKind and runningSkill, come from FakeCtrlWorld; every override here reads the public
// fields below or logs into the shared log.
class CombatWorld : public ctrltest::FakeCtrlWorld {
public:
    using FakeCtrlWorld::FakeCtrlWorld;

    // An NPC in pool slot `slot` with a server id at a position.
    void AddNpc(int32_t slot, uint32_t id, const SPoint3& pos)
    {
        // Three maps stay in step: slot to position, slot to server id, and server id back to
        // slot; re-adding a slot with the same id only moves the NPC.
        npcPos[slot] = pos;
        serverIds[slot] = id;
        npcsById[id] = slot;
    }
    // A skill in the avatar's list with its template row.
    void AddSkill(uint32_t skill, Columns columns = {})
    {
        // The list and the template rows are kept apart, so a test can erase a skill from `skills`
        // and keep its row, which is how the "not in the list" cases are built.
        skills.insert(skill);
        rows[skill] = std::move(columns);
    }

    // A slot counts as in use whenever it has a serverIds entry, even one whose id is 0; the "slot
    // without a server id" cases rely on that difference.
    bool IsNpcInUse(int32_t npc) override { return serverIds.count(npc) != 0; }
    uint32_t NpcServerId(int32_t npc) override
    {
        auto it = serverIds.find(npc);
        return it == serverIds.end() ? 0 : it->second;
    }
    bool IsNpcDead(int32_t npc) override { return dead.count(npc) != 0; }
    // Only the avatar's slot reports state flags; every other NPC reports 0.
    uint32_t NpcStateFlags(int32_t npc) override { return npc == avatar ? avatarState : 0; }
    int64_t GetDistSq(int32_t a, int32_t b) override
    {
        SPoint3 pa, pb;
        // A slot without a position makes the distance INT64_MAX, so it compares farther than any
        // real NPC.
        if (!GetNpcPos(a, &pa) || !GetNpcPos(b, &pb))
            return INT64_MAX;
        // The coordinates are widened to 64 bits before subtracting, so a difference and its
        // square cannot overflow; the avatar at the origin and NPC 5 at (300,0,0) give 90000.
        const int64_t dx = int64_t{pa.x} - pb.x, dy = int64_t{pa.y} - pb.y, dz = int64_t{pa.z} - pb.z;
        return dx * dx + dy * dy + dz * dz;
    }
    std::string NpcResCommonText(const char* key) override
    {
        auto it = commonTexts.find(key);
        // An unknown key gives an empty string; the marker tests use that for "no effect name".
        return it == commonTexts.end() ? std::string() : it->second;
    }
    int32_t GetPosBlockState() override { return blockState; }
    int32_t GetTargetNpc() override { return targetNpc; }
    void SetTargetNpc(int32_t npc) override
    {
        // The call is logged before the target changes, so the log shows each requested target
        // even when it equals the current one.
        log.Add("SetTargetNpc", npc);
        targetNpc = npc;
    }
    void SetTargetDirection(int32_t heading) override { log.Add("SetTargetDirection", heading); }
    void ApplyTargetDirection() override { log.Add("ApplyTargetDirection"); }
    void ReqSwFight() override { log.Add("ReqSwFight"); }
    bool FindUnitByHandle(uint32_t handle, int32_t* unitKind, int32_t* npc) override
    {
        auto it = units.find(handle);
        // An unknown handle returns false and leaves both outputs unwritten.
        if (it == units.end())
            return false;
        *unitKind = it->second.first;
        *npc = it->second.second;
        return true;
    }
    std::string CurrentSceneName() override { return sceneName; }
    int32_t TryCastSkill(uint32_t skill, int32_t first, int32_t second, int32_t third, int32_t checkSet,
                         SCastCheckOut* out) override
    {
        log.Add("TryCastSkill", skill, first, second, third, checkSet);
        // Without a scripted check every cast passes with code 0.
        return tryCast ? tryCast(skill, checkSet, out) : 0;
    }
    int32_t CanActSkill(uint32_t skill) override
    {
        auto it = canActCodes.find(skill);
        // A skill without an entry acts with code 0.
        return it == canActCodes.end() ? 0 : it->second;
    }
    bool CanCastSkill(uint32_t skill) override { return cannotCast.count(skill) == 0; }
    bool HasSkill(uint32_t skill) override { return skills.count(skill) != 0; }
    int32_t ResolveCastTarget(uint32_t skill, int32_t npc, const SPoint3& point, SCastParams* p) override
    {
        // The call is logged before resolveCode is checked, so a refused resolve still shows up in
        // the log.
        log.Add("ResolveCastTarget", skill, npc, point.x, point.y, point.z);
        if (resolveCode != 0)
            return resolveCode;
        // An NPC target is packed as (-1, slot, 0) and anything else as the point itself; extra is
        // always 5 on success, which the tests see as the last ReqCastSkill argument, as in
        // "ReqCastSkill(13,7,8,9,1,5)".
        if (npc >= 0) {
            p->first = -1;
            p->second = npc;
            p->third = 0;
        } else {
            p->first = point.x;
            p->second = point.y;
            p->third = point.z;
        }
        p->extra = 5;
        return 0;
    }
    void ReqCastSkill(uint32_t skill, int32_t first, int32_t second, int32_t third, int32_t flag,
                      int32_t extra) override
    {
        log.Add("ReqCastSkill", skill, first, second, third, flag, extra);
    }
    void ReqCancelSkill() override { log.Add("ReqCancelSkill"); }
    bool SkillTemplateInt(uint32_t skill, const char* column, int32_t* value) override
    {
        auto row = rows.find(skill);
        // False when the skill has no row or its row lacks the column; `*value` is then left as
        // the caller set it.
        if (row == rows.end())
            return false;
        auto cell = row->second.find(column);
        if (cell == row->second.end())
            return false;
        *value = cell->second;
        return true;
    }
    bool SkillTemplateExists(uint32_t skill) override { return rows.count(skill) != 0; }
    // A running skill of cast type 1.
    bool IsSkillFlagged() override
    {
        int32_t type = 0;
        // Holds only while actionKind is 3 and the running skill's casttype column is 1, as for
        // skill 60 in the steering tests.
        return actionKind == 3 && SkillTemplateInt(runningSkill, "skill_attr_casttype", &type) && type == 1;
    }
    int32_t SkillDirSensitive(uint32_t skill) override
    {
        int32_t value = -1;
        // Gives -1 both for a skill outside the list and for one whose row lacks the column, so
        // the caller cannot tell those two apart.
        return skills.count(skill) != 0 && SkillTemplateInt(skill, "skill_attr_dirsensitive", &value) ? value : -1;
    }
    void ShowSkillResult(int32_t code) override { log.Add("ShowSkillResult", code); }
    void FireSkillCastFailed(int32_t code) override { log.Add("CastFailed", code); }
    bool IsValidTarget(int32_t npc, uint32_t mask) override
    {
        // The mask is logged so tests can check what was asked, such as 48 from a
        // skill_attr_target of 0x30.
        log.Add("IsValidTarget", npc, mask);
        return validTargets.count(npc) != 0;
    }
    bool GetSkillTargetPos(uint32_t, int32_t* heading, int32_t* a, int32_t* b) override
    {
        *heading = aim[0];
        *a = aim[1];
        *b = aim[2];
        return true;
    }
    void ApplySkillHeading(int32_t heading, int32_t a, int32_t b) override
    {
        log.Add("ApplySkillHeading", heading, a, b);
    }
    void ReqSwitchPK(int32_t mode) override { log.Add("ReqSwitchPK", mode); }
    void FireSkillOut(uint32_t skill) override { log.Add("SkillOut", skill); }

    // Slot to server id; an entry of 0 marks an NPC that is in use but has no id.
    std::map<int32_t, uint32_t> serverIds;
    std::set<int32_t> dead;
    // Flags reported only for the avatar slot.
    uint32_t avatarState = 0;
    std::map<std::string, std::string> commonTexts;
    // The value GetPosBlockState returns; the exchange tests set 0 for the in-air case.
    int32_t blockState = 1;
    std::map<uint32_t, std::pair<int32_t, int32_t>> units;  // handle -> (unit kind, NPC)
    std::string sceneName = "scene";
    // The skill check's answer for (skill, check set, out record); 0 when unset.
    std::function<int32_t(uint32_t, int32_t, SCastCheckOut*)> tryCast;
    // The code CanActSkill returns per skill; a missing skill acts with 0.
    std::map<uint32_t, int32_t> canActCodes;
    // Skills CanCastSkill refuses; every other skill may be cast.
    std::set<uint32_t> cannotCast;
    std::set<uint32_t> skills;
    std::map<uint32_t, Columns> rows;
    // When nonzero, ResolveCastTarget returns it without filling the parameters.
    int32_t resolveCode = 0;
    // NPC slots IsValidTarget accepts.
    std::set<int32_t> validTargets;
    // Heading first, then the two values GetSkillTargetPos returns.
    int32_t aim[3] = {};
};

// The graphics object: a scripted scene pick, a camera heading, and the
// marker's scene objects logged.
class CombatGraphic : public zktest::RecordingGraphic {
public:
    using RecordingGraphic::RecordingGraphic;

    bool PickScene(const char* scene, int32_t mask, int32_t extraMask, int32_t x, int32_t y, int32_t flags,
                   int32_t originX, int32_t originY, int32_t originZ, SScenePick* out) override
    {
        // Every argument is logged, so tests can check the skill's mask, the style flag and the
        // avatar's position as the pick's origin; the pick always succeeds with the scripted
        // result.
        log.Add("PickScene", scene, mask, extraMask, x, y, flags, originX, originY, originZ);
        *out = pick;
        return true;
    }
    // Only parameter kind 10 returns the camera value set by the test; any other kind reads as 0.
    int32_t GetCameraParam(int32_t kind) override { return kind == 10 ? camera : 0; }
    int32_t CreateSceneEffect(const char* name, int32_t x, int32_t y, int32_t z) override
    {
        log.Add("CreateSceneEffect", name, x, y, z);
        // Handles count up from 100, so the first marker is 100 and the next 101, as the marker
        // test expects.
        return nextEffect++;
    }
    void SetObjectPosition(int32_t handle, int32_t x, int32_t y, int32_t z, int32_t direction) override
    {
        log.Add("SetObjectPosition", handle, x, y, z, direction);
    }
    int32_t DestroyObject(int32_t handle) override
    {
        log.Add("DestroyObject", handle);
        // Destroying always reports 1, whatever the handle.
        return 1;
    }

    // Copied whole into every pick's output.
    SScenePick pick;
    int32_t camera = 0;
    int32_t nextEffect = 100;
};

class FakeMovies final : public IMapMovies {
public:
    // The tests flip `playing` to refuse input and casts while a movie runs.
    bool IsMoviePlaying() override { return playing; }
    bool playing = false;
};

// The tick count SetUp installs; pause times are checked as kNow plus an offset, such as kNow +
// 64.
constexpr uint32_t kNow = 200000;

// The module over the combat world with a client interface holding the
// graphics object, a core whose OnPlayerEvent table records every event,
// and a connection that keeps what is sent.
class CombatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed clock makes every timestamp the control stores predictable for the test.
        plat::SetTestClock(kNow, 1700000000);
        SSetClientCoreHooks({});
        // Static, so the address the hooks keep stays valid after SetUp returns.
        static SClientModuleFactories none;
        SClientInterfaceHooks hooks;
        hooks.moduleFactories = &none;
        SSetClientInterfaceHooks(hooks);
        // The graphics object shares the fixture's log, so its calls appear in the same ordered
        // list as the world's.
        graphic = SSmtPtr<CombatGraphic>(new CombatGraphic(log));
        iface = new SClientInterface();
        // ASSERT stops SetUp here if Init does not return 1, before anything else is installed.
        ASSERT_EQ(1, iface->Init(graphic.Get()));
        // OnPlayerEvent gets a metatable whose __index hands back, for any name, a function that
        // appends "name(argument count);" to the global `events`, so every event is accepted
        // without being defined.
        ASSERT_TRUE(SGetScriptEnv()->DoString(
            "events = ''\n"
            "OnPlayerEvent = setmetatable({}, { __index = function(_, name)\n"
            "  return function(...) events = events .. name .. '(' .. select('#', ...) .. ');' end\n"
            "end })\n"));
        SSetServerConnection(&cnn);
        SSetMapMovies(&movies);
        map.MapId = 4;
        // The map is reached through the walker; CanSwitchFight reads its special flags and
        // refuses when the pointer is null.
        world.walker.map = &map;
        // The avatar lives in slot 0 with id 1000 at the origin, and is added before Init.
        world.AddNpc(0, 1000, SPoint3{0, 0, 0});
        ctrl.Init();
    }
    void TearDown() override
    {
        // Globals are cleared in the reverse order of SetUp, and the interface is shut down before
        // it is released.
        SSetMapMovies(nullptr);
        SSetServerConnection(nullptr);
        iface->Shutdown();
        iface->Release();
        SSetClientInterfaceHooks({});
        map.MapId = 0;
        plat::ClearTestClock();
    }

    // The events raised since the last call, as "Name(argument count);".
    std::string Events()
    {
        // One chunk copies `events` to `probe` and empties `events`, so each call returns only
        // what came since the previous call.
        SGetScriptEnv()->DoString("probe = events; events = ''");
        lua_State* L = SGetScriptEnv()->GetLuaState();
        lua_getglobal(L, "probe");
        // lua_pop then restores the Lua stack to its depth before the read.
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 1);
        return s;
    }
    // The messages sent since the last call, as bytes.
    std::vector<coretest::Bytes> Sent()
    {
        // The vector is moved out and then cleared, because a moved-from vector is only valid, not
        // guaranteed empty.
        std::vector<coretest::Bytes> out = std::move(cnn.sent);
        cnn.sent.clear();
        return out;
    }

    // Declared before `world` because `world{log}` reads it; members are built in declaration
    // order.
    zktest::CallLog log;
    CombatWorld world{log};
    // Built after `world` and destroyed before it, so the installed world outlives the install.
    ctrltest::ScopedCtrlWorld installed{&world};
    SSmtPtr<CombatGraphic> graphic;
    SClientInterface* iface = nullptr;
    coretest::FakeConnection cnn;
    FakeMovies movies;
    SMap map;
    // Declared last, so the control is destroyed before the world, the map and the fakes it may
    // reach.
    SClientPlayerCtrMgr ctrl;
};

} // namespace combattest
