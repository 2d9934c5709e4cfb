#pragma once
// The guide robot's tests: the player core with "Hero" in the game (Lua,
// the feature world's level, the requests sent), a map set whose current
// map is one of five template maps, a world of NPCs laid into map cells,
// a recording player control and scripted answers of the quest scripts.
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "control/robot_mgr.h"
#include "map/instance_choice.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "map/map_set.h"
#include "tests/logic/control/ctrl_world_fake.h"
#include "tests/logic/map/map_links_fixture.h"
#include "tests/logic/player/feature_test_util.h"
#include "tests/logic/player/request_log.h"

namespace robottest {

using zktest::CallLog;

// Map ids of the template table.
constexpr int32_t kCity = 1;       // map_type 0
constexpr int32_t kField = 2;      // map_type 5
constexpr int32_t kInstance = 3;   // a gaming instance
constexpr int32_t kGroupInst = 4;  // a gaming instance of instance-choice group 1
constexpr int32_t kAvatar = 0;     // the avatar's pool index
constexpr int32_t kMainTask = 700;

struct Npc {
    uint32_t id = 0;
    int32_t kind = 0;
    SPoint3 pos;
    int32_t cell = 0;        // which of the nearby cells lists it
    int32_t map = kField;
    uint32_t flags = 0;
    bool dead = false;
    int32_t action = 0;
    int32_t relation = 8;    // to the avatar's owner
    uint32_t function = 0;
    std::set<int32_t> tasks;
    int32_t owner = -1;      // -1: itself
    int32_t col17 = 0;
};

struct Skill {
    bool known = true;
    bool cooling = false;
    bool payable = true;
    int32_t canAct = 0;
    std::map<int32_t, int32_t> cols;  // template columns; the row exists
};

// NPCs, skills and the avatar; the avatar is NPC 0 and its flags the NPC's.
class RobotWorld : public ctrltest::FakeCtrlWorld, public SNoMapCellObjects {
public:
    explicit RobotWorld(CallLog& log) : FakeCtrlWorld(log)
    {
        Npc& self = npcs[kAvatar];
        self.id = 1;
        self.pos = SPoint3{1000, 1000, 0};
    }

    std::map<int32_t, Npc> npcs;
    std::map<uint32_t, Skill> skills;
    int32_t canActZero = 0;   // the avatar's skill check for skill 0
    int32_t mainTask = 0;
    int32_t talent = 0;
    bool blocking = false;
    int32_t bodyEffects = 500;
    bool castProgress = false;
    int32_t frames = 0, step = 0;

    // The nearby cells rebuilt from the NPCs (each in its `cell`, in
    // pool-index order).
    int32_t GetNearbyCells(int32_t npc, SMapCell** out, int32_t maxCount, int32_t) override
    {
        if (npc != avatar)
            return 0;
        int32_t used = 0;
        for (SMapCell& c : m_cells)
            c.Npcs.Clear();
        for (const auto& [index, n] : npcs) {
            if (n.cell < 0 || n.cell >= kMaxNearbyCells)
                continue;
            m_cells[n.cell].Npcs.Append(index);
            used = std::max(used, n.cell + 1);
        }
        used = std::min(used, maxCount);
        for (int32_t k = 0; k < used; ++k)
            out[k] = &m_cells[k];
        return used;
    }
    bool GetNpcPos(int32_t npc, SPoint3* out) override
    {
        const auto it = npcs.find(npc);
        if (it == npcs.end())
            return false;
        *out = it->second.pos;
        return true;
    }
    int32_t NpcKind(int32_t npc) override { return Find(npc) ? Find(npc)->kind : -1; }
    bool IsNpcInUse(int32_t npc) override { return Find(npc) != nullptr; }
    uint32_t NpcServerId(int32_t npc) override { return Find(npc) ? Find(npc)->id : 0; }
    bool IsNpcDead(int32_t npc) override { return !Find(npc) || Find(npc)->dead; }
    uint32_t NpcFlags(int32_t npc) override { return Find(npc) ? Find(npc)->flags : 0; }
    int32_t NpcMapId(int32_t npc) override { return Find(npc) ? Find(npc)->map : -1; }
    int64_t GetDistSq(int32_t a, int32_t b) override
    {
        const Npc* x = Find(a);
        const Npc* y = Find(b);
        if (!x || !y || x->map != y->map)
            return INT64_MAX;
        const int64_t dx = x->pos.x - y->pos.x, dy = x->pos.y - y->pos.y, dz = x->pos.z - y->pos.z;
        return dx * dx + dy * dy + dz * dz;
    }
    // The relation of an NPC's owner to the avatar's.
    int32_t GetRelation(int32_t a, int32_t b) override
    {
        if (a != avatar || !Find(b))
            return 1;
        return Find(b)->relation;
    }
    int32_t GetOwner(int32_t npc) override
    {
        const Npc* n = Find(npc);
        return n && n->owner >= 0 ? n->owner : npc;
    }
    uint32_t GetFunctionType(int32_t npc) override { return Find(npc) ? Find(npc)->function : 0; }
    bool HasTaskRelation(int32_t npc, int32_t task) override { return Find(npc) && Find(npc)->tasks.count(task); }
    int32_t NpcActionKind(int32_t npc) override { return Find(npc) ? Find(npc)->action : -1; }
    int32_t GetTemplateCol17(int32_t npc) override { return Find(npc) ? Find(npc)->col17 : 0; }
    void ReqSwFight() override { log.Add("ReqSwFight"); }
    void SetFightState(int32_t fight) override
    {
        log.Add("SetFightState", fight);
        npcs[kAvatar].flags = fight ? npcs[kAvatar].flags | 4u : npcs[kAvatar].flags & ~4u;
    }
    void ClientAddBodyEF(int32_t effect, int32_t flag) override { log.Add("ClientAddBodyEF", effect, flag); }
    int32_t BodyEffectCount() override { return bodyEffects; }

