// Generates tab texts for the instance-choice, random-range, circle and rank
// list tables from the input and runs their after-load structures on them:
// the instance-choice index, the task-to-circle index and the rank list
// records, then every getter on the results. Then the same for the NPC
// tables' load-time conversions, the PK relation index and the animation
// names; then the skill tables' checks, conversions and indexes and the
// missile templates' motion records; then the lottery panels, the compound
// rule records with a shop's entry order, and the star-soul search.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/item_compound_tables.h"
#include "config/item_lottery_tables.h"
#include "config/item_starsoul_tables.h"
#include "config/map_tables.h"
#include "config/motion_table.h"
#include "config/npc_tables.h"
#include "config/rank_tables.h"
#include "config/skill_tables.h"
#include "config/task_tables.h"

namespace {

// Reads the fuzz input front to back as one shared stream. Once it is used up, every read yields
// 0, so generation always finishes. A spent stream makes Number return "", since 0 & 7 picks case
// 0, and makes Text return an empty string.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_p(data), m_n(size) {}
    bool Empty() const { return m_n == 0; }
    uint8_t Byte()
    {
        if (!m_n)
            return 0;
        --m_n;
        return *m_p++;
    }
    // Mostly small numbers (map ids, task ids, types), sometimes extremes.
    std::string Number()
    {
        // The low three bits pick the form. Cases 1 and 2 are the int32 limits. Case 3 reads four
        // bytes, big-endian, as a signed value. Case 4 reads two bytes as an int16, e.g. 0xFF 0xFE
        // gives -2. Cases 5 to 7 give 0..511: one byte plus the low bit of the next, e.g. 0x10
        // then 0x01 gives 16 + 256 = 272.
        switch (Byte() & 7) {
        case 0: return "";
        case 1: return "-2147483648";
        case 2: return "2147483647";
        case 3: {
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i)
                v = v << 8 | Byte();
            return std::to_string(static_cast<int32_t>(v));
        }
        case 4: {
            const uint32_t hi = Byte();
            return std::to_string(static_cast<int16_t>(hi << 8 | Byte()));
        }
        default: {
            const int32_t lo = Byte();
            return std::to_string(lo | (Byte() & 1) << 8);
        }
        }
    }
    std::string Text()
    {
        // The length is 0 to 23 bytes. Tab, CR, LF and NUL become 'y', so a cell can never split
        // its row or column or cut the C string short.
        std::string s(Byte() % 24, 'x');
        for (char& c : s) {
            c = static_cast<char>(Byte());
            if (c == '\t' || c == '\r' || c == '\n' || c == '\0')
                c = 'y';
        }
        return s;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
};

using Cells = std::map<size_t, std::string>;

// Up to 24 rows whose cells are picked by the input (a column number and a
// value). The header names only the columns some row fills, so the file's
// column order and missing columns vary too (and wide tables stay cheap to
// look up). Every row starts from `base`, so that a table whose rows must
// pass checks gets past them often enough for its later steps to run.
std::string Generate(const STabConfigCreator& creator, Input& in, const Cells& base = {})
{
    const auto& cols = creator.GetSchema().columns;
    // There are 0 to 24 rows, each starting as a copy of base. Base's columns are marked used even
    // when there are no rows, so they always appear in the header.
    std::vector<Cells> rows(in.Byte() % 25, base);
    std::set<size_t> used;
    for (const auto& [c, cell] : base)
        used.insert(c);
    for (auto& row : rows) {
        // Each row gets up to 39 cell writes and stops early when the input runs out. A column
        // written twice keeps its last value.
        const int filled = in.Byte() % 40;
        for (int i = 0; i < filled && !in.Empty(); ++i) {
            const size_t hi = in.Byte();
            // Two bytes, big-endian, taken modulo the schema's column count pick the column. The
            // column's declared type then decides between Text and Number.
            const size_t c = (hi << 8 | in.Byte()) % cols.size();
            row[c] = cols[c].type == kCfgColStr ? in.Text() : in.Number();
            used.insert(c);
        }
    }
    // Reversed: the file's order differs from the declaration's.
    const std::vector<size_t> order(used.rbegin(), used.rend());
    std::string text;
    // The used set is ascending, so the header lists columns in descending index order. For
    // example, used {2, 5, 9} gives the header columns 9, 5, 2.
    for (size_t i = 0; i < order.size(); ++i)
        text += (i ? "\t" : "") + cols[order[i]].name;
    text += "\n";
    for (size_t i = 0; i < order.size(); ++i)
        text += i ? "\t0" : "0";
    text += "\n";
    for (const auto& row : rows) {
        for (size_t i = 0; i < order.size(); ++i) {
            // A row that never set a listed column gets an empty cell there, so every line still
            // has one field per header column.
            auto it = row.find(order[i]);
            text += (i ? "\t" : "") + (it == row.end() ? std::string() : it->second);
        }
        text += "\n";
    }
    return text;
}

