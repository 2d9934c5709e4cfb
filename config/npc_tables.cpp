/*
 * Defines the NPC configuration tables: the creators declare the columns of the template, figure
 * and PK relation tab files and the keys of the NPC INI file, and each table's Parse runs the
 * helper's parse, then rescales or indexes its values. The column and key positions the header's
 * enums name follow from the order of the Add calls in these constructors. The animation table
 * reads its name and group files through LoadResFile and maps names to ids. The resource table
 * reads common effect names, part names, per-figure part files and body effects, and it needs
 * "Anicfgs" and "NpcFigure" loaded first: it acquires them by name through the manager and fails
 * without them. Free functions at the end find tables by slot and turn 1-based ids into row views,
 * answering empty values for anything out of range.
 */
#include "config/npc_tables.h"
#include "config/cfg_note.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/fixed_text.h"
#include "config/cfg_family.h"
#include "config/cfg_list.h"
#include "config/res_bundle.h"
#include "pak/ini_file.h"
#include "pak/pakfile.h"
#include "pak/tab_file.h"

// One creator object per table, constructed during static initialisation; each constructor below
// declares its columns or keys in the order that fixes their positions.
SNpcPKRelationCreator gNpcPKRelationCreator;
SNpcCfgCreator gNpcCfgCreator;
SNpcAniCfgCreator gNpcAniCfgCreator;
SNpcFigureSetCreator gNpcFigureSetCreator;
SNpcResSetCreator gNpcResSetCreator;
SNpcTemplateSetCreator gNpcTemplateSetCreator;

namespace {

// Data rows of a tab file start at its third line (after the header and the
// update flags).
constexpr int kFirstDataRow = 3;

int DataRowCount(const STabCtrl& tab)
{
    const int lines = tab.GetRowCount();
    return lines >= kFirstDataRow ? lines - kFirstDataRow + 1 : 0;
}

// strnlen never looks past `max` characters, so "abcdef" with max 3 gives "abc"; a null pointer
// gives the empty string.
std::string CutText(const char* text, size_t max)
{
    return text ? std::string(text, strnlen(text, max)) : std::string();
}

// The cell of a data row (from 1) in the named column; the empty text when
// the column or the cell is missing.
const char* CellByName(const STabCtrl& tab, int dataRow, int column)
{
    // Starting from "" keeps the answer a valid text if GetCell reports success without writing.
    const char* text = "";
    // FindColumn's miss shows up here as a column below 1. Data row 1 maps to line kFirstDataRow,
    // so data row r is line r + 2.
    if (column < 1 || !tab.GetCell(kFirstDataRow + dataRow - 1, column, &text))
        return "";
    return text;
}

// The figure resource files: through the pack manager when the pack list
// asks for loose files, otherwise from the "npcres" bundle. `Reader` is the
// tab or INI reader that parses the text.
template <class Reader>
bool LoadResFile(const char* path, Reader* reader)
{
    // Loose-file mode reads the whole file through the pack manager; the unique_ptr owns that
    // buffer and frees it when this function returns, after Parse has run.
    if (SCfgLocalFiles()) {
        std::unique_ptr<char[]> text;
        size_t size = 0;
        return SReadWholePakfile(path, nullptr, &text, &size) && reader->Parse(text.get(), size);
    }
    // Otherwise the text comes from the "npcres" bundle; a path the bundle lacks gives a null
    // entry and so false.
    const SBundleEntry* entry = SFindBundledFile(kBundleNpcRes, path);
    return entry != nullptr && reader->Parse(entry->data, entry->size);
}

// Asks the config family layer whether the path belongs to the bundled "npcres" family;
// ReadPartLists uses this as its gate before it reads any part file of a figure.
bool ResFileExists(const char* path)
{
    SCfgFamilyDesc desc{};
    desc.rule = ECfgFamilyRule::kBundled;
    desc.bundleSlot = kBundleNpcRes;
    return SCfgFamilyHasFile(desc, path);
}

// The part file of a figure; false when either name is not plain.
bool PartPath(const char* figureRes, const std::string& partName, std::string* path)
{
    // Both names are checked before they are joined. For example, figure "orc" and part "body"
    // give "./settings/npc/res/orc/body.txt". An empty part name fails the check, so a part
    // without a name never gets a path.
    if (!SIsPlainResName(figureRes) || !SIsPlainResName(partName.c_str()))
        return false;
    *path = std::string(kNpcResFolder) + figureRes + "/" + partName + ".txt";
    return true;
}

// dynamic_cast yields null both for a null table and for a table of another class, so callers get
// one "absent" case.
template <class Table>
Table* LoadedAs(ILogicCfg* cfg)
{
    return dynamic_cast<Table*>(cfg);
}

// Ids are 1-based: id 1 is row 0 and id == row count is the last row. The range test is done on
// the 64-bit id before narrowing, so a huge id cannot wrap into a valid row.
SCfgTableRow RowById(ILogicCfg* table, int64_t id)
{
    SCfgTableRow out;
    if (table == nullptr || id < 1 || id > SCfgGetRowCount(table))
        return out;
    out.table = table;
    out.row = static_cast<int32_t>(id - 1);
    return out;
}

// The version a registered table's reader sees now, with a reference the
// caller releases; null when the name is not registered or not loaded.
ILogicCfg* AcquireRegistered(const char* name)
{
    // There is no manager before the configuration system is set up; answer null rather than
    // dereference it.
    if (gLogicCfgMgr == nullptr)
        return nullptr;
    ILogicCfgReader* reader = gLogicCfgMgr->GetReader(name);
    if (reader == nullptr)
        return nullptr;
    ILogicCfg* cfg = reader->GetCfg();
    // The reference on the table is taken before the reader is released, so the table stays alive
    // for the caller after the reader's hold ends.
    if (cfg != nullptr)
        cfg->AddRef();
    reader->Release();
    return cfg;
}

// Deleter for HeldCfg: a HeldCfg gives back the reference taken by AcquireRegistered when it
// leaves scope, and a null HeldCfg does nothing.
struct ReleaseCfg {
    void operator()(ILogicCfg* cfg) const
    {
        if (cfg != nullptr)
            cfg->Release();
    }
};
using HeldCfg = std::unique_ptr<ILogicCfg, ReleaseCfg>;

} // namespace