    int32_t CanActSkill(uint32_t skill) override
    {
        if (skill == 0)
            return canActZero;
        return skills.count(skill) ? skills[skill].canAct : 1;
    }
    bool HasSkill(uint32_t skill) override { return skills.count(skill) && skills[skill].known; }
    bool IsSkillCoolingDown(uint32_t skill) override { return skills.count(skill) && skills[skill].cooling; }
    bool CanPayCost(uint32_t skill) override { return skills.count(skill) && skills[skill].payable; }
    bool SkillTemplateExists(uint32_t skill) override { return skills.count(skill) != 0; }
    bool SkillTemplateCol(uint32_t skill, int32_t column, int32_t* value) override
    {
        const auto s = skills.find(skill);
        if (s == skills.end())
            return false;
        const auto c = s->second.cols.find(column);
        *value = c != s->second.cols.end() ? c->second : 0;
        return true;
    }
    bool GetCastProgress(int32_t* f, int32_t* s) override
    {
        *f = frames;
        *s = step;
        return castProgress;
    }
    int32_t GetCurMainTalent() override { return talent; }
    int32_t GetCurMainTask() override { return mainTask; }
    bool IsTaskBlocking() override { return blocking; }

    // The cells' view of the NPCs.
    bool IsNpcValid(int32_t npc) override { return Find(npc) != nullptr; }
    bool IsLocalAvatar(int32_t npc) override { return npc == avatar; }

private:
    Npc* Find(int32_t npc)
    {
        const auto it = npcs.find(npc);
        return it != npcs.end() ? &it->second : nullptr;
    }
    std::array<SMapCell, kMaxNearbyCells> m_cells;
};

// The player control as the robot uses it, recorded.
class RecordingCtrl final : public IRobotCtrl {
public:
    explicit RecordingCtrl(CallLog& log) : log(log) {}
    bool Present() override { return true; }
    int32_t CtrlStyle() override { return style; }
    void SetCtrlStyle(int32_t s) override
    {
        log.Add("SetCtrlStyle", s);
        style = s;
    }
    bool GuideActive() override { return guide; }
    bool AutoPathing() override { return autoPathing; }
    void StopAutoPath() override { log.Add("StopAutoPath"); }
    int32_t CastAtNpc(uint32_t skill, int32_t npc, const SPoint3& p) override
    {
        log.Add("CastAtNpc", skill, npc, p.x, p.y, p.z);
        return castStarts;
    }
    bool CanWalkStraightTo(const SPoint3&) override { return straight; }
    void ApproachPoint(const SPoint3& p, int32_t stop) override { log.Add("ApproachPoint", p.x, p.y, p.z, stop); }
    void ForcedAutoGoto(int32_t mapId, const SPoint3& p) override { log.Add("ForcedAutoGoto", mapId, p.x, p.y, p.z); }
    void ForcedGotoGuidePoint() override { log.Add("ForcedGotoGuidePoint"); }
    void StartUseNpc(uint32_t id) override { log.Add("StartUseNpc", id); }
    uint32_t SlotSkill(int32_t slot) override { return slots[slot]; }

