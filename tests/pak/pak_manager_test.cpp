/*
 * Tests the pack manager from outside: reading the pack list, Init and what it reports, the
 * numbered series of update archives, search order across series and listed packs, the lookup
 * order among loose files, update packs and archives, pack-only prefixes, overlong paths, pack
 * checking and reference-counted shutdown. The helpers build each case's files with the two writer
 * tools, either from JSON member lists or from the peer tool's own names for a path. PakTree makes
 * a temporary folder the working directory and publishes a manager over it. Every file a case
 * needs must exist before Start, because Init reads the list and opens the packs at that moment.
 */
#include "pak/pak_manager.h"
#include "pak/pakfile.h"
#include "sys/last_error.h"
#include "tests/pak/pak_test_util.h"
#include "tests/support/data_fault_capture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Pack trees are built at test time in a private folder: archives by
// tools/spk_writer.py and update packs by tools/update_pack_writer.py, both
// written from the file formats rather than from this code.

namespace {

// One archive member as handed to spk_writer.py. The three strings are spliced into the JSON as
// they are, so callers pass only text that needs no escaping.
struct MemberDef {
    std::string name;   // as stored: the pack path form
    std::string text;
    std::string extra;  // more JSON fields of the member, without braces
};

// Writes the members as {"members": [...]} and runs the tool's build command on the target file.
// For one member {"./a.txt", "a", ""} the JSON is {"members": [{"name": "./a.txt", "text": "a"}]}.
// A failed ASSERT here only returns from this helper, so the calling test goes on after it.
void BuildArchive(const std::string& file, const std::vector<MemberDef>& members)
{
    std::string json = "{\"members\": [";
    for (size_t i = 0; i < members.size(); ++i) {
        const MemberDef& m = members[i];
        // The separator goes only before the second and later entries.
        json += (i ? ", " : "") + std::string("{\"name\": \"") + m.name + "\", \"text\": \"" + m.text + "\"";
        if (!m.extra.empty())
            json += ", " + m.extra;
        json += "}";
    }
    json += "]}";
    zktest::CommandResult r = zktest::RunTool("spk_writer.py", {"build", file}, json);
    // The JSON is printed with the failure so the case that broke the tool can be seen.
    ASSERT_EQ(r.exitCode, 0) << json;
}

// The peer's names for a path: "update_pack", "pack_path", ...
std::map<std::string, std::string> PeerNames(const std::string& path)
{
    // The tool prints one "key value" pair per line for the given path.
    zktest::CommandResult r = zktest::RunTool("update_pack_writer.py", {"name", path});
    EXPECT_EQ(r.exitCode, 0);
    std::map<std::string, std::string> out;
    std::istringstream in(r.out);
    std::string key, value;
    // The >> reads the key; getline takes the rest of the line, which starts with the separating
    // space that substr(1) drops. For "pack_path ./data/x.txt" this gives key "pack_path" and
    // value "./data/x.txt".
    while (in >> key && std::getline(in, value))
        out[key] = value.substr(1);
    return out;
}

// Puts an update pack holding `text` at the place the peer tool names for `path` under `root`.
void WriteUpdatePack(const std::string& root, const std::string& path, const std::string& text)
{
    // operator[] yields an empty string when the tool gave no such key, which the next ASSERT
    // catches.
    const std::string rel = PeerNames(path)["update_pack"];
    ASSERT_FALSE(rel.empty());
    // An empty file is written first, the same step every archive in this file gets before a tool
    // fills it.
    zktest::WriteFile(root + "/" + rel, "");
    ASSERT_EQ(zktest::RunTool("update_pack_writer.py", {"pack", root + "/" + rel, "--text", text}).exitCode, 0);
}

// A pack list in the usual shape; `paks` and `onlyInPak` are its lists.
std::string ListText(const std::vector<std::string>& paks, int local, const std::vector<std::string>& onlyInPak = {})
{
    // Pack folder "paks", series prefix "upd", then the listed packs and a blank line that ends
    // [Paks]. Because of the prefix, series packs in these tests are named upd0.spk, upd1.spk and
    // so on under paks/.
    std::string s = "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n"
                    "[AutoDownloadDir]\ndl\n[Paks]\n";
    for (const std::string& p : paks)
        s += p + "\n";
    s += "\n[Local]\n" + std::to_string(local) + "\n[OnlyInPak]\n";
    for (const std::string& p : onlyInPak)
        s += p + "\n";
    return s;
}

// A private tree as the working directory, with a manager over it.
class PakTree {
public:
    // m_dir is declared before m_cwd, so the folder exists before the working directory moves into
    // it, and the old directory comes back before the folder is removed.
    PakTree() : m_cwd(m_dir.path()) {}
    ~PakTree()
    {
        // The global pointer is cleared before the release so it never names a freed manager.
        // m_mgr is null when Start never ran.
        SSetPakfileMgr(nullptr);
        if (m_mgr)
            m_mgr->Release();
    }
    // Gives the full path of `rel` inside the tree, for writing files before Start.
    std::string operator/(const std::string& rel) const { return m_dir / rel; }
    const std::string& Root() const { return m_dir.path(); }

