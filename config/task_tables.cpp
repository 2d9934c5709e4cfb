/*
 * Declares the column layouts of the task config tables and the global creators that build them.
 * Three tables do extra work once their text parses: the task list groups its rows by the "group"
 * column, the random-range table counts each pool's leading task ids, and the circle table maps
 * task ids to circle rows. The circle table reads the random-range table through gLogicCfgMgr, so
 * "taskrandrange" must be loaded before it. The reward-item pools form a numbered family, and
 * their readers carry precomputed win and lose weight sums.
 */
#include "config/task_tables.h"

#include "config/cfg_numbers.h"
#include "config/style_tables.h"

const SCfgFamilyDesc kTaskRewardItemFamily = {"taskrewarditem%d", "./settings/task/taskrewarditem%d.txt", 1,
                                              kTaskRwdItemCount, 1, ECfgFamilyRule::kOpens, -1, false};

STaskCfgSetCreator gTaskCfgSetCreator;
STaskSeriesCfgCreator gTaskSeriesCfgCreator;
STaskValCreator gTaskValCreator;
STaskRandRangeCfgCreator gTaskRandRangeCfgCreator;
SCircleTaskCfgCreator gCircleTaskCfgCreator;
SScheduleTaskCfgCreator gScheduleTaskCfgCreator;
SScheduleTaskRwdCreator gScheduleTaskRwdCreator;
SRandomTaskCfgCreator gRandomTaskCfgCreator;
SGBossCfgCreator gGBossCfgCreator;
// Pool n of the family is backed by element n - 1.
STaskRwdItemSetCreator gTaskRwdItemSetCreators[kTaskRwdItemCount];
STowerRaidCfgCreator gTowerRaidCfgCreator;

// ---------------------------------------------------------------- task list

STaskCfgSetCreator::STaskCfgSetCreator() : STabCreatorOf<STaskCfgSet>("./settings/task/task.txt")
{
    // The order of the Add calls fixes the column numbers: "group" lands at 18 and "category" at
    // 20, and the last column, "verifylv", is 41, giving the 42 of kTaskColumnCount. Inserting a
    // column before them shifts these numbers and breaks the enum.
    AddIntColumn("id");
    AddStrColumn("name");
    SAddIntColumns(*this, {"flags", "scoreid", "actjoinBuff", "signupBuff", "desccircle", "descparam",
                           "descminval", "expecttime", "failpar_exp", "failpar_silver", "failpar_money",
                           "failpar_taskval", "incpar_exp", "incpar_silver", "incpar_money", "incpar_taskval",
                           "group", "enabled", "category", "activitytype", "datetype"});
    SAddStrColumns(*this, {"dateparam", "timeparam", "singupimage"});
    SAddIntColumns(*this, {"gainef", "direactive", "recommandlv", "autorunmask", "taskdonelimit", "publish",
                           "scheduleval"});
    AddStrColumn("clickscripts");
    SAddIntColumns(*this, {"apptype", "task_color"});
    AddStrColumn("task_simp_desc");
    SAddIntColumns(*this, {"taskback_offlineexp_cfg0", "taskback_offlineexp_cfg1", "taskback_offlinegold_cfg0",
                           "taskback_offlinegold_cfg1", "verifylv"});
}

bool STaskCfgSet::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    // Runs only after a successful parse; a failed parse leaves the old groups in place.
    BuildGroups();
    return true;
}

void STaskCfgSet::BuildGroups()
{
    // Cleared first so that a reparse does not append to the previous contents.
    for (auto& group : m_groups)
        group.clear();
    const int32_t rows = GetRowCount();
    for (int32_t r = 0; r < rows; ++r) {
        // The unsigned cast turns a negative cell into a huge value, so one bound check rejects
        // both ends; -1 becomes 4294967295, which is at least 512.
        const uint32_t g = static_cast<uint32_t>(SCfgGetInt(kTaskGroup, this, r));
        // Break rather than continue: the first out-of-range row stops the grouping for every
        // later row.
        if (g >= static_cast<uint32_t>(kTaskGroupCount))
            break;
        // Stores the 1-based row number, not the "id" cell; row 0 is stored as 1.
        m_groups[g].push_back(r + 1);
    }
}

