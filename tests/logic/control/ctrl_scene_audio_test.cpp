// Camera turns, the avatar lined up with the scene, sounds and music, the
// resource loading feedback and the movie hand-over.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/logic/control/ctrl_loading_fixture.h"

namespace {

using loadtest::CtrlLoadingTest;
using loadtest::kBodyModel;
using Calls = std::vector<std::string>;

// Skill id that InSkill reports as running; no expected call in this file contains it.
constexpr uint32_t kSkill = 501;

// Adds only the skill helper to the loading fixture, whose world, movies, graphic, log, ctrl and
// Events() the tests here drive.
class CtrlSceneAudioTest : public CtrlLoadingTest {
protected:
    // The avatar in a skill action whose turn limit is `limit` (0: none).
    void InSkill(int32_t limit)
    {
        // Kind 3 together with a running skill is what SkillCameraTurnRate treats as a skill
        // action; further down, kind 2 with the same limit gives -1.
        world.actionKind = 3;
        world.runningSkill = kSkill;
        world.turnLimit = limit;
    }
};

// ---------------------------------------------------------------- camera

TEST_F(CtrlSceneAudioTest, CameraPitchIsRefusedInAMovieOrWithASkillTurnRate)
{
    // Each row sets the movie flag and the skill turn limit and lists, in order, every graphic
    // call that the up and down turns should log; an empty list means both turns are refused.
    struct Case {
        const char* name;
        bool movie;
        int32_t limit;
        Calls calls;
    };
    const Case cases[] = {
        {"free", false, 0, {"IGraphic::RotateCamera(-30,0)", "IGraphic::RotateCamera(30,0)"}},
        {"in a movie", true, 0, {}},
        {"skill with a turn rate", false, 7200, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing per row keeps earlier rows' calls out of the comparison; the free row shows
        // that up pitches by -30 and down by +30.
        log.Clear();
        movies.playing = c.movie;
        InSkill(c.limit);
        ctrl->CameraUp(30);
        ctrl->CameraDown(30);
        EXPECT_EQ(log.Calls(), c.calls);
    }
}

TEST_F(CtrlSceneAudioTest, SideTurnsUseTheSkillTurnRateThroughTheTimedRotation)
{
    struct Case {
        const char* name;
        int32_t limit;
        int32_t avatar;
        Calls calls;
    };
    // The fixture's start time, which MarkHeadingUnsent logs after the clockwise turn only.
    const std::string now = std::to_string(loadtest::kStart);
    // With a limit, the turns go through RotateCameraTimed with twice the skill rate and 100:
    // limit 7200 gives rate 65535, so the amounts are 131070 and -131070. With avatar -1, neither
    // turn logs anything.
    const Case cases[] = {
        {"no skill rate", 0, 0,
         {"IGraphic::RotateCamera(0,40)", "MarkHeadingUnsent(" + now + ")", "IGraphic::RotateCamera(0,-40)"}},
        {"rate 7200 as stored", 7200, 0,
         {"IGraphic::RotateCameraTimed(0,131070,100)", "MarkHeadingUnsent(" + now + ")",
          "IGraphic::RotateCameraTimed(0,-131070,100)"}},
        // The rate is computed in 64 bits and kept within 32.
        {"huge limit", INT_MAX, 0,
         {"IGraphic::RotateCameraTimed(0,2147483647,100)", "MarkHeadingUnsent(" + now + ")",
          "IGraphic::RotateCameraTimed(0,-2147483648,100)"}},
        {"no avatar", 7200, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        world.avatar = c.avatar;
        InSkill(c.limit);
        ctrl->CameraClockWise(40);
        ctrl->CameraCounterClockWise(40);
        EXPECT_EQ(log.Calls(), c.calls);
    }
    // Outside the table, the rate itself is 65535 for limit 7200, and it becomes -1 once the
    // action kind leaves 3, although the skill and the limit stay set.
    world.avatar = 0;
    InSkill(7200);
    EXPECT_EQ(ctrl->SkillCameraTurnRate(), 65535);
    world.actionKind = 2;
    EXPECT_EQ(ctrl->SkillCameraTurnRate(), -1);
}

TEST_F(CtrlSceneAudioTest, TheAvatarTakesTheScenesHeadingWithItsModelReleased)
{
    struct Case {
        const char* name;
        int32_t sceneHeading;
        int32_t hold;
        int32_t actionKind;
        Calls calls;
    };
    // Scene headings are taken modulo 65536, so -10 becomes 65526 and 65541 becomes 5. A held
    // model is released to 0 for the query and given its hold value back afterwards, and action
    // kind 3 reports through SetSkillDirection instead of SetDirectionNotify.
    const Case cases[] = {
        {"plain", 1000, 0, 1,
         {"IGraphic::GetSceneHeading('old_scene',100,200,300)", "SetAvatarHeading(1000)", "SetDirectionNotify()",
          "ApplyTargetDirection()"}},
        {"held model, negative heading", -10, 2, 1,
         {"IGraphic::SetModelHold(0)", "IGraphic::GetSceneHeading('old_scene',100,200,300)",
          "IGraphic::SetModelHold(2)", "SetAvatarHeading(65526)", "SetDirectionNotify()",
          "ApplyTargetDirection()"}},
        {"in a skill, past a turn", 65536 + 5, 0, 3,
         {"IGraphic::GetSceneHeading('old_scene',100,200,300)", "SetAvatarHeading(5)", "SetSkillDirection()",
          "ApplyTargetDirection()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        graphic->sceneHeading = c.sceneHeading;
        graphic->modelHold = c.hold;
        world.actionKind = c.actionKind;
        ctrl->AlignAvatarToScene();
        EXPECT_EQ(log.Calls(), c.calls);
    }
}

TEST_F(CtrlSceneAudioTest, CameraActionsAndPushes)
{
    // StopCameraAction clears the flag, ends the graphic action and raises a single represent
    // event.
    ctrl->cameraActionFlag = 1;
    ctrl->StopCameraAction();
    EXPECT_EQ(ctrl->cameraActionFlag, 0);
    EXPECT_EQ(log.Named("IGraphic::EndCameraAction"), Calls{"IGraphic::EndCameraAction()"});
    EXPECT_EQ(Events(), "OnRepresentEvent.EndCameraAction");

    // No last dialogue NPC: nothing to push to.
    ctrl->PushCameraNear();
    EXPECT_EQ(ctrl->cameraPushed, 0);
    // With dlgStyle 6 set, a push is refused while a movie plays and accepted afterwards, storing
    // 6 as the push value.
    world.dlgStyle = 6;
    movies.playing = true;
    ctrl->PushCameraNear();
    EXPECT_EQ(ctrl->cameraPushed, 0);
    movies.playing = false;
    ctrl->PushCameraNear();
    EXPECT_EQ(ctrl->cameraPushed, 1);
    EXPECT_EQ(ctrl->cameraPushValue, 6);
    world.dlgStyle = 9;
    ctrl->PushCameraNear();   // pushed already
    EXPECT_EQ(ctrl->cameraPushValue, 6);
    // PushCameraFar clears both the pushed flag and the stored value.
    ctrl->PushCameraFar();
    EXPECT_EQ(ctrl->cameraPushed, 0);
    EXPECT_EQ(ctrl->cameraPushValue, 0);
}

// ---------------------------------------------------------------- audio

TEST_F(CtrlSceneAudioTest, SoundsPlayOutsideMoviesUnlessTheMovieKeepsThemOrTheyAreForced)
{
    // force is the third PlayAudio argument; an avatar of -1 means there is no avatar, so the
    // sound is played without an object.
    struct Case {
        const char* name;
        bool movie;
        bool keeps;
        int32_t force;
        int32_t avatar;
        int32_t audioId;
        Calls calls;
    };
    // With an avatar, a sound is attached to the body model, and that model's id is spliced into
    // the expected call.
    const std::string body = std::to_string(kBodyModel);
    // Id 3 maps to 'snd3'; id 40 has no sound row, so even a forced play logs nothing.
    const Case cases[] = {
        {"no movie", false, false, 0, 0, 3, {"IAudio::PlaySoundOnObject('snd3',1,1," + body + ",1,2)"}},
        {"in a movie", true, false, 0, 0, 3, {}},
        {"forced in a movie", true, false, 1, 0, 3, {"IAudio::PlaySoundOnObject('snd3',1,1," + body + ",1,2)"}},
        {"a movie that keeps sounds", true, true, 0, 0, 3, {"IAudio::PlaySoundOnObject('snd3',1,1," + body + ",1,2)"}},
        {"no avatar: everywhere", false, false, 0, -1, 3, {"IAudio::PlaySound('snd3',1,1,1,0,-1,0)"}},
        {"no such sound", false, false, 1, 0, 40, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        movies.playing = c.movie;
        world.keepsSounds = c.keeps;
        world.avatar = c.avatar;
        ctrl->PlayAudio(c.audioId, 2, c.force, 1);
        EXPECT_EQ(log.Calls(), c.calls);
    }
}

TEST_F(CtrlSceneAudioTest, MapMusicAndStoppingASound)
{
    // Each switch logs a PlaySound at 0.1 followed by a FadeSound to 1 over 1500. Repeating track
    // 4 plays it again rather than skipping it, and an id with no row fades the current track to 0
    // and drops the override.
    ctrl->SwitchMapAudio(4);
    EXPECT_EQ(ctrl->mapAudioSet, 1);
    EXPECT_TRUE(ctrl->MapAudioOverride());
    ctrl->SwitchMapAudio(4);   // the same track plays again (forced)
    ctrl->SwitchMapAudio(40);  // no such row: the music fades
    EXPECT_EQ(ctrl->mapAudioSet, 0);
    EXPECT_EQ(log.Calls(), (Calls{"IAudio::PlaySound('snd4',0.1,1,1,0,-1,0)", "IAudio::FadeSound('snd4',1,1500,1,-1)",
                                  "IAudio::PlaySound('snd4',0.1,1,1,0,-1,0)", "IAudio::FadeSound('snd4',1,1500,1,-1)",
                                  "IAudio::FadeSound('snd4',0,1500,1,-1)"}));

    log.Clear();
    // StopAudio fades that row's sound to 0; id 0 logs nothing.
    ctrl->StopAudio(5);
    ctrl->StopAudio(0);
    EXPECT_EQ(log.Calls(), Calls{"IAudio::FadeSound('snd5',0,1500,1,-1)"});
}

// ---------------------------------------------------------------- loading feedback

TEST_F(CtrlSceneAudioTest, LoadedResourcesAreReportedByKind)
{
    struct Case {
        const char* name;
        const char* text;
    };
    // The kind follows the text after the last dot: 'a.wav.b' ends in 'b' and falls to the default
    // kind1207, as 'SEffectX' does. The size 250 is shown as 2.5, a hundredth of the argument, and
    // an empty name gives an empty kind.
    const Case cases[] = {
        {"fx.fire.SEffect", "kind1203"},
        {"SEffect", "kind1203"},  // no dot: the whole name
        {"SEffectX", "kind1207"},
        {"hero.SSkeletalMeshCFG", "kind1201"},
        {"hero.run.SSkelAnimation", "kind1201"},
        {"step.wav", "kind1202"},
        {"theme.ogg", "kind1202"},
        {"m.SNav", "kind1204"},
        {"m.SMap", "kind1204"},
        {"intro.SCineSeq", "kind1204"},
        {"rock.SStaticMesh", "kind1205"},
        {"a.STexture", "kind1206"},
        {"a.SFinalMaterial", "kind1206"},
        {"a.SAniTexture", "kind1206"},
        {"a.wav.b", "kind1207"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // A nonzero edge time marks the edge as already shown, so each row raises only the load
        // event.
        ctrl->edgeVisibleTime = 1;
        ctrl->OnLoadProgress(1, c.name, 250);
        EXPECT_EQ(Events(), std::string("OnPlayerEvent.ResLoadEvent ") + c.text + " 2.5 1") << c.name;
    }
}

TEST_F(CtrlSceneAudioTest, LoadProgressShowsTheEdgeOnceAndNotInAMovie)
{
    coretest::Journal().loginState = 8;
    // The first report while the edge is hidden shows it and stamps edgeVisibleTime with the
    // current time; the second report does not show it again.
    ctrl->OnLoadProgress(1, "a.SMap", 100);
    EXPECT_EQ(Events(), "OnPlayerEvent.SetVisible 1 1;OnPlayerEvent.ResLoadEvent kind1204 1 0");
    EXPECT_EQ(ctrl->edgeVisibleTime, loadtest::kStart);
    ctrl->OnLoadProgress(1, "a.SMap", 100);
    EXPECT_EQ(Events(), "OnPlayerEvent.ResLoadEvent kind1204 1 0");

    // During a movie the resource-kind report is suppressed.
    movies.playing = true;
    ctrl->OnLoadProgress(1, "a.SMap", 100);
    EXPECT_EQ(Events(), "");
    // Progress is told during a movie too, in KiB.
    ctrl->OnLoadProgress(2, nullptr, (int64_t{3} << 10) + 1023);
    // 4095 bytes are reported as 3, so the KiB count is rounded down.
    EXPECT_EQ(Events(), "OnPlayerEvent.ResLoadRateNotify 3");

    // OnUIEdgeVisible hides the edge and zeroes edgeVisibleTime, the value under which the next
    // report shows it again.
    ctrl->OnUIEdgeVisible();
    EXPECT_EQ(ctrl->edgeVisibleTime, 0u);
    EXPECT_EQ(Events(), "OnPlayerEvent.SetVisible 0 1 0");
}

// ---------------------------------------------------------------- movie hand-over

TEST_F(CtrlSceneAudioTest, AMovieTakesControlAndGivesItBack)
{
    ctrl->keyMask = 5;
    ctrl->forwardHoldStart = 9;
    ctrl->mouseFollow = 1;
    ctrl->leftHoldStart = 9;
    ctrl->edgeVisibleTime = 7;
    // ResetForMovie drops the held keys, both hold start times, mouse follow and the edge time,
    // and hides the edge with SetVisible 0 1 1.
    ctrl->ResetForMovie();
    EXPECT_EQ(ctrl->keyMask, 0u);
    EXPECT_EQ(ctrl->forwardHoldStart, 0u);
    EXPECT_EQ(ctrl->mouseFollow, 0);
    EXPECT_EQ(ctrl->leftHoldStart, 0u);
    EXPECT_EQ(ctrl->edgeVisibleTime, 0u);
    EXPECT_EQ(Events(), "OnPlayerEvent.SetVisible 0 1 1");

    ctrl->keyMask = 5;
    ctrl->mouseFollow = 1;
    // With an avatar, resuming also clears mouse follow, sets the avatar heading once and logs
    // FireReqMarriage once.
    ctrl->ResumeAfterMovie(1);
    EXPECT_EQ(ctrl->keyMask, 0u);
    EXPECT_EQ(ctrl->mouseFollow, 0);
    EXPECT_EQ(log.Count("SetAvatarHeading"), 1u);
    EXPECT_EQ(log.Count("FireReqMarriage"), 1u);

    // Without the avatar only the keys are let go.
    log.Clear();
    world.avatar = -1;
    ctrl->keyMask = 5;
    ctrl->mouseFollow = 1;
    ctrl->ResumeAfterMovie(1);
    EXPECT_EQ(ctrl->keyMask, 0u);
    EXPECT_EQ(ctrl->mouseFollow, 1);
    EXPECT_EQ(log.Calls(), Calls{});
}

} // namespace