    // Writes the list and initialises a published manager over it.
    SPakfileMgr* Start(const std::string& listText, bool onlyInPakDefaults = true)
    {
        // The list goes to the tree root and is read back through "./paklist.txt", which resolves
        // only because the tree is the working directory.
        zktest::WriteFile(m_dir / "paklist.txt", listText);
        m_mgr = SCreatePakfileMgr();
        // EXPECT, not ASSERT, so a failed Init still returns the manager and the test reports what
        // it then sees.
        EXPECT_EQ(m_mgr->Init("./paklist.txt", 0, ""), 1);
        // The lookup tests rely on these two prefixes being pack-only. Pass false to start with
        // only the list's [OnlyInPak] entries.
        if (onlyInPakDefaults) {
            m_mgr->AddOnlyInPak("settings/");
            m_mgr->AddOnlyInPak("scripts/");
        }
        SSetPakfileMgr(m_mgr);
        // Read back through the global getter so every test works on the published instance.
        return SGetPakfileMgr();
    }

private:
    zktest::TempDir m_dir;
    zktest::ScopedCwd m_cwd;
    // Holds the one reference from SCreatePakfileMgr; the destructor gives it back.
    IPakfileMgr* m_mgr = nullptr;
};

using paktest::ReadAll;

// Joins with "|" for one-line comparison: {"a", "b"} gives "a|b", an empty vector gives "". An
// empty first element adds no separator, so {"", "b"} gives "b".
std::string Joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& x : v)
        s += (s.empty() ? "" : "|") + x;
    return s;
}

// ---------------------------------------------------------------- pack list

TEST(PakList, TagRules)
{
    // Expected fields after parsing one list text. paks and onlyInPak are in Joined form.
    struct Case {
        const char* what;
        std::string text;
        const char* listPath;
        const char* pakDir;
        const char* prefix;
        const char* versionDir;
        const char* downloadDir;
        const char* paks;
        int local;
        const char* onlyInPak;
    };
    // Worked traces. "Paks\\Main" becomes "./paks/main": lower case, forward slashes, and the
    // list's own folder in front. "upd\r\r\n" loses only "\n" and one "\r", leaving "upd\r". In
    // the tag-anywhere case, "[Paks]" is the value after "# [PakDir] #" and so becomes "./[paks]".
    // "[Local]" is the download folder, and " 12abc" reads as 12. A line of 511 'V' plus its LF is
    // 512 bytes, one past what the reader takes.
    const Case cases[] = {
        {"all seven in order",
         "[PakDir]\nPaks\\Main\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n[AutoDownloadDir]\ndl\n"
         "[Paks]\nB.spk\na.spk\n\n[Local]\n1\n[OnlyInPak]\nui/\nmaps/\n",
         "./paklist.txt", "./paks/main", "upd", "ver", "dl", "B.spk|a.spk", 1, "ui/|maps/"},
        {"CR LF line ends are removed, two at most",
         "[PakDir]\r\npaks/\r\n[PakUpdateNamePerfix]\r\nupd\r\r\n[AutoDownload]\r\nver\r\n"
         "[AutoDownloadDir]\r\ndl\r\n[Paks]\r\na.spk\r\n\r\n[Local]\r\n0\r\n[OnlyInPak]\r\nx\r\n",
         "./paklist.txt", "./paks", "upd\r", "ver", "dl", "a.spk", 0, "x"},
        {"no [PakDir]: nothing is read, later tags neither",
         "[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n[Paks]\na.spk\n\n[Local]\n1\n",
         "./paklist.txt", "", "", "", "", "", 0, ""},
        {"out of order: reading stops at the first tag out of place",
         "[PakDir]\npaks\n[AutoDownload]\nver\n[PakUpdateNamePerfix]\nupd\n[AutoDownloadDir]\ndl\n"
         "[Paks]\na.spk\n\n[Local]\n1\n",
         "./paklist.txt", "./paks", "upd", "", "", "", 0, ""},
        {"empty [Paks]: no packs, [Local] still found",
         "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n[AutoDownloadDir]\ndl\n"
         "[Paks]\n\n[Local]\n7\n[OnlyInPak]\nsettings/\n",
         "./paklist.txt", "./paks", "upd", "ver", "dl", "", 7, "settings/"},
        {"[Paks] ended by the end of the file keeps its lines",
         "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n[AutoDownloadDir]\ndl\n"
         "[Paks]\na.spk\nb.spk",
         "./paklist.txt", "./paks", "upd", "ver", "dl", "a.spk|b.spk", 0, ""},
        {"a tag anywhere in a line counts; the value is the next line",
         "# [PakDir] #\n[Paks]\n[PakUpdateNamePerfix]x\n\n[AutoDownload]\n\n[AutoDownloadDir]\n"
         "[Local]\n[Paks]\n\n[Local]\n 12abc\n",
         "./paklist.txt", "./[paks]", "", "", "[Local]", "", 12, ""},
        {"an empty pack folder line gives \".\"",
         "[PakDir]\n\n[PakUpdateNamePerfix]\nu\n",
         "./paklist.txt", ".", "u", "", "", "", 0, ""},
        {"a list in a folder puts the pack folder below it",
         "[PakDir]\npaks\n", "./cfg/paklist.txt", "./cfg/./paks", "", "", "", "", 0, ""},
        {"a line too long for the reader ends the list",
         "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\n" + std::string(511, 'V') +
             "\n[AutoDownloadDir]\ndl\n",
         "./paklist.txt", "./paks", "upd", "", "", "", 0, ""},
    };
    for (const Case& c : cases) {
        SPakList list;
        // The list path matters only for the folder put in front of the pack folder.
        SParsePakList(c.text, c.listPath, &list);
        // Placed before the checks so each failure names its case.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(list.m_strPakDir, c.pakDir);
        EXPECT_EQ(list.m_strSeriesPrefix, c.prefix);
        EXPECT_EQ(list.m_strVersionDir, c.versionDir);
        EXPECT_EQ(list.m_strDownloadDir, c.downloadDir);
        EXPECT_EQ(Joined(list.m_paks), c.paks);
        EXPECT_EQ(list.m_nLocal, c.local);
        EXPECT_EQ(Joined(list.m_onlyInPak), c.onlyInPak);
    }
}

