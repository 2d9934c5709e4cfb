#include "config/cfg_startup.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "pak/ini_file.h"
#include "config/activity_tables.h"
#include "config/item_compound_tables.h"
#include "config/item_improve_tables.h"
#include "config/item_lottery_tables.h"
#include "config/item_settings.h"
#include "config/item_shop_tables.h"
#include "config/item_starsoul_tables.h"
#include "config/item_templates.h"
#include "config/league_tables.h"
#include "config/login_scene_table.h"
#include "config/map_tables.h"
#include "config/motion_table.h"
#include "config/npc_tables.h"
#include "config/pet_tables.h"
#include "config/player_feature_tables.h"
#include "config/player_tables.h"
#include "config/power_tables.h"
#include "config/quiz_race_tables.h"
#include "config/rank_tables.h"
#include "config/skill_tables.h"
#include "config/status_table.h"
#include "config/task_tables.h"
#include "config/res_bundle.h"
#include "config/string_tables.h"
#include "config/style_tables.h"
#include "config/text_filter.h"
#include "pak/pak_manager.h"
#include "pak/pakfile.h"

namespace {

SLogicVersion g_version;
SLogicCfgStartupHooks g_hooks;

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

// A family whose numbers have a table when `rule` finds the file; with
// `stopAtGap` the first number without one ends it.
SCfgStartupEntry Family(const char* name, int32_t stage, ECfgFamilyRule rule, bool stopAtGap, const char* pathForm,
                        int32_t first, int32_t last, int32_t bundleSlot,
                        ILogicCfgCreator* (*element)(int32_t, const char*))
{
    SCfgStartupEntry e;
    e.name = name;
    e.stage = stage;
    e.family = true;
    e.rule = rule;
    e.stopAtGap = stopAtGap;
    e.pathForm = pathForm;
    e.first = first;
    e.last = last;
    e.bundleSlot = bundleSlot;
    e.element = element;
    return e;
}

// The same from a family's description.
SCfgStartupEntry Family(const SCfgFamilyDesc& d, ILogicCfgCreator* (*element)(int32_t, const char*))
{
    return Family(d.nameFormat, d.stage, d.rule, d.stopAtGap, d.pathFormat, d.first, d.last, d.bundleSlot, element);
}

// Element n - first of an array of declarations, its path set.
template <auto& Array, int32_t First>
ILogicCfgCreator* ElementOf(int32_t n, const char* path)
{
    const int64_t i = int64_t{n} - First;
    if (i < 0 || i >= static_cast<int64_t>(std::size(Array)))
        return nullptr;
    Array[i].SetPath(path);
    return &Array[i];
}

// A family whose every number is registered, file or not.
SCfgStartupEntry AlwaysFamily(const char* name, int32_t stage, const char* pathForm, int32_t first, int32_t last,
                              ILogicCfgCreator* (*element)(int32_t, const char*))
{
    SCfgStartupEntry e = Family(name, stage, ECfgFamilyRule::kOpens, false, pathForm, first, last, -1, element);
    e.always = true;
    return e;
}

SCfgStartupEntry PlayerLvFamily()
{
    SCfgStartupEntry e = AlwaysFamily(kPlayerLvNameForm, 1, kPlayerLvPathForm, 0, kPlayerLvProfCount - 1,
                                      ElementOf<gPlayerLvCreators, 0>);
    e.withSubNumber = true;
    return e;
}

// The registration order. Tables of the world objects, skills, items and
// NPCs are added at their places by the modules that declare them.
const SCfgStartupEntry kStartupList[] = {
    // General, task and activity tables.
    Table(kStringResName, 0, &gStringResCreator),
    Table(kScriptResName, 0, &gToolTxtCreator),
    Table(kRepresentStyleName, 0, &gRepresentStyleCreator),
    Table(kMultiValName, 0, &gMultivalCfgCreator),
    Table("ChatFace", 0, &gChatImageSetCreator),
    Table(kTextFilterName, 0, &gTextFilterCreator),
    Table(kMovieName, 0, &gMovieCreator),
    Table(kTooltipName, 0, &gTooltipTemplateCreator),
    Table(kTooltipDescName, 0, &gTooltipDescCreator),
    Table(kTaskCfgName, 0, &gTaskCfgSetCreator),
    Table("lvgift", 0, &gLGiftCreator),
    Table("vipcfg", 0, &gVIPCfgCreator),
    Table("app", 0, &gAppCreator),
    Table("VCard", 0, &gVCardCfgCreator),
    Table(kGBossName, 0, &gGBossCfgCreator),
    Table(kTaskSeriesName, 0, &gTaskSeriesCfgCreator),
    Table(kAudioCfgName, 0, &gAudioCfgCreator),
    Table("lifeskillsource", 0, &gLifeResSetCreator),
    Table("houselv", 0, &gPlayerHouseLvCreator),
    Table(kTaskRandRangeName, 1, &gTaskRandRangeCfgCreator),
    Table(kCircleTaskName, 1, &gCircleTaskCfgCreator),
    Table("pointrank", 1, &gScoreTypeSetCreator),
    Table("constellation", 1, &gConstellationSetCreator),
    Table("constellbuff", 1, &gConstellBuffSetCreator),
    Table("constellstar", 1, &gConstellStarSetCreator),
    Table("constellcfg", 1, &gConstellCfgCreator),
    Table(kScheduleTasksName, 1, &gScheduleTaskCfgCreator),
    Table(kScheduleTasksRwdName, 1, &gScheduleTaskRwdCreator),
    Table("firstgift", 1, &gFirstGiftCfgCreator),
    Table("instanlist", 1, &gInstanListCfgCreator),
    Table(kRandomTaskName, 1, &gRandomTaskCfgCreator),
    Table("upgradecommend", 1, &gUpgradeCommendCfgCreator),
    Table("answerquestion", 1, &gAnswerQuestCfgCreator),
    Table("AnswerCommonCfg", 1, &gAnswerCommonCfgCreator),
    Table("questionreward", 1, &gQuestionRewardCfgCreator),
    Table("starsoul", 1, &gStarSoulCfgCreator),
    Table(kStarSoulQueryName, 1, &gStarSoulQueryCfgCreator),
    Table(kStarSoulAttrName, 1, &gStarSoulAttrMapCfgCreator),
    Table("SvrOpenTask", 1, &gSvrOpenTaskCfgCreator),
    Table("FestivalTask", 1, &gFestivalTaskCfgCreator),
    Table("BattleRaceCfg", 1, &gBattleRaceCfgCreator),
    Family(kRechargeRankFamily, ElementOf<gRechargeRankCreators, 1>),
    // Player tables.
    Table(kPlayerCfgName, 0, &gPlayerCfgCreator),
    Table(kPlayerFaceName, 0, &gPlayerFaceSetCreator),
    Table(kFatigueCfgName, 0, &gFatigueSetCreator),
    Table("MarrageCfg", 0, &gMarriageCfgCreator),
    Table(kPlayerAchieveName, 0, &gPlayerAchieveCreator),
    Table(kPlayerTitleName, 0, &gPlayerTitleSetCreator),
    Table(kPlayerLvGuideName, 0, &gPlayerLvGuideCreator),
    Table(kTitleColorGroupName, 0, &gTitleColorGroupSetCreator),
    Table(kAchieveColorGroupName, 0, &gAchieveColorGroupSetCreator),
    Table(kTaskValDescName, 0, &gTaskValCreator),
    Table("CoolDownCfg", 1, &gCoolDownCreator),
    Table("FuncSwitch", 1, &gFuncSwitchCfgCreator),
    Table(kPriceFixName, 1, &gPriceFixCfgCreator),
    Table(kItemCostRewardName, 1, &gItemCostRewardCfgCreator),
    Family(kNameGenNameForm, 0, ECfgFamilyRule::kOpens, true, kNameGenPathForm, 1, kNameGenCount, -1,
           ElementOf<gNameGenCreators, 1>),
    // Map tables.
    Table(kMapTemplateName, 0, &gMapTemplateSetCreator),
    Table(kLoginScenceName, 0, &gLoginScenceCfgCreator),
    Table(kInstanceChoiceName, 0, &gInstanceChoiceCreator),
    Table(kInstanceCleanName, 0, &gInstanceCleanCreator),
    Family(kMapSpawnFamily, ElementOf<gMapSpawnCfgCreators, 1>),
    Family(kMapAreaFamily, ElementOf<gMapAreaCfgCreators, 1>),
    Family(kMapReviveFamily, ElementOf<gMapReviveCfgCreators, 1>),
    Family(kMapTrapFamily, ElementOf<gMapTrapCfgCreators, 1>),
    Family(kInstRwdFamily, ElementOf<gInstRwdCreators, 1>),
    Table(kMapPathSetName, 0, &gMapPathSetCreator),
    Table(kRankListName, 0, &gRankListSetCreator),
    Table("Rankwrd", 0, &gRankWrdSetCreator),
    PlayerLvFamily(),
    // Skill, status and talent tables; the missile templates load in the
    // first pass, after the motion table whose move lines they name.
    Table(kSkillTemplateName, 0, &gSkillTemplateSetCreator),
    Table(kMainSkillName, 0, &gMainSeriesRelationSetCreator),
    Table(kProfSeriesSkillName, 0, &gProfMainSeriesRelationSetCreator),
    Table(kSkillLevelName, 0, &gSkillLvInfoSetCreator),
    Table(kNpcStatusName, 0, &gStatusTemplateSetCreator),
    Table(kSkillEnhanceName, 0, &gSkillEnhanceSetCreator),
    Table(kTalentName, 0, &gTalentCfgCreator),
    Table(kTalentGroupName, 0, &gTalentGroupSetCreator),
    Table(kSkillRtCfgName, 0, &gSkillLvRtCfgCreator),
    Table(kSkillEffectGroupName, 0, &gSkillEfGrpCfgCreator),
    // Item tables: the 44 template tables in the second pass, the rest in
    // the first. A family whose first number has no file ends there.
    Table("itemhorse", 0, &gItemTemplateCreators[0]),
    Table("itemarmorup", 0, &gItemTemplateCreators[1]),
    Table("itemarmordown", 0, &gItemTemplateCreators[2]),
    Table("itemhelm", 0, &gItemTemplateCreators[3]),
    Table("itemboot", 0, &gItemTemplateCreators[4]),
    Table("itemshoulder", 0, &gItemTemplateCreators[5]),
    Table("itemmantle", 0, &gItemTemplateCreators[6]),
    Table("itemearring", 0, &gItemTemplateCreators[7]),
    Table("itemring", 0, &gItemTemplateCreators[8]),
    Table("itemcuff", 0, &gItemTemplateCreators[9]),
    Table("itempendant", 0, &gItemTemplateCreators[10]),
    Table("itemmedicine", 0, &gItemTemplateCreators[11]),
    Table("itemquest", 0, &gItemTemplateCreators[12]),
    Table("itemmaterial", 0, &gItemTemplateCreators[13]),
    Table("itemtarget", 0, &gItemTemplateCreators[14]),
    Table("itemchest", 0, &gItemTemplateCreators[15]),
    Table("itemtail", 0, &gItemTemplateCreators[16]),
    Table("itemhair", 0, &gItemTemplateCreators[17]),
    Table("itemface", 0, &gItemTemplateCreators[18]),
    Table("itemnamebound", 0, &gItemTemplateCreators[19]),
    Table("itematker", 0, &gItemTemplateCreators[20]),
    Table("itemlifer", 0, &gItemTemplateCreators[21]),
    Table("itemdefender", 0, &gItemTemplateCreators[22]),
    Table("itemmagicer", 0, &gItemTemplateCreators[23]),
    Table("itemexploder", 0, &gItemTemplateCreators[24]),
    Table("itemexploddfder", 0, &gItemTemplateCreators[25]),
    Table("itemrecover", 0, &gItemTemplateCreators[26]),
    Table("itemprotector", 0, &gItemTemplateCreators[27]),
    Table("itemspeeder", 0, &gItemTemplateCreators[28]),
    Table("itemstone", 0, &gItemTemplateCreators[29]),
    Table("ridesit", 0, &gItemTemplateCreators[30]),
    Table("ridedrop", 0, &gItemTemplateCreators[31]),
    Table("rand_itemstone", 0, &gItemRandomBatchCreators[0]),
    Table("rand_itematker", 0, &gItemRandomBatchCreators[1]),
    Table("rand_itemlifer", 0, &gItemRandomBatchCreators[2]),
    Table("rand_itemdefender", 0, &gItemRandomBatchCreators[3]),
    Table("rand_itemmagicer", 0, &gItemRandomBatchCreators[4]),
    Table("rand_itemexploder", 0, &gItemRandomBatchCreators[5]),
    Table("rand_itemexploddfder", 0, &gItemRandomBatchCreators[6]),
    Table("rand_itemrecover", 0, &gItemRandomBatchCreators[7]),
    Table("rand_itemprotector", 0, &gItemRandomBatchCreators[8]),
    Table("rand_itemspeeder", 0, &gItemRandomBatchCreators[9]),
    Table("rand_ride_sit", 0, &gItemRandomBatchCreators[10]),
    Table("rand_ride_drop", 0, &gItemRandomBatchCreators[11]),
    Table("Abrade", 1, &gItemAbradeCfgCreator),
    Table(kObjTemplateName, 1, &gObjTemplateCreator),
    Table("buysellinfo", 1, &gBuySellInfoCreator),
    Family(kBuySellFamily, ElementOf<gBuySellItemSetCreators, 1>),
    Table("ItemCfg", 1, &gItemCfgCreator),
    Table(kArmorsetName, 1, &gArmorsetCfgCreator),
    Table(kArmorMappingName, 1, &gArmorMappingCfgCreator),
    Table(kItemInlayName, 1, &gItemInlayArrangeCreator),
    Table(kInlayEffectName, 1, &gItemInlayEffectArrangeCreator),
    Table(kItemCompoundRuleName, 1, &gItemCompoundRuleCreator),
    Table(kCompoundShopInfoName, 1, &gCompoundShopInfoCreator),
    Family(kCompoundShopFamily, ElementOf<gCompoundShopCfgCreators, 1>),
    Table(kCompoundFlagName, 1, &gItemCompoundFlagCfgCreator),
    Table(kEnhanceBaseName, 1, &gItemUpgradeCostBaseCfgCreator),
    Table(kEnhanceWeightName, 1, &gItemUpgradeLvWeightCfgCreator),
    Family(kCompoundRandomFamily, ElementOf<gCompoundItemRandomCreators, 1>),
    Family(kInlayEffectListFamily, ElementOf<gItemInlayEffectCfgCreators, 1>),
    Family(kTaskRewardItemFamily, ElementOf<gTaskRwdItemSetCreators, 1>),
    Table(kEnhanceRuleName, 1, &gItemUpgradeRuleCfgCreator),
    Table("sign_in_rule", 1, &gSignupRuleSetCreator),
    Table("TreasureCfg", 1, &gTreasureCfgCreator),
    Table("TreasureAreaCfg", 1, &gTreasureAreaCfgCreator),
    Table(kLotteryAreaName, 1, &gLotteryAreaCfgCreator),
    Table(kLotteryName, 1, &gLotteryCfgCreator),
    Table(kSmeltGoldName, 1, &gSmeltGoldCfgCreator),
    Table("MembershipCard", 1, &gMembershipCardCfgCreator),
    Table("WelfareHouseReceiveItemCfg", 1, &gWHReceiveItemCfgCreator),
    Table("WelfareHouseItemBaseRandCfg", 1, &gWHItemBaseRandCfgCreator),
    Table("WelfareHouseItemAmendRandCfg", 1, &gWHItemAmendRandCfgCreator),
    Table("WelfareHouseDiamondBaseRandCfg", 1, &gWHDiamondRandCfgCreator),
    Table("WelfareHouseCfg", 1, &gWHCommonCfgCreator),
    Table(kEquipAttrDescName, 1, &gEquipAttrDescCfgCreator),
    Table("AttrGroupCfg", 1, &gAttrGroupCfgCreator),
    Table(kSuitUpgradeName, 1, &gSuitUpgradeCfgCreator),
    Table("ActRankList", 1, &gActRankListCreator),
    // League tables.
    Table("LeagueBuild", 1, &gLeagueBuildSetCreator),
    Table("LeagueTask", 1, &gLeagueTaskSetCreator),
    Table("LeagueCfg", 1, &gLeagueCfgCreator),
    Table("LeagueBuildUpgrade", 1, &gLeagueBuildUpgradeSetCreator),
    Table("LeagueShopSell", 1, &gLeagueShopSellSetCreator),
    Table("LeagueWarAward", 1, &gLeagueWarAwardCfgCreator),
    AlwaysFamily(kEnhanceProfFamily.nameFormat, kEnhanceProfFamily.stage, kEnhanceProfFamily.pathFormat,
                 kEnhanceProfFamily.first, kEnhanceProfFamily.last, ElementOf<gItemUpgradeMainCreators, 0>),
    // World object tables: the templates load in the second pass; "Anicfgs"
    // and "NpcFigure" load before "NpcRes", which reads them.
    Table(kNpcTemplateName, 0, &gNpcTemplateSetCreator),
    Table(kNpcPKRelationName, 1, &gNpcPKRelationCreator),
    Table(kNpcCfgName, 1, &gNpcCfgCreator),
    Table(kNpcAniCfgName, 1, &gNpcAniCfgCreator),
    Table(kNpcFigureName, 1, &gNpcFigureSetCreator),
    Table(kNpcResName, 1, &gNpcResSetCreator),
    // Pet and mount tables, around the motion and missile tables.
    Table(kCreatureName, 1, &gCreatureTemplateSetCreator),
    Table(kCreatureCfgName, 1, &gCreatureCfgCreator),
    Table(kCreatureLvName, 1, &gCreatureLevelUpAttrCreator),
    Table(kRideName, 1, &gRideCfgCreator),
    Table(kRideFeedName, 1, &gRideFeedCfgCreator),
    Table(kNpcMotionName, 1, &gNpcMotionSetCreator),
    Table(kMissleTemplateName, 1, &gMissleTemplateSetCreator),
    Table(kRideSkillName, 1, &gRideSkillCfgCreator),
    Table(kRideSkillGroupName, 1, &gRideSkillGrpCfgCreator),
    Table(kRideCommonCfgName, 1, &gRideCfgCommonCreator),
    Table(kCrtSkillEffectName, 1, &gCrtSkillEffectCfgCreator),
    Table(kCrtDamageName, 1, &gCrtSkillDamageCfgCreator),
    Table(kCrtAwardName, 1, &gCrtAwardCfgCreator),
    Table(kCrtFightAwardName, 1, &gCrtFightAwardCfgCreator),
    Table(kCrtFightCostName, 1, &gCrtFightCostCfgCreator),
    // Power tables.
    Table(kPowerCommonCfgName, 1, &gPowerCommonCfgCreator),
    Table(kPowerTemplateCfgName, 1, &gPowerTemplateCfgCreator),
    Table(kPowerNpcCfgName, 1, &gPowerNpcCfgCreator),
    Table(kPowerModelCfgName, 1, &gPowerModelCfgCreator),
    Table(kPowerShopCfgName, 1, &gPowerShopCfgCreator),
    Table(kPowerGroupCfgName, 1, &gPowerGroupCfgCreator),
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
    SCfgFamilyDesc desc{};
    desc.rule = e.rule;
    desc.bundleSlot = e.bundleSlot;
    for (int32_t n = e.first; n <= e.last; ++n) {
        char path[160];
        char name[64];
        FormatNumbered(path, sizeof path, e.pathForm, n, e.withSubNumber);
        FormatNumbered(name, sizeof name, e.name, n, e.withSubNumber);
        if (!e.always && !SCfgFamilyHasFile(desc, path)) {
            if (e.stopAtGap)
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