    CallLog& log;
    int32_t style = 0;
    bool guide = false;
    bool autoPathing = false;
    int32_t castStarts = 1;
    bool straight = true;
    uint32_t slots[24] = {};
};

// The quest scripts: every call is logged as "Table.Name"; a function
// answers answers["Name"] (nil when unset).
inline const char* kQuestScripts = R"(
answers = {}
local function scripted(category)
  return setmetatable({}, { __index = function(_, name)
    return function(...)
      events[#events + 1] = category .. "." .. name
      return answers[name]
    end
  end })
end
Tasks = scripted("Tasks")
GuidePrompt = scripted("GuidePrompt")
NPCDialogue = scripted("NPCDialogue")
)";

class RobotCore : public playertest::FeatureCore {
protected:
    void SetUp() override
    {
        FeatureCore::SetUp();
        Enter();
        me = SGetMe();
        ASSERT_NE(me, nullptr);
        world.level = 20;

        maplinks::MapTables t;
        t.templates = {maplinks::MapTpl(kCity, {{kMapTplType, "0"}}),
                       maplinks::MapTpl(kField, {{kMapTplType, "5"}}),
                       maplinks::MapTpl(kInstance, {{kMapTplType, "1"}, {kMapTplIsInstance, "1"}}),
                       maplinks::MapTpl(kGroupInst, {{kMapTplType, "1"}, {kMapTplIsInstance, "1"}})};
        t.groups = {maplinks::Group(1, {kGroupInst})};
        tables = std::make_unique<maplinks::ScopedMapTables>(t);
        ASSERT_TRUE(tables->Loaded());
        ASSERT_EQ(gMaps.Create<SMap>(2), 1);
        map = gMaps.New<SMap>();
        ASSERT_NE(map, nullptr);
        mapSet.CurMapSlot = gMaps.IndexOf(map);
        UseMap(kField);

        ctrlWorld.walker.map = map;
        SSetPlayerCtrlWorld(&ctrlWorld);
        SSetMapCellObjects(&ctrlWorld);
        SSetRobotCtrl(&ctrl);
        // The instance choice tells the robot through the client's own
        // instance world, as in the running client.
        SSetInstanceWorld(&instanceWorld);

        // As at start-up, while the modules are initialised.
        core->GetScriptEnv()->SetGlobalModiMode(true);
        ASSERT_TRUE(Lua(kQuestScripts));
        tolua_usertype(L(), "SClientRobotMgr");
        robot = std::make_unique<SClientRobotMgr>();
        ASSERT_TRUE(robot->Init());
        // Init leaves the mode on for the modules and scripts after it.
        ASSERT_TRUE(Lua("afterRobotInit = true"));
        core->GetScriptEnv()->SetGlobalModiMode(false);
        robot->SetGuideAllowed(1);
        ClearRaised();
        Requests();
    }
    void TearDown() override
    {
        robot.reset();
        SSetInstanceWorld(nullptr);
        SSetRobotCtrl(nullptr);
        SSetMapCellObjects(nullptr);
        SSetPlayerCtrlWorld(nullptr);
        map->MapId = 0;
        mapSet.CurMapSlot = -1;
        gMaps.Free();
        tables.reset();
        FeatureCore::TearDown();
    }

    // The current map (and the avatar's) becomes map `id`.
    void UseMap(int32_t id, uint32_t flags = 0)
    {
        map->MapId = id;
        map->SpecialFlags = flags;
        for (auto& [index, n] : ctrlWorld.npcs)
            n.map = id;
    }
    // Script answers: Lua text such as "answers.IsVisible = true".
    void Answer(const std::string& text)
    {
        core->GetScriptEnv()->SetGlobalModiMode(true);
        ASSERT_TRUE(Lua(text.c_str()));
        core->GetScriptEnv()->SetGlobalModiMode(false);
    }
    void Advance(uint32_t ms) { plat::AdvanceTestClock(ms); }
    // The requests sent since the last call, as "Name i5 u7".
    std::vector<std::string> Requests()
    {
        std::vector<std::string> out;
        for (const playertest::Bytes& frame : cnn.sent)
            out.push_back(playertest::DecodeRequest(frame));
        cnn.sent.clear();
        return out;
    }
    // The events raised since the last call.
    std::vector<std::string> TakeRaised()
    {
        std::vector<std::string> out = Raised();
        ClearRaised();
        return out;
    }
    // The robot on, in a state, with nothing waited for.
    void Running(int32_t state)
    {
        robot->Enable(1);
        robot->robotState = state;
        robot->waitUntil = 0;
        log.Clear();
        ClearRaised();
    }
    // An NPC at (x, 1000, 0) in the avatar's map.
    Npc& AddNpc(int32_t index, int32_t kind, int32_t x, int32_t cell = 0)
    {
        Npc& n = ctrlWorld.npcs[index];
        n.id = 1000u + static_cast<uint32_t>(index);
        n.kind = kind;
        n.pos = SPoint3{x, 1000, 0};
        n.cell = cell;
        n.map = map->MapId;
        return n;
    }

    SPlayer* me = nullptr;
    std::unique_ptr<maplinks::ScopedMapTables> tables;
    SMapSet mapSet;
    SMap* map = nullptr;
    CallLog log;
    RobotWorld ctrlWorld{log};
    RecordingCtrl ctrl{log};
    SMapInstanceWorld instanceWorld;
    std::unique_ptr<SClientRobotMgr> robot;
};

} // namespace robottest
