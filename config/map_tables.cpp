/*
 * Declares the column layouts of the map tables, the families of per-map and reward tables, and
 * every creator instance, then reads rows back. Each creator's constructor adds columns in
 * column-number order, which fixes the numbers in the header's enums. Parse overrides run the base
 * parse first, then either check rows (spawn, trap) or build a per-map index (instance choice).
 * The static accessors read whatever table version they are handed. The per-map creators of one
 * family share a single column declaration held in a function-local static. SMapCfgReaders fetches
 * one reader per family slot, and SGet*Table turns a 1-based id into that slot.
 */
#include "config/map_tables.h"

#include <cmath>
#include <cstring>

#include "config/cfg_numbers.h"
#include "config/res_bundle.h"

// Registered names: "MapTemplate", "InstanceChoice", "InstanceClean",
// "MSpawn_%d", "MArea_%d", "MReve_%d", "MTrap_%d" (1..512), "instrwd%d"
// (1..64), "PathSet".

const SCfgFamilyDesc kMapSpawnFamily = {"MSpawn_%d", "./settings/map/spawn/%d.txt", 1, kMapCfgCount, 0,
                                        ECfgFamilyRule::kBundled, kBundleSpawn, false};
// Unlike spawn, revive and trap, the area family names no bundle slot (-1) and uses the kPakExists
// rule.
const SCfgFamilyDesc kMapAreaFamily = {"MArea_%d", "./settings/map/area/%d.txt", 1, kMapCfgCount, 0,
                                       ECfgFamilyRule::kPakExists, -1, false};
const SCfgFamilyDesc kMapReviveFamily = {"MReve_%d", "./settings/map/revive/%d.txt", 1, kMapCfgCount, 0,
                                         ECfgFamilyRule::kBundled, kBundleRevive, false};
const SCfgFamilyDesc kMapTrapFamily = {"MTrap_%d", "./settings/map/trap/%d.txt", 1, kMapCfgCount, 0,
                                       ECfgFamilyRule::kBundled, kBundleTrap, false};
// The reward family uses the kOpens rule and its own count of 64 files.
const SCfgFamilyDesc kInstRwdFamily = {"instrwd%d", "./settings/map/instrwd/r%d.txt", 1, kInstRwdCount, 0,
                                       ECfgFamilyRule::kOpens, -1, true};

SMapTemplateSetCreator gMapTemplateSetCreator;
SInstanceChoiceCreator gInstanceChoiceCreator;
SInstanceCleanCreator gInstanceCleanCreator;
// Each per-map family's creators share one declaration of its columns
// (declared at the first creator), so the 512 of a family cost one.
SMapSpawnCfgCreator gMapSpawnCfgCreators[kMapCfgCount];
SMapAreaCfgCreator gMapAreaCfgCreators[kMapCfgCount];
SMapReviveCfgCreator gMapReviveCfgCreators[kMapCfgCount];
SMapTrapCfgCreator gMapTrapCfgCreators[kMapCfgCount];
// Unlike the per-map families, each reward creator declares its own columns in its constructor.
SInstRwdCreator gInstRwdCreators[kInstRwdCount];
SMapPathSetCreator gMapPathSetCreator;
SInsRankCfgCreator gInsRankCfgCreator;

// ---------------------------------------------------------------- positions

bool SIsValidPos(const SPoint3& pos)
{
    // Zero counts as valid, so the origin passes; only a negative coordinate fails.
    return pos.x >= 0 && pos.y >= 0 && pos.z >= 0;
}

bool SParseMapPos(const char* text, SMapPos* out)
{
    int32_t v[4] = {};
    // The null check runs before parsing, and *out is written only after all four numbers are
    // read, so a failed parse leaves the record unchanged.
    if (!out || SParseNumberList(text, ',', v, 4) != 4)
        return false;
    // The four numbers go to mapId, x, y and z in that order; aux is skipped.
    out->mapId = v[0];
    out->x = v[1];
    out->y = v[2];
    out->z = v[3];
    return true;
}

