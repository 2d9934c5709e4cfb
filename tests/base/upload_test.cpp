#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/servers.h"
#include "tests/support/test_support.h"

namespace {

// ---------------------------------------------------------------------------
// The local test servers themselves: each fault mode does what later tests of
// downloads rely on.

struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

size_t Collect(char* data, size_t size, size_t n, void* user)
{
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

Fetched Get(const std::string& url, const char* range = nullptr)
{
    Fetched f;
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &f.body);
    if (range)
        curl_easy_setopt(c, CURLOPT_RANGE, range);
    f.code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &f.status);
    curl_easy_cleanup(c);
    return f;
}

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

    Fetched part = Get(web.Url("/dir/a.bin"), "100-199");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, data.substr(100, 100));

    EXPECT_EQ(Get(web.Url("/missing")).status, 404);
}

TEST(TestServers, FaultServerModes)
{
    const std::string data = Pattern(4000);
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
    zktest::WriteFile(server.root() + "/../secret.txt", "secret");
    EXPECT_EQ(Get(server.Url("/../secret.txt")).status, 404);
    EXPECT_EQ(Get(server.Url("/%2e%2e/secret.txt")).status, 404);
}

} // namespace
