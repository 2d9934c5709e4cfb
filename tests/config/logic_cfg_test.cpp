#include "config/logic_cfg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A table whose every cell holds the value its creator had when the version
// was made, so a reader can tell which version it sees and whether it is
// whole. Counts its live versions so the tests see what was freed.
class FakeCreator;

std::atomic<int> gLiveVersions{0};
// Parses run on the manager's workers too.
std::mutex gParseOrderLock;
std::vector<std::string> gParseOrder;
std::vector<std::string> gLogLines;

void CaptureLog(const char* line)
{
    gLogLines.emplace_back(line);
}

class FakeCfg : public SZenkarObject<ILogicCfg> {
public:
    explicit FakeCfg(FakeCreator* creator);
    bool Parse(ILogicCfg* previous) override;
    void ReadFile() override;
    uint32_t GetMemSize() override { return 1000; }
    bool ParsesAlone() const override;

    int Value() const { return m_value; }
    // The value of the table its creator reads through the manager, seen
    // at its parse (0: none loaded); -1 for a table that reads none.
    int Seen() const { return m_seen; }
    // Every cell equal: the version was not freed or mixed with another.
    bool Whole() const
    {
        for (int v : m_cells)
            if (v != m_value)
                return false;
        return true;
    }
    int m_previousValue = -2;  // value of the version parsed against, -1 none

protected:
    ~FakeCfg() override
    {
        gLiveVersions.fetch_sub(1);
        for (int& v : m_cells)
            v = -7;
    }

private:
    FakeCreator* m_creator;
    bool m_read = false;
    int m_value = 0;
    int m_seen = -1;
    std::vector<int> m_cells;
};

class FakeCreator : public ILogicCfgCreator {
public:
    explicit FakeCreator(std::string name, int value = 1) : name(std::move(name)), value(value) {}
    ILogicCfg* Create() override
    {
        if (failCreate)
            return nullptr;
        return new FakeCfg(this);
    }
    std::string name;
    int value;
    bool failCreate = false;
    bool failRead = false;
    bool failParse = false;
    // A table whose parse reads the table of this name from `mgr`.
    const char* reads = nullptr;
    ILogicCfgMgr* mgr = nullptr;
};

FakeCfg::FakeCfg(FakeCreator* creator) : m_creator(creator)
{
    gLiveVersions.fetch_add(1);
}

void FakeCfg::ReadFile()
{
    m_read = !m_creator->failRead;
    m_value = m_creator->value;
}

int ValueOf(ILogicCfg* cfg)
{
    return cfg ? static_cast<FakeCfg*>(cfg)->Value() : 0;
}

bool FakeCfg::ParsesAlone() const
{
    return m_creator->reads == nullptr;
}

bool FakeCfg::Parse(ILogicCfg* previous)
{
    if (!m_read || m_creator->failParse)
        return false;
    m_previousValue = previous ? static_cast<FakeCfg*>(previous)->Value() : -1;
    if (m_creator->reads != nullptr) {
        SSmtPtr<ILogicCfgReader> other(m_creator->mgr->GetReader(m_creator->reads));
        m_seen = other ? ValueOf(other->GetCfg()) : 0;
    }
    m_cells.assign(64, m_value);
    std::lock_guard<std::mutex> guard(gParseOrderLock);
    gParseOrder.push_back(m_creator->name);
    return true;
}

class LogicCfgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The one-by-one load: these tests pin its order of parses; the
        // load on several threads is held against it further down.
        SSetCfgLoadThreads(1);
        gParseOrder.clear();
        gLogLines.clear();
        SSetLogicCfgLog(&CaptureLog);
        mgr = SCreateLogicCfgMgr();
        ASSERT_NE(mgr, nullptr);
    }
    void TearDown() override
    {
        if (mgr)
            mgr->Release();
        SSetLogicCfgLog(nullptr);
        SSetCfgLoadThreads(0);
        EXPECT_EQ(gLiveVersions.load(), 0) << "a table version leaked";
    }
    // Registers and loads one table.
    void LoadOne(FakeCreator& c)
    {
        ASSERT_TRUE(mgr->Register(c.name.c_str(), &c, 0));
        ASSERT_TRUE(mgr->LoadAll());
    }
    // Makes the creator's next version carry `value` and commits it.
    bool Reload(ILogicCfgWriter* w, FakeCreator& c, int value)
    {
        c.value = value;
        w->Begin();
        return w->Commit();
    }

    ILogicCfgMgr* mgr = nullptr;
};

