/*
 * Runs registered callbacks at fixed intervals per group, and times code spans for frame
 * statistics. SFrameScheduler keeps its own 64-bit millisecond count, advanced by Now from the
 * platform tick. Start spreads each group's callbacks across its interval and resets that count;
 * each Tick then runs every due callback while keeping its phase, and MsUntilDue reports how long
 * until the next one is due. The time scale shortens or stretches every interval and is passed to
 * an optional sink. SFrameStatProbe measures a scope in microseconds into an SFrameStats, only
 * while the global mode switch is on, and DumpPerFrame writes and then clears the per-frame
 * records.
 */
#include "core/frame_scheduler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "sys/clock.h"

// Intervals come from kGroupIntervals; Start sets the time base again.
SFrameScheduler::SFrameScheduler()
{
    for (int32_t g = 0; g < kGroupCount; ++g)
        m_aGroups[g].interval = kGroupIntervals[g];
    m_nStartTime = plat::TickCount();
    m_nLastRead = m_nStartTime;
}

// A new callback has lastRun 0, so one added after Start is due as soon as the count reaches its
// interval.
int SFrameScheduler::Register(int32_t group, SFrameTickFunc func, void* context)
{
    if (group < 0 || group >= kGroupCount || func == nullptr)
        return 0;
    m_aGroups[group].callbacks.push_back(SCallback{func, context, 0});
    return 1;
}

int64_t SFrameScheduler::Now()
{
    const uint32_t t = plat::TickCount();
    // The count only grows by the ticks passed since the previous read, so all callers share one
    // time line that Start resets to 0.
    m_nNow += static_cast<int64_t>(plat::TicksSince(t, m_nLastRead));
    m_nLastRead = t;
    return m_nNow;
}

void SFrameScheduler::Start()
{
    for (SGroup& group : m_aGroups) {
        const auto n = static_cast<int64_t>(group.callbacks.size());
        // Spreads a group's callbacks evenly over its interval, never closer together than
        // kMinSpacing.
        int64_t spacing = n == 0 ? kMinSpacing : group.interval / n;
        if (spacing < kMinSpacing)
            spacing = kMinSpacing;
        for (int64_t k = 0; k < n; ++k)
            group.callbacks[static_cast<size_t>(k)].lastRun = kFirstRunDelay + k * spacing - group.interval;
    }
    m_nStartTime = plat::TickCount();
    m_nLastRead = m_nStartTime;
    // The count restarts at 0 to match the lastRun values just set.
    m_nNow = 0;
    m_nLastTickEnd = static_cast<uint32_t>(Now());
}

int64_t SFrameScheduler::ScaledInterval(int32_t group) const
{
    if (group < 0 || group >= kGroupCount)
        return 0;
    // The scale is kept within its bounds, so this stays a small positive
    // number; the floor of 1 ms is a second guard against a division by 0.
    const auto scaled = static_cast<int64_t>(static_cast<double>(m_aGroups[group].interval) /
                                             static_cast<double>(m_fTimeScale));
    return scaled < 1 ? 1 : scaled;
}

uint32_t SFrameScheduler::Tick()
{
    for (int32_t g = 0; g < kGroupCount; ++g) {
        // By index and by value: a callback may register another one, which
        // can move the group's storage.
        for (size_t i = 0; i < m_aGroups[g].callbacks.size(); ++i) {
            // Time is read for each callback, so a slow callback earlier in the pass shows in the
            // next one's elapsed time.
            const int64_t now = Now();
            const int64_t interval = ScaledInterval(g);
            const SCallback cb = m_aGroups[g].callbacks[i];
            const int64_t elapsed = now - cb.lastRun;
            if (elapsed < interval)
                continue;
            // Example: interval 50 and elapsed 130 give two runs with 30 left over; overdue runs
            // beyond kMaxRunsPerTick are dropped, not queued.
            int64_t runs = elapsed / interval;
            if (runs > kMaxRunsPerTick)
                runs = kMaxRunsPerTick;
            const int64_t rest = elapsed % interval;
            for (int64_t k = 0; k < runs; ++k)
                cb.func(cb.context);
            // After several runs the time is read again. Setting lastRun back by the remainder
            // keeps the phase: base - 30 makes the next run due 20 ms later.
            const int64_t base = runs == 1 ? now : Now();
            // Written through the index because cb is a copy and the vector may have moved.
            m_aGroups[g].callbacks[i].lastRun = base - rest;
        }
    }
    // Truncated to 32 bits for the caller.
    m_nLastTickEnd = static_cast<uint32_t>(Now());
    return m_nLastTickEnd;
}

