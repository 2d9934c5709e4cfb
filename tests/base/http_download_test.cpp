#include "base/http_download.h"

#include "base/crc32.h"
#include "base/log.h"
#include "tests/support/servers.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// ------------------------------------------------------------ helpers

TEST(DownloadHelpers, PlainFileNames)
{
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {
        {"a.spk", true},       {"name with blank.bin", true}, {"\xe4\xb8\xad.ssk", true},
        {"", false},           {".", false},                  {"..", false},
        {"a/b", false},        {"a\\b", false},               {"../a", false},
        {"a..b", false},       {"/abs", false},               {"tab\tname", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SIsPlainFileName(c.name), c.plain) << c.name;
    EXPECT_FALSE(SIsPlainFileName(nullptr));
}

TEST(DownloadHelpers, UrlSegmentsArePercentEncoded)
{
    EXPECT_EQ(SEncodeUrlSegment("a-b_c.d~9"), "a-b_c.d~9");
    EXPECT_EQ(SEncodeUrlSegment("a b/c?d#e%f"), "a%20b%2Fc%3Fd%23e%25f");
    EXPECT_EQ(SEncodeUrlSegment("\xe4\xb8\xad"), "%E4%B8%AD");

    struct Case {
        const char* base;
        const char* rel;
        bool ok;
        const char* url;
    } cases[] = {
        {"http://h/x", "dir/a b.ssk", true, "http://h/x/dir/a%20b.ssk"},
        {"http://h/x/", "dir\\sub//f", true, "http://h/x/dir/sub/f"},
        {"http://h", "q?.bin", true, "http://h/q%3F.bin"},
        {"http://h", "../etc/passwd", false, "http://h"},
        {"http://h", "a/./b", false, "http://h"},
    };
    for (const Case& c : cases) {
        std::string url = c.base;
        EXPECT_EQ(SAppendUrlPath(&url, c.rel), c.ok) << c.rel;
        EXPECT_EQ(url, c.url) << c.rel;
    }
}

TEST(DownloadHelpers, PasswordsAreRedacted)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://u:pw@h/p", "http://u:***@h/p"},
        {"http://u:p/w@h/p", "http://u:***@h/p"},
        {"http://u@h/p", "http://u@h/p"},
        // An "@" in the path is taken for the end of a user part: the log
        // loses a little of such an address rather than risk a password.
        {"http://h:80/p@q", "http://h:***@q"},
        {"http://h/p@q", "http://h/p@q"},
        {"http://h/p?x=a:b@c", "http://h/p?x=a:b@c"},
        {"u:pw@h", "u:***@h"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SRedactUrl(c.in), c.out) << c.in;
}

TEST(DownloadHelpers, SplitHttpUrl)
{
    struct Case {
        const char* url;
        bool ok;
        const char* request;
    } cases[] = {
        {"http://127.0.0.1:8080/a/b.bin", true, "http://127.0.0.1:8080/a/b.bin"},
        {"HTTP://Host/x", true, "http://Host:80/x"},
        {"http://h", true, "http://h:80/"},
        {"http://user:pw@h:81/f?v=1#frag", true, "http://h:81/f?v=1"},
        {"http://h/dir\\f b.bin", true, "http://h:80/dir/f%20b.bin"},
        {"http://h/a%20b%zz", true, "http://h:80/a%20b%25zz"},
        {"http://h/\xe4\xb8\xad", true, "http://h:80/%E4%B8%AD"},
        {"ftp://h/f", false, ""},
        {"https://h/f", false, ""},
        {"h/f", false, ""},
        {"http://:80/f", false, ""},
        {"http://", false, ""},
        {"http://h:99999/f", false, ""},
    };
    for (const Case& c : cases) {
        SHttpUrlParts parts;
        ASSERT_EQ(SSplitHttpUrl(c.url, &parts), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(parts.RequestUrl(), c.request) << c.url;
        }
    }
    // The limits of the request's parts: host 127, path 255 characters.
    SHttpUrlParts parts;
    EXPECT_TRUE(SSplitHttpUrl(("http://" + std::string(127, 'h') + "/f").c_str(), &parts));
    EXPECT_FALSE(SSplitHttpUrl(("http://" + std::string(128, 'h') + "/f").c_str(), &parts));
    EXPECT_TRUE(SSplitHttpUrl(("http://h/" + std::string(254, 'p')).c_str(), &parts));
    EXPECT_FALSE(SSplitHttpUrl(("http://h/" + std::string(255, 'p')).c_str(), &parts));
}

