// The movie module in the client core: what Init sets up (the 50 ms frame
// step, the global MovieMgr, the movie resolution, the movie scripts from
// the movie bundle) and what it needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/res_bundle.h"
#include "core/frame_scheduler.h"
#include "movie/movie_scene_mgr.h"
#include "movie/movie_scene_ports.h"
#include "world/ports.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/movie/movie_fixture.h"

namespace {

using movietest::MovieCore;
using movietest::MovieRow;
using Lines = std::vector<std::string>;

class MovieModule : public MovieCore {
protected:
    void SetUp() override
    {
        MovieCore::SetUp();
        InstallMovies(std::vector<MovieRow>(2));
        Calls();
    }
    void TearDown() override
    {
        SFreeFileBundle(kBundleMovie);
        MovieCore::TearDown();
    }
    size_t MovieGroupSize() { return core->GetScheduler().GetGroup(SFrameScheduler::kMovieGroup).callbacks.size(); }
};

TEST_F(MovieModule, InitLoadsEveryMovieScriptFromTheMovieBundle)
{
    // Rows 1 and 2: their load scripts and "pre" scripts, found by the row
    // number; an entry the table does not reach is never run.
    ASSERT_TRUE(cfgtest::LoadBundle(kBundleMovie, {
                                                      {"./scripts/movie/1.lua", "ran = (ran or '') .. '1 '"},
                                                      {"./scripts/movie/1pre.lua", "ran = (ran or '') .. '1pre '"},
                                                      {"./scripts/movie/2pre.lua", "ran = (ran or '') .. '2pre '"},
                                                      {"./scripts/movie/3.lua", "ran = (ran or '') .. '3 '"},
                                                  }));
    const size_t before = MovieGroupSize();
    ASSERT_TRUE(mgr->Init());
    EXPECT_EQ(LuaText("ran"), "1 1pre 2pre ");
    EXPECT_EQ(LuaText("type(MovieMgr)"), "userdata");
    EXPECT_EQ(Calls(), Lines{"SetMovieResolution(1600,900)"});
    EXPECT_EQ(MovieGroupSize(), before + 1);
    // The loader hands out the bundle entry itself.
    const char* data = nullptr;
    uint32_t length = 0;
    EXPECT_TRUE(mgr->LoadScript("./scripts/movie/1.lua", &data, &length));
    EXPECT_EQ(std::string(data, length), "ran = (ran or '') .. '1 '");
    EXPECT_FALSE(mgr->LoadScript("./scripts/movie/9.lua", &data, &length));
    EXPECT_FALSE(mgr->LoadScript(nullptr, &data, &length));

    // A second Init clears the state and registers no second frame step.
    mgr->MovieId = 5;
    mgr->GotoFrame = 3;
    ASSERT_TRUE(mgr->Init());
    EXPECT_EQ(mgr->MovieId, 0);
    EXPECT_EQ(mgr->GotoFrame, -1);
    EXPECT_EQ(MovieGroupSize(), before + 1);
}

TEST_F(MovieModule, WithoutBundlesNothingIsServed)
{
    const char* data = nullptr;
    uint32_t length = 0;
    EXPECT_FALSE(mgr->LoadScript("./scripts/movie/1.lua", &data, &length));
    ASSERT_TRUE(mgr->Init()) << "missing scripts are skipped";
}

TEST_F(MovieModule, ThePlayTickIsTheOneRestartedByPlay)
{
    ASSERT_TRUE(mgr->Init());
    DefineMovie(1, 10);
    core->GetScheduler().Start();
    plat::AdvanceTestClock(2000);
    const uint32_t restarted = static_cast<uint32_t>(mgr->Play(1, 0, SPoint3{}, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(restarted, static_cast<uint32_t>(core->GetScheduler().Now()));
    mgr->BeginPlay(0);
    // The first frame comes one full interval after the start.
    plat::AdvanceTestClock(SFrameScheduler::kGroupIntervals[SFrameScheduler::kMovieGroup] - 1);
    core->GetScheduler().Tick();
    EXPECT_EQ(mgr->CurFrame, 0);
    plat::AdvanceTestClock(1);
    core->GetScheduler().Tick();
    EXPECT_EQ(mgr->CurFrame, 1);
}

TEST_F(MovieModule, TheWorldsQuestionsReachTheModule)
{
    SInstallMoviePorts();
    IWorldMoviesPort* port = SGetMoviesPort();
    ASSERT_NE(port, nullptr);
    DefineMovie(1, 10);
    EXPECT_FALSE(port->HasScene());
    // The server's order: a movie in a scene of its own, started at once.
    EXPECT_TRUE(port->PlayServerMovie(1));
    EXPECT_TRUE(port->HasScene());
    EXPECT_TRUE(port->IsPlaying());
    EXPECT_EQ(mgr->InWorld, 0);
    EXPECT_EQ(port->LoadedMovieId(), 1);
    EXPECT_FALSE(port->PlaysInWorld()) << "a scene of its own silences the game";
    // A jump into the loaded scene happens at the next frame step.
    port->JumpLoaded(7, 1);
    EXPECT_EQ(mgr->GotoFrame, 7);
    EXPECT_EQ(mgr->GotoExact, 1);
    port->StopMovie();
    EXPECT_FALSE(port->HasScene());
    const int32_t before = mgr->GotoFrame;
    port->JumpLoaded(3, 0);
    EXPECT_EQ(mgr->GotoFrame, before) << "no scene, no jump";
    // A world object's movie plays in the world at its place and heading.
    EXPECT_TRUE(port->Play(1, SPoint3{10, 20, 30}, 900));
    EXPECT_EQ(mgr->InWorld, 1);
    EXPECT_EQ(mgr->Origin[1], 20);
    EXPECT_EQ(mgr->OriginRot[2], 900);
    EXPECT_EQ(mgr->PlayState, 1);
    EXPECT_TRUE(port->PlaysInWorld());
    // A movie whose load script makes no scene never plays.
    port->StopMovie();
    EXPECT_FALSE(port->PlayServerMovie(2));
    EXPECT_FALSE(port->IsPlaying());
    SRemoveMoviePorts();
    EXPECT_EQ(SGetMoviesPort(), nullptr);
}

TEST(MovieModuleAlone, InitNeedsACore)
{
    SMovieSceneMgr mgr;
    EXPECT_FALSE(mgr.Init());
    EXPECT_EQ(SGetMovieSceneMgr(), nullptr);
    SSetMovieSceneMgrForTest(&mgr);
    EXPECT_EQ(SGetMovieSceneMgr(), &mgr);
    SSetMovieSceneMgrForTest(nullptr);
}

}  // namespace