// ---------------------------------------------------------------- loading

TEST_F(LogicCfgTest, StageOneTablesLoadBeforeStageZeroInRegistrationOrder)
{
    FakeCreator a("A"), b("B"), c("C"), d("D"), e("E"), odd("Odd");
    ASSERT_TRUE(mgr->Register("A", &a, 0));
    ASSERT_TRUE(mgr->Register("B", &b, 1));
    ASSERT_TRUE(mgr->Register("Odd", &odd, 2));  // a stage that is never loaded
    ASSERT_TRUE(mgr->Register("C", &c, 0));
    ASSERT_TRUE(mgr->Register("D", &d, 1));
    ASSERT_TRUE(mgr->Register("E", &e, 0));
    EXPECT_TRUE(mgr->LoadAll());
    EXPECT_EQ(gParseOrder, (std::vector<std::string>{"B", "D", "A", "C", "E"}));
    EXPECT_TRUE(gLogLines.empty());

    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("Odd"));
    EXPECT_EQ(r->GetCfg(), nullptr);
    EXPECT_EQ(mgr->GetMemSize(), 5000u);
}

TEST_F(LogicCfgTest, FirstFailingTableIsReportedByNameAndStopsTheLoad)
{
    struct Case {
        const char* what;
        void (*breakIt)(FakeCreator&);
    };
    const Case cases[] = {
        {"no version made", [](FakeCreator& c) { c.failCreate = true; }},
        {"file not read", [](FakeCreator& c) { c.failRead = true; }},
        {"text rejected", [](FakeCreator& c) { c.failParse = true; }},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        gParseOrder.clear();
        gLogLines.clear();
        ILogicCfgMgr* m = SCreateLogicCfgMgr();
        FakeCreator early("Early"), bad("Bad"), late("Late"), alsoBad("AlsoBad");
        tc.breakIt(bad);
        tc.breakIt(alsoBad);
        ASSERT_TRUE(m->Register("Late", &late, 0));
        ASSERT_TRUE(m->Register("Bad", &bad, 0));
        ASSERT_TRUE(m->Register("AlsoBad", &alsoBad, 0));
        ASSERT_TRUE(m->Register("Early", &early, 1));

        EXPECT_FALSE(m->LoadAll());
        // Stage 1 loaded first, then "Late"; "Bad" stopped the load.
        EXPECT_EQ(gParseOrder, (std::vector<std::string>{"Early", "Late"}));
        EXPECT_EQ(gLogLines, (std::vector<std::string>{"Bad Cfg Load Failed"}));

        SSmtPtr<ILogicCfgReader> r1(m->GetReader("Early"));
        SSmtPtr<ILogicCfgReader> r2(m->GetReader("Bad"));
        SSmtPtr<ILogicCfgReader> r3(m->GetReader("AlsoBad"));
        EXPECT_NE(r1->GetCfg(), nullptr);  // earlier tables stay loaded
        EXPECT_EQ(r2->GetCfg(), nullptr);
        EXPECT_EQ(r3->GetCfg(), nullptr);  // later ones are not loaded
        r1.Reset();
        r2.Reset();
        r3.Reset();
        m->Release();
        EXPECT_EQ(gLiveVersions.load(), 0);
    }
}

// What a LoadAll left behind: its answer, its log, every table's value
// (0: not loaded) and what the tables that read others saw.
struct LoadOutcome {
    bool loaded = false;
    std::vector<std::string> log;
    std::vector<int> values;
    std::vector<int> seen;
    bool operator==(const LoadOutcome&) const = default;
};

// One table of a load: its stage, how it breaks (0 none, 1 no version, 2
// file not read, 3 text rejected) and the table its parse reads, if any.
struct TableSpec {
    int stage;
    int breaks;
    int reads;  // index of the table read, -1 none
};

