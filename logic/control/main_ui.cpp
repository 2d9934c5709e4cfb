#include "control/main_ui.h"

#include "core/client_core.h"
#include "movie/movie_scene_mgr.h"
#include "script/script_call.h"

void SShowMainUI()
{
    // A cut-scene holds the screen: the interface comes up with the game
    // world, not over the movie.
    const SMovieSceneMgr* movies = SGetMovieSceneMgr();
    if (movies != nullptr && movies->IsPlaying() != 0)
        return;
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return;
    SScriptCall call(env);
    if (call.BeginPath("MainUI:Show"))
        call.Call();
}