const std::vector<int32_t>& STaskCfgSet::GetGroup(int32_t g) const
{
    // A static empty vector keeps the returned reference valid when g is out of range.
    static const std::vector<int32_t> kNone;
    return g >= 0 && g < kTaskGroupCount ? m_groups[g] : kNone;
}

int32_t SGetTaskCategory(int32_t taskId, ILogicCfg* table)
{
    return SCfgGetIntById(taskId, table, kTaskCategory);
}

// ---------------------------------------------------------------- plain tables

STaskSeriesCfgCreator::STaskSeriesCfgCreator() : STabCreatorOf<STaskSeriesCfg>("./settings/task/taskseries.txt")
{
    AddIntColumn("task_series_id");
    SAddStrColumns(*this, {"task_series_name", "task_series_image"});
    SAddIntColumns(*this, {"task_series_abandall", "task_series_canforcecomplete", "task_series_forececomplete_ib"});
    AddStrColumn("task_series_forececomplete_item");
    SAddIntColumns(*this, {"task_series_forececomplete_itemcount", "task_series_forececomplete_money",
                           "task_series_forececomplete_money_cond_lv", "task_series_forececomplete_money_param"});
}

STaskValCreator::STaskValCreator() : STabCreatorOf<STaskVal>("./settings/dummy/taskvaldesc.txt")
{
    AddIntColumn("taskval_syncable");
    AddStrColumn("taskval_dscasmoney");
}

SScheduleTaskCfgCreator::SScheduleTaskCfgCreator()
    : STabCreatorOf<SScheduleTaskCfg>("./settings/task/scheduletasks.txt")
{
    AddIntColumn("task_schedule_task_id");
    AddStrColumn("task_schedule_task_desc");
    AddIntColumn("task_schedule_task_lv");
}

SScheduleTaskRwdCreator::SScheduleTaskRwdCreator()
    : STabCreatorOf<SScheduleTaskRwd>("./settings/task/scheduletasksrwd.txt")
{
    AddIntColumn("task_schedule_rwd_limit");
    // Four reward slots, each an item string followed by its count, so slot n uses columns 1 + 2n
    // and 2 + 2n.
    for (int32_t n = 0; n < 4; ++n) {
        AddStrColumn(SCfgName("task_schedule_rwd_%d_item", n));
        AddIntColumn(SCfgName("task_schedule_rwd_%d_cnt", n));
    }
}

SRandomTaskCfgCreator::SRandomTaskCfgCreator() : STabCreatorOf<SRandomTasktCfg>("./settings/task/randomtask.txt")
{
    SAddIntColumns(*this, {"randomtask_rantask_id", "randomtask_cdannal_id", "randomtask_direcktask_id",
                           "randomtask_ending_id"});
    // After the four id columns, each level band takes three columns, so band n starts at column 4
    // + 3n.
    for (int32_t n = 0; n < 4; ++n) {
        AddIntColumn(SCfgName("randomtask_randataid%d", n));
        AddIntColumn(SCfgName("randomtask_minlv%d", n));
        AddIntColumn(SCfgName("randomtask_maxlv%d", n));
    }
}

SGBossCfgCreator::SGBossCfgCreator() : STabCreatorOf<SGBossCfg>("./settings/task/gboss.txt")
{
    AddStrColumn("gboss_cond");
    SAddIntColumns(*this, {"gboss_suc_rate", "gboss_failed_rate"});
}

