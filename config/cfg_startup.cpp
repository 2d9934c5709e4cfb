/*
 * Builds the client's configuration start-up. It reads the version numbers, then creates the
 * global manager, loads the start-up bundles, registers every entry of kStartupList in order and
 * asks the manager to load them all. Entries take three shapes, built by the helpers below: single
 * tables with a creator; families of numbered tables that a registrar function registers; and
 * grouped or pending entries that keep a name and place but register nothing. SRegisterCfgEntry
 * picks the shape, checking the registrar first. The version numbers and the start-up hooks are
 * file-scope state, and SInitLogicCfgWith reads both.
 */
#include "config/cfg_startup.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "pak/data_fault.h"
#include "pak/ini_file.h"
#include "sys/last_error.h"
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

// Filled by SReadLogicVersion and handed out by reference from SGetLogicVersion, so a caller
// holding that reference sees the result of the latest read.
SLogicVersion g_version;
// Replaced as a whole by SSetLogicCfgStartupHooks and read only when SInitLogicCfgWith runs, so a
// hook set after start-up has no effect on it.
SLogicCfgStartupHooks g_hooks;

// A single table; a null declaration marks a table that a later module
// declares.
constexpr SCfgStartupEntry Table(const char* name, int32_t stage, ILogicCfgCreator* creator = nullptr)
{
    // Every other field keeps its default: not a family, no registrar, not grouped. With a null
    // creator, IsPending therefore reports the entry as pending and SRegisterCfgEntry skips it.
    SCfgStartupEntry e;
    e.name = name;
    e.stage = stage;
    e.creator = creator;
    return e;
}

// A family whose numbers have a table when `rule` finds the file; with
// `stopAtGap` the first number without one ends it. `registrar` is the
// owning module's registration of it.
SCfgStartupEntry Family(const char* name, int32_t stage, ECfgFamilyRule rule, bool stopAtGap, const char* pathForm,
                        int32_t first, int32_t last, int32_t bundleSlot, bool (*registrar)(ILogicCfgMgr*))
{
    // The creator stays null and `family` is set, so IsPending counts the family as pending unless
    // `registrar` is non-null. With a registrar, SRegisterCfgEntry hands the whole entry to it,
    // and the remaining fields are only read through SCfgStartupList and SFindCfgStartupEntry.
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
    e.registrar = registrar;
    return e;
}

// The same from a family's description.
SCfgStartupEntry Family(const SCfgFamilyDesc& d, bool (*registrar)(ILogicCfgMgr*))
{
    // The description's nameFormat becomes the entry's name, so SFindCfgStartupEntry finds such a
    // family by its name form, not by the name of any one numbered table.
    return Family(d.nameFormat, d.stage, d.rule, d.stopAtGap, d.pathFormat, d.first, d.last, d.bundleSlot, registrar);
}

// A family registered as its description says over an array of
// declarations, element n - first for number n (the map families, which
// no module registers in a function of its own).
template <const SCfgFamilyDesc& Desc, auto& Array>
bool RegisterListedFamily(ILogicCfgMgr* mgr)
{
    // Each instantiation binds one description and one array at compile time and yields a plain
    // function with the registrar signature, which lets a family without a module function of its
    // own still carry a registrar.
    return SRegisterCfgFamily(mgr, Desc, Array);
}

// Desc and Array are reference template parameters, so they must name objects with static storage,
// such as the namespace-scope family descriptions and creator arrays used in the list.
template <const SCfgFamilyDesc& Desc, auto& Array>
SCfgStartupEntry ListedFamily()
{
    return Family(Desc, RegisterListedFamily<Desc, Array>);
}

// A family whose every number is registered, file or not.
SCfgStartupEntry AlwaysFamily(const char* name, int32_t stage, const char* pathForm, int32_t first, int32_t last,
                              bool (*registrar)(ILogicCfgMgr*))
{
    // The rule kOpens, no stop at a gap and bundle slot -1 are fixed here. `always` then marks
    // every number from first to last as having its file.
    SCfgStartupEntry e = Family(name, stage, ECfgFamilyRule::kOpens, false, pathForm, first, last, -1, registrar);
    e.always = true;
    return e;
}

