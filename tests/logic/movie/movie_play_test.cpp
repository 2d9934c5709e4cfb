// A movie from Play to its end: the graphics and audio calls and the
// script events in order, for a movie in a scene of its own, one anchored
// in the world and a chain of queued movies; the stop request to the
// server; the frame-10 progress event, loops and early stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movie/movie_scene_mgr.h"
#include "player/player.h"
#include "tests/logic/movie/movie_fixture.h"

namespace {

using movietest::MovieCore;
using movietest::MovieRow;
using Lines = std::vector<std::string>;

// Each test gets 140 movie rows, so ids up to 140 exist, including the intro movie 135 that the
// chain test uses. It also gets two map templates named "scene1" and "scene2". Calls() and
// Events() at the end drain whatever installing the tables logged, so each test's first
// expectation starts from empty logs.
class MoviePlay : public MovieCore {
protected:
    void SetUp() override
    {
        MovieCore::SetUp();
        std::vector<MovieRow> rows(140);
        rows[2].flags = kMovieCfgInWorld;   // movie 3 always plays in the world
        rows[3].flags = kMovieCfgKeepSound;  // movie 4 keeps the sound of the one it replaces
        InstallMovies(rows);
        InstallMaps(2);
        Calls();
        Events();
    }
};

TEST_F(MoviePlay, OwnSceneFromPlayToTheEnd)
{
    DefineMovie(1, 3);
    // Because the player's state says the server started this movie, ending it must send
    // ReqStopMovie, as checked at the end of the test.
    me->m_Movie.Playing = 1;  // the server started it
    mgr->Play(1, 0, SPoint3{}, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(mgr->SceneCreated, 1);
    EXPECT_EQ(mgr->PlayState, 0);
    // Play alone creates the scene but does not start it: PlayState stays 0 until BeginPlay, while
    // the flags already mark the edge as visible, the fade-in as done and progress reporting as
    // on.
    EXPECT_EQ(mgr->PlayFlags, kMoviePlayEdgeVisible | kMoviePlayFadedIn | kMoviePlayProcess);
    EXPECT_EQ(Calls(), (Lines{
                           "SetMovieMode(1)",
                           "SetCameraMode(2,500,0,0,0)",
                           "ResetMovieAudio()",
                           "AddSubScene('','scene1')",
                           "ResetMovieAudio()",
                           "OnMovieFramesReady()",
                       }));
    EXPECT_EQ(Events(), (Lines{
                            "OnPlayerEvent.SceneStartFadeIn 10",
                            "OnPlayerEvent.StartMovie 0 1",
                            "HeadInfo.SetSceneObjsVisible false",
                            "OnPlayerEvent.MovieEdgeVisible 1 1",
                            "OnPlayerEvent.SceneClear",  // the subtitles, sought to frame 0
                        }));
    // The fade-in is waited through by calling the pump, and the fixture's pump only counts its
    // calls, so a positive count proves the wait happened.
    EXPECT_GT(pumps, 0) << "the fade waits through the pump";

    mgr->BeginPlay(0);
    EXPECT_EQ(Calls(), (Lines{"ResetMoviePlayback()", "SetMovieSoundSwitch(0)"}));
    // With 3 frames (0, 1 and 2), two ticks reach the last frame without any graphics call, and
    // the third tick steps past it and tears everything down.
    Ticks(2);
    EXPECT_EQ(mgr->CurFrame, 2);
    EXPECT_TRUE(Calls().empty());
    // The pump counter is reset so the check at the end proves the closing fade-out also waits
    // through the pump.
    pumps = 0;
    Ticks(1);  // frame 3 is past the end
    EXPECT_EQ(mgr->SceneCreated, 0);
    EXPECT_EQ(mgr->MovieId, 0);
    EXPECT_EQ(mgr->PlayFlags, 0);
    EXPECT_EQ(Calls(), (Lines{
                           "RemoveSubScene('','scene1')",
                           "StopCameraAction()",
                           "ResetMoviePlayback()",
                           "OnMovieFramesReady()",
                           "StopCameraAction()",
                           "ResetCamera()",
                           "LockCameraFocus(0,-1,0)",
                           "ResetMovieAudio()",
                           "SetMovieSoundSwitch(0)",
                           "EnableFog(1)",
                           "SetMovieMode(0)",
                           "BlurOff()",
                       }));
    EXPECT_EQ(Events(), (Lines{
                            "OnPlayerEvent.SceneStartFadeIn 10",
                            "HeadInfo.SetSceneObjsVisible true",
                            "OnPlayerEvent.EndMovie 0 1",
                            "OnPlayerEvent.MovieEdgeVisible 0",
                            "OnPlayerEvent.SceneStartFadeOut 10",
                        }));
    EXPECT_EQ(Requests(), Lines{"ReqStopMovie"});
    EXPECT_GT(pumps, 0);
}

TEST_F(MoviePlay, AnchoredInTheWorld)
{
    DefineMovie(2, 2);
    const SPoint3 at{1000, 2000, 300};
    // The second argument 1 anchors the movie in the world at `at`, and the 4096 given here shows
    // up as OriginRot[2], as the checks below confirm.
    mgr->Play(2, 1, at, 0, 0, 4096, 1, 0, 0, 1, 0, 0, 0, 0);
    EXPECT_EQ(mgr->InWorld, 1);
    EXPECT_EQ(mgr->Origin[0], 1000);
    EXPECT_EQ(mgr->OriginRot[2], 4096);
    // No movie mode, no own scene and no music change in the world.
    EXPECT_EQ(Calls(), (Lines{"SetCameraMode(2,500,0,0,0)", "AddSubScene('','scene1')", "OnMovieFramesReady()"}));
    EXPECT_EQ(Events(),
              (Lines{"OnPlayerEvent.StartMovie 1 1", "OnPlayerEvent.MovieEdgeVisible 0", "OnPlayerEvent.SceneClear"}));
    mgr->BeginPlay(0);
    // Two ticks are enough to end a 2-frame movie; the world movie's teardown skips the fog, movie
    // mode, music and sound calls that the own-scene movie made.
    Ticks(2);
    EXPECT_EQ(mgr->SceneCreated, 0);
    EXPECT_EQ(Calls(), (Lines{
                           "ResetMoviePlayback()",
                           "SetMovieSoundSwitch(0)",
                           "RemoveSubScene('','scene1')",
                           "StopCameraAction()",
                           "ResetMoviePlayback()",
                           "OnMovieFramesReady()",
                           "StopCameraAction()",
                           "ResetCamera()",
                           "LockCameraFocus(0,-1,0)",
                           "BlurOff()",
                       }));
    EXPECT_EQ(Events(), (Lines{
                            "OnPlayerEvent.EndMovie 0 2",
                            "OnPlayerEvent.MovieEdgeVisible 0",
                            "OnPlayerEvent.SceneStartFadeOut 10",
                        }));
}

TEST_F(MoviePlay, QueuedChainEndsOnceAndKnowsItsFirstMovie)
{
    me->NewRoleFlag = 1;  // a new character of profession 0: its intro is movie 135
    DefineMovie(135, 5, [this](SMovieSceneMgr& m) {
        // The hook queues movie 5 from inside the probe's step onto frame 2, which is where a
        // role's script would call ContiPlay.
        AddProbe(m, "queue", kMovieRoleScript, [&m](const std::string& what, int32_t frame) {
            if (what == "Step" && frame == 2)
                m.ContiPlay(5);
        });
    });
    DefineMovie(5, 2);
    PlayAndBegin(135);
    Events();
    Ticks(2);
    // The request is only queued here; movie 135 keeps running until its next tick.
    EXPECT_EQ(mgr->QueuedMovieId, 5);
    Ticks(1);  // starts the queued movie over the running one
    EXPECT_EQ(mgr->MovieId, 5);
    EXPECT_EQ(mgr->FirstChainMovieId, 135);
    EXPECT_EQ(mgr->PlayState, 1);
    // The chained stop raises no end events: the new movie fades in, the
    // old one (which faded in at its start) fades in as it stops.
    EXPECT_EQ(Events(), (Lines{
                            "OnPlayerEvent.SceneStartFadeIn 10",
                            "OnPlayerEvent.SceneStartFadeIn 10",
                            "OnPlayerEvent.StartMovie 0 1",
                            "HeadInfo.SetSceneObjsVisible false",
                            "OnPlayerEvent.MovieEdgeVisible 1 1",
                            "OnPlayerEvent.SceneClear",
                        }));
    // Movie 5 has 2 frames, so two more ticks end it, and this ending is the chain's real end.
    // NewMovieEnd appears because the chain began with the new character's intro, 135.
    Ticks(2);
    EXPECT_EQ(mgr->SceneCreated, 0);
    EXPECT_EQ(Events(), (Lines{
                            "OnPlayerEvent.SceneStartFadeIn 10",
                            "OnPlayerEvent.NewMovieEnd",
                            "HeadInfo.SetSceneObjsVisible true",
                            "OnPlayerEvent.EndMovie 0 5",
                            "OnPlayerEvent.MovieEdgeVisible 0",
                            "OnPlayerEvent.SceneStartFadeOut 10",
                        }));
    // The chain's first id is cleared once the chain ends, so a later movie does not inherit it.
    EXPECT_EQ(mgr->FirstChainMovieId, 0);
}

TEST_F(MoviePlay, StopRequestGoesOutOncePerServerMovie)
{
    struct Case {
        const char* what;
        int32_t frames;
        bool serverStarted;
        bool reqStop;           // the scripts ask first
        int32_t ticksBefore;    // ticks that pass before the request shows
    };
    const Case cases[] = {
        {"long movie: three frames before its end", 10, true, false, 8},
        {"three frames: only at the end", 3, true, false, 3},
        {"one frame: only at the end", 1, true, false, 1},
        {"asked by the scripts", 10, true, true, 0},
        {"a movie the server did not start", 10, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        me->m_Movie = SPlayerMovieState{c.serverStarted ? 1 : 0, 0};
        DefineMovie(1, c.frames);
        PlayAndBegin(1);
        Requests();
        if (c.reqStop)
            mgr->ReqStop();
        int32_t ticks = 0;
        // When the scripts asked and the server started the movie, the request has already been
        // sent before any tick, so zero ticks pass. A value of -1 means the request has not been
        // seen yet.
        int32_t shownAt = c.reqStop && c.serverStarted ? 0 : -1;
        // The loop looks at the connection before each tick, so shownAt counts the ticks that
        // passed before the request appeared. The cap of 50 ticks stops a movie that never ends.
        // For example, a 10-frame movie shows the request after 8 ticks, while movies of 3 frames
        // and 1 frame show it only after the tick that ends them.
        while (mgr->SceneCreated == 1 && ticks < 50) {
            if (shownAt < 0 && !cnn.sent.empty())
                shownAt = ticks;
            mgr->Tick();
            ++ticks;
        }
        if (shownAt < 0 && !cnn.sent.empty())
            shownAt = ticks;
        EXPECT_EQ(shownAt, c.ticksBefore);
        // Only a movie the server started sends the request, and it sends exactly one.
        EXPECT_EQ(Requests(), (c.serverStarted ? Lines{"ReqStopMovie"} : Lines{}));
        // Asking again after the movie has ended sends nothing.
        mgr->ReqStop();
        EXPECT_TRUE(Requests().empty()) << "never twice";
    }
}

TEST_F(MoviePlay, ProgressEventOnlyAtFrameTenOfOwnSceneMovies)
{
    struct Case {
        int32_t movie;
        int32_t inWorld;
        Lines expected;
    };
    const Case cases[] = {
        {1, 0, {"OnPlayerEvent.OnMovieProcess 1"}},
        {17, 0, {}},
        {2, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movie);
        DefineMovie(c.movie, 30);
        PlayAndBegin(c.movie, c.inWorld);
        Events();
        // Fifteen ticks carry the 30-frame movie past frame 10 without reaching its end, so only
        // the frame-10 event can differ between the cases.
        Ticks(15);
        Lines got;
        for (const std::string& e : Events())
            if (e.rfind("OnPlayerEvent.OnMovieProcess", 0) == 0)
                got.push_back(e);
        EXPECT_EQ(got, c.expected);
        // Stopping the movie here lets the next case play into a clean manager; DefineMovie simply
        // replaces the builder for the next id.
        mgr->Stop();
    }
}

TEST_F(MoviePlay, LoopingMovieWrapsInsteadOfStopping)
{
    DefineMovie(1, 4);
    mgr->Play(1, 0, SPoint3{}, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1);
    mgr->BeginPlay(kMoviePlayLoop);
    // Twelve ticks on a 4-frame movie wrap it three times, leaving it back on frame 0 with the
    // scene still up.
    Ticks(4 * 3);
    EXPECT_EQ(mgr->SceneCreated, 1);
    EXPECT_EQ(mgr->LoopCount, 3);
    EXPECT_EQ(mgr->CurFrame, 0);
}

TEST_F(MoviePlay, WorldMovieStoppedEarlyJumpsToItsEnd)
{
    struct Case {
        int32_t ticks;
        bool skips;
    };
    for (const Case c : {Case{5, true}, Case{26, false}}) {
        SCOPED_TRACE(c.ticks);
        roleLog.clear();
        // Movie 3 has 36 frames (0 to 35). PlayAndBegin passes inWorld 0, but the row's in-world
        // flag wins.
        DefineMovie(3, 36, [this](SMovieSceneMgr& m) { AddProbe(m, "probe"); });
        PlayAndBegin(3, 0);
        EXPECT_EQ(mgr->InWorld, 1) << "the movie flag puts it in the world";
        Ticks(c.ticks);
        roleLog.clear();
        Events();
        mgr->Stop();
        const Lines events = Events();
        // A stop after 5 ticks fades in and seeks the probe to the last frame, 35, which applies
        // its only key frame, 0. After 26 ticks the stop does neither.
        EXPECT_EQ(!events.empty() && events[0] == "OnPlayerEvent.SceneStartFadeIn 10", c.skips);
        EXPECT_EQ(roleLog, (c.skips ? Lines{"probe Seek 35", "probe Apply 0"} : Lines{}));
    }
}

TEST_F(MoviePlay, SceneMusicAndMovieSoundAtTheEnd)
{
    // A plain movie switches the movie sound off when it stops playing and
    // hands the music back; one replaced by a movie that keeps the sound
    // leaves both alone.
    DefineMovie(1, 10);
    DefineMovie(4, 10);
    PlayAndBegin(1);
    Calls();
    mgr->EndPlay();
    EXPECT_EQ(Calls(), (Lines{"StopMoviePlayback()", "SetMovieSoundSwitch(1)"}));

    PlayAndBegin(1);
    Calls();
    // Movie 4 carries the keep-sound flag and replaces movie 1 while it is playing, so neither the
    // sound switch nor the audio reset may appear.
    mgr->Play(4, 0, SPoint3{}, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0);
    for (const std::string& c : Calls()) {
        EXPECT_NE(c, "SetMovieSoundSwitch(1)");
        EXPECT_NE(c, "ResetMovieAudio()");
    }
    EXPECT_EQ(mgr->MovieId, 4);
}

TEST_F(MoviePlay, MovieIdZeroDoesNothing)
{
    // Play returns 0 for movie id 0 and touches no device and raises no event.
    EXPECT_EQ(mgr->Play(0, 0, SPoint3{}, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Events().empty());
    mgr->BeginPlay(0);  // no scene: nothing
    EXPECT_EQ(mgr->PlayState, 0);
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