// ---------------------------------------------------------------- map templates

SMapTemplateSetCreator::SMapTemplateSetCreator() : STabCreatorOf<SMapTemplateSet>(kMapTemplatePath)
{
    // Column numbers come from counting these calls, with ranged calls inclusive. For example,
    // map_parent_id lands at 117 because the 28 lvbalance params take 89..116.
    AddIntColumn("map_id");
    SAddStrColumns(*this, {"map_name", "map_res_name", "map_load_res_name", "map_desc"});
    SAddIntColumns(*this, {"map_width", "map_hight", "map_cate", "map_type", "map_isinstance",
                           "map_instance_max_count", "map_instance_max_playercount", "map_instance_lifetime"});
    // Each format gets three columns (levels 0..2) before the next format starts, giving columns
    // 13..36.
    for (const char* format : {"map_instance_lv_min_%d", "map_instance_fatigue_%d", "map_instance_reqcount_%d",
                               "map_instance_recommend_%d", "map_instance_base_exp_%d",
                               "map_instance_base_avg_lv_%d", "map_instance_base_time_%d",
                               "map_instance_trans_id_%d"})
        SAddIntColumns(*this, format, 0, 2);
    // Interleaved per level: endgame score then reward score, at 37, 38 for level 0 up to 41, 42
    // for level 2.
    for (int32_t l = 0; l < 3; ++l) {
        AddIntColumn(SCfgName("map_inst_rank_endgame_score_lv_%d", l));
        AddIntColumn(SCfgName("map_inst_rank_rwd_score_lv_%d", l));
    }
    AddStrColumn("map_instance_boose_res");
    SAddIntColumns(*this, {"map_instance_sex", "map_instance_team_need", "map_instance_team_bigteam",
                           "map_instance_series_mask", "map_instance_status_need", "map_instance_rempos_map_id",
                           "map_instance_rempos_rev_id", "map_instance_revivepos_id",
                           "map_instance_director_npc_id", "map_instance_reenterable",
                           "map_instance_reenterofflinelimit", "map_tabmap_scale", "map_tabmap_picwidth",
                           "map_tabmap_pichight", "map_tabmap_offset_x", "map_tabmap_offset_y",
                           "map_tabmap_fixwidth", "map_tabmap_fixhight", "map_minimap_scale",
                           "map_mini_picwidth", "map_mini_pichight", "map_mini_pic_x_num", "map_mini_pic_y_num",
                           "map_offsetx", "map_offsety"});
    SAddStrColumns(*this, {"map_monster_music", "map_boos_music"});
    SAddIntColumns(*this, {"map_def_enterpos", "map_random_task_rand_id", "map_camp_rp_style", "map_flags",
                           "map_activity_autochg_id"});
    SAddIntColumns(*this, "map_skill_limit_cate_%d", 0, 4);
    SAddIntColumns(*this, "map_item_limit_cate_%d", 0, 4);
    AddStrColumn("map_swap_music");
    SAddIntColumns(*this, {"map_barrier_style", "map_lvbalance_methord"});
    SAddIntColumns(*this, "map_lvbalance_param%d", 0, 27);
    SAddIntColumns(*this, {"map_parent_id", "map_enter_status", "map_leave_status"});
    SAddIntColumns(*this, "map_instance_endgainachiveid_%d", 0, 2);
    AddIntColumn("map_ef_playercount");
    AddStrColumn("map_enter_uief");
    SAddIntColumns(*this, {"map_ef_recycletime", "map_rec_lvmin", "map_rec_lvmax"});
    SAddIntColumns(*this, "map_instance_rwd_lv_%d", 0, 2);
    SAddIntColumns(*this, "map_instance_rwd_coin_lv_%d", 0, 2);
    SAddStrColumns(*this, "map_instance_drop_item%d", 0, 3);
    // Level 1 items 0..3, then level 2, at 138..145, after the four unsuffixed drop columns at
    // 134..137.
    for (int32_t level = 1; level <= 2; ++level)
        for (int32_t item = 0; item < 4; ++item)
            AddStrColumn(SCfgName("map_instance_drop_item%d_lv%d", item, level));
    SAddStrColumns(*this, "map_instance_rwd_itemdesc_lv_%d", 0, 2);
    SAddStrColumns(*this, "map_instance_rwd_totaldesc_lv_%d", 0, 2);
    // Point p takes x, y and desc at 152 + 3p; point 7 ends at 175.
    for (int32_t p = 0; p < 8; ++p) {
        AddIntColumn(SCfgName("map_tabmap_p_%d_x", p));
        AddIntColumn(SCfgName("map_tabmap_p_%d_y", p));
        AddStrColumn(SCfgName("map_tabmap_p_%d_desc", p));
    }
    AddStrColumn("map_scene_ef");
    SAddStrColumns(*this, "map_scene_ef_lv%d", 0, 2);
    // Three columns per level, at 180 + 3l.
    for (int32_t l = 0; l < 3; ++l) {
        AddIntColumn(SCfgName("map_instance_timeslimit_lv_%d", l));
        AddIntColumn(SCfgName("map_instance_timeslimittype_lv_%d", l));
        AddIntColumn(SCfgName("map_instance_playerlimit_lv_%d", l));
    }
    SAddIntColumns(*this, {"map_ef_npcfindlimit", "map_ef_bossid", "map_spawn_ef", "map_user_revive_detail",
                           "map_pvprule_use", "map_instanceclean_rule", "map_user_revive_local_costib",
                           "map_user_revive_remote_costib"});
}

