// The scene environment: loading, holding, showing and unloading scenes,
// the music modes on the recording audio device, the camera follow record
// and the scene fades.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/player.h"
#include "player/player_set.h"
#include "sys/clock.h"
#include "tests/logic/world/ground_fixture.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

// Adds a filter over the recorded device calls, so that each test compares only the scene, camera
// and audio traffic.
class SceneEnvTest : public groundtest::GroundTest {
protected:
    // Keeps calls whose text contains "Scene" or "Camera" anywhere, or starts with "IAudio::"
    // (rfind at 0 is a prefix test), in log order. Graphic calls such as SetFocusObject or
    // SetCtrlStyleFlag fall out.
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

// Both musics play when fieldB replaces townA. The expected order is: each music fades out, then
// townA is unloaded, then the camera goes free, and only then does fieldB load.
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
    // After the switch the music state starts over: mode 1, no scene music name, and a camera
    // record in mode 2.
    EXPECT_STREQ(SGetCurrentSceneName(), "fieldB");
    EXPECT_FALSE(SIsSceneLoaded("townA"));
    EXPECT_EQ(SGetSceneMusicMode(), 1);
    EXPECT_STREQ(SGetSceneMusicName(), "");
    EXPECT_EQ(SGetSceneCamera().mode, 2);
    // The same name again: nothing to do.
    log.Clear();
    // Loading the current name again answers 1 with no device call. An empty or null name is
    // refused with 0.
    EXPECT_EQ(SLoadScene("fieldB"), 1);
    EXPECT_TRUE(SceneCalls().empty());
    EXPECT_EQ(SLoadScene(""), 0);
    EXPECT_EQ(SLoadScene(nullptr), 0);
}

TEST_F(SceneEnvTest, ARefusedSceneIsLoadedAgainOnTheNextTry)
{
    // The scene device is told to refuse the load. The name is then not recorded, so the retry
    // below is not taken as the same name again and really calls LoadScene.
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
    // An empty name shows the current scene, here townA.
    SSwitchScene("");
    EXPECT_STREQ(SGetShownSceneName(), "townA");
    // A held scene is loaded next to the current one without becoming current.
    SHoldScene("townA");  // already loaded: nothing
    SHoldScene("cave");
    EXPECT_TRUE(SIsSceneLoaded("cave"));
    EXPECT_STREQ(SGetCurrentSceneName(), "townA");
    log.Clear();
    SSwitchScene("townA");  // already shown
    EXPECT_TRUE(SceneCalls().empty());

    ASSERT_EQ(SLoadScene("fieldB"), 1);
    log.Clear();
    // Showing fieldB activates it first and then unloads the held cave. townA is not in this list
    // because loading fieldB had already unloaded it.
    SSwitchScene("fieldB");
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{"IGraphic::ActivateScene('fieldB')",
                                                      "IGraphic::UnloadScene('cave')"}));
    EXPECT_FALSE(SIsSceneLoaded("cave"));
    EXPECT_TRUE(SIsSceneLoaded("fieldB"));
    EXPECT_STREQ(SGetShownSceneName(), "fieldB");
    // Sub-scenes hang on the shown scene.
    log.Clear();
    // Sub-scenes are named under the shown scene. Adding the shown scene as its own sub-scene
    // makes no call.
    SAddSubScene("sky");
    SAddSubScene("fieldB");
    SRemoveSubScene("sky");
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{"IGraphic::AddSubScene('fieldB','sky')",
                                                      "IGraphic::RemoveSubScene('fieldB','sky')"}));
}

