#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "config/item_compound_tables.h"
#include "config/item_templates.h"
#include "config/logic_cfg.h"
#include "config/map_tables.h"
#include "config/rank_tables.h"
#include "config/tab_config.h"
#include "config/task_tables.h"

// The block of table readers that the logic reads most tables through.
// The client core fills it when it initialises: one reader for each fixed
// table of the list below and for the numbers of the per-index families.
// A fixed table that cannot be found stops the core's initialisation.
// Accessors hand out the version a reader sees; the client never reloads a
// table, so that is the version loaded at start-up.

// The fixed tables in the order they are taken. The tables of the world
// objects, skills, items and NPCs are added at their places by the modules
// that declare them.
inline constexpr const char* kCfgReaderNames[] = {
    "StringRes", "scriptres", "RepresentStyle", "MultiVal", "FatigueCfg", "PlayerCfg", "MapTemplate", "PathSet",
    "NpcCfg", "NpcTemplate", "NpcPKRelation", "SkillTemplate", "MissleTemplate", "MainSkill", "ProfSeriesSkill",
    "SkillLevel", "NpcStatus", "obj", "NpcRes", "PlayerFace", "ChatFace", "TextFilter", "ItemCfg",
    "AnswerCommonCfg", "armorset", "armormapping", "ItemInlay", "InlayEffect", "ItemCompund", "LoginScence",
    "NpcFigure", "InstanceChoice", "TooltipCfg", "TooltipDescCfg", "MotionCfg", "task", "TaskSeries", "Anicfgs",
    "Abrade", "AudioCfg", "RankList", "CompoundFlag", "SkillEnhance", "enhance_base", "enhance_weight", "houselv",
    "MarrageCfg", "achievement", "PlayerTitle", "LeagueBuild", "LeagueTask", "Talent", "TalentGroup", "SkillRtCfg",
    "creature", "CreatureCfg", "lifeskillsource", "creaturelv", "ride", "ridefeed", "enhance_rule", "taskrandrange",
    "sign_in_rule", "circletaskseries", "PlayerLvGuide", "pointrank", "constellation", "constellbuff",
    "constellstar", "LeagueCfg", "PlayerTitleColorGroup", "PlayerAchieveColorGroup", "scheduletasks",
    "scheduletasksrwd", "LeagueBuildUpgrade", "taskvaldesc", "LeagueShopSell", "lvgift", "app", "vipcfg",
    "firstgift", "instanlist", "randomtask", "upgradecommend", "answerquestion", "VCard", "questionreward", "GBoss",
    "Rankwrd", "starsoul", "starsoulquery", "starsoulattr", "Movie", "SvrOpenTask", "FestivalTask", "rideskill",
    "rideskillgroup", "ridecfg", "SkillEffectGroup", "CreatureSkillEffect", "CreatureDamage", "CreatureFightAward",
    "CreatureFightCost", "CreatureAward", "constellcfg", "CoolDownCfg", "TreasureCfg", "TreasureAreaCfg",
    "LotteryAreaCfg", "LotteryCfg", "SmeltGoldCfg", "MembershipCard", "FuncSwitch", "PriceFix", "ItemCostReward",
    "InstanceClean", "WelfareHouseReceiveItemCfg", "WelfareHouseItemBaseRandCfg", "WelfareHouseItemAmendRandCfg",
    "WelfareHouseDiamondBaseRandCfg", "WelfareHouseCfg", "EquipAttrDescCfg", "LeagueWarAward", "PowerCommonCfg",
    "PowerTemplateCfg", "PowerNpcCfg", "PowerModelCfg", "PowerShopCfg", "PowerGroupCfg", "BattleRaceCfg",
    "AttrGroupCfg", "SuitUpgradeCfg", "ActRankList",
};
inline constexpr int32_t kCfgReaderCount = static_cast<int32_t>(std::size(kCfgReaderNames));