bool SIsPlainResName(const char* name)
{
    // A leading slash or backslash would make the joined path absolute.
    if (name == nullptr || name[0] == '\0' || name[0] == '/' || name[0] == '\\')
        return false;
    // Any ".." anywhere rejects the name, so "a/../b" fails, and so does a harmless-looking
    // "a..b".
    return std::strstr(name, "..") == nullptr;
}

// ---------------------------------------------------------------- npctemplate.txt

SNpcTemplateSetCreator::SNpcTemplateSetCreator() : STabCreatorOf<SNpcTemplateSet>(kNpcTemplatePath)
{
    // Each numbered run expands its format over first..last inclusive; for example,
    // "npcta_cate_%d" with 0..2 adds cate_0, cate_1 and cate_2 at columns 4 to 6, right after
    // npcta_type at 3.
    SAddIntColumns(*this, {"npcta_id", "npcta_mapid"});
    AddStrColumn("npcta_name");
    AddIntColumn("npcta_type");
    SAddIntColumns(*this, "npcta_cate_%d", 0, kNpcTaCateCount - 1);
    AddIntColumn("npcta_pkmode");
    AddStrColumn("npcta_headimage");
    SAddIntColumns(*this, {"npcta_res", "npcta_radius", "npcta_buffid_onrevive", "npcta_buffid_ondeath", "npcta_drop"});
    SAddIntColumns(*this, "npcta_instance_drop_%d", 0, kNpcTaInstanceDropCount - 1);
    SAddIntColumns(*this, {"npcta_dlgtime", "npcta_dlgstyle", "npcta_dlgid", "npcta_relaxdlg_timeintv"});
    SAddIntColumns(*this, "npcta_relaxdlg_id%d", 0, kNpcTaRelaxDlgCount - 1);
    SAddIntColumns(*this, {"npcta_function", "npcta_runspeed", "npcta_attackspeed", "npcta_special_flag",
                           "npcta_ministun_dmg_p", "npcta_ministun_rec_type", "npcta_ministun_rec_param",
                           "npcta_summon_count", "npcta_reviveframe", "npcta_deathlieframe", "npcta_deathmovieid",
                           "npcta_aitype", "npcta_server_aiflags", "npcta_ai_atkattr"});
    SAddIntColumns(*this, "npcta_ai_param_%d", 0, kNpcTaAiParamCount - 1);
    SAddIntColumns(*this, {"npcta_client_aitype", "npcta_client_aiflags"});
    SAddIntColumns(*this, "npcta_cai_param_%d", 0, kNpcTaCaiParamCount - 1);
    SAddIntColumns(*this, "npcta_killexp_%d", 0, kNpcTaLevelValueCount - 1);
    SAddIntColumns(*this, "npcta_life_%d", 0, kNpcTaLevelValueCount - 1);
    SAddIntColumns(*this, "npcta_mana_%d", 0, kNpcTaLevelValueCount - 1);
    AddStrColumn("npcta_save_uuid");
    AddIntColumn("npcta_cansave");
    AddStrColumn("npcta_npc_autopath");
    SAddIntColumns(*this, "npcta_skill_%d", 0, kNpcTaSkillCount - 1);
    SAddIntColumns(*this, {"npcta_skill_passive", "npcta_barrier", "npcta_barrier_autoflag",
                           "npcta_force_use_figureflag", "npcta_figure_flag", "npcta_taskstep_ef",
                           "npcta_delta_heated_pause", "npcta_force_ministun_type", "npcta_force_ministun_param"});
    SAddIntColumns(*this, "npcta_healthbar_size_%d", 0, kNpcTaHealthBarCount - 1);
    SAddIntColumns(*this, {"npcta_hurtstate_bloodperc", "npcta_dlg_movie_style"});
    SAddStrColumns(*this, "npcta_dlg_sound_%d", 0, kNpcTaDlgSoundCount - 1);
    AddStrColumn("npcta_introduce");
    // The nesting order (s, then i, then j) must match SNpcDropStrategyColumn: (1, 0, 2) is the
    // 1*18 + 0*9 + 2 = 20th of these 72 columns, column 216.
    for (int32_t s = 0; s < 4; ++s)
        for (int32_t i = 0; i < 2; ++i)
            for (int32_t j = 0; j < 9; ++j) {
                char name[64];
                std::snprintf(name, sizeof name, "npcta_drop_strategy_%d_%d_%d", s, i, j);
                AddIntColumn(name);
            }
    SAddIntColumns(*this, "npcta_npc_task_rela_%d", 0, kNpcTaTaskRelaCount - 1);
    SAddIntColumns(*this, {"npcta_npc_task_rp", "npcta_npc_task_special_ef"});
    AddStrColumn("npcta_flag_param");
    SAddIntColumns(*this, {"npcta_flag_param_x", "npcta_flag_param_y", "npcta_spawn_flag"});
    AddStrColumn("npcta_flag_click_param");
    SAddIntColumns(*this, {"npcta_flag_click_param_x", "npcta_flag_click_param_y"});
    AddStrColumn("npcta_npc_autopath_fix");
}

