// The missile module's 50 ms tick and a 200-step catch-up, against the same
// work with the object tests off.
//
// World: one map of 16 x 16 cells (65,536 units square, no scene geometry;
// the missiles ignore barriers) with the NPC pool's 778 objects in view
// spread over it, 256 of them casters. Tick: 256 straight missiles, each
// starting at its caster and flying 400 units a step with a collision radius
// of 100, put back at their start before every tick; the baseline's
// template turns the object tests off (missle_mcolide_flag bit 4), so the
// difference is what the hit tests cost. Catch-up: one missile that waited
// 200 steps for its caster replays them in one update, with and without
// object tests.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/fixed_math.h"
#include "bench/npc_view.h"
#include "config/cfg_list.h"
#include "config/motion_table.h"
#include "config/skill_tables.h"
#include "core/logic_pools.h"
#include "fuzz/fuzz_tables.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "skill/missile/missle.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/world_seams.h"

namespace {

constexpr int32_t kMapSide = 16 * 4096;
constexpr int32_t kMissles = 256;
constexpr int32_t kWithTests = 1;
constexpr int32_t kWithoutTests = 2;
constexpr int32_t kCatchUpSteps = 200;

// Two templates: straight, free of barriers, radius 100, never ending by
// hits or time; the second without object tests.
bool InstallTemplates()
{
    const STabConfigCreator& creator = gMissleTemplateSetCreator;
    const std::vector<std::pair<std::string, std::string>> cells = {
        {"missle_move_kind", "1"},       {"missle_ignore_barrier", "1"},   {"missle_colide_range", "100"},
        {"missle_colide_vanlish", "0"},  {"missle_max_hitcount", "0"},     {"missle_lifetime", "-1"},
        {"missle_startwaittime", "0"},   {"missle_represent_flag", "0"},   {"missle_canrepeatdamage", "1"},
        {"missle_colide_stop", "0"},     {"missle_damageinterval", "0"},   {"missle_atkfollower", "1"},
        {"missle_damage_land", "1"},     {"missle_damage_filter_self", "0"}, {"missle_mcolideflloweref", "0"},
        {"missle_speed", "8000"}};
    std::string text;
    const auto& columns = creator.GetSchema().columns;
    for (size_t i = 0; i < columns.size(); ++i)
        text += (i ? "\t" : "") + columns[i].name;
    text += "\r\n";
    for (size_t i = 0; i < columns.size(); ++i)
        text += i ? "\t0" : "0";
    text += "\r\n";
    for (const char* flag : {"4", "20"}) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i)
                text += "\t";
            if (columns[i].name == "missle_mcolide_flag") {
                text += flag;
                continue;
            }
            for (const auto& cell : cells)
                if (cell.first == columns[i].name)
                    text += cell.second;
        }
        text += "\r\n";
    }
    static SNpcMotionTable motions;
    ILogicCfg* t = gMissleTemplateSetCreator.Create();
    auto* set = static_cast<SMissleTemplateSet*>(t);
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    set->SetText(copy, true);
    if (!set->STabConfigHelper::Parse(nullptr) || !set->BuildRecords(&motions))
        return false;
    SGetClientCfgList().m_fixed[SCfgSlotOf(kMissleTemplateName)] = new zkfuzz::TableReader(t);
    return true;
}

struct World {
    SMap* map = nullptr;
    SNpcSet* npcs = nullptr;
    SMissleSet* missles = nullptr;
    std::vector<int32_t> casters;
    std::vector<SPoint3> starts;
    std::vector<SPoint3> dirs;
    bool ok = false;
};