int64_t SFrameScheduler::MsUntilDue()
{
    const int64_t now = Now();
    int64_t next = -1;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        const int64_t interval = ScaledInterval(g);
        for (const SCallback& cb : m_aGroups[g].callbacks) {
            // An overdue callback counts as 0; -1 comes back only when no callback is registered.
            const int64_t wait = std::max<int64_t>(0, cb.lastRun + interval - now);
            if (next < 0 || wait < next)
                next = wait;
        }
    }
    return next;
}

void SFrameScheduler::SetTimeScale(float scale)
{
    if (!(scale > 0.0f))  // 0, negative and NaN
        return;
    // The sink receives the clamped value, not the one asked for.
    if (scale < kMinTimeScale)
        scale = kMinTimeScale;
    else if (scale > kMaxTimeScale)
        scale = kMaxTimeScale;
    m_fTimeScale = scale;
    if (m_pScaleSink != nullptr)
        m_pScaleSink(m_pScaleSinkContext, scale);
}

void SFrameScheduler::SetTimeScaleSink(STimeScaleSink sink, void* context)
{
    m_pScaleSink = sink;
    m_pScaleSinkContext = context;
}

uint32_t SFrameScheduler::RestartMovieTick()
{
    return RestartTick(kMovieGroup, m_pMovieTick);
}

uint32_t SFrameScheduler::RestartTick(int32_t group, SFrameTickFunc func)
{
    const int64_t now = Now();
    // Only the first callback with this function is restarted, so it next runs a full interval
    // from now; an unknown group or a null function still returns the time.
    if (group >= 0 && group < kGroupCount && func != nullptr) {
        for (SCallback& cb : m_aGroups[group].callbacks) {
            if (cb.func == func) {
                cb.lastRun = now;
                break;
            }
        }
    }
    return static_cast<uint32_t>(now);
}

// ---------------------------------------------------------------------------

namespace {

// Nonzero turns probes on; a probe reads it when it starts and again when it ends.
int32_t g_nFrameStatMode = 0;
// The stats object that the single-argument probe constructor uses.
SFrameStats* g_pFrameStats = nullptr;

// Appends formatted text while it fits; what does not fit is cut.
class DumpWriter {
public:
    DumpWriter(char* buffer, size_t capacity) : m_pBuf(buffer), m_nCap(capacity)
    {
        if (m_nCap != 0)
            m_pBuf[0] = '\0';
    }

    __attribute__((format(printf, 2, 3))) void Put(const char* format, ...)
    {
        // Once only the room for the terminating byte is left, nothing more is written.
        if (m_nCap == 0 || m_nUsed + 1 >= m_nCap)
            return;
        va_list args;
        va_start(args, format);
        // vsnprintf writes at most the rest of the buffer, NUL included, and returns the length it
        // wanted.
        const int n = std::vsnprintf(m_pBuf + m_nUsed, m_nCap - m_nUsed, format, args);
        va_end(args);
        if (n < 0) {
            // On a format error the text so far is kept terminated.
            m_pBuf[m_nUsed] = '\0';
            return;
        }
        // Only the written part counts: with capacity 16, 10 used and 8 characters to add, room is
        // 5, 15 bytes end up used, and later Puts do nothing.
        const size_t room = m_nCap - m_nUsed - 1;
        m_nUsed += static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room;
    }

    size_t Used() const { return m_nUsed; }

private:
    char* m_pBuf;
    size_t m_nCap;
    size_t m_nUsed = 0;
};

}  // namespace

void SFrameStats::ClearCounters()
{
    for (SFrameStatCounter& c : counters)
        c = SFrameStatCounter{};
}

void SFrameStats::ClearPerFrame()
{
    for (SFramePerfRecord& r : perFrame)
        r = SFramePerfRecord{};
}

