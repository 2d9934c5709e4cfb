/*
 * Exercises the dump uploaders end to end against local servers. It first checks that the test
 * servers' own fault modes behave as later tests assume, then tests scheme detection, address
 * parsing and path percent-encoding as plain functions. It then drives SHTTPUpload and SFTPUpload
 * against real listeners and finishes with the SFileTransmit dispatcher. Upload tests write a
 * local file, call Send, and compare what the server recorded, either its Puts() entries or the
 * file under its root, byte for byte. A server listens only while its object is in scope, which
 * the "nobody listens" cases use.
 */
#include "base/upload.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/servers.h"
#include "tests/support/test_support.h"

namespace {

// ---------------------------------------------------------------------------
// The local test servers themselves: each fault mode does what later tests of
// downloads rely on.

struct Fetched {
    // Stays CURLE_OK only when libcurl saw the whole exchange complete, so a truncated or dropped
    // response shows up here even if a status line arrived.
    CURLcode code = CURLE_OK;
    // Stays 0 when no response line arrived, as in the Drop mode.
    long status = 0;
    std::string body;
};

// libcurl write callback: appends each chunk to the std::string given through CURLOPT_WRITEDATA
// and reports every byte as taken, since returning fewer makes libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t n, void* user)
{
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

// Performs one blocking GET and returns code, status and body together; a range such as "100-199"
// is inclusive on both ends.
Fetched Get(const std::string& url, const char* range = nullptr)
{
    Fetched f;
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // An empty proxy string stops libcurl from using proxy settings from the environment, so
    // requests reach the local server directly.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &f.body);
    if (range)
        curl_easy_setopt(c, CURLOPT_RANGE, range);
    f.code = curl_easy_perform(c);
    // The status is read even when perform failed, so a short body still reports the 200 that was
    // received.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &f.status);
    curl_easy_cleanup(c);
    return f;
}

// Byte i is (i*131 + i/256) & 0xFF. For example, byte 1 is 131, byte 256 is 1 and byte 257 is 132,
// so each 256-byte stretch is shifted by its index and a repeated or swapped block changes the
// content.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
    return s;
}

TEST(TestServers, NginxServesFilesAndRanges)
{
    zktest::NginxServer web;
    ASSERT_TRUE(web.ok()) << web.error();
    const std::string data = Pattern(5000);
    zktest::WriteFile(web.root() + "/dir/a.bin", data);

    Fetched whole = Get(web.Url("/dir/a.bin"));
    EXPECT_EQ(whole.code, CURLE_OK);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, data);

    // An inclusive range, so the body must be the 100 bytes starting at offset 100.
    Fetched part = Get(web.Url("/dir/a.bin"), "100-199");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, data.substr(100, 100));

    EXPECT_EQ(Get(web.Url("/missing")).status, 404);
}

TEST(TestServers, FaultServerModes)
{
    const std::string data = Pattern(4000);
    // Each row names a fault mode, an optional range, whether libcurl should see a complete
    // transfer, and the status and exact bytes the client ends with. Range200 ignores the range,
    // ShortBody and WrongLength both leave only the first 2000 bytes, and Drop yields neither
    // status nor body.
    struct Case {
        zktest::FaultHttpServer::Mode mode;
        const char* range;
        bool transferOk;
        long status;
        std::string body;
    } cases[] = {
        {zktest::FaultHttpServer::Mode::Normal, "10-19", true, 206, data.substr(10, 10)},
        {zktest::FaultHttpServer::Mode::Normal, nullptr, true, 200, data},
        {zktest::FaultHttpServer::Mode::Range200, "10-19", true, 200, data},
        {zktest::FaultHttpServer::Mode::ShortBody, nullptr, false, 200, data.substr(0, 2000)},
        {zktest::FaultHttpServer::Mode::WrongLength, nullptr, true, 200, data.substr(0, 2000)},
        {zktest::FaultHttpServer::Mode::Drop, nullptr, false, 0, ""},
    };
    for (const Case& c : cases) {
        zktest::FaultHttpServer server(c.mode);
        ASSERT_TRUE(server.ok()) << server.error();
        zktest::WriteFile(server.root() + "/f.bin", data);
        Fetched f = Get(server.Url("/f.bin"), c.range);
        // Placed before the expectations so any failure below is tagged with the mode's number.
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(f.code == CURLE_OK, c.transferOk) << curl_easy_strerror(f.code);
        EXPECT_EQ(f.status, c.status);
        EXPECT_EQ(f.body, c.body);
    }
}

