/*
 * Records what a movie's load script would load, without building any scene. Each Create call that
 * names a map, NPC template, effect or sound appends an SPreloadRecord holding that name and a
 * kind. The other script methods ignore their arguments. An NPC template is resolved to a model
 * name in two steps: its template row gives a figure id, and that figure row gives the model name.
 * Clear empties the list, and SGetMoviePreloadMgr returns the single instance.
 */
#include "movie/movie_preload_mgr.h"

#include <cstring>

#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/npc_tables.h"
#include "config/tab_config.h"

void SMoviePreloadMgr::Clear()
{
    Records.clear();
    Records.reserve(kReserved);
}

void SMoviePreloadMgr::Record(const char* name, int32_t kind)
{
    SPreloadRecord record;
    if (name != nullptr) {
        // The copy is capped at kPreloadNameSize - 1 bytes, so the terminator written below always
        // fits inside ResName.
        const size_t length = strnlen(name, kPreloadNameSize - 1);
        std::memcpy(record.ResName, name, length);
        record.ResName[length] = '\0';
    }
    record.ResKind = kind;
    Records.push_back(record);
}

bool SMoviePreloadMgr::ModelOfTemplate(int64_t templateId, std::string* model)
{
    const SCfgTableRow npc = SGetNpcTemplateRow(templateId);
    if (!npc)
        return false;
    // A column that is missing or not an integer reads -1: no figure row.
    const int32_t figureId = npc.GetInt(kNpcTaRes);
    // Only 0 is rejected here; any other id, including -1, goes on to the figure lookup.
    if (figureId == 0)
        return false;
    const SCfgTableRow figure = SGetNpcFigureRow(figureId);
    if (!figure)
        return false;
    if (model != nullptr)
        *model = figure.GetStr(kNpcFigureRes);
    return true;
}

void SMoviePreloadMgr::CreateScene(uint32_t mapId)
{
    ILogicCfg* maps = SGetFixedCfg(SCfgSlotOf(kMapTemplateName));
    // Map ids are 1-based, while table rows start at 0. For example, mapId 1 reads row 0, and 0 or
    // an id past the row count records nothing.
    if (mapId < 1 || static_cast<int64_t>(mapId) > SCfgGetRowCount(maps))
        return;
    Record(SCfgGetStr(kMapTplResName, maps, static_cast<int32_t>(mapId - 1)), kKindScene);
}

uint32_t SMoviePreloadMgr::CreateNormalNpcRole(const char* roleName, uint32_t templateId)
{
    (void)roleName;
    std::string model;
    // An unknown template records nothing and answers 0; every other creator here answers 1.
    if (!ModelOfTemplate(templateId, &model))
        return 0;
    Record(model.c_str(), kKindModel);
    return 1;
}

uint32_t SMoviePreloadMgr::CreateEffectRole(const char* roleName, const char* effectName)
{
    (void)roleName;
    // A null effect name still appends a record, with an empty name.
    Record(effectName != nullptr ? effectName : "", kKindEffect);
    return 1;
}

uint32_t SMoviePreloadMgr::CreateAudioRole(const char* roleName, const char* audioName)
{
    (void)roleName;
    Record(audioName != nullptr ? audioName : "", kKindSound);
    return 1;
}

SMoviePreloadMgr& SGetMoviePreloadMgr()
{
    static SMoviePreloadMgr recorder;
    return recorder;
}