LoadOutcome LoadOn(int32_t threads, const std::vector<TableSpec>& specs)
{
    SSetCfgLoadThreads(threads);
    gLogLines.clear();
    ILogicCfgMgr* m = SCreateLogicCfgMgr();
    std::vector<std::unique_ptr<FakeCreator>> creators;
    for (size_t i = 0; i < specs.size(); ++i) {
        auto c = std::make_unique<FakeCreator>("T" + std::to_string(i), static_cast<int>(i) + 1);
        c->failCreate = specs[i].breaks == 1;
        c->failRead = specs[i].breaks == 2;
        c->failParse = specs[i].breaks == 3;
        creators.push_back(std::move(c));
    }
    for (size_t i = 0; i < specs.size(); ++i) {
        if (specs[i].reads >= 0) {
            creators[i]->reads = creators[static_cast<size_t>(specs[i].reads)]->name.c_str();
            creators[i]->mgr = m;
        }
        EXPECT_TRUE(m->Register(creators[i]->name.c_str(), creators[i].get(), specs[i].stage));
    }
    LoadOutcome out;
    out.loaded = m->LoadAll();
    out.log = gLogLines;
    for (const auto& c : creators) {
        SSmtPtr<ILogicCfgReader> r(m->GetReader(c->name.c_str()));
        out.values.push_back(ValueOf(r->GetCfg()));
        out.seen.push_back(r->GetCfg() ? static_cast<FakeCfg*>(r->GetCfg())->Seen() : -2);
    }
    m->Release();
    EXPECT_EQ(gLiveVersions.load(), 0) << "a table version leaked";
    return out;
}

// The load on several threads ends exactly as the one-by-one load: the
// same answer, the same failing table named alone, the same tables loaded,
// and a table that reads another sees what it saw then (an earlier table
// loaded, a later one not yet).
TEST_F(LogicCfgTest, LoadOnSeveralThreadsEndsAsTheOneByOneLoad)
{
    // Forty tables over both stages; every fifth reads the table two
    // before it in the list, and table 7 reads table 31, which loads later.
    std::vector<TableSpec> base;
    for (int i = 0; i < 40; ++i)
        base.push_back({i % 3 == 0 ? 1 : 0, 0, i % 5 == 4 ? i - 2 : -1});
    base[7].reads = 31;
    struct Case {
        const char* what;
        int table;   // -1: nothing breaks
        int breaks;
    };
    const Case cases[] = {
        {"every table loads", -1, 0},
        {"a stage 0 table rejects its text", 20, 3},
        {"a stage 1 table makes no version", 21, 1},
        {"the first table loaded reads no file", 0, 2},
        {"the last table loaded rejects its text", 38, 3},
        {"a table that reads another fails", 14, 3},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        std::vector<TableSpec> specs = base;
        if (tc.table >= 0)
            specs[static_cast<size_t>(tc.table)].breaks = tc.breaks;
        const LoadOutcome one = LoadOn(1, specs);
        EXPECT_EQ(one.loaded, tc.table < 0);
        EXPECT_EQ(one.log.size(), tc.table < 0 ? 0u : 1u);
        for (int32_t threads : {2, 4, 8}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(LoadOn(threads, specs), one);
        }
    }
    // The dependent tables saw what the order gives them.
    const LoadOutcome all = LoadOn(4, base);
    EXPECT_EQ(all.seen[4], 3);  // table 2, same stage, earlier
    EXPECT_EQ(all.seen[9], 0);  // table 7: stage 0, loaded after stage 1
    EXPECT_EQ(all.seen[7], 0);  // table 31 loads after it
}

