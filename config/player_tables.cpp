/*
 * Declares the player tables. Each creator's constructor gives a file path, then declares its
 * columns (tab files) or its sections and keys (the INI), one call at a time in order. The globals
 * below are the creator objects. The level table has one creator per profession; each starts with
 * an empty path that SRegisterPlayerLvCfgs fills in before registering it. SPlayerLvCfg adds a
 * check after the base parse, so that each level's experience, split over a high and a low 32-bit
 * column, reads back through GetLevelUpExp as a non-negative 64-bit number.
 */
#include "config/player_tables.h"

#include <cstdio>
#include <initializer_list>
#include <new>

#include "config/cfg_family.h"
#include "config/cfg_startup.h"

namespace {

// Integer keys of an INI section: for each n = from .. to, every form of
// the group with n (so a group of two forms interleaves them).
void AddNumberedKeys(SIniConfigCreator& c, std::initializer_list<const char*> forms, int from, int to)
{
    // The outer loop runs over the numbers and the inner loop over the forms, so the forms
    // interleave. For forms {"a_%d", "b_%d"} and 0..1 the keys are added as a_0, b_0, a_1, b_1.
    for (int n = from; n <= to; ++n)
        for (const char* form : forms) {
            // snprintf always writes a terminated string into this buffer. A name longer than 95
            // characters is cut short rather than overflowing.
            char name[96];
            std::snprintf(name, sizeof name, form, n);
            c.AddIntKey(name);
        }
}


} // namespace

// One global creator per table. Only their addresses are handed on, as SRegisterPlayerLvCfgs does
// with &creator.
SFatigueSetCreator gFatigueSetCreator;
SPlayerFaceSetCreator gPlayerFaceSetCreator;
SPlayerTitleSetCreator gPlayerTitleSetCreator;
STitleColorGroupSetCreator gTitleColorGroupSetCreator;
SPlayerLvGuideCreator gPlayerLvGuideCreator;
SPlayerAchieveCreator gPlayerAchieveCreator;
SachieveColorGroupSetCreator gAchieveColorGroupSetCreator;
SPlayerCfgCreator gPlayerCfgCreator;
// One level-table creator per profession, indexed 0 .. kPlayerLvProfCount - 1.
// SRegisterPlayerLvCfgs walks this array in the same order.
SPlayerLvCreator gPlayerLvCreators[kPlayerLvProfCount];

// ---------------------------------------------------------------- tab tables

SFatigueSetCreator::SFatigueSetCreator() : STabCreatorOf<SFatigueSet>("./settings/player/fatigue.txt")
{
    // The three fatigue refresh settings, all numeric.
    AddIntColumn("fatigue_attr_refresh_val");
    AddIntColumn("fatigue_attr_refresh_limit");
    AddIntColumn("fatigue_attr_refresh_time");
}

// Pairs a numeric face id with a text image name.
SPlayerFaceSetCreator::SPlayerFaceSetCreator() : STabCreatorOf<SPlayerFaceSet>("./settings/player/face.txt")
{
    AddIntColumn("face_id");
    AddStrColumn("face_image");
}

SPlayerTitleSetCreator::SPlayerTitleSetCreator() : STabCreatorOf<SPlayerTitleSet>("./settings/player/title.txt")
{
    AddIntColumn("title_attr_id");
    AddStrColumn("title_attr_name");
    AddStrColumn("title_attr_desc");
    AddIntColumn("title_attr_color");
    // One numeric append column per slot, named title_attr_append_0 up to
    // title_attr_append_<kTitleAppendCount - 1>, placed between the color and persist columns.
    SAddIntColumns(*this, "title_attr_append_%d", 0, kTitleAppendCount - 1);
    AddIntColumn("title_attr_persist");
    AddIntColumn("title_attr_priority");
    AddStrColumn("title_attr_displayef");
    AddIntColumn("title_attr_valid");
    AddIntColumn("title_attr_parent");
    AddIntColumn("title_attr_nametype");
}

