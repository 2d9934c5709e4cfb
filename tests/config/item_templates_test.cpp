/*
 * Tests the item template tables: their column schemas, their places and stages in the start-up
 * list, the sample data files against the declarations, registration failures, and
 * SItemTemplateIndex. Fetch fills the index with one reader per slot from a loaded manager,
 * BuildIndex builds a name index from those slots, and FindTemplate and SGetItemTableByKind
 * resolve item kinds. IndexFixture loads a bundle with every registered table, registers and loads
 * them, then fetches and builds. TearDown clears the index before releasing the readers the name
 * map owns. The last test drives the process-wide client list against a spy manager.
 */
#include "config/item_templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/cfg_startup.h"
#include "config/res_bundle.h"
#include "luaapi/consts/itemdef.h"
#include "tests/config/spy_cfg_mgr.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

// The item template tables: their columns, their places in the start-up
// list, the template index (slots, lookups, name index) and the row
// accessors the item code reads template rows with.

namespace {

using cfgtest::Row;

// The scripts' constants and ours are the same numbers.
static_assert(kItemGenreEquip == Itemdef::item_equip && kItemGenreMedicine == Itemdef::item_medicine);
static_assert(kItemGenreHorse == Itemdef::item_horse && kItemGenreStone == Itemdef::item_stone);
static_assert(kItemGenreNumber == Itemdef::item_genre_number);
static_assert(kEquipWeapon == Itemdef::equip_weapon && kEquipValDrop == Itemdef::equip_val_drop);
static_assert(kEquipDetailNum == Itemdef::equip_detailnum);

// ---------------------------------------------------------------- declarations

TEST(ItemTemplates, ColumnsInOrder)
{
    // t, rb and mc are the three schemas, expected to have 141, 18 and 7 columns. Each entry gives
    // the schema, its column count, an index, the header name and, where given, the type. Paired
    // columns interleave, so the n-th of a pair sits 2*n after its first: prof4_woman is
    // kItemAttrResProf0Woman + 8.
    const STabConfigCreator* t = &gItemTemplateCreators[0];
    const STabConfigCreator* rb = &gItemRandomBatchCreators[0];
    const STabConfigCreator* mc = &gMembershipCardCfgCreator;
    cfgtest::ExpectColumns({
        {t, 141, kItemAttrName, "item_attr_name", kCfgColStr},
        {t, 141, kItemAttrParticular, "item_attr_particualr", kCfgColInt},
        {t, 141, kItemAttrStack, "item_attr_statck", kCfgColInt},
        {t, 141, kItemAttrStatus0, "item_attr_status_0", kCfgColInt},
        {t, 141, kItemAttrResProf0Man, "item_attr_res_prof0_man"},
        {t, 141, kItemAttrResProf0Woman, "item_attr_res_prof0_woman"},
        {t, 141, kItemAttrResProf0Woman + 2 * 4, "item_attr_res_prof4_woman"},
        {t, 141, kItemAttrLvReq, "item_attr_lvreq", kCfgColInt},
        {t, 141, kItemAttrReqPro, "item_attr_reqpro", kCfgColStr},
        {t, 141, kItemAttrCate0 + 2, "item_attr_cate_2"},
        {t, 141, kItemRandomSkillProb0 + 2 * 2, "item_random_skill_prob_2"},
        {t, 141, kItemAttrActiveType, "item_attr_active_type"},
        {t, 141, kItemAttrActiveVal0 + 4, "item_attr_active_val_4"},
        {t, 141, kItemAttrSelectVal0 + 2 * 2, "item_attr_select_val_2"},
        {t, 141, kItemAttrUpgradeMain0 + 4, "item_attr_upgrade_main_4"},
        {t, 141, kItemRandomAttrTypeMethod, "item_random_attr_type_methord"},
        {t, 141, kItemRandomAttrVal0 + 2 * 4, "item_random_attr_val_4"},
        {t, 141, kItemAttrBatchRandId0 + 2 * 9, "item_attr_batch_rand_id_9"},
        {t, 141, kItemAttrBatchRandP0 + 2 * 9, "item_attr_batch_rand_p_9"},
        {t, 141, kItemAttrRandomColor0 + 5, "item_attr_random_color_5"},
        {t, 141, kItemAttrValue, "item_attr_value"},
        {t, 141, kItemAttrUserDefinedVal, "item_attr_user_defined_val"},
        {t, 141, kItemAttrOverdataCanDiscard, "item_attr_overdata_candiscard"},
        {t, 141, kItemAttrDoubleRandType, "item_attr_doublerandtype", kCfgColInt},
        {rb, 18, kRandBatchProbMax, "item_random_batch_prob_max", kCfgColInt},
        {rb, 18, kRandBatchAttrType0 + 2 * 4, "item_random_batch_4_attr_type"},
        {rb, 18, kRandBatchAttrVal0 + 2 * 4, "item_random_batch_4_attr_val"},
        {rb, 18, kRandBatchStatus0, "item_random_batch_status_0", kCfgColInt},
        {rb, 18, kRandBatchUserDesc, "item_random_batch_userdesc", kCfgColStr},
        {mc, 7, kMembershipCardName, "MembershipCard_name", kCfgColStr},
        {mc, 7, kMembershipCardDesc0 + 3, "MembershipCard_desc3", kCfgColStr},
    });
    // Exactly these template columns are texts.
    const std::set<int32_t> texts{kItemAttrName, kItemAttrDesignDesc, kItemAttrIntro, kItemAttrImage,
                                  kItemAttrMiniImage, kItemAttrTarget, kItemAttrReqPro, kItemAttrInlayDesc,
                                  kItemAttrReqTalentSeries, kItemAttrRpRepresent, kItemAttrUserDefinedPackItem};
    // Every column is checked, not only the listed ones: a column is text exactly when its index
    // is in texts.
    const auto& cols = t->GetSchema().columns;
    for (size_t c = 0; c < cols.size(); ++c)
        EXPECT_EQ(cols[c].type, texts.count(static_cast<int32_t>(c)) ? kCfgColStr : kCfgColInt) << cols[c].name;
}

TEST(ItemTemplates, EveryDeclarationHasItsPathAndOneSlot)
{
    // insert reports false for a duplicate, so two tables on one slot or one path fail.
    std::set<int32_t> slots;
    std::set<std::string> paths;
    for (int32_t i = 0; i < kItemTemplateRegisteredCount; ++i) {
        const SItemTemplateTableDesc& d = kItemTemplateTables[i];
        ASSERT_NE(SItemTemplateTableCreator(i), nullptr) << d.name;
        EXPECT_EQ(SItemTemplateTableCreator(i)->GetPath(), d.path) << d.name;
        EXPECT_TRUE(slots.insert(d.slot).second) << d.name;
        EXPECT_TRUE(paths.insert(d.path).second) << d.name;
        // Templates own slots 0 to 32, random batches 33 to 60.
        EXPECT_EQ(d.slot <= kItemSlotStone, i < kItemTemplateTableCount) << d.name;
        const size_t columns = SItemTemplateTableCreator(i)->GetSchema().columns.size();
        // Templates have 141 columns and random batches 18, matching the schemas checked above.
        EXPECT_EQ(columns, i < kItemTemplateTableCount ? 141u : 18u) << d.name;
    }
    // Indices outside the registered range on either side give null.
    EXPECT_EQ(SItemTemplateTableCreator(-1), nullptr);
    EXPECT_EQ(SItemTemplateTableCreator(kItemTemplateRegisteredCount), nullptr);
    // A slot is a base plus an equipment detail, so the weapon's slot stays empty; among random
    // batches the speeder has a slot and the name-bound detail has none.
    EXPECT_EQ(slots.count(kItemSlotEquip0 + kEquipWeapon), 0u) << "the weapon has no template table";
    EXPECT_EQ(slots.count(kItemSlotRandEquip0 + kEquipValSpeeder), 1u);
    EXPECT_EQ(slots.count(kItemSlotRandEquip0 + kEquipNameBound), 0u);
}

TEST(ItemTemplates, StartupListRegistersTheDeclarationsInOrder)
{
    // The 44 tables stand in the list in their own order, at stage 0, each
    // with its own declaration; the membership cards at stage 1.
    const auto list = SCfgStartupList();
    // at only moves forward, so each name is searched from where the previous one was found; a
    // missing or reordered name runs at to the end and fails.
    size_t at = 0;
    for (int32_t i = 0; i < kItemTemplateRegisteredCount; ++i) {
        const char* name = kItemTemplateTables[i].name;
        while (at < list.size() && std::strcmp(list[at].name, name) != 0)
            ++at;
        ASSERT_LT(at, list.size()) << name << " missing or out of order";
        EXPECT_EQ(list[at].stage, 0) << name;
        EXPECT_EQ(list[at].creator, SItemTemplateTableCreator(i)) << name;
    }
    // The membership card entry is found by lookup, not by its place in the list.
    const SCfgStartupEntry* card = SFindCfgStartupEntry("MembershipCard");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->stage, 1);
    EXPECT_EQ(card->creator, &gMembershipCardCfgCreator);
    EXPECT_EQ(gMembershipCardCfgCreator.GetPath(), "./settings/item/membershipcard.txt");
}

