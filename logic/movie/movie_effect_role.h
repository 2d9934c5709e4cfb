#pragma once
#include <cstdint>
#include <string>

#include "movie/movie_role.h"
#include "world/represent/represent_unit.h"

// A role that shows one effect of the graphics library in the movie's
// scene. The effect object exists from the role's first applied key frame
// to Activate(0), a seek before its first key frame, or the role's end;
// a seek into its span restarts it and winds it forward, so the effect
// shows what it would have shown had the movie played up to there.
class SMovieEffectRole : public SMovieRole {
public:
    SMovieEffectRole(const std::string& name, const std::string& effectName);
    ~SMovieEffectRole() override;

    // "Effectname": a new effect, re-applied at the current frame.
    int32_t SetParam(const std::string& key, const std::string& value) override;
    void Preload() override;
    void Show(int32_t flag) override;
    void Activate(int32_t flag) override;
    void Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next, int32_t distance,
               int32_t prevKind) override;
    void Advance(int32_t frames) override;
    void RunScript(uint32_t frame) override;

    SEffectUnit Effect;
    std::string EffectName;

private:
    // Creates the effect at the point unless it exists already.
    void EnsureEffect(int32_t x, int32_t y, int32_t z);
    // Hides the effect at once (no fade).
    void HideNow();
};
