/*
 * Defines the global creators of the activity and reward tables and the extra data some tables
 * build after loading. Each creator's constructor sets a file path and adds columns in order, so a
 * column's number is its position in that sequence and must match the column enum in the header.
 * The Parse overrides first run the plain tab parse, then build per-row data from the cells: a
 * level-to-row index, count records with parsed parameter numbers, or fixed-size count arrays. The
 * row accessors map an id to row id - 1 and pair it with that row's record.
 */
#include "config/activity_tables.h"

#include <new>

#include "config/cfg_numbers.h"
#include "config/res_bundle.h"

SAppCreator gAppCreator;
SLGiftCreator gLGiftCreator;
SVIPCfgCreator gVIPCfgCreator;
SVCardCfgCreator gVCardCfgCreator;
SFestivalTaskCfgCreator gFestivalTaskCfgCreator;
SSvrOpenTaskCfgCreator gSvrOpenTaskCfgCreator;
SUpgradeCommendCfgCreator gUpgradeCommendCfgCreator;
SFirstGiftCfgCreator gFirstGiftCfgCreator;
SInstanListCfgCreator gInstanListCfgCreator;
SSignupRuleSetCreator gSignupRuleSetCreator;
SStarSoulCfgCreator gStarSoulCfgCreator;

namespace {

// One record of `size` zeros per row; null for a table without rows.
std::unique_ptr<int32_t[]> NewRecords(int32_t rows, int32_t size)
{
    // A table with zero or negative rows gets no array. Parse accepts a null result only in that
    // case, so a failed nothrow allocation for a non-empty table makes Parse fail.
    if (rows <= 0)
        return nullptr;
    // The size is multiplied in size_t, and the trailing () zero-fills every slot, which the count
    // records rely on for entries they skip.
    return std::unique_ptr<int32_t[]>(new (std::nothrow) int32_t[static_cast<size_t>(rows) * size]());
}

// The number of non-empty text cells among `count` columns from `first`.
int32_t CountTexts(ILogicCfg* table, int32_t row, int32_t first, int32_t count)
{
    int32_t n = 0;
    for (int32_t c = first; c < first + count; ++c)
        n += *SCfgGetStr(c, table, row) ? 1 : 0;
    return n;
}

template <class Table>
SCfgRowRecord RowWithRecord(int64_t id, ILogicCfg* table)
{
    SCfgRowRecord out;
    out.row = SCfgRowById(table, id);
    // An id without a row returns with a null record. Otherwise the record is looked up only when
    // the table really has the expected type, and id 1 maps to record row 0.
    if (!out.row.row)
        return out;
    if (auto* t = dynamic_cast<Table*>(table))
        out.record = t->GetRecord(static_cast<int32_t>(id - 1));
    return out;
}

} // namespace

// ---------------------------------------------------------------- level gifts

SLGiftCreator::SLGiftCreator() : STabCreatorOf<SLGift>("./settings/task/lvgift.txt")
{
    // Column 0 is the level (kLvGiftLevel), and eight item name and count pairs fill columns 1 to
    // 16.
    AddIntColumn("lv_gift_attr_lv");
    for (int32_t n = 0; n < 8; ++n) {
        AddStrColumn(SCfgName("lv_gift_attr_item_%d", n));
        AddIntColumn(SCfgName("lv_gift_attr_item_cnt_%d", n));
    }
}

bool SLGift::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    // Cleared first so a reparse keeps no levels from earlier content; a level found on several
    // rows ends up at the last one.
    m_levels.clear();
    for (int32_t r = 0; r < GetRowCount(); ++r)
        m_levels[SCfgGetInt(kLvGiftLevel, this, r)] = r;
    return true;
}

int32_t SLGift::FindRowByLevel(int32_t level, ILogicCfg* table)
{
    // A table of another type, or a null table, gives -1 just like a missing level.
    const auto* gifts = dynamic_cast<const SLGift*>(table);
    if (!gifts)
        return -1;
    auto it = gifts->m_levels.find(level);
    return it == gifts->m_levels.end() ? -1 : it->second;
}

// ---------------------------------------------------------------- festival tasks