TEST_F(SceneEnvTest, WithoutGraphicsScenesAreStillRecorded)
{
    // With both devices gone, the names are still kept. Nothing is activated, so the shown name
    // stays empty and the log stays empty.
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
    // In the fades, a second value of 1 brings a music up and 0 takes it down, as the later steps
    // show. The new scene music starts before the background music goes.
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{
                                "IGraphic::FadeSceneAudioOut(2000,3)",
                                "IAudio::PlaySound('calm.mp3',0.1,1,1,0,-1,0)",
                                "IAudio::FadeSound('calm.mp3',1,1500,1,-1)",
                                "IGraphic::SetSceneAudioMode(0)",
                                "IAudio::FadeSound('theme.mp3',0,1500,1,-1)",
                            }));
    // The mode stays 1 and the background name is cleared, so a later empty background name has
    // nothing to return to.
    EXPECT_EQ(SGetSceneMusicMode(), 1);
    EXPECT_STREQ(SGetBackgroundMusic(), "");

    // A background music leaves mode 1: the scene music fades.
    log.Clear();
    SPlaySceneBackgroundMusic("battle.mp3", 1, 0);
    // Entering mode 0 mirrors the step above: the scene audio fades, calm goes down, the scene
    // audio mode turns to 1, and battle starts and fades up.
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
    // The third argument forces a replay. battle starts again without any mode change or scene
    // audio call.
    SPlaySceneBackgroundMusic("battle.mp3", 1, 1);
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{
                                "IAudio::PlaySound('battle.mp3',0.1,1,1,0,-1,0)",
                                "IAudio::FadeSound('battle.mp3',1,1500,1,-1)",
                            }));

    // No name in mode 0: back to the scene music.
    log.Clear();
    SPlaySceneBackgroundMusic("", 1, 0);
    EXPECT_EQ(SGetSceneMusicMode(), 1);
    // Only the last fade is checked: battle going down on the way back to mode 1.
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
    EXPECT_EQ(log.Named("IGraphic::FadeSceneAudioIn"), std::vector<std::string>{"IGraphic::FadeSceneAudioIn(3000,3)"});
    // A null name is refused with 0, while an empty name is accepted as clearing.
    EXPECT_EQ(SSetSceneAltMusic(nullptr), 0);
}

// A handle of -1 plays a plain sound, while 12 plays on that object. The last argument 1 treats
// the name as music with a fade-in. For song2, given an object, only the fade is recorded. Empty
// names and fading out an empty name make no call.
TEST_F(SceneEnvTest, SoundsAndMusicByName)
{
    SPlaySoundByName("bell", -1, 0, 0, 0);
    SPlaySoundByName("hum", 12, 1, 5, 0);
    SPlaySoundByName("song", -1, 1, 0, 1);
    SPlaySoundByName("song2", 12, 1, 0, 1);
    SPlaySoundByName("", -1, 0, 0, 1);
    SFadeOutMusic("song");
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
    // The second identical call finds the record already following handle 42, so it adds nothing.
    SSetCameraTarget(&unit, 7, &record, 500, 0);
    SSetCameraTarget(&unit, 7, &record, 500, 0);
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{"IGraphic::SetCameraFollowObject(42)",
                                                      "IGraphic::SetCameraMode(1,500,1,0,7)"}));
    EXPECT_EQ(record.mode, 1);
    EXPECT_EQ(record.handle, 42);
    log.Clear();
    // Forcing repeats both calls even though the record is unchanged.
    SSetCameraTarget(&unit, 7, &record, 500, 1);
    EXPECT_EQ(SceneCalls().size(), 2u);
    log.Clear();
    // With no unit the camera goes to mode 2, and the record drops its handle to -1.
    SSetCameraTarget(nullptr, 3, &record, 500, 0);
    EXPECT_EQ(SceneCalls(), std::vector<std::string>{"IGraphic::SetCameraMode(2,500,3,0,0)"});
    EXPECT_EQ(record.mode, 2);
    EXPECT_EQ(record.handle, -1);
    unit.m_nHandle = -1;
    log.Clear();
    SSetCameraPosition(1, 2, 3);
    // A position change is always followed by ApplyCamera.
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{"IGraphic::SetCameraPosition(1,2,3,0)",
                                                      "IGraphic::ApplyCamera()"}));
}

TEST_F(SceneEnvTest, CameraValuesComeBackInTheirOwnOrder)
{
    // One value: three zero words go out, the middle one comes back.
    EXPECT_EQ(SGetCameraParam(10), 10000);
    // Three values: the third word first, then the first and the second.
    int32_t a = -9, b = -9, c = -9;
    // The values come back through the device's three words in their own order; see the comment
    // above.
    SGetCameraParams(&a, &b, &c);
    EXPECT_EQ((std::vector<int32_t>{a, b, c}), (std::vector<int32_t>{33, 11, 22}));
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{"IGraphic::GetCameraValue(10,0,0,0)",
                                                      "IGraphic::GetCameraValues(0,0,0)"}));

    // The second view's values are zeros: the client has no second view.
    a = b = c = -9;
    log.Clear();
    // No device call is made, yet each pointer is written; the -9 starting values prove the
    // writes.
    SGetAuxCameraParams(&a, &b, &c);
    EXPECT_EQ((std::vector<int32_t>{a, b, c}), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_TRUE(log.Calls().empty());

    // Without graphics every answer is 0, never a stale value.
    SSetLogicDevices(nullptr, nullptr);
    a = b = c = -9;
    EXPECT_EQ(SGetCameraParam(10), 0);
    SGetCameraParams(&a, &b, &c);
    EXPECT_EQ((std::vector<int32_t>{a, b, c}), (std::vector<int32_t>{0, 0, 0}));
    // Null pointers are accepted and nothing is written.
    SGetCameraParams(nullptr, nullptr, nullptr);
    EXPECT_TRUE(log.Calls().empty());
}