SCfgRow SGetMapTemplateRow(ILogicCfg* table, int32_t mapId)
{
    return SCfgRowById(table, mapId);
}

int32_t SGetParentMapId(ILogicCfg* table, int32_t mapId)
{
    const SCfgRow row = SGetMapTemplateRow(table, mapId);
    // Rejects a missing row, and also a schema too short for column 117 or with a non-integer
    // column there, so the read below never indexes past the columns.
    if (!row.row || row.schema->columns.size() <= static_cast<size_t>(kMapTplParentId) ||
        row.schema->columns[kMapTplParentId].type != kCfgColInt)
        return -1;
    const int32_t parent = SCfgRow::GetInt(kMapTplParentId, row);
    // 0 means no parent, so the map is its own parent: map 12 with parent 0 gives 12, and with
    // parent 10 gives 10.
    return parent == 0 ? mapId : parent;
}

// ---------------------------------------------------------------- instance choice

SInstanceChoiceCreator::SInstanceChoiceCreator() : STabCreatorOf<SInstanceChoice>(kInstanceChoicePath)
{
    // Five group columns, then 14 per sub-map, so the 15 sub-maps end at 5 + 210 = 215 columns.
    AddIntColumn("instance_choice_group_id");
    SAddStrColumns(*this, {"instance_choice_group_name", "instance_choice_group_desc",
                           "instance_choice_group_image"});
    AddIntColumn("instance_choice_group_mapcount");
    for (int32_t k = 0; k < kInstChoiceSubMaps; ++k) {
        AddIntColumn(SCfgName("instance_choice_map_id%d_lv%d", k, 0));
        AddIntColumn(SCfgName("instance_choice_map_pos_x%d", k));
        AddIntColumn(SCfgName("instance_choice_map_pos_y%d", k));
        AddIntColumn(SCfgName("instance_choice_map_flag%d", k));
        AddIntColumn(SCfgName("instance_choice_map_enterpos%d", k));
        AddStrColumn(SCfgName("instance_choice_map_desc%d", k));
        AddStrColumn(SCfgName("instance_choice_map_boss_image%d", k));
        AddStrColumn(SCfgName("instance_choice_map_boss_mini_disable%d", k));
        AddStrColumn(SCfgName("instance_choice_map_boss_mini_enable%d", k));
        AddStrColumn(SCfgName("instance_choice_map_page%d", k));
        AddIntColumn(SCfgName("instance_choice_map_lvmask%d", k));
        AddIntColumn(SCfgName("instance_choice_map_cond_mapid%d", k));
        AddIntColumn(SCfgName("instance_choice_map_cond_lv%d", k));
        AddIntColumn(SCfgName("instance_choice_cond_priority%d", k));
    }
}