// The sample's item template files with their declarations.
std::vector<std::pair<std::string, const STabConfigCreator*>> SampleItemFiles()
{
    std::vector<std::pair<std::string, const STabConfigCreator*>> files;
    for (int32_t i = 0; i < kItemTemplateRegisteredCount; ++i)
        files.emplace_back(kItemTemplateTables[i].path, SItemTemplateTableCreator(i));
    files.emplace_back(gMembershipCardCfgCreator.GetPath(), &gMembershipCardCfgCreator);
    return files;
}

// The lines of a sample file, each split at its tabs.
std::vector<std::vector<std::string>> SampleCells(const std::string& path)
{
    // path starts with "./"; substr(1) keeps the slash, giving <source>/sample/data/settings/...
    const std::string text = zktest::ReadFile(zktest::SourceDir() + "/sample/data" + path.substr(1));
    std::vector<std::vector<std::string>> lines;
    size_t at = 0;
    while (at < text.size()) {
        // A last line without \n ends at the text's end; a final \n adds no extra line because at
        // then equals the size.
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        // The CR is dropped so CRLF files split like LF files.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> cells;
        size_t start = 0;
        // With <=, a line with n tabs gives n+1 cells, including a trailing empty one; an empty
        // line gives one empty cell.
        while (start <= line.size()) {
            // find returns npos when no tab remains; min clamps it so the last cell runs to the
            // line end.
            const size_t tab = std::min(line.find('\t', start), line.size());
            cells.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        lines.push_back(cells);
        at = end + 1;
    }
    return lines;
}

TEST(ItemTemplates, SampleFilesHeadEveryDeclaredColumn)
{
    // A misspelt header reads as an absent column in every row, silently.
    for (const auto& [path, creator] : SampleItemFiles()) {
        const auto lines = SampleCells(path);
        ASSERT_FALSE(lines.empty()) << path;
        // Each declared name must appear among the header cells; extra header cells are allowed.
        const std::set<std::string> header(lines[0].begin(), lines[0].end());
        for (const SCfgColumn& c : creator->GetSchema().columns)
            EXPECT_EQ(header.count(c.name), 1u) << path << ": " << c.name;
    }
}

TEST(ItemTemplates, SampleItemsNameTheProfessionsThatMayUseThem)
{
    // An item whose profession requirement names no profession can be
    // neither used nor worn by any role (the main job's potion was refused
    // so). The line after the header holds the defaults.
    for (const auto& [path, creator] : SampleItemFiles()) {
        const auto lines = SampleCells(path);
        ASSERT_FALSE(lines.empty()) << path;
        // Files without the column are skipped.
        const auto column = std::find(lines[0].begin(), lines[0].end(), "item_attr_reqpro");
        if (column == lines[0].end())
            continue;
        const size_t at = static_cast<size_t>(column - lines[0].begin());
        for (size_t i = 2; i < lines.size(); ++i) {
            // A blank line splits into one empty cell and is skipped.
            if (lines[i].size() == 1 && lines[i][0].empty())
                continue;
            // A line too short to reach the column counts as an empty requirement, which fails.
            const std::string need = at < lines[i].size() ? lines[i][at] : std::string();
            int32_t n[4] = {0, 0, 0, 0};
            // Up to four dot-separated integers are read; parts sscanf cannot read stay 0, so an
            // empty or non-numeric cell fails. For example "0.3" gives {0,3,0,0} and passes.
            std::sscanf(need.c_str(), "%d.%d.%d.%d", &n[0], &n[1], &n[2], &n[3]);
            EXPECT_TRUE(n[0] > 0 || n[1] > 0 || n[2] > 0 || n[3] > 0) << path << ": " << lines[i][0];
        }
    }
}

// ---------------------------------------------------------------- registration

TEST(ItemTemplates, RegistrationStopsAtTheFirstRefusal)
{
    // Registering itemhelm by hand first makes SRegisterItemTemplateCfgs's own registration of
    // that name be refused.
    cfgtest::ScopedCfgMgr mgr;
    ASSERT_TRUE(mgr->Register("itemhelm", &gItemTemplateCreators[0], 0));
    EXPECT_FALSE(SRegisterItemTemplateCfgs(mgr.get()));
    // Tables before the refused one are registered, those after it are not.
    for (const char* name : {"itemhorse", "itemarmorup", "itemarmordown"}) {
        // GetReader hands out a reader that must be released, so it is released only when one came
        // back.
        ILogicCfgReader* r = mgr->GetReader(name);
        EXPECT_NE(r, nullptr) << name;
        if (r)
            r->Release();
    }
    // These come after itemhelm in registration order, so none were registered.
    for (const char* name : {"itemboot", "itemmedicine", "rand_itemstone", "rand_ride_drop"})
        EXPECT_EQ(mgr->GetReader(name), nullptr) << name;
    // A null manager is refused.
    EXPECT_FALSE(SRegisterItemTemplateCfgs(nullptr));
}

TEST(ItemTemplates, RefusedTemplateTableFailsTheStartupList)
{
    cfgtest::ScopedCfgMgr mgr;
    // ridedrop is taken in advance, so the list's own registration of it is refused and the whole
    // list reports failure.
    ASSERT_TRUE(mgr->Register("ridedrop", &gItemTemplateCreators[0], 0));
    EXPECT_FALSE(SRegisterCfgList(mgr.get(), SCfgStartupList()));
}

// ---------------------------------------------------------------- the index

// Template rows: name, then the kind columns.
Row TemplateRow(const std::string& name, int32_t g, int32_t d, int32_t p, int32_t lv)
{
    // item_attr_lvreq is 10 plus the particular, so a found row shows which row it is: particular
    // 5 gives 15, which GetCol34 returns for helm5.
    return {{kItemAttrName, name},
            {kItemAttrGeneral, std::to_string(g)},
            {kItemAttrDetail, std::to_string(d)},
            {kItemAttrParticular, std::to_string(p)},
            {kItemAttrLevel, std::to_string(lv)},
            {kItemAttrLvReq, std::to_string(10 + p)}};
}

// A bundle holding every one of the 44 tables: `rows` for the paths named,
// a header without rows for the others.
void LoadItemBundle(const std::map<std::string, std::vector<Row>>& rows)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (int32_t i = 0; i < kItemTemplateRegisteredCount; ++i) {
        const std::string path = kItemTemplateTables[i].path;
        auto it = rows.find(path);
        // Every registered path gets a file, so each table finds text; a path not in rows gets a
        // header with no rows.
        files.emplace_back(path, cfgtest::TabText(*SItemTemplateTableCreator(i),
                                                  it == rows.end() ? std::vector<Row>{} : it->second));
    }
    ASSERT_TRUE(cfgtest::LoadBundle(kBundleItem, files));
}