// Reads titlecolor.txt into the same config class as the title table, SPlayerTitleSet. The file
// itself has only the two text columns declared here.
STitleColorGroupSetCreator::STitleColorGroupSetCreator()
    : STabCreatorOf<SPlayerTitleSet>("./settings/player/titlecolor.txt")
{
    AddStrColumn("title_attr_color_name");
    AddStrColumn("title_attr_color_val");
}

// Keys a level guide by its numeric level, followed by four text fields.
SPlayerLvGuideCreator::SPlayerLvGuideCreator() : STabCreatorOf<SPlayerLvGuideCfg>("./settings/player/playerlv/guide.txt")
{
    AddIntColumn("lvg_lv");
    AddStrColumn("lvg_guide_name");
    AddStrColumn("lvg_guide_tips");
    AddStrColumn("lvg_guide_image");
    AddStrColumn("lvg_guide_respons");
}

SPlayerAchieveCreator::SPlayerAchieveCreator() : STabCreatorOf<SPlayerAchieveCfg>("./settings/player/achievement.txt")
{
    AddIntColumn("achieve_id");
    AddStrColumn("achieve_name");
    AddStrColumn("achieve_group");
    AddIntColumn("achieve_color");
    AddStrColumn("achieve_cond");
    AddIntColumn("achieve_val");
    AddStrColumn("achieve_desc");
    AddStrColumn("achieve_extral_desc");
    AddIntColumn("achieve_buffid");
    AddIntColumn("achieve_exp");
    AddIntColumn("achieve_money");
    AddIntColumn("achieve_bind_money");
    // The item columns are text, numbered achieve_item_0 up to achieve_item_<kAchieveItemCount -
    // 1>.
    SAddStrColumns(*this, "achieve_item_%d", 0, kAchieveItemCount - 1);
    AddStrColumn("achieve_ef");
    AddStrColumn("achieve_simpdesc");
    AddIntColumn("achieve_valid");
    AddIntColumn("achieve_parent");
}

SachieveColorGroupSetCreator::SachieveColorGroupSetCreator()
    : STabCreatorOf<SachieveColorGroupSet>("./settings/player/achievecolor.txt")
{
    AddStrColumn("achieve_attr_color_name");
    AddStrColumn("achieve_attr_color_val");
}

// ---------------------------------------------------------------- level tables

SPlayerLvCreator::SPlayerLvCreator() : STabCreatorOf<SPlayerLvCfg>("")
{
    AddIntColumn("lv_lv");
    // lv_exp_low and lv_exp_high hold the low and high 32-bit halves of a level's experience.
    // GetLevelUpExp combines them, and Parse checks them.
    AddIntColumn("lv_exp_low");
    AddIntColumn("lv_exp_high");
    AddIntColumn("lv_lifeuplimit");
    AddIntColumn("lv_manauplimit");
    AddIntColumn("lv_exploderesist");
    AddIntColumn("lv_explode");
    AddIntColumn("lv_ministun");
    AddIntColumn("lv_ministunresist");
    AddIntColumn("lv_attack");
    AddIntColumn("lv_defense");
    AddIntColumn("lv_magattack");
    AddIntColumn("lv_magdefense");
    // Adds lv_skill0, lv_skill1 and lv_skill2; these names have no underscore before the number.
    SAddIntColumns(*this, "lv_skill%d", 0, 2);
    AddIntColumn("lv_theory_maxlifeuplimit");
    AddIntColumn("lv_theory_maxmanauplimit");
    AddIntColumn("lv_theory_maxexploderesist");
    AddIntColumn("lv_theory_maxexplode");
    AddIntColumn("lv_theory_maxattack");
    AddIntColumn("lv_theory_maxdefense");
    AddIntColumn("lv_theory_maxmagattack");
    AddIntColumn("lv_theory_maxmagdefense");
    // Each of these three groups adds five numeric columns numbered 0..4, one group after another.
    SAddIntColumns(*this, "lv_theroy_elem_attack_%d", 0, 4);
    SAddIntColumns(*this, "lv_theroy_elem_attackprob_begin_%d", 0, 4);
    SAddIntColumns(*this, "lv_theroy_elem_resist_begin_%d", 0, 4);
    AddIntColumn("lv_theroy_ignore_resist");
    AddIntColumn("lv_theroy_dec_dmg");
    AddIntColumn("lv_theroy_liferecovery");
    AddIntColumn("lv_theroy_manacovery");
    SAddIntColumns(*this, "lv_stone_status_id_%d", 0, 4);
    AddIntColumn("lv_weapn_energy_rec");
    AddIntColumn("lv_theory_weapon_energy_rec");
    AddStrColumn("lv_tip");
    AddIntColumn("lv_talent");
    AddIntColumn("lv_creature_col_base_cnt");
    AddIntColumn("lv_horse_exp");
    AddIntColumn("lv_horse_speed");
    AddIntColumn("lv_exp_pray_rate");
    AddIntColumn("lv_energy_pray_rate");
    SAddIntColumns(*this, "lv_skill_learn_id_%d", 0, 4);
    AddIntColumn("lv_guide_enable");
    AddIntColumn("lv_status");
}

