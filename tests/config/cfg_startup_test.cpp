#include "config/cfg_startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/ini_config.h"
#include "config/tab_config.h"
#include "config/player_tables.h"
#include "config/res_bundle.h"
#include "tests/config/cfg_test_util.h"
#include "tests/support/data_fault_capture.h"
#include "tests/support/test_support.h"

// The configuration start-up over a game folder: version file, manager,
// start-up bundles, registration and loading, in loose and bundle mode.

namespace {

using zktest::GameFolder;
using zktest::WriteFile;

std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

class CfgStartup : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        LogLines().clear();
        SSetLogicCfgLog([](const char* line) { LogLines().push_back(line); });
    }
    void TearDown() override
    {
        SReleaseClientCfgList();
        SReleaseLogicCfg();
        SSetLogicCfgLog(nullptr);
    }
};

INSTANTIATE_TEST_SUITE_P(Modes, CfgStartup, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Loose" : "Bundles"; });

TEST_P(CfgStartup, StartsOnTheSampleTables)
{
    GameFolder game(GetParam());
    WriteFile("version.ini", "[Version]\r\nMajorVersion=3\r\n");
    ASSERT_TRUE(SInitLogicCfg()) << (LogLines().empty() ? "" : LogLines()[0]);
    // Only the major number was given.
    EXPECT_EQ(SGetLogicVersion().major, 3);
    EXPECT_EQ(SGetLogicVersion().minor, 0);
    EXPECT_EQ(SGetLogicVersion().revision, 0);
    EXPECT_EQ(SGetLogicVersion().build, 0);
    EXPECT_TRUE(LogLines().empty());

    // A second start-up finds the manager and keeps it.
    ILogicCfgMgr* mgr = gLogicCfgMgr;
    EXPECT_FALSE(SInitLogicCfg());
    EXPECT_EQ(gLogicCfgMgr, mgr);

    // The reader block finds every table this build declares.
    ASSERT_TRUE(SInitClientCfgList());
    EXPECT_NE(SGetStringResTable(), nullptr);
    EXPECT_NE(SGetPlayerCfgTable(), nullptr);
    EXPECT_NE(SGetCfgByName("namegen3"), nullptr);
    EXPECT_EQ(SGetCfgByName("namegen4"), nullptr);
    const SCfgRow row = SGetPlayerLvRow(2, 0, 1);
    ASSERT_NE(row.row, nullptr);
    EXPECT_EQ(SCfgRow::GetInt(kLvLevel, row), 1);
}

// A missing version file is no failure, but the login then sends 0.0.0.0:
// the log says so once, naming the file.
TEST_P(CfgStartup, MissingVersionFileIsNoFailure)
{
    GameFolder game(GetParam());
    WriteFile("version.ini", "[Version]\r\nMajorVersion=1\r\nMinorVersion=2\r\nRevisionVersion=3\r\nBuildVersion=4\r\n");
    SReadLogicVersion("./version.ini");
    EXPECT_EQ(SGetLogicVersion().build, 4);
    EXPECT_TRUE(LogLines().empty());
    std::remove("version.ini");
    ASSERT_TRUE(SInitLogicCfg());
    EXPECT_EQ(SGetLogicVersion().major, 0);
    EXPECT_EQ(SGetLogicVersion().build, 0);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"./version.ini not found: the login sends the client version 0.0.0.0"});
}