void SFrameStats::AddSpan(int32_t index, int64_t span)
{
    // A negative span is printed and not counted.
    if (span < 0) {
        std::printf("Huge counter!!%lld\n", static_cast<long long>(span));
        return;
    }
    if (index < 0 || index >= kFrameStatCount)
        return;
    // Each span goes both into the running counters and into the per-frame record that
    // DumpPerFrame clears.
    SFrameStatCounter& c = counters[index];
    c.calls += 1;
    c.total += span;
    if (span > c.maxSpan)
        c.maxSpan = span;
    SFramePerfRecord& r = perFrame[index];
    r.runs += 1;
    r.total += span;
    if (span > r.largest)
        r.largest = span;
}

size_t SFrameStats::DumpPerFrame(char* buffer, size_t capacity)
{
    DumpWriter out(buffer, capacity);
    out.Put("BeginEFState:----------------------------------\n");
    for (int32_t i = 0; i < kFrameStatDumpCount; ++i) {
        const SFramePerfRecord& r = perFrame[i];
        // Records with a total of at most 1 are left out.
        if (r.total <= 1)
            continue;
        out.Put("Staticstic Item:%d ----------------- \n", i);
        // Probes add spans in microseconds from SFrameStatClock, so dividing by 1000 gives
        // milliseconds.
        out.Put("TotalPerframe:%fms \n", static_cast<double>(r.total) / 1000.0);
        out.Put("MaxElapsed Perframe:%fms \n", static_cast<double>(r.largest) / 1000.0);
        out.Put("RunTimePerFrame: %f\n", static_cast<double>(r.runs));
        out.Put("--------------------------\n");
    }
    out.Put("EndEFState:----------------------------------\n");
    // Records are cleared even when the buffer was too small for all of them; the return value is
    // the length of the text without its NUL.
    ClearPerFrame();
    return out.Used();
}

int32_t SGetFrameStatMode()
{
    return g_nFrameStatMode;
}

void SSetFrameStatMode(int32_t mode)
{
    g_nFrameStatMode = mode;
}

void SSetFrameStats(SFrameStats* stats)
{
    g_pFrameStats = stats;
}

SFrameStats* SGetFrameStats()
{
    return g_pFrameStats;
}

int64_t SFrameStatClock()
{
    // Microseconds of the steady clock, which never goes back.
    const auto t = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(t).count();
}

SFrameStatProbe::SFrameStatProbe(int32_t index) : SFrameStatProbe(g_pFrameStats, index) {}

SFrameStatProbe::SFrameStatProbe(SFrameStats* stats, int32_t index)
    : m_pStats(stats), m_nIndex(index), m_bOn(g_nFrameStatMode != 0)
{
    // The start is read only when the switch is on, and m_bOn remembers that for the destructor.
    if (m_bOn)
        m_nStart = SFrameStatClock();
}

SFrameStatProbe::~SFrameStatProbe()
{
    // The switch is read again: a probe that spans the moment statistics are
    // switched on has no start reading and must not count.
    if (!m_bOn || g_nFrameStatMode == 0 || m_pStats == nullptr)
        return;
    m_pStats->AddSpan(m_nIndex, SFrameStatClock() - m_nStart);
}

// ---------------------------------------------------------------------------

int64_t SDistSq2D(const SPoint2& a, const SPoint2& b)
{
    // Each difference is formed in unsigned 32-bit arithmetic and read back as signed before
    // widening, e.g. a.x = 3 and b.x = 10 give -7; the squares are summed in 64 bits.
    const auto dx = static_cast<int64_t>(
        static_cast<int32_t>(static_cast<uint32_t>(a.x) - static_cast<uint32_t>(b.x)));
    const auto dy = static_cast<int64_t>(
        static_cast<int32_t>(static_cast<uint32_t>(a.y) - static_cast<uint32_t>(b.y)));
    return dx * dx + dy * dy;
}

int32_t SDist2D(const SPoint2& a, const SPoint2& b, const SMathUtility& math)
{
    // The square root of the 64-bit squared distance comes from the supplied math utility.
    return math.Sqrt64(SDistSq2D(a, b));
}