bool SInstanceChoice::Parse(ILogicCfg* previous)
{
    // The index is built only after a successful base parse.
    if (!STabConfigHelper::Parse(previous))
        return false;
    BuildIndex();
    return true;
}

namespace {

inline bool IsIndexedMap(int32_t mapId)
{
    // 0 is excluded because a zero id ends a group's sub-maps, and ids of 512 or more have no
    // record.
    return mapId > 0 && mapId < kInstChoiceMapIds;
}

} // namespace

void SInstanceChoice::BuildIndex()
{
    // BuildIndex can run again. Without clearing, the old fields would stay and the dependants
    // vectors would keep growing with push_back.
    for (SInstChoiceMapInfo& info : m_info)
        info = SInstChoiceMapInfo{};
    m_maps.clear();
    const int32_t rows = GetRowCount();
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t k = 0; k < kInstChoiceSubMaps; ++k) {
            // Sub-map k starts at 5 + 14k: for k = 2 the map id is at column 33, the level mask at
            // 43, the condition map at 44 and its level at 45.
            const int32_t base = kInstChoiceSubMap0 + kInstChoiceSubMapStride * k;
            const int32_t m = SCfgGetInt(base + kInstChoiceMapId, this, i);
            // A zero id ends this group's sub-maps, so any later non-zero sub-maps in the row are
            // ignored.
            if (m == 0)
                break;
            // An out-of-range id is skipped, but scanning moves on to the next sub-map.
            if (!IsIndexedMap(m))
                continue;
            const int32_t mask = SCfgGetInt(base + kInstChoiceLvMask, this, i);
            int32_t lowest = 0;
            // Takes the lowest set bit among bits 0..2: mask 6 (binary 110) gives 1; mask 0, or a
            // mask with only higher bits set, leaves 0.
            for (int32_t l = 0; l < 3; ++l) {
                if (mask & (1 << l)) {
                    lowest = l;
                    break;
                }
            }
            // When a map id appears more than once, the last occurrence overwrites the record's
            // fields, while each occurrence adds its own dependant to its condition map.
            SInstChoiceMapInfo& info = m_info[m];
            info.condMapId = SCfgGetInt(base + kInstChoiceCondMapId, this, i);
            info.condLevel = SCfgGetInt(base + kInstChoiceCondLv, this, i);
            info.lowestLevel = lowest;
            // Stored 1-based so that 0, left by the reset, means the map is in no group.
            info.groupRow = i + 1;
            info.subMapIndex = k;
            // A condition map of 0 or out of range stays in the record but gets no dependant
            // entry.
            if (IsIndexedMap(info.condMapId))
                m_info[info.condMapId].dependants.push_back({m, lowest, info.condLevel});
            // The set removes duplicate ids and keeps them ascending.
            m_maps.insert(m);
        }
    }
}

const SInstChoiceMapInfo* SInstanceChoice::GetMapInfo(int32_t mapId) const
{
    // Id 0 is accepted, but BuildIndex never fills it, so its record is always empty.
    return mapId >= 0 && mapId < kInstChoiceMapIds ? &m_info[mapId] : nullptr;
}

