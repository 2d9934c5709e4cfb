#pragma once
// A game folder for the table tests: a temporary working folder whose files
// the tables read loose through a pack manager, or from a bundle, the way
// the client reads them; and the table manager they register with.

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/logic_cfg.h"
#include "config/res_bundle.h"
#include "pak/pak_manager.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

namespace cfgtest {

class GameFolder {
public:
    // `local`: the pack list has the client read loose files; otherwise
    // the files are bundled.
    explicit GameFolder(bool local) : m_local(local), m_cwd(m_dir.path()) {}
    ~GameFolder()
    {
        SSetPakfileMgr(nullptr);
        if (m_pak)
            m_pak->Release();
        SFreeAllFileBundles();
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    bool Local() const { return m_local; }

    // A loose file by its "./" path.
    void WriteLoose(const std::string& path, const std::string& bytes)
    {
        zktest::WriteFile(m_dir / path.substr(2), bytes);
    }
    // A file of the bundle that LoadBundle makes.
    void AddToBundle(const std::string& path, const std::string& bytes) { m_bundled[path] = bytes; }
    // Takes a file away, loose and bundled.
    void Remove(const std::string& path)
    {
        std::remove((m_dir / path.substr(2)).c_str());
        m_bundled.erase(path);
    }

    // Writes the pack list (loose reading when local) and puts a pack
    // manager for it in place.
    void OpenPakMgr()
    {
        WriteLoose("./paklist.txt", std::string("[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\n"
                                                "ver\n[AutoDownloadDir]\n\n[Paks]\n\n[Local]\n") +
                                        (m_local ? "1" : "0") + "\n");
        m_pak = SCreatePakfileMgr();
        EXPECT_EQ(m_pak->Init("./paklist.txt", kPakMgrOpenRead, nullptr), 1);
        SSetPakfileMgr(m_pak);
    }
    // Loads the files added to the bundle as the bundle `slot`.
    bool LoadBundle(int slot) { return cfgtest::LoadBundle(slot, {m_bundled.begin(), m_bundled.end()}); }

    // Registers the tables in order and loads them all.
    bool RegisterAndLoad(const std::vector<std::pair<const char*, ILogicCfgCreator*>>& tables)
    {
        for (const auto& [name, creator] : tables)
            if (!m_mgr->Register(name, creator, 1))
                return false;
        return m_mgr->LoadAll();
    }
    // A registered table's current version.
    ILogicCfg* Current(const char* name) { return cfgtest::Current(m_mgr.get(), name); }

private:
    bool m_local;
    zktest::TempDir m_dir;
    zktest::ScopedCwd m_cwd;
    IPakfileMgr* m_pak = nullptr;
    std::map<std::string, std::string> m_bundled;
    ScopedCfgMgr m_mgr;
};

} // namespace cfgtest
