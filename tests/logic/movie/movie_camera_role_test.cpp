// The movie camera: placement and travel between key frames, the glide
// back to the player, camera tracks, focus scripts and seeks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/logic/movie/movie_role_fixture.h"

namespace movierole {
namespace {

using Log = std::vector<std::string>;

// Tests for SMovieCameraRole on the MovieRoleWorld fixture, which logs graphics calls (Calls) and
// script notes (Events). Step, Goto and Apply turn the current and next key frame into placement
// (stop, set position, apply, set rotation) and travel (MoveCameraTo and RotateCameraTo); in these
// cases the travel time is the span plus one frame times 50, so 10 frames give 550. Goto also
// seeks the track and focus by frames since the key times 50. TwoKeyCamera builds the common
// two-key camera, and Anchor sets the manager's origin and reference point used for tracks and
// focus points.
class MovieCameraTest : public MovieRoleWorld {
protected:
    // Key frames at 10 (normal travel) and 20 (its rotation differs too).
    SMovieCameraRole* TwoKeyCamera()
    {
        SMovieCameraRole* cam = Camera();
        SMovieKeyFrame a = Key(100, 200, 300, MovieDefs::movie_trans_normal);
        // Distinct values show the order the camera passes them: Rot[1], Rot[2], Rot[0].
        a.Rot[0] = 1;
        a.Rot[1] = 2;
        a.Rot[2] = 3;
        SMovieKeyFrame b = Key(400, 500, 600);
        b.Rot[0] = 7;
        b.Rot[1] = 8;
        b.Rot[2] = 9;
        cam->AddKeyFrame(10, a);
        cam->AddKeyFrame(20, b);
        return cam;
    }
    // The movie's anchor in the world and its reference point.
    void Anchor(const SPoint3& origin, const SPoint3& relative)
    {
        const int32_t o[3] = {origin.x, origin.y, origin.z};
        const int32_t r[3] = {relative.x, relative.y, relative.z};
        for (int i = 0; i < 3; ++i) {
            // The origin and reference point are set one axis at a time on the manager.
            mgr->Origin[i] = o[i];
            mgr->RelativePos[i] = r[i];
        }
    }
};

TEST_F(MovieCameraTest, StepPlacesAtTheFirstKeyFrameThenTravelsWithoutSnapping)
{
    SMovieCameraRole* cam = TwoKeyCamera();
    // Frame 9, so the Step moves to key frame 10.
    cam->Frame = 9;
    cam->Step();
    EXPECT_EQ(Calls(), (Log{"IGraphic::StopCameraAction()", "IGraphic::SetCameraPosition(100,200,300,0)",
                              "IGraphic::ApplyCamera()", "IGraphic::SetCameraRotation(2,3,1,0)",
                              "IGraphic::MoveCameraTo(400,500,600,550)", "IGraphic::RotateCameraTo(8,9,7,550)"}));
    log.Clear();
    // Ten steps reach frame 20; after a normal travel it only stops the action, with no placing.
    for (int i = 0; i < 10; ++i)
        cam->Step();
    // Frame 20 follows a normal travel: the camera is already there.
    EXPECT_EQ(Calls(), (Log{"IGraphic::StopCameraAction()"}));
}

TEST_F(MovieCameraTest, SeekPlacesTravelsAndMovesTheTrackOn)
{
    SMovieCameraRole* cam = TwoKeyCamera();
    // Frame 15 lies 5 frames past key 10, so track and focus seek to 250.
    cam->Goto(15);
    EXPECT_EQ(Calls(), (Log{"IGraphic::LockCameraFocus(0,'null',0)", "IGraphic::StopCameraAction()",
                              "IGraphic::SetCameraPosition(100,200,300,0)", "IGraphic::ApplyCamera()",
                              "IGraphic::SetCameraRotation(2,3,1,0)", "IGraphic::MoveCameraTo(400,500,600,550)",
                              "IGraphic::RotateCameraTo(8,9,7,550)", "IGraphic::SeekCameraTrack(250)",
                              "IGraphic::SeekCameraFocus(250)"}));
}

TEST_F(MovieCameraTest, TravelCases)
{
    struct Case {
        const char* what;
        bool samePlace;     // the next key frame has the same position and rotation
        int32_t gotoExact;
        int32_t prevKind;
        Log calls;
    };
    const std::vector<Case> cases = {
        {"nothing moves: no travel", true, 0, 0,
         {"IGraphic::StopCameraAction()", "IGraphic::SetCameraPosition(100,200,300,0)", "IGraphic::ApplyCamera()",
          "IGraphic::SetCameraRotation(0,0,0,0)"}},
        {"an exact jump travels even to the same place, without placing", true, 1, 0,
         {"IGraphic::StopCameraAction()", "IGraphic::MoveCameraTo(100,200,300,550)",
          "IGraphic::RotateCameraTo(0,0,0,550)"}},
        {"already travelling here: no placing", false, 0, MovieDefs::movie_trans_normal,
         {"IGraphic::StopCameraAction()", "IGraphic::MoveCameraTo(400,500,600,550)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SMovieCameraRole* cam = Camera();
        const SMovieKeyFrame a = Key(100, 200, 300, MovieDefs::movie_trans_normal);
        const SMovieKeyFrame b = c.samePlace ? a : Key(400, 500, 600);
        mgr->GotoExact = c.gotoExact;
        log.Clear();
        // Arguments are frame, current key, next key, span and the previous transition kind.
        cam->Apply(10, &a, &b, 10, c.prevKind);
        EXPECT_EQ(Calls(), c.calls);
    }
}

TEST_F(MovieCameraTest, OnlyTheActiveCameraAppliesAndAdvances)
{
    SMovieCameraRole* cam = TwoKeyCamera();
    // An inactive camera makes no calls from Goto, Step or Advance.
    cam->Active = 0;
    cam->Goto(15);
    cam->Frame = 9;
    cam->Step();
    cam->Advance(3);
    EXPECT_TRUE(Calls().empty());
    // Apply without a key frame does nothing either.
    cam->Active = 1;
    cam->Apply(10, nullptr, nullptr, 0, 0);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(MovieCameraTest, TheLastSegmentGlidesBackToThePlayer)
{
    // With ReturnCamera set and 21 frames, the segment from key 10 is the last one, so the camera
    // follows the player's model for 550 instead of travelling to key 20.
    mgr->ReturnCamera = 1;
    mgr->TotalFrames = 21;
    mgr->CurFrame = 10;
    SNpc* me = MakeMyNpc();
    ASSERT_NE(me, nullptr);
    const int32_t handle = me->m_represent.GetActiveModel()->m_nHandle;
    SMovieCameraRole* cam = TwoKeyCamera();
    // The recorded scene camera is cleared so the mode and handle it takes are seen fresh.
    SGetSceneCamera() = SCameraRecord{};
    log.Clear();
    cam->Goto(10);
    const Log glide = {"IGraphic::LockCameraFocus(0,'null',0)", "IGraphic::StopCameraAction()",
                         "IGraphic::SetCameraPosition(100,200,300,0)", "IGraphic::ApplyCamera()",
                         "IGraphic::SetCameraRotation(2,3,1,0)", "IGraphic::SetCameraTarget(" + std::to_string(handle) + ")",
                         "IGraphic::SetCameraMode(1,550,1,0,0)"};
    EXPECT_EQ(Calls(), glide);
    EXPECT_EQ(SGetSceneCamera().mode, 1);
    EXPECT_EQ(SGetSceneCamera().handle, handle);
    // The view already follows the player: nothing is told again.
    log.Clear();
    cam->Goto(10);
    // The record already holds mode 1 and this handle, so the target and mode calls are left out.
    EXPECT_EQ(Calls(), Log(glide.begin(), glide.end() - 2));

    // Without the player's model the camera floats free, once.
    me->m_nId = 0;  // the avatar is gone from the pool's point of view
    log.Clear();
    cam->Goto(10);
    EXPECT_EQ(Calls().back(), "IGraphic::SetCameraMode(2,550,0,0,0)");
    log.Clear();
    cam->Goto(10);
    EXPECT_EQ(log.Count("IGraphic::SetCameraMode"), 0u);
    me->m_nId = 77;
}

TEST_F(MovieCameraTest, AReturningMovieOpeningWithATravelStartsFromTheView)
{
    mgr->ReturnCamera = 1;
    // At frame 0 of a returning movie there is no placing; travel starts from the current view,
    // (4+1)*50 = 250.
    mgr->CurFrame = 0;
    SMovieCameraRole* cam = Camera();
    const SMovieKeyFrame a = Key(1, 2, 3, MovieDefs::movie_trans_normal);
    const SMovieKeyFrame b = Key(4, 5, 6);
    cam->Apply(0, &a, &b, 4, 0);
    EXPECT_EQ(Calls(), (Log{"IGraphic::StopCameraAction()", "IGraphic::MoveCameraTo(4,5,6,250)"}));
}

TEST_F(MovieCameraTest, ACurveStartsTheNamedTrackAtTheAnchor)
{
    mgr->SceneMapId = 1;
    Anchor({10, 20, 30}, {1, 2, 3});
    mgr->OriginRot[1] = 5;
    mgr->RelativeRot[2] = 9;
    SMovieCameraRole* cam = Camera();
    SMovieKeyFrame a = Key(0, 0, 0, MovieDefs::movie_trans_curve);
    a.Param1 = "track1";
    // The scene name 'scene1' comes from map 1's template row.
    cam->Apply(0, &a, nullptr, 0, MovieDefs::movie_trans_curve);
    const Log tracks = log.Named("IGraphic::StartCameraTrack");
    ASSERT_EQ(tracks.size(), 1u);
    // Origin, its angles, the reference point and angles; anchored, and
    // continuing the curve that led here.
    EXPECT_EQ(tracks[0], "IGraphic::StartCameraTrack('track1',0,'scene1',10,20,30,0,5,0,1,2,3,0,0,9,1,300,1)");

    // A scene map without a template row starts no track.
    mgr->SceneMapId = 999;
    log.Clear();
    cam->Apply(0, &a, nullptr, 0, 0);
    EXPECT_EQ(log.Count("IGraphic::StartCameraTrack"), 0u);
}

TEST_F(MovieCameraTest, KeyFrameScriptRunsAsCurCameraAndRestartsTheFocus)
{
    SMovieCameraRole* cam = Camera();
    // The key frame's script runs with CurCamera set, and Note records the Lua result.
    const SMovieKeyFrame a = Key(0, 0, 0, MovieDefs::movie_trans_null, "Note(CurCamera ~= nil)");
    cam->Apply(0, &a, nullptr, 0, MovieDefs::movie_trans_normal);
    EXPECT_EQ(Events(), (std::vector<std::string>{"true"}));
    // The previous kind was normal travel, so only a stop and a focus seek to 0 follow.
    EXPECT_EQ(Calls(), (Log{"IGraphic::StopCameraAction()", "IGraphic::SeekCameraFocus(0)"}));
    // The global is cleared afterwards.
    ClearEvents();
    ASSERT_TRUE(Lua("Note(CurCamera == nil)"));
    EXPECT_EQ(Events(), (std::vector<std::string>{"true"}));
}

TEST_F(MovieCameraTest, SeekReplaysTheLatestFocusScriptBeforeTheFrame)
{
    SMovieCameraRole* cam = Camera();
    cam->AddKeyFrame(0, Key(0, 0, 0, MovieDefs::movie_trans_null, "Note('focus0')"));
    cam->AddKeyFrame(4, Key(0, 0, 0));
    cam->AddKeyFrame(8, Key(0, 0, 0, MovieDefs::movie_trans_null, "Note('focus8')"));
    struct Case {
        uint32_t frame;
        std::vector<std::string> events;
        Log calls;
    };
    // The latest script at or before the frame runs. At 8 it is still focus0 (8*50 = 400), and at
    // 9 it is focus8 (1*50 = 50). At 0 no script runs and the focus is stopped.
    const std::vector<Case> cases = {
        {0, {}, {"IGraphic::LockCameraFocus(0,'null',0)"}},
        {6, {"focus0"}, {"IGraphic::SeekCameraFocus(300)"}},
        {8, {"focus0"}, {"IGraphic::SeekCameraFocus(400)"}},
        {9, {"focus8"}, {"IGraphic::SeekCameraFocus(50)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        log.Clear();
        ClearEvents();
        cam->RunScript(c.frame);
        EXPECT_EQ(Events(), c.events);
        EXPECT_EQ(Calls(), c.calls);
    }
    // An inactive camera replays nothing.
    cam->Active = 0;
    log.Clear();
    ClearEvents();
    cam->RunScript(9);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Events().empty());
}

TEST_F(MovieCameraTest, PreloadTellsEveryKeyFramePointButNotForTheEditingCamera)
{
    SMovieCameraRole* cam = TwoKeyCamera();
    // One preload per key frame, with the rotation in the same shifted order.
    cam->Preload();
    EXPECT_EQ(Calls(), (Log{"IGraphic::PreloadCameraPoint(100,200,300,2,3,1)",
                              "IGraphic::PreloadCameraPoint(400,500,600,8,9,7)"}));
    // A camera named kMovieEditCameraName preloads nothing.
    SMovieCameraRole edit(kMovieEditCameraName);
    edit.AddKeyFrame(0, Key(1, 1, 1));
    log.Clear();
    edit.Preload();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(MovieCameraTest, TheEditingKindLooksAtFrameZero)
{
    SMovieCameraRole* cam = TwoKeyCamera();
    cam->AddKeyFrame(0, Key(5, 5, 5));
    cam->Frame = 10;
    ASSERT_NE(cam->CurrentKeyFrame(), nullptr);
    EXPECT_EQ(cam->CurrentKeyFrame()->Pos[0], 100);
    // The editing kind uses key 0 (x 5) whatever the frame; otherwise frame 10 finds key 10 (x
    // 100).
    cam->Kind = MovieDefs::movie_camera_edit;
    ASSERT_NE(cam->CurrentKeyFrame(), nullptr);
    EXPECT_EQ(cam->CurrentKeyFrame()->Pos[0], 5);
}

TEST_F(MovieCameraTest, FocusOnAPointIsPlacedLikeAKeyFrame)
{
    SMovieCameraRole* cam = Camera();
    // Without a turn the point only moves from the reference to the anchor.
    Anchor({1000, 2000, 0}, {5, 5, 0});
    cam->LockFocusPos(10, 20, 30, 700);
    // Without a turn the point moves by the anchor less the reference: 10-5+1000 = 1005 and
    // 20-5+2000 = 2015, with z unchanged.
    EXPECT_EQ(Calls(), (Log{"IGraphic::LockCameraFocus(2,1005,2015,30,700)"}));
    log.Clear();
    cam->StopFocus();
    EXPECT_EQ(Calls(), (Log{"IGraphic::LockCameraFocus(0,'null',0)"}));
}

TEST_F(MovieCameraTest, FocusOnANodeOfAnotherRolesModel)
{
    auto hero = std::make_unique<SMovieEntityRole>("Hero", 5, MovieDefs::runtime_npc_normal);
    hero->Activate(1);
    ASSERT_NE(hero->GetNpc(), nullptr);
    const int32_t h = hero->GetNpc()->m_represent.m_body.m_nHandle;
    mgr->Roles.emplace("Hero", std::move(hero));
    SMovieCameraRole* cam = Camera();
    log.Clear();
    cam->LockFocusNode("Hero", 700, 1, "Bip01");
    // Mode 1 takes the other role's body handle, a flag, the node name and the duration.
    EXPECT_EQ(Calls(), (Log{"IGraphic::LockCameraFocus(1," + std::to_string(h) + ",1,'Bip01',700)"}));
    // The roles are cleared before the fixture tears down.
    mgr->Roles.clear();
}

TEST_F(MovieCameraTest, FocusIsIgnoredWhileTheEditingCameraIsCurrentOrWithoutATarget)
{
    SMovieCameraRole* edit = Camera(kMovieEditCameraName);
    edit->LockFocusPos(1, 2, 3);
    edit->LockFocusNode("Nobody");
    SMovieCameraRole* cam = Camera();
    // An unknown role gives no target; together with the editing camera's calls above, nothing is
    // logged.
    cam->LockFocusNode("Nobody", 1, 1, "Bip01");
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace movierole