// Named rows: "<prefix>1" .. "<prefix>n".
std::vector<Row> NamedRows(const std::string& prefix, int32_t n, int32_t g, int32_t d)
{
    std::vector<Row> rows;
    // Row r has particular r and sits at index r-1: NamedRows("helm", 5, 0, 1) puts helm5 at row
    // 4.
    for (int32_t r = 1; r <= n; ++r)
        rows.push_back(TemplateRow(prefix + std::to_string(r), g, d, r, 1));
    return rows;
}

std::string NameAtPos(const SCfgRowPos& pos) { return SCfgRowPos::GetString(pos, kItemAttrName); }

// A manager with the 44 tables loaded from the item bundle, and an index
// fetched from it (the name map owns the readers).
class IndexFixture : public ::testing::Test {
protected:
    void Load(const std::map<std::string, std::vector<Row>>& rows)
    {
        // The bundle comes first because LoadAll reads from it; Fetch needs the loaded manager,
        // and BuildIndex reads the fetched slots.
        LoadItemBundle(rows);
        ASSERT_TRUE(SRegisterItemTemplateCfgs(m_mgr.get()));
        ASSERT_TRUE(m_mgr->LoadAll());
        // Fetch puts the readers into m_names, which TearDown releases.
        ASSERT_TRUE(m_index.Fetch(m_mgr.get(), &m_names));
        m_index.BuildIndex();
    }
    void TearDown() override
    {
        // The index is cleared before the readers are released, so no slot points at a released
        // reader.
        m_index.Clear();
        for (auto& [name, reader] : m_names)
            reader->Release();
        SFreeAllFileBundles();
    }
    static std::string NameAt(const SCfgRowPos& pos) { return NameAtPos(pos); }

