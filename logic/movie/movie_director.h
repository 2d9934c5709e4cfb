#pragma once
#include <cstdint>
#include <string>

#include "movie/movie_role.h"

// The role "Director" of every scene: its key frames' scripts pick the
// camera that drives the view. It acts only once the scene manager made it
// active (CreateScene does).
class SMovieDirector : public SMovieRole {
public:
    explicit SMovieDirector(const std::string& name);
    ~SMovieDirector() override;

    // The defaults, with the rotation of the camera as it stands.
    void InitKeyFrame(SMovieKeyFrame* key) override;
    void Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next, int32_t distance,
               int32_t prevKind) override;

    // ---- the scripts' method (CurMovieRole)
    // The scene manager's SwitchCamera; nothing without a scene manager.
    void SwitchCamera(const char* cameraName);

    int32_t Active = 0;
};
