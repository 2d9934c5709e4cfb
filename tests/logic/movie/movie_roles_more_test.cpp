// The effect, script, audio, subtitle, director and image roles of a movie:
// what each sends to the graphics library and the audio device, and what
// its key frames' scripts do, while the movie steps and seeks.

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/player_ctrl_mgr.h"
#include "core/frame_scheduler.h"
#include "movie/movie_audio_role.h"
#include "movie/movie_camera_role.h"
#include "movie/movie_director.h"
#include "movie/movie_effect_role.h"
#include "movie/movie_image_role.h"
#include "movie/movie_script_role.h"
#include "movie/movie_subtitle_role.h"
#include "sys/clock.h"
#include "tests/logic/movie/movie_role_fixture.h"
#include "tests/logic/movie/movie_roles_more_fixture.h"
#include "world/scene/scene_env.h"

namespace {

using moviemore::BindMethod;
using moviemore::IntArg;
using moviemore::Self;
using moviemore::TextArg;

using movierole::Key;

// Builds a key frame that carries only a script; every other field keeps the default of
// SMovieKeyFrame, so the role's own defaults decide placement and visibility.
SMovieKeyFrame Scripted(const std::string& script)
{
    SMovieKeyFrame k;
    k.Script = script;
    return k;
}

// Steps a role from before frame 0 up to `frame`.
void StepTo(SMovieRole& role, int32_t frame)
{
    // The loop relies on each Step moving Frame on by one. If Frame is already at or past `frame`,
    // the loop does nothing, so it never steps a role backwards.
    while (role.Frame < frame)
        role.Step();
}

// Adds to the shared movie fixture the hand-made Lua bindings that these key-frame scripts call
// through CurMovieRole.
class MovieRolesMore : public moviemore::MovieMoreTest {
protected:
    void SetUp() override
    {
        moviemore::MovieMoreTest::SetUp();
        if (HasFatalFailure())
            return;
        // `this->` is needed because, inside its own initializer, the name L already means the
        // local being declared and no longer the fixture's accessor.
        lua_State* L = this->L();
        // The methods the key-frame scripts of these tests call.
        BindMethod(L, "SMovieScriptRole", "ExcScript", [](lua_State* L) {
            // Index 1 is the object the method is called on, so the script's arguments start at
            // index 2. A missing number reads as 0 and a missing text as "". These lambdas capture
            // nothing, so they convert to lua_CFunction.
            Self<SMovieScriptRole>(L)->ExcScript(IntArg(L, 2), TextArg(L, 3));
            return 0;
        });
        BindMethod(L, "SMovieScriptRole", "EnableFog", [](lua_State* L) {
            Self<SMovieScriptRole>(L)->EnableFog(IntArg(L, 2));
            return 0;
        });
        BindMethod(L, "SMovieScriptRole", "EnableSceneEF", [](lua_State* L) {
            Self<SMovieScriptRole>(L)->EnableSceneEF(IntArg(L, 2));
            return 0;
        });
        BindMethod(L, "SImageRole", "ExcScript", [](lua_State* L) {
            // The scripts know this class by the Lua type name "SImageRole", but the C++ object
            // behind it is an SMovieImageRole.
            Self<SMovieImageRole>(L)->ExcScript(IntArg(L, 2), TextArg(L, 3));
            return 0;
        });
        BindMethod(L, "SImageRole", "ChgAlpha", [](lua_State* L) {
            Self<SMovieImageRole>(L)->ChgAlpha(IntArg(L, 2), IntArg(L, 3));
            return 0;
        });
        BindMethod(L, "SImageRole", "FullScreen", [](lua_State* L) {
            Self<SMovieImageRole>(L)->FullScreen(IntArg(L, 2));
            return 0;
        });
        BindMethod(L, "SMovieAudioRole", "Play", [](lua_State* L) {
            Self<SMovieAudioRole>(L)->Play(IntArg(L, 2), IntArg(L, 3), IntArg(L, 4));
            return 0;
        });
        BindMethod(L, "SMovieSubtitileRole", "ResetContent", [](lua_State* L) {
            Self<SMovieSubtitileRole>(L)->ResetContent(TextArg(L, 2));
            return 0;
        });
        BindMethod(L, "SMovieSubtitileRole", "ClearContent", [](lua_State* L) {
            Self<SMovieSubtitileRole>(L)->ClearContent();
            return 0;
        });
        BindMethod(L, "SMovieDirector", "SwitchCamera", [](lua_State* L) {
            Self<SMovieDirector>(L)->SwitchCamera(TextArg(L, 2));
            return 0;
        });
        // Clears the call log once the bindings are in place, so each test's expectations start
        // from an empty record.
        log.Clear();
    }
};

// ======================================================================
// Effect role

using Lines = std::vector<std::string>;

// The effect role's calls without its creations (their record is the
// unit's business), and the number of creations.
struct EffectCalls {
    // Every recorded call except creations and pick-mask settings, in order, as the effect test
    // compares them.
    Lines calls;
    size_t created = 0;
};

TEST_F(MovieRolesMore, EffectTravelsOnAndIsNotSnappedBackWhenItArrives)
{
    // Splits the log into creations, which are counted, and the remaining calls, which are kept in
    // order; SetObjectPickMask calls are dropped. It then clears the log, so each later read only
    // sees calls made since the previous one.
    auto effectCalls = [&] {
        EffectCalls out;
        for (const std::string& c : log.Calls())
            if (c.rfind("IGraphic::CreateEffect(", 0) == 0)
                ++out.created;
            else if (c.rfind("IGraphic::SetObjectPickMask(", 0) != 0)
                out.calls.push_back(c);
        log.Clear();
        return out;
    };
    SMovieEffectRole role("spark", "fx_spark");
    // Only the first key frame asks for normal travel. That is why stepping onto frame 10 also
    // sends the effect towards frame 20's x of 100→200.
    role.AddKeyFrame(10, Key(100, 0, 0, MovieDefs::movie_trans_normal));
    role.AddKeyFrame(20, Key(200, 0, 0));
    // Goto(0) sits before the first key frame, so nothing is created yet; the empty log checked at
    // frame 9 confirms this.
    role.Goto(0);
    StepTo(role, 9);
    EXPECT_TRUE(log.Calls().empty()) << "nothing before the first key frame";

    // Onto frame 10: created, placed at once, then sent on to frame 20's
    // point over the segment and one frame more (10 x 50 + 50 ms).
    role.Step();
    // At this point the log holds exactly one creation, which gets handle 1, followed by its
    // placement, rotation, visibility, activation and MoveObjectTo. The 550 in that call is 10
    // frames × 50 ms plus one more frame of 50.
    EffectCalls at10 = effectCalls();
    EXPECT_EQ(at10.created, 1u);
    EXPECT_EQ(at10.calls, (Lines{"IGraphic::SetObjectPosition(1,100,0,0,0)", "IGraphic::SetObjectRotation(1,0,0,0)",
                                 "IGraphic::SetObjectVisible(1,1,0)", "IGraphic::SetObjectActive(1,1)",
                                 "IGraphic::MoveObjectTo(1,200,0,0,200,0,0,100,0,0,550,100,0)"}));

    // Onto frame 20, already travelling there: only the arrival is smoothed
    // (136 ms), the effect is not placed back at once.
    StepTo(role, 20);
    EffectCalls at20 = effectCalls();
    EXPECT_EQ(at20.created, 0u);
    // Because the effect was already moving towards (200,0,0), arriving on frame 20 yields only a
    // short MoveObjectTo and a RotateObjectTo, with no SetObjectPosition snap.
    EXPECT_EQ(at20.calls, (Lines{"IGraphic::MoveObjectTo(1,200,0,0,200,0,0,200,0,0,136,0,0)",
                                 "IGraphic::RotateObjectTo(1,0,0,0,200)", "IGraphic::SetObjectVisible(1,1,0)",
                                 "IGraphic::SetObjectActive(1,1)"}));
}

// A seek restarts the effect and winds it on by the frames since the role's
// first key frame: part of it while re-establishing the latest key frame,
// the rest past that key frame.
TEST_F(MovieRolesMore, EffectSeekRestartsAndWindsOnFromTheFirstKeyFrame)
{
    struct Case {
        int32_t target;
        Lines advances;  // AdvanceTime calls, in order
        size_t created;
    };
    // The winding is 50 ms per frame since frame 10. Frame 15 gives 5 × 50 = 250. Frame 26 gives
    // 500 to re-establish frame 20 (10 frames), then 300 for the 6 frames past it.
    const Case cases[] = {
        {5, {}, 0},                                                 // before the first key frame: released
        {10, {}, 1},                                                // on the first key frame
        {15, {"IGraphic::AdvanceTime(1,250)"}, 1},                  // 5 frames into the first span
        {20, {"IGraphic::AdvanceTime(1,500)"}, 1},                  // on the second key frame
        {26, {"IGraphic::AdvanceTime(1,500)", "IGraphic::AdvanceTime(1,300)"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // A fresh role for each case, so a seek never starts from an effect that an earlier case
        // left behind.
        SMovieEffectRole role("spark", "fx_spark");
        role.AddKeyFrame(10, Key(100, 0, 0, MovieDefs::movie_trans_normal));
        role.AddKeyFrame(20, Key(200, 0, 0));
        log.Clear();
        // Resets the recording graphics' handle counter, so every case's created effect is handle
        // 1, as the expected AdvanceTime strings assume.
        graphic->nextHandle = 1;
        role.Goto(c.target);
        EXPECT_EQ(Named("IGraphic::AdvanceTime"), c.advances);
        EXPECT_EQ(log.Count("IGraphic::CreateEffect"), c.created);
        // A handle of -1 means the role holds no effect. A target of 5 lies before frame 10, so
        // that seek leaves the role without one.
        EXPECT_EQ(role.Effect.m_nHandle != -1, c.created != 0);
    }
}

TEST_F(MovieRolesMore, EffectShowHidesAtOnceAndShowsOnlyWhereTheKeyFrameDoes)
{
    SMovieEffectRole role("spark", "fx_spark");
    // The key frame at 10 is a copy with Visible cleared, so at frame 10 the role's own Show(1)
    // can no longer reveal the effect.
    SMovieKeyFrame hidden = Key(0, 0, 0);
    hidden.Visible = 0;
    role.AddKeyFrame(0, Key(0, 0, 0));
    role.AddKeyFrame(10, hidden);
    role.Goto(0);
    const int32_t h = role.Effect.m_nHandle;
    // Frame 0 holds a key frame, so Goto(0) must have created the effect; the checks below depend
    // on this handle.
    ASSERT_NE(h, -1);
    log.Clear();

    role.Show(0);
    // Show sends both the smoothed visibility (SetVisible with 0 as its last argument) and the
    // immediate one (SetVisibleNow), and it also stores the flag in Effect.m_bVisible.
    EXPECT_EQ(log.Calls(), (Lines{"IGraphic::SetVisible(" + std::to_string(h) + ",0,0)",
                                  "IGraphic::SetVisibleNow(" + std::to_string(h) + ",0)"}));
    EXPECT_EQ(role.Effect.m_bVisible, 0);
    log.Clear();
    role.Show(1);
    EXPECT_EQ(log.Calls(), (Lines{"IGraphic::SetVisible(" + std::to_string(h) + ",1,0)",
                                  "IGraphic::SetVisibleNow(" + std::to_string(h) + ",1)"}));

    // At frame 10 the key frame hides the effect: showing the role shows nothing.
    role.Goto(10);
    log.Clear();
    role.Show(1);
    // With the current key frame hidden, Show(1) does not call the graphics at all.
    EXPECT_TRUE(log.Calls().empty());

    // A role not shown keeps its effect hidden when a key frame applies.
    role.Show(0);
    // Seeking back to frame 0, whose key frame is visible, still ends on SetVisibleNow(…,0),
    // because the role was last shown 0. No SetObjectVisible is sent.
    role.Goto(0);
    EXPECT_EQ(Named("IGraphic::SetVisibleNow").back(),
              "IGraphic::SetVisibleNow(" + std::to_string(role.Effect.m_nHandle) + ",0)");
    EXPECT_EQ(log.Count("IGraphic::SetObjectVisible"), 0u);
}

TEST_F(MovieRolesMore, EffectParameterPreloadAndRelease)
{
    {
        // The inner block ends the role before the final check, so its destructor's DestroyObject
        // call is what gets counted there.
        SMovieEffectRole role("spark", "fx_spark");
        role.AddKeyFrame(0, Key(5, 6, 7));
        role.Goto(0);
        // SetParam returns 1 only for a key it accepts. For the effect role that key is
        // "Effectname", written exactly; "EffectName" is refused and leaves EffectName unchanged.
        EXPECT_EQ(role.SetParam("EffectName", "fx_other"), 0) << "the key is matched exactly";
        EXPECT_EQ(role.SetParam("Effectname", "fx_other"), 1);
        EXPECT_EQ(role.EffectName, "fx_other");
        role.Preload();
        EXPECT_EQ(Named("IGraphic::PreloadResource"), (Lines{"IGraphic::PreloadResource('fx_other',3)"}));
        log.Clear();
        // Activate(0) destroys the effect and sets the handle back to -1; Activate(1) creates one
        // again. That live effect is what the role's end releases below.
        role.Activate(0);
        EXPECT_EQ(role.Effect.m_nHandle, -1);
        EXPECT_EQ(log.Count("IGraphic::DestroyObject"), 1u);
        role.Activate(1);
        EXPECT_NE(role.Effect.m_nHandle, -1);
        log.Clear();
    }
    EXPECT_EQ(log.Count("IGraphic::DestroyObject"), 1u) << "the role's end releases its effect";
}

// ======================================================================
// Script role

TEST_F(MovieRolesMore, ScriptRoleRecordsCommandsWhileAKeyFrameIsAdded)
{
    SMovieScriptRole role("GlobalScript");
    // Channel 2 collects both a() and b(). Each recorded command is appended with a leading space,
    // hence " a() b()". Channel 4 is the load channel. The commands sent to channels 7 and -1 are
    // dropped.
    role.AddKeyFrame(5, Scripted("CurMovieRole:ExcScript(2, 'a()') CurMovieRole:ExcScript(2, 'b()') "
                                 "CurMovieRole:ExcScript(7, 'lost()') CurMovieRole:ExcScript(-1, 'lost()') "
                                 "CurMovieRole:ExcScript(4, 'load()')"));
    // RecordFrame is -1 again once the key frame's script has run, so recording is switched off
    // outside it.
    EXPECT_EQ(role.RecordFrame, -1);
    ASSERT_NE(role.Channels.At(MovieDefs::common_script_def, 5), nullptr);
    EXPECT_EQ(*role.Channels.At(MovieDefs::common_script_def, 5), " a() b()");
    EXPECT_EQ(*role.Channels.At(MovieDefs::common_script_load, 5), " load()");
    // The script global CurMovieRole is cleared after the key frame's script, so scripts run later
    // cannot reach the role.
    EXPECT_EQ(Lua("assert(CurMovieRole == nil)"), true) << "the role is the scripts' only while its script runs";

    // Outside a key frame's script nothing is recorded.
    role.ExcScript(2, "late()");
    EXPECT_EQ(*role.Channels.At(MovieDefs::common_script_def, 5), " a() b()");

    // Adding the key frame again starts its commands afresh; an empty script
    // records nothing.
    role.AddKeyFrame(5, Scripted("CurMovieRole:ExcScript(0, 'fog()')"));
    EXPECT_EQ(role.Channels.At(MovieDefs::common_script_def, 5), nullptr);
    EXPECT_EQ(*role.Channels.At(MovieDefs::common_script_fog_ctrl, 5), " fog()");
    // A default key frame has no script. Adding it clears frame 5's channels and records nothing.
    role.AddKeyFrame(5, SMovieKeyFrame{});
    EXPECT_EQ(role.Channels.At(MovieDefs::common_script_fog_ctrl, 5), nullptr);

    role.AddKeyFrame(6, Scripted("CurMovieRole:ExcScript(1, 'ef()')"));
    // RemoveKeyFrame returns 1 when a key frame was there and 0 when none was, and the removal
    // also takes away that frame's recorded channels.
    EXPECT_EQ(role.RemoveKeyFrame(6), 1);
    EXPECT_EQ(role.Channels.At(MovieDefs::common_script_scene_ef_ctrl, 6), nullptr);
    EXPECT_EQ(role.RemoveKeyFrame(6), 0);
}

// A key frame runs its channels' commands in channel order, the load
// channel never; the play-only channel runs on seeks too.
TEST_F(MovieRolesMore, ScriptRoleRunsTheChannelsOfTheKeyFrameInOrder)
{
    SMovieScriptRole role("GlobalScript");
    std::string script;
    // The channels are recorded from 6 down to 0, so the order checked below comes from the role's
    // own channel order and not from the script's order.
    for (int channel = 6; channel >= 0; --channel)
        script += "CurMovieRole:ExcScript(" + std::to_string(channel) + ", 'events[#events + 1] = \"ch" +
                  std::to_string(channel) + "\"') ";
    role.AddKeyFrame(3, Scripted(script));
    // Channel 4, the load channel, is absent from this list. A step, a jump onto the key frame and
    // a seek onto it all run the same six channels.
    const std::vector<std::string> order{"ch0", "ch1", "ch2", "ch3", "ch5", "ch6"};

    role.Goto(-1);
    ClearEvents();
    StepTo(role, 3);
    EXPECT_EQ(Events(), order);
    ClearEvents();
    role.JumpToKeyFrame(3);
    EXPECT_EQ(Events(), order);
    ClearEvents();
    role.Goto(3);
    EXPECT_EQ(Events(), order);
}

TEST_F(MovieRolesMore, ScriptRoleSeekRestoresFogAndSceneEffects)
{
    struct Case {
        const char* name;
        int32_t inWorld;
        bool fogCommand;
        Lines calls;
    };
    const Case cases[] = {
        {"own scene, fog command", 0, true,
         {"IGraphic::EnableFog(0)", "IGraphic::EnableSceneEffect(1)", "IGraphic::BlurOff()"}},
        {"own scene, no fog command", 0, false,
         {"IGraphic::EnableFog(1)", "IGraphic::EnableSceneEffect(1)", "IGraphic::BlurOff()"}},
        {"in the world", 1, true, {"IGraphic::EnableSceneEffect(1)", "IGraphic::BlurOff()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the scene manager's InWorld flag decides whether a seek touches fog: with 0 (own
        // scene) fog is restored, with 1 (in the world) the fog call is left out.
        mgr->InWorld = c.inWorld;
        SMovieScriptRole role("GlobalScript");
        role.AddKeyFrame(2, Scripted(std::string(c.fogCommand ? "CurMovieRole:ExcScript(0, 'CurMovieRole:EnableFog(0)') "
                                                              : "") +
                                     "CurMovieRole:ExcScript(1, 'CurMovieRole:EnableSceneEF(1)')"));
        // The empty key frame at 8 gives RunScript(8) a later key frame to re-establish, with
        // frame 2's commands coming before it.
        role.AddKeyFrame(8, SMovieKeyFrame{});
        log.Clear();
        // Only commands before the key frame re-established count: the
        // seek to 8 re-runs those of frame 2.
        role.RunScript(8);
        // Without a recorded fog command, the own-scene seek falls back to EnableFog(1). Every
        // case ends with BlurOff.
        EXPECT_EQ(log.Calls(), c.calls);
        log.Clear();
        // Seeking onto frame 2 re-runs only commands from earlier frames, and there are none, so
        // no scene-effect call is made.
        role.RunScript(2);
        EXPECT_EQ(log.Count("IGraphic::EnableSceneEffect"), 0u);
    }
}

TEST_F(MovieRolesMore, ScriptRoleMethodsReachGraphicsSceneAndScripts)
{
    SMovieScriptRole role("GlobalScript");
    role.Blur(1);
    role.Blur(0);
    role.EnableFog(1);
    role.EnableSceneEF(0);
    role.ShakeScreen();
    // Called with no arguments, ShakeScreen passes the role's defaults shown in the first expected
    // string; when all thirteen values are given, they are passed through unchanged.
    role.ShakeScreen(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13);
    EXPECT_EQ(log.Calls(),
              (Lines{"IGraphic::BlurOn()", "IGraphic::BlurOff()", "IGraphic::EnableFog(1)",
                     "IGraphic::EnableSceneEffect(0)",
                     "IGraphic::ShakeScreen(600,1000,1000,1000,1000,1800,1800,1800,10,10,10,1,0)",
                     "IGraphic::ShakeScreen(1,2,3,4,5,6,7,8,9,10,11,12,13)"}));
    // The shake also stamps the scene camera's `word` with the current tick count, compared here
    // as a 32-bit unsigned value.
    EXPECT_EQ(static_cast<uint32_t>(SGetSceneCamera().word), plat::TickCount()) << "the shake's start";

    role.Fadin(300);
    role.Fadin(0);
    role.Fadout(200);
    role.Fadout(0);
    // The durations are given in milliseconds but reach the script event in seconds: 1500 becomes
    // 1.5 and 250 becomes 0.25.
    role.PlayUiEF("ui_flash", 1500, 250, 7);
    role.Hit(3);
    // Until the player settings give player_hit_clear_time, Hit reports -1 as the clear time.
    // After they are loaded, the second hit carries 4000.
    ASSERT_TRUE(PlayerSettings("[PlayerCommonVar]\r\nplayer_hit_clear_time=4000\r\n"));
    role.Hit(4);
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "OnPlayerEvent.SceneStartFadeIn 300", "OnPlayerEvent.SceneShowMask",
                            "OnPlayerEvent.SceneStartFadeOut 200", "OnPlayerEvent.SceneHideMask",
                            "OnPlayerEvent.PlayUIEffect ui_flash 1.5 0.25 7", "OnRepresentEvent.OnHitCnt 3 -1",
                            "OnRepresentEvent.OnHitCnt 4 4000"}));

    role.WaitInput();
    // WaitInput only raises the scene manager's WaitInput flag.
    EXPECT_EQ(mgr->WaitInput, 1);

    SFrameScheduler& scheduler = core->GetScheduler();
    // The scale is given in thousandths: 500 gives 0.5 on the core scheduler.
    role.ChgSceneTimeScale(500);
    EXPECT_FLOAT_EQ(scheduler.GetTimeScale(), 0.5f);
    role.ChgSceneTimeScale(0);
    EXPECT_FLOAT_EQ(scheduler.GetTimeScale(), 0.5f) << "0 leaves the time scale";
    // Puts the scheduler back to 1.0, so the change does not reach anything that runs after this
    // test in the same fixture.
    role.ChgSceneTimeScale(1000);
}

// ======================================================================
// Audio role

TEST_F(MovieRolesMore, SoundIdsSkipMinusOne)
{
    struct Case {
        int32_t start;
        std::vector<int32_t> ids;
    };
    // Each case takes as many ids as it expects. -1 is skipped wherever it would come next, and
    // INT32_MAX wraps to INT32_MIN.
    const Case cases[] = {
        {0, {0, 1, 2}},
        {-3, {-3, -2, 0, 1}},
        {-1, {0, 1}},
        {INT32_MAX, {INT32_MAX, INT32_MIN, INT32_MIN + 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SMovieAudioRole::SetNextSoundId(c.start);
        std::vector<int32_t> ids;
        for (size_t i = 0; i < c.ids.size(); ++i)
            ids.push_back(SMovieAudioRole::TakeSoundId());
        EXPECT_EQ(ids, c.ids);
    }
    // The next id is static and shared by every audio role, so it is reset for the tests that
    // follow.
    SMovieAudioRole::SetNextSoundId(0);
}

TEST_F(MovieRolesMore, SoundPlaysStopsAndFadesItsOwnId)
{
    // Starting at -2 makes the first Play use -2. The second Play then skips -1 and uses 0.
    SMovieAudioRole::SetNextSoundId(-2);
    SMovieAudioRole role("wind", "snd_wind");
    role.Stop();
    role.Play(500, 1, 0);
    role.Fade(250, 40);
    role.Play(1000);
    role.Stop();
    role.Fade(0, 1);
    // Play first stops the role's current id, then plays with a newly taken one. Fade's second
    // argument is frames at 50 ms, so 40 becomes 2000 and 1 becomes 50. After Stop, the id is -1
    // again, so the last fade targets -1.
    EXPECT_EQ(log.Calls(), (Lines{"IAudio::StopSound('snd_wind',-1)",
                                  "IAudio::StopSound('snd_wind',-1)",
                                  "IAudio::PlaySound('snd_wind',0.5,1,1,1,-2,0)",
                                  "IAudio::FadeSound('snd_wind',0.25,2000,0,-2)",
                                  "IAudio::StopSound('snd_wind',-2)",
                                  "IAudio::PlaySound('snd_wind',1,1,0,1,0,0)",
                                  "IAudio::StopSound('snd_wind',0)",
                                  "IAudio::FadeSound('snd_wind',0,50,0,-1)"}));
    EXPECT_EQ(role.SoundId, -1);
    SMovieAudioRole::SetNextSoundId(0);
}

// The key frame's script plays only where the movie stands on it: reached
// by a step, or by a seek landing exactly on it, never by a seek past it.
TEST_F(MovieRolesMore, SoundKeyFramePlaysOnlyWhenLandedOn)
{
    struct Case {
        const char* name;
        int32_t target;
        bool step;
        size_t plays;
    };
    const Case cases[] = {
        {"stepped onto", 10, true, 1},
        {"seek onto", 10, false, 1},
        {"seek past", 11, false, 0},
        {"seek before", 9, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SMovieAudioRole role("wind", "snd_wind");
        role.AddKeyFrame(10, Scripted("CurMovieRole:Play(800)"));
        // Each case starts at frame 0 with the log cleared, so only the move to the target can
        // produce a PlaySound.
        role.Goto(0);
        log.Clear();
        if (c.step)
            StepTo(role, c.target);
        else
            role.Goto(c.target);
        EXPECT_EQ(log.Count("IAudio::PlaySound"), c.plays);
    }
}

// When the role ends its sound stops and the scene music it set ends,
// unless the sound was played to be kept or a chained movie replaces this
// one: then both play on.
TEST_F(MovieRolesMore, SoundEndsWithItsRoleUnlessKeptOrChained)
{
    // The player control manager whose movieMusic flag SwitchSceneMusic sets; the role's end
    // clears that flag again.
    auto ctrl = std::make_unique<SClientPlayerCtrMgr>();
    struct Case {
        const char* name;
        int32_t keep;
        int32_t chained;
        bool stops;
    };
    const Case cases[] = {
        {"plain", 0, 0, true},
        {"kept", 1, 0, false},
        {"chained", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A known starting id makes the sound the destructor stops number 7.
        SMovieAudioRole::SetNextSoundId(7);
        mgr->Chained = c.chained;
        {
            SMovieAudioRole role("theme", "snd_theme");
            role.Play(1000, 1, c.keep);
            role.SwitchSceneMusic(1);
            EXPECT_EQ(role.SceneMusicOn, 1);
            EXPECT_EQ(ctrl->movieMusic, 1);
            log.Clear();
        }
        EXPECT_EQ(log.Count("IAudio::StopSound"), c.stops ? 1u : 0u);
        if (c.stops) {
            EXPECT_EQ(Named("IAudio::StopSound").front(), "IAudio::StopSound('snd_theme',7)");
        }
        EXPECT_EQ(ctrl->movieMusic, c.stops ? 0 : 1) << "the scene music flag";
        // The flag is reset by hand because a kept or chained case leaves it set for the next
        // case.
        ctrl->movieMusic = 0;
    }
    mgr->Chained = 0;

    // Switching the music off by script clears the flag at once; an empty
    // sound name never sets it.
    SMovieAudioRole role("theme", "snd_theme");
    role.SwitchSceneMusic(1);
    role.SwitchSceneMusic(0);
    EXPECT_EQ(ctrl->movieMusic, 0);
    EXPECT_EQ(role.SceneMusicOn, 0);
    SMovieAudioRole silent("quiet", "");
    silent.SwitchSceneMusic(1);
    EXPECT_EQ(ctrl->movieMusic, 0);
    // With an empty sound name the role still records SceneMusicOn, but it never reaches the
    // manager's movieMusic flag.
    EXPECT_EQ(silent.SceneMusicOn, 1);
    silent.SwitchSceneMusic(0);
    SMovieAudioRole::SetNextSoundId(0);
}

TEST_F(MovieRolesMore, SoundParameterPreloadAndDeactivation)
{
    SMovieAudioRole role("wind", "snd_wind");
    EXPECT_EQ(role.SetParam("AudioName", "x"), 0);
    // The new sound is re-applied at the role's frame: before its first key
    // frame that stops the sound.
    EXPECT_EQ(role.SetParam("Audioname", "snd_rain"), 1);
    // The stop already names the new sound, and it uses id -1 because the role has played nothing
    // yet.
    EXPECT_EQ(log.Calls(), (Lines{"IAudio::StopSound('snd_rain',-1)"}));
    log.Clear();
    role.Preload();
    role.Activate(1);
    role.Activate(0);
    // Activate(1) logs nothing for an audio role. Activate(0) stops the sound, using -1 since no
    // sound id is held.
    EXPECT_EQ(log.Calls(), (Lines{"IGraphic::PreloadResource('snd_rain',4)", "IAudio::StopSound('snd_rain',-1)"}));
}

// ======================================================================
// Subtitle and director

TEST_F(MovieRolesMore, SubtitleTextFollowsEverySeek)
{
    SMovieSubtitileRole role("Subtitle");
    role.AddKeyFrame(10, Scripted("CurMovieRole:ResetContent('first')"));
    role.AddKeyFrame(20, Scripted("CurMovieRole:ResetContent('second')"));
    role.AddKeyFrame(30, Scripted("CurMovieRole:ClearContent()"));
    struct Case {
        int32_t target;
        std::vector<std::string> events;
    };
    // The targets are visited in this order, so 12 is reached by seeking backwards from 25; it
    // still shows "first". Seeking to 40, past the ClearContent key frame, clears the text.
    const Case cases[] = {
        {5, {"OnPlayerEvent.SceneClear"}},
        {10, {"OnPlayerEvent.SceneSetText first"}},
        {25, {"OnPlayerEvent.SceneSetText second"}},
        {12, {"OnPlayerEvent.SceneSetText first"}},
        {40, {"OnPlayerEvent.SceneClear"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ClearEvents();
        role.Goto(c.target);
        EXPECT_EQ(Events(), c.events);
    }
}

TEST_F(MovieRolesMore, DirectorActsOnlyWhenActive)
{
    SMovieDirector director("Director");
    director.AddKeyFrame(0, Scripted("events[#events + 1] = 'directed'"));
    // While Active is 0, a seek onto the key frame does not run its script.
    director.Goto(0);
    EXPECT_TRUE(Events().empty());
    director.Active = 1;
    director.Goto(0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"directed"}));

    SMovieKeyFrame key;
    key.Visible = 0;
    // InitKeyFrame makes a director key frame visible, whatever Visible held before.
    director.InitKeyFrame(&key);
    EXPECT_EQ(key.Visible, 1);
}

// The director's scripts pick the scene manager's current camera.
TEST_F(MovieRolesMore, DirectorSwitchesTheCamera)
{
    // The scene manager owns the camera roles by name; SwitchCamera finds its target among these.
    mgr->Roles["wide"] = std::make_unique<SMovieCameraRole>("wide");
    mgr->Roles["close"] = std::make_unique<SMovieCameraRole>("close");
    SMovieDirector director("Director");
    director.Active = 1;
    director.AddKeyFrame(0, Scripted("CurMovieRole:SwitchCamera('wide')"));
    director.AddKeyFrame(5, Scripted("CurMovieRole:SwitchCamera('close')"));
    director.AddKeyFrame(9, Scripted("CurMovieRole:SwitchCamera('nobody')"));
    director.Goto(0);
    ASSERT_NE(mgr->CurCamera, nullptr);
    EXPECT_EQ(mgr->CurCamera->Name, "wide");
    StepTo(director, 5);
    EXPECT_EQ(mgr->CurCamera->Name, "close");
    EXPECT_EQ(mgr->CurCamera->Active, 1);
    // Switching to another camera also deactivates the camera that was current before.
    EXPECT_EQ(static_cast<SMovieCameraRole*>(mgr->Roles["wide"].get())->Active, 0);
    StepTo(director, 9);
    EXPECT_EQ(mgr->CurCamera->Name, "close") << "an unknown camera changes nothing";
    // CurCamera is cleared first so it never points into roles that are being freed, then the
    // roles are dropped before the fixture destroys the manager.
    mgr->CurCamera = nullptr;
    mgr->Roles.clear();
}

// ======================================================================
// Image role

// Key frames read as screen position, rotation, alpha and scale (percent).
SMovieKeyFrame ImageKey(int32_t x, int32_t angle, int32_t alpha, int32_t scale,
                        int32_t moveKind = MovieDefs::movie_trans_null, int32_t visible = 1)
{
    // The image role reuses Rot for angle, alpha and scale. Alpha 50 becomes 0.5 and scale 100
    // becomes 1.0 in the graphics calls; y is fixed at 20.
    SMovieKeyFrame k = Key(x, 20, 0, moveKind);
    k.Rot[0] = angle;
    k.Rot[1] = alpha;
    k.Rot[2] = scale;
    k.Visible = visible;
    return k;
}

TEST_F(MovieRolesMore, ImagePlacesAtOnceAndTravelsToTheNextKeyFrame)
{
    struct Case {
        const char* name;
        int32_t moveKind;
        int32_t shown;
        Lines calls;
    };
    // 550 is the same 10 frames × 50 ms plus one frame used by the effect role. The move kind only
    // changes MoveImageTo's last argument: 0 for normal, 1 for accelerated. With movie_trans_null
    // no travel is sent at all.
    const Case cases[] = {
        {"normal travel", MovieDefs::movie_trans_normal, 1,
         {"IGraphic::CreateImage('pic_sky')", "IGraphic::SetImagePosition(1,10,20,0)",
          "IGraphic::SetImageRotation(1,100)", "IGraphic::SetImageAlpha(1,0.5)", "IGraphic::SetImageScale(1,1,1)",
          "IGraphic::MoveImageTo(1,30,20,0,550,0)", "IGraphic::RotateImageTo(1,200,550)",
          "IGraphic::FadeImageTo(1,1,550)", "IGraphic::ScaleImageTo(1,2,2,550)"}},
        {"accelerated travel", MovieDefs::movie_trans_accmove, 1,
         {"IGraphic::CreateImage('pic_sky')", "IGraphic::SetImagePosition(1,10,20,0)",
          "IGraphic::SetImageRotation(1,100)", "IGraphic::SetImageAlpha(1,0.5)", "IGraphic::SetImageScale(1,1,1)",
          "IGraphic::MoveImageTo(1,30,20,0,550,1)", "IGraphic::RotateImageTo(1,200,550)",
          "IGraphic::FadeImageTo(1,1,550)", "IGraphic::ScaleImageTo(1,2,2,550)"}},
        // A role not shown fades to nothing, not to the key frame's alpha.
        {"not shown", MovieDefs::movie_trans_normal, 0,
         {"IGraphic::CreateImage('pic_sky')", "IGraphic::SetImagePosition(1,10,20,0)",
          "IGraphic::SetImageRotation(1,100)", "IGraphic::SetImageAlpha(1,0)", "IGraphic::SetImageScale(1,1,1)",
          "IGraphic::MoveImageTo(1,30,20,0,550,0)", "IGraphic::RotateImageTo(1,200,550)",
          "IGraphic::SetImageAlpha(1,0)", "IGraphic::ScaleImageTo(1,2,2,550)"}},
        {"no travel", MovieDefs::movie_trans_null, 1,
         {"IGraphic::CreateImage('pic_sky')", "IGraphic::SetImagePosition(1,10,20,0)",
          "IGraphic::SetImageRotation(1,100)", "IGraphic::SetImageAlpha(1,0.5)",
          "IGraphic::SetImageScale(1,1,1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SMovieImageRole role("sky", "pic_sky");
            role.Shown = c.shown;
            role.AddKeyFrame(10, ImageKey(10, 100, 50, 100, c.moveKind));
            role.AddKeyFrame(20, ImageKey(30, 200, 100, 200));
            role.Goto(-1);
            log.Clear();
            // Setting the handle counter to 1 makes the created image handle 1 in every case,
            // including the ReleaseImage checked after the block.
            graphic->nextHandle = 1;
            StepTo(role, 10);
            EXPECT_EQ(log.Calls(), c.calls);
            log.Clear();
        }
        EXPECT_EQ(log.Calls(), (Lines{"IGraphic::ReleaseImage(1)"})) << "the role's end releases its image";
    }
}

TEST_F(MovieRolesMore, ImageKeyFrameHiddenOrArrivedUpon)
{
    SMovieImageRole role("sky", "pic_sky");
    role.AddKeyFrame(0, ImageKey(10, 100, 50, 100, MovieDefs::movie_trans_normal));
    role.AddKeyFrame(5, ImageKey(30, 200, 100, 200, MovieDefs::movie_trans_null, 0));
    role.Goto(0);
    const int32_t h = role.Image.m_nHandle;
    log.Clear();
    // Arriving by travel: no placement, but Visible 0 forces alpha 0.
    StepTo(role, 5);
    EXPECT_EQ(log.Calls(), (Lines{"IGraphic::SetImageAlpha(" + std::to_string(h) + ",0)"}));
}

TEST_F(MovieRolesMore, ImageChannelsRunOnKeyFramesAndSeeksRestoreThem)
{
    SMovieImageRole role("sky", "pic_sky");
    role.AddKeyFrame(4, Scripted("CurMovieRole:ExcScript(0, 'CurMovieRole:ChgAlpha(40, 100)') "
                                 "CurMovieRole:ExcScript(1, 'CurMovieRole:FullScreen(1)') "
                                 "CurMovieRole:ExcScript(2, 'lost()')"));
    role.AddKeyFrame(9, SMovieKeyFrame{});
    // The image role keeps only channels 0 and 1, so the channel 2 command was never recorded.
    EXPECT_EQ(role.Channels.At(2, 4), nullptr);
    role.Goto(4);
    const std::string h = std::to_string(role.Image.m_nHandle);
    // The key frame's own commands run after its placement.
    Lines calls = log.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(Lines(calls.end() - 2, calls.end()),
              (Lines{"IGraphic::FadeImageTo(" + h + ",0.4,100)", "IGraphic::SetImageFullScreen(" + h + ",1)"}));

    // A seek past them re-runs the latest of each channel; where there is
    // none, the image is shown whole and not full screen.
    log.Clear();
    role.RunScript(9);
    EXPECT_EQ(log.Calls(),
              (Lines{"IGraphic::FadeImageTo(" + h + ",0.4,100)", "IGraphic::SetImageFullScreen(" + h + ",1)"}));
    log.Clear();
    role.RunScript(4);
    // Seeking onto frame 4 has no earlier key frame to re-run, so the role restores full alpha and
    // turns full screen off.
    EXPECT_EQ(log.Calls(), (Lines{"IGraphic::SetImageAlpha(" + h + ",1)", "IGraphic::SetImageFullScreen(" + h + ",0)"}));
}

TEST_F(MovieRolesMore, ImageMethodsNeedAnImage)
{
    SMovieImageRole role("sky", "pic_sky");
    role.ChgAlpha(50, 0);
    role.FullScreen(1);
    role.Show(1);
    role.Advance(3);
    role.RunScript(0);
    // Before the role has an image, each of these calls sends nothing to the graphics library.
    EXPECT_TRUE(log.Calls().empty());

    role.Activate(1);
    const std::string h = std::to_string(role.Image.m_nHandle);
    role.ChgAlpha(50, 0);
    role.ChgAlpha(25, 300);
    role.FullScreen(2);
    role.Advance(3);
    role.Show(0);
    role.Preload();
    // Advance takes frames, so 3 becomes 150 ms. FullScreen(2) is sent as 1. Show(0) is applied as
    // alpha 0.
    EXPECT_EQ(log.Calls(), (Lines{"IGraphic::CreateImage('pic_sky')", "IGraphic::SetImageAlpha(" + h + ",0.5)",
                                  "IGraphic::FadeImageTo(" + h + ",0.25,300)",
                                  "IGraphic::SetImageFullScreen(" + h + ",1)", "IGraphic::AdvanceImage(" + h + ",150)",
                                  "IGraphic::SetImageAlpha(" + h + ",0)", "IGraphic::PreloadResource('pic_sky',6)"}));
    log.Clear();
    EXPECT_EQ(role.SetParam("Imagename", "x"), 0);
    // For the image role the accepted key is "ImageName"; "Imagename" returns 0.
    EXPECT_EQ(role.SetParam("ImageName", "pic_sea"), 1);
    EXPECT_EQ(role.ImageName, "pic_sea");
    // No key frame at the role's frame: the new image waits for one.
    EXPECT_EQ(log.Calls(), (Lines{"IGraphic::ReleaseImage(" + h + ")"}));
    EXPECT_EQ(role.Image.m_nHandle, -1);
}

// ======================================================================
// Roles whose commands end the scene: the remaining commands of the key
// frame are not run and the role is not touched again.

TEST_F(MovieRolesMore, CommandThatEndsTheRoleStopsTheRest)
{
    // The role is kept in a static so that the bound lambdas can reach it without capturing
    // anything, which they must not do to convert to lua_CFunction.
    static std::unique_ptr<SMovieRole> owned;
    BindMethod(L(), "SMovieScriptRole", "EndScene", [](lua_State*) {
        owned.reset();
        return 0;
    });
    BindMethod(L(), "SImageRole", "EndScene", [](lua_State*) {
        owned.reset();
        return 0;
    });
    struct Case {
        const char* name;
        std::function<SMovieRole*()> make;
    };
    const Case cases[] = {
        {"script role",
         [] {
             auto role = std::make_unique<SMovieScriptRole>("GlobalScript");
             role->AddKeyFrame(3, Scripted("CurMovieRole:ExcScript(0, 'CurMovieRole:EndScene()') "
                                           "CurMovieRole:ExcScript(2, 'events[#events + 1] = \"after\"')"));
             // The raw pointer is what the test keeps using after `owned` is reset; the case
             // checks that the role does not touch itself once it has been destroyed.
             SMovieRole* raw = role.get();
             owned = std::move(role);
             return raw;
         }},
        {"image role",
         [] {
             auto role = std::make_unique<SMovieImageRole>("sky", "pic_sky");
             role->AddKeyFrame(3, Scripted("CurMovieRole:ExcScript(0, 'CurMovieRole:EndScene()') "
                                           "CurMovieRole:ExcScript(1, 'events[#events + 1] = \"after\"')"));
             SMovieRole* raw = role.get();
             owned = std::move(role);
             return raw;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearEvents();
        SMovieRole* role = c.make();
        // Channel 0's command destroys the role, so the later channel's "after" event must not be
        // recorded.
        role->JumpToKeyFrame(3);
        EXPECT_EQ(owned, nullptr);
        EXPECT_TRUE(Events().empty());

        role = c.make();
        // A seek past frame 3 re-runs the recorded commands, and it too must stop at the first one
        // once the role is gone.
        role->RunScript(4);
        EXPECT_EQ(owned, nullptr);
        EXPECT_TRUE(Events().empty());
    }
}

} // namespace