TEST(DownloadHelpers, ContentRange)
{
    struct Case {
        const char* text;
        bool ok;
        int64_t first, last, total;
    } cases[] = {
        {"bytes 0-99/100", true, 0, 99, 100},
        {" bytes 5-5/6", true, 5, 5, 6},
        {"bytes 0-104857599/209715200", true, 0, 104857599, 209715200},
        {"bytes */100", false, 0, 0, 0},
        {"bytes 0-99/*", false, 0, 0, 0},
        {"bytes 10-9/100", false, 0, 0, 0},
        {"bytes 0-100/100", false, 0, 0, 0},
        {"items 0-9/10", false, 0, 0, 0},
        {"bytes -1-9/10", false, 0, 0, 0},
        {"bytes 0-9/10x", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int64_t f = -1, l = -1, t = -1;
        ASSERT_EQ(SParseContentRange(c.text, &f, &l, &t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(f, c.first);
            EXPECT_EQ(l, c.last);
            EXPECT_EQ(t, c.total);
        }
    }
}

TEST(DownloadSpeed, ShortWindowWithoutElapsedTimeKeepsLastSpeed)
{
    SDownloadSpeedMeter m;
    m.Restart(1000);
    // Reads in the very millisecond the window started: no rate yet.
    EXPECT_FALSE(m.Update(4095, 0, 1000));
    EXPECT_EQ(m.CurrentSpeed(), 0.0);
    EXPECT_FALSE(m.Update(4095, 0, 1010));
    EXPECT_DOUBLE_EQ(m.CurrentSpeed(), 8190 * 1000.0 / 10);
    // The window closes after more than 100 ms and starts at that moment.
    EXPECT_TRUE(m.Update(10, 0, 1101));
    EXPECT_DOUBLE_EQ(m.ReportedSpeed(), 8200 * 1000.0 / 101);
    const double before = m.CurrentSpeed();
    EXPECT_FALSE(m.Update(4095, 0, 1101));
    EXPECT_TRUE(std::isfinite(m.CurrentSpeed()));
    EXPECT_EQ(m.CurrentSpeed(), before);
}

TEST(DownloadSpeed, WindowsAcrossTheTimerWrap)
{
    SDownloadSpeedMeter m;
    m.Restart(0xFFFFFFC0u);
    EXPECT_FALSE(m.Update(1000, 1, 0xFFFFFFC0u + 50));
    EXPECT_TRUE(m.Update(1000, 1, 0x30));  // 112 ms after the start
    EXPECT_DOUBLE_EQ(m.ReportedSpeed(), 2000 * 1000.0 / 112);
}

TEST(DownloadSpeed, LongWindowAverageUsesItsOwnReadTime)
{
    SDownloadSpeedMeter m;
    m.Restart(0);
    m.Update(100000, 100, 5000);
    m.Update(100000, 100, 10001);
    EXPECT_DOUBLE_EQ(m.AverageSpeed(), 200000 * 1000.0 / 200);
    // A second window with the same rate gives the same average; a read
    // time summed over the whole job would halve it.
    m.Update(100000, 100, 15000);
    m.Update(100000, 100, 20002);
    EXPECT_DOUBLE_EQ(m.AverageSpeed(), 200000 * 1000.0 / 200);
    // Without read time no average is computed.
    SDownloadSpeedMeter idle;
    idle.Restart(0);
    idle.Update(5, 0, 20000);
    EXPECT_EQ(idle.AverageSpeed(), 0.0);
}

TEST(DownloadSpeed, ThrottleSteps)
{
    struct Case {
        double current, limit;
        int32_t tolerance;
        uint32_t sleep, next;
    } cases[] = {
        {300, 100, 5, 0, 2},           // p 300 > 105: + 300 / 105
        {106, 100, 5, 10, 11},         // p 106: + 1
        {105, 100, 5, 10, 9},          // within the tolerance: - 1
        {95, 100, 5, 0, 0},            // never below 0
        {50, 100, 5, 1, 0},            // sleep 1 or less: 0
        {0, 100, 5, 50, 0},            // nothing read: 0
        {50000, 100000, 5, 40, 19},    // far below (by 50,000 > 30,720): - 50 * 40 / 95
        {90000, 100000, 5, 40, 39},    // near: - 95 / 90
        {10000, 100000, 5, 2, 2},      // far below with a small sleep: - 10 * 2 / 95 = 0
        {1e12, 1, 5, 0, 1000},         // capped at one second
        {100, 100, 100, 7, 6},         // tolerance 100: within, no division by 0
        {1e9, 100, INT32_MAX, 3, 2},   // a huge tolerance does not overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(SNextThrottleSleep(c.current, c.limit, c.tolerance, c.sleep), c.next)
            << c.current << " / " << c.limit;
}

// A reader that gets 4,095 bytes per read and sleeps what the throttle says
// settles near the limit itself, not near some other value.
TEST(DownloadSpeed, ThrottleHoldsTheLimit)
{
    for (double limit : {50000.0, 200000.0, 1000000.0}) {
        SDownloadSpeedMeter m;
        uint32_t now = 0x7FFFFF00u;
        m.Restart(now);
        uint32_t sleep = 0;
        uint64_t bytes = 0;
        uint32_t measuredFrom = 0;
        const int reads = 4000;
        for (int i = 0; i < reads; ++i) {
            if (i == reads / 2) {
                bytes = 0;
                measuredFrom = now;
            }
            now += 1;  // every read takes a millisecond
            m.Update(4095, 1, now);
            bytes += 4095;
            sleep = SNextThrottleSleep(m.CurrentSpeed(), limit, 5, sleep);
            now += sleep;
        }
        const double rate = bytes * 1000.0 / (now - measuredFrom);
        EXPECT_GT(rate, limit * 0.85) << limit;
        EXPECT_LT(rate, limit * 1.15) << limit;
    }
}

// ------------------------------------------------------------ against servers

std::string Pattern(size_t n, uint32_t seed = 1)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

uint32_t Crc(const std::string& data)
{
    uint32_t c = 0xFFFFFFFFu;
    SCrc32Update(data.data(), data.size(), &c);
    return ~c;
}

SDownLoadItem Item(const std::string& name, const std::string& url, const std::string& local,
                   int64_t size = 0, uint32_t crc = 0)
{
    SDownLoadItem it;
    std::snprintf(it.m_szName, sizeof it.m_szName, "%s", name.c_str());
    std::snprintf(it.m_szUrl, sizeof it.m_szUrl, "%s", url.c_str());
    std::snprintf(it.m_szLocalPath, sizeof it.m_szLocalPath, "%s", local.c_str());
    it.m_nSize = size;
    it.m_nCrc = crc;
    return it;
}

bool IsFinal(int32_t type)
{
    return type == kDownEventFileFailed || type == kDownEventCancelled || type == kDownEventJobDone ||
           type == kDownEventSessionFailed;
}

std::vector<SDownLoadEvent> WaitJobEnd(IDownLoad* d, int timeoutMs = 15000)
{
    std::vector<SDownLoadEvent> events;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        while (const SDownLoadEvent* e = d->PopEvent()) {
            events.push_back(*e);
            if (IsFinal(e->m_nType))
                return events;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "the job did not end in time";
    return events;
}

std::vector<int32_t> Types(const std::vector<SDownLoadEvent>& events, bool withProgress = false)
{
    std::vector<int32_t> t;
    for (const SDownLoadEvent& e : events) {
        const bool progress = e.m_nType == kDownEventFileProgress || e.m_nType == kDownEventJobProgress ||
                              e.m_nType == kDownEventSpeed;
        if (withProgress || !progress)
            t.push_back(e.m_nType);
    }
    return t;
}

// One line of nginx's "combined" access log that matters here.
struct Access {
    std::string request;   // "GET /f.bin HTTP/1.1"
    int status = 0;
    int64_t bytes = 0;     // body bytes sent
    std::string user;      // the remote user ("-" for none)
};

std::vector<Access> ReadAccessLog(const std::string& path)
{
    std::vector<Access> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        Access a;
        std::istringstream s(line);
        std::string addr, dash;
        s >> addr >> dash >> a.user;
        const size_t q1 = line.find('"');
        const size_t q2 = line.find('"', q1 + 1);
        if (q1 == std::string::npos || q2 == std::string::npos)
            continue;
        a.request = line.substr(q1 + 1, q2 - q1 - 1);
        std::istringstream rest(line.substr(q2 + 1));
        rest >> a.status >> a.bytes;
        out.push_back(a);
    }
    return out;
}

// The body sizes of the 206 answers in the access log. nginx writes a line
// once it has finished a request, which can be a moment after the client
// has all the bytes: wait (bounded) for `expected` of them.
std::vector<int64_t> PartialBodies(const std::string& path, size_t expected)
{
    std::vector<int64_t> sizes;
    zktest::WaitFor([&] {
        sizes.clear();
        for (const Access& a : ReadAccessLog(path))
            if (a.status == 206)
                sizes.push_back(a.bytes);
        return sizes.size() >= expected;
    });
    return sizes;
}

// A listening socket on 127.0.0.1 that records when each connection came
// and either closes it at once or holds it without answering.
class Listener {
public:
    explicit Listener(bool hold) : m_hold(hold)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(m_fd, 16) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Loop(); });
    }
    ~Listener()
    {
        m_stop = true;
        m_thread.join();
        for (int fd : m_held)
            ::close(fd);
        ::close(m_fd);
    }
    int port() const { return m_port; }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::vector<Clock::time_point> Accepted()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_times;
    }