TEST_F(LogicCfgTest, LoadThreadsComeFromTheProcessorsWithinBounds)
{
    const struct {
        int32_t asked;
        int32_t used;  // 0: from the processors
    } cases[] = {{1, 1}, {3, 3}, {kCfgLoadMaxThreads + 5, kCfgLoadMaxThreads}, {-4, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        SSetCfgLoadThreads(c.asked);
        if (c.used > 0) {
            EXPECT_EQ(SGetCfgLoadThreads(), c.used);
        } else {
            EXPECT_GE(SGetCfgLoadThreads(), 1);
            EXPECT_LE(SGetCfgLoadThreads(), kCfgLoadMaxThreads);
        }
    }
}

TEST_F(LogicCfgTest, LoadAllOverReadersInstallsButReportsTheTable)
{
    FakeCreator a("A", 1), b("B", 1);
    ASSERT_TRUE(mgr->Register("A", &a, 0));
    ASSERT_TRUE(mgr->Register("B", &b, 0));
    ASSERT_TRUE(mgr->LoadAll());
    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("A"));
    a.value = 2;
    b.value = 2;
    gParseOrder.clear();

    EXPECT_FALSE(mgr->LoadAll());
    EXPECT_EQ(gLogLines, (std::vector<std::string>{"A Cfg Load Failed"}));
    EXPECT_EQ(gParseOrder, (std::vector<std::string>{"A"}));  // B not reloaded
    // The reader still sees the version it held, intact; the new one is
    // current and was parsed against the old one.
    EXPECT_EQ(ValueOf(r->GetCfg()), 1);
    EXPECT_TRUE(static_cast<FakeCfg*>(r->GetCfg())->Whole());
    EXPECT_TRUE(r->HasChanged());
    r->Sync();
    EXPECT_EQ(ValueOf(r->GetCfg()), 2);
    EXPECT_EQ(static_cast<FakeCfg*>(r->GetCfg())->m_previousValue, 1);
}

TEST_F(LogicCfgTest, ReaderTakenBeforeTheFirstLoadSeesNothingUntilItSyncs)
{
    FakeCreator a("A", 5);
    ASSERT_TRUE(mgr->Register("A", &a, 0));
    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("A"));
    SSmtPtr<ILogicCfgWriter> w(mgr->GetWriter("A"));
    EXPECT_EQ(r->GetCfg(), nullptr);
    EXPECT_FALSE(r->HasChanged());

    // Nothing was replaced, so a reader waiting for the table is no failure.
    EXPECT_TRUE(mgr->LoadAll());
    EXPECT_EQ(r->GetCfg(), nullptr);
    EXPECT_TRUE(r->HasChanged());
    EXPECT_FALSE(w->AllSynced());  // it does not count as synced
    r->Sync();
    EXPECT_EQ(ValueOf(r->GetCfg()), 5);
    EXPECT_FALSE(r->HasChanged());
    EXPECT_TRUE(w->AllSynced());
}

// ---------------------------------------------------------------- registry

TEST_F(LogicCfgTest, RegistrationRefusesDuplicatesAndMissingArguments)
{
    FakeCreator first("T", 1), second("T", 2);
    EXPECT_TRUE(mgr->Register("T", &first, 0));
    EXPECT_FALSE(mgr->Register("T", &second, 1));
    EXPECT_FALSE(mgr->Register(nullptr, &first, 0));
    EXPECT_FALSE(mgr->Register("X", nullptr, 0));
    ASSERT_TRUE(mgr->LoadAll());
    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("T"));
    EXPECT_EQ(ValueOf(r->GetCfg()), 1);  // the first registration stayed

    EXPECT_EQ(mgr->GetReader("Unknown"), nullptr);
    EXPECT_EQ(mgr->GetWriter("Unknown"), nullptr);
    EXPECT_EQ(mgr->GetReader(nullptr), nullptr);
    EXPECT_EQ(mgr->GetWriter(nullptr), nullptr);
}

TEST_F(LogicCfgTest, UnregisterForgetsTheTableButLiveReadersKeepTheirVersion)
{
    FakeCreator a("A", 3), again("A", 4);
    LoadOne(a);
    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("A"));
    mgr->Unregister("A");
    mgr->Unregister("A");
    mgr->Unregister(nullptr);
    EXPECT_EQ(mgr->GetReader("A"), nullptr);
    EXPECT_EQ(mgr->GetMemSize(), 0u);
    EXPECT_EQ(ValueOf(r->GetCfg()), 3);
    EXPECT_TRUE(static_cast<FakeCfg*>(r->GetCfg())->Whole());

    EXPECT_TRUE(mgr->Register("A", &again, 0));
    EXPECT_TRUE(mgr->LoadAll());
    SSmtPtr<ILogicCfgReader> r2(mgr->GetReader("A"));
    EXPECT_EQ(ValueOf(r2->GetCfg()), 4);
    // The old handle belongs to the old registration.
    r->Sync();
    EXPECT_EQ(r->GetCfg(), nullptr);
}

