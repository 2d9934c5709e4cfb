// The error report: the composed report log, the upload rounds of the
// dialog against real local servers, and a crash that ends in a report.
#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/error_report.h"
#include "base/crash_filter.h"
#include "platform/ui/ui_manager.h"
#include "tests/support/fakes/recording_report_view.h"
#include "tests/support/fakes/recording_ui.h"
#include "tests/support/servers.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The dialog's texts, read from paks/appstring.ini in the working folder. The report puts a key's
// text before the detail it is given: LOGIC_INIT_FAILED plus "The script x.lua did not run." shows
// as one sentence. RETRY_MSG keeps its trailing space, so a count of 4 reads "Retries left: 4".
const char kAppStrings[] =
    "[Quorvane]\r\n"
    "LOGIC_INIT_FAILED=The game logic could not start.\r\n"
    "GAME_DUMP=The game stopped unexpectedly.\r\n"
    "SENDING=Sending...\r\n"
    "CAPTION=Error\r\n"
    "LTEXT=Give support this code:\r\n"
    "FINISHED=Close\r\n"
    "SEND_FAILED=Sending failed\r\n"
    "RETRY_MSG=Retries left: \r\n";

// Hands the calls on to a view the test keeps (the report deletes its view).
class ForwardingView final : public IErrorReportView {
public:
    // The wrapped view is the fixture's own recording view, so it outlives every wrapper the
    // report deletes.
    explicit ForwardingView(IErrorReportView& to) : m_to(to) {}
    bool Open() override { return m_to.Open(); }
    void SetCaption(const std::string& t) override { m_to.SetCaption(t); }
    void SetItemText(int32_t c, const std::string& t) override { m_to.SetItemText(c, t); }
    void EnableItem(int32_t c, bool e) override { m_to.EnableItem(c, e); }
    void Wait(uint32_t ms) override { m_to.Wait(ms); }
    void WaitForButton() override { m_to.WaitForButton(); }
    void Close() override { m_to.Close(); }

private:
    IErrorReportView& m_to;
};

// getline drops each '\n' but keeps any '\r'. A blank line between two '\n' gives an empty entry,
// and a final '\n' adds none, so the layout test can expect "" for the blank line after each break
// line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// dir must be declared before cwd: cwd is built from dir.path() and makes the temporary folder the
// working folder, where the report reads and writes its files.
class ErrorReportTest : public ::testing::Test {
protected:
    // With no UI manager set, composing the log runs no script. Only the test that installs a
    // manager sees a DoString call.
    void SetUp() override
    {
        zktest::WriteFile(dir / "paks/appstring.ini", kAppStrings);
        config.gameLog = &gameLog;
        config.dumpNamePart = "s1";
        config.reportName = "a_b_c";
        config.password = "Pa55word";
        config.makeView = [this] { return new ForwardingView(view); };
        config.minimiseMainWindow = [this] { calls.Add("Minimise"); };
        SConfigureErrorReport(config);
        SSetErrorReportUiManager(nullptr);
    }
    // The configuration points at this fixture's gameLog and captures this in makeView. Resetting
    // it keeps those pointers from outliving the fixture.
    void TearDown() override { SConfigureErrorReport(SErrorReportConfig()); }

    // rfind(prefix, 0) == 0 is a prefix test. Only control 1005, which holds the retry count, is
    // kept.
    std::vector<std::string> StatusTexts() const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls.Named("SetItemText"))
            if (c.rfind("SetItemText(1005,", 0) == 0)
                out.push_back(c);
        return out;
    }

    zktest::TempDir dir;
    zktest::ScopedCwd cwd{dir.path()};
    std::ostringstream gameLog;
    zktest::CallLog calls;
    zktest::RecordingReportView view{calls};
    SErrorReportConfig config;
};

