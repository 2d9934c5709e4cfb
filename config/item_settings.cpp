/*
 * Lays out the item system's two ini settings files and gives small readers over them. Each
 * creator's constructor adds sections and keys in a fixed order. That order produces the section
 * and key indices the header's enums and key functions name, so adding, removing or moving a key
 * shifts every later index in its section. The readers look up the loaded table by its registered
 * name and read one key by index. The two cash shop readers first check the index against the
 * length of their run.
 */
#include "config/item_settings.h"

#include "config/cfg_family.h"
#include "config/cfg_list.h"

SItemCfgCreator gItemCfgCreator;
SItemAbradeCfgCreator gItemAbradeCfgCreator;

namespace {

// Adds one text key for each n from first to last inclusive, each named by format with n and
// holding at most kItemCfgTextMax characters; first greater than last adds nothing.
void AddStrKeys(SIniConfigCreator& creator, const char* format, int32_t first, int32_t last)
{
    for (int32_t n = first; n <= last; ++n)
        creator.AddStrKey(SCfgName(format, n), kItemCfgTextMax);
}

} // namespace

// ---------------------------------------------------------------- itemcfg.ini

SItemCfgCreator::SItemCfgCreator() : SItemIniCreatorOf<SItemCfg>(kItemCfgPath)
{
    AddSection("ItemCommonVar");
    // These ten named keys take indices 0..9, so the numbered run that follows starts at 10, where
    // kItemBuyPriceLvFix0 points.
    SAddIntKeys(*this, {"item_log_lv_min", "item_log_statistic_money_interval", "item_team_share_color",
                        "item_team_gamble_interval", "item_team_assign_interval", "item_team_gamble_ls_maxlong",
                        "item_team_assign_ls_maxlong", "item_buyback_fix", "item_buyback_overtime",
                        "item_buy_price_fix"});
    // Runs end at count - 1 inclusive, giving item_buy_price_lv_fix_0..7 at keys 10..17; changing
    // a count constant moves every later key of this section.
    SAddIntKeys(*this, "item_buy_price_lv_fix_%d", 0, kItemBuyPriceLvFixCount - 1);
    SAddIntKeys(*this, {"item_stone_feed_refresh", "item_stone_feed_limit_a", "item_stone_feed_limit_b",
                        "item_upgrade_lv_rate", "item_upgrade_refresh_interval"});
    SAddIntKeys(*this, "item_upgrade_rate_%d", 0, kItemUpgradeRateCount - 1);
    SAddIntKeys(*this, {"item_upgrade_cd_time", "item_upgrade_cd_max_time", "item_upgrade_fullib_cost",
                        "item_upgrade_ignorecdib_cost"});
    SAddIntKeys(*this, "item_upgrade_delta_prof_%d", 0, kItemUpgradeDeltaProfCount - 1);
    AddIntKey("item_degrade_p");
    // The whole time run (keys 38..40) is added before the cost run (41..43), so the time and cost
    // of method n sit 3 keys apart.
    SAddIntKeys(*this, "item_renew_methord_time_%d", 0, kItemRenewMethordCount - 1);
    SAddIntKeys(*this, "item_renew_methord_cost_%d", 0, kItemRenewMethordCount - 1);
    AddIntKey("item_abrade_damaged_times");
    SAddIntKeys(*this, "item_random_quality_gen_param_%d", 0, kItemRandomQualityGenParamCount - 1);
    SAddIntKeys(*this, {"item_random_base_p_def", "item_value_param", "item_cominstance_objlifetime",
                        "item_upgrade_pro_cfg", "item_upgrade_max_stone", "item_inherit_min_uplv",
                        "item_freemove_cate", "item_unbind_cnt_lmt", "item_shortcut_dressup"});
    SAddIntKeys(*this, "item_reclaim_proportion_%d", 0, kItemReclaimProportionCount - 1);

    AddSection("ItemStrVar");
    // The colour effect texts come first at keys 0..5, so the named sound texts start at 6.
    AddStrKeys(*this, "item_obj_color_ef_%d", 0, kItemCfgColorCount - 1);
    for (const char* name : {"item_exchange_sound", "item_del_sound", "item_earn_sound", "item_drop_sound"})
        AddStrKey(name, kItemCfgTextMax);
    // The numbered sound texts take keys 10..23, the run the header starts at kItemNumberedSound0.
    AddStrKeys(*this, "item_special_sound_%d", 0, kItemNumberedSoundCount - 1);
    for (const char* name : {"item_gain_sound", "item_enhance_suc", "item_enhance_failed", "item_degrade_sound",
                             "item_inst_lucky_coin", "item_ride_revive_item", "item_ride_lockcolr_item",
                             "item_ride_feeditem", "item_ride_lockskill_item"})
        AddStrKey(name, kItemCfgTextMax);

    AddSection("ItemRandBatch");
    // Colour is the outer loop and batch the inner, so colour c, batch b lands at key 10 * c + b,
    // as SItemRandBatchKey computes; swapping the loops would transpose the grid.
    for (int32_t c = 0; c < kItemCfgColorCount; ++c)
        for (int32_t b = 0; b < kItemRandBatchCount; ++b)
            AddIntKey(SCfgName("itemrand_color_%d_batch_%d", c, b));

    AddSection("ItemResetRandBatch");
    // The two level limits come first, shifting the same colour-batch grid by 2 in this section,
    // which repeats ItemRandBatch's key names under its own section.
    SAddIntKeys(*this, "itemrand_upgrade_lvlimit%d", 0, 1);
    for (int32_t c = 0; c < kItemCfgColorCount; ++c)
        for (int32_t b = 0; b < kItemRandBatchCount; ++b)
            AddIntKey(SCfgName("itemrand_color_%d_batch_%d", c, b));

    AddSection("ValueSettings");
    // Each entry adds three keys in a row, so entry i's attrtype, type and value sit at 3 * i, 3 *
    // i + 1 and 3 * i + 2; entry 2, for example, reads keys 6, 7 and 8.
    for (int32_t i = 0; i < kItemValEntryCount; ++i) {
        AddIntKey(SCfgName("item_val%d_attrtype", i));
        AddIntKey(SCfgName("item_val%d_type", i));
        AddIntKey(SCfgName("item_val%d_value", i));
    }

    AddSection("ItemRandCreateSlot");
    SAddIntKeys(*this, "itemrand_create_slot_%d", 0, kItemCfgColorCount - 1);

    AddSection("ItemAffectRandomCfg");
    SAddIntKeys(*this, "color_%d_affect_random_cfg", 0, kItemCfgColorCount - 1);

    AddSection("ItemDurabilityVar");
    SAddIntKeys(*this, {"item_reduce_min_pro", "item_reduce_max_pro", "item_no_repair_pro", "item_max_break_cnt",
                        "item_repair_max_dur_pro"});

    AddSection("PrayItems");
    AddStrKeys(*this, "item_pray_%d", 0, kItemPrayCount - 1);

    AddSection("VipItems");
    // Text and integer keys alternate: vip_item_i is at 2 * i and vip_req_i at 2 * i + 1, the
    // layout SItemVipItemKey and SItemVipReqKey assume.
    for (int32_t i = 0; i < kItemVipCount; ++i) {
        AddStrKey(SCfgName("vip_item_%d", i), kItemCfgTextMax);
        AddIntKey(SCfgName("vip_req_%d", i));
    }

    AddSection("ItemEquipLight");
    // Arms levels fill keys 0..9 as buff-upgrade pairs and equipment levels fill 10..19, so the
    // four single buff keys after them take 20..23.
    for (int32_t i = 0; i < kItemLightLevelCount; ++i) {
        AddIntKey(SCfgName("arms_leight_buffid%d", i));
        AddIntKey(SCfgName("arms_leight_upgrade%d", i));
    }
    for (int32_t i = 0; i < kItemLightLevelCount; ++i) {
        AddIntKey(SCfgName("equip_leight_buffid%d", i));
        AddIntKey(SCfgName("equip_leight_upgrade%d", i));
    }
    SAddIntKeys(*this, {"arms_stone_leight_buffid", "arms_soul_leight_buffid", "equip_stone_leight_buffid",
                        "equip_soul_leight_buffid"});

    AddSection("ItemOperate");
    SAddIntKeys(*this, {"item_upgrade_buffid", "item_resetattr_buffid", "item_compoundstone_buffid"});

    AddSection("ItemOpCost");
    SAddIntKeys(*this, {"item_upgrade_cost_cfg0", "item_upgrade_cost_cfg1", "item_inlay_cost_cfg0",
                        "item_inlay_cost_cfg1", "item_resetattr_cfg0", "item_resetattr_cfg1", "item_unbind_cfg0",
                        "item_unbind_cfg1", "item_inherit_cfg0", "item_inherit_cfg1"});
    // These follow the ten cost keys, so the per-colour unbind stones are keys 10..15.
    SAddIntKeys(*this, "item_unbind_stone_color%d", 0, kItemCfgColorCount - 1);

    AddSection("ItemCreateSlot");
    SAddIntKeys(*this, {"arms_createslot_lmt", "defender_createslot_lmt", "headwear_createslot_lmt",
                        "handguard_createslot_lmt", "shoes_createslot_lmt", "lifer_createslot_lmt",
                        "magicer_createslot_lmt", "protector_createslot_lmt", "recover_createslot_lmt"});

    AddSection("ItemMemberGains");
    // Three runs of three in order: gained item texts at 0..2, their counts at 3..5 and check
    // texts at 6..8, leaving the timestamp at 9.
    AddStrKeys(*this, "memeber_gains_item%d", 0, kItemMemberGainsCount - 1);
    SAddIntKeys(*this, "memeber_gains_item_cnt%d", 0, kItemMemberGainsCount - 1);
    AddStrKeys(*this, "memeber_check_item%d", 0, kItemMemberGainsCount - 1);
    AddIntKey("memeber_gains_timestamp");

    AddSection("MoneyAuction");
    // Money amounts take keys 0..3 and the ib amounts 4..9, which is why SItemCfgIbAmount adds 4
    // to its index.
    SAddIntKeys(*this, "buy_money_type%d", 0, kItemBuyMoneyTypeCount - 1);
    SAddIntKeys(*this, "buy_ib_type%d", 0, kItemBuyIbTypeCount - 1);

    AddSection("ItemLogLevel");
    SAddIntKeys(*this, "item_loglv_batchcnt_color%d", 0, kItemCfgColorCount - 1);

    AddSection("ValidAttrId");
    SAddIntKeys(*this, "equip_detail_type%d", 0, kItemValidDetailTypeCount - 1);

    AddSection("ItemTreasure");
    AddIntKey("explore_treasure_min_lv");
    SAddIntKeys(*this, "explore_treasure_lvrange%d", 0, kItemExploreTreasureLvRangeCount - 1);

    AddSection("ItemBatchInherit");
    SAddIntKeys(*this, {"item_batch_inherit_min_num", "item_batch_inherit_abrade_num", "item_batch_inherit_cost"});
}

