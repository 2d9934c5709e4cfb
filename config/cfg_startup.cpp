#include "config/cfg_startup.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "pak/ini_file.h"
#include "config/player_tables.h"
#include "config/res_bundle.h"
#include "config/string_tables.h"
#include "config/style_tables.h"
#include "config/text_filter.h"
#include "pak/pak_manager.h"
#include "pak/pakfile.h"

namespace {

SLogicVersion g_version;
SLogicCfgStartupHooks g_hooks;

using R = ECfgFamilyRule;

// A single table; a null declaration marks a table that a later module
// declares.
constexpr SCfgStartupEntry Table(const char* name, int32_t stage, ILogicCfgCreator* creator = nullptr)
{
    SCfgStartupEntry e;
    e.name = name;
    e.stage = stage;
    e.creator = creator;
    return e;
}

constexpr SCfgStartupEntry Family(const char* name, int32_t stage, R rule, const char* pathForm, int32_t first,
                                  int32_t last, int32_t bundleSlot = -1,
                                  ILogicCfgCreator* (*element)(int32_t, const char*) = nullptr)
{
    SCfgStartupEntry e;
    e.name = name;
    e.stage = stage;
    e.rule = rule;
    e.pathForm = pathForm;
    e.first = first;
    e.last = last;
    e.bundleSlot = bundleSlot;
    e.element = element;
    return e;
}

ILogicCfgCreator* NameGenElement(int32_t n, const char* path)
{
    gNameGenCreators[n - 1].SetPath(path);
    return &gNameGenCreators[n - 1];
}

ILogicCfgCreator* PlayerLvElement(int32_t n, const char* path)
{
    gPlayerLvCreators[n].SetPath(path);
    return &gPlayerLvCreators[n];
}

constexpr SCfgStartupEntry PlayerLvFamily()
{
    SCfgStartupEntry e = Family(kPlayerLvNameForm, 1, R::Always, kPlayerLvPathForm, 0, kPlayerLvProfCount - 1, -1,
                                PlayerLvElement);
    e.withSubNumber = true;
    return e;
}

// Names and files of the map families.
constexpr const char* kMapSpawnForm = "./settings/map/spawn/%d.txt";
constexpr const char* kMapAreaForm = "./settings/map/area/%d.txt";
constexpr const char* kMapReviveForm = "./settings/map/revive/%d.txt";
constexpr const char* kMapTrapForm = "./settings/map/trap/%d.txt";
constexpr int32_t kMapFamilySize = 512;

// The registration order. Tables of the world objects, skills, items and
// NPCs, and the login scene's table, are added at their places by the
// modules that declare them.
const SCfgStartupEntry kStartupList[] = {
    // General, task and activity tables.
    Table(kStringResName, 0, &gStringResCreator),
    Table(kScriptResName, 0, &gToolTxtCreator),
    Table(kRepresentStyleName, 0, &gRepresentStyleCreator),
    Table(kMultiValName, 0, &gMultivalCfgCreator),
    Table("ChatFace", 0),
    Table(kTextFilterName, 0, &gTextFilterCreator),
    Table(kMovieName, 0, &gMovieCreator),
    Table(kTooltipName, 0, &gTooltipTemplateCreator),
    Table(kTooltipDescName, 0, &gTooltipDescCreator),
    Table("task", 0),
    Table("lvgift", 0),
    Table("vipcfg", 0),
    Table("app", 0),
    Table("VCard", 0),
    Table("GBoss", 0),
    Table("TaskSeries", 0),
    Table(kAudioCfgName, 0, &gAudioCfgCreator),
    Table("lifeskillsource", 0),
    Table("houselv", 0),
    Table("taskrandrange", 1),
    Table("circletaskseries", 1),
    Table("pointrank", 1),
    Table("constellation", 1),
    Table("constellbuff", 1),
    Table("constellstar", 1),
    Table("constellcfg", 1),
    Table("scheduletasks", 1),
    Table("scheduletasksrwd", 1),
    Table("firstgift", 1),
    Table("instanlist", 1),
    Table("randomtask", 1),
    Table("upgradecommend", 1),
    Table("answerquestion", 1),
    Table("AnswerCommonCfg", 1),
    Table("questionreward", 1),
    Table("starsoul", 1),
    Table("SvrOpenTask", 1),
    Table("FestivalTask", 1),
    Table("BattleRaceCfg", 1),
    Family("RechargeRank%d", 1, R::WhenOpens, "./settings/task/rechargerank/%d.txt", 1, 8),
    // Player tables.
    Table(kPlayerCfgName, 0, &gPlayerCfgCreator),
    Table(kPlayerFaceName, 0, &gPlayerFaceSetCreator),
    Table(kFatigueCfgName, 0, &gFatigueSetCreator),
    Table("MarrageCfg", 0),
    Table(kPlayerAchieveName, 0, &gPlayerAchieveCreator),
    Table(kPlayerTitleName, 0, &gPlayerTitleSetCreator),
    Table(kPlayerLvGuideName, 0, &gPlayerLvGuideCreator),
    Table(kTitleColorGroupName, 0, &gTitleColorGroupSetCreator),
    Table(kAchieveColorGroupName, 0, &gAchieveColorGroupSetCreator),
    Table("taskvaldesc", 0),
    Table("CoolDownCfg", 1),
    Table("FuncSwitch", 1),
    Family(kNameGenNameForm, 0, R::UntilNotOpens, kNameGenPathForm, 1, kNameGenCount, -1, NameGenElement),
    // Map tables.
    Table("MapTemplate", 0),
    Table("InstanceChoice", 0),
    Table("InstanceClean", 0),
    Family("MSpawn_%d", 0, R::InBundle, kMapSpawnForm, 1, kMapFamilySize, kBundleSpawn),
    Family("MArea_%d", 0, R::PakExists, kMapAreaForm, 1, kMapFamilySize),
    Family("MReve_%d", 0, R::InBundle, kMapReviveForm, 1, kMapFamilySize, kBundleRevive),
    Family("MTrap_%d", 0, R::InBundle, kMapTrapForm, 1, kMapFamilySize, kBundleTrap),
    Family("instrwd%d", 0, R::UntilNotOpens, "./settings/map/instrwd/r%d.txt", 1, 64),
    Table("PathSet", 0),
    Table("RankList", 0),
    Table("Rankwrd", 0),
    PlayerLvFamily(),
    // Among the item tables.
    Family("taskrewarditem%d", 1, R::WhenOpens, "./settings/task/taskrewarditem%d.txt", 1, 10),
    Table("sign_in_rule", 1),
    Table("ActRankList", 1),
    // League tables.
    Table("LeagueBuild", 1),
    Table("LeagueTask", 1),
    Table("LeagueCfg", 1),
    Table("LeagueBuildUpgrade", 1),
    Table("LeagueShopSell", 1),
    Table("LeagueWarAward", 1),
};

// Formats a family's name or path for number n (and 0 for the forms that
// take a second number).
void FormatNumbered(char* out, size_t size, const char* form, int32_t n, bool withSub)
{
    if (withSub)
        std::snprintf(out, size, form, n, 0);
    else
        std::snprintf(out, size, form, n);
}

bool RegisterFamily(ILogicCfgMgr* mgr, const SCfgStartupEntry& e)
{
    for (int32_t n = e.first; n <= e.last; ++n) {
        char path[160];
        char name[64];
        FormatNumbered(path, sizeof path, e.pathForm, n, e.withSubNumber);
        FormatNumbered(name, sizeof name, e.name, n, e.withSubNumber);
        bool present = true;
        switch (e.rule) {
        case R::WhenOpens:
        case R::UntilNotOpens:
            present = SCfgFileOpens(path);
            break;
        case R::InBundle:
        case R::InBundleUntilMissing:
            present = SCfgFileExists(path, e.bundleSlot);
            break;
        case R::PakExists: {
            SPakfileMgr* pak = SGetPakfileMgr();
            present = pak != nullptr && pak->Exists(path) != 0;
            break;
        }
        case R::Always:
        case R::Single:
            break;
        }
        if (!present) {
            if (e.rule == R::UntilNotOpens || e.rule == R::InBundleUntilMissing)
                break;
            continue;
        }
        ILogicCfgCreator* creator = e.element(n, path);
        if (creator == nullptr || !mgr->Register(name, creator, e.stage))
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- version

const SLogicVersion& SGetLogicVersion() { return g_version; }

void SReadLogicVersion(const char* path)
{
    g_version = SLogicVersion{};
    SIniFile ini;
    if (!ini.Load(path))
        return;
    ini.GetInt("Version", "MajorVersion", &g_version.major, 0);
    ini.GetInt("Version", "MinorVersion", &g_version.minor, 0);
    ini.GetInt("Version", "RevisionVersion", &g_version.revision, 0);
    ini.GetInt("Version", "BuildVersion", &g_version.build, 0);
}

// ---------------------------------------------------------------- the list

std::span<const SCfgStartupEntry> SCfgStartupList() { return kStartupList; }

const SCfgStartupEntry* SFindCfgStartupEntry(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const SCfgStartupEntry& e : kStartupList)
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}

bool SIsCfgPending(const char* name)
{
    const SCfgStartupEntry* e = SFindCfgStartupEntry(name);
    return e != nullptr && e->IsPending();
}

bool SCfgFileExists(const char* path, int32_t bundleSlot)
{
    SPakfileMgr* pak = SGetPakfileMgr();
    if (pak != nullptr && pak->IsLocal())
        return pak->Exists(path) != 0;
    return SFindBundledFile(bundleSlot, path) != nullptr;
}

bool SCfgFileOpens(const char* path)
{
    SPakfile file;
    if (!file.Open(path, nullptr, kPakfileRead, 1))
        return false;
    file.Close();
    return true;
}

bool SRegisterCfgEntry(ILogicCfgMgr* mgr, const SCfgStartupEntry& entry)
{
    if (mgr == nullptr)
        return false;
    if (entry.IsPending())
        return true;
    if (entry.IsFamily())
        return RegisterFamily(mgr, entry);
    return mgr->Register(entry.name, entry.creator, entry.stage);
}

bool SRegisterCfgList(ILogicCfgMgr* mgr, std::span<const SCfgStartupEntry> list)
{
    for (const SCfgStartupEntry& e : list)
        if (!SRegisterCfgEntry(mgr, e))
            return false;
    return true;
}

// ---------------------------------------------------------------- start-up

void SSetLogicCfgStartupHooks(const SLogicCfgStartupHooks& hooks) { g_hooks = hooks; }

bool SInitLogicCfg() { return SInitLogicCfgWith(kStartupList); }

bool SInitLogicCfgWith(std::span<const SCfgStartupEntry> list)
{
    SReadLogicVersion("./version.ini");
    if (g_hooks.initCastActionIds != nullptr)
        g_hooks.initCastActionIds();
    if (gLogicCfgMgr != nullptr)
        return false;
    gLogicCfgMgr = SCreateLogicCfgMgr();
    if (gLogicCfgMgr == nullptr)
        return false;
    if (!SLoadFileBundles())
        return false;
    if (!SRegisterCfgList(gLogicCfgMgr, list))
        return false;
    return gLogicCfgMgr->LoadAll();
}

void SReleaseLogicCfg()
{
    SFreeAllFileBundles();
    if (gLogicCfgMgr != nullptr) {
        gLogicCfgMgr->ReleaseAll();
        gLogicCfgMgr->Release();
        gLogicCfgMgr = nullptr;
    }
}