// Each case builds the expected opening lines of the log. The memory line and the package CRC line
// follow them.
TEST_F(ErrorReportTest, ReportLogLayout)
{
    struct Case {
        const char* name;
        bool graphicLog;
        bool streamFailed;
        std::vector<std::string> expectedStart;
    };
    const std::string head = "******************************";
    const Case cases[] = {
        {"both logs",
         true,
         false,
         {head + "Log Head" + head, "Dump Name: No dump", head + "Log Head End" + head, head + "graphic log" + head,
          "device lost", "device restored", head + "break line" + head, "", head + "logic and ui log" + head,
          "Begin init application.", "login with *** as the password", head + "break line" + head, "",
          head + "other information" + head}},
        {"no graphic log, failed game log stream",
         false,
         true,
         {head + "Log Head" + head, "Dump Name: No dump", head + "Log Head End" + head,
          head + "Load graphic log failed" + head, head + "Load logic and ui log failed" + head,
          head + "other information" + head}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one folder, so the graphic log the first case wrote must go before the
        // second case runs.
        std::remove("vmc_graphic.log");
        if (c.graphicLog)
            zktest::WriteFile(dir / "vmc_graphic.log", "device lost\r\ndevice restored\r\n");
        // The game log holds the configured password, and the expected lines show it as ***.
        zktest::WriteFile(dir / "vmc_game.log", "Begin init application.\nlogin with Pa55word as the password\n");
        // An ofstream that was never opened, with failbit set, stands for a game log stream that
        // has failed. The log then says "Load logic and ui log failed" instead of its lines.
        std::ofstream failed;   // never opened: a failed stream
        config.gameLog = c.streamFailed ? static_cast<std::ostream*>(&failed) : &gameLog;
        if (c.streamFailed)
            failed.setstate(std::ios::failbit);
        SConfigureErrorReport(config);

        ASSERT_TRUE(ComposeReportLog("No dump"));
        ASSERT_EQ(SReportLogName(), "VMC_s1_a_b_c.log");
        const std::string text = zktest::ReadFile(dir / "VMC_s1_a_b_c.log");
        EXPECT_EQ(text.find("Pa55word"), std::string::npos);
        std::vector<std::string> lines = Lines(text);
        // The two lines after the expected ones are the memory line and the package CRC line.
        ASSERT_GE(lines.size(), c.expectedStart.size() + 2);
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.expectedStart.size()),
                  c.expectedStart);
        const std::string& memory = lines[c.expectedStart.size()];
        EXPECT_TRUE(boost::regex_match(memory, boost::regex(R"(Remaining memory: \d+ Bytes = \d+\.\d\d KB = \d+\.\d\d MB)")))
            << memory;
        // No misc/motion.cfg exists in this folder, so its line reads CRC:0 GetResult:0.
        EXPECT_EQ(lines[c.expectedStart.size() + 1].rfind("Package crc: ./misc/motion.cfg CRC:0 GetResult:0", 0), 0u);
        // The check text's own line ends, then the closing break line.
        EXPECT_EQ(text.substr(text.size() - (head.size() * 2 + 14)),
                  "\n\n" + head + "break line" + head + "\n\n");
    }
}

// payload keeps growing: file i gets every earlier block plus "block i" and i*997 copies of the
// letter 'a'+i. The files therefore differ in size and content. scui's block is still added to
// payload although its file is skipped.
TEST_F(ErrorReportTest, PackageCrcLinesMatchZlib)
{
    const std::vector<std::string> files = {"motion", "quest", "scui", "item", "movie", "scriptres",
                                            "spawn", "dlg", "revive", "trap", "npcres"};
    std::string payload;
    for (size_t i = 0; i < files.size(); ++i) {
        payload += "block " + std::to_string(i) + std::string(i * 997, static_cast<char>('a' + i));
        if (files[i] != "scui")   // missing on disk
            zktest::WriteFile(dir / ("misc/" + files[i] + ".cfg"), payload);
    }
    zktest::WriteFile(dir / "misc/trap.cfg", "");   // empty: checksum 0, but read whole

    const char* script =
        "import zlib, os\n"
        "for n in ['motion','quest','scui','item','movie','scriptres','spawn','dlg','revive','trap','npcres']:\n"
        "    p = './misc/%s.cfg' % n\n"
        "    if os.path.exists(p):\n"
        "        print('%s CRC:%u GetResult:1' % (p, zlib.crc32(open(p, 'rb').read())))\n"
        "    else:\n"
        "        print('%s CRC:0 GetResult:0' % p)\n";
    // Python's zlib.crc32 gives the expected text. The script prints GetResult:1 for every file
    // that exists, including the empty trap.cfg.
    zktest::CommandResult py = zktest::RunCommand({zktest::PythonPath(), "-c", script});
    ASSERT_EQ(py.exitCode, 0);
    EXPECT_EQ(GetPackageCrcText(), py.out);
    // This makes sure the expected text really covers a missing file.
    EXPECT_NE(py.out.find("./misc/scui.cfg CRC:0 GetResult:0\n"), std::string::npos);
}

