#include "movie/movie_scene_mgr.h"

#include <cstdio>

#include "config/cfg_list.h"
#include "config/res_bundle.h"
#include "config/style_tables.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/frame_scheduler.h"
#include "core/lua_event.h"
#include "movie/movie_camera_role.h"
#include "movie/movie_role.h"
#include "pak/pak_manager.h"
#include "platform/graphics/graphic.h"

namespace {

SMovieSceneMgr* g_pTestMgr = nullptr;

// The resolution the movie scenes are laid out for.
constexpr int32_t kMovieWidth = 1600;
constexpr int32_t kMovieHeight = 900;

constexpr int32_t kProfessionCount = 5;

void MovieTick(void* context) { static_cast<SMovieSceneMgr*>(context)->Tick(); }

ILogicCfg* MovieTable() { return SGetFixedCfg(SCfgSlotOf(kMovieName)); }

// An empty cell of the movie table reads -1; as a flag word or a movie id
// that would mean "everything" or a movie that cannot exist, so it counts
// as no value.
int32_t CellOrZero(int32_t value) { return value > 0 ? value : 0; }

}  // namespace

SMovieSceneMgr::SMovieSceneMgr() = default;

SMovieSceneMgr::~SMovieSceneMgr()
{
    // Roles may reach the manager while they are destroyed (sounds, the
    // current camera); let them see an empty scene rather than a half-gone one.
    CurCamera = nullptr;
    RoleMap roles;
    roles.swap(Roles);
    roles.clear();
    m_graveyard.clear();
    if (g_pTestMgr == this)
        g_pTestMgr = nullptr;
}

// ---------------------------------------------------------------- module

bool SMovieSceneMgr::Init()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    if (!m_tickRegistered) {
        // Callbacks are never removed from the scheduler, so the module
        // registers once even when Init runs again.
        if (core->GetScheduler().Register(SFrameScheduler::kMovieGroup, &MovieTick, this) != 1)
            return false;
        core->GetScheduler().SetMovieTickFunc(&MovieTick);
        m_tickRegistered = true;
    }
    ClearState();
    if (!PublishToLua())
        return false;
    if (IGraphic* graphic = SGetGraphic())
        graphic->SetMovieResolution(kMovieWidth, kMovieHeight);
    LoadMovieScripts();
    return true;
}

void SMovieSceneMgr::Shutdown() { Stop(); }

void SMovieSceneMgr::Reset() { Stop(); }

void SMovieSceneMgr::ClearState()
{
    SceneMapId = 0;
    SceneNpcs.clear();
    TotalFrames = 0;
    ClearPlacement();
    PlayState = 0;
    QueuedMovieId = 0;
    FirstChainMovieId = 0;
    GotoFrame = -1;
    GotoExact = 0;
    LoopCount = 0;
    PlayFlags = 0;
    WaitInput = 0;
    SceneCreated = 0;
    CurFrame = 0;
    InWorld = 0;
    ReturnCamera = 0;
    Chained = 0;
    ChainedMovieId = 0;
    MovieId = 0;
    BackgroundMode = 0;
    CurCamera = nullptr;
}

void SMovieSceneMgr::ClearPlacement()
{
    for (int i = 0; i < 3; ++i) {
        RelativePos[i] = 0;
        RelativeRot[i] = 0;
        Origin[i] = 0;
        OriginRot[i] = 0;
    }
}

bool SMovieSceneMgr::PublishToLua() { return SSetLuaGlobalObject("MovieMgr", this, "SMovieSceneMgr"); }

bool SMovieSceneMgr::LoadScript(const char* path, const char** data, uint32_t* length)
{
    if (path == nullptr || data == nullptr || length == nullptr || !SIsBundleLoaded(kBundleMovie))
        return false;
    const SBundleEntry* entry = SFindBundledFile(kBundleMovie, path);
    if (entry == nullptr)
        return false;
    *data = entry->data;
    *length = entry->size;
    return true;
}

void SMovieSceneMgr::LoadMovieScripts()
{
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return;
    // Packed clients carry the movie scripts in the movie bundle; a client
    // that runs from loose files reads them from disk.
    SPakfileMgr* pak = SGetPakfileMgr();
    const bool useBundle = pak == nullptr || pak->IsLocal() == 0;
    if (useBundle)
        env->SetScriptLoader(this);
    const int32_t rows = SCfgGetRowCount(MovieTable());
    char path[64];
    for (int32_t i = 1; i <= rows; ++i) {
        std::snprintf(path, sizeof path, "./scripts/movie/%d.lua", i);
        env->Dofile(path);
        std::snprintf(path, sizeof path, "./scripts/movie/%dpre.lua", i);
        env->Dofile(path);
    }
    if (useBundle)
        env->SetScriptLoader(nullptr);
}

// ---------------------------------------------------------------- table

int32_t SMovieSceneMgr::GetMovieCfgFlag(int32_t movieId) const
{
    return CellOrZero(SGetMovieCfgFlag(movieId, MovieTable()));
}

int32_t SMovieSceneMgr::GetProfMovie(int32_t movieId, int32_t prof) const
{
    if (prof < 0 || prof >= kProfessionCount)
        return movieId;
    const int32_t variant = CellOrZero(SCfgGetIntById(movieId, MovieTable(), kMovieProfChg0 + prof));
    return variant != 0 ? variant : movieId;
}

int32_t SMovieSceneMgr::IntroMovieOf(int32_t prof)
{
    switch (prof) {
    case 0:
    case 1:
        return 135;
    case 2:
    case 3:
        return 137;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- lookup

SMovieSceneMgr* SGetMovieSceneMgr()
{
    if (g_pTestMgr != nullptr)
        return g_pTestMgr;
    SClientCore* core = SGetClientCore();
    if (core == nullptr)
        return nullptr;
    // Only the movie module's own factory fills this slot.
    return static_cast<SMovieSceneMgr*>(core->GetModules().GetModule(EClientModule::MovieSceneMgr));
}

void SSetMovieSceneMgrForTest(SMovieSceneMgr* mgr) { g_pTestMgr = mgr; }

std::unique_ptr<IClientLogicModule> SMakeMovieSceneMgr() { return std::make_unique<SMovieSceneMgr>(); }
