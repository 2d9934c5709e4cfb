#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/fixed_math.h"

// The frame-tick scheduler of the client core.
//
// Logic modules register callbacks (usually in their Init) into one of nine
// interval groups; every core tick runs the callbacks whose interval has
// elapsed. A callback that is late by several intervals (a slow frame) runs
// once per elapsed interval, at most three times in one tick; the intervals
// beyond three are dropped and only the fraction of an interval that was
// left carries over, so the rhythm stays aligned to the interval.
//
// A time scale speeds up (> 1) or slows down (< 1) every interval together;
// cut-scene movies use it.
//
// Times are milliseconds since the scheduler's start, 64-bit, built from the
// 32-bit millisecond timer by adding unsigned differences between readings:
// the timer's wrap is harmless, and so is a run longer than 49.7 days.
//
// One thread (the one that ticks the core) uses the scheduler; nothing is
// locked.

// A frame-tick callback; it receives the context given at registration.
using SFrameTickFunc = void (*)(void* context);

class SFrameScheduler {
public:
    static constexpr int32_t kGroupCount = 9;
    // Group intervals in milliseconds, group 0 to 8.
    static constexpr int64_t kGroupIntervals[kGroupCount] = {10, 25, 41, 50, 100, 200, 300, 500, 1000};
    // The group of the cut-scene movie's tick (50 ms).
    static constexpr int32_t kMovieGroup = 3;
    // Every callback first runs this long after Start.
    static constexpr int64_t kFirstRunDelay = 1000;
    // The least spacing between the first runs of one group's callbacks.
    static constexpr int64_t kMinSpacing = 3;
    static constexpr int64_t kMaxRunsPerTick = 3;
    // Bounds of the time scale: with at most 10 the 10 ms group still has a
    // scaled interval of 1 ms (never 0); with at least 0.001 the 1,000 ms
    // group's scaled interval stays 1,000 s.
    static constexpr float kMinTimeScale = 0.001f;
    static constexpr float kMaxTimeScale = 10.0f;

    struct SCallback {
        SFrameTickFunc func = nullptr;
        void* context = nullptr;
        int64_t lastRun = 0;  // ms since the start time of its last run
    };
    struct SGroup {
        int64_t interval = 0;
        std::vector<SCallback> callbacks;  // in registration order
    };

    // Groups with their intervals and no callbacks; start time = now;
    // time scale 1.0.
    SFrameScheduler();
    ~SFrameScheduler() = default;
    SFrameScheduler(const SFrameScheduler&) = delete;
    SFrameScheduler& operator=(const SFrameScheduler&) = delete;

    // Appends a callback with last-run time 0 to a group. 1 on success; 0
    // for a group outside 0..8 or a null function. Callbacks are never
    // removed. Registering from inside a callback is allowed.
    int Register(int32_t group, SFrameTickFunc func, void* context);

    // Called once after every module registered its callbacks: the k-th
    // callback of a group (from 0) first runs 1,000 + k * v ms after the
    // start, v = interval / count but at least 3. Then restarts the clock.
    void Start();

    // Runs the due callbacks, group 0 to 8, each group in registration order;
    // answers the ms from the start time to the end of the tick (the low
    // 32 bits).
    uint32_t Tick();

    // Sets the time scale (every interval is divided by it). 0, a negative
    // value and NaN are ignored; other values are bounded to
    // [kMinTimeScale, kMaxTimeScale]. The value kept is passed to the
    // time-scale sink when one is set.
    void SetTimeScale(float scale);
    float GetTimeScale() const { return m_fTimeScale; }

    // Where a changed time scale is passed on (the client core points it at
    // the graphics object); null: nowhere.
    using STimeScaleSink = void (*)(void* context, float scale);
    void SetTimeScaleSink(STimeScaleSink sink, void* context);

    // The cut-scene movie module's tick function, searched in group 3 by
    // RestartMovieTick; the movie module sets it when it registers.
    void SetMovieTickFunc(SFrameTickFunc func) { m_pMovieTick = func; }
    // Restarts the movie tick's interval at the current time, so its next
    // run comes one full interval later. Answers the ms since the start
    // time (also when the movie tick is not registered; nothing changes then).
    uint32_t RestartMovieTick();
    // The same for the first callback of `group` whose function is `func`.
    uint32_t RestartTick(int32_t group, SFrameTickFunc func);