// The slot of a fixed table; a name that is not in the list does not compile.
consteval int32_t SCfgSlotOf(std::string_view name)
{
    for (int32_t i = 0; i < kCfgReaderCount; ++i)
        if (name == kCfgReaderNames[i])
            return i;
    throw "not a fixed table of the reader block";
}

// Per-index families of the block.
inline constexpr int32_t kCfgPlayerLvSlots = 5;    // by profession
inline constexpr int32_t kCfgNameGenSlots = 10;    // number n at index n - 1
inline constexpr int32_t kCfgEnhanceProfSlots = 5;  // profession p at index p
inline constexpr int32_t kCfgInlayEffectSlots = 9;  // list n at index n - 1
inline constexpr int32_t kCfgBuySellSlots = 101;   // "buysellinfo" at 0, shop n's goods at n

class SClientCfgList {
public:
    SClientCfgList() = default;
    ~SClientCfgList();
    SClientCfgList(const SClientCfgList&) = delete;
    SClientCfgList& operator=(const SClientCfgList&) = delete;

    // Takes the readers from the global manager: every fixed table in list
    // order (a table this build does not declare is left out), then the
    // families. False, with the missing table's name written to the
    // debugger output, at the first fixed table the manager does not know;
    // the readers taken so far stay for ReleaseAll. Readers held from
    // before are released first.
    bool Init();
    // Releases every reader taken and empties every slot.
    void ReleaseAll();

    // The families' readers, each number's slot none when not registered.
    void FetchPlayerLvCfgs();
    void FetchNameGenCfgs(ILogicCfgReader* slots[kCfgNameGenSlots], std::map<std::string, ILogicCfgReader*>& names);
    void FetchEnhanceProfCfgs(ILogicCfgReader* slots[kCfgEnhanceProfSlots]);
    void FetchInlayEffectCfgs(ILogicCfgReader* slots[kCfgInlayEffectSlots]);
    // The shop list's reader and every shop's (an unregistered shop's slot
    // stays none).
    void FetchBuySellCfgs(ILogicCfgReader* slots[kCfgBuySellSlots], std::map<std::string, ILogicCfgReader*>& names);
    // Row `row` (from 1) of shop `shop` (1..100) of a shop slot array; an
    // empty view when either is out of range or the shop has no table.
    static SCfgRow GetBuySellRow(int32_t shop, int32_t row, ILogicCfgReader* const* readers);
    // "compoundinfo", the "compound%d" shops and their entry lists ordered
    // by the priority of their rules ("ItemCompund" is fetched before).
    void FetchCompoundCfgs(SCompoundCfgReaders& slots);
    void FetchCompoundRandomCfgs(SCompoundCfgReaders& slots);
    // The compound shops (1 to 100); see SCompoundCfgReaders.
    SCfgRow GetCompoundShopInfoRow(int32_t shop) const { return m_compound.GetShopInfoRow(shop); }
    int32_t GetCompoundShopEntryCount(int32_t shop) const { return m_compound.GetShopEntryCount(shop); }
    int32_t GetCompoundShopRuleId(int32_t shop, int32_t row) const { return m_compound.GetShopRuleId(shop, row); }
    int32_t GetCompoundShopCost(int32_t shop, int32_t row) const { return m_compound.GetShopCost(shop, row); }
    int32_t GetCompoundShopFatigue(int32_t shop, int32_t row) const { return m_compound.GetShopFatigue(shop, row); }
    const char* GetCompoundShopTag(int32_t shop, int32_t row) const { return m_compound.GetShopTag(shop, row); }

    ILogicCfgReader* Fixed(int32_t slot) const
    {
        return slot >= 0 && slot < kCfgReaderCount ? m_fixed[slot] : nullptr;
    }
    // The reader of any table the block holds, by name; null when none.
    ILogicCfgReader* FindReader(const char* name) const;
    // The name of the fixed table that stopped Init; empty when none did.
    const std::string& GetMissingName() const { return m_missing; }
    size_t GetReaderCount() const { return m_names.size(); }