TEST(TestServers, FaultServerRefusesPathsOutsideItsRoot)
{
    zktest::FaultHttpServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    // The file really exists one level above the root, so the 404s below cannot come from a
    // missing file.
    zktest::WriteFile(server.root() + "/../secret.txt", "secret");
    EXPECT_EQ(Get(server.Url("/../secret.txt")).status, 404);
    // The percent-encoded dots must be refused just like the literal ".." form.
    EXPECT_EQ(Get(server.Url("/%2e%2e/secret.txt")).status, 404);
}

// ---------------------------------------------------------------------------
// Addresses

TEST(UploadAddress, Scheme)
{
    const struct {
        const char* address;
        int scheme;
    } cases[] = {
        {"http://h/a", kSchemeHttp}, {"HTTP://h/a", kSchemeHttp}, {"hTtP://h/a", kSchemeHttp},
        {"ftp://u:p@h.x/a", kSchemeFtp}, {"FTP://u:p@h.x/a", kSchemeFtp},
        {"https://h/a", kSchemeNone}, {"ftps://h/a", kSchemeNone}, {"http:/h/a", kSchemeNone},
        {" http://h/a", kSchemeNone}, {"", kSchemeNone}, {nullptr, kSchemeNone},
    };
    // Scheme matching ignores letter case, but refuses https, ftps, a single slash, a leading
    // blank, the empty string and null.
    for (const auto& c : cases)
        EXPECT_EQ(GetUploadScheme(c.address), c.scheme) << (c.address ? c.address : "null");
}