    cfgtest::ScopedCfgMgr m_mgr;
    SCfgReaderMap m_names;
    SItemTemplateIndex m_index;
};

TEST_F(IndexFixture, FindTemplateResolvesKindsToRows)
{
    Load({{"./settings/item/helm.txt", NamedRows("helm", 5, 0, 1)},
          {"./settings/item/medicine.txt", NamedRows("med", 3, 1, 0)},
          {"./settings/item/horse.txt", NamedRows("horse", 1, 5, 0)},
          {"./settings/item/material.txt", NamedRows("ore", 2, 2, 0)},
          {"./settings/item/quest.txt", NamedRows("letter", 2, 3, 0)},
          {"./settings/item/target.txt", NamedRows("scroll", 2, 4, 0)},
          {"./settings/item/stones.txt", NamedRows("stone", 2, 6, 0)},
          {"./settings/item/cuff.txt", NamedRows("cuff", 1, 0, 4)},
          {"./settings/item/val_atker.txt", NamedRows("atker", 1, 0, 16)},
          {"./settings/item/ride_drop.txt", NamedRows("drop", 2, 0, 26)},
          {"./settings/item/randombatch/val_atker.txt", {{{kRandBatchId, "1"}}}}});
    // For equipment (general 0) detail picks the slot and particular is the row plus one; other
    // generals pick their table and use detail as the row plus one. For example, {0,26,2,0} looks
    // in ride_drop and gives row 1, drop2.
    const struct {
        SItemKind kind;
        const char* name;  // "" for no template
        int32_t row;
    } cases[] = {
        {{0, 0, 5, 1}, "", 0},          // weapons have no table
        {{0, 1, 5, 1}, "helm5", 4},
        {{0, 1, 1, 0}, "helm1", 0},
        {{0, 1, 6, 1}, "", 0},          // row = row count
        {{0, 1, 0, 1}, "", 0},          // particular below 1
        {{0, 4, 1, 0}, "cuff1", 0},
        {{0, 16, 1, 0}, "atker1", 0},
        {{0, 26, 2, 0}, "drop2", 1},
        {{0, 27, 1, 1}, "", 0},         // detail out of range
        {{0, -1, 1, 1}, "", 0},         // the same, compared unsigned
        {{0, 2, 1, 1}, "", 0},          // a table without rows
        {{1, 3, 0, 0}, "med3", 2},      // detail is the row number plus one
        {{1, 3, 9, 9}, "med3", 2},      // particular and level not consulted
        {{1, 4, 0, 0}, "", 0},
        {{1, 0, 1, 0}, "", 0},
        {{2, 2, 0, 0}, "ore2", 1},
        {{3, 1, 0, 0}, "letter1", 0},
        {{4, 2, 0, 0}, "scroll2", 1},
        {{5, 1, 0, 0}, "horse1", 0},
        {{6, 2, 0, 0}, "stone2", 1},
        {{7, 1, 1, 1}, "", 0},
        {{-1, 1, 1, 1}, "", 0},
    };
    for (const auto& c : cases) {
        const SCfgRowPos pos = m_index.FindTemplate(c.kind);
        const std::string label = std::to_string(c.kind.general) + "," + std::to_string(c.kind.detail) + "," +
                                  std::to_string(c.kind.particular);
        EXPECT_EQ(NameAt(pos), c.name) << label;
        EXPECT_EQ(pos.row, c.row) << label;
        // A miss gives a null reader, row 0 and an empty name.
        EXPECT_EQ(pos.reader != nullptr, *c.name != 0) << label;
    }
    // The helm's row comes from the helm table's reader.
    EXPECT_EQ(m_index.FindTemplate({0, 1, 5, 1}).reader, m_names.at("itemhelm"));
    EXPECT_EQ(m_index.FindTemplate({1, 3, 0, 0}).reader, m_names.at("itemmedicine"));
    // GetCol34 reads helm5's lvreq: 10 + 5 = 15.
    EXPECT_EQ(SItemCfgRef::GetCol34(m_index.FindTemplate({0, 1, 5, 1})), 15);
}