bool SNpcTemplateSet::Parse(ILogicCfg* previous)
{
    // The rescaling runs only on a successful base parse, over the freshly read rows.
    if (!STabConfigHelper::Parse(previous))
        return false;
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        const int32_t frames = SCfgGetInt(kNpcTaReviveFrame, this, row);
        // Integer division truncates: 125 frames become 2. Zero and negative values are left as
        // written.
        if (frames > 0)
            SCfgSetInt(kNpcTaReviveFrame, this, row, frames / 50);
    }
    return true;
}

// ---------------------------------------------------------------- npcfigures.txt

SNpcFigureSetCreator::SNpcFigureSetCreator() : STabCreatorOf<SNpcFigureSet>(kNpcFigurePath)
{
    AddIntColumn("npc_figure_id");
    AddStrColumn("npc_figure_res");
    SAddIntColumns(*this, {"npc_figure_flag", "npc_figure_r", "npc_figure_h"});
    SAddStrColumns(*this, {"npc_figure_hurt_ef", "npc_figure_death_res", "npc_figure_pick_ef", "npc_figure_death_ef",
                           "npc_figure_revive_ef"});
    SAddIntColumns(*this, {"npc_figure_run_distance", "npc_figure_walk_distance", "npc_figure_runback_distance",
                           "npc_figure_walkback_distance", "npc_figure_popup_p", "npc_figure_popup_speed_limit",
                           "npc_figure_popup_times_limit"});
}

bool SNpcFigureSet::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        const int32_t limit = SCfgGetInt(kNpcFigurePopupSpeedLimit, this, row);
        // A limit of 70 becomes 3. The value -1 is kept as it stands so that its meaning survives.
        if (limit != -1)
            SCfgSetInt(kNpcFigurePopupSpeedLimit, this, row, limit / 20);
    }
    return true;
}

// ---------------------------------------------------------------- pkrelation.txt

SNpcPKRelationCreator::SNpcPKRelationCreator() : STabCreatorOf<SNpcPKRelationSet>(kNpcPKRelationPath)
{
    SAddIntColumns(*this, {"npcpk_mode", "npcpk_cond", "npcpk_match", "npcpk_result", "npcpk_switch"});
}

bool SNpcPKRelationSet::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    // The index is rebuilt from the rows just parsed, so it never refers to rows of an earlier
    // version.
    BuildIndex();
    return true;
}

void SNpcPKRelationSet::BuildIndex()
{
    // Counts are reset first; otherwise a second BuildIndex on the same object would append after
    // the old entries.
    for (int32_t& count : m_modeCount)
        count = 0;
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        const int32_t mode = SCfgGetInt(kNpcPkMode, this, row);
        // Modes outside 0..5 have no slot, so their rows are left out of every index.
        if (mode < 0 || mode >= kNpcPkModeCount)
            continue;
        const int32_t result = SCfgGetInt(kNpcPkResult, this, row);
        const int32_t sw = SCfgGetInt(kNpcPkSwitch, this, row);
        int32_t& count = m_modeCount[mode];
        // A row of mode 2 with result 5 and switch 1 becomes the next entry of mode 2. A negative
        // switch also passes the below-3 test. Once a mode holds 32 rows, later rows of that mode
        // are skipped without a note.
        if (result >= 0 && result <= kNpcPkResultMax && sw < kNpcPkSwitchLimit && count < kNpcPkModeRows)
            m_modeRows[mode][count++] = row;
    }
}

int32_t SNpcPKRelationSet::GetModeCount(int32_t mode) const
{
    return mode >= 0 && mode < kNpcPkModeCount ? m_modeCount[mode] : 0;
}

