// The loading screen around a scene load, the bounded waits, scripted scene
// changes, the delayed audio, the display modes and the null backend's
// load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/null_graphic.h"
#include "tests/logic/control/ctrl_loading_fixture.h"

namespace {

using loadtest::CtrlLoadingTest;
using loadtest::kBodyModel;
using loadtest::kSecondModel;
using loadtest::kStart;
using Calls = std::vector<std::string>;

// The bound a wait keeps when the time-out source answers 0.
constexpr uint32_t kDefaultTimeoutMs = 60000;

// ---------------------------------------------------------------- the loading screen

TEST_F(CtrlLoadingTest, BeginGLoadDefaultsStartNoFadeAndNoPanel)
{
    // With only a scene name, BeginGLoad keeps just flag 4, holds the current scene and starts the
    // library's load, with no script event and no blur.
    world.currentScene = "old_scene";
    ctrl->BeginGLoad("x");
    EXPECT_EQ(ctrl->loadFlags, 4u);
    EXPECT_EQ(ctrl->loading, 1);
    EXPECT_EQ(ctrl->loadStartTime, kStart);
    EXPECT_EQ(ctrl->sceneName, "x");
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(log.Named("HoldScene"), Calls{"HoldScene('old_scene')"});
    EXPECT_EQ(log.Named("IGraphic::BeginSceneLoad"), Calls{"IGraphic::BeginSceneLoad('x',1)"});
    EXPECT_EQ(log.Count("IGraphic::CreateScreenEffect"), 0u);

    // The load ends on the callback; StopLoad leaves the default flag.
    onPump = [this] {
        graphic->FireLoadDone();
        return 1;
    };
    ctrl->EndGLoad(1, 1);
    EXPECT_EQ(ctrl->loading, 0);
    EXPECT_EQ(ctrl->stopLoadTime, Now());
    // 201 ms after the stamp the slow step clears it, but no events fire and flag 4 stays.
    plat::AdvanceTestClock(201);
    ctrl->DelayedStep();
    EXPECT_EQ(ctrl->stopLoadTime, 0u);
    EXPECT_EQ(ctrl->loadFlags, 4u);
    EXPECT_EQ(Events(), "");
}

TEST_F(CtrlLoadingTest, EveryPartOfTheLoadingScreenStartsAndEndsOnce)
{
    // Flags 0x8B raise StartLoad and a 500 ms fade-in, and the panel hold moves the clock 200 ms
    // through 1 ms pauses before the blur at (400,300).
    ctrl->BeginGLoad("forest", "", 1, 0x8B);
    EXPECT_EQ(Events(), "OnPlayerEvent.StartLoad;OnPlayerEvent.SceneStartFadeIn 500");
    EXPECT_EQ(ctrl->loadFlags, 0x8Bu);
    // The panel was kept on screen for 200 ms before the blur came.
    EXPECT_GE(pumps, 1);
    EXPECT_EQ(Now() - kStart, 200u);
    EXPECT_EQ(log.Named("IGraphic::CreateScreenEffect"), Calls{"IGraphic::CreateScreenEffect('blur_ef',400,300)"});
    EXPECT_EQ(ctrl->loadEffect, 100);

    onPump = [this] {
        graphic->FireLoadDone();
        return 1;
    };
    ctrl->EndGLoad(1, 1);
    EXPECT_EQ(Events(), "");
    const uint32_t stamp = ctrl->stopLoadTime;
    ASSERT_NE(stamp, 0u);

    // The slow step ends it 200 ms after the stamp, not at 200.
    plat::AdvanceTestClock(200);
    // At stamp + 200 nothing fires; at stamp + 201 the step ends the load, fades out over 1000 ms,
    // destroys effect 100 and clears the flags.
    ctrl->DelayedStep();
    EXPECT_EQ(Events(), "");
    plat::AdvanceTestClock(1);
    ctrl->DelayedStep();
    EXPECT_EQ(Events(), "OnRepresentEvent.EndLoadMap;OnPlayerEvent.StopLoad;OnPlayerEvent.SceneStartFadeOut 1000");
    EXPECT_EQ(log.Named("IGraphic::DestroyObject"), Calls{"IGraphic::DestroyObject(100)"});
    EXPECT_EQ(ctrl->loadFlags, 0u);
    EXPECT_EQ(ctrl->loadEffect, -1);

    // Nothing is ended twice.
    ctrl->StopLoad(&ctrl->loadFlags);
    EXPECT_EQ(Events(), "");
}

TEST_F(CtrlLoadingTest, TheLoadingPanelIsRaisedOnce)
{
    // StartLoad ORs its bits into loadFlags: 0x80 | 0x80 | 0x88 = 0x88, and only the first raising
    // sends events.
    ctrl->StartLoad(0x80);
    ctrl->StartLoad(0x80);
    ctrl->StartLoad(0x88);
    EXPECT_EQ(Events(), "OnPlayerEvent.StartLoad;OnPlayerEvent.SceneStartFadeIn 500");
    EXPECT_EQ(ctrl->loadFlags, 0x88u);
    // 0x10 and 0x20 are only kept; 0x04 is not added by StartLoad.
    ctrl->StartLoad(0x34);
    EXPECT_EQ(ctrl->loadFlags, 0xB8u);
    EXPECT_EQ(Events(), "");
}

TEST_F(CtrlLoadingTest, ALongLoadShowsThePanelAfterASecond)
{
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t loadMs;  // when the library calls back
        bool panel;
    };
    const Case cases[] = {
        {"fade only, long load", 0x08, 1500, true},
        {"fade only, short load", 0x08, 900, false},
        {"held only, long load", 0x20, 1500, true},
        {"default flags, long load", 0x04, 1500, false},
    };
    // Each case resets the clock and re-inits the controller, so elapsed times start at kStart
    // again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::SetTestClock(kStart, 1700000000);
        ctrl->Init();
        Events();
        ctrl->BeginGLoad("x", "", 1, c.flags);
        Events();
        // The lambda keeps a copy of the case, and it fires the done callback once Now() - kStart
        // reaches loadMs; 1500 passes the one-second mark and 900 does not.
        onPump = [this, c] {
            if (Now() - kStart >= c.loadMs)
                graphic->FireLoadDone();
            return 1;
        };
        ctrl->EndGLoad(1, 0);
        EXPECT_EQ(ctrl->loading, 0);
        EXPECT_EQ(Events(), c.panel ? "OnPlayerEvent.StartLoad" : "");
        // Only the cases that show the panel end with bit 0x80 set; flags 0x04 never get it.
        EXPECT_EQ((ctrl->loadFlags & 0x80) != 0, c.panel);
        // The library answered: the wait ended with it.
        EXPECT_LT(Now() - kStart, c.loadMs + 5);
    }
}

