/*
 * Builds the layouts of the power tables and reads rows and values back from them. Each global
 * creator's constructor adds sections, keys or columns in a fixed order, and that order gives the
 * header's index constants their meaning. Reordering an Add call shifts every later index. The row
 * lookups fetch the current table through its slot and all go through SGetPowerRowOf, which checks
 * the row before narrowing it to 32 bits.
 */
#include "config/power_tables.h"

#include <cstdio>

SPowerCommonCfgCreator gPowerCommonCfgCreator;
SPowerTemplateCfgCreator gPowerTemplateCfgCreator;
SPowerNpcCfgCreator gPowerNpcCfgCreator;
SPowerModelCfgCreator gPowerModelCfgCreator;
SPowerShopCfgCreator gPowerShopCfgCreator;
SPowerGroupCfgCreator gPowerGroupCfgCreator;

// ---------------------------------------------------------------- powercommoncfg.ini

SPowerCommonCfgCreator::SPowerCommonCfgCreator() : SIniCreatorOf<SPowerCommonCfg>(kPowerCommonCfgPath)
{
    // Section 0 gets eight named keys, then the exp costs, for keys 0 to 15 in kPowerCommon*
    // order.
    AddSection("PowerCommon");
    SAddIntKeys(*this, {"power_common_max_lv", "power_common_bag_unlock_cost", "power_common_free_cnt",
                        "power_common_halfcut_rouse_cnt", "power_common_score_param", "power_common_unlock_cost",
                        "power_common_rouse_cost", "power_common_equip_buff"});
    // Both bounds are inclusive: 0 to kPowerExpCostCount - 1 = 7 adds eight keys, indices 8 to 15.
    SAddIntKeys(*this, "power_common_expcost%d", 0, kPowerExpCostCount - 1);
    // Sections 1 to 3: grade runs 0 to 2 because kPowerSecGradeLast is 3, so "PowerGrade0" becomes
    // section 1. Each gets the same nine keys, in kPowerGrade* order.
    for (int32_t grade = 0; grade < kPowerSecGradeLast; ++grade) {
        char name[32];
        std::snprintf(name, sizeof name, "PowerGrade%d", grade);
        AddSection(name);
        SAddIntKeys(*this, {"power_attr_cut_param", "power_default_unlocked_num", "power_soar_phase",
                            "power_active_score_limit", "power_unlock_expcost_param", "power_wing_model",
                            "power_max_physical", "power_physical_restore", "power_uplevel_buff"});
    }
}

// ---------------------------------------------------------------- tab tables

SPowerTemplateCfgCreator::SPowerTemplateCfgCreator() : STabConfigCreator(kPowerTemplateCfgPath)
{
    AddIntColumn("power_template_id");
    SAddStrColumns(*this, {"power_template_name", "power_template_desc"});
    SAddIntColumns(*this, {"power_template_quality", "power_template_power_type"});
    AddStrColumn("power_template_effect");
    SAddIntColumns(*this, {"power_template_original_exp", "power_template_swallow_exp",
                           "power_template_sell_price", "power_template_function_flag"});
    // Inclusive bounds: groups 0 to 4 become columns 10 to 14.
    SAddIntColumns(*this, "power_template_group_%d", 0, kPowerGroupCount - 1);
    // Each attribute adds its id, then its value. Attribute 4 takes columns 23 and 24, so the
    // description that follows lands at 25.
    for (int32_t i = 0; i < kPowerAttrCount; ++i) {
        char id[40];
        char val[40];
        std::snprintf(id, sizeof id, "power_template_attr%d_id", i);
        std::snprintf(val, sizeof val, "power_template_attr%d_val", i);
        SAddIntColumns(*this, {id, val});
    }
    AddStrColumn("power_template_attr_desc");
}

// Columns 1 to 3 are text; the nine integers that follow are columns 4 to 12.
SPowerNpcCfgCreator::SPowerNpcCfgCreator() : STabConfigCreator(kPowerNpcCfgPath)
{
    AddIntColumn("power_npc_id");
    SAddStrColumns(*this, {"power_npc_name", "power_npc_desc", "power_npc_tips"});
    SAddIntColumns(*this, {"power_npc_rouse_probability", "power_npc_rouse_probabilityex", "power_npc_rouse_id",
                           "power_npc_rouse_vocher_cost", "power_npc_rouse_ib_cost", "power_npc_rouse_cost_param",
                           "power_npc_rouse_ibcnt_limit", "power_npc_rouse_ib_tmpid",
                           "power_npc_is_default_roused"});
}

SPowerModelCfgCreator::SPowerModelCfgCreator() : STabConfigCreator(kPowerModelCfgPath)
{
    AddIntColumn("powermodel_id");
    SAddStrColumns(*this, {"powermodel_headimage", "powermodel_modelres"});
}

SPowerShopCfgCreator::SPowerShopCfgCreator() : STabConfigCreator(kPowerShopCfgPath)
{
    AddIntColumn("powershop_tempid");
    AddStrColumn("powershop_attrdesc");
    AddIntColumn("powershop_powerprice");
}

SPowerGroupCfgCreator::SPowerGroupCfgCreator() : STabConfigCreator(kPowerGroupCfgPath)
{
    AddIntColumn("powergroup_id");
}

// ---------------------------------------------------------------- lookups

SCfgRow SGetPowerRowOf(ILogicCfg* table, int64_t row)
{
    SCfgRow view;
    // The row is checked while still 64-bit. A row of 2^32 narrowed first would wrap to 0 and read
    // a real row. A null table or a row out of range returns the empty view.
    if (table == nullptr || row < 0 || row >= SCfgGetRowCount(table))
        return view;
    SCfgGetRow(table, static_cast<int32_t>(row), &view);
    return view;
}

// The current table goes through the same check, so a table that is not loaded also yields the
// empty view.
SCfgRow SGetPowerTemplateRow(int64_t row) { return SGetPowerRowOf(SGetPowerTemplateCfgTable(), row); }
SCfgRow SGetPowerNpcRow(int64_t row) { return SGetPowerRowOf(SGetPowerNpcCfgTable(), row); }
SCfgRow SGetPowerShopRow(int64_t row) { return SGetPowerRowOf(SGetPowerShopCfgTable(), row); }
SCfgRow SGetPowerModelRow(int64_t row) { return SGetPowerRowOf(SGetPowerModelCfgTable(), row); }

int32_t SGetPowerCommonInt(ILogicCfg* table, int32_t section, int32_t key)
{
    return SIniCfgGetInt(table, section, key);
}
// Reads from the current table; the overload above serves a given table version.
int32_t SGetPowerCommonInt(int32_t section, int32_t key)
{
    return SGetPowerCommonInt(SGetPowerCommonCfgTable(), section, key);
}