TEST_F(IndexFixture, NameIndexKeepsTheLastDuplicateInSlotOrder)
{
    // Registration order puts the stones before the ride parts; the index
    // walks slots, where the ride parts (27) come before the stones (32).
    Load({{"./settings/item/horse.txt", {TemplateRow("twin", 5, 1, 0, 0)}},
          {"./settings/item/helm.txt", {TemplateRow("twin", 0, 1, 1, 0), TemplateRow("twin", 0, 1, 2, 0)}},
          {"./settings/item/medicine.txt", {TemplateRow("twin", 1, 1, 0, 3), TemplateRow("potion", 1, 2, 0, 0)}},
          {"./settings/item/ride_drop.txt", {TemplateRow("gem", 0, 26, 1, 0)}},
          {"./settings/item/stones.txt", {TemplateRow("gem", 6, 1, 0, 0)}},
          {"./settings/item/armorup.txt", {TemplateRow("coat", 0, 2, 1, 0)}},
          {"./settings/item/quest.txt", {{{kItemAttrName, "bare"}}}},
          {"./settings/item/randombatch/stones.txt", {{{kRandBatchId, "1"}}}}});
    // Each name maps to the kind in its row's kind columns, and for a duplicate the slot visited
    // last wins, so twin ends at medicine's {1,1,0,3}.
    const auto& names = m_index.GetNameIndex();
    const struct {
        const char* name;
        SItemKind kind;
    } cases[] = {
        {"twin", {1, 1, 0, 3}},     // medicine after the helm after the horse
        {"gem", {6, 1, 0, 0}},      // stones after the ride parts
        {"coat", {0, 2, 1, 0}},
        {"potion", {1, 2, 0, 0}},
        {"bare", {-1, -1, -1, -1}}, // kind columns left empty
    };
    for (const auto& c : cases) {
        auto it = names.find(c.name);
        ASSERT_NE(it, names.end()) << c.name;
        EXPECT_EQ(it->second, c.kind) << c.name;
    }
    EXPECT_EQ(names.size(), 5u) << "random-batch rows are not indexed";
}