TEST_F(SceneEnvTest, ACameraShakeStampsItsStartOnTheMillisecondClock)
{
    // The clock is set so that the stamp can be checked exactly.
    plat::SetTestClock(123456, 1700000000);
    SCameraShakeParam shake;
    shake.durationMs = 150;
    for (int32_t i = 0; i < 10; ++i)
        shake.values[i] = i < 4 ? 1000 : i < 7 ? 1800 : 8;
    uint32_t start = 0;
    SStartCameraEffect(&start, shake);
    EXPECT_EQ(start, 123456u);
    EXPECT_EQ(SceneCalls(), std::vector<std::string>{
                                "IGraphic::StartCameraShake(150,'1000 1000 1000 1000 1800 1800 1800 8 8 8',1)"});

    // Without graphics the stamp is still taken; nothing shakes.
    SSetLogicDevices(nullptr, nullptr);
    plat::AdvanceTestClock(40);
    SStartCameraEffect(&start, shake);
    SStartCameraEffect(nullptr, shake);
    // 123456 plus the 40 ms advance gives 123496. The stamp is taken without graphics, a null
    // stamp pointer is skipped, and the shake count stays at 1.
    EXPECT_EQ(start, 123496u);
    EXPECT_EQ(log.Count("IGraphic::StartCameraShake"), 1u);
}

TEST_F(SceneEnvTest, ACameraTrackHandsItsFourRecordsInOrder)
{
    const int32_t anchor[3] = {1, 2, 3};
    const int32_t refValues[3] = {4, 5, 6};
    const int32_t refAngles[3] = {7, 8, 9};
    // An empty or null track name makes no call.
    SStartCameraTrack("", 10, 20, "townA", 30, anchor, refValues, refAngles, 1, 0);
    SStartCameraTrack(nullptr, 10, 20, "townA", 30, anchor, refValues, refAngles, 1, 0);
    EXPECT_TRUE(SceneCalls().empty());
    SStartCameraTrack("fly_in", 10, 20, "townA", 30, anchor, refValues, refAngles, 1, 0);
    SStartCameraTrack("fly_on", -5, 6, "cave", 7, anchor, refValues, refAngles, 0, 1);
    // The arguments are reordered for the device. The name comes first, then 0, then the scene,
    // then the three numbers, the anchor, the reference values and the angles. Last come the two
    // flags with 300 between them: ('fly_on', -5, 6, "cave", 7, …, 0, 1) becomes
    // 'fly_on',0,'cave',-5,6,7,…,0,300,1.
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{
                                "IGraphic::StartCameraTrack('fly_in',0,'townA',10,20,30,1,2,3,4,5,6,7,8,9,1,300,0)",
                                "IGraphic::StartCameraTrack('fly_on',0,'cave',-5,6,7,1,2,3,4,5,6,7,8,9,0,300,1)",
                            }));
}

