// A movie in a scene of its own shows the NPCs its map's spawn table keeps
// for movies: client-side NPCs placed from their rows, away from the world's
// own NPCs, and gone with the scene.

#include <gtest/gtest.h>

#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/map/map_test_util.h"
#include "tests/logic/movie/movie_role_fixture.h"
#include "world/npc/npc_set.h"

namespace {

using movierole::MovieRoleWorld;

struct SpawnRow {
    int32_t objType;
    int32_t npc;
    int32_t x, y, z, dir;
    int32_t movieStay;
};

class MovieSceneNpcs : public MovieRoleWorld {
protected:
    void TearDown() override
    {
        if (mgr != nullptr)
            mgr->DestroyScene();
        if (reader != nullptr) {
            SGetClientCfgList().m_maps.spawn[0] = before;
            reader->Release();
            reader = nullptr;
        }
        MovieRoleWorld::TearDown();
    }
    // Map 1's spawn table.
    void Spawns(const std::vector<SpawnRow>& rows)
    {
        std::vector<cfgtest::Row> cells;
        for (size_t i = 0; i < rows.size(); ++i) {
            const SpawnRow& s = rows[i];
            cells.push_back({{kSpawnId, std::to_string(i + 1)},
                             {kSpawnObjType, std::to_string(s.objType)},
                             {kSpawnObjId, std::to_string(s.npc)},
                             {kSpawnX, std::to_string(s.x)},
                             {kSpawnY, std::to_string(s.y)},
                             {kSpawnZ, std::to_string(s.z)},
                             {kSpawnDir, std::to_string(s.dir)},
                             {kSpawnRange, "0"},
                             {kSpawnLvOffset, "0"},
                             {kSpawnMovieStay, std::to_string(s.movieStay)}});
        }
        table = cfgtest::ParseTab(gMapSpawnCfgCreators[0], cfgtest::TabText(gMapSpawnCfgCreators[0], cells));
        ASSERT_NE(table, nullptr);
        reader = new maptest::FixedReader(table.get());
        before = SGetClientCfgList().m_maps.spawn[0];
        SGetClientCfgList().m_maps.spawn[0] = reader;
    }
    // Fresh scene state: no scene yet, nothing playing, and no movie map of
    // its own (the fixture's map is the current one and must stay).
    void NoScene()
    {
        mgr->SceneCreated = 0;
        mgr->PlayState = 0;
        mapSet->MovieMapSlot = -1;
    }

    cfgtest::TablePtr table;
    maptest::FixedReader* reader = nullptr;
    ILogicCfgReader* before = nullptr;
};

TEST_F(MovieSceneNpcs, OnlyMovieRowsAwayFromThePlayerAndNotInTheWorld)
{
    ASSERT_NE(MakeMyNpc(1000, 1000), nullptr);
    Spawns({
        {0, 5, 9000, 9000, 7, 16384, 1},  // row 1: shown
        {1, 5, 9000, 9000, 0, 0, 1},      // an object, not an NPC
        {0, 5, 9000, 9000, 0, 0, 0},      // not kept for movies
        {0, 5, 1000, 3000, 0, 0, 1},      // too close to the player
        {0, 5, 12000, 500, 0, 0, 1},      // row 5: the world shows it already
    });
    SNpc* world = PoolNpc(false, 300);
    ASSERT_NE(world, nullptr);
    world->m_nSync[kSyncSpawnRow] = 4;
    npcs->AddNpcToMap(0, world->m_nIndex, SPoint3{12000, 500, 0});

    NoScene();
    mgr->CreateScene(1);
    ASSERT_EQ(mgr->SceneNpcs.size(), 1u);
    const int32_t index = *mgr->SceneNpcs.begin();
    const SNpc* npc = SGetNpc(index);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->m_nTemplateId, 5);
    EXPECT_EQ(npc->m_pos.x, 9000);
    EXPECT_EQ(npc->m_pos.y, 9000);
    EXPECT_EQ(npc->m_pos.z, 7);
    EXPECT_NE(npc->m_bMovieRole, 0) << "marked as the movie's own";
    EXPECT_EQ(npc->m_nSync[kSyncStateFlags] & 0x30, 0x10);

    // The scene's end takes them away again.
    mgr->DestroyScene();
    EXPECT_TRUE(mgr->SceneNpcs.empty());
    EXPECT_EQ(SGetNpc(index), nullptr);
}

TEST_F(MovieSceneNpcs, NoneWithoutThePlayerOrInTheWorld)
{
    Spawns({{0, 5, 9000, 9000, 0, 0, 1}});
    NoScene();
    mgr->CreateScene(1);
    EXPECT_TRUE(mgr->SceneNpcs.empty()) << "no local player: no distance to keep";
    mgr->DestroyScene();

    ASSERT_NE(MakeMyNpc(1000, 1000), nullptr);
    mgr->InWorld = 1;
    mgr->CreateScene(1);
    EXPECT_TRUE(mgr->SceneNpcs.empty()) << "a movie in the world uses the world's NPCs";
}

} // namespace