SFestivalTaskCfgCreator::SFestivalTaskCfgCreator()
    : STabCreatorOf<SFestivalTaskCfg>("./settings/task/festivaltask.txt")
{
    AddIntColumn("festivaltask_id");
    SAddStrColumns(*this, {"festivaltask_name", "festivaltask_desc"});
    SAddIntColumns(*this, {"festivaltask_isactive", "festivaltask_limitlv", "festivaltask_buffid",
                           "festivaltask_begin_month", "festivaltask_begin_day", "festivaltask_end_month",
                           "festivaltask_end_day", "festivaltask_close_time", "festivaltask_close_appid"});
    // With six sub-tasks each ranged family adds six columns: names 12..17, rules 18..23, the nine
    // timing and broadcast families 24..77, award items 78..107 as 78 + 5i + j, counts 108..137,
    // bind flags 138..167 and the last four families 168..191, which makes 192 columns.
    const int32_t last = kFestivalSubTasks - 1;
    SAddStrColumns(*this, "festivalsubtask_name%d", 0, last);
    SAddStrColumns(*this, "festivalsubtask_rule%d", 0, last);
    for (const char* f : {"festivalsubtask_begin_hour%d", "festivalsubtask_begin_minute%d",
                          "festivalsubtask_end_hour%d", "festivalsubtask_end_minute%d",
                          "festivalsubtask_sysbroadcast_beginhour%d", "festivalsubtask_sysbroadcast_endhour%d",
                          "festivalsubtask_sysbroadcast_interval%d", "festivalsubtask_sysbroadcast_content%d",
                          "festivalsubtask_awarditem_canreceive%d"})
        SAddIntColumns(*this, f, 0, last);
    for (int32_t i = 0; i < kFestivalSubTasks; ++i)
        for (int32_t j = 0; j < 5; ++j)
            AddStrColumn(SCfgName("festivalsubtask_award_item%d%d", i, j));
    for (const char* f : {"festivalsubtask_award_item_cnt%d%d", "festivalsubtask_award_item_isbind%d%d"})
        for (int32_t i = 0; i < kFestivalSubTasks; ++i)
            for (int32_t j = 0; j < 5; ++j)
                AddIntColumn(SCfgName(f, i, j));
    SAddStrColumns(*this, "festivalsubtask_script%d", 0, last);
    SAddStrColumns(*this, "festivalsubtask_button_name%d", 0, last);
    SAddIntColumns(*this, "festivalsubtask_awarditem_isreceive_taskvalid%d", 0, last);
    SAddIntColumns(*this, "festivalsubtask_awarditem_isreceive_taskvalbit%d", 0, last);
}

bool SFestivalTaskCfg::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    const int32_t rows = GetRowCount();
    m_records = NewRecords(rows, kFestivalRecordSize);
    if (rows > 0 && !m_records)
        return false;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t* rec = &m_records[static_cast<size_t>(r) * kFestivalRecordSize];
        for (int32_t i = 0; i < kFestivalSubTasks; ++i) {
            // A sub-task with an empty rule text is skipped and keeps 0 in its slot. With rules
            // only in sub-tasks 0 and 3, the record is [2, n0, 0, 0, n3, 0, 0], where each n is
            // that sub-task's count of non-empty award items.
            if (!*SCfgGetStr(kFestivalRule0 + i, this, r))
                continue;
            ++rec[0];
            rec[1 + i] = CountTexts(this, r, kFestivalAwardItem0 + 5 * i, 5);
        }
    }
    return true;
}

const int32_t* SFestivalTaskCfg::GetRecord(int32_t row) const
{
    if (!m_records || row < 0 || row >= GetRowCount())
        return nullptr;
    return &m_records[static_cast<size_t>(row) * kFestivalRecordSize];
}

SCfgRowRecord SGetFestivalTaskRow(int32_t festivalId, ILogicCfg* table)
{
    return RowWithRecord<SFestivalTaskCfg>(festivalId, table);
}

// ---------------------------------------------------------------- server-open tasks

