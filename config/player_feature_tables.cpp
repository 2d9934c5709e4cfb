/*
 * Sets up the creators for the player feature tables under "./settings/player/",
 * "./settings/skill/" and "./settings/chat/", each listing its file's columns or INI keys in file
 * order, and adds parse passes that derive indexes from the loaded rows. Each derived table first
 * runs the generic STabConfigHelper::Parse and returns false if it fails. Otherwise it overwrites
 * or clears its own state before rebuilding it, so a reparse replaces what the last one built. The
 * constellation sets keep weight totals and per-type star lists sorted by order id. The house
 * level table records, per part, the first row flagged as the limit.
 */
#include "config/player_feature_tables.h"

#include <algorithm>
#include <cstring>

#include "config/cfg_numbers.h"

// One global creator per table. The order of the Add calls in each constructor fixes the column or
// key numbers that the readers below pass to SCfgGetInt and SCfgGetStr.
SConstellCfgCreator gConstellCfgCreator;
SConstellationSetCreator gConstellationSetCreator;
SConstellBuffSetCreator gConstellBuffSetCreator;
SConstellStarSetCreator gConstellStarSetCreator;
SPlayerHouseLvCreator gPlayerHouseLvCreator;
SMarriageCfgCreator gMarriageCfgCreator;
SCoolDownCreator gCoolDownCreator;
SFuncSwitchCfgCreator gFuncSwitchCfgCreator;
SLifeResSetCreator gLifeResSetCreator;
SChatImageSetCreator gChatImageSetCreator;
SPlantSetCreator gPlantSetCreator;

// ---------------------------------------------------------------- constellations

SConstellCfgCreator::SConstellCfgCreator() : SIniCreatorOf<SConstellCfg>("./settings/player/constellcfg.ini")
{
    AddSection("ConstellCommonVar");
    AddIntKey("everyday_stampcnt");
    AddStrKey("etched_itemid", 64);
    SAddIntKeys(*this, {"etched_max_usecnt", "etched_addpro", "stamp_maxlv", "cleanonecd_fixcfg",
                        "cleanonecd_costitemcnt", "cost_addpro", "openfunc_lv", "stampsuc_commonbuff"});
}

SConstellationSetCreator::SConstellationSetCreator()
    : STabCreatorOf<SConstellationSet>("./settings/player/constellation.txt")
{
    AddIntColumn("constellation_id");
    AddStrColumn("constellation_name");
    AddIntColumn("constellation_status_id");
    SAddStrColumns(*this, {"constellation_date_desc", "constellation_base_desc", "constellation_detail_desc"});
    SAddIntColumns(*this, "constellation_speedmatch_weight_%d", 0, 11);
    SAddStrColumns(*this, {"constellation_stamp_present", "constellation_stamp_funcpresent"});
    AddIntColumn("constellation_stamp_finishstatus");
    SAddIntColumns(*this, "constellation_stamp_addattr%d", 0, 2);
    SAddIntColumns(*this, "constellation_stamp_addattrval%d", 0, 2);
}

bool SConstellationSet::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    // Only the first kConstellCount rows get totals; the loop still visits every slot so rows past
    // the table end get 0 instead of a stale total.
    const int32_t rows = std::min(GetRowCount(), kConstellCount);
    for (int32_t r = 0; r < kConstellCount; ++r) {
        int64_t total = 0;
        // Sums kConstellCount consecutive speed match weight columns, counting negative cells as
        // 0, in 64 bits and then clamping. For example, weights 5, -3 and 7 give 12.
        for (int32_t c = 0; r < rows && c < kConstellCount; ++c)
            total += std::max(SCfgGetInt(kConstellSpeedMatchWeight0 + c, this, r), 0);
        m_totals[r] = SClampToInt32(total);
    }
    return true;
}

int32_t SConstellationSet::GetWeightTotal(int32_t row) const
{
    // 0 for a row outside 0..kConstellCount - 1 or one the table does not have.
    return row >= 0 && row < kConstellCount ? m_totals[row] : 0;
}

