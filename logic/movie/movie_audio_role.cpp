#include "movie/movie_audio_role.h"

#include "control/player_ctrl_mgr.h"
#include "core/client_interface.h"
#include "movie/movie_scene_mgr.h"

namespace {

constexpr const char* kAudioRoleType = "SMovieAudioRole";

// The client's sound id counter: the id the next Play takes.
int32_t g_nextSoundId = 0;

void SetMovieMusicFlag(int32_t on)
{
    if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
        ctrl->movieMusic = on;
}

} // namespace

int32_t SMovieAudioRole::TakeSoundId()
{
    // -1 means "no sound": the counter skips it and starts again at 0.
    if (g_nextSoundId == -1)
        g_nextSoundId = 0;
    const int32_t id = g_nextSoundId;
    g_nextSoundId = id == INT32_MAX ? INT32_MIN : id + 1;
    return id;
}

void SMovieAudioRole::SetNextSoundId(int32_t id) { g_nextSoundId = id; }

SMovieAudioRole::SMovieAudioRole(const std::string& name, const std::string& audioName)
    : SMovieRole(name, kMovieRoleAudio), AudioName(audioName)
{
}

SMovieAudioRole::~SMovieAudioRole()
{
    // A sound started to outlast the movie, and the sounds of a movie that a
    // chained one replaces, play on; so does the music they set.
    const SMovieSceneMgr* mgr = SGetMovieSceneMgr();
    const bool chained = mgr != nullptr && mgr->Chained != 0;
    if (chained || KeepPlaying != 0)
        return;
    Stop();
    if (SceneMusicOn == 1) {
        SPlayBackgroundMusic("", 1, 1);
        SetMovieMusicFlag(0);
        SceneMusicOn = 0;
    }
}

int32_t SMovieAudioRole::SetParam(const std::string& key, const std::string& value)
{
    if (key != "Audioname")
        return 0;
    AudioName = value;
    Goto(Frame);
    return 1;
}

void SMovieAudioRole::Preload()
{
    if (IGraphic* g = SGetGraphic())
        g->PreloadResource(AudioName.c_str(), 4);
}

void SMovieAudioRole::Activate(int32_t flag)
{
    if (flag == 0)
        Stop();
}

void SMovieAudioRole::Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next,
                            int32_t distance, int32_t prevKind)
{
    (void)next, (void)distance, (void)prevKind;
    // Only the key frame the movie stands on sounds: a seek that passes a
    // sound key frame must not start it late.
    if (key == nullptr || Frame < 0 || frame != static_cast<uint32_t>(Frame))
        return;
    SMovieRunRoleScript("CurMovieRole", this, kAudioRoleType, key->Script);
}

void SMovieAudioRole::Play(int32_t volume, int32_t loop, int32_t keep)
{
    Stop();
    KeepPlaying = keep;
    SoundId = TakeSoundId();
    if (IAudio* audio = SGetAudio())
        audio->PlaySound(AudioName.c_str(), static_cast<float>(volume) / 1000.0f, 1.0f, loop, 1, SoundId, 0);
}

void SMovieAudioRole::Stop()
{
    if (IAudio* audio = SGetAudio())
        audio->StopSound(AudioName.c_str(), SoundId);
    SoundId = -1;
}

void SMovieAudioRole::Fade(int32_t volume, int32_t frames)
{
    if (IAudio* audio = SGetAudio())
        audio->FadeSound(AudioName.c_str(), static_cast<float>(volume) / 1000.0f, SMovieFramesToMs(frames), 0,
                         SoundId);
}

void SMovieAudioRole::SwitchSceneMusic(int32_t on)
{
    if (on != 0) {
        SPlayBackgroundMusic(AudioName.c_str(), 0, 1);
        if (!AudioName.empty())
            SetMovieMusicFlag(1);
        SceneMusicOn = 1;
    } else {
        SPlayBackgroundMusic("", 1, 1);
        SetMovieMusicFlag(0);
        SceneMusicOn = 0;
    }
}
