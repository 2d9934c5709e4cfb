/*
 * Couples a scripted fake world and a recording graphic to a real player control module, so a test
 * can set plain public fields, make one call and read back what happened. JumpWorld answers the
 * control's queries from those fields. It writes each outgoing request into the CallLog it shares
 * with JumpGraphic, so one log keeps the order of both: move reports, cast checks, cast and cancel
 * requests, and radius and auto-target lookups. CtrlJumpTest installs the world, the movie switch
 * and a client interface in SetUp and removes them in TearDown. Tests read the log with Named and
 * Count, and the script events with Events.
 */
#pragma once
// The world, graphics and scripts the jump, catch, fly-gallop and skill slot
// tests run in: the avatar's skills as a table of records, every skill check,
// cast, cancel and movement report written to the call log, a camera whose
// heading the test sets, scene picks the test scripts, a movie switch, and a
// client interface whose Lua state records the OnPlayerEvent events raised.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "control/player_ctrl_mgr.h"
#include "control/robot_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "map/map.h"
#include "map/map_world.h"
#include "script/script_env.h"
#include "sys/clock.h"
#include "tests/logic/control/ctrl_world_fake.h"
#include "tests/support/fakes/recording_graphic.h"

namespace ctrltest {

// One skill of the avatar's list, with its template row.
struct JumpSkill {
    // The defaults describe a hand-castable, bar-draggable, damaging skill of kind 2 (the only
    // kind FindSkillByDefFunc returns) with cast action 3. Each reach-table case in the tests
    // changes one thing away from this.
    int32_t defFunc = -1;
    int32_t canUserCast = 1;
    int32_t kind = 2;
    bool dragout = true;
    int32_t damageVal[2] = {10, 0};
    int32_t damageLvP[2] = {0, 0};
    int32_t castAction = 3;
    int32_t attackRadius = 0;
    int32_t missileReach = 0;
    bool castable = true;         // SNpc::CanCastSkill
    // False makes both template queries fail, so column lookups fail even when cols is filled.
    bool rowExists = true;
    std::map<int32_t, int32_t> cols;  // template cells by column number
    // Answered by IsSkillCate; the tests use category 32.
    std::set<int32_t> cates;
};

// Each override reads a public field below, so a test steers the control by assigning fields
// before a call. Most skill queries answer an unknown id with false, 0 or -1; CanActSkill answers
// it with 1.
class JumpWorld : public FakeCtrlWorld {
public:
    explicit JumpWorld(zktest::CallLog& log) : FakeCtrlWorld(log) {}

    // ---- the avatar
    uint32_t NpcFlags(int32_t npc) override { return npc == avatar ? avatarFlags : 0; }
    int32_t SceneState() override { return sceneState; }
    bool IsActionBusy() override { return actionBusy; }
    int32_t GetTargetNpc() override { return target; }
    bool IsAction4Free() override { return action4Free; }
    bool CanJump() override { return canJump; }
    void SendMoveReport(int32_t h, int32_t dirFlag, int32_t run) override
    {
        log.Add("SendMoveReport", h, dirFlag, run);
    }
    bool IsNpcInUse(int32_t npc) override { return inUse.count(npc) != 0; }
    // An in-use NPC's server id is 5000 plus its index (NPC 5 gives 5005); an NPC not in use gives
    // 0.
    uint32_t NpcServerId(int32_t npc) override { return inUse.count(npc) != 0 ? 5000u + npc : 0u; }
    int32_t NeedTabView(int32_t npc) override
    {
        // An NPC without an entry reports 0, which the catch tests treat as having no catch bits.
        auto it = tabView.find(npc);
        return it == tabView.end() ? 0 : it->second;
    }
    // Both out-parameters are written only on a hit; on a miss they are left as they were, so
    // callers must check the return.
    bool FindUnitByHandle(uint32_t handle, int32_t* unitKind, int32_t* npc) override
    {
        auto it = units.find(handle);
        if (it == units.end())
            return false;
        *unitKind = it->second.first;
        *npc = it->second.second;
        return true;
    }
    // Fixed name, so it shows up as the first argument of every logged PickScene call.
    std::string CurrentSceneName() override { return "scene1"; }

