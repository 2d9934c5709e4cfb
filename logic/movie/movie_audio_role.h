#pragma once
#include <cstdint>
#include <string>

#include "movie/movie_role.h"

// A role that plays one named sound. Its key frames' scripts call Play (and
// Stop, Fade, SwitchSceneMusic) with the role as CurMovieRole; a key frame
// plays only when the movie reaches it or a seek lands exactly on it, so a
// seek past it stays silent.
//
// Every Play takes a new sound id from one counter of the client, so that
// StopSound and FadeSound reach only the role's own play. A sound may
// outlive its role: one played with keep set, and every sound of a movie
// that a chained movie replaces, plays on.
class SMovieAudioRole : public SMovieRole {
public:
    SMovieAudioRole(const std::string& name, const std::string& audioName);
    ~SMovieAudioRole() override;

    // "Audioname": another sound, re-applied at the current frame.
    int32_t SetParam(const std::string& key, const std::string& value) override;
    void Preload() override;
    // 0 stops the role's sound.
    void Activate(int32_t flag) override;
    void Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next, int32_t distance,
               int32_t prevKind) override;

    // ---- the scripts' methods (CurMovieRole)
    // Stops the role's sound, then plays AudioName at volume / 1000 under a
    // new sound id; keep != 0 lets the sound outlive the role.
    void Play(int32_t volume, int32_t loop = 0, int32_t keep = 0);
    // Stops the sound of SoundId (passed as it is, -1 included).
    void Stop();
    // Fades the sound to volume / 1000 over `frames` movie frames.
    void Fade(int32_t volume, int32_t frames);
    // on != 0: the role's sound becomes the background music; 0 ends that.
    void SwitchSceneMusic(int32_t on);

    // The next sound id: 0 after -2 (and at the start), so that -1 stays
    // "no sound".
    static int32_t TakeSoundId();
    // Where the counter stands: the id the next Play takes. Only tests set
    // it, to see the counter pass -1 and wrap.
    static void SetNextSoundId(int32_t id);

    std::string AudioName;
    int32_t SoundId = -1;
    int32_t SceneMusicOn = 0;
    int32_t KeepPlaying = 0;
};