// The version file as editors save it: its line ends and a byte-order mark.
// Where CRs end the lines, a bare LF stays inside its value.
TEST_P(CfgStartup, VersionFileLineEndsAndByteOrderMark)
{
    GameFolder game(GetParam());
    const struct {
        const char* what;
        const char* text;
        SLogicVersion version;
    } cases[] = {
        {"CR LF", "[Version]\r\nMajorVersion=1\r\nMinorVersion=2\r\nRevisionVersion=3\r\nBuildVersion=4\r\n",
         {1, 2, 3, 4}},
        {"LF only", "[Version]\nMajorVersion=1\nMinorVersion=2\nRevisionVersion=3\nBuildVersion=4\n", {1, 2, 3, 4}},
        {"byte-order mark", "\xEF\xBB\xBF[Version]\r\nMajorVersion=1\r\nMinorVersion=2\r\nRevisionVersion=3\r\n"
                            "BuildVersion=4\r\n",
         {1, 2, 3, 4}},
        {"byte-order mark, LF only", "\xEF\xBB\xBF[Version]\nMajorVersion=1\nMinorVersion=2\nBuildVersion=4\n",
         {1, 2, 0, 4}},
        // "1\nMinorVersion=2" is the major number's value: 1, and no minor.
        {"CR LF with a bare LF", "[Version]\r\nMajorVersion=1\nMinorVersion=2\r\nRevisionVersion=3\r\nBuildVersion=4\r\n",
         {1, 0, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("version.ini", c.text);
        SReadLogicVersion("./version.ini");
        EXPECT_EQ(SGetLogicVersion().major, c.version.major);
        EXPECT_EQ(SGetLogicVersion().minor, c.version.minor);
        EXPECT_EQ(SGetLogicVersion().revision, c.version.revision);
        EXPECT_EQ(SGetLogicVersion().build, c.version.build);
    }
    EXPECT_TRUE(LogLines().empty());
}

// A table file that is missing or does not parse fails the start-up with
// the table's name in the game log, and the user is told which file (and
// which row and column) is at fault; stage 1 tables load (and fail) first.
TEST_P(CfgStartup, MissingOrBrokenFixedFileFails)
{
    struct Case {
        const char* what;
        const char* file;
        const char* text;  // null: the file is removed
        const char* line;
        const char* fault;
    } cases[] = {
        {"missing face table", "settings/player/face.txt", nullptr, "PlayerFace Cfg Load Failed",
         "PlayerFace: cannot read ./settings/player/face.txt: not found"},
        {"missing string table", "settings/stringres.txt", nullptr, "StringRes Cfg Load Failed",
         "StringRes: cannot read ./settings/stringres.txt: not found"},
        {"level row with a negative experience", "settings/player/playerlv/levelup_2_0.txt",
         "lv_lv\tlv_exp_low\tlv_exp_high\r\n1\t1\t1\r\n1\t-1\t0\r\n", "PlayerLv20 Cfg Load Failed",
         "PlayerLv20: ./settings/player/playerlv/levelup_2_0.txt: row 1 (line 3), column \"lv_exp_low\": "
         "value -1 refused (the experience of a level is 0 or more)"},
        {"level table cut after its header", "settings/player/playerlv/levelup_2_0.txt",
         "lv_lv\tlv_exp_low\tlv_exp_high\r\n", "PlayerLv20 Cfg Load Failed",
         "PlayerLv20: ./settings/player/playerlv/levelup_2_0.txt: 1 line(s); a table needs its header line and "
         "its update-flag line (truncated?)"},
        {"missing text filter", "settings/chat/textfilter.txt", nullptr, "TextFilter Cfg Load Failed",
         "TextFilter: cannot read ./settings/chat/textfilter.txt: not found"},
    };
    // On several threads whatever the machine: the workers parse past the
    // failing table, and only that table is named.
    SSetCfgLoadThreads(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogLines().clear();
        GameFolder game(GetParam());
        if (c.text != nullptr)
            WriteFile(c.file, c.text);
        else
            std::remove(c.file);
        zktest::DataFaultCapture faults;
        EXPECT_FALSE(SInitLogicCfg());
        EXPECT_EQ(LogLines(), std::vector<std::string>{c.line});
        EXPECT_EQ(faults.Lines(), std::vector<std::string>{c.fault});
        SReleaseLogicCfg();
        EXPECT_EQ(gLogicCfgMgr, nullptr);
    }
    SSetCfgLoadThreads(0);
}

// Every loaded table of the list by name, as text: a tab table's cells, an
// INI table's key bytes, the size of anything else.
std::map<std::string, std::string> LoadedTables()
{
    std::vector<std::string> names;
    for (const SCfgStartupEntry& e : SCfgStartupList()) {
        if (e.IsPending())
            continue;
        if (!e.IsFamily()) {
            names.emplace_back(e.name);
            continue;
        }
        for (std::string& name : zktest::RegisteredNames(gLogicCfgMgr, e))
            names.push_back(std::move(name));
    }
    std::map<std::string, std::string> tables;
    for (const std::string& name : names) {
        SSmtPtr<ILogicCfgReader> reader(gLogicCfgMgr->GetReader(name.c_str()));
        ILogicCfg* cfg = reader ? reader->GetCfg() : nullptr;
        if (cfg == nullptr)
            continue;
        std::string text = std::to_string(cfg->GetMemSize()) + ";";
        if (auto* tab = dynamic_cast<STabConfigHelper*>(cfg)) {
            const int32_t columns = static_cast<int32_t>(tab->GetSchema()->columns.size());
            for (int32_t row = 0; row < tab->GetRowCount(); ++row)
                for (int32_t col = 0; col < columns; ++col) {
                    switch (tab->ColumnType(col)) {
                    case kCfgColStr: text += SCfgGetStr(col, cfg, row); break;
                    case kCfgColFloat: text += std::to_string(SCfgGetFloat(col, cfg, row)); break;
                    default: text += std::to_string(SCfgGetInt(col, cfg, row)); break;
                    }
                    text += '\t';
                }
        } else if (auto* ini = dynamic_cast<SIniConfigHelper*>(cfg)) {
            const auto& sections = *ini->GetSections();
            for (size_t sec = 0; sec < sections.size(); ++sec)
                for (size_t key = 0; key < sections[sec].keys.size(); ++key) {
                    const uint8_t* at = ini->KeyAt(static_cast<int32_t>(sec), static_cast<int32_t>(key));
                    text.append(reinterpret_cast<const char*>(at), static_cast<size_t>(sections[sec].keys[key].size));
                }
        }
        tables.emplace(name, std::move(text));
    }
    return tables;
}

// The sample tables loaded on several threads are, table by table and cell
// by cell, those of the one-by-one load.
TEST_P(CfgStartup, LoadOnSeveralThreadsGivesTheSameTables)
{
    GameFolder game(GetParam());
    auto loadOn = [](int32_t threads) {
        SSetCfgLoadThreads(threads);
        EXPECT_TRUE(SInitLogicCfg()) << (LogLines().empty() ? "" : LogLines()[0]);
        std::map<std::string, std::string> tables = LoadedTables();
        SReleaseLogicCfg();
        return tables;
    };
    const std::map<std::string, std::string> one = loadOn(1);
    EXPECT_GT(one.size(), 150u);
    for (int32_t threads : {2, 8}) {
        const std::map<std::string, std::string> several = loadOn(threads);
        EXPECT_EQ(several.size(), one.size()) << threads;
        for (const auto& [name, text] : one) {
            const auto it = several.find(name);
            EXPECT_TRUE(it != several.end() && it->second == text) << name << " on " << threads << " threads";
        }
    }
    SSetCfgLoadThreads(0);
    EXPECT_TRUE(LogLines().empty());
}

// Without the start-up bundles only the loose-file mode starts.
TEST_P(CfgStartup, MissingStartupBundle)
{
    GameFolder game(GetParam());
    std::remove("misc/trap.cfg");
    EXPECT_EQ(SInitLogicCfg(), GetParam());
    EXPECT_TRUE(LogLines().empty());
}

// ---------------------------------------------------------------- load order

std::vector<std::string>& Created()
{
    static std::vector<std::string> names;
    return names;
}

// A declaration that notes every version it makes (the manager makes one
// per load) under its own name.
class NotingCreator : public STabConfigCreator {
public:
    explicit NotingCreator(const char* name) : STabConfigCreator("./settings/player/face.txt"), m_name(name)
    {
        AddIntColumn("face_id");
    }
    ILogicCfg* Create() override
    {
        Created().push_back(m_name);
        return STabConfigCreator::Create();
    }

private:
    std::string m_name;
};

NotingCreator gFirst0("first0"), gFirst1("first1"), gSecond0("second0"), gSecond1("second1");
NotingCreator gFamily[3] = {NotingCreator("family1"), NotingCreator("family2"), NotingCreator("family3")};

bool RegisterNotingFamily(ILogicCfgMgr* mgr)
{
    for (int32_t n = 1; n <= 3; ++n)
        if (!mgr->Register(("family" + std::to_string(n)).c_str(), &gFamily[n - 1], 1))
            return false;
    return true;
}

TEST_P(CfgStartup, StageOneLoadsFirstInListOrder)
{
    GameFolder game(GetParam());
    SCfgStartupEntry family;
    family.name = "family%d";
    family.stage = 1;
    family.family = true;
    family.always = true;
    family.pathForm = "./settings/none%d.txt";
    family.first = 1;
    family.last = 3;
    family.registrar = RegisterNotingFamily;
    SCfgStartupEntry single[4];
    const char* names[4] = {"first0", "first1", "second0", "second1"};
    NotingCreator* creators[4] = {&gFirst0, &gFirst1, &gSecond0, &gSecond1};
    for (int i = 0; i < 4; ++i) {
        single[i].name = names[i];
        single[i].stage = i % 2;
        single[i].creator = creators[i];
    }
    SCfgStartupEntry pending;
    pending.name = "notyet";
    const SCfgStartupEntry list[] = {single[0], single[1], pending, family, single[2], single[3]};
    Created().clear();
    ASSERT_TRUE(SInitLogicCfgWith(list));
    EXPECT_EQ(Created(), (std::vector<std::string>{"first1", "family1", "family2", "family3", "second1", "first0",
                                                   "second0"}));
    // The pending entry was not registered.
    EXPECT_EQ(gLogicCfgMgr->GetReader("notyet"), nullptr);
}

// The client's own list keeps the dependent tables behind the ones they
// read: within one stage, list order is load order.
TEST(CfgStartupList, DependentTablesComeLater)
{
    auto at = [](const char* name) {
        const auto list = SCfgStartupList();
        for (size_t i = 0; i < list.size(); ++i)
            if (std::string(list[i].name) == name)
                return static_cast<int>(i);
        ADD_FAILURE() << name;
        return -1;
    };
    auto stage = [](const char* name) { return SFindCfgStartupEntry(name)->stage; };
    EXPECT_LT(at("taskrandrange"), at("circletaskseries"));
    EXPECT_EQ(stage("taskrandrange"), stage("circletaskseries"));
    for (const char* before : {"MapTemplate", "InstanceChoice"}) {
        EXPECT_LT(at(before), at("RankList"));
        EXPECT_EQ(stage(before), stage("RankList"));
    }
}

} // namespace