// Pairs with the too-long case above: 511 bytes including the LF is the limit that is still read
// whole.
TEST(PakList, LongestLineThatFitsIsRead)
{
    const std::string fits(510, 'v');   // 510 characters and the LF: 511 bytes
    SPakList list;
    // The tag after the long line is still read, so no leftover part of that line was taken as a
    // line of its own.
    SParsePakList("[PakDir]\npaks\n[PakUpdateNamePerfix]\n" + fits + "\n[AutoDownload]\nver\n", "./paklist.txt", &list);
    EXPECT_EQ(list.m_strSeriesPrefix, fits);
    EXPECT_EQ(list.m_strVersionDir, "ver");
}

// ---------------------------------------------------------------- init

TEST(PakfileMgr, InitNeedsAnExistingList)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    // SSmtPtr takes over the creation reference without adding one, so the count is 1.
    SSmtPtr<IPakfileMgr> mgr(SCreatePakfileMgr());
    EXPECT_EQ(mgr->GetRefCount(), 1);
    // A null list path and a list that is not there both fail Init.
    EXPECT_EQ(mgr->Init(nullptr, 0, nullptr), 0);
    EXPECT_EQ(mgr->Init("./paklist.txt", 0, nullptr), 0);

    // A list naming no pack that exists is still a good start: everything
    // then comes from disk.
    zktest::WriteFile(dir / "PakList.TXT", ListText({"gone.spk"}, 0));
    // A third argument naming a local address that nothing answers does not stop Init.
    ASSERT_EQ(mgr->Init("./paklist.txt", 0, "http://127.0.0.1:1"), 1);
    // The counters are only on the concrete class.
    auto* m = dynamic_cast<SPakfileMgr*>(mgr.Get());
    EXPECT_EQ(m->GetSeriesCount(), 0u);
    EXPECT_EQ(m->GetListedCount(), 0u);
    // Written after Init and still found, so disk lookups happen at call time.
    zktest::WriteFile(dir / "data/a.txt", "x");
    EXPECT_EQ(mgr->Exists("data/a.txt"), 1);
    EXPECT_EQ(mgr->Exists("data/b.txt"), 0);
}

