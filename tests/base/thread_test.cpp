/*
 * Checks the start and stop lifecycle of SThread and SThreadHelper through their public atomics
 * (started, running, exit code, thread id) and the process-wide live thread count. ReturnsValue
 * overrides Run to record the kernel id of the thread it runs on, so that id can be compared with
 * the one Start publishes. Owner follows the helper pattern: the helper calls a member body
 * through m_pOwner and m_pfnBody, then m_pfnDone with m_nDoneArg. A body that polls a stop flag
 * lets the tests tell a Stop that waits apart from one that kills. Every test starts a thread and
 * then reads the state after Stop has returned.
 */
#include "base/thread.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class ReturnsValue : public SThread {
public:
    explicit ReturnsValue(int value) : m_value(value) {}
    // Stop runs here so that a thread still inside Run is waited for before m_value and m_seenTid
    // are destroyed.
    ~ReturnsValue() override { Stop(); }
    int Run() override
    {
        // This is the id of the thread that runs the body, checked later against the id Start
        // published.
        m_seenTid = static_cast<uint32_t>(::syscall(SYS_gettid));
        return m_value;
    }
    int m_value;
    uint32_t m_seenTid = 0;
};

// Stop on an object that was never started returns each time and leaves every field at its initial
// value.
TEST(SThreadTest, StopWithoutThreadDoesNothingAndRepeats)
{
    SThread t;
    t.Stop();
    t.Stop();
    EXPECT_FALSE(t.HasThread());
    EXPECT_EQ(t.m_bStarted.load(), 0);
    EXPECT_EQ(t.m_bRunning.load(), 0);
    EXPECT_EQ(t.m_nExitCode.load(), SThread::kNoExitCode);
}

TEST(SThreadTest, ExitCodeIsOneWhateverRunReturns)
{
    // Every value, including zero and a negative one, ends with exit code 1, so the exit code
    // shows that the run completed and does not carry what Run returned.
    for (int value : {0, 1, -7, 42}) {
        SCOPED_TRACE(value);
        ReturnsValue t(value);
        ASSERT_EQ(t.Start(), 1);
        EXPECT_EQ(t.m_bStarted.load(), 1);
        // Start has already published a nonzero id by the time it returns, so the id is read here
        // while the thread is known to exist.
        const uint32_t tid = t.m_nThreadId.load();
        EXPECT_NE(tid, 0u);
        t.Stop();
        EXPECT_FALSE(t.HasThread());
        EXPECT_EQ(t.m_nExitCode.load(), 1);
        EXPECT_EQ(t.m_bRunning.load(), 0);
        // The id published by Start is the body's own thread.
        EXPECT_EQ(t.m_seenTid, tid);
        // The id also differs from the test's own thread, so Start did not run the body inline.
        EXPECT_NE(tid, static_cast<uint32_t>(::syscall(SYS_gettid)));
    }
}

// An owner in the usual shape: a stop flag its body polls, a helper member.
struct Owner {
    std::atomic<bool> stop{false};
    std::atomic<bool> bodyFinished{false};
    std::mutex mutex;
    std::vector<std::string> events;
    SThreadHelper<Owner> thread;

    // Body and Done run on the helper thread, so each append is made under the mutex.
    void Record(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(e);
    }
    void Body() { Record("body"); }
    void Done(int32_t arg) { Record("done " + std::to_string(arg)); }
    // This spins until stop is set and then works 30 ms more before marking bodyFinished, so
    // bodyFinished being true after Stop shows the thread ran to its end.
    void Loop()
    {
        while (!stop.load())
            std::this_thread::sleep_for(1ms);
        // Work after seeing the flag: a killed thread would never get here.
        std::this_thread::sleep_for(30ms);
        bodyFinished.store(true);
    }
};

