#pragma once
#include <cstdint>

// The program's millisecond timer: 32 bits that wrap after about 49.7 days,
// so stamps are compared by unsigned difference, never by < or >.
namespace plat {

// Milliseconds since an arbitrary start (CLOCK_MONOTONIC), cut to 32 bits.
uint32_t TickCount();

// Seconds since 1970-01-01 UTC.
int64_t UnixTime();

// Test control: while a test clock is set, TickCount and UnixTime answer it.
void SetTestClock(uint32_t ticks, int64_t unixTime);
void AdvanceTestClock(uint32_t ms);
void ClearTestClock();

// A pause of the calling thread for `ms` milliseconds. While a test clock
// is set the pause takes no real time: the test clock moves on by `ms`
// instead, so a bounded wait ends at its bound without sleeping.
void SleepMs(uint32_t ms);

// Milliseconds from `then` to `now`, correct across the wrap.
inline uint32_t TicksSince(uint32_t now, uint32_t then) { return now - then; }

} // namespace plat