SConstellBuffSetCreator::SConstellBuffSetCreator()
    : STabCreatorOf<SConstellBuffSet>("./settings/player/constellbuff.txt")
{
    SAddIntColumns(*this, {"constell_buff_id", "constell_buff_weight"});
}

bool SConstellBuffSet::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    // Sums the positive buff weights over all rows; an empty table gives 0. The 64-bit sum is
    // clamped so many large weights cannot wrap.
    int64_t total = 0;
    for (int32_t r = 0; r < GetRowCount(); ++r)
        total += std::max(SCfgGetInt(kConstellBuffWeight, this, r), 0);
    m_nTotal = SClampToInt32(total);
    return true;
}

SConstellStarSetCreator::SConstellStarSetCreator()
    : STabCreatorOf<SConstellStarSet>("./settings/player/constellstar.txt")
{
    AddIntColumn("constellstar_id");
    AddStrColumn("constellstar_name");
    SAddIntColumns(*this, {"constellstar_type", "constellstar_orderid", "constellstar_sucess_pro",
                           "constellstar_addattr", "constellstar_addattrval", "constellstar_consume_point",
                           "constellstar_consume_exp", "constellstar_consume_money", "constellstar_cooldown"});
}

bool SConstellStarSet::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    // Cleared first; without this a reparse would append to the lists of the previous parse.
    for (auto& list : m_lists)
        list.clear();
    for (int32_t r = 0; r < GetRowCount(); ++r) {
        // The unsigned cast makes a negative type huge, so one comparison drops both negative
        // types and types of kConstellCount or above.
        const uint32_t type = static_cast<uint32_t>(SCfgGetInt(kConstellStarType, this, r));
        if (type >= static_cast<uint32_t>(kConstellCount))
            continue;
        m_lists[type].push_back({SCfgGetInt(kConstellStarId, this, r), SCfgGetInt(kConstellStarOrderId, this, r)});
    }
    // The sort is stable, so stars with equal order ids keep file order. For example, order ids 3,
    // 1, 3 in one type become 1, 3, 3, with the two 3s in the order they were read.
    for (auto& list : m_lists)
        std::stable_sort(list.begin(), list.end(),
                         [](const SConstellStarEntry& a, const SConstellStarEntry& b) { return a.orderId < b.orderId; });
    return true;
}

const std::vector<SConstellStarEntry>& SConstellStarSet::GetStarsOfType(int32_t type) const
{
    // A static empty list, so a bad type still gets a reference that stays valid after the call.
    static const std::vector<SConstellStarEntry> kNone;
    return type >= 0 && type < kConstellCount ? m_lists[type] : kNone;
}

int32_t SConstellStarSet::GetStarOfType(int32_t type, int32_t index) const
{
    const auto& list = GetStarsOfType(type);
    // The star id at that position in the sorted list, or 0 when the index is outside it.
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)].starId : 0;
}

SCfgRow SGetConstellStarRow(int32_t starId, ILogicCfg* table)
{
    return SCfgRowById(table, starId);
}

// ---------------------------------------------------------------- house levels

namespace {

// Column numbers of "houselv.txt" in creator order. The upresult columns 6, 11 and 16 are never
// read here.
enum : int32_t {
    kHouseCost = 1,
    kHouseIsLimit = 2,
    kPlantLandNeedHouseLv = 3,
    kPlantLandCost = 4,
    kPlantLandCur = 5,
    kPlantLandIsLimit = 7,
    kOutputNeedHouseLv = 8,
    kOutputCost = 9,
    kOutputCur = 10,
    kOutputIsLimit = 12,
    kPlantNeedHouseLv = 13,
    kPlantCost = 14,
    kPlantCur = 15,
    kPlantIsLimit = 17,
};

// Indexed by part: 0 house, 1 plant land, 2 output, 3 plant. The house has no need column;
// GetUpLvNeedHouseLv returns the level for part 0, so its -1 is never read.
constexpr int32_t kHouseFlagColumns[kHouseParts] = {kHouseIsLimit, kPlantLandIsLimit, kOutputIsLimit, kPlantIsLimit};
constexpr int32_t kHouseCostColumns[kHouseParts] = {kHouseCost, kPlantLandCost, kOutputCost, kPlantCost};
constexpr int32_t kHouseNeedColumns[kHouseParts] = {-1, kPlantLandNeedHouseLv, kOutputNeedHouseLv, kPlantNeedHouseLv};

} // namespace