// The password comes from the fixture's configuration. The logger writes the error line to the
// given stream with "[UI] Error: " in front and *** in place of the password.
TEST_F(ErrorReportTest, TheUiLoggerKeepsThePasswordOutOfTheGameLog)
{
    std::ostringstream log;
    GetUiLogger()->LogError(&log, "ui:1: login as Pa55word refused");
    GetUiLogger()->Clear();
    EXPECT_EQ(log.str(), "[UI] Error: ui:1: login as *** refused\n");
}

// Each '.', '/' and ' ' becomes '_'. "../../tmp/evil name" turns into six underscores, then
// "tmp_evil_name". After "VMC_" that makes seven underscores, and "_a_b_c.log" follows. The log is
// then created inside the temporary folder.
TEST_F(ErrorReportTest, NamesFromTheCommandLineStayInTheWorkingFolder)
{
    config.dumpNamePart = "../../tmp/evil name";
    SConfigureErrorReport(config);
    EXPECT_EQ(SReportLogName(), "VMC_______tmp_evil_name_a_b_c.log");
    ASSERT_TRUE(ComposeReportLog("No dump"));
    EXPECT_TRUE(fs::exists(dir / "VMC_______tmp_evil_name_a_b_c.log"));
}

// The manager is unset before ui is destroyed at the end of the test, so the report holds no
// pointer to a freed manager.
TEST_F(ErrorReportTest, TheScriptsPrintTheirTraceIntoTheLogFirst)
{
    zktest::CallLog uiCalls;
    SSmtPtr<zktest::RecordingUiManager> ui(new zktest::RecordingUiManager(uiCalls));
    SSetErrorReportUiManager(ui.Get());
    ASSERT_TRUE(ComposeReportLog("x.dmp"));
    SSetErrorReportUiManager(nullptr);
    EXPECT_EQ(uiCalls.Calls(), std::vector<std::string>{"IUiManager::DoString('print(Zenkar.ErrorFunc('DumpError'))')"});
}

// The server accepts PUT, so the report log is stored under the web root by its own name.
TEST_F(ErrorReportTest, StartupFailureUploadsOnlyTheReportLog)
{
    zktest::NginxServer::Options options;
    options.allowPut = true;
    zktest::NginxServer web(options);
    ASSERT_TRUE(web.ok()) << web.error();
    config.dumpUrl = web.Url("/");
    SConfigureErrorReport(config);

    // What failed follows the key's text.
    ReportStartupFailure("LOGIC_INIT_FAILED", "The script x.lua did not run.");

    const std::string local = zktest::ReadFile(dir / "VMC_s1_a_b_c.log");
    EXPECT_NE(local.find("Dump Name: No dump\n"), std::string::npos);
    EXPECT_EQ(zktest::ReadFile(web.root() + "/VMC_s1_a_b_c.log"), local);
    // A single entry in the root shows that only the report log was uploaded, with no dump.
    EXPECT_EQ(std::distance(fs::directory_iterator(web.root()), fs::directory_iterator()), 1);

    EXPECT_EQ(calls.Calls(), (std::vector<std::string>{
                                 "Minimise()",
                                 "Open()",
                                 "SetItemText(1003,'The game logic could not start. The script x.lua did not run.')",
                                 "EnableItem(1001,false)",
                                 "SetItemText(1001,'Sending...')",
                                 "SetItemText(1004,'a_b_c')",
                                 "SetCaption('Error')",
                                 "SetItemText(1006,'Give support this code:')",
                                 "Wait(500)",
                                 "SetItemText(1001,'Close')",
                                 "EnableItem(1001,true)",
                                 "WaitForButton(true)",
                                 "Close()",
                             }));
}