// What the user is told about the list and its packs: each failure names
// the file. A missing series pack only ends the series; a listed pack that
// is missing or damaged is reported and the client goes on without it.
TEST(PakfileMgr, ListAndPackFailuresNameTheFile)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    SSmtPtr<IPakfileMgr> mgr(SCreatePakfileMgr());
    {
        // Collects the fault lines reported while it is in scope.
        zktest::DataFaultCapture faults;
        EXPECT_EQ(mgr->Init("./paklist.txt", 0, nullptr), 0);
        EXPECT_EQ(faults.Lines(), std::vector<std::string>{"Cannot read the pack list ./paklist.txt: not found"});
    }
    {
        // A folder where the list should be: there, but not readable.
        zktest::WriteFile(dir / "paklist.txt/x", "");
        zktest::DataFaultCapture faults;
        EXPECT_EQ(mgr->Init("./paklist.txt", 0, nullptr), 0);
        ASSERT_EQ(faults.Lines().size(), 1u);
        // Only the fixed prefix is checked; the rest of the line is not.
        EXPECT_EQ(faults.Lines()[0].rfind("Cannot read the pack list ./paklist.txt: ", 0), 0u) << faults.Text();
        // The folder is removed so the list can be written as a file below.
        ASSERT_EQ(::unlink((dir / "paklist.txt/x").c_str()), 0);
        ASSERT_EQ(::rmdir((dir / "paklist.txt").c_str()), 0);
    }
    // upd0 is good and upd1 is garbage, so the series is upd0 alone and upd1 is reported.
    // whole.spk opens, cut.spk is cut to half its size, and gone.spk does not exist.
    zktest::WriteFile(dir / "paks/upd1.spk", "not a pack at all");
    BuildArchive(dir / "paks/upd0.spk", {{"./a.txt", "series", ""}});
    BuildArchive(dir / "paks/whole.spk", {{"./b.txt", "whole", ""}});
    BuildArchive(dir / "paks/cut.spk", {{"./c.txt", std::string(600, 'c'), ""}});
    const std::string cut = zktest::ReadFile(dir / "paks/cut.spk");
    zktest::WriteFile(dir / "paks/cut.spk", cut.substr(0, cut.size() / 2));
    zktest::WriteFile(dir / "paklist.txt", ListText({"whole.spk", "cut.spk", "gone.spk"}, 0));
    zktest::DataFaultCapture faults;
    ASSERT_EQ(mgr->Init("./paklist.txt", 0, nullptr), 1);
    auto* m = dynamic_cast<SPakfileMgr*>(mgr.Get());
    EXPECT_EQ(m->GetSeriesCount(), 1u);
    EXPECT_EQ(m->GetListedCount(), 1u);
    const std::vector<std::string> lines = faults.Lines();
    // Series faults come first, then listed packs in list order. Init still returns 1 with three
    // faults.
    ASSERT_EQ(lines.size(), 3u) << faults.Text();
    EXPECT_EQ(lines[0].rfind("Cannot open pack ./paks/upd1.spk: damaged pack", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("Cannot open pack ./paks/cut.spk: damaged pack", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "Cannot open pack ./paks/gone.spk: not found (named in the pack list ./paklist.txt)");
}

// Outside local mode every table comes from the packs: a list that opens
// none (garbled, or naming only packs that are not there) is named, with
// why; in local mode the files are loose and nothing is said.
TEST(PakfileMgr, ListThatOpensNoPackIsNamed)
{
    // Each case gets a fresh folder where paks/main.spk always exists, so only the list text
    // decides what is said. Init returns 1 in every case: reporting never fails the start.
    const std::string tail = "[AutoDownload]\nver\n[AutoDownloadDir]\ndl\n";
    const struct {
        const char* what;
        std::string list;
        std::vector<std::string> lines;
    } cases[] = {
        {"garbled", "\x93\x01Pa#kDir\x7F\npaks\n[Paks]\nmain.spk\n",
         {"The pack list ./paklist.txt opens no pack: it has no [PakDir] line (garbled?), so nothing after it is "
          "read"}},
        {"a tag garbled before the list", "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n" + tail + "[Pa\x93s]\nmain.spk\n",
         {"The pack list ./paklist.txt opens no pack: it has no [Paks] line (garbled?), so nothing after it is "
          "read"}},
        {"a pack name garbled", ListText({"ma\x93n.spk"}, 0),
         {"Cannot open pack ./paks/ma\x93n.spk: not found (named in the pack list ./paklist.txt)",
          "The pack list ./paklist.txt opens no pack: none of the packs it lists opens"}},
        {"no packs listed", ListText({}, 0), {"The pack list ./paklist.txt opens no pack: it lists none"}},
        {"local mode", ListText({}, 1), {}},
        {"a whole list", ListText({"main.spk"}, 0), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zktest::TempDir dir;
        zktest::ScopedCwd cwd(dir.path());
        // The empty file comes first, as for every archive here.
        zktest::WriteFile(dir / "paks/main.spk", "");
        BuildArchive(dir / "paks/main.spk", {{"./a.txt", "a", ""}});
        zktest::WriteFile(dir / "paklist.txt", c.list);
        zktest::DataFaultCapture faults;
        SSmtPtr<IPakfileMgr> mgr(SCreatePakfileMgr());
        EXPECT_EQ(mgr->Init("./paklist.txt", 0, nullptr), 1);
        EXPECT_EQ(faults.Lines(), c.lines);
    }
}

// The list path has capitals and a backslash. The pack folder comes out lower case under the
// list's folder, and the series pack is found though its name on disk has capitals.
TEST(PakfileMgr, ListInAFolderFindsItsPacksBelowIt)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    zktest::WriteFile(dir / "Cfg/Paks/Upd0.spk", "");
    BuildArchive(dir / "Cfg/Paks/Upd0.spk", {{"./a.txt", "in cfg", ""}});
    zktest::WriteFile(dir / "Cfg/PakList.txt", ListText({}, 0));
    SSmtPtr<IPakfileMgr> mgr(SCreatePakfileMgr());
    ASSERT_EQ(mgr->Init("Cfg\\PakList.txt", 0, nullptr), 1);
    auto* m = dynamic_cast<SPakfileMgr*>(mgr.Get());
    EXPECT_EQ(m->GetPakDir(), "./cfg/./paks");
    EXPECT_EQ(m->GetSeriesCount(), 1u);
    // Hold, pack name and open flag are null or 0, so this only asks whether the name is in any
    // pack.
    EXPECT_EQ(m->FindInPacks(nullptr, "a.txt", nullptr, 0), 1);
}

// Start passes an empty third argument to Init, so no downloader exists. Each download call then
// does nothing or returns 0, and no event is ever queued.
TEST(PakfileMgr, WithoutDownloaderNothingIsQueued)
{
    PakTree tree;
    SPakfileMgr* mgr = tree.Start(ListText({}, 0));
    EXPECT_FALSE(mgr->HasDownloader());
    EXPECT_EQ(mgr->RequestDownload("settings/a.txt", 0), 0);
    EXPECT_EQ(mgr->RequestDownload("settings/a.txt", 1), 0);
    EXPECT_EQ(mgr->PopDownloadEvent(), nullptr);
    mgr->CancelDownload("settings/a.txt");
    mgr->SetDownloadSpeedCap(1000);
    EXPECT_EQ(mgr->PopDownloadEvent(), nullptr);
}

// ---------------------------------------------------------------- series

TEST(PakfileMgr, SeriesEndsAtFirstMissingOrBrokenPack)
{
    struct Case {
        const char* what;
        std::vector<int> present;
        // The broken pack is written as plain 'x' bytes instead of an archive.
        int broken;  // series number written as garbage, or -1
        size_t expected;
    };
    // Traces: {0, 1, 3} gives 2 because 2 is missing; {1, 2} gives 0 because the series must start
    // at 0; {0, 1, 2} with 1 broken gives 1, and pack 2 is never reached.
    const Case cases[] = {
        {"0, 1 and 3: the series is 0 and 1", {0, 1, 3}, -1, 2},
        {"no 0: no series at all", {1, 2}, -1, 0},
        {"0 alone", {0}, -1, 1},
        {"a pack that does not open ends the series", {0, 1, 2}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PakTree tree;
        for (int n : c.present) {
            const std::string file = tree / ("paks/Upd" + std::to_string(n) + ".spk");
            if (n == c.broken) {
                zktest::WriteFile(file, std::string(2048, 'x'));
                continue;
            }
            zktest::WriteFile(file, "");
            // Each pack holds a member only it has, so reads show which packs joined the series.
            BuildArchive(file, {{"./data/only" + std::to_string(n) + ".txt", "pack" + std::to_string(n), ""}});
        }
        SPakfileMgr* mgr = tree.Start(ListText({}, 0));
        EXPECT_EQ(mgr->GetSeriesCount(), c.expected);
        for (int n : c.present) {
            const std::string path = "data/only" + std::to_string(n) + ".txt";
            // The series runs from 0 without gaps, so pack n is in it exactly when n is below the
            // count.
            const int inSeries = static_cast<size_t>(n) < c.expected;
            EXPECT_EQ(mgr->FindInPacks(nullptr, path.c_str(), nullptr, 0), inSeries) << path;
            EXPECT_EQ(ReadAll(path.c_str()), inSeries ? "pack" + std::to_string(n) : "<none>") << path;
        }
    }
}

// ---------------------------------------------------------------- search

class PakSearch : public ::testing::Test {
protected:
    // Two series packs and three listed packs, listed as b, a, C. Members overlap so that each
    // case below tests one rule: s.txt is in both series packs, both.txt is in upd1 and b, and
    // ab.txt is in b and a.
    void SetUp() override
    {
        for (const char* f : {"paks/upd0.spk", "paks/upd1.spk", "paks/b.spk", "paks/a.spk", "paks/C.spk"})
            zktest::WriteFile(tree / f, "");
        BuildArchive(tree / "paks/upd0.spk",
                     {{"./data/s.txt", "series0", ""},
                      {"./data/refused.txt", "refused", "\"extra_flags\": 256"}});
        BuildArchive(tree / "paks/upd1.spk",
                     {{"./data/s.txt", "series1", ""}, {"./data/refused.txt", "second", ""},
                      {"./data/both.txt", "series", ""}});
        BuildArchive(tree / "paks/b.spk",
                     {{"./data/both.txt", "listed-b", ""}, {"./data/ab.txt", "from-b", ""},
                      {"./data/onlyb.txt", "onlyb", ""}});
        BuildArchive(tree / "paks/a.spk", {{"./data/ab.txt", "from-a", ""}});
        BuildArchive(tree / "paks/C.spk", {{"./data/c.txt", "from-c", ""}});
        mgr = tree.Start(ListText({"b.spk", "a.spk", "C.spk"}, 0));
    }

    PakTree tree;
    SPakfileMgr* mgr = nullptr;
};

// Series and listed counts confirm that all five packs opened before order is tested.
TEST_F(PakSearch, OrderOfPacks)
{
    EXPECT_EQ(mgr->GetSeriesCount(), 2u);
    EXPECT_EQ(mgr->GetListedCount(), 3u);
    struct Case {
        const char* path;
        const char* pakName;
        const char* expected;
    };
    const Case cases[] = {
        {"data/s.txt", nullptr, "series0"},       // series in increasing order
        {"data/both.txt", nullptr, "series"},     // series before listed packs
        {"data/ab.txt", nullptr, "from-a"},       // listed packs by path, not list order
        {"Data\\AB.TXT", nullptr, "from-a"},      // paths are normalised
        {"data/refused.txt", nullptr, "second"},  // refused by its flags: the next pack serves
        {"data/ab.txt", "paks/b.spk", "from-b"},  // one listed pack only
        {"data/ab.txt", "PAKS\\B.SPK", "from-b"},
        {"data/onlyb.txt", "paks/a.spk", "<none>"},
        {"data/s.txt", "paks/a.spk", "series0"},  // series packs come first anyway
        {"data/ab.txt", "paks/nothere.spk", "<none>"},
        // The pack name is compared in pack path form, the map keeps the
        // list's case: "C.spk" is never matched by name.
        {"data/c.txt", "paks/C.spk", "<none>"},
        {"data/c.txt", nullptr, "from-c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadAll(c.path, c.pakName), c.expected) << c.path << " in " << (c.pakName ? c.pakName : "all");
    }
}

TEST_F(PakSearch, FindWithoutOpeningOnlyAsksForTheName)
{
    // The refused member is found by name in the first pack; opening it
    // goes on to the next.
    EXPECT_EQ(mgr->FindInPacks(nullptr, "data/refused.txt", nullptr, 0), 1);
    // With a hold and open flag 1 the member is opened; with 0 only the name is looked up.
    SPakMemberHold hold;
    ASSERT_EQ(mgr->FindInPacks(&hold, "data/refused.txt", nullptr, 1), 1);
    ASSERT_NE(hold.pMember, nullptr);
    // Six bytes is exactly "second", so no terminator is needed before building the string with
    // its length.
    char buf[6] = {};
    uint32_t got = 0;
    EXPECT_EQ(SArcReadMember(hold.pMember, buf, &got, 6), 1);
    EXPECT_EQ(std::string(buf, 6), "second");
    // Closing clears the hold's member pointer.
    mgr->CloseMember(&hold);
    EXPECT_EQ(hold.pMember, nullptr);

    EXPECT_EQ(mgr->FindInPacks(nullptr, "data/missing.txt", nullptr, 0), 0);
    // A failed search leaves an error code: not found for an unknown name, invalid argument for a
    // null path.
    EXPECT_EQ(plat::GetLastError(), kPakErrNotFound);
    EXPECT_EQ(mgr->FindInPacks(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(plat::GetLastError(), kPakErrInvalidArgument);
    // Longer than a normalised path may be.
    EXPECT_EQ(mgr->FindInPacks(nullptr, std::string(300, 'a').c_str(), nullptr, 0), 0);
}

// Four threads do 40 reads each. (i + t) % 2 puts neighbouring threads out of step, so reads of a
// listed-pack member and of a series member run at the same time. bad is atomic because every
// thread counts into it.
TEST_F(PakSearch, MembersReadFromManyThreads)
{
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&bad, t] {
            for (int i = 0; i < 40; ++i) {
                const bool even = (i + t) % 2 == 0;
                if (ReadAll(even ? "data/ab.txt" : "data/both.txt") != (even ? "from-a" : "series"))
                    ++bad;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
}

// After Shutdown both counts are 0 and searches find nothing; calling it again is harmless.
TEST_F(PakSearch, ShutdownClosesEverything)
{
    mgr->Shutdown();
    EXPECT_EQ(mgr->GetSeriesCount(), 0u);
    EXPECT_EQ(mgr->GetListedCount(), 0u);
    EXPECT_EQ(mgr->FindInPacks(nullptr, "data/s.txt", nullptr, 0), 0);
    mgr->Shutdown();  // a second one does nothing
}

// ---------------------------------------------------------------- lookup order

// Where each source of a path holds it in a case: bit 1 loose file, 2 update
// pack, 4 archive member.
enum Source { kLoose = 1, kUpdate = 2, kArchive = 4, kLooseFolder = 8 };

// For each mode and set of sources: what Open serves and what Exists says. kLooseFolder puts a
// folder, with a file inside, where the loose file would be.
TEST(PakLookup, OrderOfSourcesByMode)
{
    struct Case {
        int local;
        const char* path;   // asked for
        const char* disk;   // how the tree names it
        int sources;
        const char* read;   // what Open serves
        int exists;
    };
    const Case cases[] = {
        // Not local: update pack, then archives, then - unless pack-only -
        // the loose file.
        {0, "data/x.txt", "data/x.txt", kLoose, "loose", 1},
        {0, "data/x.txt", "data/x.txt", kLoose | kUpdate, "update", 1},
        {0, "data/x.txt", "data/x.txt", kLoose | kArchive, "pack", 1},
        {0, "data/x.txt", "data/x.txt", kLoose | kUpdate | kArchive, "update", 1},
        {0, "data/x.txt", "data/x.txt", kArchive, "pack", 1},
        {0, "data/x.txt", "data/x.txt", 0, "<none>", 0},
        {0, "DATA\\X.txt", "data/x.txt", kLoose, "loose", 1},
        {0, "data\\x.txt", "Data/X.TXT", kLoose, "loose", 1},
        {0, "settings/x.txt", "settings/x.txt", kLoose, "<none>", 0},
        {0, "settings/x.txt", "settings/x.txt", kLoose | kArchive, "pack", 1},
        // Served from the update pack, yet not said to exist: Exists asks
        // the pack-only list before the update pack.
        {0, "settings/x.txt", "settings/x.txt", kLoose | kUpdate, "update", 0},
        {0, "./scripts/x.lua", "scripts/x.lua", kLoose, "<none>", 0},
        // The pack-only list is matched without regard to case.
        {0, "./Settings/x.txt", "Settings/x.txt", kLoose, "<none>", 0},
        {0, "SETTINGS\\x.txt", "settings/x.txt", kLoose, "<none>", 0},
        // Local: the loose file wins and the pack-only list is not asked.
        {1, "data/x.txt", "data/x.txt", kLoose | kUpdate | kArchive, "loose", 1},
        {1, "data/x.txt", "data/x.txt", kUpdate | kArchive, "update", 1},
        {1, "data/x.txt", "data/x.txt", kArchive, "pack", 1},
        {1, "data/x.txt", "data/x.txt", 0, "<none>", 0},
        {1, "settings/x.txt", "settings/x.txt", kLoose, "loose", 1},
        {1, "settings/x.txt", "settings/x.txt", kUpdate, "update", 1},
        // A loose entry that exists but does not open stops the search.
        {1, "data/x.txt", "data/x.txt", kLooseFolder | kUpdate | kArchive, "<none>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.local ? "local " : "") + c.path + " sources " + std::to_string(c.sources));
        PakTree tree;
        zktest::WriteFile(tree / "paks/main.spk", "");
        // The archive member is named in the peer tool's pack path form of the disk name, so it is
        // stored as the manager looks it up.
        const std::string stored = PeerNames(c.disk)["pack_path"];
        BuildArchive(tree / "paks/main.spk",
                     c.sources & kArchive ? std::vector<MemberDef>{{stored, "pack", ""}}
                                          : std::vector<MemberDef>{{"./other.txt", "other", ""}});
        if (c.sources & kLoose)
            zktest::WriteFile(tree / c.disk, "loose");
        if (c.sources & kLooseFolder)
            zktest::WriteFile(tree / (std::string(c.disk) + "/inside"), "");
        if (c.sources & kUpdate)
            WriteUpdatePack(tree.Root(), c.disk, "update");
        // Started only after every source is on disk; the local flag comes from the case.
        SPakfileMgr* mgr = tree.Start(ListText({"main.spk"}, c.local));
        EXPECT_EQ(ReadAll(c.path), c.read);
        EXPECT_EQ(mgr->Exists(c.path), c.exists);
    }
}

TEST(PakLookup, OnlyInPakFromTheListAndAdded)
{
    PakTree tree;
    // false leaves only the list's "ui/" at first, so the later AddOnlyInPak shows that an added
    // prefix joins it.
    SPakfileMgr* mgr = tree.Start(ListText({}, 0, {"ui/"}), false);
    EXPECT_EQ(mgr->IsOnlyInPak("./ui/a.lua"), 1);
    EXPECT_EQ(mgr->IsOnlyInPak("./UI\\a.lua"), 1);
    EXPECT_EQ(mgr->IsOnlyInPak("./settings/a.txt"), 0);
    mgr->AddOnlyInPak("settings/");
    EXPECT_EQ(mgr->IsOnlyInPak("./settings/a.txt"), 1);
    EXPECT_EQ(mgr->IsOnlyInPak("x/Settings/a.txt"), 1);  // anywhere in the path
    // The entry is "settings/" with its slash, so a bare "settings" does not match.
    EXPECT_EQ(mgr->IsOnlyInPak("settings"), 0);
    EXPECT_EQ(mgr->IsOnlyInPak(nullptr), 0);
}

TEST(PakLookup, OverlongPathsAreRefusedNotCut)
{
    PakTree tree;
    SPakfileMgr* mgr = tree.Start(ListText({}, 0));
    // Cut to 255 characters this path would name the existing file.
    const std::string shortName = "data/" + std::string(250, 'a');
    zktest::WriteFile(tree / shortName, "x");
    EXPECT_EQ(mgr->Exists(shortName.c_str()), 1);
    EXPECT_EQ(mgr->Exists((shortName + "bbbb").c_str()), 0);
    EXPECT_EQ(ReadAll((shortName + "bbbb").c_str()), "<none>");
}

// ---------------------------------------------------------------- check

TEST(PakCheck, ReportsDamagedPacksInListOrder)
{
    PakTree tree;
    for (const char* f : {"paks/upd0.spk", "paks/upd2.spk", "paks/good.spk"}) {
        zktest::WriteFile(tree / f, "");
        BuildArchive(tree / f, {{"./a.txt", "a", ""}});
    }
    // upd1: a header of a size the reader does not know (30050); b: no
    // header at all (30011).
    zktest::WriteFile(tree / "paks/upd1.spk", "");
    ASSERT_EQ(zktest::RunTool("spk_writer.py", {"build", tree / "paks/upd1.spk"},
                              "{\"members\": [{\"name\": \"./a.txt\", \"text\": \"a\"}], "
                              "\"header\": {\"header_size\": 64}}")
                  .exitCode,
              0);
    // b.spk is 1500 bytes of 'z' and a.spk is 10. Both are damaged, and with missing.spk between
    // them they show the report keeps list order.
    zktest::WriteFile(tree / "paks/b.spk", std::string(1500, 'z'));
    zktest::WriteFile(tree / "paks/a.spk", std::string(10, 'z'));
    const std::string list = ListText({"good.spk", "b.spk", "missing.spk", "a.spk"}, 0);
    SPakfileMgr* mgr = tree.Start(list);
    // upd1 is damaged, so the manager's own series stops at upd0.
    EXPECT_EQ(mgr->GetSeriesCount(), 1u);

    std::vector<SPakCheckFailure> failures;
    // Returns 0 when any pack fails. Series failures come before listed ones, and upd2 is good so
    // it is not reported.
    EXPECT_EQ(mgr->CheckPacks("./paklist.txt", &failures), 0);
    std::vector<std::string> paths;
    for (const SPakCheckFailure& f : failures) {
        // Each failure in this test carries code 0.
        EXPECT_EQ(f.nCode, 0);
        paths.push_back(f.strPath);
    }
    // The series goes on past the broken pack; the missing pack is no
    // damage.
    EXPECT_EQ(Joined(paths), "./paks/upd1.spk|./paks/b.spk|./paks/a.spk");
    // The manager's own packs are untouched.
    EXPECT_EQ(mgr->GetSeriesCount(), 1u);

    // Same pack folder but only good.spk listed. With upd1 deleted the series ends at upd0, so
    // nothing is damaged and the result is 1.
    zktest::WriteFile(tree / "sound.txt", ListText({"good.spk"}, 0));
    failures.clear();
    ::unlink((tree / "paks/upd1.spk").c_str());
    EXPECT_EQ(mgr->CheckPacks("./sound.txt", &failures), 1);
    EXPECT_TRUE(failures.empty());
}

TEST(PakfileMgr, ReleasingTheLastReferenceShutsDown)
{
    // Start is never called, so the tree's destructor has no manager to release and the counts
    // below are the only references.
    PakTree tree;
    zktest::WriteFile(tree / "paks/upd0.spk", "");
    BuildArchive(tree / "paks/upd0.spk", {{"./a.txt", "a", ""}});
    zktest::WriteFile(tree / "paklist.txt", ListText({}, 0));
    IPakfileMgr* mgr = SCreatePakfileMgr();
    ASSERT_EQ(mgr->Init("./paklist.txt", 0, nullptr), 1);
    // Creation gives 1; AddRef raises it to 2 and each Release lowers it by one.
    EXPECT_EQ(mgr->AddRef(), 2);
    EXPECT_EQ(mgr->Release(), 1);
    EXPECT_EQ(mgr->Release(), 0);  // closes the archive; the leak checker would see it otherwise
}

} // namespace