SInstanceChoice* SAsInstanceChoice(ILogicCfg* table)
{
    // The kind check comes first so the downcast to STabConfigHelper only happens for tab tables;
    // dynamic_cast then returns null for tab tables of any other class.
    if (!table || table->GetCfgKind() != kLogicCfgTab)
        return nullptr;
    return dynamic_cast<SInstanceChoice*>(static_cast<STabConfigHelper*>(table));
}

SCfgRow SGetInstanceChoiceRow(ILogicCfg* table, int32_t groupId)
{
    return SCfgRowById(table, groupId);
}

// ---------------------------------------------------------------- instance clean

SInstanceCleanCreator::SInstanceCleanCreator() : STabCreatorOf<SInstanceCleanCfg>(kInstanceCleanPath)
{
    // After the id and description, each level l holds a 26-column block (6 ints, 4 texts, 4 ints,
    // 4 ints, 4 texts, 4 ints) starting at 2 + 26l.
    AddIntColumn("instanceclean_ruleid");
    AddStrColumn("instanceclean_desc");
    for (int32_t l = 0; l < 3; ++l) {
        for (const char* f : {"instanceclean_isenable_cleaninstlv%d", "instanceclean_finish_statusid_lv%d",
                              "instanceclean_gold_costgold_lv%d", "instanceclean_gold_costfightval_lv%d",
                              "instanceclean_gold_costtime_lv%d", "instanceclean_gold_expcfg_lv%d"})
            AddIntColumn(SCfgName(f, l));
        for (int32_t item = 0; item < 4; ++item)
            AddStrColumn(SCfgName("instanceclean_gold_award_item%d_lv%d", item, l));
        for (int32_t item = 0; item < 4; ++item)
            AddIntColumn(SCfgName("instanceclean_gold_award_itempro%d_lv%d", item, l));
        for (const char* f : {"instanceclean_ib_costgold_lv%d", "instanceclean_ib_costfightval_lv%d",
                              "instanceclean_ib_costtime_lv%d", "instanceclean_ib_expcfg_lv%d"})
            AddIntColumn(SCfgName(f, l));
        for (int32_t item = 0; item < 4; ++item)
            AddStrColumn(SCfgName("instanceclean_ib_award_item%d_lv%d", item, l));
        for (int32_t item = 0; item < 4; ++item)
            AddIntColumn(SCfgName("instanceclean_ib_award_itempro%d_lv%d", item, l));
    }
}

SCfgRow SGetInstanceCleanRow(ILogicCfg* table, int32_t ruleId)
{
    return SCfgRowById(table, ruleId);
}

// ---------------------------------------------------------------- spawn

SMapSpawnCfgCreator::SMapSpawnCfgCreator()
{
    // Built once, by the first constructor to run; all 512 spawn creators then share the same
    // declaration through ShareSchema.
    static const STabConfigCreator* const columns = [] {
        auto* c = new STabConfigCreator;   // kept to the end, like the creators
        SAddIntColumns(*c, {"map_spawn_id", "map_spawn_objtype", "map_spawn_objid", "map_spawn_lv", "map_spawn_x",
                            "map_spawn_y", "map_spawn_z", "map_spawn_dir", "map_spawn_rol", "map_spawn_pitch",
                            "map_spawn_range", "map_spawn_count", "map_spawn_instance_lv_limit",
                            "map_spawn_instance_lv_limit_max", "map_spawn_lvoffset"});
        c->AddStrColumn("map_spawn_name");
        SAddIntColumns(*c, {"map_spawn_initdisable", "map_spawn_autoreborn", "map_spawn_moviestay",
                            "map_spawn_camp"});
        c->AddStrColumn("map_spawn_movierolename");
        SAddIntColumns(*c, {"map_spawn_movie_x", "map_spawn_movie_y", "map_spawn_movie_z", "map_spawn_movie_dir",
                            "map_spawn_movie_rol", "map_spawn_movie_pitch", "map_spawn_flag",
                            "map_spawn_style"});
        return c;
    }();
    ShareSchema(*columns);
}