// The server takes the dump and fails the missing log, so each round after the first retries only
// the log. There are six rounds: the first shows no count, and rounds two to six show 4, 3, 2, 1
// and 0. Six waits match the six rounds.
TEST_F(ErrorReportTest, SixFailedRoundsSendTheDumpOnceAndEndInTheFailureText)
{
    zktest::FaultHttpServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    config.dumpUrl = server.Url("/up/");
    // Files are read from errorDir, but each is uploaded under the URL with its bare name, here
    // /up/crash.dmp.
    config.errorDir = "errors/";
    SConfigureErrorReport(config);
    zktest::WriteFile(dir / "errors/crash.dmp", "dump bytes");
    // errors/report.log is never written: its upload fails every round.

    ShowErrorReport("GAME_DUMP", "crash.dmp", "report.log");

    std::vector<zktest::FaultHttpServer::Put> puts = server.Puts();
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].path, "/up/crash.dmp");
    EXPECT_EQ(puts[0].body, "dump bytes");
    EXPECT_EQ(StatusTexts(), (std::vector<std::string>{
                                 "SetItemText(1005,'Retries left: 4')", "SetItemText(1005,'Retries left: 3')",
                                 "SetItemText(1005,'Retries left: 2')", "SetItemText(1005,'Retries left: 1')",
                                 "SetItemText(1005,'Retries left: 0')"}));
    EXPECT_EQ(view.waits, 6);
    EXPECT_EQ(view.texts[kReportButton], "Sending failed");
    EXPECT_EQ(calls.Count("EnableItem"), 2u);   // disabled at the start, enabled at the end
    EXPECT_EQ(calls.Named("WaitForButton"), std::vector<std::string>{"WaitForButton(true)"});
}

// The dump goes out in the first round and is not sent again. The log goes out once it exists.
// Rounds then stop, so only two retry texts show and the button ends on "Close".
TEST_F(ErrorReportTest, LaterRoundsSendOnlyWhatFailed)
{
    zktest::FaultHttpServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    config.dumpUrl = server.Url("/");
    SConfigureErrorReport(config);
    zktest::WriteFile(dir / "crash.dmp", "dump");
    view.onWait = [&](int wait) {
        if (wait == 3)   // the log appears before the third round
            zktest::WriteFile(dir / "report.log", "log");
    };

    ShowErrorReport("GAME_DUMP", "crash.dmp", "report.log");

    std::vector<zktest::FaultHttpServer::Put> puts = server.Puts();
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_EQ(puts[0].path, "/crash.dmp");
    EXPECT_EQ(puts[1].path, "/report.log");
    EXPECT_EQ(puts[1].body, "log");
    EXPECT_EQ(StatusTexts().size(), 2u);
    EXPECT_EQ(view.texts[kReportButton], "Close");
}

// Every PUT gets a 500. All six uploads are crash.dmp, so a round stops at the first file that
// fails and report.log is never sent.
TEST_F(ErrorReportTest, AFailingFirstFileIsTriedEveryRoundAndTheSecondNever)
{
    zktest::FaultHttpServer server(zktest::FaultHttpServer::Mode::Put500);
    ASSERT_TRUE(server.ok()) << server.error();
    config.dumpUrl = server.Url("/");
    SConfigureErrorReport(config);
    zktest::WriteFile(dir / "crash.dmp", "dump");
    zktest::WriteFile(dir / "report.log", "log");

    ShowErrorReport("GAME_DUMP", "crash.dmp", "report.log");

    std::vector<zktest::FaultHttpServer::Put> puts = server.Puts();
    ASSERT_EQ(puts.size(), 6u);
    for (const auto& p : puts)
        EXPECT_EQ(p.path, "/crash.dmp");
    EXPECT_EQ(view.texts[kReportButton], "Sending failed");
}

