/*
 * Declares the layouts of the league configuration files: one INI file of league rules and five
 * tab tables covering buildings, building upgrades, tasks, shop sales and war awards. Each layout
 * is described by a global creator object. The rules creator names sections and keys in order,
 * with loops producing numbered key families. Each successful parse of the rules sums the pray
 * weights into a cached total. Two helpers map a building number to its cost column in the upgrade
 * table and look the row up by level.
 */
#include "config/league_tables.h"

#include "config/cfg_numbers.h"

// One creator per file; each constructor below lists that file's sections, keys or columns.
SLeagueCfgCreator gLeagueCfgCreator;
SLeagueBuildSetCreator gLeagueBuildSetCreator;
SLeagueBuildUpgradeSetCreator gLeagueBuildUpgradeSetCreator;
SLeagueTaskSetCreator gLeagueTaskSetCreator;
SLeagueShopSellSetCreator gLeagueShopSellSetCreator;
SLeagueWarAwardCfgCreator gLeagueWarAwardCfgCreator;

namespace {

// Default size of a text key in the rules file; the pray items pass a smaller size of 32.
constexpr int32_t kText = 64;

// Adds one text key per number from first to last inclusive, e.g. "league_posname%d", 0, 4 gives
// league_posname0 through league_posname4.
void AddStrKeys(SIniConfigCreator& c, const char* format, int32_t first, int32_t last, int32_t size = kText)
{
    for (int32_t n = first; n <= last; ++n)
        c.AddStrKey(SCfgName(format, n), size);
}

} // namespace

// ---------------------------------------------------------------- rules