TEST_F(LogicCfgTest, ReleaseAllLeavesReadersOnTheirVersionUntilTheySync)
{
    FakeCreator a("A", 9);
    LoadOne(a);
    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("A"));
    mgr->ReleaseAll();
    EXPECT_EQ(mgr->GetMemSize(), 0u);
    ASSERT_NE(r->GetCfg(), nullptr);
    EXPECT_TRUE(static_cast<FakeCfg*>(r->GetCfg())->Whole());
    EXPECT_TRUE(r->HasChanged());
    r->Sync();
    EXPECT_EQ(r->GetCfg(), nullptr);
}

TEST_F(LogicCfgTest, HandlesOutliveTheManager)
{
    FakeCreator a("A", 2);
    LoadOne(a);
    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("A"));
    SSmtPtr<ILogicCfgWriter> w(mgr->GetWriter("A"));
    mgr->Release();
    mgr = nullptr;
    EXPECT_EQ(ValueOf(r->GetCfg()), 2);
    EXPECT_TRUE(r->HasChanged());
    r->Sync();
    EXPECT_EQ(r->GetCfg(), nullptr);
    w->Begin();
    EXPECT_TRUE(w->Commit());  // the table's last version, freed with the writer
}

// ---------------------------------------------------------------- reload

TEST_F(LogicCfgTest, ReaderKeepsItsVersionUntilItSyncs)
{
    FakeCreator a("A", 1);
    LoadOne(a);
    SSmtPtr<ILogicCfgReader> r1(mgr->GetReader("A"));
    SSmtPtr<ILogicCfgReader> r2(mgr->GetReader("A"));
    SSmtPtr<ILogicCfgWriter> w(mgr->GetWriter("A"));
    EXPECT_TRUE(w->AllSynced());  // readers taken after the load count as synced

    ASSERT_TRUE(Reload(w.Get(), a, 2));
    EXPECT_EQ(gLiveVersions.load(), 2);
    EXPECT_TRUE(r1->HasChanged());
    EXPECT_TRUE(r2->HasChanged());
    EXPECT_EQ(ValueOf(r1->GetCfg()), 1);
    EXPECT_FALSE(w->AllSynced());

    r1->Sync();
    EXPECT_EQ(ValueOf(r1->GetCfg()), 2);
    EXPECT_FALSE(r1->HasChanged());
    EXPECT_FALSE(w->AllSynced());
    EXPECT_TRUE(w->ReleaseOld());  // too early: nothing freed
    EXPECT_EQ(gLiveVersions.load(), 2);
    EXPECT_EQ(ValueOf(r2->GetCfg()), 1);
    EXPECT_TRUE(static_cast<FakeCfg*>(r2->GetCfg())->Whole());

    r2->Sync();
    r2->Sync();  // a second sync adopts nothing and counts nothing
    EXPECT_TRUE(w->AllSynced());
    EXPECT_TRUE(w->ReleaseOld());
    EXPECT_EQ(gLiveVersions.load(), 1);

    // A reader made now sees the new version and counts as synced.
    SSmtPtr<ILogicCfgReader> r3(mgr->GetReader("A"));
    EXPECT_EQ(ValueOf(r3->GetCfg()), 2);
    EXPECT_TRUE(w->AllSynced());
}

TEST_F(LogicCfgTest, TableWithoutReadersFreesTheOldVersionRightAfterCommit)
{
    FakeCreator a("A", 1);
    LoadOne(a);
    SSmtPtr<ILogicCfgWriter> w(mgr->GetWriter("A"));
    ASSERT_TRUE(Reload(w.Get(), a, 2));
    EXPECT_TRUE(w->AllSynced());
    EXPECT_EQ(gLiveVersions.load(), 2);
    EXPECT_TRUE(w->ReleaseOld());
    EXPECT_EQ(gLiveVersions.load(), 1);
}

