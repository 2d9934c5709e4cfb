#pragma once
// Game folders for the configuration start-up tests: a pack list in loose
// or bundle mode, the sample tables, the start-up bundles.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/cfg_startup.h"
#include "config/logic_cfg.h"
#include "config/res_bundle.h"
#include "pak/pak_manager.h"
#include "tests/support/test_support.h"

namespace zktest {

// A pack list without packs; `local` asks for loose files instead of the
// start-up bundles.
inline std::string PakListText(bool local)
{
    return std::string("[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n[AutoDownloadDir]\ndl\n"
                       "[Paks]\n\n[Local]\n") +
           (local ? "1" : "0") + "\n";
}

// Writes a bundle holding each path with the text of `text`.
inline void WriteBundleOf(const std::string& out, const std::vector<std::string>& paths,
                          const std::string& text = "x\ty\n1\t1\n")
{
    std::vector<std::string> args{"write", out};
    for (const std::string& p : paths)
        args.insert(args.end(), {"--text", p, text});
    ASSERT_EQ(RunTool("bundle_writer.py", args).exitCode, 0);
}

// The start-up bundles' file names in "./misc/".
inline const std::vector<std::string>& StartupBundleNames()
{
    static const std::vector<std::string> names{"motion", "quest", "npcres", "revive", "spawn",
                                                "trap",   "movie", "dlg",    "item"};
    return names;
}

// A game folder made the working directory, with the sample tables, a
// version file, the start-up bundles and a pack manager published for the
// test.
class GameFolder {
public:
    explicit GameFolder(bool local) : m_cwd(m_dir.path())
    {
        std::filesystem::copy(SourceDir() + "/sample/data/settings", m_dir / "settings",
                              std::filesystem::copy_options::recursive);
        WriteFile("paklist.txt", PakListText(local));
        WriteFile("version.ini", "[Version]\r\nMajorVersion=1\r\nMinorVersion=0\r\nRevisionVersion=0\r\nBuildVersion=0\r\n");
        // The start-up bundles hold the sample's files of their folders, as
        // the sample's own layout does.
        const std::pair<const char*, const char*> folders[] = {
            {"revive", "settings/map/revive"}, {"spawn", "settings/map/spawn"},
            {"trap", "settings/map/trap"},     {"item", "settings/item"},
            {"npcres", "settings/npc/res"}};
        for (const std::string& n : StartupBundleNames()) {
            std::vector<std::string> args{"write", m_dir / ("misc/" + n + ".cfg")};
            for (const auto& [bundle, folder] : folders) {
                if (n != bundle || !std::filesystem::is_directory(m_dir / folder))
                    continue;
                for (const auto& f : std::filesystem::recursive_directory_iterator(m_dir / folder)) {
                    if (!f.is_regular_file())
                        continue;
                    const std::string rel = std::filesystem::relative(f.path(), m_dir.path()).generic_string();
                    args.insert(args.end(), {"--file", "./" + rel, f.path().string()});
                }
            }
            std::filesystem::create_directories(m_dir / "misc");
            EXPECT_EQ(RunTool("bundle_writer.py", args).exitCode, 0);
        }
        m_pak = SCreatePakfileMgr();
        EXPECT_TRUE(m_pak->Init("./paklist.txt", kPakMgrOpenRead, nullptr));
        SSetPakfileMgr(m_pak);
    }
    ~GameFolder()
    {
        SFreeAllFileBundles();
        SSetPakfileMgr(nullptr);
        m_pak->Shutdown();
        m_pak->Release();
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    std::string operator/(const std::string& rel) const { return m_dir / rel; }
    const std::string& path() const { return m_dir.path(); }

private:
    TempDir m_dir;
    ScopedCwd m_cwd;
    IPakfileMgr* m_pak = nullptr;
};

// The manager's load log lines for the lifetime of the object.
class CfgLogCapture {
public:
    CfgLogCapture()
    {
        Lines().clear();
        SSetLogicCfgLog([](const char* line) { Lines().push_back(line); });
    }
    ~CfgLogCapture() { SSetLogicCfgLog(nullptr); }
    CfgLogCapture(const CfgLogCapture&) = delete;
    CfgLogCapture& operator=(const CfgLogCapture&) = delete;

    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
};

// The table names of a family entry, one for each of its numbers.
inline std::vector<std::string> FamilyNames(const SCfgStartupEntry& e)
{
    std::vector<std::string> names;
    for (int32_t n = e.first; n <= e.last; ++n) {
        char name[64];
        if (e.withSubNumber)
            std::snprintf(name, sizeof name, e.name, n, 0);
        else
            std::snprintf(name, sizeof name, e.name, n);
        names.emplace_back(name);
    }
    return names;
}

// The names of a family entry's numbers that `mgr` has registered.
inline std::vector<std::string> RegisteredNames(ILogicCfgMgr* mgr, const SCfgStartupEntry& e)
{
    std::vector<std::string> names;
    for (const std::string& name : FamilyNames(e)) {
        if (ILogicCfgReader* r = mgr->GetReader(name.c_str())) {
            names.push_back(name);
            r->Release();
        }
    }
    return names;
}

} // namespace zktest