TEST_F(IndexFixture, RandomBatchTableByKind)
{
    // Every table loads with no rows; only the slots matter here.
    Load({});
    const struct {
        SItemKind kind;
        const char* table;  // registered name, or null
    } cases[] = {
        {{0, 16, 0, 0}, "rand_itematker"}, {{0, 24, 0, 0}, "rand_itemspeeder"},
        {{0, 25, 0, 0}, "rand_ride_sit"},  {{0, 26, 0, 0}, "rand_ride_drop"},
        {{6, 0, 0, 0}, "rand_itemstone"},  {{6, 99, 0, 0}, "rand_itemstone"},
        {{0, 0, 0, 0}, nullptr},           {{0, 15, 0, 0}, nullptr},
        {{0, 27, 0, 0}, nullptr},          {{0, -1, 0, 0}, nullptr},
        {{1, 16, 0, 0}, nullptr},          {{5, 1, 0, 0}, nullptr},
    };
    for (const auto& c : cases) {
        // The expected value is the reader's current table, so the comparison is by table pointer.
        ILogicCfg* expected = c.table ? m_names.at(c.table)->GetCfg() : nullptr;
        EXPECT_EQ(SGetItemTableByKind(m_index, c.kind), expected) << c.kind.general << "," << c.kind.detail;
    }
    // Every one of the 44 readers went into the name map.
    EXPECT_EQ(m_names.size(), static_cast<size_t>(kItemTemplateRegisteredCount));
}

