/*
 * Implements the program's clocks over CLOCK_MONOTONIC and time(), with a test override. Once
 * SetTestClock stores both values and raises the flag, TickCount, UnixTime and SleepMs use the
 * stored values until ClearTestClock lowers it.
 */
#include "sys/clock.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <ctime>

namespace plat {
namespace {
std::atomic<bool> g_testClock{false};
std::atomic<uint32_t> g_testTicks{0};
std::atomic<int64_t> g_testUnix{0};
}

uint32_t TickCount()
{
    if (g_testClock.load(std::memory_order_acquire))
        return g_testTicks.load(std::memory_order_relaxed);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Computed in 64 bits and then cut, so the 32-bit result wraps.
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

int64_t UnixTime()
{
    if (g_testClock.load(std::memory_order_acquire))
        return g_testUnix.load(std::memory_order_relaxed);
    return static_cast<int64_t>(::time(nullptr));
}

void SetTestClock(uint32_t ticks, int64_t unixTime)
{
    g_testTicks.store(ticks, std::memory_order_relaxed);
    g_testUnix.store(unixTime, std::memory_order_relaxed);
    // The flag is released after both values are stored, so a reader that acquires it sees them.
    g_testClock.store(true, std::memory_order_release);
}

void AdvanceTestClock(uint32_t ms)
{
    g_testTicks.fetch_add(ms, std::memory_order_relaxed);   // unsigned: wraps like the real timer
    // Whole seconds of Unix time follow the millisecond steps only roughly;
    // tests that need both set them explicitly.
}

void ClearTestClock() { g_testClock.store(false, std::memory_order_release); }

void SleepMs(uint32_t ms)
{
    if (g_testClock.load(std::memory_order_acquire)) {
        AdvanceTestClock(ms);
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace plat