int32_t SNpcPKRelationSet::GetModeRow(int32_t mode, int32_t n) const
{
    // GetModeCount also answers 0 for an unknown mode, so this one test covers both the mode and
    // n; the array is read only after it passes.
    if (n < 0 || n >= GetModeCount(mode))
        return -1;
    return m_modeRows[mode][n];
}

// ---------------------------------------------------------------- npccfg.ini

namespace {

// Integer keys form % (level, profession): profession outermost.
void AddLevelProfKeys(SIniConfigCreator& c, const char* form)
{
    // Profession is the outer loop and level the inner one, so (level 2, profession 1) lands at
    // first + 1*3 + 1. For the jump run, "npc_jump_g_lv2_prof1" is key 4 + 4 = 8, as
    // SNpcCfgLevelProfKey computes.
    for (int32_t prof = 0; prof < kNpcLevelProfProfs; ++prof)
        for (int32_t level = 1; level <= kNpcLevelProfLevels; ++level)
            c.AddIntKey(SCfgName(form, level, prof));
}

} // namespace

SNpcCfgCreator::SNpcCfgCreator() : SIniCreatorOf<SNpcCfg>(kNpcCfgPath)
{
    AddSection("NpcCommonVar");
    SAddIntKeys(*this, {"npc_drop_persist_time", "npc_drop_money_log_amount", "npc_statistic_interval",
                        "npc_defg_normal"});
    // Fifteen jump keys follow the four plain keys, taking positions 4 to 18.
    AddLevelProfKeys(*this, "npc_jump_g_lv%d_prof%d");
    SAddIntKeys(*this, {"npc_relax_interval", "npc_hurtaway_landkeep_frame", "npc_damage_func_a", "npc_damage_func_b",
                        "npc_damage_func_c", "npc_damage_func_d", "npc_damage_func_e"});
    // Five ministun resist keys, prof_0 to prof_4, at positions 26 to 30 after the seven keys at
    // 19 to 25.
    SAddIntKeys(*this, "npc_ministun_resist_prof_%d", 0, 4);
    SAddIntKeys(*this, {"npc_ministun_resist_common", "npc_def_catched_time"});
    AddLevelProfKeys(*this, "npc_z_zpeed_lv_%d_prof%d");
    SAddIntKeys(*this, "npc_def_lskill_%d", 0, 4);
    SAddIntKeys(*this, {"npc_damage_explode_func_a", "npc_damage_explodedef_func_a", "npc_damage_explode_func_c",
                        "npc_damage_defend_func_a", "npc_attr_init_lv_append", "npc_lv_data_func_a",
                        "npc_lv_data_func_b", "npc_felldown_line", "npc_felldown_calc_a", "npc_felldown_calc_b",
                        "npc_weaponenergy_a", "npc_dmgcal_param_min", "npc_dmgcal_param_a", "npc_dmgcal_param_b",
                        "npc_explode_param_a", "npc_explode_param_b", "npc_explode_param_c", "npc_elemcalc_param_a",
                        "npc_elemcalc_param_b", "npc_elemcalc_param_c", "npc_debuffcalc_param_a",
                        "npc_lifemana_recovery_interval", "npc_runtimel_A", "npc_runtimel_B", "npc_runtimel_C",
                        "npc_runtimemdef_D", "npc_runtimemdef_E", "npc_runtimemdef_F", "npc_plant_effect_id",
                        "npc_value_param"});

    // Each of the 15 settings adds its type and then its value, so setting n sits at keys 2n and
    // 2n + 1 of this section.
    AddSection("NpcValueSettings");
    for (int32_t n = 0; n < kNpcValueSettingCount; ++n) {
        AddIntKey(SCfgName("npc_val%d_type", n));
        AddIntKey(SCfgName("npc_val%d_value", n));
    }
}

bool SNpcCfg::Parse(ILogicCfg* previous)
{
    if (!SIniConfigHelper::Parse(previous))
        return false;
    // Both entry points apply the same conversion after a successful parse, so values look the
    // same whichever way the text arrived.
    Convert();
    return true;
}

bool SNpcCfg::ParseText(const char* text)
{
    if (!SIniConfigHelper::ParseText(text))
        return false;
    Convert();
    return true;
}

void SNpcCfg::Convert()
{
    auto divide = [this](int32_t key, int32_t by) {
        // KeyAt gives the raw bytes of a key's value, or null when there is none; missing keys are
        // skipped.
        uint8_t* field = KeyAt(kNpcCommonVar, key);
        if (field == nullptr)
            return;
        int32_t v = 0;
        // Copying through memcpy reads and writes the int32 without assuming the byte buffer is
        // aligned for it.
        std::memcpy(&v, field, sizeof v);
        v /= by;
        std::memcpy(field, &v, sizeof v);
    };
    // With a divisor of 400, a value of 4000 becomes 10.
    divide(kNpcDefgNormal, 400);
    // Both level/profession runs have 3 * 5 = 15 keys, so one index k walks the jump run (4..18)
    // and the z-speed run (33..47) together.
    for (int32_t k = 0; k < kNpcLevelProfLevels * kNpcLevelProfProfs; ++k) {
        divide(kNpcJumpG + k, 400);
        divide(kNpcZSpeed + k, 20);
    }
    // With a divisor of 50, a value of 150 becomes 3.
    divide(kNpcRelaxInterval, 50);
    divide(kNpcHurtawayLandkeepFrame, 50);
}