private:
    void Loop()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            {
                std::lock_guard<std::mutex> g(m_mutex);
                m_times.push_back(Clock::now());
            }
            if (m_hold)
                m_held.push_back(c);
            else
                ::close(c);
        }
    }

    bool m_hold;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_times;
    std::vector<int> m_held;
};

// tools/http_fault_extra.py in one of its modes.
class WrongRangeServer {
public:
    explicit WrongRangeServer(const std::string& mode) : m_root(m_dir / "root")
    {
        std::filesystem::create_directories(m_root);
        m_ok = m_process.Start({zktest::PythonPath(), zktest::SourceDir() + "/tools/http_fault_extra.py",
                                "--port", "0", "--mode", mode, "--root", m_root},
                               true, &m_error) &&
               m_process.WaitAccepting(m_process.Port(), &m_error);
    }
    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }
    const std::string& root() const { return m_root; }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_process.Port()) + path;
    }

private:
    zktest::TempDir m_dir;
    std::string m_root;
    zktest::ServerProcess m_process;
    bool m_ok = false;
    std::string m_error;
};

class HttpDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_log = std::make_unique<SLog>((m_dir / "update.log").c_str());
        m_down->SetLog(m_log.get());
        m_down->SetTimeouts(2000, 2000);
        ASSERT_TRUE(m_down->EnsureThread());
        m_down->SetRetry(0, 20);
    }
    void TearDown() override { m_down->Shutdown(); }

    std::string Local(const std::string& rel) const { return m_dir / ("out/" + rel); }
    std::string LogText() const { return zktest::ReadFile(m_dir / "update.log"); }
    static std::string NginxLogConfig(const std::string& path)
    {
        return "access_log " + path + " combined;";
    }

    zktest::TempDir m_dir;
    std::unique_ptr<SLog> m_log;
    SSmtPtr<SHttpDownLoad> m_down{new SHttpDownLoad};
};