void SMapSpawnCfg::ReadFile()
{
    SReadBundledTabText(this, kBundleSpawn);
}

bool SMapSpawnCfg::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    for (int32_t r = 0; r < GetRowCount(); ++r) {
        // Checks stop at the first bad cell, so a row with several faults reports only the object
        // id. A missing column reads -1 and is refused too.
        if (SCfgGetInt(kSpawnObjId, this, r) < 1)
            return RefuseCell(r, kSpawnObjId, "an object id is 1 or more");
        if (SCfgGetInt(kSpawnLvOffset, this, r) < 0)
            return RefuseCell(r, kSpawnLvOffset, "a level offset is 0 or more");
        if (SCfgGetInt(kSpawnRange, this, r) < 0)
            return RefuseCell(r, kSpawnRange, "a range is 0 or more");
    }
    return true;
}

int32_t SMapSpawnCfg::GetInt(ILogicCfg* table, int32_t n, int32_t column)
{
    // n is 1-based: n = 1 reads row 0. Out-of-range n gives 0 here, unlike the -1 a missing column
    // reads.
    if (n < 1 || n > SCfgGetRowCount(table))
        return 0;
    return SCfgGetInt(column, table, n - 1);
}

const char* SMapSpawnCfg::GetString(ILogicCfg* table, int32_t n, int32_t column)
{
    if (n < 1 || n > SCfgGetRowCount(table))
        return nullptr;
    return SCfgGetStr(column, table, n - 1);
}

int32_t SMapSpawnCfg::FindRowByName(ILogicCfg* table, const char* name)
{
    // Row numbers returned are 1-based, so 0 can stand for "not found".
    if (!name || !*name)
        return 0;
    const int32_t rows = SCfgGetRowCount(table);
    for (int32_t r = 0; r < rows; ++r) {
        // The first row that matches wins.
        if (std::strcmp(SCfgGetStr(kSpawnName, table, r), name) == 0)
            return r + 1;
    }
    return 0;
}

// ---------------------------------------------------------------- revive

SMapReviveCfgCreator::SMapReviveCfgCreator()
{
    static const STabConfigCreator* const columns = [] {
        auto* c = new STabConfigCreator;   // kept to the end, like the creators
        SAddIntColumns(*c, {"revive_id", "revive_pos_info_x", "revive_pos_info_y", "revive_pos_info_z",
                            "revive_pos_info_rol", "revive_pos_info_pitch", "revive_pos_info_yaw"});
        c->AddStrColumn("revive_name");
        return c;
    }();
    ShareSchema(*columns);
}

void SMapReviveCfg::ReadFile()
{
    SReadBundledTabText(this, kBundleRevive);
}

bool SMapReviveCfg::GetPosition(ILogicCfg* table, int32_t n, SPoint3* out)
{
    // A failed lookup leaves *out unchanged.
    if (!out || n < 1 || n > SCfgGetRowCount(table))
        return false;
    out->x = SCfgGetInt(kReviveX, table, n - 1);
    out->y = SCfgGetInt(kReviveY, table, n - 1);
    out->z = SCfgGetInt(kReviveZ, table, n - 1);
    return true;
}

// ---------------------------------------------------------------- trap

SMapTrapCfgCreator::SMapTrapCfgCreator()
{
    static const STabConfigCreator* const columns = [] {
        auto* c = new STabConfigCreator;   // kept to the end, like the creators
        SAddIntColumns(*c, {"map_trap_id", "map_trap_shape", "map_trap_x", "map_trap_y", "map_trap_z",
                            "map_trap_dir", "map_trap_pitch", "map_trap_rol", "map_trap_traprange"});
        c->AddStrColumn("map_trap_name");
        SAddIntColumns(*c, {"map_trap_map_id", "map_trap_torevive_id", "map_trap_enter_status_id",
                            "map_trap_leave_status_id", "map_trap_inschoice_id", "map_trap_movie_id",
                            "map_trap_teamwait", "map_trap_cube_half_x", "map_trap_cube_half_y",
                            "map_trap_cube_half_z", "map_trap_style"});
        return c;
    }();
    ShareSchema(*columns);
}

