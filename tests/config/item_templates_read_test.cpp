/*
 * Checks that item tables read the same text whether the pack list is in loose-file mode or bundle
 * mode. ItemFolder writes loose files, builds the item bundle with bundle_writer.py, publishes a
 * pack manager in the chosen mode and, in bundle mode, loads the bundle. Each test starts the
 * folder once per mode or case, loads tables through a scoped config manager or a standalone
 * creator, and compares cells or single values. Bundle bytes are captured before loading and
 * compared after, so a load that writes into the bundle buffer fails. Start must come before any
 * load, and Stop runs from both Start and the destructor.
 */
#include "config/item_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/item_templates.h"
#include "config/res_bundle.h"
#include "pak/pak_manager.h"
#include "tests/config/cfg_test_util.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

// Where the item tables take their text: the loose file in loose-file mode,
// else the item bundle's entry, which stays as it was loaded.

namespace {

using cfgtest::Row;

// A game folder of item tables: loose files, the same files in the item
// bundle ("./misc/item.cfg", scrambled as the tools write it) and a pack
// list in the chosen mode.
class ItemFolder {
public:
    // m_dir is declared before m_cwd, so the temporary folder exists before the working directory
    // moves into it, and the directory is restored before the folder is removed.
    ItemFolder() : m_cwd(m_dir.path()) {}
    // Stop runs in the destructor body, before the members go, so the pack manager is shut down
    // while the working directory still points into the folder.
    ~ItemFolder() { Stop(); }
    ItemFolder(const ItemFolder&) = delete;
    ItemFolder& operator=(const ItemFolder&) = delete;