World& TheWorld()
{
    static World world = [] {
        World w;
        if (g_MathUtility.Init() != 1 || gMaps.Create<SMap>(2) != 1 || SCreateMapCellPool(0) != 1 ||
            SCreateMisslePool(0) != 1 || !InstallTemplates())
            return w;
        SInstallWorldSeams();
        w.map = gMaps.New<SMap>();
        w.map->SlotIndex = 0;
        w.map->MapId = 1;
        if (!w.map->Grid.Init(0, kMapSide, kMapSide))
            return w;
        std::mt19937 rng(23);
        std::uniform_int_distribution<int32_t> coord(1000, kMapSide - 1000);
        std::vector<std::pair<int32_t, SPoint3>> placed;
        w.npcs = npcbench::MakeView([&](SNpc& npc, uint32_t id) {
            npc.m_nKind = kNpcKindNoTitle;
            npc.m_nSync[kSyncCamp] = id <= kMissles + 1 ? 1 : 2;
            placed.push_back({npc.m_nIndex, SPoint3{coord(rng), coord(rng), 0}});
        });
        if (w.npcs == nullptr)
            return w;
        for (const auto& [index, pos] : placed) {
            SNpc* npc = SGetNpc(index);
            npc->m_nMapIndex = 0;
            w.map->LinkNpcToCell(index, w.map->GetCellIndex(pos));
            npc->m_pos = pos;
            if (npc->m_nSync[kSyncCamp] == 1 && static_cast<int32_t>(w.casters.size()) < kMissles) {
                w.casters.push_back(index);
                w.starts.push_back(SPoint3{pos.x, pos.y, 100});
                const int32_t angle = static_cast<int32_t>(rng() & 0xFFFF);
                w.dirs.push_back(SPoint3{g_MathUtility.Cos(angle), g_MathUtility.Sin(angle), 0});
            }
        }
        w.missles = new SMissleSet();
        w.ok = static_cast<int32_t>(w.casters.size()) == kMissles;
        return w;
    }();
    return world;
}

// The 256 missiles of a template, created anew at their starts.
void MakeMissles(World& w, int32_t templateId)
{
    while (!w.missles->m_ids.empty())
        w.missles->DestroyMissle(w.missles->m_ids.begin()->second);
    for (int32_t i = 0; i < kMissles; ++i) {
        const SPoint3& p = w.starts[static_cast<size_t>(i)];
        SMissle* m = SGetMissle(w.missles->CreateMissle(templateId, 0, p.x, p.y, p.z, i + 1));
        if (m == nullptr)
            continue;
        m->SetCaster(w.casters[static_cast<size_t>(i)]);
        m->m_nTargetFilter = 0x2;
        const SPoint3& d = w.dirs[static_cast<size_t>(i)];
        m->SetDirection(d.x, d.y, d.z, 1);
        m->Prepare();
        m->Launch();
    }
}

void PutBack(World& w)
{
    for (const auto& [id, index] : w.missles->m_ids) {
        SMissle* m = SGetMissle(index);
        m->m_Pos = w.starts[static_cast<size_t>(id - 1)];
        m->RelinkCell();
    }
}

void RunTick(benchmark::State& state, int32_t templateId)
{
    World& w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("no world");
        return;
    }
    MakeMissles(w, templateId);
    for (auto _ : state) {
        PutBack(w);
        w.missles->Tick();
    }
    state.SetItemsProcessed(state.iterations() * kMissles);
}

void RunCatchUp(benchmark::State& state, int32_t templateId)
{
    World& w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("no world");
        return;
    }
    MakeMissles(w, templateId);
    SMissle* m = SGetMissle(w.missles->FindMissleIndex(1));
    if (m == nullptr) {
        state.SkipWithError("no missile");
        return;
    }
    // Toward the middle of the map, slowly enough to stay in it.
    SPoint3 aim{kMapSide / 2 - w.starts[0].x, kMapSide / 2 - w.starts[0].y, 0};
    SNormalizeVector3(aim);
    m->SetDirection(aim.x, aim.y, 0, 1);
    for (auto _ : state) {
        m->m_Pos = w.starts[0];
        m->RelinkCell();
        m->m_nState = kMissleFlying;
        m->m_bFinished = 0;
        m->m_nSpeed = 100;
        m->m_nTick = 0;
        m->m_bWaitingSync = 1;
        m->m_nSyncWaitA = kMissleSyncWaitSteps - kCatchUpSteps;
        m->Update();
    }
    state.SetItemsProcessed(state.iterations() * kCatchUpSteps);
}

void BM_MissleTick(benchmark::State& state) { RunTick(state, kWithTests); }
void BM_MissleTick_Baseline(benchmark::State& state) { RunTick(state, kWithoutTests); }
void BM_MissleCatchUp(benchmark::State& state) { RunCatchUp(state, kWithTests); }
void BM_MissleCatchUp_Baseline(benchmark::State& state) { RunCatchUp(state, kWithoutTests); }

} // namespace

BENCHMARK(BM_MissleTick);
BENCHMARK(BM_MissleTick_Baseline);
BENCHMARK(BM_MissleCatchUp);
BENCHMARK(BM_MissleCatchUp_Baseline);
BENCHMARK_MAIN();