// ---------------------------------------------------------------- animation names

ILogicCfg* SNpcAniCfgCreator::Create() { return new (std::nothrow) SNpcAniCfgSet(); }

bool SNpcAniCfgSet::Parse(ILogicCfg*)
{
    STabCtrl names;
    STabCtrl groups;
    // The group file is read only if the name file loaded; either failure fails the whole parse.
    if (!LoadResFile(kNpcAniNamePath, &names) || !LoadResFile(kNpcAniGroupPath, &groups))
        return false;
    return Fill(names, groups);
}

bool SNpcAniCfgSet::ParseTexts(const char* aniName, size_t aniNameSize, const char* aniGroup, size_t aniGroupSize)
{
    STabCtrl names;
    STabCtrl groups;
    // A null text or a text the tab reader rejects fails before any name is entered.
    if (aniName == nullptr || aniGroup == nullptr || !names.Parse(aniName, aniNameSize) ||
        !groups.Parse(aniGroup, aniGroupSize))
        return false;
    return Fill(names, groups);
}

bool SNpcAniCfgSet::Fill(const STabCtrl& names, const STabCtrl& groups)
{
    try {
        // Both maps are cleared so that a repeated Fill starts fresh. m_actionNames needs no
        // clearing, since all 256 entries are overwritten below.
        m_actionIds.clear();
        m_groupIds.clear();
        for (int32_t id = 0; id < kNpcActionCount; ++id) {
            // The first column, whatever its header; a missing row gives the
            // empty name, which is entered like any other.
            const char* text = "";
            names.GetCell(kFirstDataRow + id, 1, &text);
            std::string& name = m_actionNames[static_cast<size_t>(id)];
            name = CutText(text, kNpcAniNameMax);
            // operator[] overwrites, so when two rows share a name the later action id is the one
            // kept.
            m_actionIds[name] = id;
        }
        // When the column is missing, CellByName yields the empty name for every row, and the
        // empty name becomes group 0.
        const int column = groups.FindColumn("action_group_name");
        const int rows = DataRowCount(groups);
        for (int r = 1; r <= rows; ++r) {
            std::string name = CutText(CellByName(groups, r, column), kNpcAniNameMax);
            // Ids come from the map's size. emplace does not replace an existing name, so for rows
            // "a", "b", "a", "c" the groups are a = 0, b = 1 and c = 2, with no gap.
            const auto id = static_cast<int32_t>(m_groupIds.size());
            m_groupIds.emplace(std::move(name), id);
        }
    } catch (const std::bad_alloc&) {
        // A failed allocation leaves the maps partly filled and reports failure.
        return false;
    }
    return true;
}

int32_t SNpcAniCfgSet::FindGroupId(const char* name) const
{
    if (name == nullptr || name[0] == '\0')
        return -1;
    // The const char* is turned into a std::string key for the lookup.
    const auto it = m_groupIds.find(name);
    return it == m_groupIds.end() ? -1 : it->second;
}

bool SNpcAniCfgSet::FindActionId(const char* name, int32_t* id) const
{
    if (name == nullptr)
        return false;
    const auto it = m_actionIds.find(name);
    if (it == m_actionIds.end())
        return false;
    if (id != nullptr)
        *id = it->second;
    return true;
}

const char* SNpcAniCfgSet::GetActionName(int32_t id) const
{
    if (id < 0 || id >= kNpcActionCount)
        return "";
    return m_actionNames[static_cast<size_t>(id)].c_str();
}

// ---------------------------------------------------------------- figure resources

const SNpcFigureParts* SNpcFigurePartMap::Find(int32_t figureId) const
{
    // The vector is indexed by the figure id itself, and slot 0 is never filled. An id at or past
    // the vector's size has no entry.
    if (figureId < 1 || static_cast<size_t>(figureId) >= m_byId.size())
        return nullptr;
    return m_byId[static_cast<size_t>(figureId)].get();
}

SNpcFigureParts* SNpcFigurePartMap::Add(int32_t figureId)
{
    if (figureId < 1)
        return nullptr;
    // The vector grows to id + 1 slots, with null slots for ids that have no entry.
    const size_t at = static_cast<size_t>(figureId);
    if (at >= m_byId.size())
        m_byId.resize(at + 1);
    // Adding an existing id returns its current lists unchanged and does not count it again, so
    // m_count counts distinct figures.
    if (!m_byId[at]) {
        m_byId[at] = std::make_unique<SNpcFigureParts>();
        ++m_count;
    }
    return m_byId[at].get();
}