bool SPlayerLvCfg::Parse(ILogicCfg* previous)
{
    // The base parse runs first, so that column types and rows exist before the checks below read
    // them.
    if (!STabConfigHelper::Parse(previous))
        return false;
    // The row checks below read both experience columns as integers. A table whose columns don't
    // support that is refused before any row is looked at.
    if (ColumnType(kLvExpLow) < 0 || ColumnType(kLvExpHigh) != kCfgColInt)
        return NoteFailure(GetPath() + ": the experience columns are not declared as numbers");
    // Every row is checked. A table with no rows passes.
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        const int32_t high = SCfgGetInt(kLvExpHigh, this, row);
        // A negative high half is refused on any row, which keeps every combined value
        // non-negative.
        if (high < 0)
            return RefuseCell(row, kLvExpHigh, "the experience of a level is 0 or more");
        // With a zero high half, the low cell alone is the value, so a negative low cell there is
        // refused. With a positive high half, a negative low cell is accepted, because
        // GetLevelUpExp reads it as the unsigned low 32 bits.
        if (high == 0 && SCfgGetInt(kLvExpLow, this, row) < 0)
            return RefuseCell(row, kLvExpLow, "the experience of a level is 0 or more");
    }
    return true;
}

int64_t SPlayerLvCfg::GetLevelUpExp(const SCfgRow& row)
{
    const int64_t high = SCfgRow::GetInt(kLvExpHigh, row);
    // Casting to uint32_t reinterprets the low cell's bits rather than sign-extending them. For
    // example, high 1 and low -1 give 4294967296 + 4294967295 = 8589934591. High 2 and low 100
    // give 8589934592 + 100 = 8589934692.
    const uint32_t low = static_cast<uint32_t>(SCfgRow::GetInt(kLvExpLow, row));
    // high * 2^32 stays inside 64 bits for any 32-bit high half.
    return high * (int64_t{1} << 32) + low;
}

