// The movie's scene and roles: creating and destroying them, the order in
// which ticks, seeks and jumps reach the roles, role scripts that change
// the scene in the middle of such a walk, key frames from the scripts and
// the current camera.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/fixed_math.h"
#include "movie/movie_camera_role.h"
#include "movie/movie_scene_mgr.h"
#include "tests/logic/movie/movie_fixture.h"

namespace {

using movietest::MovieCore;
using movietest::MovieRow;
using movietest::ProbeRole;
using Lines = std::vector<std::string>;

class MovieScene : public MovieCore {
protected:
    void SetUp() override
    {
        MovieCore::SetUp();
        // Twenty default rows: row i is movie id i+1 (see TableLookups), so ids 1 to 20 exist for
        // DefineMovie.
        InstallMovies(std::vector<MovieRow>(20));
        // Two maps, so CreateScene accepts map ids 1 and 2 but refuses 0.
        InstallMaps(2);
    }
    // Movie 1 of 30 frames with probes "a" and "b" (script roles) and the
    // camera probe "c"; the test's hook runs in "a".
    void PlayProbes(ProbeRole::Hook hookOfA = {})
    {
        // The roles are added in the callback DefineMovie takes. "a" is a script role carrying the
        // test's hook, "b" takes the default kind, and "c" is a camera.
        DefineMovie(1, 30, [this, hookOfA](SMovieSceneMgr& m) {
            AddProbe(m, "a", kMovieRoleScript, hookOfA);
            AddProbe(m, "b");
            AddProbe(m, "c", kMovieRoleCamera);
        });
        PlayAndBegin(1);
        // Clears the log so each test sees only what happens after play began.
        roleLog.clear();
    }
};

TEST_F(MovieScene, FixedRolesAndSceneLifetime)
{
    // Map 0 is refused: SceneCreated stays 0 and no roles appear.
    mgr->CreateScene(0);
    EXPECT_EQ(mgr->SceneCreated, 0);
    mgr->CreateScene(2);
    EXPECT_EQ(mgr->SceneCreated, 1);
    EXPECT_EQ(mgr->SceneMapId, 2);
    // Every scene starts with exactly the three fixed roles: director, subtitle and global script.
    ASSERT_EQ(mgr->Roles.size(), 3u);
    EXPECT_EQ(mgr->FindRole(kMovieDirectorName)->Type, kMovieRoleDirector);
    EXPECT_EQ(mgr->FindRole(kMovieSubtitleName)->Type, kMovieRoleSubtitle);
    EXPECT_EQ(mgr->FindRole(kMovieGlobalScriptName)->Type, kMovieRoleScript);
    // Sets a nonzero relative position so the check below shows that DestroyScene resets it.
    mgr->SetRelativePos(1, 2, 3);
    mgr->DestroyScene();
    EXPECT_EQ(mgr->SceneCreated, 0);
    EXPECT_TRUE(mgr->Roles.empty());
    EXPECT_EQ(mgr->RelativePos[0], 0);
    EXPECT_EQ(mgr->CurCamera, nullptr);
    // A second DestroyScene finds no scene and must not fail.
    mgr->DestroyScene();  // nothing left: nothing happens
}

TEST_F(MovieScene, RoleCreationRefusesNamesInUse)
{
    mgr->CreateScene(1);
    struct Case {
        const char* what;
        std::function<int32_t()> create;
        int32_t result;
    };
    // The cases run in order and depend on each other. The second "cam" fails because the first
    // created it, and a script role may not take a camera's name. The editing camera succeeds but
    // is kept outside Roles, so Roles ends at 3 fixed + "cam" + "s" = 5.
    const Case cases[] = {
        {"camera", [&] { return mgr->CreateCameraRole("cam"); }, 1},
        {"second camera of that name", [&] { return mgr->CreateCameraRole("cam"); }, 0},
        {"editing camera", [&] { return mgr->CreateCameraRole(kMovieEditCameraName); }, 1},
        {"script role", [&] { return mgr->CreateScriptRole("s"); }, 1},
        {"script role over a camera's name", [&] { return mgr->CreateScriptRole("cam"); }, 0},
        {"a fixed role's name", [&] { return mgr->CreateScriptRole(kMovieGlobalScriptName); }, 0},
        {"no name", [&] { return mgr->CreateScriptRole(nullptr); }, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.create(), c.result) << c.what;
    EXPECT_EQ(mgr->Roles.count(kMovieEditCameraName), 0u);
    EXPECT_EQ(mgr->FindRole("cam")->Type, kMovieRoleCamera);
    EXPECT_EQ(mgr->FindRole("s")->Type, kMovieRoleScript);
    EXPECT_EQ(mgr->Roles.size(), 5u);
}

TEST_F(MovieScene, TickSeekAndJumpReachTheRolesInTheirOrder)
{
    PlayProbes();
    // Director and global script are not probes, so only the probes log; "c" is last here because
    // "c" sorts after "a" and "b".
    Ticks(1);
    // GlobalScript and Director come first (not probes); then name order.
    EXPECT_EQ(roleLog, (Lines{"a Step 1", "b Step 1", "c Step 1"}));

    struct Case {
        const char* what;
        int32_t frame;
        int32_t exact;
        Lines roles;
        int32_t curFrame;
    };
    // Each role logs Seek then Apply, with the camera "c" last. A jump logs nothing when no key
    // frame lies on the target. Frame 40 lies past the 30 total frames, so nothing is applied, yet
    // CurFrame still becomes 40.
    const Case cases[] = {
        // Seek: the other roles, then the director, then the cameras.
        {"seek", 5, 0, {"a Seek 5", "a Apply 0", "b Seek 5", "b Apply 0", "c Seek 5", "c Apply 0"}, 5},
        // A jump applies only key frames that lie on the frame.
        {"jump between key frames", 7, 1, {}, 7},
        {"jump to frame 0 moves nothing", 0, 1, {}, 0},
        {"seek past the end moves nothing", 40, 0, {}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        roleLog.clear();
        // Goto only stores the target. The next tick carries it out and puts GotoFrame back to -1.
        mgr->Goto(c.frame, c.exact);
        Ticks(1);
        EXPECT_EQ(roleLog, c.roles);
        EXPECT_EQ(mgr->CurFrame, c.curFrame);
        EXPECT_EQ(mgr->GotoFrame, -1);
    }
    // Past the end: the next tick ends the movie.
    Ticks(1);
    EXPECT_EQ(mgr->SceneCreated, 0);
}

TEST_F(MovieScene, JumpAppliesTheKeyFrameOnItsFrame)
{
    PlayProbes();
    // Only "b" gets a key frame on 12, so the jump to 12 applies "b" alone.
    static_cast<ProbeRole*>(mgr->FindRole("b"))->KeyFrames[12] = SMovieKeyFrame{};
    mgr->Goto(12, 1);
    Ticks(1);
    EXPECT_EQ(roleLog, Lines{"b Apply 12"});
}

TEST_F(MovieScene, TotalFramesChange)
{
    PlayProbes();
    Ticks(20);
    struct Case {
        int32_t n;
        int32_t total;
        int32_t curFrame;
        Lines roles;
    };
    // After 20 ticks CurFrame is 20. n = 0 is ignored, and 25 still contains frame 20. With 10,
    // frame 20 falls outside, so CurFrame is pulled to 9 (n - 1) and every role is sought there.
    const Case cases[] = {
        {0, 30, 20, {}},                   // 0 changes nothing
        {25, 25, 20, {}},                  // still inside
        {10, 10, 9, {"a Seek 9", "a Apply 0", "b Seek 9", "b Apply 0", "c Seek 9", "c Apply 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        roleLog.clear();
        mgr->ChgTotalFrames(c.n);
        EXPECT_EQ(mgr->TotalFrames, c.total);
        EXPECT_EQ(mgr->CurFrame, c.curFrame);
        EXPECT_EQ(roleLog, c.roles);
    }
}

// What a role's script does to the scene in the middle of a walk.
struct SceneChange {
    const char* what;
    std::function<void(SMovieSceneMgr&)> act;
    bool sceneGoes;
};

TEST_F(MovieScene, ScriptsThatChangeTheSceneDuringAWalk)
{
    DefineMovie(2, 5);
    const SceneChange changes[] = {
        {"Stop", [](SMovieSceneMgr& m) { m.Stop(); }, true},
        {"DestroyScene", [](SMovieSceneMgr& m) { m.DestroyScene(); }, true},
        {"ContiPlay", [](SMovieSceneMgr& m) { m.ContiPlay(2); }, false},
        {"CreateCameraRole", [](SMovieSceneMgr& m) { m.CreateCameraRole("late"); }, false},
        {"CreateScriptRole before the others", [](SMovieSceneMgr& m) { m.CreateScriptRole("0first"); }, false},
        {"ChgTotalFrames", [](SMovieSceneMgr& m) { m.ChgTotalFrames(3); }, false},
        // The new scene has a role of a name the walk has still to visit:
        // it belongs to another scene and must not be reached.
        {"a new scene with roles of the old names",
         [this](SMovieSceneMgr& m) {
             m.CreateScene(2);
             AddProbe(m, "b");
             AddProbe(m, "c", kMovieRoleCamera);
         },
         true},
    };
    // Seven actions, each tried during each of the three walks: 21 runs, each on a fresh play.
    for (const SceneChange& change : changes) {
        for (const char* walk : {"Step", "Seek", "Apply"}) {
            SCOPED_TRACE(std::string(change.what) + " during " + walk);
            // armed stays false while PlayProbes starts the movie, so the hook cannot fire during
            // that start; done keeps the action to a single run.
            bool armed = false;
            bool done = false;
            // The raw pointer is captured by value because the hook is kept inside the probe role.
            SMovieSceneMgr* m = mgr.get();
            PlayProbes([&, m, walk](const std::string& what, int32_t) {
                if (armed && !done && what == walk) {
                    done = true;
                    change.act(*m);
                }
            });
            armed = true;
            if (std::string(walk) == "Step")
                Ticks(1);
            else if (std::string(walk) == "Seek")
                mgr->SeekFrame(4);
            else {
                // The Apply walk needs a key frame on 6 in "a", or "a" would never be applied and
                // the hook would not fire.
                static_cast<ProbeRole*>(mgr->FindRole("a"))->KeyFrames[6] = SMovieKeyFrame{};
                mgr->JumpToKeyFrames(6);
            }
            ASSERT_TRUE(done);
            // Only when the scene goes must every logged line come from "a". For the other
            // actions, later roles may log as usual.
            if (change.sceneGoes) {
                // "a" ran the script; nobody after it was stepped.
                for (const std::string& line : roleLog)
                    EXPECT_EQ(line.rfind("a ", 0), 0u) << line;
            }
            // Ends whatever scene is left, so the next run's PlayProbes starts from nothing.
            mgr->Stop();
            roleLog.clear();
        }
    }
}

TEST_F(MovieScene, KeyFramesFromTheScriptsArePlacedAtTheAnchor)
{
    // Builds the math tables once, if no earlier test has built them.
    ASSERT_TRUE(g_MathUtility.IsBuilt() || g_MathUtility.Init() == 1);
    mgr->CreateScene(1);
    mgr->CreateScriptRole("s");
    mgr->SetRelativePos(100, 100, 0);
    mgr->SetRelativeRoltation(0, 0, 0);
    mgr->Origin[0] = 5000;
    mgr->Origin[1] = 6000;
    mgr->Origin[2] = 10;
    mgr->OriginRot[2] = 16384;  // a quarter turn about z
    // The stored position is the anchor Origin plus an offset turned by OriginRot, checked against
    // Rotate3D below. The rotation gets OriginRot added: z = 3 + 16384.
    EXPECT_EQ(mgr->ChgRoleKeyFrame("s", 4, 1, 200, 100, 0, 1, 2, 3, "x = 1", 1, "track", nullptr), 1);
    const SMovieKeyFrame& k = mgr->FindRole("s")->KeyFrames.at(4);
    int32_t rx = 0, ry = 0, rz = 0;
    g_MathUtility.Rotate3D(0, 100, 0, 0, 16384, 0, rx, ry, rz);
    EXPECT_EQ(k.Pos[0], 5000 + rx);
    EXPECT_EQ(k.Pos[1], 6000 + ry);
    EXPECT_EQ(k.Pos[2], 10 + rz);
    EXPECT_NE(rx, 100) << "the offset was turned";
    EXPECT_EQ(k.Rot[0], 1);
    EXPECT_EQ(k.Rot[2], 3 + 16384);
    EXPECT_EQ(k.Script, "x = 1");
    EXPECT_EQ(k.MoveKind, 1);
    EXPECT_EQ(k.Param1, "track");
    // A null Param2 is stored as an empty string.
    EXPECT_EQ(k.Param2, "");

    struct Case {
        const char* what;
        const char* role;
        int32_t playState;
        int32_t result;
    };
    // No such role, a null name, or PlayState 1 (playing) each make both the change and the
    // removal return 0 and touch nothing.
    const Case cases[] = {
        {"no role of that name", "nobody", 0, 0},
        {"no name", nullptr, 0, 0},
        {"while playing", "s", 1, 0},
    };
    for (const Case& c : cases) {
        mgr->PlayState = c.playState;
        EXPECT_EQ(mgr->ChgRoleKeyFrame(c.role, 8, 1, 0, 0, 0, 0, 0, 0, "", 0, "", ""), c.result) << c.what;
        EXPECT_EQ(mgr->RmvRoleKeyFrame(c.role, 4), c.result) << c.what;
    }
    // Puts the play state back after the last case forced it.
    mgr->PlayState = 0;
}

TEST_F(MovieScene, RemovedKeyFrameReappliesTheRoleAtTheCurrentFrame)
{
    PlayProbes();
    Ticks(3);
    // Suspending keeps CurFrame at 3, so the re-apply below lands on frame 3.
    mgr->Suspend();
    auto* b = static_cast<ProbeRole*>(mgr->FindRole("b"));
    b->KeyFrames[2] = SMovieKeyFrame{};
    roleLog.clear();
    EXPECT_EQ(mgr->RmvRoleKeyFrame("b", 2), 1);
    // Removal seeks only "b" to the current frame and applies it again.
    EXPECT_EQ(roleLog, (Lines{"b Seek 3", "b Apply 0"}));
    EXPECT_EQ(mgr->RmvRoleKeyFrame("b", 2), 1) << "no key frame there: still re-applied";
}

TEST_F(MovieScene, SwitchingCameras)
{
    mgr->CreateScene(1);
    mgr->CreateCameraRole("one");
    mgr->CreateCameraRole("two");
    mgr->CreateScriptRole("s");
    auto* one = static_cast<SMovieCameraRole*>(mgr->FindRole("one"));
    auto* two = static_cast<SMovieCameraRole*>(mgr->FindRole("two"));
    // Switching sets CurCamera and raises the new camera's Active flag.
    mgr->SwitchCamera("one");
    EXPECT_EQ(mgr->CurCamera, one);
    EXPECT_EQ(one->Active, 1);
    // A non-camera role, an unknown name and the current camera all leave CurCamera as it is.
    for (const char* ignored : {"s", "nobody", "one"}) {
        mgr->SwitchCamera(ignored);
        EXPECT_EQ(mgr->CurCamera, one) << ignored;
    }
    // Moving to "two" clears Active on "one".
    mgr->SwitchCamera("two");
    EXPECT_EQ(mgr->CurCamera, two);
    EXPECT_EQ(one->Active, 0);
    EXPECT_EQ(two->Active, 1);
    mgr->DestroyScene();
    EXPECT_EQ(mgr->CurCamera, nullptr);
}

TEST_F(MovieScene, ScriptControls)
{
    PlayProbes();
    // While suspended, ticks do not advance the frame.
    mgr->Suspend();
    Ticks(3);
    EXPECT_EQ(mgr->CurFrame, 0);
    mgr->Resume();
    // WaitInput holds the frame too, until OnUserInput releases it; then three ticks give frame 3.
    mgr->WaitInput = 1;
    Ticks(3);
    EXPECT_EQ(mgr->CurFrame, 0);
    mgr->OnUserInput();
    Ticks(3);
    EXPECT_EQ(mgr->CurFrame, 3);
    EXPECT_EQ(mgr->IsPlaying(), 1);
    mgr->Stop();
    EXPECT_EQ(mgr->IsPlaying(), 0);
    // Without a scene Suspend, Resume and Goto leave the play state alone.
    mgr->Resume();
    mgr->Goto(5, 0);
    EXPECT_EQ(mgr->PlayState, 0);
    EXPECT_EQ(mgr->GotoFrame, 5);
}

TEST_F(MovieScene, TableLookups)
{
    std::vector<MovieRow> rows(3);
    // rows[1] is movie id 2. profVariants[2] = 3 makes profession 2 see movie 3.
    rows[1].flags = 0x24;
    rows[1].profVariants[2] = 3;
    InstallMovies(rows);
    EXPECT_EQ(mgr->GetMovieCfgFlag(2), 0x24);
    EXPECT_EQ(mgr->GetMovieCfgFlag(0), 0);
    EXPECT_EQ(mgr->GetMovieCfgFlag(4), 0);
    // Other professions, one out of range and an unknown movie (9) all get the id they asked for.
    EXPECT_EQ(mgr->GetProfMovie(2, 2), 3);
    EXPECT_EQ(mgr->GetProfMovie(2, 1), 2);
    EXPECT_EQ(mgr->GetProfMovie(2, 5), 2);
    EXPECT_EQ(mgr->GetProfMovie(9, 2), 9);
    // The expected intro movie for professions 0 to 5, as the code returns them.
    const int32_t intro[] = {135, 135, 137, 137, 0, 0};
    for (int32_t prof = 0; prof < 6; ++prof)
        EXPECT_EQ(SMovieSceneMgr::IntroMovieOf(prof), intro[prof]) << prof;
}

}  // namespace