SLeagueCfgCreator::SLeagueCfgCreator() : SIniCreatorOf<SLeagueCfg>("./settings/task/leaguecfg.ini")
{
    // Each AddSection is followed by the keys listed under that section name in the INI file.
    AddSection("LeagueCommonVar");
    SAddIntKeys(*this, {"league_create_lv", "league_create_gold", "league_create_respond_num", "league_use_lv",
                        "league_leave_conpro", "league_shotoff_conpro", "league_chg_posname_gold",
                        "league_chg_decla_gold", "league_chg_bulletin_gold", "league_gold_min_convert_num",
                        "league_gold_convert_num", "league_gold_convert_conb_num", "league_ib_convert_num",
                        "league_ib_convert_conb_num", "league_prosperitycfg0", "league_prosperitycfg1",
                        "league_scale_maxlv", "league_build_maxlv", "league_reducelv_addmoney",
                        "league_reducelv_addpopularity", "league_applyland_need_val", "league_house_effectid",
                        "league_pray_cost_conb", "league_praysettings_cost", "league_init_gold",
                        "league_init_prosperity", "league_init_popularity", "league_apply_destory_time",
                        "league_scale_cfg0", "league_scale_cfg1", "league_build_cfg0", "league_build_cfg1",
                        "league_no_member_destory_time", "league_war_max_member", "league_switch_buffid",
                        "leaguewar_return_signupmoney_pro", "leaguewar_min_signupmoney",
                        "leaguewar_min_continue_signupmoney", "league_applyleader_cdtime",
                        "league_applyleader_duration"});
    AddSection("LeaguePosition");
    AddStrKeys(*this, "league_posname%d", 0, 4);
    AddSection("LeagueBuild");
    AddStrKeys(*this, "league_buildname%d", 0, 5);
    SAddIntKeys(*this, "league_buildcfg%d", 0, 5);
    AddSection("LeagueMaintain");
    SAddIntKeys(*this, "league_maintain_chgval%d", 0, 4);
    SAddIntKeys(*this, "league_maintain_chgva_uplmt%d", 0, 4);
    AddSection("LeagueHouse");
    SAddIntKeys(*this, {"house_cooldown0", "house_cooldown1", "plantland_cooldown0", "plantland_cooldown1",
                        "output_cooldown0", "output_cooldown1", "plant_cooldown0", "plant_cooldown1"});
    AddSection("LeaguePray");
    AddStrKeys(*this, "pray_item%d", 0, 4, 32);
    SAddIntKeys(*this, "pray_item_weight%d", 0, 4);
    AddSection("LeagueScore");
    SAddIntKeys(*this, "league_score_cfg%d", 0, 5);
    AddSection("LeagueSkill");
    SAddIntKeys(*this, "league_skill_%d", 0, 8);
    AddSection("LeagueWarRule");
    // Eight keys, ordered rule0_league0 to rule0_league3, then rule1_league0 to rule1_league3.
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t l = 0; l < 4; ++l)
            AddIntKey(SCfgName("rule%d_league%d_against", r, l));
    AddSection("LeagueWarTime");
    SAddIntKeys(*this, {"announce_time_interval", "show_rank_time_interval", "signup_begin_week_time",
                        "signup_begin_hour_time", "signup_begin_minute_time", "signup_end_week_time",
                        "signup_end_hour_time", "signup_end_minute_time", "signup_showbanner_hour_time",
                        "signup_showbanner_minute_time"});
    // Forty-five keys, nine for each format. Note that w fills the type number and t fills the
    // time number, so each format adds type0_time0, type1_time0, type2_time0, then the time1 keys.
    for (const char* f : {"announce_warrule_type%d_time%d", "admission_warrule_type%d_time%d",
                          "forbid_warrule_type%d_time%d", "warbegin_warrule_type%d_time%d",
                          "warend_warrule_type%d_time%d"})
        for (int32_t t = 0; t < 3; ++t)
            for (int32_t w = 0; w < 3; ++w)
                AddIntKey(SCfgName(f, w, t));
    SAddIntKeys(*this, {"signup_need_createtime", "traptomap_need_jointime"});
    AddSection("LeagueWarStr");
    for (const char* key : {"war_against_title", "war_rank_title", "war_against_onfrontation", "war_against_matchbye"})
        AddStrKey(key, kText);
    AddStrKeys(*this, "league_war_level_str%d", 0, 7);
    AddStrKeys(*this, "league_war_series_str%d", 0, 2);
    AddStrKeys(*this, "league_war_rank_str%d", 0, 7);
    AddSection("LeagueWarLevelCfg");
    SAddIntKeys(*this, "war_arawditem_cfg%d", 0, 7);
    SAddIntKeys(*this, "war_arawdscore_cfg%d", 0, 7);
    AddSection("LeagueWarAwardItem");
    AddStrKeys(*this, "war_lv0_arawditem%d", 0, 7);
    AddStrKeys(*this, "war_leader_arawditem%d", 0, 6);
    // Keys war_leader1_arawditem0 to war_leader7_arawditem0, following the seven
    // war_leader_arawditem keys added above.
    AddStrKeys(*this, "war_leader%d_arawditem0", 1, 7);
    AddSection("LeagueWarScoreCfg");
    // Sixteen keys, each rank contributing score_cfg0 then score_cfg1.
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t k = 0; k < 2; ++k)
            AddIntKey(SCfgName("war_rank%d_score_cfg%d", r, k));
}

// On a failed base parse the pray total is not recomputed and stays as it was; the total is only
// refreshed after a successful parse.
bool SLeagueCfg::Parse(ILogicCfg* previous)
{
    if (!SIniConfigHelper::Parse(previous))
        return false;
    SumPrayWeights();
    return true;
}

// Same rule as Parse for text input: the pray total is summed only when the base parse succeeds.
bool SLeagueCfg::ParseText(const char* text)
{
    if (!SIniConfigHelper::ParseText(text))
        return false;
    SumPrayWeights();
    return true;
}

// Sums the pray weights in 64 bits so that several large int32 weights cannot overflow. The sum is
// then narrowed by SClampToInt32. For example, weights 10, 20, 30, 0 and 40 give a total of 100.
void SLeagueCfg::SumPrayWeights()
{
    int64_t total = 0;
    for (int32_t n = 0; n < kLeaguePrayItems; ++n)
        total += SIniCfgGetInt(this, kLeagueSecPray, kLeaguePrayWeight0 + n);
    m_nPrayWeightTotal = SClampToInt32(total);
}

// ---------------------------------------------------------------- building upgrades

namespace {

// Column positions in the upgrade table as listed by its creator. Column 4 is scale_costgold, 5 is
// scale_costprosperity, 9 to 13 are the per-building gold costs and 14 is build_costprosperity.
enum : int32_t {
    kUpScaleCostGold = 4,
    kUpScaleCostProsperity = 5,
    kUpCoffersCostGold = 9,  // .. 13: coffers, shop, house, store, college
    kUpBuildCostProsperity = 14,
};

} // namespace