SSvrOpenTaskCfgCreator::SSvrOpenTaskCfgCreator()
    : STabCreatorOf<SSvrOpenTaskCfg>("./settings/task/svropentask.txt")
{
    AddIntColumn("svropentask_id");
    SAddStrColumns(*this, {"svropentask_name", "svropentask_desc"});
    SAddIntColumns(*this, {"svropentask_orderid", "svropentask_task_begin_time", "svropentask_task_end_time",
                           "svropentask_award_begin_time", "svropentask_award_end_time", "svropentask_award_mode",
                           "svropentask_is_ranklist"});
    // With ten groups, descriptions take 10..19, parameters 20..29, the four task-value families
    // 30..69, items 70..119 as 70 + 5g + j, counts 120..169 and bind flags 170..219, which makes
    // 220 columns.
    const int32_t last = kSvrOpenGroups - 1;
    SAddStrColumns(*this, "svropentask_award_group%d_desc", 0, last);
    SAddStrColumns(*this, "svropentask_award_group%d_param", 0, last);
    for (const char* f : {"svropentask_award_group%d_isfinish_taskval_id", "svropentask_award_group%d_isfinish_taskval_bit",
                          "svropentask_award_group%d_isreceive_taskval_id",
                          "svropentask_award_group%d_isreceive_taskval_bit"})
        SAddIntColumns(*this, f, 0, last);
    for (int32_t g = 0; g < kSvrOpenGroups; ++g)
        for (int32_t j = 0; j < 5; ++j)
            AddStrColumn(SCfgName("svropentask_award_group%d_item%d", g, j));
    for (const char* f : {"svropentask_award_group%d_item%d_cnt", "svropentask_award_group%d_item%d_isbind"})
        for (int32_t g = 0; g < kSvrOpenGroups; ++g)
            for (int32_t j = 0; j < 5; ++j)
                AddIntColumn(SCfgName(f, g, j));
}

bool SSvrOpenTaskCfg::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    const int32_t rows = GetRowCount();
    m_records = NewRecords(rows, kSvrOpenRecordSize);
    if (rows > 0 && !m_records)
        return false;
    // Reset to 0 on each parse, so only end times above 0 raise it.
    m_nLatestAwardEnd = 0;
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t end = SCfgGetInt(kSvrOpenAwardEndTime, this, r);
        if (end > m_nLatestAwardEnd)
            m_nLatestAwardEnd = end;
        int32_t* rec = &m_records[static_cast<size_t>(r) * kSvrOpenRecordSize];
        for (int32_t g = 0; g < kSvrOpenGroups; ++g) {
            if (!*SCfgGetStr(kSvrOpenGroupDesc0 + g, this, r))
                continue;
            ++rec[0];
            rec[1 + g] = CountTexts(this, r, kSvrOpenItem0 + 5 * g, 5);
            // Group g's five parameters come after the group count and the ten item counts: group
            // 0 at 11..15, group 9 at 56..60, which are the last of the 61 slots.
            int32_t* params = rec + 11 + kSvrOpenParams * g;
            const char* text = SCfgGetStr(kSvrOpenGroupParam0 + g, this, r);
            // An empty parameter text sets all five slots to -1; otherwise the text is split at
            // '|' into at most five numbers.
            if (!*text) {
                for (int32_t k = 0; k < kSvrOpenParams; ++k)
                    params[k] = -1;
            } else {
                SParseNumberList(text, '|', params, kSvrOpenParams);
            }
        }
    }
    return true;
}

const int32_t* SSvrOpenTaskCfg::GetRecord(int32_t row) const
{
    // Null before a successful parse, or for a row outside 0 .. row count - 1.
    if (!m_records || row < 0 || row >= GetRowCount())
        return nullptr;
    return &m_records[static_cast<size_t>(row) * kSvrOpenRecordSize];
}

SCfgRowRecord SGetSvrOpenTaskRow(int32_t taskId, ILogicCfg* table)
{
    return RowWithRecord<SSvrOpenTaskCfg>(taskId, table);
}

// ---------------------------------------------------------------- upgrade recommendations

SUpgradeCommendCfgCreator::SUpgradeCommendCfgCreator()
    : STabCreatorOf<SUpgradeCommendCfg>("./settings/task/upgradecommend.txt")
{
    AddIntColumn("upgradecommend_grade_lv");
    for (int32_t n = 0; n < 4; ++n) {
        AddStrColumn(SCfgName("upgradecommend_instance_hardlv%d", n));
        AddStrColumn(SCfgName("upgradecommend_instance_describing%d", n));
    }
    for (int32_t n = 0; n < 4; ++n) {
        AddStrColumn(SCfgName("upgradecommend_function_icon%d", n));
        AddStrColumn(SCfgName("upgradecommend_function_describ%d", n));
    }
    // After the level and the four instance pairs, function icon n lands in column 9 + 2n, and the
    // five activity ids in columns 17..21.
    SAddIntColumns(*this, "upgradecommend_activity_id%d", 0, 4);
}