// ---------------------------------------------------------------- abrade.ini

SItemAbradeCfgCreator::SItemAbradeCfgCreator() : SItemIniCreatorOf<SItemAbradeCfg>(kItemAbradeCfgPath)
{
    // Section 0 holds only the two repair factors.
    AddSection("abrade_repair");
    SAddIntKeys(*this, {"abrade_repair_factor", "abrade_repair_maxdur_dropfactor"});
    // Each mode gets its own section, so mode m is section m + 1 (SAbradeModeSection), and the
    // three keys repeat with indices 0..2 in each.
    for (int32_t m = 0; m < kAbradeModeCount; ++m) {
        AddSection(SCfgName("abrade_mode_%d", m));
        SAddIntKeys(*this, {"abrade_line", "abrade_val_type", "abrade_val"});
    }
}

// ---------------------------------------------------------------- lookups

ILogicCfg* SGetItemCfgTable() { return SGetFixedCfg(SCfgSlotOf("ItemCfg")); }
ILogicCfg* SGetAbradeCfgTable() { return SGetFixedCfg(SCfgSlotOf("Abrade")); }

// Each call looks the table up again instead of holding on to it.
int32_t SItemCfgInt(int32_t section, int32_t key) { return SIniCfgGetInt(SGetItemCfgTable(), section, key); }
const char* SItemCfgStr(int32_t section, int32_t key) { return SIniCfgGetStr(SGetItemCfgTable(), section, key); }
int32_t SAbradeCfgInt(int32_t section, int32_t key) { return SIniCfgGetInt(SGetAbradeCfgTable(), section, key); }

int32_t SItemCfgMoneyAmount(ILogicCfg* table, int32_t i)
{
    // The bound keeps an index from reading into the neighbouring run: without it, i = 4 would
    // read key 4, the first ib amount.
    if (i < 0 || i >= kItemBuyMoneyTypeCount)
        return -1;
    // For example, i = 2 reads key 2 of the MoneyAuction section.
    return SIniCfgGetInt(table, kItemCfgMoneyAuction, kItemBuyMoneyType0 + i);
}

int32_t SItemCfgIbAmount(ILogicCfg* table, int32_t i)
{
    // Indices 0..5 map to keys 4..9: i = 5 reads key 9, the section's last key, and i = 6 is
    // refused before any read.
    if (i < 0 || i >= kItemBuyIbTypeCount)
        return -1;
    return SIniCfgGetInt(table, kItemCfgMoneyAuction, kItemBuyIbType0 + i);
}