    // A loose file, and in the bundle too unless `looseOnly`.
    void Add(const std::string& path, const std::string& text, bool looseOnly = false)
    {
        // Paths are given as "./..."; substr(2) drops those two characters to make a path under
        // the temporary folder, so every path passed here must start with them.
        zktest::WriteFile(m_dir / path.substr(2), text);
        if (!looseOnly)
            m_bundled.push_back(path);
    }
    // A file that only the bundle holds.
    void AddBundledOnly(const std::string& path, const std::string& text)
    {
        // Bundle-only sources live under bundled_only/, so the loose path of the same name can
        // hold different text or nothing; the pair keeps the bundle path and its source file.
        zktest::WriteFile(m_dir / ("bundled_only/" + path.substr(2)), text);
        m_bundledOnly.emplace_back(path, m_dir / ("bundled_only/" + path.substr(2)));
    }
    // Publishes a pack manager in the mode and, unless local, loads the
    // item bundle.
    void Start(bool local)
    {
        // Stopping first lets each later Start free the previous bundles and pack manager before
        // publishing new ones.
        Stop();
        // The bundle is rebuilt on every Start from both lists: the output path, then one
        // "--file", bundle path, source file triple per entry.
        std::vector<std::string> args{"write", m_dir / "misc/item.cfg"};
        for (const std::string& p : m_bundled)
            args.insert(args.end(), {"--file", p, m_dir / p.substr(2)});
        for (const auto& [p, source] : m_bundledOnly)
            args.insert(args.end(), {"--file", p, source});
        // The misc folder must exist before the tool writes misc/item.cfg into it.
        std::filesystem::create_directories(m_dir / "misc");
        ASSERT_EQ(zktest::RunTool("bundle_writer.py", args).exitCode, 0);
        // The pack list text is chosen by the mode, and Init reads it from the working directory.
        zktest::WriteFile(m_dir / "paklist.txt", zktest::PakListText(local));
        m_pak = SCreatePakfileMgr();
        ASSERT_TRUE(m_pak->Init("./paklist.txt", kPakMgrOpenRead, nullptr));
        // Published before the mode check, because that check reads through SGetPakfileMgr.
        SSetPakfileMgr(m_pak);
        // IsLocal returns an integer; its non-zero test must match the requested mode.
        ASSERT_EQ(SGetPakfileMgr()->IsLocal() != 0, local);
        if (!local) {
            // Only bundle mode loads the bundle, so in loose mode BundleBytes is empty, as the
            // first test expects.
            ASSERT_TRUE(SLoadFileBundle("./misc/item.cfg", kBundleItem));
        }
    }
    void Stop()
    {
        // The global is cleared before Shutdown and Release, and m_pak is reset so a second Stop,
        // from the destructor after Start's own, only frees bundles.
        SFreeAllFileBundles();
        if (m_pak) {
            SSetPakfileMgr(nullptr);
            m_pak->Shutdown();
            m_pak->Release();
            m_pak = nullptr;
        }
    }
    std::string BundleBytes() const
    {
        size_t size = 0;
        // A null buffer, as in loose mode, gives an empty string; otherwise the bytes are copied
        // by size, so zero bytes inside are kept.
        const char* buffer = SGetBundleBuffer(kBundleItem, &size);
        return buffer ? std::string(buffer, size) : std::string();
    }

private:
    zktest::TempDir m_dir;
    zktest::ScopedCwd m_cwd;
    IPakfileMgr* m_pak = nullptr;
    std::vector<std::string> m_bundled;
    std::vector<std::pair<std::string, std::string>> m_bundledOnly;
};

// Every cell of every table, in a form that compares.
std::vector<std::string> Cells(ILogicCfgMgr* mgr)
{
    // Each table adds an entry with its name and row count, then every cell row by row in schema
    // order, texts as stored and integers in decimal; two runs compare equal only when counts and
    // all values match.
    std::vector<std::string> cells;
    auto add = [&](const char* name, const STabConfigCreator& decl) {
        ILogicCfg* t = cfgtest::Current(mgr, name);
        cells.push_back(std::string(name) + " rows " + std::to_string(SCfgGetRowCount(t)));
        const auto& cols = decl.GetSchema().columns;
        for (int32_t r = 0; r < SCfgGetRowCount(t); ++r)
            for (size_t c = 0; c < cols.size(); ++c) {
                const int32_t col = static_cast<int32_t>(c);
                cells.push_back(cols[c].type == kCfgColStr ? SCfgGetStr(col, t, r)
                                                           : std::to_string(SCfgGetInt(col, t, r)));
            }
    };
    // The registered item tables come first in index order, then the membership card table.
    for (int32_t i = 0; i < kItemTemplateRegisteredCount; ++i)
        add(kItemTemplateTables[i].name, *SItemTemplateTableCreator(i));
    add("MembershipCard", gMembershipCardCfgCreator);
    return cells;
}

// Every trailing \n and \r is removed, so the file ends on its last cell.
std::string WithoutFinalLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

TEST(ItemTableText, LooseAndBundledLoadsGiveEqualCells)
{
    // Every registered table first gets a header with no rows, so LoadAll finds text for each;
    // four of those paths are written again below with rows.
    ItemFolder folder;
    for (int32_t i = 0; i < kItemTemplateRegisteredCount; ++i)
        folder.Add(kItemTemplateTables[i].path, cfgtest::TabText(*SItemTemplateTableCreator(i), {}));
    // Texts in the data's code page, empty and negative cells, and files
    // whose last line has no line end, ending in a number or a text.
    folder.Add("./settings/item/helm.txt",
               WithoutFinalLineEnd(cfgtest::TabText(
                   gItemTemplateCreators[0],
                   {{{kItemAttrName, "\xcc\xfa\xbf\xf8"}, {kItemAttrGeneral, "0"}, {kItemAttrDetail, "1"},
                     {kItemAttrParticular, "1"}, {kItemAttrValue, "-40"}},
                    {{kItemAttrName, "Iron Helm"}, {kItemAttrIntro, "two words"}, {kItemAttrDoubleRandType, "123"}}})));
    folder.Add("./settings/item/medicine.txt",
               cfgtest::TabText(gItemTemplateCreators[0], {{{kItemAttrName, "Potion"}, {kItemAttrStack, "99"}}}));
    folder.Add("./settings/item/randombatch/val_atker.txt",
               WithoutFinalLineEnd(cfgtest::TabText(gItemRandomBatchCreators[0],
                                                    {{{kRandBatchId, "1"}, {kRandBatchUserDesc, "Attack +%d"}}})));
    folder.Add(gMembershipCardCfgCreator.GetPath(),
               WithoutFinalLineEnd(cfgtest::TabText(
                   gMembershipCardCfgCreator, {{{kMembershipCardIdx, "1"}, {kMembershipCardDesc0 + 3, "tail"}}})));

    // seen is indexed by the bool, so seen[1] holds the loose run and seen[0] the bundled one.
    std::vector<std::string> seen[2];
    for (const bool local : {true, false}) {
        folder.Start(local);
        const std::string before = folder.BundleBytes();
        // Loose mode loads no bundle, so its bytes are empty; bundle mode must have some.
        EXPECT_EQ(before.empty(), local);
        cfgtest::ScopedCfgMgr mgr;
        ASSERT_TRUE(SRegisterItemTemplateCfgs(mgr.get()));
        ASSERT_TRUE(mgr->Register("MembershipCard", &gMembershipCardCfgCreator, 1));
        ASSERT_TRUE(mgr->LoadAll()) << (local ? "loose" : "bundled");
        seen[local] = Cells(mgr.get());

        SCOPED_TRACE(local ? "loose" : "bundled");
        ILogicCfg* helm = cfgtest::Current(mgr.get(), "itemhelm");
        ASSERT_EQ(SCfgGetRowCount(helm), 2);
        EXPECT_STREQ(SCfgGetStr(kItemAttrName, helm, 0), "\xcc\xfa\xbf\xf8");
        EXPECT_EQ(SCfgGetInt(kItemAttrValue, helm, 0), -40);
        // Row 1 leaves the value cell empty, and an empty integer cell reads as -1.
        EXPECT_EQ(SCfgGetInt(kItemAttrValue, helm, 1), -1);
        // The last character of a file without a final line end is kept.
        EXPECT_EQ(SCfgGetInt(kItemAttrDoubleRandType, helm, 1), 123);
        EXPECT_STREQ(SCfgGetStr(kRandBatchUserDesc, cfgtest::Current(mgr.get(), "rand_itematker"), 0), "Attack +%d");
        EXPECT_STREQ(SCfgGetStr(kMembershipCardDesc0 + 3, cfgtest::Current(mgr.get(), "MembershipCard"), 0), "tail");
        // The bundle's bytes are as they were loaded.
        EXPECT_TRUE(folder.BundleBytes() == before) << "the bundle was written";
    }
    // More than 300 cells guards against both runs comparing equal because both came out empty.
    EXPECT_GT(seen[0].size(), 300u);
    EXPECT_EQ(seen[0], seen[1]);
}

TEST(ItemTableText, EachModeReadsOnlyItsSource)
{
    ItemFolder folder;
    const std::string bundled = cfgtest::TabText(gItemTemplateCreators[0], {{{kItemAttrName, "from bundle"}}});
    const std::string loose = cfgtest::TabText(gItemTemplateCreators[0], {{{kItemAttrName, "from file"}}});
    // quest.txt is in both sources with different text, so the name read shows the source used;
    // looseonly.txt is only loose and bundledonly.txt only in the bundle.
    folder.Add("./settings/item/quest.txt", loose, true);
    folder.AddBundledOnly("./settings/item/quest.txt", bundled);
    folder.Add("./settings/item/looseonly.txt", loose, true);
    folder.AddBundledOnly("./settings/item/bundledonly.txt", bundled);

    const struct {
        bool local;
        const char* path;
        const char* name;  // null: the table does not load
    } cases[] = {
        {true, "./settings/item/quest.txt", "from file"},
        {false, "./settings/item/quest.txt", "from bundle"},
        {true, "./settings/item/looseonly.txt", "from file"},
        {false, "./settings/item/looseonly.txt", nullptr},
        {true, "./settings/item/bundledonly.txt", nullptr},
        {false, "./settings/item/bundledonly.txt", "from bundle"},
        {true, "", nullptr},
        {false, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.local ? "loose " : "bundled ") + c.path);
        // Start per case rebuilds the bundle and pack manager in that case's mode.
        folder.Start(c.local);
        // SItemTableExists must agree with whether any text loads.
        EXPECT_EQ(SItemTableExists(c.path), c.name != nullptr);
        SItemTemplateCreator decl(c.path);
        ILogicCfg* t = decl.Create();
        // The creator is used without a manager: ReadFile fetches text, HasText reports whether
        // any came, and Parse with a null argument succeeds only then.
        t->ReadFile();
        EXPECT_EQ(static_cast<STabConfigHelper*>(t)->HasText(), c.name != nullptr);
        EXPECT_EQ(t->Parse(nullptr), c.name != nullptr);
        if (c.name) {
            EXPECT_STREQ(SCfgGetStr(kItemAttrName, t, 0), c.name);
        }
        t->Release();
    }
    // A null path is not an existing table.
    EXPECT_FALSE(SItemTableExists(nullptr));
}

