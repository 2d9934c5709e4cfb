#pragma once
// The action machine's test world: the position tests' world (maps over the
// fake geometry, the NPC pool and set, tables in the reader block) with a
// figure that can walk and run, a player control module, and helpers that
// put an object into any kind or tick its machine.

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "control/player_ctrl_mgr.h"
#include "sys/clock.h"
#include "tests/logic/world/pos_fixture.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"

namespace actiontest {

// Figure 1 runs 40 and walks 20 units a step (figure 2 has no distances).
inline constexpr int32_t kFigureMover = 1;
inline constexpr int32_t kFigureStill = 2;
inline constexpr int32_t kRunStep = 40;

class ActionWorld : public postest::PosWorld {
protected:
    void SetUp() override
    {
        PosWorld::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Ready()) << "the NPC pool and world objects did not come up";
        // Objects stand on the floor: a point test at their feet finds
        // ground, so a running object is not taken to be falling; and a
        // step walks its own length, not the whole way to the target.
        geometry.groundTouches = true;
        geometry.moveByStep = true;
        map = LoadMap(1);
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(NpcFigures({{{"npc_figure_run_distance", "40"}, {"npc_figure_walk_distance", "20"}},
                                {{"npc_figure_run_distance", "0"}, {"npc_figure_walk_distance", "0"}}}));
        ctrl = std::make_unique<SClientPlayerCtrMgr>();
    }
    void TearDown() override
    {
        ctrl.reset();
        PosWorld::TearDown();
    }

    // A world object standing in the map at `pos` with the moving figure,
    // normal speeds and action speed 100 percent.
    SNpc* Mover(uint32_t id, const SPoint3& pos = SPoint3{5000, 5000, 0}, bool own = false,
                int32_t figure = kFigureMover, int32_t kind = kNpcKindPlain)
    {
        SNpc* npc = Make(id, own ? kNpcKindAvatar : kind, own);
        EXPECT_NE(npc, nullptr);
        if (npc == nullptr)
            return nullptr;
        EXPECT_TRUE(Place(npc, map, pos));
        npc->m_nSync[kSyncBaseFigure] = figure;
        npc->m_nSync[kSyncActSpeed] = 100;
        npc->m_attrs[2].parts[kNpcAttrPartFinal] = 100;
        npc->m_attrs[3].parts[kNpcAttrPartFinal] = 100;
        return npc;
    }

    // Ticks the machine `n` times (one 50 ms frame each).
    static void Ticks(SNpc* npc, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            npc->m_action.Tick(50);
    }

    SMap* map = nullptr;
    std::unique_ptr<SClientPlayerCtrMgr> ctrl;
};

} // namespace actiontest