SPlayerHouseLvCreator::SPlayerHouseLvCreator() : STabCreatorOf<SPlayerHouseLv>("./settings/player/houselv.txt")
{
    SAddIntColumns(*this, {"house_lv_lv", "house_lv_housecost", "house_lv_ishouselmt",
                           "house_lv_plantland_needhouselv", "house_lv_plantlandcost", "house_lv_cur_plantland",
                           "house_lv_upresult_plantland", "house_lv_isplantlandlmt", "house_lv_output_needhouselv",
                           "house_lv_outputcost", "house_lv_cur_output", "house_lv_upresult_output",
                           "house_lv_isoutputlmt", "house_lv_plant_needhouselv", "house_lv_plantcost"});
    SAddStrColumns(*this, {"house_lv_cur_plant", "house_lv_upresult_plant"});
    AddIntColumn("house_lv_isplantlmt");
}

bool SPlayerHouseLv::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    // Reset so that a reparse without any flagged rows leaves every limit and marker at 0.
    m_nHouseLimit = m_nPlantLandLimit = m_nOutputLimit = 0;
    m_plantLimit.clear();
    for (int32_t& marker : m_markers)
        marker = 0;
    for (int32_t r = 0; r < GetRowCount(); ++r) {
        for (int32_t part = 0; part < kHouseParts; ++part) {
            // Only the first row whose limit flag is non-zero counts for a part; later flagged
            // rows are skipped once its marker is set.
            if (m_markers[part] != 0 || SCfgGetInt(kHouseFlagColumns[part], this, r) == 0)
                continue;
            // Markers are 1-based rows, so 0 means no flagged row. For example, house flags 0, 0,
            // 1, 1 give marker 3 and house limit 3.
            m_markers[part] = r + 1;
            switch (part) {
            case 0: m_nHouseLimit = r + 1; break;
            case 1: m_nPlantLandLimit = SCfgGetInt(kPlantLandCur, this, r); break;
            case 2: m_nOutputLimit = SCfgGetInt(kOutputCur, this, r); break;
            default: {
                const char* text = SCfgGetStr(kPlantCur, this, r);
                // The plant text is copied up to kHousePlantLimitBytes bytes, so a longer cell is
                // cut rather than read past.
                m_plantLimit.assign(text, strnlen(text, kHousePlantLimitBytes));
                break;
            }
            }
        }
    }
    return true;
}

int32_t SPlayerHouseLv::GetLimitMarker(int32_t part) const
{
    return part >= 0 && part < kHouseParts ? m_markers[part] : 0;
}

int32_t SPlayerHouseLv::GetUpLvCost(ILogicCfg* table, int32_t level, int32_t part)
{
    // The row comes from SCfgRowById by level. A missing row or a part outside 0..3 returns
    // kHouseCostNone.
    const SCfgRow row = SCfgRowById(table, level);
    if (!row.row || part < 0 || part >= kHouseParts)
        return kHouseCostNone;
    return SCfgRow::GetInt(kHouseCostColumns[part], row);
}

int32_t SPlayerHouseLv::GetUpLvNeedHouseLv(ILogicCfg* table, int32_t level, int32_t part)
{
    const SCfgRow row = SCfgRowById(table, level);
    if (!row.row || part < 0 || part >= kHouseParts)
        return kHouseCostNone;
    // The house itself needs its own level; the other parts read their need-house-level column.
    return part == 0 ? level : SCfgRow::GetInt(kHouseNeedColumns[part], row);
}

// ---------------------------------------------------------------- other tables