// Builds a table from generated text through a buffer copied with new[], handed to SetText with
// the flag true and not freed here. It returns the table, or nullptr after Release when the parse
// fails; callers pass that nullptr on.
ILogicCfg* Parsed(STabConfigCreator& creator, Input& in, const Cells& base = {})
{
    const std::string text = Generate(creator, in, base);
    ILogicCfg* t = creator.Create();
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    auto* tab = static_cast<STabConfigHelper*>(t);
    tab->SetText(copy, true);
    // The plain parse; the structures are built below against the
    // generated tables instead of the manager's.
    if (!tab->STabConfigHelper::Parse(nullptr)) {
        t->Release();
        return nullptr;
    }
    return t;
}

// Aborts on any broken invariant, so the fuzzer records the input as a crash.
void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// A table parsed with its own after-load step.
ILogicCfg* ParsedWhole(STabConfigCreator& creator, Input& in, const Cells& base = {})
{
    const std::string text = Generate(creator, in, base);
    ILogicCfg* t = creator.Create();
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    static_cast<STabConfigHelper*>(t)->SetText(copy, true);
    // Unlike Parsed, this calls Parse through the virtual interface, so the derived table's
    // override, with its after-load step, runs as well.
    if (!t->Parse(nullptr)) {
        t->Release();
        return nullptr;
    }
    return t;
}

// Up to 300 lines of short names after a header and a flag line.
std::string NameLines(const char* header, Input& in)
{
    std::string text = std::string(header) + "\r\n0\r\n";
    // The line count is one full byte plus the low six bits of another, 0 to 318. Since the two
    // operands of + are unsequenced, which byte gets masked is left to the compiler.
    const int lines = in.Byte() + (in.Byte() & 0x3F);
    for (int i = 0; i < lines && !in.Empty(); ++i)
        text += in.Text() + ((in.Byte() & 7) == 0 ? "\tmore\r\n" : "\r\n");
    return text;
}

void CheckNpcTables(Input& in)
{
    ILogicCfg* pk = ParsedWhole(gNpcPKRelationCreator, in);
    if (auto* set = dynamic_cast<SNpcPKRelationSet*>(pk)) {
        // Modes run from -1 through kNpcPkModeCount, so the value just past each end is probed
        // too. For each mode, only positions 0 to count-1 may yield a row. Such a row must lie
        // inside the table, carry the mode asked for, and have a switch below the limit.
        for (int32_t mode = -1; mode <= kNpcPkModeCount; ++mode) {
            const int32_t count = set->GetModeCount(mode);
            Check(count >= 0 && count <= kNpcPkModeRows);
            for (int32_t n = -1; n <= count; ++n) {
                const SCfgTableRow row = SGetPKRelationRow(set, mode, n);
                Check(static_cast<bool>(row) == (n >= 0 && n < count));
                if (row) {
                    Check(row.row >= 0 && row.row < SCfgGetRowCount(set));
                    Check(row.GetInt(kNpcPkMode) == mode && row.GetInt(kNpcPkSwitch) < kNpcPkSwitchLimit);
                }
            }
        }
    }
    ILogicCfg* templates = ParsedWhole(gNpcTemplateSetCreator, in);
    // Ids run past the last row; only the read itself is exercised here, not its result.
    for (int32_t id = 0; id <= SCfgGetRowCount(templates) + 1; ++id)
        SCfgTableRowById(templates, id).GetInt(kNpcTaReviveFrame);
    ILogicCfg* figures = ParsedWhole(gNpcFigureSetCreator, in);
    for (int32_t id = 0; id <= SCfgGetRowCount(figures) + 1; ++id) {
        // Each figure's resource text, including the text for ids past the table end, is looked up
        // again. The result must be an id from 0 to the row count.
        const SCfgTableRow row = SGetNpcFigureRow(figures, id);
        const int32_t found = SFindFigureIdByRes(figures, row.GetStr(kNpcFigureRes));
        Check(found >= 0 && found <= SCfgGetRowCount(figures));
    }

    const std::string names = NameLines("aniname", in);
    const std::string groups = NameLines("action_group_name", in);
    auto* ani = static_cast<SNpcAniCfgSet*>(gNpcAniCfgCreator.Create());
    if (ani->ParseTexts(names.data(), names.size(), groups.data(), groups.size())) {
        // Whatever name any id from -1 to kNpcActionCount yields must resolve back to a valid
        // action id carrying the same name. Its group must be -1 or below the group count.
        for (int32_t id = -1; id <= kNpcActionCount; ++id) {
            const char* name = ani->GetActionName(id);
            int32_t found = -1;
            Check(ani->FindActionId(name, &found) && found >= 0 && found < kNpcActionCount);
            Check(std::strcmp(ani->GetActionName(found), name) == 0);
            const int32_t group = ani->FindGroupId(name);
            Check(group >= -1 && group < ani->GetGroupCount());
        }
    }
    ani->Release();
    // Tables that failed to parse are null here and are skipped.
    for (ILogicCfg* t : {pk, templates, figures}) {
        if (t)
            t->Release();
    }
}