    ILogicCfgReader* m_fixed[kCfgReaderCount] = {};
    ILogicCfgReader* m_playerLv[kCfgPlayerLvSlots] = {};
    // The item template tables' readers and their name index.
    SItemTemplateIndex m_itemTemplates;
    ILogicCfgReader* m_buySell[kCfgBuySellSlots] = {};
    SMapCfgReaders m_maps;
    // The compound shops with their entry lists and the random tables.
    SCompoundCfgReaders m_compound;
    ILogicCfgReader* m_enhanceProfs[kCfgEnhanceProfSlots] = {};
    ILogicCfgReader* m_nameGen[kCfgNameGenSlots] = {};
    ILogicCfgReader* m_inlayEffects[kCfgInlayEffectSlots] = {};
    STaskRwdItemReaders m_taskRwdItems;
    SRechargeRankReaders m_rechargeRanks;

private:
    // Takes the reader of `name` into the slot (none when not registered).
    void Fetch(const char* name, ILogicCfgReader** slot);

    std::map<std::string, ILogicCfgReader*> m_names;
    std::string m_missing;
};

// The process's block, filled by the client core's initialisation and
// emptied by its shutdown.
SClientCfgList& SGetClientCfgList();
// The core's hooks.
bool SInitClientCfgList();
void SReleaseClientCfgList();

// The version a fixed slot's reader sees; null when the slot is empty.
ILogicCfg* SGetFixedCfg(int32_t slot);
// The version of any table the block holds, by name; null when none.
ILogicCfg* SGetCfgByName(const char* name);

#define ZK_CFG_ACCESSOR(Fn, Name) \
    inline ILogicCfg* Fn() { return SGetFixedCfg(SCfgSlotOf(Name)); }
ZK_CFG_ACCESSOR(SGetStringResTable, "StringRes")
ZK_CFG_ACCESSOR(SGetPlayerCfgTable, "PlayerCfg")
ZK_CFG_ACCESSOR(SGetLvGiftTable, "lvgift")
ZK_CFG_ACCESSOR(SGetHouseLvTable, "houselv")
ZK_CFG_ACCESSOR(SGetMarrageCfgTable, "MarrageCfg")
ZK_CFG_ACCESSOR(SGetMovieTable, "Movie")
ZK_CFG_ACCESSOR(SGetAudioCfgTable, "AudioCfg")
ZK_CFG_ACCESSOR(SGetTaskValDescTable, "taskvaldesc")
ZK_CFG_ACCESSOR(SGetConstellStarTable, "constellstar")
ZK_CFG_ACCESSOR(SGetLeagueBuildUpgradeTable, "LeagueBuildUpgrade")
ZK_CFG_ACCESSOR(SGetFirstGiftTable, "firstgift")
ZK_CFG_ACCESSOR(SGetBattleRaceCfgTable, "BattleRaceCfg")
ZK_CFG_ACCESSOR(SGetLoginScenceTable, "LoginScence")
ZK_CFG_ACCESSOR(SGetLotteryAreaCfgTable, "LotteryAreaCfg")
#undef ZK_CFG_ACCESSOR

// The "MReve_%d" / "MSpawn_%d" table of a map; null for an id outside
// 1..512 or a map without one.
ILogicCfg* SGetMapReviveTable(int32_t mapId);
ILogicCfg* SGetMapSpawnTable(int32_t mapId);
// Row level - 1 of the level table of a profession; an empty view when the
// profession is outside 0..4, sub is not 0, the table is not there or the
// level is outside 1..rows.
SCfgRow SGetPlayerLvRow(int32_t profession, int32_t sub, int32_t level);
// Integer key n of the first section of "PlayerCfg"; -1 when missing.
int32_t SGetPlayerCfgInt(int32_t key);
