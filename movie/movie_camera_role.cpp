/*
 * A movie role of kind kMovieRoleCamera built on SMovieRole. Its preload, apply, advance, script
 * and focus hooks accept their arguments and change nothing, and its current key frame comes from
 * the base role.
 */
#include "movie/movie_camera_role.h"

SMovieCameraRole::SMovieCameraRole(const std::string& name) : SMovieRole(name, kMovieRoleCamera) {}

SMovieCameraRole::~SMovieCameraRole() = default;

void SMovieCameraRole::Preload() {}

void SMovieCameraRole::Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next, int32_t distance,
                             int32_t prevKind)
{
    (void)frame, (void)key, (void)next, (void)distance, (void)prevKind;
}

void SMovieCameraRole::Advance(int32_t frames) { (void)frames; }

void SMovieCameraRole::RunScript(uint32_t frame) { (void)frame; }

// Forwards to the base class, so the camera reports the same key frame the base role tracks.
const SMovieKeyFrame* SMovieCameraRole::CurrentKeyFrame() const { return SMovieRole::CurrentKeyFrame(); }

void SMovieCameraRole::LockFocusPos(int32_t x, int32_t y, int32_t z, int32_t value) { (void)x, (void)y, (void)z, (void)value; }

void SMovieCameraRole::LockFocusNode(const std::string& roleName, int32_t value, int32_t mode,
                                     const std::string& nodeName)
{
    (void)roleName, (void)value, (void)mode, (void)nodeName;
}

void SMovieCameraRole::StopFocus() {}