void SMapTrapCfg::ReadFile()
{
    SReadBundledTabText(this, kBundleTrap);
}

namespace {

// Floor square root, capped at 2,147,483,647 like the math tables' root.
int32_t RootOf(uint64_t v)
{
    // Three squared 32-bit halves can reach 3·2^62, which is above INT64_MAX, so the sum is
    // clamped before going to the signed math-table root.
    if (g_MathUtility.IsBuilt())
        return g_MathUtility.Sqrt64(v > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v));
    // The long double estimate can be off by one either way, so it is corrected down and then up.
    // For v = 15 the estimate is 3, and 16 > 15 keeps it at 3.
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<long double>(v)));
    while (r > 0 && r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    // The root of 3·2^62 is about 3,719,550,786, so it is capped to 2,147,483,647.
    return r > INT32_MAX ? INT32_MAX : static_cast<int32_t>(r);
}

} // namespace

int64_t SMapTrapCfg::RowExtent(ILogicCfg* table, int32_t row)
{
    if (row < 0 || row >= SCfgGetRowCount(table))
        return -1;
    // Only shape 0 is a sphere; any other value, including the -1 of a missing column, takes the
    // box path.
    if (SCfgGetInt(kTrapShape, table, row) == 0) {
        // SCfgGetInt reads -1 for a missing or non-integer column.
        const int32_t range = SCfgGetInt(kTrapRange, table, row);
        return range >= 0 ? range : -1;
    }
    // Three squares of 32-bit values stay below 2^64.
    uint64_t sum = 0;
    for (int32_t column : {kTrapHalfX, kTrapHalfY, kTrapHalfZ}) {
        // Squaring in 64 bits fits any 32-bit half and makes negative halves count as positive.
        // Halves 3, 4 and 12 give 9 + 16 + 144 = 169, whose root is 13.
        const int64_t h = SCfgGetInt(column, table, row);
        sum += static_cast<uint64_t>(h * h);
    }
    return RootOf(sum);
}

bool SMapTrapCfg::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    for (int32_t r = 0; r < GetRowCount(); ++r) {
        // Only a sphere's range can be negative: a box's extent is a root.
        if (RowExtent(this, r) < 0)
            return RefuseCell(r, kTrapRange, "a sphere trap needs a range of 0 or more");
    }
    return true;
}

// ---------------------------------------------------------------- area

SMapAreaCfgCreator::SMapAreaCfgCreator()
{
    static const STabConfigCreator* const columns = [] {
        auto* c = new STabConfigCreator;   // kept to the end, like the creators
        SAddIntColumns(*c, {"map_area_type", "map_area_left", "map_area_top", "map_area_width", "map_area_hight"});
        return c;
    }();
    ShareSchema(*columns);
}

int32_t SMapAreaCfg::FindArea(ILogicCfg* table, const SPoint3& pos)
{
    // A rejected position gives 0, the same as no match, so callers cannot tell the two apart.
    if (!SIsValidPos(pos))
        return 0;
    const int32_t rows = SCfgGetRowCount(table);
    for (int32_t r = 0; r < rows; ++r) {
        // Computed in 64 bits so that left + width cannot overflow. With inclusive edges, left 100
        // and width 50 hold x 100..150; a negative width holds nothing.
        const int64_t left = SCfgGetInt(kAreaLeft, table, r);
        const int64_t top = SCfgGetInt(kAreaTop, table, r);
        const int64_t right = left + SCfgGetInt(kAreaWidth, table, r);
        const int64_t bottom = top + SCfgGetInt(kAreaHight, table, r);
        if (left <= pos.x && pos.x <= right && top <= pos.y && pos.y <= bottom)
            return SCfgGetInt(kAreaType, table, r);
    }
    return 0;
}