TEST_F(SceneEnvTest, ACameraRayNamesItsTargetOnlyWithAHandle)
{
    struct Case {
        int32_t handle;
        int32_t distance;
        const char* call;
    } cases[] = {
        {42, 2500, "IGraphic::TraceCameraRay(13,2500,0,0,0,'42 0 9',1,2,3,4)"},
        {-1, 800, "IGraphic::TraceCameraRay(13,800,0,0,0,'none',1,2,3,4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        log.Clear();
        int32_t x = -7, y = -7, z = -7;
        STraceCameraRay(c.handle, c.distance, &x, &y, &z, 13, 9, 1, 2, 3, 4);
        EXPECT_EQ(SceneCalls(), std::vector<std::string>{c.call});
        EXPECT_EQ((std::vector<int32_t>{x, y, z}), (std::vector<int32_t>{700, 800, 90}));
    }
    SSetLogicDevices(nullptr, nullptr);
    int32_t x = -7, y = -7, z = -7;
    STraceCameraRay(42, 100, &x, &y, &z, 12, 0, 0, 0, 0, 0);
    // Without graphics the outputs are set to 0, not left at -7.
    EXPECT_EQ((std::vector<int32_t>{x, y, z}), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(SceneEnvTest, AFocusNodeNameIsAFixedFieldWithItsNul)
{
    // A 100-character name is cut to 63 characters followed by the terminator.
    const std::string longName(100, 'n');
    struct Case {
        const char* node;
        std::string kept;
    } cases[] = {
        {"Bip01 Head", "Bip01 Head"},
        {longName.c_str(), std::string(63, 'n')},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        log.Clear();
        // The field is filled with 'x' before each call, so the check on the terminator proves the
        // call wrote it.
        std::memset(scene->lastFocus.node, 'x', sizeof scene->lastFocus.node);
        EXPECT_EQ(SLockCameraFocus(42, 3, 1500, c.node), 1);
        EXPECT_EQ(SceneCalls(), std::vector<std::string>{"IGraphic::LockCameraFocus(1,42,3,1500)"});
        const char* node = scene->lastFocus.node;
        // A null node is stored as an empty string.
        EXPECT_EQ(std::string(node, strnlen(node, kSceneNameSize)), c.kept);
        EXPECT_EQ(node[c.kept.size()], '\0');
    }
    // The device's focus result is passed straight through; without graphics the answer is 0.
    scene->focusResult = 0;
    EXPECT_EQ(SLockCameraFocus(42, 3, 1500, "Bip01"), 0);
    SSetLogicDevices(nullptr, nullptr);
    EXPECT_EQ(SLockCameraFocus(42, 3, 1500, "Bip01"), 0);
}

TEST_F(SceneEnvTest, FocusAndControlStyleGoStraightToTheLibrary)
{
    scene->focusResult = 5;
    EXPECT_EQ(SSetFocusObject(42), 5);
    SSetCtrlStyleFlag(1);
    SSetCtrlStyleFlag(0);
    // The integer flag reaches the device as a bool.
    EXPECT_EQ(log.Calls(), (std::vector<std::string>{"IGraphic::SetFocusObject(42)",
                                                     "IGraphic::SetCtrlStyleFlag(true)",
                                                     "IGraphic::SetCtrlStyleFlag(false)"}));
    SSetLogicDevices(nullptr, nullptr);
    EXPECT_EQ(SSetFocusObject(42), 0);
}

// The player control and the own avatar move the camera through the scene
// environment, whose record then knows what the camera follows.
class OwnCameraTest : public SceneEnvTest {
protected:
    void SetUp() override
    {
        SceneEnvTest::SetUp();
        // Skips the avatar setup when the base setup failed or skipped the test.
        if (HasFatalFailure() || IsSkipped())
            return;
        uint32_t serial = 0;
        // The slot becomes the own avatar. Linking the player's NpcIndex to it makes SGetMyNpc
        // return it, which the assert checks.
        const int32_t index = npcs->AllocSlot(1, &serial);
        avatar = SGetNpcRecord(index);
        ASSERT_NE(avatar, nullptr);
        avatar->Init(index, 500);
        avatar->m_nIndex = index;
        avatar->m_nKind = kNpcKindAvatar;
        SPlayer* me = MakeMe();
        ASSERT_NE(me, nullptr);
        me->NpcIndex = index;
        ASSERT_EQ(SGetMyNpc(), avatar);
        // Handles 31 and 32 are the avatar's two models. Targets are judged against these two
        // handles.
        avatar->m_represent.m_body.m_nHandle = 31;
        avatar->m_represent.m_second.m_nHandle = 32;
        // The setup's own calls are cleared, so each test sees only its own calls.
        log.Clear();
    }
    SNpc* avatar = nullptr;
};

TEST_F(OwnCameraTest, ThePlayerControlFollowsTheNamedModel)
{
    IPlayerCtrlWorld& control = SGetPlayerCtrlWorld();
    // Calling SetCameraTarget(h, a, b, c) gives SetCameraMode(1, b, 1, c, a): (32, 3, 0, 2)
    // becomes (1, 0, 1, 2, 3).
    control.SetCameraTarget(32, 3, 0, 2);   // a scripted scene change's values
    control.SetCameraTarget(32, 3, 0, 0);   // already followed, not forced
    control.SetCameraTarget(31, 0, 500, 1); // the map switch
    // 99 and -1 are neither of the avatar's models, so these calls make no device call even when
    // forced.
    control.SetCameraTarget(99, 0, 500, 1); // not a model of the avatar
    control.SetCameraTarget(-1, 0, 500, 1);
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{
                                "IGraphic::SetCameraFollowObject(32)",
                                "IGraphic::SetCameraMode(1,0,1,2,3)",
                                "IGraphic::SetCameraFollowObject(31)",
                                "IGraphic::SetCameraMode(1,500,1,1,0)",
                            }));
    EXPECT_EQ(SGetSceneCamera().handle, 31);
    EXPECT_EQ(SGetSceneCamera().mode, 1);
}

TEST_F(OwnCameraTest, TheAvatarsOwnCameraCallsKeepTheRecord)
{
    // A mount part change follows the shown model, forced.
    avatar->ApplyFigurePart(6, 0);
    avatar->ApplyFigurePart(6, 0);
    EXPECT_EQ(SceneCalls(), (std::vector<std::string>{
                                "IGraphic::SetCameraFollowObject(31)",
                                "IGraphic::SetCameraMode(1,500,1,1,0)",
                                "IGraphic::SetCameraFollowObject(31)",
                                "IGraphic::SetCameraMode(1,500,1,1,0)",
                            }));
    // A new model of the dead avatar: not forced, so the followed model is
    // not asked again; without a model the camera goes free.
    log.Clear();
    avatar->m_nSync[kSyncStateFlags] |= kNpcStateDead;
    // The first new model is not forced and still finds handle 31 followed, so it makes no call.
    avatar->m_action.OnModelCreated();
    avatar->m_represent.m_body.m_nHandle = -1;
    avatar->m_represent.m_second.m_nHandle = -1;
    // With both handles at -1, the camera goes free once. The repeat finds the record already in
    // mode 2 and makes no call.
    avatar->m_action.OnModelCreated();
    avatar->m_action.OnModelCreated();
    EXPECT_EQ(SceneCalls(), std::vector<std::string>{"IGraphic::SetCameraMode(2,500,1,0,0)"});
    EXPECT_EQ(SGetSceneCamera().mode, 2);
    EXPECT_EQ(SGetSceneCamera().handle, -1);
}

TEST_F(SceneEnvTest, FadesRaiseTheirEvents)
{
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
        ClearEvents();
        SFadeScene(c.duration, c.fadeIn);
        EXPECT_EQ(Events(), std::vector<std::string>{c.event});
    }
}