TEST_F(CtrlLoadingTest, TheEntryEffectWaitsForTheMovieToEnd)
{
    // While a movie plays, StopLoad keeps bit 0x10 and plays no entry effect.
    ctrl->loadFlags = 0x10;
    movies.playing = true;
    ctrl->StopLoad(&ctrl->loadFlags);
    EXPECT_EQ(ctrl->loadFlags, 0x10u);
    EXPECT_EQ(Events(), "");

    movies.playing = false;
    ctrl->StopLoad(&ctrl->loadFlags);
    EXPECT_EQ(ctrl->loadFlags, 0u);
    EXPECT_EQ(Events(), "OnPlayerEvent.PlayUIEffect enter_ef 0.5 0.5 0");

    // Without the avatar's map the bit goes without an effect.
    ctrl->loadFlags = 0x10;
    // Without the avatar's models the map lookup fails, so the bit is dropped silently.
    world.avatar = -1;
    ctrl->StopLoad(&ctrl->loadFlags);
    EXPECT_EQ(ctrl->loadFlags, 0u);
    EXPECT_EQ(Events(), "");
}

// ---------------------------------------------------------------- bounded waits

TEST_F(CtrlLoadingTest, ALibraryThatNeverCallsBackEndsTheWaitAtTheTimeOut)
{
    struct Case {
        const char* name;
        uint32_t setting;  // 0: the default
        bool nested;       // a script runs EndGLoad(1) from inside the pump
    };
    const Case cases[] = {
        {"default time-out", 0, false},
        {"set time-out", 5000, false},
        {"EndGLoad from inside the pump", 5000, true},
        {"EndGLoad from inside the pump, default", 0, true},
    };
    // The source lambda captures nothing, so each case's value reaches it through this static.
    static uint32_t setting = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setting = c.setting;
        // A source answering 0 makes the wait fall back to kDefaultTimeoutMs.
        SSetLoadTimeoutSource([] { return setting; });
        plat::SetTestClock(kStart, 1700000000);
        ctrl->Init();
        pumps = 0;
        ctrl->BeginGLoad("x", "", 1, 0x08);
        int nestedCalls = 0;
        onPump = [this, c, &nestedCalls] {
            // In nested cases the counter counts every pump, and only the first pump calls
            // EndGLoad(1).
            if (c.nested && nestedCalls++ == 0)
                ctrl->EndGLoad(1);
            return 1;
        };
        ctrl->EndGLoad(1, 0);
        // Setting 5000 ends the wait at exactly 5000 ms; 0 ends it at 60000.
        const uint32_t bound = c.setting != 0 ? c.setting : kDefaultTimeoutMs;
        EXPECT_EQ(ctrl->loading, 0);
        EXPECT_EQ(Now() - kStart, bound);
        // One pump and one 1 ms pause per round (the nested wait runs inside
        // one pump of the outer): the wait did not spin.
        EXPECT_LE(pumps, static_cast<int>(bound) + 2);
        EXPECT_EQ(nestedCalls != 0, c.nested);
        // The lambda holds a reference to nestedCalls, which dies at the end of the iteration, so
        // it is cleared before the next case.
        onPump = nullptr;
    }
}