SLeagueBuildUpgradeSetCreator::SLeagueBuildUpgradeSetCreator()
    : STabCreatorOf<SLeagueBuildUpgradeSet>("./settings/task/leaguebuildupgrade.txt")
{
    SAddIntColumns(*this, {"leaguebuildupgrade_level", "leaguebuildupgrade_scale_canupgrade",
                           "leaguebuildupgrade_scale_needbuildcnt", "leaguebuildupgrade_scale_needbuildlv",
                           "leaguebuildupgrade_scale_costgold", "leaguebuildupgrade_scale_costprosperity",
                           "leaguebuildupgrade_scale_costpopularity", "leaguebuildupgrade_scale_needprogress",
                           "leaguebuildupgrade_build_canupgrade", "leaguebuildupgrade_coffers_costgold",
                           "leaguebuildupgrade_shop_costgold", "leaguebuildupgrade_house_costgold",
                           "leaguebuildupgrade_store_costgold", "leaguebuildupgrade_college_costgold",
                           "leaguebuildupgrade_build_costprosperity", "leaguebuildupgrade_build_costpopularity",
                           "leaguebuildupgrade_build_needprogress"});
}

// Building 0 is the scale and reads column 4; building b of 1 or more reads column 9 + b - 1. For
// example, building 3 reads column 11, house_costgold. The row is the one SCfgRowById finds for
// level, and a building outside 0 to kLeagueBuildings - 1 gives -1.
int32_t SLeagueBuildUpgradeSet::GetCostGold(ILogicCfg* table, int32_t level, int32_t building)
{
    if (building < 0 || building >= kLeagueBuildings)
        return -1;
    const int32_t column = building == 0 ? kUpScaleCostGold : kUpCoffersCostGold + building - 1;
    return SCfgRow::GetInt(column, SCfgRowById(table, level));
}

// Takes building before level, the reverse order of GetCostGold. Every building other than the
// scale shares column 14; an out-of-range building gives -1.
int32_t SLeagueBuildUpgradeSet::GetCostProsperity(ILogicCfg* table, int32_t building, int32_t level)
{
    if (building < 0 || building >= kLeagueBuildings)
        return -1;
    const int32_t column = building == 0 ? kUpScaleCostProsperity : kUpBuildCostProsperity;
    return SCfgRow::GetInt(column, SCfgRowById(table, level));
}

// ---------------------------------------------------------------- plain tables

SLeagueBuildSetCreator::SLeagueBuildSetCreator() : STabCreatorOf<SLeagueBuildSet>("./settings/task/leaguebuild.txt")
{
    // Integer columns in file order, starting with the level.
    SAddIntColumns(*this, {"leaguebuild_attr_lv", "leaguebuild_attr_memcnt_lmt", "leaguebuild_attr_resource_lmt",
                           "leaguebuild_attr_money_lmt", "leaguebuild_attr_discuss", "leaguebuild_attr_medicine_rfh",
                           "leaguebuild_attr_exchange_cnt"});
}

SLeagueTaskSetCreator::SLeagueTaskSetCreator() : STabCreatorOf<SLeagueTaskSet>("./settings/task/leaguetask.txt")
{
    // Columns in file order: id, task id, enable, then the text name and the buff id.
    SAddIntColumns(*this, {"leaguetask_attr_id", "leaguetask_attr_taskid", "leaguetask_attr_enable"});
    AddStrColumn("leaguetask_attr_name");
    AddIntColumn("leaguetask_attr_buffid");
}

SLeagueShopSellSetCreator::SLeagueShopSellSetCreator()
    : STabCreatorOf<SLeagueShopSellSet>("./settings/task/leagueshopsell.txt")
{
    AddIntColumn("leagueshopsell_id");
}

SLeagueWarAwardCfgCreator::SLeagueWarAwardCfgCreator()
    : STabCreatorOf<SLeagueWarAwardCfg>("./settings/task/leaguewaraward.txt")
{
    AddIntColumn("leaguewar_level");
    // Eight leader award text columns, then eight member award text columns, following the level
    // column.
    SAddStrColumns(*this, "leaguewar_leader_award%d", 0, 7);
    SAddStrColumns(*this, "leaguewar_member_award%d", 0, 7);
}