// new (std::nothrow) answers null on allocation failure instead of throwing.
ILogicCfg* SNpcResSetCreator::Create() { return new (std::nothrow) SNpcResSet(); }

namespace {

// The key at index k must match the header enum value k (kLvUpEFName at 0, and so on), because
// GetCommonName(int) reads by that position.
const char* const kCommonNameKeys[kNpcCommonNameCount] = {
    "LvUpEFName",        "RunTargetEFName",       "CatchTagFmt",          "CatchedTagFmt",
    "JumpBeginEFName",   "JumpEndEFNameL",        "HurtEFLName",          "HurtEFRName",
    "CommonRevEFName",   "CommonHardHurtEFName",  "CommonBloodSound",     "CommonFellSoundName",
    "CommonNormalFaceName", "CommonFightFaceName", "CommonBlurEFName",    "CommonKeepEFName",
    "CommonRideTagName", "CommonRideSeatName",    "CommonNpcSimpResName", "CommonProfSimpResName0",
    "CommonProfSimpResName1", "CommonProfSimpResName2", "CommonProfSimpResName3", "CommonProfSimpResName4",
};

} // namespace

bool SNpcResSet::Parse(ILogicCfg*)
{
    // Both references are held until Parse returns, so the two tables cannot be freed while
    // ParseWith reads them.
    HeldCfg ani(AcquireRegistered(kNpcAniCfgName));
    HeldCfg figures(AcquireRegistered(kNpcFigureName));
    SNpcAniCfgSet* aniCfg = LoadedAs<SNpcAniCfgSet>(ani.get());
    // Without either table the part lists cannot be built: the parse
    // fails at that step.
    return ParseWith(aniCfg, figures.get());
}

