#include "config/cfg_updater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "config/tab_config.h"
#include "pak/pak_manager.h"
#include "tests/support/test_support.h"

namespace {

using zktest::WaitFor;

// Columns: Ver (updatable: every reload takes the file's value) and Fixed
// (kept from the version in which the row first appeared).
enum { kVer, kFixed };

// Version v of a table file: v + 2 rows; row r holds Ver = v and
// Fixed = r * 10 + v.
std::string TableText(int v)
{
    std::string text = "Ver\tFixed\r\n1\t0\r\n";
    for (int r = 0; r < v + 2; ++r)
        text += std::to_string(v) + "\t" + std::to_string(r * 10 + v) + "\r\n";
    return text;
}

// The version in which row r first appeared when versions 1, 2, ... were
// loaded in turn.
int FirstVersionOf(int r)
{
    return std::max(1, r - 1);
}

class CfgUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mgr = SCreateLogicCfgMgr();
        for (const char* name : {"Alpha", "Beta"}) {
            auto c = std::make_unique<STabConfigCreator>((dir / (std::string(name) + ".txt")).c_str());
            c->AddIntColumn("Ver");
            c->AddIntColumn("Fixed");
            zktest::WriteFile(c->GetPath(), TableText(1));
            ASSERT_TRUE(mgr->Register(name, c.get(), 0));
            creators.push_back(std::move(c));
        }
        ASSERT_TRUE(mgr->LoadAll());
        updater = mgr->CreateUpdater(0);
        ASSERT_NE(updater, nullptr);
    }
    void TearDown() override
    {
        if (updater)
            updater->Release();
        mgr->Release();
    }
    void WriteVersion(const char* name, int v)
    {
        zktest::WriteFile(dir / (std::string(name) + ".txt"), TableText(v));
    }
    bool Ended()
    {
        return WaitFor([&] { return !updater->IsRunning(); });
    }

    zktest::TempDir dir;
    std::vector<std::unique_ptr<STabConfigCreator>> creators;
    ILogicCfgMgr* mgr = nullptr;
    ILogicCfgUpdater* updater = nullptr;
};

TEST_F(CfgUpdaterTest, TablesWithoutReadersAreCommittedAndReleased)
{
    WriteVersion("Alpha", 2);
    ASSERT_TRUE(updater->Start({"Alpha", "", "Beta"}));
    EXPECT_TRUE(updater->IsRunning());
    EXPECT_EQ(updater->GetState(""), kCfgReloadNone);  // empty names are skipped
    EXPECT_EQ(updater->GetState("Gamma"), kCfgReloadNone);
    EXPECT_EQ(updater->GetState(nullptr), kCfgReloadNone);
    ASSERT_TRUE(WaitFor([&] {
        return updater->GetState("Alpha") == kCfgReloadReleased &&
               updater->GetState("Beta") == kCfgReloadReleased;
    }));
    EXPECT_FALSE(updater->AllCommitted());  // released is past committed
    EXPECT_TRUE(updater->IsRunning());      // no finish asked yet
    updater->RequestFinish();
    ASSERT_TRUE(Ended());

    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("Alpha"));
    EXPECT_EQ(SCfgGetRowCount(r->GetCfg()), 4);
    EXPECT_EQ(SCfgGetInt(kVer, r->GetCfg(), 0), 2);
    EXPECT_EQ(SCfgGetInt(kFixed, r->GetCfg(), 0), 1);   // kept
    EXPECT_EQ(SCfgGetInt(kFixed, r->GetCfg(), 3), 32);  // a new row

    // Another reload after the first ended; nothing left of the old set.
    ASSERT_TRUE(updater->Start({"Beta"}));
    EXPECT_EQ(updater->GetState("Alpha"), kCfgReloadNone);
    updater->RequestFinish();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(updater->GetState("Beta"), kCfgReloadReleased);
}