// Numbers run from 0 to kPlayerLvProfCount - 1 at stage 1. withSubNumber appends a second number
// 0, so with a form like "PlayerLv%d%d", number 2 would give "PlayerLv20".
SCfgStartupEntry PlayerLvFamily()
{
    SCfgStartupEntry e =
        AlwaysFamily(kPlayerLvNameForm, 1, kPlayerLvPathForm, 0, kPlayerLvProfCount - 1, SRegisterPlayerLvCfgs);
    e.withSubNumber = true;
    return e;
}

// A table that the registrar of a neighbouring entry registers with its
// group; it stands in the list for its name, place and stage.
constexpr SCfgStartupEntry Grouped(const char* name, int32_t stage, ILogicCfgCreator* creator)
{
    // The creator is kept so the entry still records its declaration. `grouped` makes IsPending
    // false and makes SRegisterCfgEntry return true without calling Register, leaving that to the
    // registrar of the neighbouring entry.
    SCfgStartupEntry e = Table(name, stage, creator);
    e.grouped = true;
    return e;
}

// The first item template table: its entry registers all 44 in their order.
SCfgStartupEntry ItemTemplatesFrom(const char* name, ILogicCfgCreator* creator)
{
    // Because a registrar is set, SRegisterCfgEntry calls SRegisterItemTemplateCfgs and never
    // passes this entry's `creator` to Register itself.
    SCfgStartupEntry e = Table(name, 0, creator);
    e.registrar = SRegisterItemTemplateCfgs;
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
    Family(kRechargeRankFamily, SRegisterRechargeRankCfgs),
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
    Family(kNameGenFamily, SRegisterNameGenCfgs),
    // Map tables.
    Table(kMapTemplateName, 0, &gMapTemplateSetCreator),
    Table(kLoginScenceName, 0, &gLoginScenceCfgCreator),
    Table(kInstanceChoiceName, 0, &gInstanceChoiceCreator),
    Table(kInstanceCleanName, 0, &gInstanceCleanCreator),
    ListedFamily<kMapSpawnFamily, gMapSpawnCfgCreators>(),
    ListedFamily<kMapAreaFamily, gMapAreaCfgCreators>(),
    ListedFamily<kMapReviveFamily, gMapReviveCfgCreators>(),
    ListedFamily<kMapTrapFamily, gMapTrapCfgCreators>(),
    ListedFamily<kInstRwdFamily, gInstRwdCreators>(),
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
    // Item tables: the 44 template tables in the second pass, registered
    // together by the first one's entry; the rest in the first pass. A
    // family whose first number has no file ends there.
    ItemTemplatesFrom("itemhorse", &gItemTemplateCreators[0]),
    Grouped("itemarmorup", 0, &gItemTemplateCreators[1]),
    Grouped("itemarmordown", 0, &gItemTemplateCreators[2]),
    Grouped("itemhelm", 0, &gItemTemplateCreators[3]),
    Grouped("itemboot", 0, &gItemTemplateCreators[4]),
    Grouped("itemshoulder", 0, &gItemTemplateCreators[5]),
    Grouped("itemmantle", 0, &gItemTemplateCreators[6]),
    Grouped("itemearring", 0, &gItemTemplateCreators[7]),
    Grouped("itemring", 0, &gItemTemplateCreators[8]),
    Grouped("itemcuff", 0, &gItemTemplateCreators[9]),
    Grouped("itempendant", 0, &gItemTemplateCreators[10]),
    Grouped("itemmedicine", 0, &gItemTemplateCreators[11]),
    Grouped("itemquest", 0, &gItemTemplateCreators[12]),
    Grouped("itemmaterial", 0, &gItemTemplateCreators[13]),
    Grouped("itemtarget", 0, &gItemTemplateCreators[14]),
    Grouped("itemchest", 0, &gItemTemplateCreators[15]),
    Grouped("itemtail", 0, &gItemTemplateCreators[16]),
    Grouped("itemhair", 0, &gItemTemplateCreators[17]),
    Grouped("itemface", 0, &gItemTemplateCreators[18]),
    Grouped("itemnamebound", 0, &gItemTemplateCreators[19]),
    Grouped("itematker", 0, &gItemTemplateCreators[20]),
    Grouped("itemlifer", 0, &gItemTemplateCreators[21]),
    Grouped("itemdefender", 0, &gItemTemplateCreators[22]),
    Grouped("itemmagicer", 0, &gItemTemplateCreators[23]),
    Grouped("itemexploder", 0, &gItemTemplateCreators[24]),
    Grouped("itemexploddfder", 0, &gItemTemplateCreators[25]),
    Grouped("itemrecover", 0, &gItemTemplateCreators[26]),
    Grouped("itemprotector", 0, &gItemTemplateCreators[27]),
    Grouped("itemspeeder", 0, &gItemTemplateCreators[28]),
    Grouped("itemstone", 0, &gItemTemplateCreators[29]),
    Grouped("ridesit", 0, &gItemTemplateCreators[30]),
    Grouped("ridedrop", 0, &gItemTemplateCreators[31]),
    Grouped("rand_itemstone", 0, &gItemRandomBatchCreators[0]),
    Grouped("rand_itematker", 0, &gItemRandomBatchCreators[1]),
    Grouped("rand_itemlifer", 0, &gItemRandomBatchCreators[2]),
    Grouped("rand_itemdefender", 0, &gItemRandomBatchCreators[3]),
    Grouped("rand_itemmagicer", 0, &gItemRandomBatchCreators[4]),
    Grouped("rand_itemexploder", 0, &gItemRandomBatchCreators[5]),
    Grouped("rand_itemexploddfder", 0, &gItemRandomBatchCreators[6]),
    Grouped("rand_itemrecover", 0, &gItemRandomBatchCreators[7]),
    Grouped("rand_itemprotector", 0, &gItemRandomBatchCreators[8]),
    Grouped("rand_itemspeeder", 0, &gItemRandomBatchCreators[9]),
    Grouped("rand_ride_sit", 0, &gItemRandomBatchCreators[10]),
    Grouped("rand_ride_drop", 0, &gItemRandomBatchCreators[11]),
    Table("Abrade", 1, &gItemAbradeCfgCreator),
    Table(kObjTemplateName, 1, &gObjTemplateCreator),
    Grouped("buysellinfo", 1, &gBuySellInfoCreator),
    Family(kBuySellFamily, SRegisterBuySellCfgs),
    Table("ItemCfg", 1, &gItemCfgCreator),
    Table(kArmorsetName, 1, &gArmorsetCfgCreator),
    Table(kArmorMappingName, 1, &gArmorMappingCfgCreator),
    Table(kItemInlayName, 1, &gItemInlayArrangeCreator),
    Table(kInlayEffectName, 1, &gItemInlayEffectArrangeCreator),
    Table(kItemCompoundRuleName, 1, &gItemCompoundRuleCreator),
    Grouped(kCompoundShopInfoName, 1, &gCompoundShopInfoCreator),
    Family(kCompoundShopFamily, SRegisterCompoundCfgs),
    Table(kCompoundFlagName, 1, &gItemCompoundFlagCfgCreator),
    Table(kEnhanceBaseName, 1, &gItemUpgradeCostBaseCfgCreator),
    Table(kEnhanceWeightName, 1, &gItemUpgradeLvWeightCfgCreator),
    Family(kCompoundRandomFamily, SRegisterCompoundRandomCfgs),
    Family(kInlayEffectListFamily, SRegisterInlayEffectCfgs),
    Family(kTaskRewardItemFamily, SRegisterTaskRewardItemCfgs),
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
                 kEnhanceProfFamily.first, kEnhanceProfFamily.last, SRegisterEnhanceProfCfgs),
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

} // namespace

