/*
 * Stands in for the player control world. Each query is answered from a public field or map that a
 * test sets directly. The requests, and the function-NPC search, are written to the shared CallLog
 * under their name and arguments, so tests can assert on what was asked and in what order. A
 * lookup that misses reports false or -1 and leaves its out-parameters as they were.
 * ScopedMathTables and ScopedCtrlWorld set up the global math tables and the installed world for
 * one test and undo that when they go out of scope.
 */
#pragma once
// A recording world for the player control tests: an avatar (NPC 0) and
// NPCs at set positions, a walker record, NPC templates, team members and
// the robot flag; every request is written to the call log.

#include <cstdint>
#include <map>

#include "control/player_ctrl_world.h"
#include "tests/support/fakes/call_log.h"

namespace ctrltest {

// One template row. function defaults to -1, the same value NpcTemplateFunction gives for a
// missing id.
struct FakeTemplate {
    int32_t function = -1;
    int32_t type = 0;
};

// Map id and position pair used by autoPath, members and functionNpcs; in functionNpcs the mapId
// field carries the template id instead.
struct FakeMember {
    int32_t mapId = 0;
    SPoint3 pos;
};

class FakeCtrlWorld : public SNoPlayerCtrlWorld {
public:
    // The log is held by reference, so it has to outlive the world; the player control fixture
    // declares it first for that reason.
    explicit FakeCtrlWorld(zktest::CallLog& log) : log(log) {}

    int32_t AvatarNpcIndex() override { return avatar; }
    bool GetWalker(int32_t npc, SCtrlWalker* out) override
    {
        // Only the avatar has a walker. With avatar set to -1, every index is refused and out is
        // left as it was.
        if (npc != avatar || npc < 0)
            return false;
        *out = walker;
        return true;
    }
    bool GetNpcPos(int32_t npc, SPoint3* out) override
    {
        // The avatar's position is npcPos at the avatar index, so tests move the avatar by writing
        // npcPos[0].
        auto it = npcPos.find(npc);
        if (it == npcPos.end())
            return false;
        *out = it->second;
        return true;
    }
    bool IsAvatarAlive() override { return alive; }
    int32_t ActionBlocksMove() override { return blocksMove; }
    int32_t ActionKind() override { return actionKind; }
    void StopActionToIdle() override { log.Add("StopToIdle"); }
    bool IsPlayerFlag1() override { return playerFlag1; }
    bool IsRunning() override { return running; }
    int32_t Heading() override { return heading; }
    void FacePoint(const SPoint3& p, int32_t flag) override { log.Add("FacePoint", p.x, p.y, p.z, flag); }
    void CmdMoveTo(const SPoint3& p, int32_t run) override { log.Add("CmdMoveTo", p.x, p.y, p.z, run); }
    void ReqMoveTo(const SPoint3& p, int32_t h, int32_t run) override { log.Add("ReqMoveTo", p.x, p.y, p.z, h, run); }
    bool InCatchState() override { return catchState; }
    void MarkHeadingSent(uint32_t now) override { log.Add("MarkHeadingSent", now); }
    void RemoveEffect(int32_t effect) override { log.Add("RemoveEffect", effect); }
    bool IsInterruptible() override { return interruptible; }
    uint32_t RunningSkill() override { return runningSkill; }
    int32_t FigureState() override { return figureState; }
    // Only action 48 has an entry, and only while freeControlAni is on.
    bool HasAniEntry(int32_t action) override { return action == 48 && freeControlAni; }
    // Reads three headings, so the caller's array needs at least three entries.
    void ReqSkillOp2(const int32_t* h) override { log.Add("ReqSkillOp2", h[0], h[1], h[2]); }
    void ReqSkillOp4(const int32_t* h) override { log.Add("ReqSkillOp4", h[0], h[1], h[2]); }
    void ReqSkillOp5(int32_t x, int32_t y) override { log.Add("ReqSkillOp5", x, y); }
    bool GetNpcAutoPathPos(int32_t templateId, int32_t* mapId, SPoint3* pos) override
    {
        auto it = autoPath.find(templateId);
        if (it == autoPath.end())
            return false;
        *mapId = it->second.mapId;
        *pos = it->second.pos;
        return true;
    }
    int32_t FindPlayerNpcIndex(uint32_t roleId) override
    {
        auto it = players.find(roleId);
        return it == players.end() ? -1 : it->second;
    }
    int32_t FindNpcByID(uint32_t serverId) override
    {
        auto it = npcsById.find(serverId);
        return it == npcsById.end() ? -1 : it->second;
    }
    bool FindNpcByFunctionType(uint32_t mask, SPoint3* pos, int32_t* templateId) override
    {
        // Logged before the lookup, so a miss still shows up in the call log.
        log.Add("FindNpcByFunctionType", mask);
        auto it = functionNpcs.find(mask);
        if (it == functionNpcs.end())
            return false;
        *pos = it->second.pos;
        *templateId = it->second.mapId;
        return true;
    }
    int32_t ValidateTargetNpc() override { return targetNpc; }
    int32_t NpcKind(int32_t npc) override
    {
        auto it = npcKinds.find(npc);
        return it == npcKinds.end() ? -1 : it->second;
    }
    void SetTintColor(int32_t npc, int32_t inRange) override { log.Add("SetTintColor", npc, inRange); }
    bool IsPlayerInRange(int32_t) override { return inUseRange; }
    bool CanTalk() override { return canTalk; }
    void ReqDialogNpc(uint32_t id) override { log.Add("ReqDialogNpc", id); }
    // Any row counts, including a default-constructed one, which is how tests make a template
    // exist.
    bool NpcTemplateExists(int32_t id) override { return templates.count(id) != 0; }
    int32_t NpcTemplateFunction(int32_t id) override
    {
        auto it = templates.find(id);
        return it == templates.end() ? -1 : it->second.function;
    }
    int32_t NpcTemplateType(int32_t id) override
    {
        auto it = templates.find(id);
        return it == templates.end() ? -1 : it->second.type;
    }
    bool FindTeamMembByID(uint32_t roleId, int32_t* mapId, SPoint3* pos) override
    {
        auto it = members.find(roleId);
        if (it == members.end())
            return false;
        *mapId = it->second.mapId;
        *pos = it->second.pos;
        return true;
    }
    bool IsRobotEnabled() override { return robotEnabled; }
    // Keeps the flag in step with the request, so a later IsRobotEnabled sees the change.
    void RobotEnable(int32_t on) override
    {
        log.Add("RobotEnable", on);
        robotEnabled = on != 0;
    }