TEST_F(HttpDownloadTest, DownloadsFilesIntoNewFoldersWithEvents)
{
    zktest::NginxServer web;
    ASSERT_TRUE(web.ok()) << web.error();
    const std::string a = Pattern(70000, 1), b = Pattern(10, 2);
    zktest::WriteFile(web.root() + "/a.bin", a);
    zktest::WriteFile(web.root() + "/d/b.bin", b);
    zktest::WriteFile(web.root() + "/empty.bin", "");
    SDownLoadItem items[] = {
        Item("a", web.Url("/a.bin"), Local("x/y/a.bin"), 70000, Crc(a)),
        Item("b", web.Url("/d/b.bin"), Local("b.bin")),
        Item("empty", web.Url("/empty.bin"), Local("empty.bin")),
    };
    ASSERT_TRUE(m_down->StartAsync(items, 3));
    auto events = WaitJobEnd(m_down.Get());
    EXPECT_EQ(Types(events), (std::vector<int32_t>{0, 2, 4, 2, 4, 2, 4, 10}));
    EXPECT_EQ(events.front().m_nValueA, 3);
    EXPECT_STREQ(events[1].m_szName, "a");
    EXPECT_EQ(zktest::ReadFile(Local("x/y/a.bin")), a);
    EXPECT_EQ(zktest::ReadFile(Local("b.bin")), b);
    EXPECT_TRUE(std::filesystem::exists(Local("empty.bin")));
    EXPECT_EQ(std::filesystem::file_size(Local("empty.bin")), 0u);
    EXPECT_FALSE(std::filesystem::exists(Local("x/y/a.bin.tmp")));
    EXPECT_EQ(m_down->LastError(), 0);

    // Every progress event counts the bytes present and the file's size.
    for (const SDownLoadEvent& e : events)
        if (e.m_nType == kDownEventFileProgress) {
            EXPECT_LE(e.m_nValueA, e.m_nValueB);
            EXPECT_GT(e.m_nValueA, 0);
        }

    // The same job again: the file with a CRC-32 is in place (event 1), the
    // others are fetched anew.
    ASSERT_TRUE(m_down->StartAsync(items, 3));
    events = WaitJobEnd(m_down.Get());
    EXPECT_EQ(Types(events), (std::vector<int32_t>{0, 1, 2, 4, 2, 4, 10}));
}

TEST_F(HttpDownloadTest, PresentFileNeedsNoRequest)
{
    Listener closed(false);
    const std::string data = Pattern(1000);
    zktest::WriteFile(Local("p.bin"), data);
    SDownLoadItem item = Item("p", closed.Url("/p.bin"), Local("p.bin"), 1000, Crc(data));
    ASSERT_TRUE(m_down->StartAsync(&item, 1));
    EXPECT_EQ(Types(WaitJobEnd(m_down.Get())), (std::vector<int32_t>{0, 1, 10}));
    EXPECT_TRUE(closed.Accepted().empty());
    EXPECT_NE(LogText().find("Dwload file exist : [p]"), std::string::npos);
}

TEST_F(HttpDownloadTest, ResumesWithTheRunningCrc)
{
    zktest::TempDir logs;
    zktest::NginxServer web({false, NginxLogConfig(logs / "access.log")});
    ASSERT_TRUE(web.ok()) << web.error();
    const std::string data = Pattern(10000, 7);
    zktest::WriteFile(web.root() + "/f.bin", data);
    zktest::WriteFile(Local("f.bin.tmp"), data.substr(0, 3000));
    SDownLoadItem item = Item("f", web.Url("/f.bin"), Local("f.bin"), 10000, Crc(data));
    ASSERT_TRUE(m_down->RunSync(&item, 1));
    EXPECT_EQ(zktest::ReadFile(Local("f.bin")), data);
    EXPECT_EQ(PartialBodies(logs / "access.log", 1), (std::vector<int64_t>{7000}));

    // A partial file whose bytes are wrong is caught by the CRC-32 at the end
    // and is never renamed into place.
    std::string bad = data.substr(0, 3000);
    bad[100] ^= 1;
    std::filesystem::remove(Local("f.bin"));
    zktest::WriteFile(Local("f.bin.tmp"), bad);
    ASSERT_TRUE(m_down->StartAsync(&item, 1));
    auto events = WaitJobEnd(m_down.Get());
    EXPECT_EQ(Types(events).back(), kDownEventFileFailed);
    EXPECT_EQ(m_down->LastError(), kDownErrCrcMismatch);
    EXPECT_FALSE(std::filesystem::exists(Local("f.bin")));
    // The complete but wrong file is then discarded and fetched afresh.
    ASSERT_TRUE(m_down->RunSync(&item, 1));
    EXPECT_EQ(zktest::ReadFile(Local("f.bin")), data);
}