    // ---- skills
    const JumpSkill* Find(uint32_t id) const
    {
        auto it = skills.find(id);
        return it == skills.end() ? nullptr : &it->second;
    }
    bool HasSkill(uint32_t id) override { return Find(id) != nullptr; }
    // Each known skill is its own sub-skill.
    uint32_t FindSameSubSkill(uint32_t id) override { return Find(id) != nullptr ? id : 0; }
    bool CanCastSkill(uint32_t id) override { return Find(id) != nullptr && Find(id)->castable; }
    // 0 for a known skill and 1 for an unknown one.
    int32_t CanActSkill(uint32_t id) override { return Find(id) != nullptr ? 0 : 1; }
    int32_t TryCastSkill(uint32_t id, int32_t first, int32_t second, int32_t third, int32_t checkSet,
                         SCastCheckOut*) override
    {
        // Logged before the lookup, so a refused check is still visible. A skill without an entry
        // gets 0, which the tests treat as passing; 2 and 10 are used as refusals.
        log.Add("TryCastSkill", id, first, second, third, checkSet);
        auto it = checkResults.find(id);
        return it == checkResults.end() ? 0 : it->second;
    }
    int32_t ResolveCastTarget(uint32_t id, int32_t npc, const SPoint3& p, SCastParams* out) override
    {
        log.Add("ResolveCastTarget", id, npc, p.x, p.y, p.z);
        // The out-parameters are fixed, so a cast built from them reads (-1, npc, 0) with extra
        // 77, e.g. ReqCastSkill(220,-1,5,0,1,77) for NPC 5. A negative npc returns 6, so the
        // caller stops before any cast check.
        out->first = -1;
        out->second = npc;
        out->third = 0;
        out->extra = 77;
        return npc >= 0 ? 0 : 6;
    }
    void ReqCastSkill(uint32_t id, int32_t first, int32_t second, int32_t third, int32_t flag,
                      int32_t extra) override
    {
        log.Add("ReqCastSkill", id, first, second, third, flag, extra);
    }
    void ReqCancelSkill() override { log.Add("ReqCancelSkill"); }
    bool SkillTemplateCol(uint32_t id, int32_t column, int32_t* value) override
    {
        const JumpSkill* s = Find(id);
        if (s == nullptr || !s->rowExists)
            return false;
        auto it = s->cols.find(column);
        if (it == s->cols.end())
            return false;
        *value = it->second;
        return true;
    }
    bool SkillTemplateExists(uint32_t id) override { return Find(id) != nullptr && Find(id)->rowExists; }
    bool IsSkillCate(uint32_t id, int32_t cate) override { return Find(id) != nullptr && Find(id)->cates.count(cate); }
    void ShowSkillResult(int32_t code) override { log.Add("ShowSkillResult", code); }
    int32_t GetDefFunc(uint32_t id) override { return Find(id) != nullptr ? Find(id)->defFunc : -1; }
    int32_t GetCanUserCast(uint32_t id) override { return Find(id) != nullptr ? Find(id)->canUserCast : 0; }
    int32_t GetSkillKind(uint32_t id) override { return Find(id) != nullptr ? Find(id)->kind : 0; }
    bool CanUiDragout(uint32_t id) override { return Find(id) != nullptr && Find(id)->dragout; }
    int32_t GetDamageVal(uint32_t id, int32_t i) override
    {
        // Only indices 0 and 1 are read; any other index returns 0 instead of going past the
        // two-element arrays.
        return Find(id) != nullptr && (i == 0 || i == 1) ? Find(id)->damageVal[i] : 0;
    }
    int32_t GetDamageLvP(uint32_t id, int32_t i) override
    {
        return Find(id) != nullptr && (i == 0 || i == 1) ? Find(id)->damageLvP[i] : 0;
    }
    int32_t GetCastAction(uint32_t id) override { return Find(id) != nullptr ? Find(id)->castAction : -1; }
    // The cast action table: index i plays animation 60 + i (a test may map
    // an index elsewhere).
    int32_t GetActionAniIndex(int32_t castAction) override
    {
        auto it = aniIndex.find(castAction);
        if (it != aniIndex.end())
            return it->second;
        // E.g. cast action 3 plays 63; a cast action below 0 or above 66 gives -1 unless aniIndex
        // maps it.
        return castAction >= 0 && castAction <= 66 ? 60 + castAction : -1;
    }
    bool GetAvatarMotionFrames(int32_t ani, int32_t* frames) override
    {
        // An animation without an entry fails and leaves frames as it was.
        auto it = motionFrames.find(ani);
        if (it == motionFrames.end())
            return false;
        *frames = it->second;
        return true;
    }
    int32_t CalcAttackRadius(uint32_t id, int32_t frame) override
    {
        // The frame is logged so a test can check which frame of the motion the radius is taken
        // at.
        log.Add("CalcAttackRadius", id, frame);
        return Find(id) != nullptr ? Find(id)->attackRadius : 0;
    }
    int32_t CalcMissleReach(uint32_t id) override { return Find(id) != nullptr ? Find(id)->missileReach : 0; }
    int32_t FindAutoTarget(uint32_t id, int32_t h) override
    {
        // The skill and heading are logged; the answer is autoTarget whatever they are.
        log.Add("FindAutoTarget", id, h);
        return autoTarget;
    }
    uint32_t FindSkillByDefFunc(int32_t n) override
    {
        // std::map iterates in ascending id order, so the lowest id of kind 2 with that def-func
        // wins. E.g. {10 of kind 1, 12, 13 of def-func 17} searched for def-func 16 gives 12.
        for (const auto& [id, s] : skills)
            if (s.kind == 2 && s.defFunc == n)
                return id;
        return 0;
    }