// A skill template row that passes the load checks until the input changes
// one of its cells.
Cells PassingSkillRow()
{
    // Thirteen columns are set to "0"; level and max level are set to "1" and the filter type to
    // "2".
    Cells row;
    for (int32_t c : {kSkillAttrStyle, kSkillAttrBasicType, kSkillAttrCooldown, kSkillAttrTarget, kSkillAttrType,
                      kSkillAttrDamageType, kSkillAttrHurtPercent, kSkillAttrCostVal, kSkillAttrExplodeProb,
                      kSkillAttrExplodeDamage, kSkillAttrMissleForm, kSkillAttrMissleWaitTime, kSkillAttrMissleGenData})
        row[static_cast<size_t>(c)] = "0";
    row[kSkillAttrLv] = "1";
    row[kSkillAttrMaxLv] = "1";
    row[kSkillAttrFilterType] = "2";
    return row;
}

void CheckSkillTables(Input& in)
{
    ILogicCfg* skills = ParsedWhole(gSkillTemplateSetCreator, in, PassingSkillRow());
    const int32_t skillRows = SCfgGetRowCount(skills);
    // Lookups are 1-based: only ids 1 to the row count may give a valid row. The ids -1, 0 and
    // rows+1 must give none.
    for (int32_t id = -1; id <= skillRows + 1; ++id) {
        const SCfgRowRef row = SGetSkillTemplateRow(skills, id);
        Check(row.IsValid() == (id >= 1 && id <= skillRows));
        if (!row.IsValid())
            continue;
        // Whatever loaded passed the checks, and a positive time was
        // divided, so it cannot have grown.
        Check(row.GetInt(kSkillAttrStyle) >= 0 && row.GetInt(kSkillAttrStyle) <= 3);
        Check(row.GetInt(kSkillAttrBasicType) >= 0 && row.GetInt(kSkillAttrBasicType) <= 1);
        Check(row.GetInt(kSkillAttrMissleForm) >= 0 && row.GetInt(kSkillAttrMissleForm) <= 4);
        Check(row.GetInt(kSkillAttrMissleWaitTime) >= 0);
    }

    ILogicCfg* levels = ParsedWhole(gSkillLvInfoSetCreator, in);
    if (auto* set = dynamic_cast<SSkillLvInfoSet*>(levels)) {
        for (int32_t id = -1; id <= kSkillIdMax + 1; ++id) {
            // Each id maps to -1 or to an existing row. It can only map to a row if
            // SIsIndexedSkillId accepts the id.
            const int32_t row = set->GetRowOfSkill(id);
            Check(row >= -1 && row < SCfgGetRowCount(set));
            Check(row < 0 || SIsIndexedSkillId(id));
        }
    }

    ILogicCfg* series = ParsedWhole(gMainSeriesRelationSetCreator, in);
    if (auto* set = dynamic_cast<SMainSeriesRelationSet*>(series)) {
        const std::vector<int32_t>& flat = set->GetSubSkillList();
        for (int32_t id = -1; id <= kSkillIdMax + 1; ++id) {
            // Series 0 must go together with no sub-skill position. Any position given must index
            // the flat list at an entry equal to the id asked about.
            const int32_t s = set->GetMainSeriesOfSkill(id);
            const int32_t pos = set->GetSubSkillPosition(id);
            Check(s >= 0 && s <= std::min(SCfgGetRowCount(set), kMainSeriesIndexedRows));
            Check((s == 0) == (pos == kNoSubSkillPosition));
            Check(pos == kNoSubSkillPosition || (static_cast<size_t>(pos) < flat.size() && flat[pos] == id));
        }
        // The rows -1 and the row count are probed along with the real rows. Their counts must sum
        // to exactly the flat list's length.
        int32_t total = 0;
        for (int32_t row = -1; row <= SCfgGetRowCount(set); ++row)
            total += set->GetSubSkillCount(row);
        Check(static_cast<size_t>(total) == flat.size());
    }

    ILogicCfg* profs = ParsedWhole(gProfMainSeriesRelationSetCreator, in);
    if (auto* set = dynamic_cast<SProfSkillMainSeriesRelationSet*>(profs)) {
        // Probes every profession from -1 through kProfessionCount and series -1 to 1. Each count
        // must stay within 0 to kProfMainSeriesCount, and every entry must be non-negative, even
        // at positions past the count.
        for (int32_t prof = -1; prof <= kProfessionCount; ++prof)
            for (int32_t series = -1; series <= 1; ++series) {
                const int32_t count = set->GetMainSeriesCount(prof, series);
                Check(count >= 0 && count <= kProfMainSeriesCount);
                for (int32_t n = -1; n <= kProfMainSeriesCount; ++n)
                    Check(set->GetMainSeries(prof, series, n) >= 0);
            }
    }

    ILogicCfg* rates = ParsedWhole(gSkillLvRtCfgCreator, in);
    if (auto* set = dynamic_cast<SSkillLvRtCfg*>(rates)) {
        // The levels include negatives, zero and 2^40, which is beyond any int32. Each must map to
        // -1 or to an existing row.
        for (int64_t level : {int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{2}, int64_t{25}, int64_t{1} << 40}) {
            const int32_t row = set->GetLevelRow(level);
            Check(row >= -1 && row < SCfgGetRowCount(set));
            set->GetLevelInt(kSkillLvDmg, level);
        }
    }

    // The missile step against move lines made from the input.
    SNpcMotionTable motions;
    // One byte gives a length of 0 to 255; the move-line bytes themselves come raw from the input.
    std::string lines(in.Byte(), '\0');
    for (char& c : lines)
        c = static_cast<char>(in.Byte());
    motions.ParseMoveLines(reinterpret_cast<const uint8_t*>(lines.data()), lines.size());
    const std::string text = Generate(gMissleTemplateSetCreator, in);
    auto* missles = static_cast<SMissleTemplateSet*>(gMissleTemplateSetCreator.Create());
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    missles->SetText(copy, true);
    // The records are built only after the plain parse succeeds, against the motion table above.
    // Every probed row, including -1 and the row count, must report 0 to 4 motions and a motion id
    // of -1 or one below the move-line count.
    if (missles->STabConfigHelper::Parse(nullptr) && missles->BuildRecords(&motions)) {
        for (int32_t row = -1; row <= SCfgGetRowCount(missles); ++row) {
            const SMissleMotionRecord rec = missles->GetMotionRecord(row);
            Check(rec.count >= 0 && rec.count <= 4);
            Check(rec.motionId >= -1 && rec.motionId < motions.GetMoveLineCount());
        }
    }
    missles->Release();
    for (ILogicCfg* t : {skills, levels, series, profs, rates}) {
        if (t)
            t->Release();
    }
}

