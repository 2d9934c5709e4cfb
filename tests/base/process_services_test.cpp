#include "base/process_services.h"

#include "base/machine_info.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <array>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Sets LC_ALL for the test and puts the classic locale back afterwards.
class LocaleScope {
public:
    explicit LocaleScope(const char* lcAll)
    {
        if (const char* old = std::getenv("LC_ALL"))
            m_old = old, m_hadOld = true;
        ::setenv("LC_ALL", lcAll, 1);
    }
    ~LocaleScope()
    {
        if (m_hadOld)
            ::setenv("LC_ALL", m_old.c_str(), 1);
        else
            ::unsetenv("LC_ALL");
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }

private:
    std::string m_old;
    bool m_hadOld = false;
};

// Only an installed locale: one built into a private folder would be found
// through LOCPATH, and the C library's newlocale (which start-up uses)
// keeps a copy of that path it never frees.
bool LocaleInstalled(const char* name)
{
    locale_t loc = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (!loc)
        return false;
    ::freelocale(loc);
    return true;
}

std::string Current(int category)
{
    const char* name = std::setlocale(category, nullptr);
    return name ? name : "";
}

TEST(ProcessServicesTest, OnOffAndSigpipeIgnored)
{
    ASSERT_EQ(InitProcessServices(), 1);
    EXPECT_TRUE(ProcessServicesActive());
    struct sigaction sa{};
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &sa), 0);
    EXPECT_EQ(sa.sa_handler, SIG_IGN);
    // Writing into a pipe nobody reads reports an error instead of killing us.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    EXPECT_EQ(::write(fds[1], "x", 1), -1);
    ::close(fds[1]);

    ShutdownProcessServices();
    EXPECT_FALSE(ProcessServicesActive());
    ShutdownProcessServices();
    EXPECT_FALSE(ProcessServicesActive());
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
}

// Start-up gathers the system record once; later queries read the cache.
TEST(ProcessServicesTest, StartUpFillsTheMachineInfoCaches)
{
    int gathered = 0;
    machine_info_detail::SetAdapterSourceForTest([&] {
        ++gathered;
        return std::vector<std::array<uint8_t, 6>>{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
    });
    ASSERT_EQ(InitProcessServices(), 1);
    EXPECT_EQ(gathered, 1);
    SOsInfo os{};
    SGetOsInfo(&os);
    EXPECT_EQ(gathered, 1);
    EXPECT_EQ(os.m_nAdapters, 1);
    EXPECT_STREQ(os.m_aAdapter[0].m_szMac, "00-11-22-33-44-55");
    SCpuInfo cpu{};
    SGetCpuInfo(&cpu);
    EXPECT_GT(cpu.m_nCount, 0);
    ShutdownProcessServices();
    machine_info_detail::SetAdapterSourceForTest(nullptr);
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
}

// Character handling follows the user; numbers never do.
TEST(ProcessServicesTest, CharacterTypeFollowsTheUserNumbersStayClassic)
{
    struct Case {
        const char* lcAll;
        const char* expectedCtype;  // null: the name given
    };
    const Case cases[] = {
        {"C.UTF-8", nullptr},
        {"de_DE.UTF-8", nullptr},  // decimal comma, where installed
        {"xx_NOWHERE.bogus", "C"},
    };
    std::string missing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lcAll);
        if (!c.expectedCtype && !LocaleInstalled(c.lcAll)) {
            missing += std::string(" ") + c.lcAll;
            continue;
        }
        LocaleScope scope(c.lcAll);
        ASSERT_EQ(InitProcessServices(), 1);
        EXPECT_EQ(Current(LC_CTYPE), c.expectedCtype ? c.expectedCtype : c.lcAll);
        EXPECT_EQ(Current(LC_NUMERIC), "C");

        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", 1234.5);
        EXPECT_STREQ(buf, "1234.50");
        EXPECT_DOUBLE_EQ(std::strtod("2.75", nullptr), 2.75);
        std::ostringstream out;
        out << 1234567 << ' ' << 0.5;
        EXPECT_EQ(out.str(), "1234567 0.5");
        ShutdownProcessServices();
    }
    if (!missing.empty())
        GTEST_SKIP() << "locales not installed here:" << missing;
}

}  // namespace