STowerRaidCfgCreator::STowerRaidCfgCreator() : STabCreatorOf<STowerRaidCfg>("./settings/task/towerraid.txt")
{
    SAddIntColumns(*this, {"tower_layer", "tower_map_id"});
    AddStrColumn("tower_map_player_pos");
    AddIntColumn("tower_map_trans_npc_id");
    AddStrColumn("tower_map_trans_npc_pos");
    AddIntColumn("tower_map_special_npc_id");
    AddStrColumn("tower_map_special_npc_pos");
    // Thirteen spawn slots (0..12) of eight columns each. Spawn n starts at column 7 + 8n, after
    // the seven fixed map columns.
    for (int32_t n = 0; n <= 12; ++n) {
        AddIntColumn(SCfgName("tower_map_spawn_%d_npc_id", n));
        AddIntColumn(SCfgName("tower_map_spawn_%d_cnt", n));
        AddIntColumn(SCfgName("tower_map_spawn_%d_lv", n));
        AddIntColumn(SCfgName("tower_map_spawn_%d_tmlt_mapid", n));
        AddStrColumn(SCfgName("tower_map_spawn_%d_tmplategroupname", n));
        AddIntColumn(SCfgName("tower_map_spawn_%d_base_npc_id", n));
        AddIntColumn(SCfgName("tower_map_spawn_%d_range", n));
        AddIntColumn(SCfgName("tower_map_spawn_%d_rand_dir", n));
    }
}

// ---------------------------------------------------------------- random-range pools

STaskRandRangeCfgCreator::STaskRandRangeCfgCreator()
    : STabCreatorOf<STaskRandRangeCfg>("./settings/task/taskrandrange.txt")
{
    AddIntColumn("task_rand_range_id");
    // Pair n holds its task id at 1 + 2n and its range at 2 + 2n, which kTaskRandId0 relies on.
    for (int32_t n = 0; n < kTaskRandPoolPairs; ++n) {
        AddIntColumn(SCfgName("taskrand_rand_id%d", n));
        AddIntColumn(SCfgName("taskrand_rand_range%d", n));
    }
}

bool STaskRandRangeCfg::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    // Reset so that rows the new table lacks report 0 and not an earlier size.
    for (int32_t& size : m_sizes)
        size = 0;
    // Only the first 256 rows get a size; later rows always report 0.
    const int32_t rows = GetRowCount() < kTaskRandPoolRows ? GetRowCount() : kTaskRandPoolRows;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t count = 0;
        // Counts the pairs only up to the first task id of 0, so pairs after a gap are ignored.
        // Ids 5, 9, 0, 7 give a size of 2.
        while (count < kTaskRandPoolPairs && SCfgGetInt(kTaskRandId0 + 2 * count, this, r) != 0)
            ++count;
        m_sizes[r] = count;
    }
    return true;
}

int32_t STaskRandRangeCfg::GetPoolSize(int32_t row) const
{
    return row >= 0 && row < kTaskRandPoolRows ? m_sizes[row] : 0;
}

// ---------------------------------------------------------------- circle series

SCircleTaskCfgCreator::SCircleTaskCfgCreator()
    : STabCreatorOf<SCircleTaskCfg>("./settings/task/circletaskseries.txt")
{
    AddIntColumn("task_rand_range_id");
    // Level group n uses columns 1 + 3n (min), 2 + 3n (max) and 3 + 3n (pool). The 250 groups end
    // at column 750, which puts "task_circle_rcvtask_id" at 751.
    for (int32_t n = 0; n < kCircleLvGroups; ++n) {
        AddIntColumn(SCfgName("task_series_lv_group_task_lv_min%d", n));
        AddIntColumn(SCfgName("task_series_lv_group_task_lv_max%d", n));
        AddIntColumn(SCfgName("task_series_lv_group_task%d", n));
    }
    SAddIntColumns(*this, {"task_circle_rcvtask_id", "task_circle_specialseries", "task_circle_fixpickrand",
                           "task_circle_forececomplete_ib"});
    AddStrColumn("task_circle_forececomplete_item");
    SAddIntColumns(*this, {"task_circle_forececomplete_itemcount", "task_circle_forececomplete_money",
                           "task_circle_forececomplete_money_cond_lv", "task_circle_forececomplete_money_param",
                           "task_circle_forececomplete_able"});
}

bool SCircleTaskCfg::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    // Without a manager or a loaded random-range table the parse fails, even though the plain
    // parse succeeded.
    ILogicCfgReader* reader = gLogicCfgMgr ? gLogicCfgMgr->GetReader(kTaskRandRangeName) : nullptr;
    if (!reader)
        return false;
    // The index keeps only row numbers, so the reader can be released as soon as the index is
    // built.
    BuildIndex(reader->GetCfg());
    reader->Release();
    return true;
}