// The INI tables of the items read through the same source.
TEST(ItemTableText, IniTablesReadTheSameWay)
{
    // The declaration is registered by address, so it must outlive every manager in the loop
    // below.
    SItemIniCreatorOf<> decl("./settings/item/sample.ini");
    decl.AddSection("ItemStrVar");
    decl.AddIntKey("count");
    decl.AddStrKey("word", 16);
    ItemFolder folder;
    // CRLF line ends, and the last value has no line end, so its final character must survive.
    folder.Add("./settings/item/sample.ini", "[ItemStrVar]\r\ncount=77\r\nword=last");
    for (const bool local : {true, false}) {
        SCOPED_TRACE(local ? "loose" : "bundled");
        folder.Start(local);
        const std::string before = folder.BundleBytes();
        cfgtest::ScopedCfgMgr mgr;
        ASSERT_TRUE(mgr->Register("SampleIni", &decl, 1));
        ASSERT_TRUE(mgr->LoadAll());
        ILogicCfg* t = cfgtest::Current(mgr.get(), "SampleIni");
        // Section 0, keys 0 and 1, in the order the keys were added.
        EXPECT_EQ(SIniCfgGetInt(t, 0, 0), 77);
        EXPECT_STREQ(SIniCfgGetStr(t, 0, 1), "last");
        EXPECT_TRUE(folder.BundleBytes() == before) << "the bundle was written";
    }
    // Neither source has it: no text, so the table does not load.
    SItemIniCreatorOf<> missing("./settings/item/none.ini");
    missing.AddSection("S");
    missing.AddIntKey("k");
    for (const bool local : {true, false}) {
        folder.Start(local);
        // Created and read without a manager; Parse fails in both modes because neither source
        // holds the path.
        ILogicCfg* t = missing.Create();
        t->ReadFile();
        EXPECT_FALSE(t->Parse(nullptr)) << local;
        t->Release();
    }
}

} // namespace
