// The main interface comes up with the game world, never over a cut-scene.
#include "control/main_ui.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "movie/movie_scene_mgr.h"
#include "tests/logic/player/player_test_util.h"

namespace {

using Events = std::vector<std::string>;

class MainUiTest : public playertest::PlayerCore {
protected:
    // Clears the movie manager hook before the base teardown, so nothing reaches the fixture's
    // manager after that manager is destroyed.
    void TearDown() override
    {
        SSetMovieSceneMgrForTest(nullptr);
        PlayerCore::TearDown();
    }
    SMovieSceneMgr movies;
};

TEST_F(MainUiTest, ShowsUnlessAMoviePlays)
{
    struct Case {
        const char* name;
        bool movieModule;
        int32_t playState;
        int32_t inWorld;
        Events events;
    };
    const Case cases[] = {
        {"no movie module", false, 0, 0, {"MainUI.Show"}},
        {"no movie plays", true, 0, 0, {"MainUI.Show"}},
        {"a movie plays", true, 1, 0, {}},
        {"a movie plays in the world", true, 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null manager stands for no movie module, and the UI still shows. Only the play state
        // decides the result: InWorld 1 still hides the UI.
        SSetMovieSceneMgrForTest(c.movieModule ? &movies : nullptr);
        movies.PlayState = c.playState;
        movies.InWorld = c.inWorld;
        ClearRaised();
        SShowMainUI();
        EXPECT_EQ(Raised(), c.events);
    }
}

} // namespace