TEST_F(CfgUpdaterTest, StartIsRefusedWhileRunningOrForARepeatedName)
{
    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("Alpha"));  // holds the reload open
    ASSERT_TRUE(updater->Start({"Alpha"}));
    EXPECT_FALSE(updater->Start({"Beta"}));
    EXPECT_EQ(updater->GetState("Beta"), kCfgReloadNone);
    updater->Reset();  // refused while running
    EXPECT_NE(updater->GetState("Alpha"), kCfgReloadNone);
    ASSERT_TRUE(WaitFor([&] { return updater->AllCommitted(); }));
    updater->RequestFinish();
    r->Sync();
    ASSERT_TRUE(Ended());

    EXPECT_FALSE(updater->Start({"Beta", "Alpha", "Beta"}));
    EXPECT_FALSE(updater->IsRunning());
    EXPECT_EQ(updater->GetState("Alpha"), kCfgReloadNone);  // the set was reset
    EXPECT_TRUE(updater->AllCommitted());                   // an empty set is
}

TEST_F(CfgUpdaterTest, FailedTablesDoNotStopTheOthers)
{
    zktest::WriteFile(dir / "Beta.txt", "Ver\tFixed\r\n");  // only a header: cannot load
    ASSERT_TRUE(updater->Start({"Alpha", "Beta", "NotRegistered"}));
    ASSERT_TRUE(WaitFor([&] { return updater->GetState("Alpha") == kCfgReloadReleased; }));
    EXPECT_EQ(updater->GetState("Beta"), kCfgReloadFailed);
    EXPECT_EQ(updater->GetState("NotRegistered"), kCfgReloadFailed);
    // A failed table never gets released, so only a cancel ends the thread.
    updater->RequestFinish();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(updater->IsRunning());
    updater->Cancel();
    ASSERT_TRUE(Ended());

    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("Beta"));
    EXPECT_EQ(SCfgGetRowCount(r->GetCfg()), 3);  // the old version stayed
}

TEST_F(CfgUpdaterTest, CancelBeforeAnyReaderMovedRollsBack)
{
    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("Alpha"));
    ILogicCfg* old = r->GetCfg();
    WriteVersion("Alpha", 2);
    ASSERT_TRUE(updater->Start({"Alpha"}));
    ASSERT_TRUE(WaitFor([&] { return updater->GetState("Alpha") == kCfgReloadCommitted; }));
    EXPECT_TRUE(r->HasChanged());
    updater->Cancel();
    ASSERT_TRUE(Ended());
    EXPECT_FALSE(r->HasChanged());
    EXPECT_EQ(r->GetCfg(), old);
    EXPECT_EQ(SCfgGetInt(kVer, r->GetCfg(), 0), 1);
    EXPECT_EQ(updater->GetState("Alpha"), kCfgReloadCommitted);  // states stay
}

TEST_F(CfgUpdaterTest, CancelAfterAReaderMovedKeepsTheCommit)
{
    SSmtPtr<ILogicCfgReader> moved(mgr->GetReader("Alpha"));
    SSmtPtr<ILogicCfgReader> stayed(mgr->GetReader("Alpha"));
    WriteVersion("Alpha", 2);
    ASSERT_TRUE(updater->Start({"Alpha"}));
    ASSERT_TRUE(WaitFor([&] { return updater->GetState("Alpha") == kCfgReloadCommitted; }));
    moved->Sync();
    updater->Cancel();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(SCfgGetInt(kVer, moved->GetCfg(), 0), 2);
    // The reader that had not moved still reads its version whole.
    EXPECT_EQ(SCfgGetInt(kVer, stayed->GetCfg(), 2), 1);
    EXPECT_TRUE(stayed->HasChanged());
    stayed->Sync();
    EXPECT_EQ(SCfgGetInt(kVer, stayed->GetCfg(), 0), 2);
}