// Up to nine numbers joined by `sep`: the kind and item-rule texts.
std::string NumberList(Input& in, char sep)
{
    // Gives 0 to 9 numbers. Empty numbers leave adjacent separators, e.g. "1,,2" with ','.
    std::string text;
    const int count = in.Byte() % 10;
    for (int i = 0; i < count; ++i)
        text += (i ? std::string(1, sep) : std::string()) + in.Number();
    return text;
}

void CheckItemTables(Input& in)
{
    // The lottery panels from generated areas and rewards.
    ILogicCfg* areas = Parsed(gLotteryAreaCfgCreator, in);
    // Every reward row starts with the same generated item list. BuildPanels receives the areas
    // table, which may be null.
    ILogicCfg* rewards = Parsed(gLotteryCfgCreator, in, {{kLotteryItemId, NumberList(in, ',')}});
    if (auto* lottery = dynamic_cast<SLotteryCfg*>(rewards)) {
        lottery->BuildPanels(areas);
        // Probes one panel and one page past each count. Only panels below kLotteryPanelCount may
        // exist, and a non-empty page must name an area of at least 1.
        for (uint32_t panel = 0; panel <= kLotteryPanelCount; ++panel) {
            const SLotteryPanel* p = lottery->GetPanel(panel);
            Check((p != nullptr) == (panel < kLotteryPanelCount));
            for (uint32_t page = 0; page <= kLotteryPageCount; ++page) {
                const int32_t count = lottery->GetPageItemCount(panel, page);
                Check(count >= 0 && (count == 0 || lottery->GetPageArea(panel, page) >= 1));
                for (int32_t i = -1; i <= count; ++i)
                    lottery->GetPageItem(panel, page, i);
            }
            if (!p)
                continue;
            for (const auto& [area, list] : p->areas) {
                Check(area >= 1 && area <= SCfgGetRowCount(areas));
                // Each area's weights must all be at or below zero and not decrease, e.g. -5, -3,
                // 0.
                for (size_t i = 0; i < list.size(); ++i)
                    Check(list[i].weight <= 0 && (i == 0 || list[i - 1].weight <= list[i].weight));
            }
        }
    }

    // The compound rules with their own parse, and a shop ordered by them.
    const Cells ruleBase = {{kCompoundRuleSrcItem, NumberList(in, '|')},
                            {kCompoundRuleMaterialItem0 + in.Byte() % kCompoundMaterialSlots, NumberList(in, '|')},
                            {kCompoundRuleResultItem, NumberList(in, ',')}};
    // The braced initializer above evaluates left to right, so the material slot chosen by byte
    // modulo kCompoundMaterialSlots and the three lists take input in a fixed order.
    ILogicCfg* rules = ParsedWhole(gItemCompoundRuleCreator, in, ruleBase);
    const auto* ruleTable = dynamic_cast<const SItemCompoundRule*>(rules);
    if (ruleTable) {
        const int32_t rows = SCfgGetRowCount(rules);
        for (int32_t id = -1; id <= rows + 1; ++id) {
            const SCompoundRuleView v = ruleTable->GetRule(id);
            Check(v.IsValid() == (id >= 1 && id <= rows));
            if (!v.IsValid())
                continue;
            Check(v.record->materialCount >= 0 && v.record->materialCount <= kCompoundMaterialSlots);
            // A material filter may exist only for slots below the rule's material count; slots -1
            // and kCompoundMaterialSlots must give none.
            for (int32_t k = -1; k <= kCompoundMaterialSlots; ++k)
                Check(v.GetMaterialFilter(k) == nullptr || (k >= 0 && k < v.record->materialCount));
        }
        size_t indexed = 0;
        // Every id in the type index must be a 1-based row whose type column, read at row id-1,
        // equals its key. The total listed must equal the row count.
        for (const auto& [type, ids] : ruleTable->GetRuleTypeIndex()) {
            indexed += ids.size();
            for (int32_t id : ids)
                Check(id >= 1 && id <= rows && SCfgGetInt(kCompoundRuleType, rules, id - 1) == type);
        }
        Check(indexed == static_cast<size_t>(rows));
    }
    ILogicCfg* shop = Parsed(gCompoundShopCfgCreators[0], in);
    std::vector<SCompoundShopEntry> entries;
    for (int32_t r = 0; r < SCfgGetRowCount(shop); ++r)
        entries.push_back({r, SCfgGetInt(kCompoundShopAttrRuleId, shop, r)});
    // ruleTable may be null, and then every entry counts as ruleless. After sorting, entries with
    // a known priority must come first, in non-decreasing order, and all ruleless ones last. For
    // example, 1, 3, 3 followed by ruleless entries passes, while a priority found after a
    // ruleless entry aborts.
    SSortCompoundShopEntries(entries, ruleTable);
    bool ruleless = false;
    int32_t last = INT32_MIN;
    for (const SCompoundShopEntry& e : entries) {
        int32_t priority = 0;
        const bool has = ruleTable && ruleTable->GetRulePriority(e.ruleId, &priority);
        Check(!(has && ruleless) && (!has || priority >= last));
        ruleless = ruleless || !has;
        last = has ? priority : last;
    }

    // The star-soul search over generated rows.
    ILogicCfg* souls = ParsedWhole(gStarSoulQueryCfgCreator, in);
    if (auto* q = dynamic_cast<SStarSoulQueryCfg*>(souls)) {
        // stone stays in scope while the query holds its c_str pointer. atoi turns an empty Number
        // into 0.
        const std::string stone = in.Text();
        SStarSoulQuery query;
        query.part = std::atoi(in.Number().c_str());
        query.attrA = std::atoi(in.Number().c_str());
        query.stoneA = stone.c_str();
        query.maxStones = std::atoi(in.Number().c_str());
        // Every result must be a 1-based row whose part equals the requested part.
        for (int32_t id : q->FindStarSouls(query))
            Check(id >= 1 && id <= SCfgGetRowCount(souls) && q->GetStarSoulPart(id) == query.part);
    }
    for (ILogicCfg* t : {areas, rewards, rules, shop, souls}) {
        if (t)
            t->Release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    // The tables are parsed in this order because the rank records below are built from choice and
    // maps, and the circle index from pools. All stages share one input stream, so later tables
    // and later stages get what is left; if it runs out they are generated from zeros.
    ILogicCfg* choice = Parsed(gInstanceChoiceCreator, in);
    ILogicCfg* maps = Parsed(gMapTemplateSetCreator, in);
    ILogicCfg* pools = Parsed(gTaskRandRangeCfgCreator, in);
    ILogicCfg* circle = Parsed(gCircleTaskCfgCreator, in);
    ILogicCfg* ranks = Parsed(gRankListSetCreator, in);

    if (auto* ic = SAsInstanceChoice(choice)) {
        // Every listed instance map must lie in 1 to kInstChoiceMapIds-1 and have a group row
        // above 0. For each probed map, all dependants must lie in that range too.
        ic->BuildIndex();
        for (int32_t m : ic->GetInstanceMaps())
            Check(m > 0 && m < kInstChoiceMapIds && ic->GetMapInfo(m)->groupRow > 0);
        for (int32_t m = -1; m <= kInstChoiceMapIds; ++m) {
            if (const SInstChoiceMapInfo* info = ic->GetMapInfo(m)) {
                for (const SInstChoiceDependant& d : info->dependants)
                    Check(d.mapId > 0 && d.mapId < kInstChoiceMapIds);
            }
        }
    }
    if (auto* ct = dynamic_cast<SCircleTaskCfg*>(circle)) {
        // pools may be null. Every task id from -1 to kCircleTaskIds+1 must map to 0 through the
        // circle row count.
        ct->BuildIndex(pools);
        for (int32_t t = -1; t <= kCircleTaskIds + 1; ++t) {
            const int32_t row = ct->GetCircleOfTask(t);
            Check(row >= 0 && row <= SCfgGetRowCount(circle));
        }
    }
    if (auto* set = SAsRankListSet(ranks)) {
        // choice and maps may be null here. Only record ids 1 to the count exist. name and desc
        // must be terminated inside their arrays, and the label getters are called with ids and
        // indexes one past each end.
        if (set->BuildRecords(choice, maps)) {
            const int32_t count = set->GetRecordCount();
            for (int32_t id = -1; id <= count + 1; ++id) {
                const SRankListRecord* rec = set->GetRecord(id);
                Check((rec != nullptr) == (id >= 1 && id <= count));
                if (rec) {
                    Check(rec->columnCount >= 0 && rec->columnCount <= kRankListMaxColumns);
                    Check(rec->labelCount >= 0 && rec->labelCount <= kRankListMaxLabels);
                    Check(std::strlen(rec->name) < sizeof rec->name && std::strlen(rec->desc) < sizeof rec->desc);
                }
                for (int32_t k = -1; k <= kRankListMaxLabels; ++k) {
                    set->FindLabelByScoreType(id, k);
                    set->GetLabelScoreType(k, id);
                    set->GetLabelGainsId(id, k);
                    set->IsShowEffect(id, k);
                }
            }
            for (int32_t m = -1; m <= kInstChoiceMapIds; ++m)
                set->FindListByKey(m);
        }
    }
    // Released before the NPC, skill and item stages, which go on reading the rest of the same
    // input.
    for (ILogicCfg* t : {choice, maps, pools, circle, ranks}) {
        if (t)
            t->Release();
    }
    CheckNpcTables(in);
    CheckSkillTables(in);
    CheckItemTables(in);
    return 0;
}