TEST_F(HttpDownloadTest, WithoutCrcAPartialFileIsDiscarded)
{
    zktest::NginxServer web;
    ASSERT_TRUE(web.ok()) << web.error();
    const std::string data = Pattern(5000, 3);
    zktest::WriteFile(web.root() + "/f.bin", data);
    zktest::WriteFile(Local("f.bin.tmp"), std::string(3000, 'x'));
    SDownLoadItem item = Item("f", web.Url("/f.bin"), Local("f.bin"));
    ASSERT_TRUE(m_down->RunSync(&item, 1));
    EXPECT_EQ(zktest::ReadFile(Local("f.bin")), data);
}

TEST_F(HttpDownloadTest, FilesAreFetchedInRanges)
{
    // With ranges of 4,096 bytes: a file of exactly one range is asked for
    // as 0-4095, one byte more needs a second, open-ended range. A file
    // below one range and started from nothing is asked for without Range.
    struct Case {
        size_t size;
        std::vector<int64_t> partials;
    } cases[] = {
        {4095, {}},
        {4096, {4096}},
        {4097, {4096, 1}},
        {10000, {4096, 4096, 1808}},
    };
    for (const Case& c : cases) {
        zktest::TempDir logs;
        zktest::NginxServer web({false, NginxLogConfig(logs / "access.log")});
        ASSERT_TRUE(web.ok()) << web.error();
        const std::string data = Pattern(c.size, static_cast<uint32_t>(c.size));
        zktest::WriteFile(web.root() + "/r.bin", data);
        m_down->SetRangeBytes(4096);
        SDownLoadItem item = Item("r", web.Url("/r.bin"), Local("r.bin"), 0, Crc(data));
        std::filesystem::remove(Local("r.bin"));
        ASSERT_TRUE(m_down->RunSync(&item, 1)) << c.size;
        EXPECT_EQ(zktest::ReadFile(Local("r.bin")), data) << c.size;
        EXPECT_EQ(PartialBodies(logs / "access.log", c.partials.size()), c.partials) << c.size;
    }
}

TEST_F(HttpDownloadTest, ResumeAcrossRanges)
{
    zktest::TempDir logs;
    zktest::NginxServer web({false, NginxLogConfig(logs / "access.log")});
    ASSERT_TRUE(web.ok()) << web.error();
    const std::string data = Pattern(9000, 9);
    zktest::WriteFile(web.root() + "/r.bin", data);
    zktest::WriteFile(Local("r.bin.tmp"), data.substr(0, 1000));
    m_down->SetRangeBytes(4096);
    SDownLoadItem item = Item("r", web.Url("/r.bin"), Local("r.bin"), 9000, Crc(data));
    ASSERT_TRUE(m_down->RunSync(&item, 1));
    EXPECT_EQ(zktest::ReadFile(Local("r.bin")), data);
    EXPECT_EQ(PartialBodies(logs / "access.log", 2), (std::vector<int64_t>{4096, 3904}));
}

TEST_F(HttpDownloadTest, RangeAnsweredWithTheWholeFileIsRefused)
{
    zktest::FaultHttpServer server(zktest::FaultHttpServer::Mode::Range200);
    ASSERT_TRUE(server.ok()) << server.error();
    const std::string data = Pattern(8000, 5);
    zktest::WriteFile(server.root() + "/f.bin", data);
    zktest::WriteFile(Local("f.bin.tmp"), data.substr(0, 2000));
    SDownLoadItem item = Item("f", server.Url("/f.bin"), Local("f.bin"), 8000, Crc(data));
    m_down->SetRetry(1, 10);
    ASSERT_TRUE(m_down->StartAsync(&item, 1));
    auto events = WaitJobEnd(m_down.Get());
    EXPECT_EQ(Types(events), (std::vector<int32_t>{0, 2, 2, 5}));
    EXPECT_EQ(m_down->LastError(), kDownErrStatus);
    EXPECT_EQ(zktest::ReadFile(Local("f.bin.tmp")), data.substr(0, 2000));
    EXPECT_FALSE(std::filesystem::exists(Local("f.bin")));
    EXPECT_NE(LogText().find("RetCode : 200"), std::string::npos);
}