TEST_F(LogicCfgTest, CommitNeedsASuccessfulBegin)
{
    FakeCreator a("A", 1);
    LoadOne(a);
    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("A"));
    SSmtPtr<ILogicCfgWriter> w(mgr->GetWriter("A"));
    EXPECT_FALSE(w->Commit());  // no Begin

    a.failCreate = true;
    w->Begin();
    EXPECT_FALSE(w->Commit());
    a.failCreate = false;

    a.failParse = true;
    a.value = 2;
    w->Begin();
    EXPECT_FALSE(w->Commit());
    EXPECT_FALSE(r->HasChanged());  // the table is as it was
    EXPECT_EQ(gLiveVersions.load(), 1);
    a.failParse = false;

    w->Begin();  // the writer can begin again
    EXPECT_TRUE(w->Commit());
    EXPECT_FALSE(w->Commit());  // the new version was used up
    EXPECT_TRUE(r->HasChanged());
    r->Sync();
    EXPECT_EQ(ValueOf(r->GetCfg()), 2);
    EXPECT_EQ(static_cast<FakeCfg*>(r->GetCfg())->m_previousValue, 1);
}

TEST_F(LogicCfgTest, RollbackBeforeAnySyncRestoresTheOldVersion)
{
    FakeCreator a("A", 1);
    LoadOne(a);
    SSmtPtr<ILogicCfgReader> r1(mgr->GetReader("A"));
    SSmtPtr<ILogicCfgReader> r2(mgr->GetReader("A"));
    SSmtPtr<ILogicCfgWriter> w(mgr->GetWriter("A"));
    ILogicCfg* old = r1->GetCfg();
    ASSERT_TRUE(Reload(w.Get(), a, 2));
    ASSERT_TRUE(r1->HasChanged());

    EXPECT_TRUE(w->Rollback());
    EXPECT_EQ(gLiveVersions.load(), 1);  // the committed version is gone
    EXPECT_FALSE(r1->HasChanged());
    EXPECT_FALSE(r2->HasChanged());
    EXPECT_EQ(r1->GetCfg(), old);
    // The readers that never moved are synced to the restored version, so
    // a later reload can complete.
    EXPECT_TRUE(w->AllSynced());
    ASSERT_TRUE(Reload(w.Get(), a, 3));
    r1->Sync();
    r2->Sync();
    EXPECT_TRUE(w->AllSynced());
    EXPECT_TRUE(w->ReleaseOld());
    EXPECT_EQ(gLiveVersions.load(), 1);
}

TEST_F(LogicCfgTest, RollbackIsRefusedOnceAReaderHasSynced)
{
    struct Case {
        const char* what;
        bool newReader;  // a reader made after the commit sees the new version
    };
    for (const Case tc : {Case{"existing reader synced", false}, Case{"new reader taken", true}}) {
        SCOPED_TRACE(tc.what);
        FakeCreator a("A" + std::string(tc.what), 1);
        LoadOne(a);
        SSmtPtr<ILogicCfgReader> r(mgr->GetReader(a.name.c_str()));
        SSmtPtr<ILogicCfgReader> other(mgr->GetReader(a.name.c_str()));
        SSmtPtr<ILogicCfgWriter> w(mgr->GetWriter(a.name.c_str()));
        ASSERT_TRUE(Reload(w.Get(), a, 2));
        SSmtPtr<ILogicCfgReader> late;
        if (tc.newReader)
            late = mgr->GetReader(a.name.c_str());
        else
            r->Sync();

        EXPECT_FALSE(w->Rollback());
        other->Sync();
        EXPECT_EQ(ValueOf(other->GetCfg()), 2);  // the commit stayed
        r->Sync();
        EXPECT_TRUE(w->AllSynced());
        EXPECT_TRUE(w->ReleaseOld());
        mgr->Unregister(a.name.c_str());
    }
}