// ---------------------------------------------------------------- version

const SLogicVersion& SGetLogicVersion() { return g_version; }

namespace {

// A line of the version reader: in the game log, or on standard error
// while there is none.
void NoteVersionLine(const std::string& line)
{
    // The log function is looked up on every call, so lines go to standard error only until a
    // configuration log has been set.
    if (SCfgLogFn log = SGetLogicCfgLog()) {
        log(line.c_str());
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    // The flush makes the line appear at once rather than waiting in the stream's buffer.
    std::fflush(stderr);
}

} // namespace

void SReadLogicVersion(const char* path)
{
    g_version = SLogicVersion{};
    SIniFile ini;
    if (!ini.Load(path)) {
        // No failure, but the login then claims version 0.0.0.0, which a
        // server may refuse: whoever reads the log learns why. A file that
        // is there but cannot be read was reported by the reader.
        if (SIsMissingFileError(plat::GetLastError()))
            NoteVersionLine(std::string(path != nullptr ? path : "(no path)") +
                            " not found: the login sends the client version 0.0.0.0");
        return;
    }
    // Each read is independent and falls back to 0 for its own key, so a file holding only
    // MajorVersion=3 gives 3.0.0.0.
    ini.GetInt("Version", "MajorVersion", &g_version.major, 0);
    ini.GetInt("Version", "MinorVersion", &g_version.minor, 0);
    ini.GetInt("Version", "RevisionVersion", &g_version.revision, 0);
    ini.GetInt("Version", "BuildVersion", &g_version.build, 0);
}

// ---------------------------------------------------------------- the list

std::span<const SCfgStartupEntry> SCfgStartupList() { return kStartupList; }

// A linear scan in list order with strcmp, so the first entry with an equal name wins. A family is
// matched only by its name form, so a numbered name such as one built from "MSpawn_%d" is not
// found unless it has an entry of its own.
const SCfgStartupEntry* SFindCfgStartupEntry(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const SCfgStartupEntry& e : kStartupList)
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}