bool SUpgradeCommendCfg::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    // Runs over all kUpgradeRows rows, whatever row count the file has.
    for (int32_t r = 0; r < kUpgradeRows; ++r) {
        int32_t funcs = 0;
        // Counting stops at the first gap: icons "a", "b", "", "c" give 2, and activity ids 5, 8,
        // 0, 3, 1 give 2 as well.
        while (funcs < 4 && *SCfgGetStr(kUpgradeFuncIcon0 + 2 * funcs, this, r))
            ++funcs;
        int32_t acts = 0;
        while (acts < 5 && SCfgGetInt(kUpgradeActivityId0 + acts, this, r) != 0)
            ++acts;
        m_funcCounts[r] = funcs;
        m_activityCounts[r] = acts;
    }
    return true;
}

int32_t SUpgradeCommendCfg::GetFuncCount(int32_t row) const
{
    return row >= 0 && row < kUpgradeRows ? m_funcCounts[row] : 0;
}

int32_t SUpgradeCommendCfg::GetActivityCount(int32_t row) const
{
    return row >= 0 && row < kUpgradeRows ? m_activityCounts[row] : 0;
}

// ---------------------------------------------------------------- sign-in rules

SSignupRuleSetCreator::SSignupRuleSetCreator() : STabCreatorOf<SSignupRuleSet>("./settings/item/sign_in_rule.txt")
{
    // Column 1 is the sign-in count (kSignInRuleTimes); seven reward item names follow in 2..8 and
    // their counts in 9..15.
    SAddIntColumns(*this, {"signin_rule_id", "signin_times"});
    SAddStrColumns(*this, "signin_rewards_item%d", 0, 6);
    SAddIntColumns(*this, "signin_rewards_item_cnt%d", 0, 6);
}

void SSignupRuleSet::ReadFile()
{
    // Replaces the default file read with the bundled text read for the item bundle.
    SReadBundledTabText(this, kBundleItem);
}

SCfgRow SGetSignupRuleRow(int32_t ruleId, ILogicCfg* table)
{
    return SCfgRowById(table, ruleId);
}

// ---------------------------------------------------------------- plain tables

SAppCreator::SAppCreator() : STabConfigCreator("./settings/task/app.txt")
{
    // Column 1 is the name (kAppName); this table has no derived class, so rows are used as
    // parsed.
    AddIntColumn("app_attr_id");
    SAddStrColumns(*this, {"app_attr_name", "app_attr_image", "app_attr_tips", "app_attr_triggerscript"});
    AddIntColumn("app_attr_priority");
    AddStrColumn("app_attr_tipsgainscript");
    SAddIntColumns(*this, {"app_attr_type", "app_attr_enable"});
    AddStrColumn("app_attr_effect");
}

SFirstGiftCfgCreator::SFirstGiftCfgCreator() : STabConfigCreator("./settings/player/firstgift.txt")
{
    // Two rs columns come first, then nine goods name and count pairs in columns 2..19.
    SAddStrColumns(*this, "firstgift_rs_%d", 0, 1);
    for (int32_t n = 0; n < 9; ++n) {
        AddStrColumn(SCfgName("firstgift_goodsname%d", n));
        AddIntColumn(SCfgName("firstgift_goodsnum%d", n));
    }
}

SVIPCfgCreator::SVIPCfgCreator() : STabCreatorOf<SVIPCfg>("./settings/ib/vipdesc.txt")
{
    SAddIntColumns(*this, {"vip_lv", "vip_enable", "vip_score"});
    AddStrColumn("vip_award_item");
    // The eight description columns 4..11 sit between the award item and the three buff columns
    // 12..14.
    SAddStrColumns(*this, "vip_desc_%d", 0, 7);
    SAddIntColumns(*this, {"vip_append_buff", "vip_deppend_buff", "vip_smeltgold_addcnt"});
}

SVCardCfgCreator::SVCardCfgCreator() : STabCreatorOf<SVCardCfg>("./settings/ib/vcard.txt")
{
    AddIntColumn("vcard_func_id");
    AddStrColumn("vcard_desc");
    AddIntColumn("vcard_buff_id");
}

SInstanListCfgCreator::SInstanListCfgCreator() : STabCreatorOf<SInstanListCfg>("./settings/task/instanlist.txt")
{
    SAddIntColumns(*this, {"instanlist_instance_id", "instanlist_hard_lv"});
}

SStarSoulCfgCreator::SStarSoulCfgCreator() : STabCreatorOf<SStarSoulCfg>("./settings/player/starsoul.txt")
{
    AddIntColumn("starsoulcfg_index_id");
    SAddStrColumns(*this, {"starsoulcfg_starsoul_str", "starsoulcfg_starsoul_id"});
}