TEST_F(HttpDownloadTest, RangeMustMatchTheContentRange)
{
    for (const char* mode : {"shifted", "wrongtotal", "norange"}) {
        WrongRangeServer server(mode);
        ASSERT_TRUE(server.ok()) << server.error();
        const std::string data = Pattern(6000, 11);
        zktest::WriteFile(server.root() + "/f.bin", data);
        zktest::WriteFile(Local("f.bin.tmp"), data.substr(0, 1500));
        SDownLoadItem item = Item("f", server.Url("/f.bin"), Local("f.bin"), 6000, Crc(data));
        EXPECT_FALSE(m_down->RunSync(&item, 1)) << mode;
        EXPECT_EQ(m_down->LastError(), kDownErrStatus) << mode;
        EXPECT_EQ(zktest::ReadFile(Local("f.bin.tmp")), data.substr(0, 1500)) << mode;
        EXPECT_NE(LogText().find("RetCode : 206"), std::string::npos) << mode;
    }
}

TEST_F(HttpDownloadTest, SizeMismatchFailsEveryAttempt)
{
    zktest::TempDir logs;
    zktest::NginxServer web({false, NginxLogConfig(logs / "access.log")});
    ASSERT_TRUE(web.ok()) << web.error();
    zktest::WriteFile(web.root() + "/f.bin", Pattern(100));
    SDownLoadItem item = Item("f", web.Url("/f.bin"), Local("f.bin"), 101);
    m_down->SetRetry(2, 10);
    ASSERT_TRUE(m_down->StartAsync(&item, 1));
    EXPECT_EQ(Types(WaitJobEnd(m_down.Get())), (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(m_down->LastError(), kDownErrSizeMismatch);
    EXPECT_FALSE(std::filesystem::exists(Local("f.bin.tmp")));
    zktest::WaitFor([&] { return ReadAccessLog(logs / "access.log").size() >= 3; });
    EXPECT_EQ(ReadAccessLog(logs / "access.log").size(), 3u);
}

TEST_F(HttpDownloadTest, RetriesComeAfterTheInterval)
{
    Listener server(false);
    SDownLoadItem item = Item("f", server.Url("/f.bin"), Local("f.bin"));
    m_down->SetRetry(2, 500);
    ASSERT_TRUE(m_down->StartAsync(&item, 1));
    EXPECT_EQ(Types(WaitJobEnd(m_down.Get())), (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(m_down->LastError(), kDownErrSendRequest);
    const auto times = server.Accepted();
    ASSERT_EQ(times.size(), 3u);
    for (size_t i = 1; i < times.size(); ++i) {
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(times[i] - times[i - 1]).count();
        // The worker's millisecond timer and this clock round apart.
        EXPECT_GE(gap, 497);
        EXPECT_LT(gap, 800);
    }

    // A negative count gives a single attempt.
    Listener once(false);
    SDownLoadItem item2 = Item("g", once.Url("/g.bin"), Local("g.bin"));
    m_down->SetRetry(-3, 500);
    const auto start = Clock::now();
    EXPECT_FALSE(m_down->RunSync(&item2, 1));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_EQ(once.Accepted().size(), 1u);
}

TEST_F(HttpDownloadTest, PauseEndsTheJobWithItsEvent)
{
    Listener silent(true);
    SDownLoadItem item = Item("slow", silent.Url("/f.bin"), Local("f.bin"));
    m_down->SetRetry(2, 30);
    ASSERT_TRUE(m_down->StartAsync(&item, 1));
    ASSERT_TRUE(zktest::WaitFor([&] { return !silent.Accepted().empty(); }));
    ASSERT_EQ(silent.Accepted().size(), 1u);
    const auto paused = Clock::now();
    m_down->Pause();
    auto events = WaitJobEnd(m_down.Get());
    EXPECT_LT(Clock::now() - paused, std::chrono::milliseconds(1000));
    EXPECT_EQ(Types(events), (std::vector<int32_t>{0, 6}));
    EXPECT_STREQ(events.back().m_szName, "slow");
    EXPECT_NE(LogText().find("Dwload File Canceled! File : slow"), std::string::npos);
    // The later attempts saw the pause at once: no new connection.
    EXPECT_EQ(silent.Accepted().size(), 1u);

    // A new job clears the pause.
    zktest::NginxServer web;
    ASSERT_TRUE(web.ok()) << web.error();
    zktest::WriteFile(web.root() + "/ok.bin", "ok");
    SDownLoadItem good = Item("ok", web.Url("/ok.bin"), Local("ok.bin"));
    ASSERT_TRUE(m_down->StartAsync(&good, 1));
    EXPECT_EQ(Types(WaitJobEnd(m_down.Get())).back(), kDownEventJobDone);
}

TEST_F(HttpDownloadTest, StopEndsARunningJobQuietly)
{
    Listener silent(true);
    SDownLoadItem item = Item("slow", silent.Url("/f.bin"), Local("f.bin"));
    ASSERT_TRUE(m_down->StartAsync(&item, 1));
    ASSERT_TRUE(zktest::WaitFor([&] { return !silent.Accepted().empty(); }));
    const auto start = Clock::now();
    m_down->Stop();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(m_down->PopEvent(), nullptr);  // no worker, no events
    EXPECT_EQ(m_down->AvgSpeed(), 0.0);
    // A new worker starts with the defaults.
    ASSERT_TRUE(m_down->EnsureThread());
    EXPECT_EQ(m_down->PopEvent(), nullptr);
}

TEST_F(HttpDownloadTest, TimeOutWhenTheServerSaysNothing)
{
    Listener silent(true);
    m_down->SetTimeouts(300, 300);
    SDownLoadItem item = Item("slow", silent.Url("/f.bin"), Local("f.bin"));
    const auto start = Clock::now();
    EXPECT_FALSE(m_down->RunSync(&item, 1));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(m_down->LastError(), kDownErrSendRequest);
}

TEST_F(HttpDownloadTest, EmptyJobs)
{
    EXPECT_TRUE(m_down->StartAsync(nullptr, 3));
    SDownLoadItem item;
    EXPECT_TRUE(m_down->StartAsync(&item, 0));
    EXPECT_EQ(m_down->PopEvent(), nullptr);
    EXPECT_TRUE(m_down->RunSync(&item, 0));
    EXPECT_TRUE(m_down->RunSync(nullptr, 0));
    EXPECT_EQ(m_down->PopEvent(), nullptr);  // a synchronous job writes no events
    // The empty jobs wrote nothing later either: the events of the next job
    // (a file already present) are the first to come.
    const std::string local = Local("present.bin");
    zktest::WriteFile(local, "x");
    SDownLoadItem present = Item("present", "http://127.0.0.1:1/none", local, 1, Crc("x"));
    ASSERT_TRUE(m_down->StartAsync(&present, 1));
    const auto events = WaitJobEnd(m_down.Get());
    EXPECT_EQ(Types(events), (std::vector<int32_t>{kDownEventJobStart, kDownEventFileExists, kDownEventJobDone}));
}

TEST_F(HttpDownloadTest, SettingsNeedAWorker)
{
    SSmtPtr<SHttpDownLoad> fresh(new SHttpDownLoad);
    fresh->SetRetry(5, 1);   // ignored: no worker yet
    fresh->Pause();
    EXPECT_EQ(fresh->LastError(), 0);
    EXPECT_EQ(fresh->PopEvent(), nullptr);
    fresh->SetLog(m_log.get());
    Listener closed(false);
    SDownLoadItem item = Item("f", closed.Url("/f"), Local("f"));
    const auto start = Clock::now();
    EXPECT_FALSE(fresh->RunSync(&item, 1));  // defaults: 2 retries, 500 ms
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(closed.Accepted().size(), 3u);
    fresh->Stop();
    EXPECT_EQ(fresh->LastError(), kDownErrSendRequest);  // kept by Stop
}

// Only progress events may be lost to a full ring: with more final events
// than the ring holds, the worker waits for the owner to read.
TEST_F(HttpDownloadTest, FileEventsSurviveAFullRing)
{
    const uint32_t count = 2400;  // more records than the 512 KiB ring holds
    std::vector<SDownLoadItem> items;
    const std::string data = "x";
    for (uint32_t i = 0; i < count; ++i) {
        const std::string local = Local("many/" + std::to_string(i));
        zktest::WriteFile(local, data);
        items.push_back(Item(std::to_string(i), "http://127.0.0.1:1/none", local, 1, Crc(data)));
    }
    ASSERT_TRUE(m_down->StartAsync(items.data(), count));
    // The worker fills the ring and waits for room before anything is read.
    ASSERT_TRUE(zktest::WaitFor([&] { return m_down->EventRingFull(); }));
    auto events = WaitJobEnd(m_down.Get(), 20000);
    ASSERT_EQ(events.size(), count + 2);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(events[i + 1].m_nType, kDownEventFileExists);
        EXPECT_EQ(std::string(events[i + 1].m_szName), std::to_string(i));
    }
    EXPECT_EQ(events.back().m_nType, kDownEventJobDone);
}

TEST_F(HttpDownloadTest, SpeedLimitHoldsTheRate)
{
    zktest::NginxServer web;
    ASSERT_TRUE(web.ok()) << web.error();
    const size_t size = 300000;
    const double limit = 250000;
    const std::string data = Pattern(size, 4);
    zktest::WriteFile(web.root() + "/big.bin", data);
    SDownLoadItem item = Item("big", web.Url("/big.bin"), Local("big.bin"), size);
    m_down->SetLimits(static_cast<int64_t>(limit), -5);
    const auto start = Clock::now();
    ASSERT_TRUE(m_down->StartAsync(&item, 1));
    auto events = WaitJobEnd(m_down.Get());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(Types(events).back(), kDownEventJobDone);
    EXPECT_EQ(zktest::ReadFile(Local("big.bin")), data);
    RecordProperty("seconds_at_limit", std::to_string(seconds));
    // The lower bound is the limit at work: the transfer library lets the
    // first socket buffers through unthrottled, so a run may be quicker than
    // size / limit, yet an unlimited one takes a few milliseconds. The upper
    // one only says the limit is not far stricter than asked, with room for
    // a loaded machine.
    EXPECT_GT(seconds, size / limit * 0.5);
    EXPECT_LT(seconds, size / limit * 4.0);
    // Speed events carry doubles: bytes per second and seconds left.
    bool sawSpeed = false;
    for (const SDownLoadEvent& e : events) {
        if (e.m_nType == kDownEventSpeed) {
            sawSpeed = true;
            EXPECT_GT(e.DoubleA(), 0);
            EXPECT_GE(e.DoubleB(), 0);
        }
        if (e.m_nType == kDownEventJobProgress) {
            EXPECT_EQ(e.m_nValueB, static_cast<int64_t>(size));
        }
    }
    EXPECT_TRUE(sawSpeed);

    // Limit -1 lifts it.
    m_down->SetLimits(-1, 5);
    std::filesystem::remove(Local("big.bin"));
    const auto again = Clock::now();
    ASSERT_TRUE(m_down->RunSync(&item, 1));
    // Faster than the limited run could ever be.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - again).count(), size / limit * 0.7);
}

TEST_F(HttpDownloadTest, AddressesWithBlanksAndCredentials)
{
    zktest::TempDir logs;
    zktest::NginxServer web({false, NginxLogConfig(logs / "access.log")});
    ASSERT_TRUE(web.ok()) << web.error();
    zktest::WriteFile(web.root() + "/dir x/a b.bin", "blank");
    zktest::WriteFile(web.root() + "/c.bin", "cred");
    std::string built = "http://127.0.0.1:" + std::to_string(web.port());
    ASSERT_TRUE(SAppendUrlPath(&built, "dir x/a b.bin"));
    SDownLoadItem items[] = {
        Item("raw", web.Url("/dir x/a b.bin"), Local("1.bin")),
        Item("built", built, Local("2.bin")),
        Item("cred", "http://agent:Top$ecret@127.0.0.1:" + std::to_string(web.port()) + "/c.bin",
             Local("3.bin")),
    };
    ASSERT_TRUE(m_down->RunSync(items, 3));
    EXPECT_EQ(zktest::ReadFile(Local("1.bin")), "blank");
    EXPECT_EQ(zktest::ReadFile(Local("2.bin")), "blank");
    EXPECT_EQ(zktest::ReadFile(Local("3.bin")), "cred");
    // The user part of the address is not sent.
    for (const Access& a : ReadAccessLog(logs / "access.log"))
        EXPECT_EQ(a.user, "-") << a.request;
}

TEST_F(HttpDownloadTest, PasswordsNeverReachTheLog)
{
    Listener closed(false);
    SDownLoadItem items[] = {
        Item("p1", "http://agent:Top$ecret@127.0.0.1:" + std::to_string(closed.port()) + "/f.bin",
             Local("f.bin")),
        Item("p2", "ftp://agent:Top$ecret@127.0.0.1/f.bin", Local("g.bin")),
        Item("p3", "agent:Top$ecret@127.0.0.1/f.bin", Local("g.bin")),
    };
    for (const SDownLoadItem& item : items)
        EXPECT_FALSE(m_down->RunSync(&item, 1));
    const std::string log = LogText();
    EXPECT_EQ(log.find("Top$ecret"), std::string::npos) << log;
    EXPECT_NE(log.find("agent:***@"), std::string::npos) << log;
    EXPECT_NE(log.find("InternetCrackUrl Fail"), std::string::npos) << log;
}

TEST_F(HttpDownloadTest, MissingFileFails)
{
    zktest::NginxServer web;
    ASSERT_TRUE(web.ok()) << web.error();
    SDownLoadItem item = Item("gone", web.Url("/gone.bin"), Local("gone.bin"));
    EXPECT_FALSE(m_down->RunSync(&item, 1));
    EXPECT_EQ(m_down->LastError(), kDownErrStatus);
    EXPECT_FALSE(std::filesystem::exists(Local("gone.bin")));
    EXPECT_NE(LogText().find("RetCode : 404"), std::string::npos);
}

TEST_F(HttpDownloadTest, ShortBodyIsNotComplete)
{
    zktest::FaultHttpServer server(zktest::FaultHttpServer::Mode::ShortBody);
    ASSERT_TRUE(server.ok()) << server.error();
    const std::string data = Pattern(6000, 2);
    zktest::WriteFile(server.root() + "/f.bin", data);
    SDownLoadItem item = Item("f", server.Url("/f.bin"), Local("f.bin"), 0, Crc(data));
    EXPECT_FALSE(m_down->RunSync(&item, 1));
    EXPECT_EQ(m_down->LastError(), kDownErrIncomplete);
    EXPECT_FALSE(std::filesystem::exists(Local("f.bin")));
    // What did arrive stays for the next attempt.
    EXPECT_EQ(zktest::ReadFile(Local("f.bin.tmp")), data.substr(0, 3000));
}

} // namespace
