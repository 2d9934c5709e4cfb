// The guide robot's fight-target choice against a plain nearest-hostile loop.
//
// 200 NPCs stand in the nine map cells around the avatar: mostly hostile
// monsters, some friendly, some of kind 4 (near only), every tenth related
// to the main task, none with the fight-first function bit (so the choice
// looks at all of them). The choice walks the cells with their iteration
// cursors and applies every rule; the baseline walks the same 200 indices
// in a vector and keeps the nearest hostile one. Both ask the same world
// for distances and relations.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "control/player_ctrl_world.h"
#include "control/robot_mgr.h"
#include "map/map_cell.h"
#include "map/map_cell_grid.h"

namespace {

constexpr int32_t kNpcs = 200;
constexpr int32_t kMainTask = 700;
constexpr int32_t kAvatar = 0;

struct Npc {
    SPoint3 pos;
    int32_t kind = 3;
    int32_t relation = 8;
    bool related = false;
};

// NPC 0 is the avatar; 1..200 the others, laid into nine cells.
class BenchWorld final : public IPlayerCtrlWorld, public IMapCellObjects {
public:
    BenchWorld()
    {
        npcs.resize(kNpcs + 1);
        npcs[kAvatar].pos = SPoint3{6000, 6000, 0};
        for (int32_t i = 1; i <= kNpcs; ++i) {
            Npc& n = npcs[static_cast<size_t>(i)];
            const int32_t cell = i % kMaxNearbyCells;
            n.pos = SPoint3{2000 + 4096 * (cell % 3) + (i * 37) % 4000, 2000 + 4096 * (cell / 3) + (i * 53) % 4000,
                            0};
            n.kind = i % 7 == 0 ? 4 : 3;
            n.relation = i % 5 == 0 ? 4 : 8;
            n.related = i % 10 == 3;
            cells[static_cast<size_t>(cell)].Npcs.Append(i);
            all.push_back(i);
        }
    }

    std::vector<Npc> npcs;
    std::array<SMapCell, kMaxNearbyCells> cells;
    std::vector<int32_t> all;

    const Npc& At(int32_t i) const { return npcs[static_cast<size_t>(i)]; }

    int32_t GetNearbyCells(int32_t, SMapCell** out, int32_t maxCount, int32_t) override
    {
        int32_t k = 0;
        for (; k < maxCount && k < kMaxNearbyCells; ++k)
            out[k] = &cells[static_cast<size_t>(k)];
        return k;
    }
    int64_t GetDistSq(int32_t a, int32_t b) override
    {
        const SPoint3& p = At(a).pos;
        const SPoint3& q = At(b).pos;
        const int64_t dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        return dx * dx + dy * dy + dz * dz;
    }
    int32_t GetRelation(int32_t, int32_t b) override { return At(b).relation; }
    int32_t NpcKind(int32_t npc) override { return At(npc).kind; }
    bool IsNpcDead(int32_t) override { return false; }
    int32_t NpcMapId(int32_t) override { return 1; }
    int32_t NpcActionKind(int32_t) override { return 0; }
    bool HasTaskRelation(int32_t npc, int32_t task) override { return task == kMainTask && At(npc).related; }
    int32_t GetCurMainTask() override { return kMainTask; }

    int32_t AvatarNpcIndex() override { return kAvatar; }
    bool IsAvatarAlive() override { return true; }
    bool GetWalker(int32_t, SCtrlWalker*) override { return false; }
    bool GetNpcPos(int32_t npc, SPoint3* out) override
    {
        *out = At(npc).pos;
        return true;
    }
    int32_t ActionBlocksMove() override { return 0; }
    int32_t ActionKind() override { return 0; }
    void StopActionToIdle() override {}
    bool IsPlayerFlag1() override { return false; }
    bool IsRunning() override { return false; }
    int32_t Heading() override { return 0; }
    void FacePoint(const SPoint3&, int32_t) override {}
    void CmdMoveTo(const SPoint3&, int32_t) override {}
    void ReqMoveTo(const SPoint3&, int32_t, int32_t) override {}
    bool InCatchState() override { return false; }
    void MarkHeadingSent(uint32_t) override {}
    void RemoveEffect(int32_t) override {}
    bool IsInterruptible() override { return false; }
    uint32_t RunningSkill() override { return 0; }
    int32_t FigureState() override { return 0; }
    bool HasAniEntry(int32_t) override { return false; }
    void ReqSkillOp2(const int32_t*) override {}
    void ReqSkillOp4(const int32_t*) override {}
    void ReqSkillOp5(int32_t, int32_t) override {}
    bool GetNpcAutoPathPos(int32_t, int32_t*, SPoint3*) override { return false; }
    int32_t FindPlayerNpcIndex(uint32_t) override { return -1; }
    int32_t FindNpcByID(uint32_t) override { return -1; }
    bool FindNpcByFunctionType(uint32_t, SPoint3*, int32_t*) override { return false; }
    int32_t ValidateTargetNpc() override { return -1; }
    void SetTintColor(int32_t, int32_t) override {}
    bool IsPlayerInRange(int32_t) override { return false; }
    bool CanTalk() override { return false; }
    void ReqDialogNpc(uint32_t) override {}
    bool NpcTemplateExists(int32_t) override { return false; }
    int32_t NpcTemplateFunction(int32_t) override { return -1; }
    int32_t NpcTemplateType(int32_t) override { return -1; }
    bool FindTeamMembByID(uint32_t, int32_t*, SPoint3*) override { return false; }
    bool IsRobotEnabled() override { return false; }
    void RobotEnable(int32_t) override {}

    bool IsNpcValid(int32_t npc) override { return npc >= 0 && npc <= kNpcs; }
    bool IsObjValid(int32_t) override { return false; }
    bool IsMissleValid(int32_t) override { return false; }
    bool IsLocalAvatar(int32_t npc) override { return npc == kAvatar; }
    void DestroyNpc(int32_t) override {}
    void DetachNpc(int32_t) override {}
    void DestroyObj(int32_t) override {}
    void DestroyMissle(int32_t) override {}
    int32_t ObjId(int32_t) override { return 0; }
    int32_t FocusedObjId() override { return 0; }
    void FocusNearestObj() override {}
};

struct Installed {
    BenchWorld world;
    Installed()
    {
        SSetPlayerCtrlWorld(&world);
        SSetMapCellObjects(&world);
    }
    ~Installed()
    {
        SSetMapCellObjects(nullptr);
        SSetPlayerCtrlWorld(nullptr);
    }
};

void BM_RobotTargetChoice(benchmark::State& state)
{
    Installed installed;
    SClientRobotMgr robot;
    for (auto _ : state)
        benchmark::DoNotOptimize(robot.FindFightTarget());
    state.SetItemsProcessed(state.iterations() * kNpcs);
}
BENCHMARK(BM_RobotTargetChoice);

void BM_RobotTargetChoice_Baseline(benchmark::State& state)
{
    Installed installed;
    IPlayerCtrlWorld& world = SGetPlayerCtrlWorld();
    const std::vector<int32_t>& all = installed.world.all;
    for (auto _ : state) {
        int32_t best = -1;
        int64_t bestSq = kRobotSearchStartSq;
        for (int32_t npc : all) {
            if (world.GetRelation(kAvatar, npc) != 8)
                continue;
            const int64_t d = world.GetDistSq(kAvatar, npc);
            if (d < bestSq) {
                best = npc;
                bestSq = d;
            }
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations() * kNpcs);
}
BENCHMARK(BM_RobotTargetChoice_Baseline);

} // namespace

BENCHMARK_MAIN();