    // Milliseconds from now until the next callback is due (0: one is due
    // already); -1 when no callback is registered. A thread that runs Tick
    // may sleep this long without any callback running late.
    int64_t MsUntilDue();

    // Milliseconds since the start time (reads the timer).
    int64_t Now();
    // The scaled interval of a group at the current time scale, at least 1;
    // 0 for a group outside 0..8.
    int64_t ScaledInterval(int32_t group) const;

    // Inspection.
    const SGroup& GetGroup(int32_t group) const { return m_aGroups[group]; }
    uint32_t GetStartTime() const { return m_nStartTime; }
    uint32_t GetLastTickEnd() const { return m_nLastTickEnd; }

private:
    SGroup m_aGroups[kGroupCount];
    uint32_t m_nStartTime = 0;    // timer reading at the start
    uint32_t m_nLastTickEnd = 0;  // ms from the start to the end of the last tick
    float m_fTimeScale = 1.0f;
    uint32_t m_nLastRead = 0;     // last timer reading
    int64_t m_nNow = 0;           // ms from the start to m_nLastRead
    STimeScaleSink m_pScaleSink = nullptr;
    void* m_pScaleSinkContext = nullptr;
    SFrameTickFunc m_pMovieTick = nullptr;
};

// ---------------------------------------------------------------------------
// Timing probes.
//
// Numbered probes (0..127) measure call sites while the statistics switch is
// on: each probe adds its span to a counter record (largest, total, calls)
// and to the per-frame record of the same number, which the per-frame dump
// prints and clears. Spans are microseconds of a monotonic clock. With the
// switch off a probe reads no clock and counts nothing.
//
// Probe numbers in the core: 1 calls into Lua event functions, 14 the
// connection poll, 15 the scheduler tick, 17 a server-to-client call.

inline constexpr int32_t kFrameStatCount = 128;
// Records the per-frame dump looks at (0..26).
inline constexpr int32_t kFrameStatDumpCount = 27;
// Size of the dump's text buffer.
inline constexpr size_t kFrameStatDumpBytes = 10240;

struct SFrameStatCounter {
    int64_t maxSpan = 0;
    int64_t total = 0;
    int64_t calls = 0;
};

struct SFramePerfRecord {
    int64_t total = 0;
    int64_t largest = 0;
    int64_t runs = 0;
};

// The two statistics tables (members of the client core).
struct SFrameStats {
    SFrameStatCounter counters[kFrameStatCount];
    SFramePerfRecord perFrame[kFrameStatCount];

    void ClearCounters();
    void ClearPerFrame();
    // Adds one measured span to probe `index`; spans below 0 print
    // "Huge counter!!" and the span to standard output and count nothing;
    // an index outside 0..127 counts nothing.
    void AddSpan(int32_t index, int64_t span);
    // Writes the per-frame dump into `buffer` (always NUL-terminated, cut to
    // fit) and clears the per-frame table. Answers the text's length.
    size_t DumpPerFrame(char* buffer, size_t capacity);
};

// The statistics switch (0 off, the default). Set by the scripts.
int32_t SGetFrameStatMode();
void SSetFrameStatMode(int32_t mode);

// The tables that index-only probes write to (the client core points it at
// its own tables while it exists); null: such probes count nothing.
void SSetFrameStats(SFrameStats* stats);
SFrameStats* SGetFrameStats();

// Microseconds of a monotonic clock.
int64_t SFrameStatClock();

// A scoped probe: measures from construction to destruction.
class SFrameStatProbe {
public:
    explicit SFrameStatProbe(int32_t index);
    SFrameStatProbe(SFrameStats* stats, int32_t index);
    ~SFrameStatProbe();
    SFrameStatProbe(const SFrameStatProbe&) = delete;
    SFrameStatProbe& operator=(const SFrameStatProbe&) = delete;

private:
    SFrameStats* m_pStats;
    int64_t m_nStart = 0;
    int32_t m_nIndex;
    bool m_bOn;
};

// ---------------------------------------------------------------------------
// 2D distances of world positions.

struct SPoint2 {
    int32_t x = 0;
    int32_t y = 0;
};

// (a.x - b.x)^2 + (a.y - b.y)^2: each difference wraps in 32 bits, then is
// squared as a signed 64-bit value.
int64_t SDistSq2D(const SPoint2& a, const SPoint2& b);
// The integer square root of SDistSq2D through the math tables.
int32_t SDist2D(const SPoint2& a, const SPoint2& b, const SMathUtility& math = g_MathUtility);
