// The scene environment: loading, holding, showing and unloading scenes,
// the music modes on the recording audio device, the camera follow record
// and the scene fades.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/world/ground_fixture.h"

namespace {

// Scene-environment tests over the ground fixture's call log and its recording graphics and audio
// devices.
class SceneEnvTest : public groundtest::GroundTest {
protected:
    // Keeps the logged calls that contain "Scene" or "Camera", or that start with "IAudio::". The
    // rfind(..., 0) == 0 form is a prefix test. Other device calls are dropped, so the expected
    // lists show only scene, music and camera traffic.
    std::vector<std::string> SceneCalls()
    {
        std::vector<std::string> out;
        for (const std::string& c : log.Calls())
            if (c.find("Scene") != std::string::npos || c.rfind("IAudio::", 0) == 0 ||
                c.find("Camera") != std::string::npos)
                out.push_back(c);
        return out;
    }
};

// Loading a new scene first fades out both the background music and the scene music, in that
// order. It then unloads the old scene and frees the camera, and only then loads the new one.
// Afterwards the music mode is 1 with no scene music name, and the camera record is in mode 2.
TEST_F(SceneEnvTest, LoadingASecondSceneUnloadsTheFirstAndFreesTheCamera)
{
    ASSERT_EQ(SLoadScene("townA"), 1);
    ASSERT_EQ(SSetSceneAltMusic("calm.mp3"), 1);
    SPlaySceneBackgroundMusic("theme.mp3", 1, 0);
    log.Clear();
    ASSERT_EQ(SLoadScene("fieldB"), 1);
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{
                                "IAudio::FadeSound('theme.mp3',0,1500,1,-1)",
                                "IAudio::FadeSound('calm.mp3',0,1500,1,-1)",
                                "IGraphic::UnloadScene('townA')",
                                "IGraphic::SetCameraFree(3000,3000,3000,300,300,300)",
                                "IGraphic::LoadScene('fieldB',0)",
                            }));
    EXPECT_STREQ(SGetCurrentSceneName(), "fieldB");
    EXPECT_FALSE(SIsSceneLoaded("townA"));
    EXPECT_EQ(SGetSceneMusicMode(), 1);
    EXPECT_STREQ(SGetSceneMusicName(), "");
    EXPECT_EQ(SGetSceneCamera().mode, 2);
    // The same name again: nothing to do.
    log.Clear();
    // Asking for the current scene again sends no device call but still reports success.
    EXPECT_EQ(SLoadScene("fieldB"), 1);
    EXPECT_TRUE(SceneCalls().empty());
    // An empty name and a null name are both refused with 0.
    EXPECT_EQ(SLoadScene(""), 0);
    EXPECT_EQ(SLoadScene(nullptr), 0);
}

TEST_F(SceneEnvTest, ARefusedSceneIsLoadedAgainOnTheNextTry)
{
    // The fake graphics device refuses the load. The name is then neither current nor loaded, so
    // the next call is not taken as the same-name no-op and does call LoadScene again.
    scene->sceneLoadResult = 0;
    EXPECT_EQ(SLoadScene("broken"), 0);
    EXPECT_STREQ(SGetCurrentSceneName(), "");
    EXPECT_FALSE(SIsSceneLoaded("broken"));
    scene->sceneLoadResult = 1;
    log.Clear();
    EXPECT_EQ(SLoadScene("broken"), 1);
    EXPECT_EQ(log.Named("IGraphic::LoadScene"), std::vector<std::string>{"IGraphic::LoadScene('broken',0)"});
    EXPECT_STREQ(SGetCurrentSceneName(), "broken");
}

TEST_F(SceneEnvTest, ShowingASceneUnloadsTheHeldOnes)
{
    ASSERT_EQ(SLoadScene("townA"), 1);
    // An empty name shows the current scene.
    SSwitchScene("");
    EXPECT_STREQ(SGetShownSceneName(), "townA");
    // Holding a scene loads it without making it current; holding one that is already loaded does
    // nothing.
    SHoldScene("townA");  // already loaded: nothing
    SHoldScene("cave");
    EXPECT_TRUE(SIsSceneLoaded("cave"));
    EXPECT_STREQ(SGetCurrentSceneName(), "townA");
    log.Clear();
    SSwitchScene("townA");  // already shown
    EXPECT_TRUE(SceneCalls().empty());

    ASSERT_EQ(SLoadScene("fieldB"), 1);
    log.Clear();
    // Showing a scene activates it and then unloads the held scene. The shown scene stays loaded.
    SSwitchScene("fieldB");
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{"IGraphic::ActivateScene('fieldB')",
                                                      "IGraphic::UnloadScene('cave')"}));
    EXPECT_FALSE(SIsSceneLoaded("cave"));
    EXPECT_TRUE(SIsSceneLoaded("fieldB"));
    EXPECT_STREQ(SGetShownSceneName(), "fieldB");
    // Sub-scenes hang on the shown scene.
    log.Clear();
    SAddSubScene("sky");
    // Naming the shown scene itself as a sub-scene sends no call, so only the add and the remove
    // of "sky" are logged.
    SAddSubScene("fieldB");
    SRemoveSubScene("sky");
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{"IGraphic::AddSubScene('fieldB','sky')",
                                                      "IGraphic::RemoveSubScene('fieldB','sky')"}));
}

