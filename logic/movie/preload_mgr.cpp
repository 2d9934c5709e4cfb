#include "movie/preload_mgr.h"

#include <set>
#include <string>
#include <utility>

#include <lua.hpp>

#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "movie/movie_preload_mgr.h"
#include "movie/movie_scene_mgr.h"
#include "pak/tab_file.h"
#include "script/script_env.h"

namespace {

// The integer of a cell; false for a missing or empty cell.
bool IntCell(const STabFile& tab, int row, int column, int32_t* value)
{
    const char* text = nullptr;
    if (!tab.GetCell(row, column, &text))
        return false;
    *value = ParseDecimalInt(text);
    return true;
}

// Puts MovieMgr back when a load script has run against the recorder,
// whichever way the run ended: the scene manager when there is one, else
// whatever the global held before.
class SMovieMgrRestore {
public:
    explicit SMovieMgrRestore(IScriptEnv* env) : m_env(env)
    {
        lua_State* L = env->GetLuaState();
        if (L == nullptr || !lua_checkstack(L, 1))
            return;
        lua_getglobal(L, "MovieMgr");
        m_saved = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~SMovieMgrRestore()
    {
        SMovieSceneMgr* mgr = SGetMovieSceneMgr();
        const bool published = mgr != nullptr && SPublishLuaGlobal("MovieMgr", mgr, "SMovieSceneMgr");
        lua_State* L = m_env->GetLuaState();
        if (L == nullptr || m_saved == LUA_NOREF)
            return;
        if (!published && lua_checkstack(L, 1)) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, m_saved);
            SStoreLuaGlobal("MovieMgr");
        }
        luaL_unref(L, LUA_REGISTRYINDEX, m_saved);
    }
    SMovieMgrRestore(const SMovieMgrRestore&) = delete;
    SMovieMgrRestore& operator=(const SMovieMgrRestore&) = delete;

private:
    IScriptEnv* m_env;
    int m_saved = LUA_NOREF;
};

} // namespace

std::unique_ptr<IClientLogicModule> SMakePreloadMgr() { return std::make_unique<SPreloadMgr>(); }

SPreloadMgr* SGetPreloadMgr()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr)
        return nullptr;
    // Only this module's factory fills the slot.
    return static_cast<SPreloadMgr*>(core->GetModules().GetModule(EClientModule::PreloadMgr));
}

bool SPreloadMgr::Init()
{
    STabFile tab;
    if (!tab.Load(kTablePath) || tab.GetRowCount() < 2)
        return false;
    for (int row = 3; row <= tab.GetRowCount(); ++row) {
        int32_t mapId = 0;
        IntCell(tab, row, 1, &mapId);
        SPreloadLink* cur = &(PreloadLinks[kLinkMap][mapId] = SPreloadLink{});
        for (int pair = 1; pair <= kPairsPerRow; ++pair) {
            int32_t type = 0;
            IntCell(tab, row, 2 * pair, &type);
            int32_t id = 0;
            if (!IntCell(tab, row, 2 * pair + 1, &id) || id == 0)
                break;
            // Only maps and movies have a table to link into: any other
            // type ends the row as a missing pair would.
            if (type != kLinkMap && type != kLinkMovie)
                break;
            // The entry is reset before the link to it is set, so a pair that
            // names its own row's map links it to itself (the walk's visited
            // set ends such chains).
            SPreloadLink* entry = &(PreloadLinks[type][id] = SPreloadLink{});
            *cur = SPreloadLink{type, id};
            cur = entry;
        }
    }
    return true;
}

void SPreloadMgr::Shutdown()
{
    PreloadLinks[kLinkMap].clear();
    PreloadLinks[kLinkMovie].clear();
}

int32_t SPreloadMgr::PreloadMapRes(int32_t mapId)
{
    IGraphic* g = SGetGraphic();
    if (g == nullptr)
        return 0;
    SMoviePreloadMgr& recorder = SGetMoviePreloadMgr();
    recorder.Clear();
    const auto start = PreloadLinks[kLinkMap].find(mapId);
    if (start == PreloadLinks[kLinkMap].end())
        return 1;

    // Rows may name an entry again further down a chain (a map naming
    // itself, two rows naming each other); every entry is walked once.
    std::set<std::pair<int32_t, int32_t>> visited;
    SPreloadLink link = start->second;
    while (link.LinkId != 0 && link.LinkType != -1) {
        if (link.LinkType != kLinkMap && link.LinkType != kLinkMovie)
            break;
        if (!visited.insert({link.LinkType, link.LinkId}).second)
            break;
        if (link.LinkType == kLinkMap)
            PreloadMap(link.LinkId);
        else
            PreloadMovie(link.LinkId);
        const auto& table = PreloadLinks[link.LinkType];
        const auto next = table.find(link.LinkId);
        if (next == table.end())
            break;
        link = next->second;
    }

    if (!recorder.Records.empty())
        g->PreloadResources(recorder.Records.data(), static_cast<int32_t>(recorder.Records.size()));
    return 1;
}

void SPreloadMgr::PreloadMap(int32_t mapId)
{
    SMoviePreloadMgr& recorder = SGetMoviePreloadMgr();
    if (mapId >= 1)
        recorder.CreateScene(static_cast<uint32_t>(mapId));
    if (mapId < 1 || mapId > kMapCfgCount)
        return;
    ILogicCfg* spawn = SGetMapSpawnTable(mapId);
    if (spawn == nullptr)
        return;
    // The NPCs the movie scene spawns (object type 0), each template once.
    std::set<int32_t> recorded;
    const int32_t rows = SCfgGetRowCount(spawn);
    for (int32_t row = 0; row < rows; ++row) {
        if (SCfgGetInt(1, spawn, row) != 0)
            continue;
        const int32_t templateId = SCfgGetInt(2, spawn, row);
        if (recorded.count(templateId) != 0)
            continue;
        std::string model;
        if (!SMoviePreloadMgr::ModelOfTemplate(templateId, &model))
            continue;
        recorder.Record(model.c_str(), SMoviePreloadMgr::kKindModel);
        recorded.insert(templateId);
    }
}

void SPreloadMgr::PreloadMovie(int32_t movieId)
{
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return;
    SMovieMgrRestore restore(env);
    if (!SPublishLuaGlobal("MovieMgr", &SGetMoviePreloadMgr(), "SMoviePreloadMgr"))
        return;
    const std::string text = "MovieEnv:Load" + std::to_string(movieId) + "()";
    env->DoString(text.c_str());
}