bool SNpcResSet::ParseWith(SNpcAniCfgSet* aniCfg, ILogicCfg* figures)
{
    try {
        // The steps run in order and stop at the first failure; ReadPartLists needs m_partNames,
        // which ReadPartNames fills first.
        return ReadCommonNames() && ReadPartNames() && ReadPartLists(aniCfg, figures) && ReadBodyEffects();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool SNpcResSet::ReadCommonNames()
{
    SIniCtrl ini;
    if (!LoadResFile(kNpcResCommonPath, &ini))
        return NoteFailure(SCannotReadNote(kNpcResCommonPath));
    for (int32_t k = 0; k < kNpcCommonNameCount; ++k) {
        // The buffer starts zeroed, so a key GetString leaves untouched reads as the empty name.
        char text[kNpcResTextMax + 1] = {};
        ini.GetString("Data", kCommonNameKeys[k], text, sizeof text);
        m_commonNames[static_cast<size_t>(k)] = text;
    }
    return true;
}

bool SNpcResSet::ReadPartNames()
{
    STabCtrl tab;
    if (!LoadResFile(kNpcFigureDescPath, &tab))
        return NoteFailure(SCannotReadNote(kNpcFigureDescPath));
    const int column = tab.FindColumn("figure_name");
    // Part n takes data row n + 1 of figuredesc.txt. A missing row or column gives the empty name,
    // and that part can then have no path, so it gets no options.
    for (int32_t part = 0; part < kNpcFigurePartCount; ++part)
        m_partNames[static_cast<size_t>(part)] = CutText(CellByName(tab, part + 1, column), kNpcResTextMax);
    return true;
}

bool SNpcResSet::ReadPartLists(SNpcAniCfgSet* aniCfg, ILogicCfg* figures)
{
    if (aniCfg == nullptr || figures == nullptr)
        return false;
    // The figure list is read as a file of its own: its rows are the
    // figure ids whatever the figure table made of them.
    STabCtrl list;
    {
        std::unique_ptr<char[]> text;
        size_t size = 0;
        // This read always goes through the pack manager, whichever mode LoadResFile would use.
        if (!SReadWholePakfile(kNpcFigurePath, nullptr, &text, &size) || !list.Parse(text.get(), size))
            return NoteFailure(SCannotReadNote(kNpcFigurePath));
    }
    const int resColumn = list.FindColumn("npc_figure_res");
    const int figureCount = DataRowCount(list);
    std::string path;
    // A figure's id is its data-row position in this list, so data row 1 is figure 1, the same
    // numbering RowById uses.
    for (int figure = 1; figure <= figureCount; ++figure) {
        const char* res = CellByName(list, figure, resColumn);
        // A figure gets an entry only if it names a resource and its part-0 file is present;
        // otherwise none of its parts are read.
        if (res[0] == '\0' || !PartPath(res, m_partNames[0], &path) || !ResFileExists(path.c_str()))
            continue;
        SNpcFigureParts* parts = m_parts.Add(figure);
        for (int32_t part = 0; part < kNpcFigurePartCount; ++part) {
            STabCtrl tab;
            // A part file that is missing or cannot be parsed leaves that part's option list
            // empty; the figure keeps its other parts.
            if (!PartPath(res, m_partNames[static_cast<size_t>(part)], &path) || !LoadResFile(path.c_str(), &tab))
                continue;
            const int options = DataRowCount(tab);
            if (options == 0)
                continue;
            const int nameColumn = tab.FindColumn("figure_resname");
            const int actColumn = tab.FindColumn("figure_afact");
            const int descColumn = tab.FindColumn("figure_desc");
            std::vector<SNpcFigurePartOption>& out = (*parts)[static_cast<size_t>(part)];
            out.resize(static_cast<size_t>(options));
            for (int n = 1; n <= options; ++n) {
                SNpcFigurePartOption& option = out[static_cast<size_t>(n - 1)];
                // The text is copied into a fixed 64-byte field; a longer cell would not fit as
                // written.
                SCopyFixedText(option.resName, CellByName(tab, n, nameColumn));
                const std::string act = CutText(CellByName(tab, n, actColumn), kNpcAniNameMax);
                // An empty or unknown `figure_afact` gives group -1.
                option.groupId = aniCfg->FindGroupId(act.c_str());
                option.linkedFigureId = 0;
                SCopyFixedText(option.desc, CellByName(tab, n, descColumn));
            }
        }
    }
    // Every option of part 6 is resolved against the loaded figure table passed in, not against
    // the raw list above. The id is the first row of that table with an exactly equal
    // `npc_figure_res`, or 0 when no row matches.
    m_parts.ForEach([figures](int32_t, SNpcFigureParts& parts) {
        for (SNpcFigurePartOption& option : parts[kNpcLinkedFigurePart])
            option.linkedFigureId = SFindFigureIdByRes(figures, option.resName);
    });
    return true;
}

bool SNpcResSet::ReadBodyEffects()
{
    STabCtrl tab;
    // Unlike the other readers, this failure returns false without recording a note.
    if (!LoadResFile(kNpcBodyEfPath, &tab))
        return false;
    const int rows = DataRowCount(tab);
    // The vector is sized to the data rows first; body effect id r is element r - 1, the order
    // GetBodyEffect reads.
    m_bodyEffects.assign(static_cast<size_t>(rows), SNpcBodyEffect{});
    const int resColumn = tab.FindColumn("body_ef_resname");
    const int addColumn = tab.FindColumn("body_ef_script_add");
    const int rmvColumn = tab.FindColumn("body_ef_script_rmv");
    for (int r = 1; r <= rows; ++r) {
        SNpcBodyEffect& ef = m_bodyEffects[static_cast<size_t>(r - 1)];
        // This maps data row r to the same file line that CellByName uses, so the integer and text
        // cells come from one row.
        const int line = kFirstDataRow + r - 1;
        // Empty integer cells read 0.
        tab.GetIntByName(line, "body_ef_pos", &ef.pos);
        tab.GetIntByName(line, "body_ef_type", &ef.type);
        tab.GetIntByName(line, "body_ef_offset_x", &ef.offsetX);
        tab.GetIntByName(line, "body_ef_offset_y", &ef.offsetY);
        tab.GetIntByName(line, "body_ef_offset_z", &ef.offsetZ);
        SCopyFixedText(ef.resName, CellByName(tab, r, resColumn));
        ef.scriptAdd = CutText(CellByName(tab, r, addColumn), kNpcBodyEfScriptMax);
        ef.scriptRmv = CutText(CellByName(tab, r, rmvColumn), kNpcBodyEfScriptMax);
    }
    return true;
}

const char* SNpcResSet::GetCommonName(int32_t key) const
{
    return key >= 0 && key < kNpcCommonNameCount ? m_commonNames[static_cast<size_t>(key)].c_str() : "";
}

const char* SNpcResSet::GetCommonName(const char* key) const
{
    // The search is a linear, case-sensitive comparison over the 24 keys; a null key skips the
    // loop and gives "".
    for (int32_t k = 0; key != nullptr && k < kNpcCommonNameCount; ++k)
        if (std::strcmp(kCommonNameKeys[k], key) == 0)
            return GetCommonName(k);
    return "";
}

const SNpcBodyEffect* SNpcResSet::GetBodyEffect(int32_t id) const
{
    // With 5 effects, ids 1 to 5 are valid; id 0 and id 6 give null.
    if (id < 1 || static_cast<size_t>(id) > m_bodyEffects.size())
        return nullptr;
    return &m_bodyEffects[static_cast<size_t>(id - 1)];
}

const SNpcFigurePartOption* SNpcResSet::GetFigurePart(int32_t option, const SNpcFigurePartMap* parts, int32_t figureId,
                                                      int32_t part)
{
    if (option < 1 || parts == nullptr || part < 0 || part >= kNpcFigurePartCount)
        return nullptr;
    const SNpcFigureParts* lists = parts->Find(figureId);
    if (lists == nullptr)
        return nullptr;
    const auto& options = (*lists)[static_cast<size_t>(part)];
    // Option 1 is element 0. A part with no options has size 0, so every option fails this test.
    if (static_cast<size_t>(option) > options.size())
        return nullptr;
    return &options[static_cast<size_t>(option - 1)];
}

// ---------------------------------------------------------------- lookups

ILogicCfg* SGetNpcTemplateTable() { return SGetFixedCfg(SCfgSlotOf("NpcTemplate")); }
ILogicCfg* SGetNpcFigureTable() { return SGetFixedCfg(SCfgSlotOf("NpcFigure")); }
ILogicCfg* SGetNpcCfgTable() { return SGetFixedCfg(SCfgSlotOf("NpcCfg")); }

SNpcPKRelationSet* SGetNpcPKRelationTable()
{
    // SCfgSlotOf runs on each call. The cast answers null when the slot holds another class.
    return LoadedAs<SNpcPKRelationSet>(SGetFixedCfg(SCfgSlotOf("NpcPKRelation")));
}

ILogicCfg* SAcquireRegisteredCfg(const char* name) { return AcquireRegistered(name); }

SNpcAniCfgSet* SGetNpcAniCfg() { return LoadedAs<SNpcAniCfgSet>(SGetFixedCfg(SCfgSlotOf("Anicfgs"))); }
SNpcResSet* SGetNpcResSet() { return LoadedAs<SNpcResSet>(SGetFixedCfg(SCfgSlotOf("NpcRes"))); }

SCfgTableRow SCfgTableRowById(ILogicCfg* table, int64_t id) { return RowById(table, id); }

SCfgTableRow SGetNpcTemplateRow(int64_t templateId) { return RowById(SGetNpcTemplateTable(), templateId); }
SCfgTableRow SGetNpcFigureRow(int64_t figureId) { return RowById(SGetNpcFigureTable(), figureId); }
SCfgTableRow SGetNpcFigureRow(ILogicCfg* table, int64_t figureId) { return RowById(table, figureId); }

// Looks up the current PK relation table each time and then uses the overload below.
SCfgTableRow SGetPKRelationRow(int32_t mode, int32_t n) { return SGetPKRelationRow(SGetNpcPKRelationTable(), mode, n); }

SCfgTableRow SGetPKRelationRow(SNpcPKRelationSet* table, int32_t mode, int32_t n)
{
    SCfgTableRow out;
    if (table == nullptr)
        return out;
    // GetModeRow already checks both the mode range and n, so -1 means nothing is indexed there.
    const int32_t row = table->GetModeRow(mode, n);
    if (row < 0)
        return out;
    out.table = table;
    out.row = row;
    return out;
}

const char* SGetNpcFigureRes(int64_t figureId) { return SGetNpcFigureRes(SGetNpcFigureTable(), figureId); }

const char* SGetNpcFigureRes(ILogicCfg* figureTable, int64_t figureId)
{
    // An out-of-range id gives the empty row, whose text is empty; the plain-name check then turns
    // that into "" as well.
    const char* res = SGetNpcFigureRow(figureTable, figureId).GetStr(kNpcFigureRes);
    return SIsPlainResName(res) ? res : "";
}

int32_t SFindFigureIdByRes(ILogicCfg* figureTable, const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return 0;
    const int32_t rows = SCfgGetRowCount(figureTable);
    // A match in row r is reported as r + 1, so the result is the same id RowById takes back to
    // that row.
    for (int32_t row = 0; row < rows; ++row)
        if (std::strcmp(SCfgGetStr(kNpcFigureRes, figureTable, row), name) == 0)
            return row + 1;
    return 0;
}

int32_t SGetNpcCfgInt(int32_t section, int32_t key) { return SIniCfgGetInt(SGetNpcCfgTable(), section, key); }

const SNpcFigurePartMap* SGetNpcFigurePartMap()
{
    const SNpcResSet* res = SGetNpcResSet();
    // The part map belongs to the loaded table, so the pointer refers to that table's data.
    return res != nullptr ? &res->GetPartMap() : nullptr;
}

const std::array<std::string, kNpcFigurePartCount>* SGetNpcResPartTable()
{
    const SNpcResSet* res = SGetNpcResSet();
    return res != nullptr ? &res->GetPartNames() : nullptr;
}

const char* SGetNpcResPartName(int32_t part)
{
    const std::array<std::string, kNpcFigurePartCount>* names = SGetNpcResPartTable();
    if (names == nullptr || part < 0 || part >= kNpcFigurePartCount)
        return "";
    return (*names)[static_cast<size_t>(part)].c_str();
}

int32_t SGetFigurePartOptionCount(int32_t figureId, const SNpcFigurePartMap* parts, int32_t part)
{
    // Figure 0 is turned away here; a negative id reaches Find, which answers null, so the count
    // is 0 either way.
    if (figureId == 0 || parts == nullptr || part < 0 || part >= kNpcFigurePartCount)
        return 0;
    const SNpcFigureParts* lists = parts->Find(figureId);
    return lists != nullptr ? static_cast<int32_t>((*lists)[static_cast<size_t>(part)].size()) : 0;
}