void SCircleTaskCfg::BuildIndex(ILogicCfg* randRange)
{
    // Cleared so that tasks dropped from the tables no longer map to a circle.
    for (uint16_t& entry : m_index)
        entry = 0;
    const int32_t poolRows = SCfgGetRowCount(randRange);
    // The row number + 1 fits the 16-bit entries for every row that can
    // reach the index; later rows would wrap and are left out.
    const int32_t rows = GetRowCount() < 65535 ? GetRowCount() : 65535;
    for (int32_t r = 0; r < rows; ++r) {
        // Only the first five level groups of each row feed the index; the other groups are parsed
        // but not indexed.
        for (int32_t n = 0; n < kCircleIndexedGroups; ++n) {
            const int32_t min = SCfgGetInt(kCircleLvMin0 + 3 * n, this, r);
            const int32_t max = SCfgGetInt(kCircleLvMin0 + 1 + 3 * n, this, r);
            const int32_t pool = SCfgGetInt(kCircleLvMin0 + 2 + 3 * n, this, r);
            // The pool cell is a 1-based row of the random-range table. Bands that are reversed,
            // or that name a pool of 0 or beyond the table's rows, are skipped.
            if (max < min || pool < 1 || pool > poolRows)
                continue;
            for (int32_t k = 0; k < kTaskRandPoolPairs; ++k) {
                // Walks the pool's pairs directly and stops at the first id of 0, matching
                // GetPoolSize without depending on its 256-row limit.
                const int32_t t = SCfgGetInt(kTaskRandId0 + 2 * k, randRange, pool - 1);
                if (t == 0)
                    break;
                // Ids outside 1..4096 are dropped. A later circle row overwrites an earlier one:
                // if task 7 appears in rows 0 and 3, entry 6 ends up holding 4.
                if (t >= 1 && t <= kCircleTaskIds)
                    m_index[t - 1] = static_cast<uint16_t>(r + 1);
            }
        }
    }
}

int32_t SCircleTaskCfg::GetCircleOfTask(int32_t taskId) const
{
    // The result is the circle row + 1, so 0 is free to mean that the task is in no circle.
    return taskId >= 1 && taskId <= kCircleTaskIds ? m_index[taskId - 1] : 0;
}

// ---------------------------------------------------------------- reward pools

STaskRwdItemSetCreator::STaskRwdItemSetCreator()
{
    AddIntColumn("taskwrditem_id");
    AddStrColumn("taskwrditem_win_itemid");
    SAddIntColumns(*this, {"taskwrditem_win_itemweight", "taskwrditem_win_item_isbanner"});
    AddStrColumn("taskwrditem_lose_itemid");
    SAddIntColumns(*this, {"taskwrditem_lose_itemweight", "taskwrditem_lose_item_isbanner"});
}

bool SRegisterTaskRewardItemCfgs(ILogicCfgMgr* mgr)
{
    return SRegisterCfgFamily(mgr, kTaskRewardItemFamily, gTaskRwdItemSetCreators);
}

STaskRwdWeightSums SSumTaskRwdWeights(ILogicCfg* table)
{
    // 64-bit accumulators keep the sums exact before they are clamped into the 32-bit result.
    int64_t win = 0;
    int64_t lose = 0;
    const int32_t rows = SCfgGetRowCount(table);
    for (int32_t r = 0; r < rows; ++r) {
        win += SCfgGetInt(kTaskRwdItemWinWeight, table, r);
        lose += SCfgGetInt(kTaskRwdItemLoseWeight, table, r);
    }
    return {SClampToInt32(win), SClampToInt32(lose)};
}

void STaskRwdItemReaders::Fetch(ILogicCfgMgr* mgr, SCfgReaderMap* nameMap)
{
    // Fills slot and the name map; the pools it leaves empty are skipped below.
    SFetchCfgFamily(mgr, kTaskRewardItemFamily, slot, nameMap);
    for (int32_t i = 0; i < kTaskRwdItemCount; ++i) {
        // Only pools with a reader get new sums; the others keep their sums, which start at 0.
        if (slot[i])
            sums[i] = SSumTaskRwdWeights(slot[i]->GetCfg());
    }
}
