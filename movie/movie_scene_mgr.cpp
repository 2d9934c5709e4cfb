/*
 * Provides the lookup for the movie module, whose lifecycle methods succeed at nothing: Init and
 * LoadScript return false. SGetMovieSceneMgr returns an installed test manager first. Otherwise it
 * asks the client core's module container, and returns null when there is no core.
 */
#include "movie/movie_scene_mgr.h"

#include "core/client_core.h"
#include "movie/movie_camera_role.h"
#include "movie/movie_role.h"

namespace {

SMovieSceneMgr* g_pTestMgr = nullptr;

}  // namespace

SMovieSceneMgr::SMovieSceneMgr() = default;

SMovieSceneMgr::~SMovieSceneMgr() = default;

bool SMovieSceneMgr::Init() { return false; }
void SMovieSceneMgr::Shutdown() {}
void SMovieSceneMgr::Reset() {}
bool SMovieSceneMgr::LoadScript(const char*, const char**, uint32_t*) { return false; }

SMovieSceneMgr* SGetMovieSceneMgr()
{
    // A test manager takes precedence over the container.
    if (g_pTestMgr != nullptr)
        return g_pTestMgr;
    SClientCore* core = SGetClientCore();
    if (core == nullptr)
        return nullptr;
    // Only the movie module's own factory fills this slot.
    return static_cast<SMovieSceneMgr*>(core->GetModules().GetModule(EClientModule::MovieSceneMgr));
}

// Passing null brings the container lookup back.
void SSetMovieSceneMgrForTest(SMovieSceneMgr* mgr) { g_pTestMgr = mgr; }