TEST_F(SceneEnvTest, WithoutGraphicsScenesAreStillRecorded)
{
    // With no devices, names and music are still recorded. Nothing is shown, though, and no call
    // is logged.
    SSetLogicDevices(nullptr, nullptr);
    EXPECT_EQ(SLoadScene("townA"), 1);
    EXPECT_STREQ(SGetCurrentSceneName(), "townA");
    EXPECT_TRUE(SIsSceneLoaded("townA"));
    SSwitchScene("townA");
    EXPECT_STREQ(SGetShownSceneName(), "");
    EXPECT_EQ(SSetSceneAltMusic("calm.mp3"), 1);
    EXPECT_STREQ(SGetSceneMusicName(), "calm.mp3");
    EXPECT_TRUE(log.Calls().empty());
}

TEST_F(SceneEnvTest, MusicModesFadeBetweenTheBackgroundAndTheSceneMusic)
{
    ASSERT_EQ(SLoadScene("townA"), 1);
    SPlaySceneBackgroundMusic("theme.mp3", 1, 0);
    log.Clear();

    // The scene music while the background music plays: the scene audio
    // goes, the scene music comes up, the background music is forgotten.
    ASSERT_EQ(SSetSceneAltMusic("calm.mp3"), 1);
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{
                                "IGraphic::FadeSceneAudioOut(2000,3)",
                                "IAudio::PlaySound('calm.mp3',0.1,1,1,0,-1,0)",
                                "IAudio::FadeSound('calm.mp3',1,1500,1,-1)",
                                "IGraphic::SetSceneAudioMode(0)",
                                "IAudio::FadeSound('theme.mp3',0,1500,1,-1)",
                            }));
    EXPECT_EQ(SGetSceneMusicMode(), 1);
    EXPECT_STREQ(SGetBackgroundMusic(), "");

    // A background music leaves mode 1: the scene music fades.
    log.Clear();
    // A new background music leaves mode 1 for mode 0. The scene audio and the scene music fade
    // out before the new music starts.
    SPlaySceneBackgroundMusic("battle.mp3", 1, 0);
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{
                                "IGraphic::FadeSceneAudioOut(2000,3)",
                                "IAudio::FadeSound('calm.mp3',0,1500,1,-1)",
                                "IGraphic::SetSceneAudioMode(1)",
                                "IAudio::PlaySound('battle.mp3',0.1,1,1,0,-1,0)",
                                "IAudio::FadeSound('battle.mp3',1,1500,1,-1)",
                            }));
    EXPECT_EQ(SGetSceneMusicMode(), 0);

    // The same music again starts only when forced.
    log.Clear();
    SPlaySceneBackgroundMusic("battle.mp3", 1, 0);
    EXPECT_TRUE(SceneCalls().empty());
    // The last argument forces a restart of the music already playing: PlaySound and the fade-in
    // are repeated.
    SPlaySceneBackgroundMusic("battle.mp3", 1, 1);
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{
                                "IAudio::PlaySound('battle.mp3',0.1,1,1,0,-1,0)",
                                "IAudio::FadeSound('battle.mp3',1,1500,1,-1)",
                            }));

    // No name in mode 0: back to the scene music.
    log.Clear();
    // An empty name in mode 0 fades the current background music out and returns to mode 1.
    SPlaySceneBackgroundMusic("", 1, 0);
    EXPECT_EQ(SGetSceneMusicMode(), 1);
    EXPECT_EQ(log.Named("IAudio::FadeSound").back(), "IAudio::FadeSound('battle.mp3',0,1500,1,-1)");
    // ... and in mode 1 nothing happens.
    log.Clear();
    SPlaySceneBackgroundMusic("", 1, 0);
    EXPECT_TRUE(SceneCalls().empty());

    // Without scene music mode 1 brings the scene audio back in.
    SSwitchSceneMusicMode(0);
    SSetSceneAltMusic("");
    log.Clear();
    SSwitchSceneMusicMode(0);
    SSwitchSceneMusicMode(1);
    // With no scene music, entering mode 1 fades the scene audio back in over 3000.
    EXPECT_EQ(log.Named("IGraphic::FadeSceneAudioIn"), std::vector<std::string>{"IGraphic::FadeSceneAudioIn(3000,3)"});
    // A null scene-music name is refused with 0.
    EXPECT_EQ(SSetSceneAltMusic(nullptr), 0);
}

