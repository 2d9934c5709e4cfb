#include "movie/movie_scene_mgr.h"

#include "core/client_core.h"

SMovieSceneMgr* SGetMovieSceneMgr()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr)
        return nullptr;
    // Only the movie module's own factory fills this slot.
    return static_cast<SMovieSceneMgr*>(core->GetModules().GetModule(EClientModule::MovieSceneMgr));
}