TEST_F(IndexFixture, FetchStopsAtTheFirstMissingTable)
{
    LoadItemBundle({{"./settings/item/helm.txt", NamedRows("helm", 1, 0, 1)}});
    // Every table but the medicine one.
    for (int32_t i = 0; i < kItemTemplateRegisteredCount; ++i)
        if (std::strcmp(kItemTemplateTables[i].name, "itemmedicine") != 0) {
            // itemmedicine is left out, so Fetch finds no reader for it.
            ASSERT_TRUE(m_mgr->Register(kItemTemplateTables[i].name, SItemTemplateTableCreator(i), 0));
        }
    ASSERT_TRUE(m_mgr->LoadAll());
    EXPECT_FALSE(m_index.Fetch(m_mgr.get(), &m_names));
    // Slots taken before the medicine (0 to 27) are filled, later ones empty.
    EXPECT_NE(m_index.Slot(kItemSlotHorse), nullptr);
    EXPECT_NE(m_index.Slot(kItemSlotEquip0 + kEquipValDrop), nullptr);
    for (int32_t s : {kItemSlotMedicine, kItemSlotQuest, kItemSlotStone, kItemSlotRandStone,
                      kItemSlotRandEquip0 + kEquipValAtker})
        EXPECT_EQ(m_index.Slot(s), nullptr) << s;
    // BuildIndex works on the partly filled slots, so the helm still resolves.
    m_index.BuildIndex();
    EXPECT_EQ(NameAt(m_index.FindTemplate({0, 1, 1, 0})), "helm1");

    // A second fetch empties the slots first and shares the readers the
    // name map holds already.
    ILogicCfgReader* helm = m_names.at("itemhelm");
    EXPECT_FALSE(m_index.Fetch(m_mgr.get(), &m_names));
    EXPECT_EQ(m_index.Slot(kItemSlotEquip0 + kEquipHelm), helm);
    // A null manager fails and still empties the slots, so the horse slot filled earlier is now
    // null.
    EXPECT_FALSE(m_index.Fetch(nullptr, nullptr));
    EXPECT_EQ(m_index.Slot(kItemSlotHorse), nullptr);
}

TEST_F(IndexFixture, PositionSeesTheReloadedTableThroughItsReader)
{
    Load({{"./settings/item/helm.txt", NamedRows("helm", 3, 0, 1)}});
    // {0,1,3,0} is helm3 at row 2.
    const SCfgRowPos pos = m_index.FindTemplate({0, 1, 3, 0});
    ASSERT_TRUE(SCfgRowPos::IsValid(pos));
    // The helm table is reloaded with one row: the kept position now lies
    // beyond the table and reads as absent.
    LoadItemBundle({{"./settings/item/helm.txt", NamedRows("new", 1, 0, 1)}});
    ILogicCfgWriter* w = m_mgr->GetWriter("itemhelm");
    ASSERT_NE(w, nullptr);
    w->Begin();
    ASSERT_TRUE(w->Commit());
    // Sync makes the position's reader see the committed table; pos still holds row 2, past its
    // one row.
    pos.reader->Sync();
    EXPECT_FALSE(SCfgRowPos::IsValid(pos));
    // Past the rows, integers read -1 and text is empty, unlike an empty position, whose integers
    // read 0.
    EXPECT_EQ(SCfgRowPos::GetInt(pos, kItemAttrLvReq), -1);
    EXPECT_STREQ(SCfgRowPos::GetString(pos, kItemAttrName), "");
    EXPECT_EQ(SCfgGetRowCount(pos.reader->GetCfg()), 1);
    // Row 0 of the reloaded table is valid through the same reader.
    EXPECT_TRUE(SCfgRowPos::IsValid(SCfgRowPos{0, pos.reader}));
    w->ReleaseOld();
    w->Release();
}

// ---------------------------------------------------------------- accessors

TEST(ItemTemplates, KindTests)
{
    // Only the all-zero kind is unset here. Non-equipment kinds and equipment details 16 and 26
    // are not ordinary; details 0, 15, 27 and -1 are.
    const struct {
        SItemKind kind;
        bool set, ordinary;
    } cases[] = {
        {{0, 0, 0, 0}, false, true},  {{0, 0, 0, 1}, true, true},   {{0, 15, 1, 0}, true, true},
        {{0, 16, 1, 0}, true, false}, {{0, 26, 1, 0}, true, false}, {{0, 27, 0, 0}, true, true},
        {{0, -1, 0, 0}, true, true},  {{1, 3, 0, 0}, true, false},  {{6, 0, 0, 0}, true, false},
        {{0, 0, 1, 0}, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SKindRecordIsSet(c.kind), c.set) << c.kind.general << "," << c.kind.detail;
        EXPECT_EQ(SItemCfgRef::IsOrdinaryKind(c.kind), c.ordinary) << c.kind.general << "," << c.kind.detail;
    }
}