TEST_F(CfgUpdaterTest, FinishWaitsUntilEveryReaderHasSynced)
{
    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("Alpha"));
    WriteVersion("Alpha", 2);
    ASSERT_TRUE(updater->Start({"Alpha", "Beta"}));
    updater->RequestFinish();
    ASSERT_TRUE(WaitFor([&] { return updater->GetState("Beta") == kCfgReloadReleased; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(updater->IsRunning());
    EXPECT_EQ(updater->GetState("Alpha"), kCfgReloadCommitted);
    r->Sync();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(updater->GetState("Alpha"), kCfgReloadReleased);
}

TEST_F(CfgUpdaterTest, ReleasingARunningUpdaterCancelsAndWaits)
{
    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("Alpha"));
    WriteVersion("Alpha", 2);
    ASSERT_TRUE(updater->Start({"Alpha"}));
    ASSERT_TRUE(WaitFor([&] { return updater->GetState("Alpha") == kCfgReloadCommitted; }));
    updater->Release();
    updater = nullptr;
    EXPECT_FALSE(r->HasChanged());  // rolled back on the way out
    EXPECT_EQ(SCfgGetInt(kVer, r->GetCfg(), 0), 1);
}

TEST_F(CfgUpdaterTest, ReopenFlagOpensThePackListAroundTheReload)
{
    zktest::TempDir work;
    zktest::ScopedCwd cwd(work.path());
    IPakfileMgr* pak = SCreatePakfileMgr();
    ILogicCfgUpdater* reopening = mgr->CreateUpdater(1);

    struct Case {
        const char* what;
        bool manager;
        const char* list;  // null: no pack list file
        int32_t state;
        int local;         // the list's [Local] value once Init read it
    };
    const Case cases[] = {
        {"no pack manager", false, "", kCfgReloadPending, 0},
        {"no pack list", true, nullptr, kCfgReloadPending, 0},
        {"pack list opens", true,
         "[PakDir]\r\npaks\r\n[PakUpdateNamePerfix]\r\nupd\r\n[AutoDownload]\r\nver\r\n"
         "[AutoDownloadDir]\r\ndl\r\n[Paks]\r\n\r\n[Local]\r\n1\r\n",
         kCfgReloadReleased, 1},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        SSetPakfileMgr(tc.manager ? pak : nullptr);
        if (tc.list)
            zktest::WriteFile(work / "paklist.txt", tc.list);
        else
            std::remove((work / "paklist.txt").c_str());
        ASSERT_TRUE(reopening->Start({"Beta"}));
        reopening->RequestFinish();
        ASSERT_TRUE(WaitFor([&] { return !reopening->IsRunning(); }));
        EXPECT_EQ(reopening->GetState("Beta"), tc.state);
        EXPECT_EQ(pak->IsLocal(), tc.local);
    }
    SSetPakfileMgr(nullptr);
    reopening->Release();
    pak->Release();
}

// Reader threads read whole versions and sync at their own pace while the
// updater reloads the table again and again. Every version a reader sees
// must be one file's whole content, with the fixed column carried from the
// version in which each row first appeared. Under AddressSanitizer a version
// freed while a reader still sees it shows up as a use after free.
TEST_F(CfgUpdaterTest, ReadersSeeWholeVersionsWhileTablesReload)
{
    constexpr int kReaders = 5;
    constexpr int kVersions = 25;
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kReaders; ++t) {
        threads.emplace_back([&, t] {
            SSmtPtr<ILogicCfgReader> r(mgr->GetReader("Alpha"));
            ready.fetch_add(1);
            int lastVersion = 1;
            unsigned n = 0;
            while (!stop.load()) {
                ILogicCfg* cfg = r->GetCfg();
                const int rows = SCfgGetRowCount(cfg);
                const int v = SCfgGetInt(kVer, cfg, 0);
                if (v < lastVersion || rows != v + 2)
                    bad.fetch_add(1);
                for (int row = 0; row < rows; ++row) {
                    if (SCfgGetInt(kVer, cfg, row) != v ||
                        SCfgGetInt(kFixed, cfg, row) != row * 10 + FirstVersionOf(row))
                        bad.fetch_add(1);
                }
                lastVersion = v;
                if ((++n % static_cast<unsigned>(t + 2)) == 0)
                    r->Sync();
            }
        });
    }
    ASSERT_TRUE(WaitFor([&] { return ready.load() == kReaders; }));

    for (int v = 2; v <= kVersions; ++v) {
        WriteVersion("Alpha", v);
        ASSERT_TRUE(updater->Start({"Alpha"}));
        updater->RequestFinish();
        ASSERT_TRUE(Ended()) << "version " << v;
        ASSERT_EQ(updater->GetState("Alpha"), kCfgReloadReleased) << "version " << v;
    }
    stop.store(true);
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);

    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("Alpha"));
    EXPECT_EQ(SCfgGetRowCount(r->GetCfg()), kVersions + 2);
}

} // namespace
