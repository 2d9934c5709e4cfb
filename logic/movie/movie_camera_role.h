#pragma once
#include <cstdint>
#include <string>

#include "movie/movie_role.h"

// A movie camera. Only the scene manager's current camera (`Active` 1)
// applies its key frames and runs its focus scripts; switching to a camera
// moves it to its frame so it takes over at once.
class SMovieCameraRole : public SMovieRole {
public:
    explicit SMovieCameraRole(const std::string& name);
    ~SMovieCameraRole() override;

    void Preload() override;
    void Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next, int32_t distance,
               int32_t prevKind) override;
    void Advance(int32_t frames) override;
    void RunScript(uint32_t frame) override;
    // The editing camera looks at frame 0, every other camera at `Frame`.
    const SMovieKeyFrame* CurrentKeyFrame() const override;

    // Lua methods (run from the camera's scripts while it is `CurCamera`).
    // Focuses the camera on a point given in the movie's own coordinates.
    void LockFocusPos(int32_t x, int32_t y, int32_t z, int32_t value = 0);
    // Focuses the camera on a node of another role's object.
    void LockFocusNode(const std::string& roleName, int32_t value = 0, int32_t mode = 1,
                       const std::string& nodeName = "");
    void StopFocus();

    // MovieDefs::movie_camera_main or movie_camera_edit.
    int32_t Kind = MovieDefs::movie_camera_main;
    // 1 while the role is the scene manager's `CurCamera`.
    int32_t Active = 0;
};