TEST(UploadAddress, Parse)
{
    // Probe the credential length limit: a 63-character user is accepted, while a 64-character
    // user or password is refused.
    const std::string user63(63, 'u'), user64(64, 'u');
    // One expected parse per row. Blanks anywhere are dropped, an empty or zero port falls back to
    // 80 or 21, and for FTP the port follows the path. The 259-character HTTP address is refused
    // as too long, yet the 309-character one passes because its 100 trailing blanks do not count.
    const struct {
        std::string address;
        int scheme;
        bool ok;
        std::string host;
        int port;
        std::string path;
        std::string user;
        std::string password;
    } cases[] = {
        {"HTTP://host.example:8080/dumps/a.dmp", kSchemeHttp, true, "host.example", 8080, "/dumps/a.dmp", "", ""},
        {"http://host/a", kSchemeHttp, true, "host", 80, "/a", "", ""},
        {"http:// host /du mps/a.dmp ", kSchemeHttp, true, "host", 80, "/dumps/a.dmp", "", ""},
        {"http://host::8080/x", kSchemeHttp, true, "host", 8080, "/x", "", ""},
        {"http://host:/x", kSchemeHttp, true, "host", 80, "/x", "", ""},
        {"http://host:0/x", kSchemeHttp, true, "host", 80, "/x", "", ""},
        {"http://host", kSchemeHttp, true, "host", 80, "", "", ""},   // no path: Send refuses it
        {"http://host:65536/x", kSchemeHttp, false, "", 0, "", "", ""},
        {"http://host:8o/x", kSchemeHttp, false, "", 0, "", "", ""},
        {"http://host:-1/x", kSchemeHttp, false, "", 0, "", "", ""},
        {"http:///x", kSchemeHttp, false, "", 0, "", "", ""},
        // Hosts that libcurl could read as something else are refused.
        {"http://user@host/x", kSchemeHttp, false, "", 0, "", "", ""},
        {"http://evil.example#@host/x", kSchemeHttp, false, "", 0, "", "", ""},
        {"http://ho%73t/x", kSchemeHttp, false, "", 0, "", "", ""},
        {"http://[::1]/x", kSchemeHttp, false, "", 0, "", "", ""},
        {"ftp://me:pw@host.example/dumps/a.dmp", kSchemeFtp, true, "host.example", 21, "/dumps/a.dmp", "me", "pw"},
        {"ftp://me:pw@host.example/dumps/a.dmp:2121", kSchemeFtp, true, "host.example", 2121, "/dumps/a.dmp", "me", "pw"},
        {"FTP:// me : pw @ host.example /a.dmp : 2121", kSchemeFtp, true, "host.example", 2121, "/a.dmp", "me", "pw"},
        {"ftp://me:pw@host.example/a.dmp:0", kSchemeFtp, true, "host.example", 21, "/a.dmp", "me", "pw"},
        {"ftp://me:pw@localhost/a.dmp", kSchemeFtp, false, "", 0, "", "", ""},
        {"ftp://me:pw@host.example:2121/a.dmp", kSchemeFtp, false, "", 0, "", "", ""},
        {"ftp://me:pw@host.example/a.dmp:70000", kSchemeFtp, false, "", 0, "", "", ""},
        {"ftp://me@host.example/a.dmp", kSchemeFtp, false, "", 0, "", "", ""},
        {"ftp://me:pw@host.example", kSchemeFtp, false, "", 0, "", "", ""},
        {"ftp://" + user63 + ":pw@h.x/a", kSchemeFtp, true, "h.x", 21, "/a", user63, "pw"},
        {"ftp://" + user64 + ":pw@h.x/a", kSchemeFtp, false, "", 0, "", "", ""},
        {"ftp://me:" + user64 + "@h.x/a", kSchemeFtp, false, "", 0, "", "", ""},
        {"http://h/" + std::string(250, 'a'), kSchemeHttp, false, "", 0, "", "", ""},   // longer than 255
        {"http://h/" + std::string(200, 'a') + std::string(100, ' '), kSchemeHttp, true, "h", 80,
         "/" + std::string(200, 'a'), "", ""},
        {"ftp://me:pw@host.example/a.dmp", kSchemeHttp, false, "", 0, "", "", ""},
        {"http://host/a", kSchemeFtp, false, "", 0, "", "", ""},
    };
    for (const auto& c : cases) {
        UploadJob job;
        bool ok = ParseUploadAddress(c.address.c_str(), c.scheme, job);
        EXPECT_EQ(ok, c.ok) << c.address;
        // Fields are compared only when both sides agree the parse succeeded; a refused address
        // says nothing about the job's contents.
        if (!ok || !c.ok)
            continue;
        EXPECT_EQ(job.host, c.host) << c.address;
        EXPECT_EQ(job.port, c.port) << c.address;
        EXPECT_EQ(job.remotePath, c.path) << c.address;
        EXPECT_EQ(job.user, c.user) << c.address;
        EXPECT_EQ(job.password, c.password) << c.address;
        // Every successful parse leaves deleteAfter at 0.
        EXPECT_EQ(job.deleteAfter, 0);
    }
}