bool SRegisterPlayerLvCfgs(ILogicCfgMgr* mgr)
{
    // With no manager, nothing is registered and false is returned.
    if (mgr == nullptr)
        return false;
    for (int32_t p = 0; p < kPlayerLvProfCount; ++p) {
        SPlayerLvCreator& creator = gPlayerLvCreators[p];
        // The path must be set before Register, since each creator was built with an empty one.
        // Path and name both come from SCfgName with the profession number p.
        creator.SetPath(SCfgName(kPlayerLvPathForm, p, 0));
        // Registration stops at the first profession the manager refuses, returning false.
        // Professions already registered stay registered.
        if (!mgr->Register(SCfgName(kPlayerLvNameForm, p, 0), &creator, 1))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- playercfg.ini

SPlayerCfgCreator::SPlayerCfgCreator() : SIniConfigCreator(kPlayerCfgPath)
{
    // Keys are added after the section they belong to, so the AddSection calls must stay ahead of
    // their keys.
    AddSection("PlayerCommonVar");
    // The two forms interleave over 0..3 to give eight keys in this order: player_newrole_mapid_0,
    // player_newrole_map_revive_0, player_newrole_mapid_1, and so on up to
    // player_newrole_map_revive_3.
    AddNumberedKeys(*this, {"player_newrole_mapid_%d", "player_newrole_map_revive_%d"}, 0, 3);
    SAddIntKeys(*this, {"playersave_max_interval", "playersave_total_interval", "playerlog_exp_add_amount",
                    "player_pk_protoct_level"});
    SAddIntKeys(*this, "player_com_cd_series_%d", 0, 4);
    SAddIntKeys(*this, {"player_box_initsize", "player_store_initsize", "player_hurt_dly", "player_overweight_status",
                    "player_pkboundery_demon", "player_deathdrop_bagdemon", "player_deathdropequip_demon",
                    "player_deathabradequip_demon", "player_pkboundery_pulish", "player_deathdrop_bagpulish",
                    "player_deathdropequip_pulish", "player_deathabradequip_pulish", "player_pkboundery_alert",
                    "player_deathdrop_bagalert", "player_deathdropequip_alert", "player_deathabradequip_alert",
                    "player_deathdrop_bagnormal", "player_deathdropequip_normal", "player_deathabradequip_normal",
                    "player_team_share_range", "player_team_share_param_a", "player_team_share_param_b",
                    "player_team_share_param_c", "player_money_chg_logline", "player_bind_money_chg_logline",
                    "player_sendmail_text_tax", "player_sendmail_plus_tax", "player_recvmail_maxnum",
                    "player_auction_max_validtime", "player_auction_long_time", "player_auction_long_time_tax_p",
                    "player_auction_short_time_tax_p", "player_auction_req_add_max_cnt", "player_statistic_interval",
                    "player_itembank_on", "player_chat_mininterval", "player_chat_globalroom_mininterval",
                    "player_chat_localroom_mininterval", "player_chat_maproom_mininterval",
                    "player_chat_min_level_in_globalroom", "player_chat_min_level_in_maproom",
                    "player_online_status_id", "player_team_invite_expire_time", "player_fatigue_time",
                    "player_instance_choice_time"});
    // This group is numbered 1..5, not from 0 like the other numbered groups in this section.
    SAddIntKeys(*this, "player_team_fatigue_percent_%d", 1, 5);
    SAddIntKeys(*this, {"player_instance_choice_time"});
    SAddIntKeys(*this, "player_instance_rank_line_%d", 0, 4);
    SAddIntKeys(*this, {"player_instance_lv_n", "player_friend_invite_expire_time"});
    SAddIntKeys(*this, "player_frd_appellation_intimiy_minval_%d", 0, 5);
    SAddIntKeys(*this, "player_intimity_act_status_id_%d", 0, 3);
    SAddIntKeys(*this, {"player_intimity_act_buff_time", "player_intimity_dec_val_per_day", "player_frd_summon_status_id",
                    "player_frd_trans_status_id", "player_trade_def_fix", "player_trade_def_p",
                    "player_death_item_general", "player_death_item_detail", "player_death_item_particular",
                    "player_death_item_level", "player_death_itemprice", "player_autorun_ef_b_limit_min",
                    "player_autorun_ef_b_limit_max", "player_blood_line", "player_instance_movie",
                    "player_trans_cost", "player_battle_score_max", "player_battle_score_calc_k_1v1",
                    "player_battle_score_calc_k_5v5", "player_battle_score_calc_k_practice_1v1",
                    "player_battle_score_calc_k_practice_5v5", "player_hit_clear_time", "player_kill_clear_time",
                    "player_instance_kill_score", "player_instance_killed_score",
                    "player_instance_attacked_target_score", "player_instance_damaged_score",
                    "player_battle_unaffect_score", "player_keep_run_skill_time", "player_cfg_house_gain_lv"});
    // Four forms over 0..1 give eight keys: eco_exp_0, eco_bindmoney_0, eco_conmoney_0,
    // eco_taskval_0, then the same four with _1.
    AddNumberedKeys(*this,
                    {"player_common_val_eco_exp_%d", "player_common_val_eco_bindmoney_%d",
                     "player_common_val_eco_conmoney_%d", "player_common_val_eco_taskval_%d"},
                    0, 1);
    SAddIntKeys(*this, {"player_house_lvup_param0", "player_house_lvup_param1", "player_house_lvup_param2",
                    "player_drop_maxexchange_fatigue", "player_drop_money_exchange_param", "player_abrade_hit_cnt",
                    "player_instance_ministun_atk", "player_instance_hel_p", "player_instance_protect_keep",
                    "player_instance_finalkill", "player_instance_break", "player_instance_breaked",
                    "player_instance_multikill", "player_instance_imekill", "player_instance_explode",
                    "player_instance_rolback", "player_instance_teamexp_base", "player_talent_gainfirtgroup_lv",
                    "player_talent_maintalent_p", "player_talent_gainscdgroup_lv",
                    "player_talent_gainextratalent_money", "player_instance_special_extra_p",
                    "player_instance_ride_share_exp", "player_instance_ride_max_strength"});
    SAddIntKeys(*this, "player_ride_color_rand_prob_%d", 0, 5);
    SAddIntKeys(*this, "player_ride_color_attr_p_%d", 0, 5);
    SAddIntKeys(*this, {"player_sale_maxcnt_item", "player_sale_min_time", "player_sale_min_price",
                    "player_exp_normalupline", "player_exp_userlv_level"});
    SAddIntKeys(*this, "player_damageed_aitrigger_line_%d", 0, 5);
    SAddIntKeys(*this, "player_damageed_aitrigger_rec_%d", 0, 5);
    SAddIntKeys(*this, {"player_ride_dec_val", "player_daytask_hour", "player_histroy_param_a", "player_histroy_param_b",
                    "player_exp_gain_param1", "player_exp_gain_param2", "player_exp_gain_param3",
                    "player_exp_gain_param_a", "player_fade_death_buffid"});
    SAddIntKeys(*this, "player_elem_buffid_%d", 0, 4);
    SAddIntKeys(*this, {"player_weaktask_wday", "player_doubleexptime", "player_tribbleexptime", "player_double_lv",
                    "player_tribble_lv", "player_canlogin_enter", "player_lifeskill_lvreduce",
                    "player_lifeskill_lvreducemin", "player_comlvup_event", "player_histroychg_event",
                    "player_friendchg_event", "player_skilllvup_event", "player_online_buffid",
                    "player_inst_comp_buffid", "player_global_chat_buffid", "player_ibpay_buffid",
                    "player_ibsignup_buffid", "player_killnpc_buffid", "player_enhance_buffid",
                    "player_pray_baseinterval", "player_twin_pray_p", "player_pray_signle_skill_id",
                    "player_pray_act_id", "player_pray_energy_maxlimit_c", "player_pray_energy_maxlimit_base",
                    "player_pray_setting_chg_cost", "player_pray_energy_price"});
    SAddIntKeys(*this, "player_ride_color_attr_rev_%d", 0, 5);
    SAddIntKeys(*this, {"player_ride_regen_cost", "player_ride_feed_cost", "player_league_contribute_buffid",
                    "player_league_pray_buffid", "player_league_openleagueui_buffid", "player_twin_pray_dist",
                    "player_common_ride_gain", "player_common_sale_buffid", "player_common_chatwithtool_buffid",
                    "player_common_pray_buffid", "player_common_equip_revive", "player_common_taskrand_buffid",
                    "player_common_pray_longtime_buff_id", "playeranswerques_answer_time",
                    "playeranswerques_normal_mark", "playeranswerques_double_mark", "player_common_death_buff_id",
                    "player_common_revive_buff_id", "player_common_randtask_times",
                    "player_common_randtask_refresh_ib", "player_common_lvup_cond_status",
                    "player_common_money_event", "player_common_treasurebowl", "player_common_billboard_refreshtime",
                    "player_common_billboard_figure_refreshtime", "player_common_friend_base_cnt",
                    "player_common_day_give_status", "player_common_week_give_status", "player_common_death_abrade",
                    "player_common_cfg_autopraytime", "player_common_gaincreature_buffid",
                    "player_common_ride_lvup_buffid", "player_common_inly_buffid",
                    "player_common_gain_inly_ef_buffid", "player_common_gain_house_buffid",
                    "player_common_social_lvup_buffid", "player_common_social_membnum_add_buffid",
                    "player_common_social_skilllvup_buffid", "player_common_equip_buffid", "player_chnl_recycle_cnt",
                    "playersave_max_interval_normal", "playersave_max_interval_low", "player_common_buff_question",
                    "player_common_contionline_buff", "player_common_creaturerevive_buff",
                    "player_common_creatureupdate_buff", "player_common_diamond_make_buff",
                    "player_common_ibbuy_buff", "player_common_league_join", "player_common_team_join",
                    "player_common_team_leave", "player_common_pray_level_p", "player_common_talent_cd_time",
                    "player_common_gm_cdtime", "player_common_crtfight_status", "player_smeltgold_base_maxcnt",
                    "player_open_max_level", "player_evolution_level", "player_common_smeltgoldcfg",
                    "player_common_gain_killreward_buffid", "player_common_verifyaward_cfg0",
                    "player_common_verifyaward_cfg1"});

    // Each later AddSection opens a new section, and the keys that follow belong to it.
    AddSection("PlayerPray");
    SAddIntKeys(*this, "player_pray_skillgroup_id_%d", 0, 3);

    AddSection("PlayerRandTask");
    SAddIntKeys(*this, {"task_rand_max_rcv", "task_rand_refreshinterval", "task_rand_introducetask"});
    SAddIntKeys(*this, "task_rand_id_begin_%d", 0, 3);

    AddSection("PlayerTreasureBowl");
    SAddIntKeys(*this, {"player_treasure_bindmoneyearn", "player_treasure_bindib_a", "player_treasure_bindib_b",
                    "player_treasure_limitdo", "player_treasure_selflimitdo", "player_treasure_cd",
                    "player_treasure_times", "player_treasure_total_times"});

    AddSection("SPlayerGBoss");
    SAddIntKeys(*this, "gboss_life_p_%d", 0, 5);
    SAddIntKeys(*this, {"gboss_map_id"});
    SAddIntKeys(*this, "gboss_enterpos_%d", 0, 4);
    SAddIntKeys(*this, {"gboss_totaltime", "gboss_money_rwd_a", "gboss_money_rwd_b", "gboss_money_exp_a",
                    "gboss_money_exp_b"});

    AddSection("SPlayerBillboardFigure");
    // The nested loops add 5 × 5 = 25 keys, from bb_figure_prof_0_0, bb_figure_prof_0_1 up to
    // bb_figure_prof_4_4, with the profession number outer. The longest name, 18 characters, fits
    // the 48-byte buffer.
    for (int prof = 0; prof <= 4; ++prof)
        for (int n = 0; n <= 4; ++n) {
            char name[48];
            std::snprintf(name, sizeof name, "bb_figure_prof_%d_%d", prof, n);
            AddIntKey(name);
        }

    AddSection("SPlayerBattleAttr");
    SAddIntKeys(*this, "player_battle_map_id_%d", 0, 2);
    SAddIntKeys(*this, {"player_battle_lv"});

    AddSection("PlayerInstClean");
    SAddIntKeys(*this, "instclean_member_addexp%d", 0, 2);
    // These two are the only text keys in the INI, each declared with 64 as its second argument.
    // Every other key is numeric.
    AddStrKey("instclean_addexp_item", 64);
    AddStrKey("instclean_fshclean_item", 64);
    SAddIntKeys(*this, {"instclean_fsh_minute_cost", "instclean_buff"});

    AddSection("PlayerOfflineBack");
    SAddIntKeys(*this, {"offback_base_expcfg", "offback_multiple_expcfg0", "offback_multiple_expcfg1",
                    "offback_max_taskexp", "offback_max_taskmoney", "offback_com_ibgaincfg", "offback_gold_gaincfg",
                    "offback_ib_gaincfg", "offback_max_day"});
}

// Uses nothrow new, so a failed allocation returns null instead of throwing. The new config gets
// the address of this creator's section list, not a copy of it.
ILogicCfg* SPlayerCfgCreator::Create() { return new (std::nothrow) SPlayerCfg(m_path, &m_sections); }