SMarriageCfgCreator::SMarriageCfgCreator() : SIniCreatorOf<SMarriageCfg>("./settings/player/marriage.ini")
{
    AddSection("ReqMarrage");
    // Money and IB keys alternate per n: money_0, ib_0, money_1, ib_1 and so on, which fixes their
    // key numbers.
    for (int32_t n = 0; n < 4; ++n) {
        AddIntKey(SCfgName("req_marrage_cost_money_%d", n));
        AddIntKey(SCfgName("req_marrage_cost_ib_%d", n));
    }
    SAddIntKeys(*this, "req_marrage_movie_id_%d", 0, 3);
    SAddIntKeys(*this, {"title_fiance", "title_fiancee", "title_husband", "title_wife"});
    AddSection("Wedding");
    SAddIntKeys(*this, {"wedding_scene_ef_cost_money", "wedding_scene_ef_cost_ib",
                        "wedding_local_scene_ef_cost_money", "wedding_local_scene_ef_cost_ib",
                        "wedding_world_scene_ef_cost_money", "wedding_world_scene_ef_cost_ib", "wedding_ef_maxcnt",
                        "wedding_movie_id_0", "wedding_movie_id_1", "wedding_cost_money_0", "wedding_cost_ib_0",
                        "wedding_cost_money_1", "wedding_cost_ib_1", "wedding_discount"});
    // Each pattern's whole run is added before the next pattern's, so all knight figure index keys
    // come before the archer ones.
    for (const char* f : {"wedding_knight_figureidx_%d", "wedding_archer_figureidx_%d", "wedding_warlock_figureidx_%d",
                          "wedding_creator_figureidx_%d", "wedding_knight_figureval_%d", "wedding_archer_figureval_%d",
                          "wedding_warlock_figureval_%d", "wedding_creator_figureval_%d"})
        SAddIntKeys(*this, f, 0, 4);
    AddStrKey("wedding_rolename_man", 64);
    AddStrKey("wedding_rolename_woman", 64);
    SAddIntKeys(*this, {"wedding_instance_exp0", "wedding_instance_exp1"});
}

SCoolDownCreator::SCoolDownCreator() : STabCreatorOf<SCoolDownCfg>("./settings/player/cooldowncfg.txt")
{
    AddIntColumn("cooldowncfg_id");
    AddStrColumn("cooldowncfg_name");
    SAddIntColumns(*this, {"cooldowncfg_calc_buffid", "cooldowncfg_clear_buffid", "cooldowncfg_cost_ib_cfg0",
                           "cooldowncfg_cost_ib_cfg1"});
}

SCfgRow SGetCoolDownRow(int32_t id, ILogicCfg* table)
{
    // The row comes from SCfgRowById by cool down id, in the given table.
    return SCfgRowById(table, id);
}

SFuncSwitchCfgCreator::SFuncSwitchCfgCreator() : STabCreatorOf<SFuncSwitchCfg>("./settings/player/funcswitchcfg.txt")
{
    AddIntColumn("funcswitch_id");
    AddStrColumn("funcswitch_desc");
    AddIntColumn("funcswitch_notifyclient");
}

SLifeResSetCreator::SLifeResSetCreator() : STabCreatorOf<SLifeResSet>("./settings/skill/lifeskillsource.txt")
{
    AddIntColumn("life_skill_res_id");
    AddStrColumn("life_skill_res_name");
    SAddIntColumns(*this, {"life_skill_res_lifetime", "life_skill_res_safetime", "life_skill_res_freetime",
                           "life_skill_res_maxharvest", "life_skill_res_minharvest", "life_skill_res_skillpadd",
                           "life_skill_res_harvestlv", "life_skill_res_fatigure"});
    AddStrColumn("life_skill_res_harvestresult");
    AddIntColumn("life_skill_res_skillid");
}

SChatImageSetCreator::SChatImageSetCreator() : STabCreatorOf<SChatImageSet>("./settings/chat/chatimage.txt")
{
    AddIntColumn("chat_face_id");
    AddStrColumn("chat_face_image");
}

SPlantSetCreator::SPlantSetCreator() : STabCreatorOf<SPlantSet>("./settings/player/plant.txt")
{
    AddIntColumn("plant_id");
    // For each of the five states, the time column comes right before its status column.
    for (int32_t n = 0; n < 5; ++n) {
        AddIntColumn(SCfgName("plant_state_%d_time", n));
        AddIntColumn(SCfgName("plant_state_%d_status_id", n));
    }
    SAddIntColumns(*this, {"plant_harvest_cnt", "plant_dephydration_interval", "plant_dephydration_persist"});
}