TEST(UploadAddress, PathEncoding)
{
    // For HTTP, '?', '&', ';' and '=' pass through, and a valid escape such as %41 is kept. A
    // stray '%', '#', backslash, control byte or byte at or above 0x80 becomes an uppercase %XX,
    // so CR LF cannot end the request line. For FTP, ';', '=', '?', '#' and blanks are encoded as
    // well.
    const struct {
        const char* path;
        int scheme;
        const char* encoded;
    } cases[] = {
        {"/dumps/VMCVL_a-b_00FF.dmp", kSchemeHttp, "/dumps/VMCVL_a-b_00FF.dmp"},
        {"/d/a#b.dmp", kSchemeHttp, "/d/a%23b.dmp"},
        {"/d/100%.dmp", kSchemeHttp, "/d/100%25.dmp"},
        {"/d/%41%zz", kSchemeHttp, "/d/%41%25zz"},
        {"/d/\xc3\xbc\\x\t", kSchemeHttp, "/d/%C3%BC%5Cx%09"},
        {"/d/a\r\nHost:x", kSchemeHttp, "/d/a%0D%0AHost:x"},
        {"/up?name=a&b=c;d", kSchemeHttp, "/up?name=a&b=c;d"},
        {"/d/a;type=a?#", kSchemeFtp, "/d/a%3Btype%3Da%3F%23"},
        {"/d/a b%20c", kSchemeFtp, "/d/a%20b%20c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeUploadPath(c.path, c.scheme), c.encoded) << c.path;
}

// ---------------------------------------------------------------------------
// HTTP

std::string PortText(int port) { return std::to_string(port); }

TEST(HttpUpload, BodyArrivesWholeForEverySize)
{
    zktest::FaultHttpServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    zktest::TempDir local;
    // Around the 3,072-byte pieces: empty, short, exact, one over, several
    // with a short last piece, and a larger file.
    const size_t sizes[] = {0, 1, 3071, 3072, 3073, 3 * 3072 + 1000, 300000};
    // Each size goes to its own remote name, so Puts() entries can be matched back to sizes by
    // position.
    for (size_t size : sizes) {
        const std::string data = Pattern(size);
        const std::string file = local / ("f" + std::to_string(size));
        zktest::WriteFile(file, data);
        SHTTPUpload upload;
        EXPECT_TRUE(upload.Send(server.Url("/dumps/f" + std::to_string(size)).c_str(), file.c_str())) << size;
    }
    auto puts = server.Puts();
    ASSERT_EQ(puts.size(), std::size(sizes));
    for (size_t i = 0; i < puts.size(); ++i) {
        EXPECT_EQ(puts[i].path, "/dumps/f" + std::to_string(sizes[i]));
        EXPECT_EQ(puts[i].body.size(), sizes[i]);
        // Compared with == inside EXPECT_TRUE so a mismatch prints one short line instead of both
        // bodies of up to 300000 bytes.
        EXPECT_TRUE(puts[i].body == Pattern(sizes[i])) << "body of size " << sizes[i] << " differs";
        // The trailing newline pins the whole value: for size 3, "Content-Length: 3\n" cannot
        // match inside a "Content-Length: 3071" line.
        EXPECT_NE(puts[i].headers.find("Content-Length: " + std::to_string(sizes[i]) + "\n"), std::string::npos)
            << puts[i].headers;
        EXPECT_NE(puts[i].headers.find("User-Agent: FileSession\n"), std::string::npos);
    }
}

TEST(HttpUpload, NginxStoresTheFile)
{
    zktest::NginxServer::Options options;
    // nginx answers PUT only when this option is set; the 405 case further down uses the default.
    options.allowPut = true;
    zktest::NginxServer web(options);
    ASSERT_TRUE(web.ok()) << web.error();
    zktest::TempDir local;
    // 6161 bytes: two whole 3,072-byte pieces and a 17-byte last one.
    const std::string data = Pattern(2 * 3072 + 17);
    zktest::WriteFile(local / "VMC_x.log", data);
    SHTTPUpload upload;
    EXPECT_TRUE(upload.Send(web.Url("/VMC_x.log").c_str(), (local / "VMC_x.log").c_str()));
    EXPECT_EQ(zktest::ReadFile(web.root() + "/VMC_x.log"), data);

    // PUT into a folder that nginx refuses (409): a failure.
    EXPECT_FALSE(upload.Send(web.Url("/missing/").c_str(), (local / "VMC_x.log").c_str()));
}

TEST(HttpUpload, CapitalSchemePortPathAndBlanks)
{
    zktest::FaultHttpServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    zktest::TempDir local;
    zktest::WriteFile(local / "a.dmp", "dump");
    const std::string port = PortText(server.port());
    // A capital scheme, blanks around the host and inside the path, and a doubled colon must all
    // arrive as "/dumps/a.dmp".
    const std::string addresses[] = {
        "HTTP://127.0.0.1:" + port + "/dumps/a.dmp",
        "http:// 127.0.0.1 :" + port + "/dumps/ a.dmp",
        "http://127.0.0.1::" + port + "/dumps/a.dmp",
    };
    for (const std::string& a : addresses)
        EXPECT_TRUE(SHTTPUpload().Send(a.c_str(), (local / "a.dmp").c_str())) << a;
    auto puts = server.Puts();
    ASSERT_EQ(puts.size(), std::size(addresses));
    for (const auto& put : puts) {
        EXPECT_EQ(put.path, "/dumps/a.dmp");
        EXPECT_EQ(put.body, "dump");
    }
}

TEST(HttpUpload, PathGoesOutPercentEncoded)
{
    zktest::FaultHttpServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    zktest::TempDir local;
    zktest::WriteFile(local / "a", "x");
    const std::string base = "http://127.0.0.1:" + PortText(server.port());
    EXPECT_TRUE(SHTTPUpload().Send((base + "/d/a#b%.dmp").c_str(), (local / "a").c_str()));
    EXPECT_TRUE(SHTTPUpload().Send((base + "/d/\xe4\xb8\xad\r\nX:y").c_str(), (local / "a").c_str()));
    auto puts = server.Puts();
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_EQ(puts[0].path, "/d/a%23b%25.dmp");
    EXPECT_EQ(puts[1].path, "/d/%E4%B8%AD%0D%0AX:y");
    // The CR LF went out encoded, so the server never parsed an "X: y" header line.
    EXPECT_EQ(puts[1].headers.find("X: y"), std::string::npos);
}

TEST(HttpUpload, FailuresAreReported)
{
    zktest::TempDir local;
    const std::string file = local / "f.bin";
    zktest::WriteFile(file, Pattern(5000));

    {   // An error status after the whole body went through.
        zktest::FaultHttpServer server(zktest::FaultHttpServer::Mode::Put500);
        ASSERT_TRUE(server.ok()) << server.error();
        EXPECT_FALSE(SHTTPUpload().Send(server.Url("/f.bin").c_str(), file.c_str()));
        // The whole 5000-byte body arrived, yet Send returned false, so the result follows the
        // response status and not the bytes written.
        ASSERT_EQ(server.Puts().size(), 1u);
        EXPECT_EQ(server.Puts()[0].body, Pattern(5000));
    }
    {   // The connection is closed without an answer.
        zktest::FaultHttpServer server(zktest::FaultHttpServer::Mode::Drop);
        ASSERT_TRUE(server.ok()) << server.error();
        EXPECT_FALSE(SHTTPUpload().Send(server.Url("/f.bin").c_str(), file.c_str()));
    }
    {   // Nobody listens any more.
        int port;
        {
            zktest::FaultHttpServer server;
            ASSERT_TRUE(server.ok()) << server.error();
            // Only the port is kept; the server closes at the end of this block, so the send below
            // meets a closed port.
            port = server.port();
        }
        EXPECT_FALSE(SHTTPUpload().Send(("http://127.0.0.1:" + PortText(port) + "/f.bin").c_str(), file.c_str()));
    }
    {   // nginx without PUT answers 405.
        zktest::NginxServer web;
        ASSERT_TRUE(web.ok()) << web.error();
        EXPECT_FALSE(SHTTPUpload().Send(web.Url("/f.bin").c_str(), file.c_str()));
    }
}

TEST(HttpUpload, BadArgumentsSendNothing)
{
    zktest::FaultHttpServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    zktest::TempDir local;
    const std::string file = local / "f.bin";
    zktest::WriteFile(file, "data");
    const std::string base = "http://127.0.0.1:" + PortText(server.port());
    // The temp-dir path plus 250 characters exceeds 255. longCut is its first 255 characters,
    // written as a different file, so truncating the name would silently upload the wrong file.
    const std::string longName = local / std::string(250, 'n');
    zktest::WriteFile(longName, "long");
    const std::string longCut = longName.substr(0, 255);
    zktest::WriteFile(longCut, "other file");

    // Refused by scheme, although a server is listening on that port.
    const std::string https = "https://127.0.0.1:" + PortText(server.port()) + "/f";
    const std::string remote = base + "/f";
    const std::string missing = local / "missing";
    const struct {
        const char* remote;
        const char* local;
    } cases[] = {
        {nullptr, file.c_str()},
        {remote.c_str(), nullptr},
        {base.c_str(), file.c_str()},            // no remote path
        {https.c_str(), file.c_str()},
        {remote.c_str(), ""},
        {remote.c_str(), missing.c_str()},
        {remote.c_str(), local.path().c_str()},  // a folder
        {remote.c_str(), longName.c_str()},      // never cut to another name
    };
    for (const auto& c : cases)
        EXPECT_FALSE(SHTTPUpload().Send(c.remote, c.local)) << (c.remote ? c.remote : "null") << " "
                                                             << (c.local ? c.local : "null");
    // None of the bad calls reached the server.
    EXPECT_TRUE(server.Puts().empty());
}

// ---------------------------------------------------------------------------
// FTP

// The address form of the uploader: the port follows the path.
std::string FtpAddress(const zktest::FtpServer& ftp, const std::string& path, const std::string& password)
{
    return "ftp://" + ftp.user() + ":" + password + "@127.0.0.1" + path + ":" + PortText(ftp.port());
}

TEST(FtpUpload, StoresOnceAndNeverOverwrites)
{
    zktest::FtpServer ftp;
    ASSERT_TRUE(ftp.ok()) << ftp.error();
    zktest::TempDir local;
    // Line ends and high bytes show a transfer that was not binary.
    const std::string first = Pattern(3 * 3072 + 5) + "\r\n\n\r";
    zktest::WriteFile(local / "first", first);
    zktest::WriteFile(local / "second", "second version");
    std::filesystem::create_directories(ftp.root() + "/dumps");

    const std::string address = FtpAddress(ftp, "/dumps/VMCVL_x_00AB.dmp", ftp.password());
    SFTPUpload upload;
    EXPECT_TRUE(upload.Send(address.c_str(), (local / "first").c_str()));
    EXPECT_TRUE(zktest::ReadFile(ftp.root() + "/dumps/VMCVL_x_00AB.dmp") == first);

    // A second upload to an existing name fails, and the check after it shows the first content
    // survives untouched.
    EXPECT_FALSE(upload.Send(address.c_str(), (local / "second").c_str()));
    EXPECT_TRUE(zktest::ReadFile(ftp.root() + "/dumps/VMCVL_x_00AB.dmp") == first);

    // An empty file is a file too.
    zktest::WriteFile(local / "empty", "");
    // A zero-byte upload must still create the remote file.
    EXPECT_TRUE(upload.Send(FtpAddress(ftp, "/empty.log", ftp.password()).c_str(), (local / "empty").c_str()));
    EXPECT_TRUE(std::filesystem::exists(ftp.root() + "/empty.log"));
}

TEST(FtpUpload, NamesAreTakenLiterally)
{
    zktest::FtpServer ftp;
    ASSERT_TRUE(ftp.ok()) << ftp.error();
    zktest::TempDir local;
    const std::string data = "a\r\nb\n";
    zktest::WriteFile(local / "f", data);
    // ";type=a" would switch a URL-driven client to text mode, '#' and '?'
    // would cut the name.
    const char* names[] = {"/x;type=a", "/c#d.bin", "/e?f.bin", "/g%h.bin"};
    for (const char* name : names) {
        EXPECT_TRUE(SFTPUpload().Send(FtpAddress(ftp, name, ftp.password()).c_str(), (local / "f").c_str()))
            << name;
        // The file is looked up under the exact name given, so no character was taken as a type
        // switch, a fragment or a query, and '%' was not decoded.
        EXPECT_TRUE(zktest::ReadFile(ftp.root() + name) == data) << name;
    }
}

// Runs `fn` with standard error sent into a file and returns what was written.
std::string CaptureStderr(const std::function<void()>& fn)
{
    zktest::TempDir dir;
    const std::string path = dir / "stderr";
    // Flushed first so text already buffered goes to the real stderr and not into the capture.
    fflush(stderr);
    // A duplicate of descriptor 2 is kept so the real stderr can be restored afterwards.
    int saved = ::dup(2);
    // dup2 then points descriptor 2 at this file, and the extra descriptor is closed because 2 now
    // holds the file open.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
    fn();
    // Flushed again before restoring so everything fn wrote lands in the file.
    fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return zktest::ReadFile(path);
}

TEST(FtpUpload, FailuresAndNoSecretInOutput)
{
    // Distinct credentials are set so their text can be searched for in the captured output.
    zktest::FtpServer ftp("tester", "Pw-9f3kq");
    ASSERT_TRUE(ftp.ok()) << ftp.error();
    zktest::TempDir local;
    zktest::WriteFile(local / "f", "data");
    const std::string file = local / "f";

    std::string output = CaptureStderr([&] {
        // Wrong password: refused at login, nothing stored.
        EXPECT_FALSE(SFTPUpload().Send(FtpAddress(ftp, "/a.bin", "Wrong-77x").c_str(), file.c_str()));
        EXPECT_FALSE(std::filesystem::exists(ftp.root() + "/a.bin"));
        // A folder that does not exist is not made.
        EXPECT_FALSE(SFTPUpload().Send(FtpAddress(ftp, "/no/a.bin", ftp.password()).c_str(), file.c_str()));
        EXPECT_FALSE(std::filesystem::exists(ftp.root() + "/no"));
        // A missing local file.
        EXPECT_FALSE(SFTPUpload().Send(FtpAddress(ftp, "/b.bin", ftp.password()).c_str(),
                                       (local / "missing").c_str()));
        // A successful one as well.
        EXPECT_TRUE(SFTPUpload().Send(FtpAddress(ftp, "/c.bin", ftp.password()).c_str(), file.c_str()));
    });
    // Neither the right nor the wrong password may show up in the output of any of the four sends,
    // failed or not.
    EXPECT_EQ(output.find("Pw-9f3kq"), std::string::npos) << output;
    EXPECT_EQ(output.find("Wrong-77x"), std::string::npos) << output;
}

TEST(FtpUpload, NobodyListening)
{
    zktest::TempDir local;
    zktest::WriteFile(local / "f", "data");
    std::string address;
    {
        zktest::FtpServer ftp;
        ASSERT_TRUE(ftp.ok()) << ftp.error();
        // The address is built while the server lives; the send below runs after it has closed.
        address = FtpAddress(ftp, "/a.bin", ftp.password());
    }
    EXPECT_FALSE(SFTPUpload().Send(address.c_str(), (local / "f").c_str()));
}

// ---------------------------------------------------------------------------
// The dispatcher

TEST(FileTransmit, PicksTheUploaderByScheme)
{
    zktest::FaultHttpServer web;
    ASSERT_TRUE(web.ok()) << web.error();
    zktest::FtpServer ftp;
    ASSERT_TRUE(ftp.ok()) << ftp.error();
    zktest::TempDir local;
    zktest::WriteFile(local / "r.log", "report");
    const std::string file = local / "r.log";

    // A new SFileTransmit starts with a count of 1; AddRef and Release return the new count.
    SFileTransmit* transmit = new SFileTransmit;
    EXPECT_EQ(transmit->GetRefCount(), 1);
    EXPECT_EQ(transmit->AddRef(), 2);
    EXPECT_EQ(transmit->Release(), 1);

    EXPECT_TRUE(transmit->Send(("HTTP://127.0.0.1:" + PortText(web.port()) + "/r.log").c_str(), file.c_str()));
    EXPECT_TRUE(transmit->Send(FtpAddress(ftp, "/r.log", ftp.password()).c_str(), file.c_str()));
    // https is refused, as is a null address or a null file.
    EXPECT_FALSE(transmit->Send(("https://127.0.0.1:" + PortText(web.port()) + "/r.log").c_str(), file.c_str()));
    EXPECT_FALSE(transmit->Send(nullptr, file.c_str()));
    EXPECT_FALSE(transmit->Send(web.Url("/r.log").c_str(), nullptr));

    // Exactly one PUT arrived, so the call with a null file sent nothing.
    ASSERT_EQ(web.Puts().size(), 1u);
    EXPECT_EQ(web.Puts()[0].body, "report");
    EXPECT_EQ(zktest::ReadFile(ftp.root() + "/r.log"), "report");
    // Dropping the last reference returns 0.
    EXPECT_EQ(transmit->Release(), 0);
}

} // namespace