TEST_F(CtrlLoadingTest, TheWaitEndsWhenTheApplicationClosesOrExitIsRequested)
{
    ctrl->BeginGLoad("x");
    // A pump answering 0 ends the wait after one round, before any 1 ms pause moves the clock.
    onPump = [] { return 0; };
    ctrl->EndGLoad(1, 0);
    EXPECT_EQ(pumps, 1);
    EXPECT_EQ(Now(), kStart);

    pumps = 0;
    onPump = nullptr;
    // An exit request also ends the wait after one pump; it is reset so the rest of the test and
    // TearDown see a running core.
    SGetClientCore()->m_bExitRequested = 1;
    ctrl->EndGLoad(1, 0);
    EXPECT_EQ(pumps, 1);
    EXPECT_EQ(Now(), kStart);
    SGetClientCore()->m_bExitRequested = 0;
}

TEST_F(CtrlLoadingTest, TheOtherWaitsKeepTheirBounds)
{
    // The pump never gives the thread back early: each wait still ends at
    // its own length.
    struct Case {
        const char* name;
        std::function<void(SClientPlayerCtrMgr&)> run;
        uint32_t ms;
    };
    // Expected clock movements: 200 ms to show the panel, 400 ms for a switch with a load, and 200
    // ms for a scene change that moves the camera.
    const Case cases[] = {
        {"panel raised", [](SClientPlayerCtrMgr& c) { c.StartLoad(0x80); }, 200},
        {"switch with a load", [](SClientPlayerCtrMgr& c) { c.ResetOnMapSwitch(1, 0); }, 400},
        {"scene change with the camera",
         [](SClientPlayerCtrMgr& c) {
             c.RequestSceneChange("s", "", "");
             c.ApplySceneChange();
         },
         200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::SetTestClock(kStart, 1700000000);
        ctrl->Init();
        c.run(*ctrl);
        EXPECT_EQ(Now() - kStart, c.ms);
    }
}

// ---------------------------------------------------------------- scene changes

TEST_F(CtrlLoadingTest, ARequestedSceneChangeIsDueAfter29Ms)
{
    // 29 ms after the request the change is not yet due; at 30 ms it is.
    ctrl->RequestSceneChange("forest", "wind", "ef0");
    plat::AdvanceTestClock(29);
    EXPECT_FALSE(ctrl->SceneChangeDue());
    plat::AdvanceTestClock(1);
    EXPECT_TRUE(ctrl->SceneChangeDue());

    world.currentScene = "forest";
    // Display state 2 makes the camera take the second model; the set flags and the stamp 7 show
    // that applying the change stops the load.
    world.displayState = 2;
    ctrl->loadFlags = 0x80;
    ctrl->stopLoadTime = 7;
    ctrl->ApplySceneChange();
    // The order is fixed: load, switch, alternative music, the scene effect, then the camera.
    EXPECT_EQ(log.Calls(), (Calls{"LoadScene('forest')", "SwitchScene('forest')", "SetSceneAltMusic('wind')",
                                  "IGraphic::RunSceneEffect('forest','ef0')",
                                  "SetCameraTarget(" + std::to_string(kSecondModel) + ",0,0,1)"}));
    EXPECT_EQ(Events(), "OnPlayerEvent.StopLoad");
    EXPECT_EQ(ctrl->loadFlags, 0u);
    EXPECT_EQ(ctrl->stopLoadTime, 0u);
    EXPECT_FALSE(ctrl->SceneChangeDue());
    EXPECT_EQ(ctrl->sceneName, "");
    EXPECT_EQ(ctrl->sceneMusic, "");
    EXPECT_EQ(ctrl->sceneExtra, "");
    EXPECT_EQ(ctrl->sceneMusicSet, 0);
    // After the change the camera request is left as {0, 1, 0, 0}.
    EXPECT_EQ((std::vector<int32_t>(ctrl->cameraRequest, ctrl->cameraRequest + 4)),
              (std::vector<int32_t>{0, 1, 0, 0}));
}

// A script's load between the map switch and the slow step: the switch's
// scene change still puts the camera on the avatar when it is applied.
TEST_F(CtrlLoadingTest, AScriptsLoadKeepsThePendingSceneChangesCamera)
{
    // The request is made before the script's load starts, so the load must not drop the camera
    // move that applying the request makes.
    ctrl->RequestSceneChange("forest", "wind", "");
    ctrl->BeginGLoad("forest", "", 1, 0x8B);
    plat::AdvanceTestClock(30);
    ASSERT_TRUE(ctrl->SceneChangeDue());
    log.Clear();
    ctrl->ApplySceneChange();
    // The display state is 0 here, so the body model is targeted.
    EXPECT_EQ(log.Named("SetCameraTarget"), (Calls{"SetCameraTarget(" + std::to_string(kBodyModel) + ",0,0,1)"}));
}

TEST_F(CtrlLoadingTest, TheCameraFollowsUnlessAMovieHoldsIt)
{
    struct Case {
        const char* name;
        bool scripted;  // ChangeScene (else the map switch's request)
        bool movie;
        int32_t displayState;
        std::string camera;  // "" none
    };
    // A movie stops the map switch from moving the camera, but a scripted change still moves it.
    const Case cases[] = {
        {"switch, body model", false, false, 0, "SetCameraTarget(31,0,0,1)"},
        {"switch in a movie", false, true, 0, ""},
        {"script in a movie", true, true, 1, "SetCameraTarget(31,3,0,2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        movies.playing = c.movie;
        world.displayState = c.displayState;
        if (c.scripted)
            ctrl->ChangeScene("cave", 1, 2, 3);
        else {
            ctrl->RequestSceneChange("cave", "", "");
            // The request is applied at once, without waiting the 30 ms, so the camera and music
            // calls land in this case's log.
            ctrl->ApplySceneChange();
        }
        EXPECT_EQ(log.Named("SetCameraTarget"), c.camera.empty() ? Calls{} : Calls{c.camera});
        // A script's change names no music: the scene keeps its own.
        EXPECT_EQ(log.Count("SetSceneAltMusic"), c.scripted ? 0u : 1u);
        EXPECT_EQ(log.Count("IGraphic::RunSceneEffect"), 0u);
    }
}

TEST_F(CtrlLoadingTest, AMapSwitchClearsTheCommandAndShowsTheBlurWithALoad)
{
    ctrl->cmdMode = kCmdUseNpc;
    ctrl->walkPoint = SPoint3{1, 2, 3};
    // A switch with a load clears the command and walk point, sets flag 0x01, stamps the time and
    // blurs. It also moves the camera over 500 ms and sets the heading once.
    ctrl->ResetOnMapSwitch(1, 1);
    EXPECT_EQ(ctrl->cmdMode, 0);
    EXPECT_EQ(ctrl->walkPoint, kNoCtrlPoint);
    EXPECT_EQ(ctrl->loadFlags, 0x01u);
    EXPECT_EQ(ctrl->stopLoadTime, Now());
    EXPECT_EQ(log.Named("IGraphic::CreateScreenEffect"), Calls{"IGraphic::CreateScreenEffect('blur_ef',400,300)"});
    EXPECT_EQ(log.Named("SetCameraTarget"), Calls{"SetCameraTarget(31,0,500,1)"});
    EXPECT_EQ(log.Count("SetAvatarHeading"), 1u);

    // A second blur is not made while one is shown; a movie keeps the camera.
    log.Clear();
    movies.playing = true;
    // The blur from the first switch is still shown, so no new effect is made; the movie blocks
    // the camera move.
    ctrl->ResetOnMapSwitch(1, 1);
    EXPECT_EQ(log.Count("IGraphic::CreateScreenEffect"), 0u);
    EXPECT_EQ(log.Count("SetCameraTarget"), 0u);
}

// ---------------------------------------------------------------- delayed audio

TEST_F(CtrlLoadingTest, DelayedMusicPlaysWhenItsTimeComes)
{
    // Due 500 ms later: at 499 ms nothing plays, and at 500 ms 'night' plays and the delayed kind
    // goes back to 0.
    ctrl->DlySwitchMapAudio("night", 1, 500);
    plat::AdvanceTestClock(499);
    ctrl->DelayedStep();
    EXPECT_EQ(log.Count("IAudio::PlaySound"), 0u);
    plat::AdvanceTestClock(1);
    ctrl->DelayedStep();
    EXPECT_EQ(log.Named("IAudio::PlaySound"), Calls{"IAudio::PlaySound('night',0.1,1,1,0,-1,0)"});
    EXPECT_EQ(ctrl->mapAudioSet, 1);
    EXPECT_EQ(ctrl->delayedAudioKind, 0);

    // The name is cut to 255 bytes.
    ctrl->DlySwitchMapAudio(std::string(300, 'a'), 1, 0);
    EXPECT_EQ(std::string(ctrl->delayedAudioData), std::string(255, 'a'));
}

TEST_F(CtrlLoadingTest, TheIntroSoundPlaysSixSecondsLater)
{
    // 5999 ms is too early; at 6000 ms 'snd9' plays on the body model.
    ctrl->ScheduleIntroAudio();
    plat::AdvanceTestClock(5999);
    ctrl->DelayedStep();
    EXPECT_EQ(log.Count("IAudio::PlaySoundOnObject"), 0u);
    plat::AdvanceTestClock(1);
    ctrl->DelayedStep();
    EXPECT_EQ(log.Named("IAudio::PlaySoundOnObject"),
              Calls{"IAudio::PlaySoundOnObject('snd9',1,0," + std::to_string(kBodyModel) + ",1,0)"});
}

// ---------------------------------------------------------------- display, preloads, effects

TEST_F(CtrlLoadingTest, DisplayModesArePublishedAsATable)
{
    ctrl->FreshDisplaySettings();
    lua_State* L = SGetScriptEnv()->GetLuaState();
    lua_getglobal(L, "DisplaySettings");
    // Without display modes FreshDisplaySettings publishes no table.
    EXPECT_TRUE(lua_isnil(L, -1));   // no modes: nothing published
    lua_pop(L, 1);

    graphic->displayModes = {{800, 600}, {1024, 768}, {1920, 1080}};
    ctrl->FreshDisplaySettings();
    // Reads the count and the third entry; Hight is the field name the module publishes.
    ASSERT_TRUE(SGetScriptEnv()->DoString("events[1] = #DisplaySettings .. ' ' .. DisplaySettings[3].Width .. "
                                          "'x' .. DisplaySettings[3].Hight"));
    EXPECT_EQ(Events(), "3 1920x1080");
    // The graphics call gets 100 on both calls, whether or not any modes come back.
    EXPECT_EQ(log.Named("IGraphic::GetDisplayModes"), (Calls{"IGraphic::GetDisplayModes(100)",
                                                             "IGraphic::GetDisplayModes(100)"}));
}

TEST_F(CtrlLoadingTest, PublishingLeavesTheGuardAgainstNewGlobalsAsItWas)
{
    // Init published the module before any UI script ran: scripts may still
    // make globals.
    IScriptEnv* env = SGetScriptEnv();
    EXPECT_TRUE(env->DoString("made_by_ui = 1"));
    graphic->displayModes = {{800, 600}};
    // Turns the guard on, so new globals are refused from here.
    env->SetGlobalModiMode(false);
    ctrl->FreshDisplaySettings();
    // The guard is still on after publishing, which shows publishing put the mode back as it found
    // it.
    EXPECT_FALSE(env->DoString("made_later = 1"));
    ASSERT_TRUE(env->DoString("events[1] = DisplaySettings[1].Hight"));
    EXPECT_EQ(Events(), "600");
}

TEST_F(CtrlLoadingTest, PreloadsPassTheirValues)
{
    // The graphics call receives the camera preload's fourth and fifth values in swapped order,
    // and the type preload passes only its first number.
    ctrl->PreloadResByCamera(1, 2, 3, 4, 5, 6);
    ctrl->PreloadResByRange(7, 8, 9, 10);
    ctrl->PreloadResByType("tree", 11, 12);
    ctrl->PreloadResByPartRes("a", "b", "c");
    EXPECT_EQ(log.Calls(), (Calls{"IGraphic::PreloadByCamera(1,2,3,5,4,6)", "IGraphic::PreloadByRange(7,8,9,10)",
                                  "IGraphic::PreloadByType('tree',11)", "IGraphic::PreloadByPartRes('a','b','c')"}));
}

TEST_F(CtrlLoadingTest, LocalEffectsHideWhileLoadingOrInAMovieThatHidesThem)
{
    struct Case {
        int32_t loading;
        bool movie;
        bool keeps;
        int32_t hide;
    };
    // Effects hide while loading, or in a movie whose world does not keep local effects.
    const Case cases[] = {{0, false, false, 0}, {1, false, false, 1}, {0, true, false, 1},
                          {0, true, true, 0},   {1, true, true, 1}};
    for (const Case& c : cases) {
        ctrl->loading = c.loading;
        movies.playing = c.movie;
        world.keepsEffects = c.keeps;
        EXPECT_EQ(ctrl->NeedHideLocalEf(), c.hide) << c.loading << c.movie << c.keeps;
    }
}

TEST_F(CtrlLoadingTest, InitRegistersTheLoadCallbacks)
{
    // The done callback registered by Init clears loading.
    ctrl->loading = 1;
    ASSERT_TRUE(graphic->FireLoadDone());
    EXPECT_EQ(ctrl->loading, 0);
    // 5 << 10 = 5120 comes out as 5 in the rate event, that is the value divided by 1024.
    ASSERT_TRUE(graphic->FireLoadProgress(2, nullptr, 0, 5 << 10));
    EXPECT_EQ(Events(), "OnPlayerEvent.ResLoadRateNotify 5");

    // A module that ended leaves nothing to call.
    ctrl.reset();
    // After the module is destroyed, firing the callback still succeeds and touches nothing.
    EXPECT_TRUE(graphic->FireLoadDone());
}

// ---------------------------------------------------------------- the null backend

TEST(NullGraphicLoad, ASceneLoadIsDoneOnTheNextFrameOfTheLogic)
{
    struct Case {
        int32_t multiThread;
        bool render;  // the frame drawn (else the logic frame)
        bool done;
    };
    // Only multithreaded with a drawn frame leaves the load pending until the next logic frame;
    // every other case completes on the first frame.
    const Case cases[] = {{1, false, true}, {1, true, false}, {0, true, true}, {0, false, true}};
    // The callback captures nothing, so it counts through this static; each case resets it.
    static int done = 0;
    for (const Case& c : cases) {
        SNullGraphic* graphic = static_cast<SNullGraphic*>(SCreateGraphic());
        int window = 0;
        SGraphicDisplayDesc display;
        display.window = &window;
        display.clientWidth = 640;
        display.clientHeight = 480;
        display.multiThread = c.multiThread;
        ASSERT_EQ(graphic->Init(display, SGraphicStartDesc{}), 1);
        done = 0;
        graphic->SetSceneLoadCallbacks([](void*) { ++done; }, nullptr, nullptr);
        graphic->LogicFrame();
        EXPECT_EQ(done, 0);   // nothing was loading
        graphic->BeginSceneLoad("x", 1);
        // Ending the load does not finish it by itself; a later frame fires the callback.
        graphic->EndSceneLoad();
        if (c.render)
            graphic->RenderFrame();
        else
            graphic->LogicFrame();
        EXPECT_EQ(done, c.done ? 1 : 0) << c.multiThread << c.render;
        graphic->LogicFrame();
        EXPECT_EQ(done, 1);   // once
        int32_t w = 0, h = 0;
        // The size reported is the client size given to Init.
        graphic->GetScreenSize(&w, &h);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        graphic->Release();
    }
}

} // namespace
