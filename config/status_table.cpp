/*
 * Declares the status-template table's columns and looks rows up by template id. The global
 * creator's constructor adds the columns in the order that the header's column enum numbers them,
 * and the two functions read the loaded table from its fixed slot.
 */
#include "config/status_table.h"

#include "config/cfg_family.h"
#include "config/cfg_list.h"

SStatusTemplateSetCreator::SStatusTemplateSetCreator() : STabCreatorOf<SStatusTemplateSet>(kNpcStatusPath)
{
    AddIntColumn("status_id");
    AddStrColumn("status_name");
    // These add calls yield 1 + 1 + 7 + 3 + 8 + 3 + 3 + 1 + 5 + 2 = 34 columns, matching
    // kStatusColumnCount, so reordering them shifts every enum index.
    SAddIntColumns(*this, {"status_persist", "status_event_mask", "status_precond", "status_time_triggertime",
                           "status_time_trigger_param", "status_group", "status_level"});
    SAddIntColumns(*this, "status_category_%d", 0, kStatusCategoryCount - 1);
    SAddIntColumns(*this, {"status_pilecount", "status_replace", "status_share", "status_manual", "status_offline",
                           "status_dead", "status_sync", "status_save"});
    SAddIntColumns(*this, "status_extra_param_%d", 0, kStatusExtraParamCount - 1);
    SAddStrColumns(*this, {"status_icon", "status_desc", "status_custom_desc"});
    AddIntColumn("status_desc_paramaffect");
    SAddIntColumns(*this, "status_body_efid_%d", 0, kStatusBodyEfCount - 1);
    SAddIntColumns(*this, {"status_processbar", "status_value"});
}

SStatusTemplateSetCreator gStatusTemplateSetCreator;

ILogicCfg* SGetStatusTemplateTable() { return SGetFixedCfg(SCfgSlotOf(kNpcStatusName)); }

SCfgTableRow SGetStatusTemplateRow(int64_t templateId)
{
    return SCfgTableRowById(SGetStatusTemplateTable(), templateId);
}