    // The defaults are the state in which a plain jump goes through: no flags, scene state 1, not
    // busy, no target, jumping allowed.
    uint32_t avatarFlags = 0;
    int32_t sceneState = 1;
    bool actionBusy = false;
    int32_t target = -1;
    bool action4Free = false;
    bool canJump = true;
    // SetUp puts the avatar, NPC 0, in this set.
    std::set<int32_t> inUse;
    std::map<int32_t, int32_t> tabView;
    std::map<uint32_t, std::pair<int32_t, int32_t>> units;  // handle -> (unit kind, NPC)
    std::map<uint32_t, JumpSkill> skills;
    std::map<uint32_t, int32_t> checkResults;                // skill -> TryCastSkill's code
    // Overrides of the 60-plus-index rule in GetActionAniIndex, keyed by cast action.
    std::map<int32_t, int32_t> aniIndex;
    std::map<int32_t, int32_t> motionFrames;                 // animation -> frames of the avatar's figure
    // -1 means the search finds no target.
    int32_t autoTarget = -1;
};

// The camera's heading and the scene picks are the test's.
class JumpGraphic : public zktest::RecordingGraphic {
public:
    explicit JumpGraphic(zktest::CallLog& log) : RecordingGraphic(log) {}
    bool PickScene(const char* scene, int32_t mask, int32_t extraMask, int32_t x, int32_t y, int32_t flags,
                   int32_t ox, int32_t oy, int32_t oz, SScenePick* out) override
    {
        // Logs every argument and then always succeeds with the preset pick, so what a catch or
        // follow-up hits is whatever the test stored in pick.
        log.Add("IGraphic::PickScene", scene, mask, extraMask, x, y, flags, ox, oy, oz);
        *out = pick;
        return true;
    }
    // Only parameter kind 10 is answered; any other kind reads 0.
    int32_t GetCameraParam(int32_t kind) override { return kind == 10 ? cameraHeading : 0; }