TEST_F(SceneEnvTest, TheMapAndThePlayerControlReachTheSceneEnvironment)
{
    ASSERT_NE(SGetMapSetWorld(), nullptr);
    // The map world reaches the graphics device through the scene environment.
    SGetMapSetWorld()->PreloadSceneAt(SPoint3{1, 2, 3}, 4);
    EXPECT_EQ(log.Named("IGraphic::PreloadSceneAt"), std::vector<std::string>{"IGraphic::PreloadSceneAt(1,2,3,4)"});
    IPlayerCtrlWorld& control = SGetPlayerCtrlWorld();
    EXPECT_TRUE(control.LoadScene("townA"));
    control.SwitchScene("townA");
    control.HoldScene("cave");
    control.SetSceneAltMusic("calm.mp3");
    EXPECT_EQ(control.CurrentSceneName(), "townA");
    EXPECT_STREQ(SGetShownSceneName(), "townA");
    EXPECT_TRUE(SIsSceneLoaded("cave"));
    EXPECT_STREQ(SGetSceneMusicName(), "calm.mp3");
    // A background music from the map world moves the scene music mode to 0 and is remembered by
    // name.
    SGetMapSetWorld()->PlayBackgroundMusic("theme.mp3", 1, 0);
    EXPECT_STREQ(SGetBackgroundMusic(), "theme.mp3");
    EXPECT_EQ(SGetSceneMusicMode(), 0);
}

} // namespace
