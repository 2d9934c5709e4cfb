/*
 * Runs the director role: a new key frame takes the role defaults plus the camera's current
 * rotation, and applying a key frame of the active director runs its script with the director
 * published as CurMovieRole, so that script can call SwitchCamera.
 */
#include "movie/movie_director.h"

#include "movie/movie_scene_mgr.h"
#include "world/scene/scene_env.h"

SMovieDirector::SMovieDirector(const std::string& name) : SMovieRole(name, kMovieRoleDirector) {}

SMovieDirector::~SMovieDirector() = default;

void SMovieDirector::InitKeyFrame(SMovieKeyFrame* key)
{
    if (key == nullptr)
        return;
    SMovieRole::InitKeyFrame(key);
    // Set after the base defaults, so the camera's current angles take their place.
    SGetCameraParams(&key->Rot[0], &key->Rot[1], &key->Rot[2]);
}

void SMovieDirector::Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next,
                           int32_t distance, int32_t prevKind)
{
    (void)frame, (void)next, (void)distance, (void)prevKind;
    // An inactive director ignores its key frames.
    if (Active != 1 || key == nullptr)
        return;
    SMovieRunRoleScript("CurMovieRole", this, "SMovieDirector", key->Script);
}

void SMovieDirector::SwitchCamera(const char* cameraName)
{
    // A null name reaches the manager as an empty string.
    if (SMovieSceneMgr* mgr = SGetMovieSceneMgr())
        mgr->SwitchCamera(cameraName != nullptr ? cameraName : "");
}
