// The sound of a system message: placed at the avatar's model when the
// avatar is in the world, played everywhere otherwise, and kept quiet by a
// cut-scene that does not keep the game's sounds.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/string_tables.h"
#include "config/style_tables.h"
#include "movie/movie_scene_mgr.h"
#include "social/sys_message.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tests/logic/world/world_fixture.h"
#include "world/npc/npc.h"

namespace {

using SoundCalls = std::vector<std::string>;

// kBody is the body model handle given to the avatar. It reappears as the fourth argument of the
// expected PlaySoundOnObject call, so a sound placed at the model can be told apart from one
// played everywhere.
constexpr int32_t kBody = 42;
// String 1 sounds "ding" (audio row 2); string 2 has no sound.
constexpr int32_t kDingId = 1;
// String 2 has AudioId 0. Every case sends it after kDingId, so each expected list holds at most
// one call: the one for "ding".
constexpr int32_t kSilentId = 2;

class SysMessageSound : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // String 1 carries AudioId 2, which must pick the second audio row. The first audio row,
        // "snd_other", sits ahead of it, so seeing 'ding' in the log shows that the id chose row 2
        // and not row 1.
        ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kStringResName), gStringResCreator,
                                      {{{"STRING", "Ding"}, {"AudioId", "2"}}, {{"STRING", "Quiet"}, {"AudioId", "0"}}}));
        ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kAudioCfgName), gAudioCfgCreator,
                                      {{{"audio_name", "snd_other"}}, {{"audio_name", "ding"}}}));
        // The recording device writes each audio call it receives into audioLog as text. The test
        // compares those lines against the expected calls.
        audio = new zktest::RecordingAudio(audioLog, 1);
        SSetLogicDevices(graphic, audio);
        SSetMovieSceneMgrForTest(&movies);
    }
    void TearDown() override
    {
        // TearDown undoes SetUp in reverse order. The movie manager and the audio device are
        // detached from the logic before the device is released, so nothing is left holding the
        // released object.
        SSetMovieSceneMgrForTest(nullptr);
        SSetLogicDevices(graphic, nullptr);
        audio->Release();
        WorldTest::TearDown();
    }

    // The local player with its avatar in the world (once), its body model
    // `body`.
    void PlaceAvatar(int32_t body)
    {
        SPlayer* me = MakeMe();
        // The avatar is pooled only on the first call. Later cases share the fixture and only
        // change its body handle, so once the second case places an avatar, every later case has
        // one.
        if (avatar == nullptr) {
            avatar = PoolNpc(true, 500);
            ASSERT_NE(avatar, nullptr);
            avatar->m_nKind = kNpcKindAvatar;
            avatar->m_nPlayerSlot = 0;
            // Pointing the player's NpcIndex at the pooled npc is what makes SGetMyNpc return it.
            // The check two lines below relies on this link.
            me->NpcIndex = avatar->m_nIndex;
        }
        // A body handle of -1 is the "avatar without a model" case. There the sound falls back to
        // the everywhere form.
        avatar->m_represent.m_body.m_nHandle = body;
        ASSERT_EQ(SGetMyNpc(), avatar);
    }

    SNpc* avatar = nullptr;

    zktest::CallLog audioLog;
    zktest::RecordingAudio* audio = nullptr;
    SMovieSceneMgr movies;
};

TEST_F(SysMessageSound, PlaysAtTheAvatarOrEverywhereUnlessAMovieSilencesIt)
{
    ZK_NEED_NPC_POOL();
    const std::string atAvatar = "IAudio::PlaySoundOnObject('ding',1,0," + std::to_string(kBody) + ",1,0)";
    const std::string everywhere = "IAudio::PlaySound('ding',1,1,0,0,-1,0)";
    struct Case {
        const char* name;
        bool avatar;
        int32_t body;
        int32_t playState;
        int32_t inWorld;
        SoundCalls calls;
    };
    // The cases run in order against the same fixture state. "no avatar" must stay first, because
    // no case removes the avatar once PlaceAvatar has made it. Only playState 1 with inWorld 0
    // silences the sound; a stopped movie or one played in the world leaves the sound at the
    // avatar.
    const Case cases[] = {
        {"no avatar", false, -1, 0, 0, {everywhere}},
        {"an avatar", true, kBody, 0, 0, {atAvatar}},
        {"an avatar without a model", true, -1, 0, 0, {everywhere}},
        {"a movie in a scene of its own", true, kBody, 1, 0, {}},
        {"a movie in the world keeps the sounds", true, kBody, 1, 1, {atAvatar}},
        {"a movie scene that has stopped playing", true, kBody, 0, 0, {atAvatar}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.avatar)
            PlaceAvatar(c.body);
        movies.PlayState = c.playState;
        movies.InWorld = c.inWorld;
        // The log is cleared before each case so the comparison sees only that case's calls.
        audioLog.Clear();
        SSysMessageId(kDingId, 0);
        SSysMessageId(kSilentId, 0);
        EXPECT_EQ(audioLog.Calls(), c.calls);
    }
}

// The scripts' system messages take the same way to the audio device.
TEST_F(SysMessageSound, ANamedSoundFollowsTheSameRules)
{
    ZK_NEED_NPC_POOL();
    PlaceAvatar(kBody);
    // An empty name and a null name are both expected to reach the audio device as nothing. They
    // are checked together with the silenced call two lines down.
    SPlaySysMessageSound("");
    SPlaySysMessageSound(nullptr);
    // InWorld is not set in this test; only the playing state is switched on before the silenced
    // call.
    movies.PlayState = 1;
    SPlaySysMessageSound("ding");
    // All three calls so far must have left the log empty: the two with no name and the one made
    // while the movie plays.
    EXPECT_TRUE(audioLog.Calls().empty());
    movies.PlayState = 0;
    SPlaySysMessageSound("ding");
    EXPECT_EQ(audioLog.Calls(), SoundCalls{"IAudio::PlaySoundOnObject('ding',1,0," + std::to_string(kBody) + ",1,0)"});
}

} // namespace