TEST(SThreadHelperTest, RunsBodyThenCompletionWhenSet)
{
    struct Case {
        bool owner, body, done;
        std::vector<std::string> expected;
    };
    // Without an owner nothing runs, even with both callbacks set, yet Start still succeeds and
    // the exit code is 1. Without a body the completion runs alone.
    const Case cases[] = {
        {true, true, true, {"body", "done 7"}},
        {true, false, true, {"done 7"}},
        {true, true, false, {"body"}},
        {true, false, false, {}},
        {false, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.owner << c.body << c.done);
        Owner o;
        o.thread.m_pOwner = c.owner ? &o : nullptr;
        o.thread.m_pfnBody = c.body ? &Owner::Body : nullptr;
        o.thread.m_pfnDone = c.done ? &Owner::Done : nullptr;
        // The completion receives this value, which appears in events as "done 7".
        o.thread.m_nDoneArg = 7;
        ASSERT_EQ(o.thread.Start(), 1);
        // Once Stop returns the thread has finished, so events is read below without the lock.
        o.thread.Stop();
        EXPECT_EQ(o.events, c.expected);
        EXPECT_EQ(o.thread.m_nExitCode.load(), 1);
    }
}

TEST(SThreadHelperTest, StopWaitsForARunningBodyInsteadOfKillingIt)
{
    Owner o;
    o.thread.m_pOwner = &o;
    o.thread.m_pfnBody = &Owner::Loop;
    ASSERT_EQ(o.thread.Start(), 1);
    // This waits until the body is really running, so Stop meets a live body rather than one that
    // has not begun.
    while (o.thread.m_bRunning.load() == 0)
        std::this_thread::sleep_for(1ms);

    // The stop flag is set 20 ms later from another thread, so Stop has to block through that wait
    // and then through the body's 30 ms tail.
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        o.stop.store(true);
    });
    o.thread.Stop();  // the body is still inside Run here
    setter.join();
    EXPECT_TRUE(o.bodyFinished.load());
    EXPECT_EQ(o.thread.m_bRunning.load(), 0);
    EXPECT_EQ(o.thread.m_nExitCode.load(), 1);
}

TEST(SThreadHelperTest, DestroyingTheOwnerJoinsTheThread)
{
    std::atomic<bool> finished{false};
    {
        // Self owns its helper as a member. Leaving the scope destroys it while the body still
        // sleeps, and finished being true afterwards shows that destruction waited the full 20 ms.
        struct Self {
            std::atomic<bool>* finished;
            SThreadHelper<Self> thread;
            void Body()
            {
                std::this_thread::sleep_for(20ms);
                finished->store(true);
            }
        } s{&finished, {}};
        s.thread.m_pOwner = &s;
        s.thread.m_pfnBody = &Self::Body;
        ASSERT_EQ(s.thread.Start(), 1);
    }
    EXPECT_TRUE(finished.load());
}

TEST(SThreadTest, SecondStartWithoutStopIsRefusedAndRestartAfterStopWorks)
{
    // Counts are taken relative to the current total, so threads left over from other tests do not
    // disturb them.
    const int32_t live = SThread::LiveThreads();
    Owner o;
    o.thread.m_pOwner = &o;
    o.thread.m_pfnBody = &Owner::Loop;
    ASSERT_EQ(o.thread.Start(), 1);
    const uint32_t first = o.thread.m_nThreadId.load();
    // A second Start while Loop is running returns 0 and keeps the first thread id.
    EXPECT_EQ(o.thread.Start(), 0);
    EXPECT_EQ(o.thread.m_nThreadId.load(), first);
    EXPECT_EQ(SThread::LiveThreads(), live + 1);   // the refused start made none
    o.stop.store(true);
    o.thread.Stop();
    EXPECT_TRUE(o.bodyFinished.load());
    EXPECT_EQ(SThread::LiveThreads(), live);
    // A repeated Stop after the join changes nothing.
    o.thread.Stop();
    EXPECT_EQ(SThread::LiveThreads(), live);

    // The same helper starts again after Stop. Only "body" is recorded because Loop records
    // nothing.
    o.thread.m_pfnBody = &Owner::Body;
    ASSERT_EQ(o.thread.Start(), 1);
    o.thread.Stop();
    EXPECT_EQ(o.events, std::vector<std::string>{"body"});
    EXPECT_EQ(o.thread.m_nExitCode.load(), 1);
}

}  // namespace