    zktest::CallLog& log;
    // NPC index of the avatar; -1 stands for no avatar and makes GetWalker fail.
    int32_t avatar = 0;
    SCtrlWalker walker;
    std::map<int32_t, SPoint3> npcPos;
    bool alive = true;
    // Returned as is by ActionBlocksMove; the walk tests use 0 for an action that holds the avatar
    // in place.
    int32_t blocksMove = 1;
    int32_t actionKind = 0;
    bool playerFlag1 = false;
    bool running = false;
    int32_t heading = 0;
    bool catchState = false;
    bool interruptible = true;
    uint32_t runningSkill = 0;
    int32_t figureState = 0;
    bool freeControlAni = true;
    // template id -> (map id, position)
    std::map<int32_t, FakeMember> autoPath;
    std::map<uint32_t, int32_t> players;   // role id -> NPC index
    std::map<uint32_t, int32_t> npcsById;  // server id -> NPC index
    // mask -> (template id in mapId, position)
    std::map<uint32_t, FakeMember> functionNpcs;
    int32_t targetNpc = -1;
    std::map<int32_t, int32_t> npcKinds;
    bool inUseRange = false;
    bool canTalk = true;
    std::map<int32_t, FakeTemplate> templates;
    std::map<uint32_t, FakeMember> members;
    bool robotEnabled = false;
};

// The math tables for the scope (built when nobody has built them yet).
class ScopedMathTables {
public:
    // Builds the tables only when nobody has built them and remembers whether Init returned 1. The
    // destructor then releases only tables this scope built and leaves earlier ones alone.
    ScopedMathTables() : m_built(!g_MathUtility.IsBuilt() && g_MathUtility.Init() == 1) {}
    ~ScopedMathTables()
    {
        if (m_built)
            g_MathUtility.Release();
    }
    // Copying is deleted so that one build cannot be released twice.
    ScopedMathTables(const ScopedMathTables&) = delete;
    ScopedMathTables& operator=(const ScopedMathTables&) = delete;

private:
    bool m_built;
};

// Installs a world for the test's scope.
class ScopedCtrlWorld {
public:
    // The destructor installs nullptr rather than any earlier world, so a nested instance leaves
    // no world installed when it ends.
    explicit ScopedCtrlWorld(IPlayerCtrlWorld* world) { SSetPlayerCtrlWorld(world); }
    ~ScopedCtrlWorld() { SSetPlayerCtrlWorld(nullptr); }
    ScopedCtrlWorld(const ScopedCtrlWorld&) = delete;
    ScopedCtrlWorld& operator=(const ScopedCtrlWorld&) = delete;
};

} // namespace ctrltest