// ---------------------------------------------------------------- rewards, paths

SInstRwdCreator::SInstRwdCreator()
{
    AddIntColumn("inst_rwd_attr_range");
    AddStrColumn("inst_rwd_attr_item");
    SAddIntColumns(*this, {"inst_rwd_attr_item_color", "inst_rwd_attr_bind_money", "inst_rwd_attr_bind_ib",
                           "inst_rwd_attr_exp", "inst_rwd_attr_item_weight", "inst_rwd_attr_itembind"});
}

SMapPathSetCreator::SMapPathSetCreator() : STabCreatorOf<SMapPathSet>(kMapPathSetPath)
{
    SAddIntColumns(*this, {"path_id", "path_map_id", "path_end_type", "path_pointop_type"});
    SAddIntColumns(*this, "path_pointop_param%d", 0, 1);
    AddIntColumn("path_point_num");
    // Twenty points with three columns each; only param 0 of each point has a column.
    for (int32_t k = 0; k < 20; ++k) {
        AddIntColumn(SCfgName("path_pointid_%d", k));
        AddIntColumn(SCfgName("path_pointop_%d", k));
        AddIntColumn(SCfgName("path_point%d_param%d", k, 0));
    }
}

SInsRankCfgCreator::SInsRankCfgCreator() : STabCreatorOf<SInsRankCfg>(kInsRankPath)
{
    AddIntColumn("inst_rwd_rank_score");
    SAddIntColumns(*this, "inst_rwd_rank_param_%d", 0, 1);
}

// ---------------------------------------------------------------- registration and readers

void SMapCfgReaders::FetchMaps(ILogicCfgMgr* mgr, SCfgReaderMap* nameMap)
{
    // Fetched in the order area, revive, spawn, trap; each family fills its 512-slot array.
    SFetchCfgFamily(mgr, kMapAreaFamily, area, nameMap);
    SFetchCfgFamily(mgr, kMapReviveFamily, revive, nameMap);
    SFetchCfgFamily(mgr, kMapSpawnFamily, spawn, nameMap);
    SFetchCfgFamily(mgr, kMapTrapFamily, trap, nameMap);
}

void SMapCfgReaders::FetchInstRwds(ILogicCfgMgr* mgr, SCfgReaderMap* nameMap)
{
    SFetchCfgFamily(mgr, kInstRwdFamily, instRwd, nameMap);
}

ILogicCfg* SGetMapSpawnTable(const SMapCfgReaders& readers, int32_t mapId)
{
    // Widened before subtracting, so mapId = INT32_MIN cannot overflow. Map 1 is slot 0, map 512
    // is slot 511, and map 0 gives slot -1, which reads null.
    return SCfgSlotTable(readers.spawn, kMapCfgCount, int64_t{mapId} - 1);
}

ILogicCfg* SGetMapReviveTable(const SMapCfgReaders& readers, int32_t mapId)
{
    return SCfgSlotTable(readers.revive, kMapCfgCount, int64_t{mapId} - 1);
}

ILogicCfg* SGetMapAreaTable(const SMapCfgReaders& readers, int32_t mapId)
{
    return SCfgSlotTable(readers.area, kMapCfgCount, int64_t{mapId} - 1);
}

ILogicCfg* SGetMapTrapTable(const SMapCfgReaders& readers, int32_t mapId)
{
    return SCfgSlotTable(readers.trap, kMapCfgCount, int64_t{mapId} - 1);
}

ILogicCfg* SGetInstRwdTable(const SMapCfgReaders& readers, int32_t n)
{
    // The same mapping for the 64 reward tables: n = 1 is slot 0.
    return SCfgSlotTable(readers.instRwd, kInstRwdCount, int64_t{n} - 1);
}