// False both for a name the list lacks and for a declared one, so false alone does not show
// whether the list contains the name.
bool SIsCfgPending(const char* name)
{
    const SCfgStartupEntry* e = SFindCfgStartupEntry(name);
    return e != nullptr && e->IsPending();
}

// A null manager fails before any field is read. The registrar comes first, so a family or the
// first item template entry goes through its module. Pending and grouped entries then succeed
// without a call. Only a single table with a creator reaches Register, with its name and stage.
bool SRegisterCfgEntry(ILogicCfgMgr* mgr, const SCfgStartupEntry& entry)
{
    if (mgr == nullptr)
        return false;
    if (entry.registrar != nullptr)
        return entry.registrar(mgr);
    if (entry.IsPending() || entry.grouped)
        return true;
    return mgr->Register(entry.name, entry.creator, entry.stage);
}

// Stops at the first failing entry without undoing those already registered; an empty list
// succeeds.
bool SRegisterCfgList(ILogicCfgMgr* mgr, std::span<const SCfgStartupEntry> list)
{
    for (const SCfgStartupEntry& e : list)
        if (!SRegisterCfgEntry(mgr, e))
            return false;
    return true;
}

// ---------------------------------------------------------------- start-up

void SSetLogicCfgStartupHooks(const SLogicCfgStartupHooks& hooks) { g_hooks = hooks; }

// The built-in list; SInitLogicCfgWith takes any other list.
bool SInitLogicCfg() { return SInitLogicCfgWith(kStartupList); }

// The version file and the cast action ids hook run before any table is registered or loaded, and
// before the check for an existing manager.
bool SInitLogicCfgWith(std::span<const SCfgStartupEntry> list)
{
    SReadLogicVersion("./version.ini");
    if (g_hooks.initCastActionIds != nullptr)
        g_hooks.initCastActionIds();
    // An existing manager makes start-up fail without touching it, so SReleaseLogicCfg has to run
    // before start-up can succeed again.
    if (gLogicCfgMgr != nullptr)
        return false;
    gLogicCfgMgr = SCreateLogicCfgMgr();
    if (gLogicCfgMgr == nullptr)
        return false;
    // The bundles are loaded before any entry is registered. On failure the manager just made
    // stays in gLogicCfgMgr.
    if (!SLoadFileBundles())
        return false;
    if (!SRegisterCfgList(gLogicCfgMgr, list))
        return false;
    // LoadAll runs only after every entry has registered, so a refused name ends start-up before
    // this function loads any table.
    return gLogicCfgMgr->LoadAll();
}

// Also works after a start-up that stopped part way. Bundles are freed unconditionally, and the
// manager steps run only when one exists. ReleaseAll precedes Release so the tables go while the
// manager is still held, and clearing the pointer lets a later start-up create a new manager.
void SReleaseLogicCfg()
{
    SFreeAllFileBundles();
    if (gLogicCfgMgr != nullptr) {
        gLogicCfgMgr->ReleaseAll();
        gLogicCfgMgr->Release();
        gLogicCfgMgr = nullptr;
    }
}