TEST_F(LogicCfgTest, ReaderReleasedAfterSyncingDoesNotLetTheOldVersionGoEarly)
{
    FakeCreator a("A", 1);
    LoadOne(a);
    SSmtPtr<ILogicCfgReader> quick(mgr->GetReader("A"));
    SSmtPtr<ILogicCfgReader> slow(mgr->GetReader("A"));
    SSmtPtr<ILogicCfgWriter> w(mgr->GetWriter("A"));
    ASSERT_TRUE(Reload(w.Get(), a, 2));
    quick->Sync();
    quick.Reset();
    // One adoption, one reader left: counting adoptions would call this
    // synced and free the version `slow` still reads.
    EXPECT_FALSE(w->AllSynced());
    EXPECT_TRUE(w->ReleaseOld());
    EXPECT_EQ(gLiveVersions.load(), 2);
    EXPECT_EQ(ValueOf(slow->GetCfg()), 1);
    EXPECT_TRUE(static_cast<FakeCfg*>(slow->GetCfg())->Whole());
    slow->Sync();
    EXPECT_TRUE(w->AllSynced());
}

TEST_F(LogicCfgTest, ReaderReleasedWithoutSyncingDoesNotHoldTheReloadForever)
{
    FakeCreator a("A", 1);
    LoadOne(a);
    SSmtPtr<ILogicCfgReader> gone(mgr->GetReader("A"));
    SSmtPtr<ILogicCfgReader> stays(mgr->GetReader("A"));
    SSmtPtr<ILogicCfgWriter> w(mgr->GetWriter("A"));
    ASSERT_TRUE(Reload(w.Get(), a, 2));
    stays->Sync();
    EXPECT_FALSE(w->AllSynced());
    gone.Reset();
    EXPECT_TRUE(w->AllSynced());
    EXPECT_TRUE(w->ReleaseOld());
    EXPECT_EQ(gLiveVersions.load(), 1);
}

TEST_F(LogicCfgTest, WriterReleasedMidReloadFreesWhatItHeld)
{
    FakeCreator a("A", 1);
    LoadOne(a);
    SSmtPtr<ILogicCfgReader> r(mgr->GetReader("A"));
    {
        SSmtPtr<ILogicCfgWriter> w(mgr->GetWriter("A"));
        ASSERT_TRUE(Reload(w.Get(), a, 2));
        a.value = 3;
        w->Begin();  // a new version never committed
        EXPECT_EQ(gLiveVersions.load(), 3);
    }
    // The reader still holds the old version; the unused new one is gone.
    EXPECT_EQ(gLiveVersions.load(), 2);
    EXPECT_EQ(ValueOf(r->GetCfg()), 1);
    EXPECT_TRUE(static_cast<FakeCfg*>(r->GetCfg())->Whole());
    r->Sync();
    EXPECT_EQ(gLiveVersions.load(), 1);
    EXPECT_EQ(ValueOf(r->GetCfg()), 2);
}

// Several reader threads read whole versions and sync at their own pace
// while a writer commits new versions and frees the old ones as soon as it
// may. Under AddressSanitizer a version freed while a reader still sees it
// shows up as a use after free; Whole() catches a version torn by another.
TEST_F(LogicCfgTest, OldVersionsAreFreedOnlyWhenNoReaderHoldsThem)
{
    FakeCreator a("A", 1);
    LoadOne(a);
    constexpr int kReaders = 6;
    constexpr int kCommits = 150;
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> readersReady{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kReaders; ++t) {
        threads.emplace_back([&, t] {
            SSmtPtr<ILogicCfgReader> r(mgr->GetReader("A"));
            readersReady.fetch_add(1);
            int last = 0;
            unsigned n = 0;
            while (!stop.load()) {
                auto* cfg = static_cast<FakeCfg*>(r->GetCfg());
                if (!cfg || !cfg->Whole() || cfg->Value() < last)
                    bad.fetch_add(1);
                last = cfg ? cfg->Value() : last;
                // Each thread syncs on its own rhythm; one never syncs and
                // goes away mid-reload.
                if (t == 0 && ++n > 2000)
                    break;
                if (t != 0 && (++n % (t + 1)) == 0)
                    r->Sync();
            }
        });
    }
    while (readersReady.load() < kReaders)
        std::this_thread::yield();

    SSmtPtr<ILogicCfgWriter> w(mgr->GetWriter("A"));
    for (int i = 2; i <= kCommits; ++i) {
        ASSERT_TRUE(Reload(w.Get(), a, i));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!w->AllSynced() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(w->AllSynced()) << "readers never caught up with version " << i;
        w->ReleaseOld();
    }
    stop.store(true);
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(gLiveVersions.load(), 1);
}

} // namespace