TEST(ItemTemplates, EmptyPositionsAndViews)
{
    const SCfgRowPos none;
    EXPECT_FALSE(SCfgRowPos::IsValid(none));
    // An empty position reads 0 for integers and GetCol34, and empty text.
    EXPECT_EQ(SCfgRowPos::GetInt(none, kItemAttrLvReq), 0);
    EXPECT_EQ(SItemCfgRef::GetCol34(none), 0);
    EXPECT_STREQ(SCfgRowPos::GetString(none, kItemAttrName), "");

    // Column 6 as an integer and column 2 as text of a row view.
    STabConfigCreator decl;
    // Columns 0 and 1 are integers, 2 is the text desc and 3 to 6 are integers, so column 6 holds
    // 42 and column 2 the text.
    SAddIntColumns(decl, "c%d", 0, 1);
    decl.AddStrColumn("desc");
    SAddIntColumns(decl, "c%d", 3, 6);
    const auto table = cfgtest::ParseRows(decl, {{{2, "plate set"}, {6, "42"}}});
    ASSERT_TRUE(table);
    SCfgRow view;
    ASSERT_TRUE(SCfgGetRow(table.get(), 0, &view));
    EXPECT_EQ(SCfgRow::GetIntCol6(view), 42);
    EXPECT_STREQ(SArmorsetQueryer::GetDesc(view), "plate set");
    // An empty row view gives -1 and empty text.
    EXPECT_EQ(SCfgRow::GetIntCol6(SCfgRow{}), -1);
    EXPECT_STREQ(SArmorsetQueryer::GetDesc(SCfgRow{}), "");
}

// ---------------------------------------------------------------- the process's block

TEST(ItemTemplates, ClientListTakesTheIndexBetweenLevelsAndMaps)
{
    // The spy records every requested name in asked; tables not pending and every item table get a
    // null entry, and then itemmedicine gets real rows for the index to find.
    auto* mgr = new cfgtest::SpyMgr();
    for (const char* n : kCfgReaderNames)
        if (!SIsCfgPending(n))
            mgr->tables[n] = nullptr;
    for (int32_t i = 0; i < kItemTemplateRegisteredCount; ++i)
        mgr->tables[kItemTemplateTables[i].name] = nullptr;
    const auto medicine = cfgtest::ParseRows(gItemTemplateCreators[0], NamedRows("med", 2, 1, 0));
    mgr->tables["itemmedicine"] = medicine.get();
    // The global is set before SInitClientCfgList and cleared before the spy is released.
    gLogicCfgMgr = mgr;
    ASSERT_TRUE(SInitClientCfgList());

    // at gives a name's first request position, or asked.size() if it was never asked.
    auto at = [&](const char* name) {
        return std::find(mgr->asked.begin(), mgr->asked.end(), name) - mgr->asked.begin();
    };
    EXPECT_LT(at("PlayerLv40"), at("itemhorse"));
    EXPECT_LT(at("itemhorse"), at("itemhelm"));
    EXPECT_LT(at("itemstone"), at("rand_itemstone"));
    EXPECT_LT(at("rand_itemstone"), at("rand_itematker"));
    EXPECT_LT(at("rand_ride_drop"), at("MArea_1"));
    // rand_ride_drop must have been asked at all.
    EXPECT_LT(at("rand_ride_drop"), static_cast<std::ptrdiff_t>(mgr->asked.size()));

    // The process's index answers, and its readers are in the block's map.
    EXPECT_EQ(NameAtPos(SGetItemTemplateIndex().FindTemplate({1, 2, 0, 0})), "med2");
    // The list's itemmedicine reader is the same pointer as the index's medicine slot.
    EXPECT_EQ(SGetClientCfgList().FindReader("itemmedicine"), SGetItemTemplateIndex().Slot(kItemSlotMedicine));
    EXPECT_EQ(SGetItemTemplateIndex().GetNameIndex().count("med1"), 1u);

    // Released with the block: no slot keeps a released reader.
    SReleaseClientCfgList();
    EXPECT_EQ(SGetItemTemplateIndex().FindTemplate({1, 2, 0, 0}).reader, nullptr);
    EXPECT_EQ(SGetItemTableByKind({6, 0, 0, 0}), nullptr);
    EXPECT_TRUE(SGetItemTemplateIndex().GetNameIndex().empty());
    // g_liveSpyReaders counts spy readers not yet released; zero means neither the index nor the
    // list kept one.
    EXPECT_EQ(cfgtest::g_liveSpyReaders, 0);
    gLogicCfgMgr = nullptr;
    mgr->Release();
}

} // namespace