    SScenePick pick;
    int32_t cameraHeading = 0;
};

// Installed by SSetMapMovies in SetUp and removed in TearDown before the fixture member is
// destroyed.
class MovieSwitch final : public IMapMovies {
public:
    bool IsMoviePlaying() override { return playing; }
    bool playing = false;
};

// A module over the world above, a robot, and a client interface given the
// graphics object (so the camera and picks reach it) with a core whose
// scripts record every OnPlayerEvent call into the global "events".
class CtrlJumpTest : public ::testing::Test {
public:
    static constexpr uint32_t kNow = 100000;
    static constexpr int32_t kMapId = 1;

    void SetUp() override
    {
        plat::SetTestClock(kNow, 1700000000);
        SSetClientCoreHooks({});
        // Static, so the address stored in the hooks stays valid after SetUp returns.
        static SClientModuleFactories none;
        SClientInterfaceHooks hooks;
        hooks.moduleFactories = &none;
        SSetClientInterfaceHooks(hooks);
        iface = new SClientInterface();
        // A failed assertion here ends SetUp, and gtest then skips the test body.
        ASSERT_EQ(1, iface->Init(graphic.Get()));
        // OnPlayerEvent answers any field name with a function that appends "name(args);" to
        // events, with each argument passed through tostring, so OnJump(7) leaves "OnJump(7);".
        ASSERT_TRUE(SGetScriptEnv()->DoString(
            "events = ''\nprobe = ''\n"
            "OnPlayerEvent = setmetatable({}, { __index = function(_, name)\n"
            "  return function(...)\n"
            "    local args = {...}\n"
            "    for i = 1, select('#', ...) do args[i] = tostring(args[i]) end\n"
            "    events = events .. name .. '(' .. table.concat(args, ',') .. ');'\n"
            "  end\n"
            "end })\n"));
        SSetMapMovies(&movies);
        map.MapId = kMapId;
        // JumpPositionTest reaches the map through the walker; a test clears this pointer to check
        // the case without a map.
        world.walker.map = &map;
        // NPC 0 is the avatar: it stands at kAvatarPos, faces kFacing and is marked in use.
        world.npcPos[0] = kAvatarPos;
        world.heading = kFacing;
        world.inUse.insert(0);
        ctrl.Init();
    }
    void TearDown() override
    {
        SSetMapMovies(nullptr);
        map.MapId = 0;
        // Shutdown comes before Release; hooks and the clock are reset only after the interface is
        // gone.
        iface->Shutdown();
        iface->Release();
        SSetClientInterfaceHooks({});
        SSetClientCoreHooks({});
        plat::ClearTestClock();
    }

    // The OnPlayerEvent calls since the last look.
    std::string Events()
    {
        // Copying and clearing happen in one chunk, so each call returns only the events raised
        // since the previous call. probe is always a string here because events starts as ''.
        SGetScriptEnv()->DoString("probe = events; events = ''");
        lua_State* L = SGetScriptEnv()->GetLuaState();
        lua_getglobal(L, "probe");
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 1);
        return s;
    }

    // A learnt skill that serves `slot` and sits in it.
    void Slot(int32_t slot, uint32_t id, JumpSkill s = {})
    {
        // defFunc equal to the slot lets FindSkillByDefFunc find the skill. Writing skillSlots
        // directly skips OnSkillAdded, so the robot's reach table is left untouched.
        s.defFunc = slot;
        world.skills[id] = s;
        ctrl.skillSlots[slot] = id;
    }

    static constexpr SPoint3 kAvatarPos{1000, 2000, 30};
    static constexpr int32_t kFacing = 1234;

    // Declared before graphic and world, which keep a reference to it; members are built in
    // declaration order.
    zktest::CallLog log;
    SSmtPtr<JumpGraphic> graphic{new JumpGraphic(log)};
    SClientInterface* iface = nullptr;
    JumpWorld world{log};
    // Declared after world, so it is built after the world and destroyed before it.
    ScopedCtrlWorld installed{&world};
    MovieSwitch movies;
    SMap map;
    SClientRobotMgr robot;
    SClientPlayerCtrMgr ctrl;
};

} // namespace ctrltest