TEST_F(SceneEnvTest, SoundsAndMusicByName)
{
    // A handle of -1 plays the sound plainly, while handle 12 plays it on that object. With the
    // last flag set, the sound is treated as music: it starts at 0.1 and fades in. An empty name
    // sends nothing.
    SPlaySoundByName("bell", -1, 0, 0, 0);
    SPlaySoundByName("hum", 12, 1, 5, 0);
    SPlaySoundByName("song", -1, 1, 0, 1);
    SPlaySoundByName("song2", 12, 1, 0, 1);
    SPlaySoundByName("", -1, 0, 0, 1);
    SFadeOutMusic("song");
    // An empty name sends no fade.
    SFadeOutMusic("");
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{
                                "IAudio::PlaySound('bell',1,1,0,0,-1,0)",
                                "IAudio::PlaySoundOnObject('hum',1,1,12,1,5)",
                                "IAudio::PlaySound('song',0.1,1,1,0,-1,0)",
                                "IAudio::FadeSound('song',1,1500,1,-1)",
                                "IAudio::FadeSound('song2',1,1500,1,-1)",
                                "IAudio::FadeSound('song',0,1500,1,-1)",
                            }));
}

TEST_F(SceneEnvTest, TheCameraFollowsOnlyOnAChangeOrWhenForced)
{
    SMeshUnit unit;
    unit.m_nHandle = 42;
    SCameraRecord record;
    SSetCameraTarget(&unit, 7, &record, 500, 0);
    // A second call with the same target and mode sends nothing. The record already holds mode 1
    // and handle 42.
    SSetCameraTarget(&unit, 7, &record, 500, 0);
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{"IGraphic::SetCameraFollowObject(42)",
                                                      "IGraphic::SetCameraMode(1,500,1,0,7)"}));
    EXPECT_EQ(record.mode, 1);
    EXPECT_EQ(record.handle, 42);
    log.Clear();
    // A last argument of 1 forces both calls again.
    SSetCameraTarget(&unit, 7, &record, 500, 1);
    EXPECT_EQ(SceneCalls().size(), 2u);
    log.Clear();
    // A null unit switches to mode 2, and the record's handle becomes -1.
    SSetCameraTarget(nullptr, 3, &record, 500, 0);
    EXPECT_EQ(SceneCalls(), std::vector<std::string>{"IGraphic::SetCameraMode(2,500,3,0,0)"});
    EXPECT_EQ(record.mode, 2);
    EXPECT_EQ(record.handle, -1);
    unit.m_nHandle = -1;
    log.Clear();
    // Setting the camera position is followed by ApplyCamera.
    SSetCameraPosition(1, 2, 3);
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{"IGraphic::SetCameraPosition(1,2,3,0)",
                                                      "IGraphic::ApplyCamera()"}));
}

TEST_F(SceneEnvTest, FadesRaiseTheirEvents)
{
    // A nonzero duration starts a timed fade and passes the duration along. A zero duration shows
    // or hides the mask at once.
    struct Case {
        int32_t duration;
        int32_t fadeIn;
        const char* event;
    } cases[] = {
        {800, 1, "OnPlayerEvent.SceneStartFadeIn 800"},
        {0, 1, "OnPlayerEvent.SceneShowMask"},
        {600, 0, "OnPlayerEvent.SceneStartFadeOut 600"},
        {0, 0, "OnPlayerEvent.SceneHideMask"},
    };
    for (const Case& c : cases) {
        // The events are cleared for each case, so every case must raise exactly one event.
        ClearEvents();
        SFadeScene(c.duration, c.fadeIn);
        EXPECT_EQ(Events(), std::vector<std::string>{c.event});
    }
}

TEST_F(SceneEnvTest, TheMapAndThePlayerControlReachTheSceneEnvironment)
{
    ASSERT_NE(SGetMapSetWorld(), nullptr);
    // The map world's preload reaches the graphics device with the point and the last value
    // unchanged.
    SGetMapSetWorld()->PreloadSceneAt(SPoint3{1, 2, 3}, 4);
    EXPECT_EQ(log.Named("IGraphic::PreloadSceneAt"), std::vector<std::string>{"IGraphic::PreloadSceneAt(1,2,3,4)"});
    // The player-control interface reaches the same scene state that the S-functions read.
    IPlayerCtrlWorld& control = SGetPlayerCtrlWorld();
    EXPECT_TRUE(control.LoadScene("townA"));
    control.SwitchScene("townA");
    control.HoldScene("cave");
    control.SetSceneAltMusic("calm.mp3");
    EXPECT_EQ(control.CurrentSceneName(), "townA");
    EXPECT_STREQ(SGetShownSceneName(), "townA");
    EXPECT_TRUE(SIsSceneLoaded("cave"));
    EXPECT_STREQ(SGetSceneMusicName(), "calm.mp3");
    // Background music played through the map world is recorded and sets music mode 0.
    SGetMapSetWorld()->PlayBackgroundMusic("theme.mp3", 1, 0);
    EXPECT_STREQ(SGetBackgroundMusic(), "theme.mp3");
    EXPECT_EQ(SGetSceneMusicMode(), 0);
}

} // namespace