// The port follows "/:" after the host rather than a colon on the host itself. The dump is 70000
// bytes, and both files must arrive whole.
TEST_F(ErrorReportTest, UploadsOverFtpOnTheAddressPort)
{
    zktest::FtpServer ftp;
    ASSERT_TRUE(ftp.ok()) << ftp.error();
    config.dumpUrl = "ftp://" + ftp.user() + ":" + ftp.password() + "@127.0.0.1/:" + std::to_string(ftp.port());
    SConfigureErrorReport(config);
    zktest::WriteFile(dir / "crash.dmp", std::string(70000, 'D'));
    zktest::WriteFile(dir / "report.log", "log text");

    ShowErrorReport("GAME_DUMP", "crash.dmp", "report.log");

    EXPECT_EQ(zktest::ReadFile(ftp.root() + "/crash.dmp"), std::string(70000, 'D'));
    EXPECT_EQ(zktest::ReadFile(ftp.root() + "/report.log"), "log text");
    EXPECT_EQ(view.texts[kReportButton], "Close");
    // No dialog text may reveal the password that is embedded in the URL.
    for (const std::string& c : calls.Calls())
        EXPECT_EQ(c.find(ftp.password()), std::string::npos) << c;
}

// A view that fails to open ends the report: after Open nothing else is called on the view.
TEST_F(ErrorReportTest, ADialogThatCannotOpenIsSkipped)
{
    view.openResult = false;
    ShowErrorReport("GAME_DUMP", "crash.dmp", "");
    EXPECT_EQ(calls.Calls(), (std::vector<std::string>{"Minimise()", "Open()"}));
}

// ---------------------------------------------------------------------------

TEST(CrashReport, ACrashingClientUploadsItsDumpAndReportLog)
{
    // This test starts a separate client program that crashes. The fixture is not used.
    zktest::NginxServer::Options options;
    options.allowPut = true;
    zktest::NginxServer web(options);
    ASSERT_TRUE(web.ok()) << web.error();
    zktest::TempDir work;
    // The child program sits next to this test executable, which is found through /proc/self/exe.
    const std::string child = fs::read_symlink("/proc/self/exe").parent_path() / "zk_report_crash_child";

    // The child is expected to crash, so its exit code is not checked. "srv/1 x" becomes "srv_1_x"
    // in both uploaded names.
    zktest::RunCommand({child, work.path(), web.Url("/"), "srv/1 x", "Secret99"});

    std::string dumpName, logText;
    // Only the dump and the report log may reach the server. Any other file fails the test.
    for (const auto& entry : fs::directory_iterator(web.root())) {
        const std::string name = entry.path().filename();
        if (name.rfind("VMCVL_srv_1_x_", 0) == 0 && entry.path().extension() == ".dmp")
            dumpName = name;
        else if (name == "VMC_srv_1_x_crashtest.log")
            logText = zktest::ReadFile(entry.path());
        else
            ADD_FAILURE() << "unexpected upload " << name;
    }
    ASSERT_FALSE(dumpName.empty());
    // The uploaded dump must equal the copy left in the work folder, and the log names that dump.
    EXPECT_EQ(zktest::ReadFile(web.root() + "/" + dumpName), zktest::ReadFile(work / dumpName));
    EXPECT_NE(logText.find("Dump Name: " + dumpName + "\n"), std::string::npos) << logText;
    EXPECT_NE(logText.find("auto login with *** failed\n"), std::string::npos) << logText;
    EXPECT_EQ(logText.find("Secret99"), std::string::npos);
}

} // namespace
