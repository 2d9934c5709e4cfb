// The sample UI script's login against an address where no server listens:
// the wired client, the real network client and login module, the clock
// set by the test.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "sys/clock.h"
#include "tests/app/wired_client.h"

namespace {

class SampleLoginTimeout : public zktest::WiredClient {
protected:
    void SetUp() override
    {
        PrepareGameFolder();
        StartClient("");
    }
    void TearDown() override
    {
        zktest::WiredClient::TearDown();
        plat::ClearTestClock();
    }
    std::string Printed() { return Eval("return table.concat(printed, '\\n')"); }
};

// The script starts its login with a time-out of 30 seconds; the login
// tries once a second and, when the time is up, gives up, and the script
// logs why. Before that the script says nothing of a failure.
TEST_F(SampleLoginTimeout, NoServerWithinTheTimeOutIsLoggedByTheScript)
{
    zktest::LoopbackPort closed(false);   // every connect is refused
    ASSERT_NE(0, closed.port());
    plat::SetTestClock(100000, 1700000000);
    ASSERT_TRUE(m_env->DoString("printed = {}; print = function(s) printed[#printed + 1] = s end"));
    ASSERT_TRUE(m_env->DoString("dofile('./scripts/ui/znk_main.lua')"));
    ASSERT_TRUE(m_env->DoString(("Login.SetInitIP('127.0.0.1', " + std::to_string(closed.port()) +
                                 ") Login.SetAutoLogin('tester', 'sample-password')")
                                    .c_str()));
    EXPECT_NE(std::string::npos, Printed().find("[sample ui] \"logging in to\" \"127.0.0.1\" " +
                                                std::to_string(closed.port()) +
                                                " \"as\" \"tester\" \"for at most\" 30 \"seconds\""))
        << Printed();

    // Each pass ticks the core with 100 ms more on the clock, a second of
    // wall-clock time every ten passes.
    int passes = 0;
    const std::string failed = "[sample ui] \"login failed: no connection to\" \"127.0.0.1\" " +
                               std::to_string(closed.port()) +
                               " \"connection refused (nothing listens at that port)\"";
    auto advance = [&](int seconds) {
        for (int i = 0; i < seconds * 10; ++i, ++passes) {
            plat::AdvanceTestClock(100);
            if (passes % 10 == 9)
                plat::SetTestClock(plat::TickCount(), plat::UnixTime() + 1);
            m_iface->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    advance(25);
    EXPECT_EQ(std::string::npos, Printed().find("login failed")) << Printed();
    EXPECT_EQ(1, LoginState());
    ASSERT_TRUE(TickUntil(
        [&] {
            advance(1);
            return Printed().find(failed) != std::string::npos;
        },
        30000))
        << Printed();
    EXPECT_LE(passes, 400) << "it gave up at about 30 seconds";
    EXPECT_EQ(1, LoginState());
}

} // namespace
