// The sample UI script's login against an address where no server listens:
// the wired client, the real network client and login module, the clock
// set by the test, the game log the program writes.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "sys/clock.h"
#include "tests/app/game_log_file.h"
#include "tests/app/wired_client.h"

namespace {

class SampleLoginTimeout : public zktest::WiredClient {
protected:
    void SetUp() override
    {
        PrepareGameFolder();
        gameLog = std::make_unique<zktest::GameLogFile>();
        StartClient("");
    }
    void TearDown() override
    {
        zktest::WiredClient::TearDown();
        gameLog.reset();
        plat::ClearTestClock();
    }
    std::string Printed() { return Eval("return table.concat(printed, '\\n')"); }

    std::unique_ptr<zktest::GameLogFile> gameLog;
};

// The script starts its login with a time-out of 30 seconds; the login
// tries once a second and, when the time is up, gives up: the game log says
// so with the last reason. The scripts hear nothing of it.
TEST_F(SampleLoginTimeout, NoServerWithinTheTimeOutIsLoggedInTheGameLog)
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
    const std::string gaveUp = "Login: gave up connecting to \"127.0.0.1\":" + std::to_string(closed.port()) +
                               " after 30 seconds (";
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
    EXPECT_TRUE(gameLog->Starting(gaveUp).empty());
    EXPECT_EQ(1, LoginState());
    ASSERT_TRUE(TickUntil(
        [&] {
            advance(1);
            return !gameLog->Starting(gaveUp).empty();
        },
        30000));
    EXPECT_LE(passes, 400) << "it gave up at about 30 seconds";
    const std::string line = gameLog->Last();
    EXPECT_EQ(0u, line.rfind(gaveUp, 0)) << line;
    EXPECT_NE(std::string::npos, line.find(" tries, last: connection refused (nothing listens at that port))"))
        << line;
    EXPECT_EQ(1, LoginState());
    // The script says nothing of it.
    EXPECT_EQ(std::string::npos, Printed().find("failed")) << Printed();
}

} // namespace
