#include "core/frame_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "sys/clock.h"

namespace {

// A callback's context: the scheduler times (ms since start) of its runs.
// A callback may also move the test clock, as if its work took time.
struct Recorder {
    explicit Recorder(SFrameScheduler* s = nullptr) : sched(s) {}
    SFrameScheduler* sched;
    std::vector<int64_t> runs;
    uint32_t workMs = 0;
};

void RecordRun(void* context)
{
    auto* r = static_cast<Recorder*>(context);
    r->runs.push_back(r->sched->Now());
    if (r->workMs != 0)
        plat::AdvanceTestClock(r->workMs);
}

void OtherTick(void* context)
{
    RecordRun(context);
}

class FrameSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetTestClock(kClockStart, 1700000000); }
    void TearDown() override { plat::ClearTestClock(); }

    // Ticks once per `step` ms until `until` ms after the start.
    void RunUntil(SFrameScheduler& sched, int64_t until, uint32_t step = 1)
    {
        while (sched.Now() < until) {
            plat::AdvanceTestClock(step);
            sched.Tick();
        }
    }

    static constexpr uint32_t kClockStart = 5000;
};

TEST_F(FrameSchedulerTest, FirstRunsAreStaggeredOneSecondAfterStart)
{
    struct Case {
        int32_t group;
        int count;
        std::vector<int64_t> firstRuns;  // of the first callbacks, ms after start
    };
    const Case cases[] = {
        {4, 4, {1000, 1025, 1050, 1075}},   // 100 ms / 4 = 25
        {4, 40, {1000, 1003, 1006, 1009}},  // 100 / 40 = 2, raised to 3
        {8, 1, {1000}},
        {0, 2, {1000, 1005}},
        {2, 7, {1000, 1005, 1010}},         // 41 / 7 = 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("group " + std::to_string(c.group) + " x" + std::to_string(c.count));
        SFrameScheduler sched;
        std::vector<Recorder> recs(static_cast<size_t>(c.count));
        for (Recorder& r : recs) {
            r.sched = &sched;
            ASSERT_EQ(sched.Register(c.group, &RecordRun, &r), 1);
        }
        sched.Start();
        RunUntil(sched, 1200);
        for (size_t k = 0; k < c.firstRuns.size(); ++k) {
            ASSERT_FALSE(recs[k].runs.empty()) << "callback " << k;
            EXPECT_EQ(recs[k].runs.front(), c.firstRuns[k]) << "callback " << k;
        }
        // The last one of 40 at 3 ms spacing: 1,117 ms.
        if (c.count == 40) {
            EXPECT_EQ(recs.back().runs.front(), 1117);
        }
    }
}

TEST_F(FrameSchedulerTest, LateCallbackRunsAtMostThreeTimesAndKeepsTheRemainder)
{
    SFrameScheduler sched;
    Recorder fast{&sched};
    ASSERT_EQ(sched.Register(0, &RecordRun, &fast), 1);
    sched.Start();
    RunUntil(sched, 1000);
    ASSERT_EQ(fast.runs.size(), 1u);

    // A 95 ms pause: nine intervals are due, three run. Each run takes 2 ms.
    fast.workMs = 2;
    plat::AdvanceTestClock(95);
    sched.Tick();
    EXPECT_EQ(fast.runs.size(), 4u);
    // The last-run time lies 5 ms (95 mod 10) before the time read after the
    // calls (1,095 + 3 x 2).
    EXPECT_EQ(sched.GetGroup(0).callbacks[0].lastRun, 1101 - 5);

    // So the next run is due 10 ms after that: at 1,106, not before.
    fast.workMs = 0;
    plat::AdvanceTestClock(4);  // 1,105
    sched.Tick();
    EXPECT_EQ(fast.runs.size(), 4u);
    plat::AdvanceTestClock(1);  // 1,106
    sched.Tick();
    EXPECT_EQ(fast.runs.size(), 5u);
}

TEST_F(FrameSchedulerTest, SingleLateRunCarriesTheFractionOfAnInterval)
{
    SFrameScheduler sched;
    Recorder slow{&sched};
    sched.Register(8, &RecordRun, &slow);
    sched.Start();
    RunUntil(sched, 1000);
    ASSERT_EQ(slow.runs.size(), 1u);

    plat::AdvanceTestClock(1500);  // 2,500
    sched.Tick();
    EXPECT_EQ(slow.runs.size(), 2u);  // once, not twice
    EXPECT_EQ(sched.GetGroup(8).callbacks[0].lastRun, 2000);

    RunUntil(sched, 2999);
    EXPECT_EQ(slow.runs.size(), 2u);
    RunUntil(sched, 3000);
    ASSERT_EQ(slow.runs.size(), 3u);
    EXPECT_EQ(slow.runs.back(), 3000);  // 500 ms after the late run
}

TEST_F(FrameSchedulerTest, CallbackRegisteredAfterStartCatchesUpThreeIntervals)
{
    SFrameScheduler sched;
    sched.Start();
    Recorder late{&sched};
    sched.Register(4, &RecordRun, &late);
    EXPECT_EQ(sched.GetGroup(4).callbacks[0].lastRun, 0);
    plat::AdvanceTestClock(299);
    sched.Tick();
    EXPECT_EQ(late.runs.size(), 2u);
    plat::AdvanceTestClock(301);  // 600: three intervals since the last run
    sched.Tick();
    EXPECT_EQ(late.runs.size(), 5u);
}

TEST_F(FrameSchedulerTest, RegisterRefusesBadGroupsAndNullFunctions)
{
    SFrameScheduler sched;
    Recorder r{&sched};
    EXPECT_EQ(sched.Register(-1, &RecordRun, &r), 0);
    EXPECT_EQ(sched.Register(9, &RecordRun, &r), 0);
    EXPECT_EQ(sched.Register(0, nullptr, &r), 0);
    for (int32_t g = 0; g < SFrameScheduler::kGroupCount; ++g)
        EXPECT_TRUE(sched.GetGroup(g).callbacks.empty());
    EXPECT_EQ(sched.Register(8, &RecordRun, nullptr), 1);  // a null context is the callback's business
}

// A callback that registers more callbacks into its own group while the
// tick walks that group.
struct Spawner {
    SFrameScheduler* sched;
    Recorder child;
    int spawned = 0;
};

void SpawnMore(void* context)
{
    auto* s = static_cast<Spawner*>(context);
    for (int i = 0; i < 50; ++i)
        s->sched->Register(0, &RecordRun, &s->child);
    ++s->spawned;
}

TEST_F(FrameSchedulerTest, RegisteringFromACallbackDuringTheTickIsSafe)
{
    SFrameScheduler sched;
    Spawner s{&sched, Recorder{&sched}};
    sched.Register(0, &SpawnMore, &s);
    sched.Start();
    RunUntil(sched, 1000);
    EXPECT_EQ(s.spawned, 1);
    EXPECT_EQ(sched.GetGroup(0).callbacks.size(), 51u);
    EXPECT_EQ(sched.GetGroup(0).callbacks[0].lastRun, 1000);
}

TEST_F(FrameSchedulerTest, TimeScaleChangesEveryIntervalAndIsBounded)
{
    struct Case {
        float scale;
        float kept;          // the scale afterwards (starting from 1.0)
        int64_t interval50;  // the scaled interval of the 50 ms group
        int64_t interval10;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.0f, 1.0f, 50, 10},  // ignored
        {-2.0f, 1.0f, 50, 10},
        {nan, 1.0f, 50, 10},
        {0.5f, 0.5f, 100, 20},
        {2.0f, 2.0f, 25, 5},
        {10.0f, 10.0f, 5, 1},
        {1000.0f, 10.0f, 5, 1},  // bounded: the 10 ms group never reaches 0
        {std::numeric_limits<float>::infinity(), 10.0f, 5, 1},
        // The float 0.001 lies a little above 0.001 and the quotient is
        // truncated.
        {1e-9f, SFrameScheduler::kMinTimeScale, 49999, 9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        SFrameScheduler sched;
        float seen = -1.0f;
        sched.SetTimeScaleSink([](void* ctx, float s) { *static_cast<float*>(ctx) = s; }, &seen);
        sched.SetTimeScale(c.scale);
        EXPECT_FLOAT_EQ(sched.GetTimeScale(), c.kept);
        EXPECT_EQ(sched.ScaledInterval(3), c.interval50);
        EXPECT_EQ(sched.ScaledInterval(0), c.interval10);
        if (c.kept == 1.0f) {
            EXPECT_EQ(seen, -1.0f);  // an ignored scale is not passed on
        } else {
            EXPECT_FLOAT_EQ(seen, c.kept);
        }
    }
}

TEST_F(FrameSchedulerTest, HalfTimeScaleRunsA50MsCallbackEvery100Ms)
{
    SFrameScheduler sched;
    Recorder r{&sched};
    sched.Register(3, &RecordRun, &r);
    sched.Start();
    sched.SetTimeScale(0.5f);
    RunUntil(sched, 1400);
    ASSERT_GE(r.runs.size(), 4u);
    for (size_t i = 1; i < r.runs.size(); ++i)
        EXPECT_EQ(r.runs[i] - r.runs[i - 1], 100);
}

TEST_F(FrameSchedulerTest, LargestTimeScaleTicksWithoutDividingByZero)
{
    SFrameScheduler sched;
    Recorder r{&sched};
    sched.Register(0, &RecordRun, &r);
    sched.Start();
    sched.SetTimeScale(50.0f);  // would make the 10 ms group's interval 0
    RunUntil(sched, 1000);
    const size_t before = r.runs.size();
    plat::AdvanceTestClock(7);
    sched.Tick();
    EXPECT_EQ(r.runs.size() - before, 3u);  // 7 intervals of 1 ms due, 3 run
}

TEST_F(FrameSchedulerTest, KeepsItsRhythmAcrossTheTimerWrap)
{
    plat::SetTestClock(0xFFFFFF00u, 1700000000);
    SFrameScheduler sched;
    Recorder r{&sched};
    sched.Register(4, &RecordRun, &r);
    sched.Start();
    EXPECT_EQ(sched.GetStartTime(), 0xFFFFFF00u);
    RunUntil(sched, 3000, 10);  // the timer wraps 256 ms after the start
    ASSERT_EQ(r.runs.size(), 21u);
    EXPECT_EQ(r.runs.front(), 1000);
    for (size_t i = 1; i < r.runs.size(); ++i)
        EXPECT_EQ(r.runs[i] - r.runs[i - 1], 100);
    EXPECT_EQ(sched.GetLastTickEnd(), 3000u);
}

TEST_F(FrameSchedulerTest, KeepsRunningLongerThanTheTimerRange)
{
    plat::SetTestClock(0xFFFFFF00u, 1700000000);
    SFrameScheduler sched;
    Recorder r{&sched};
    sched.Register(8, &RecordRun, &r);
    sched.Start();
    // Three steps of 2^31 - 1 ms: together more than the 32-bit range, so a
    // time measured as a plain 32-bit difference from the start would come
    // back below the last run and the callback would stop.
    for (int step = 1; step <= 3; ++step) {
        plat::AdvanceTestClock(0x7FFFFFFFu);
        sched.Tick();
        EXPECT_EQ(r.runs.size(), 3u * static_cast<size_t>(step)) << "step " << step;
    }
    EXPECT_EQ(r.runs.back(), 3 * int64_t{0x7FFFFFFF});
}

TEST_F(FrameSchedulerTest, RestartMovieTickDelaysOnlyTheMovieCallback)
{
    SFrameScheduler sched;
    Recorder movie{&sched};
    Recorder other{&sched};
    sched.Register(3, &OtherTick, &other);
    sched.Register(3, &RecordRun, &movie);
    sched.SetMovieTickFunc(&RecordRun);
    sched.Start();
    RunUntil(sched, 1030);
    ASSERT_EQ(movie.runs.size(), 1u);  // at 1,025

    EXPECT_EQ(sched.RestartMovieTick(), 1030u);
    EXPECT_EQ(sched.GetGroup(3).callbacks[1].lastRun, 1030);
    EXPECT_EQ(sched.GetGroup(3).callbacks[0].lastRun, 1000);  // untouched
    RunUntil(sched, 1079);
    EXPECT_EQ(movie.runs.size(), 1u);
    RunUntil(sched, 1080);
    EXPECT_EQ(movie.runs.size(), 2u);
}

TEST_F(FrameSchedulerTest, RestartMovieTickWithoutTheMovieCallbackChangesNothing)
{
    SFrameScheduler sched;
    Recorder other{&sched};
    sched.Register(3, &OtherTick, &other);
    sched.Start();
    plat::AdvanceTestClock(40);
    EXPECT_EQ(sched.RestartMovieTick(), 40u);  // no movie function set
    sched.SetMovieTickFunc(&RecordRun);        // set, but not registered
    EXPECT_EQ(sched.RestartMovieTick(), 40u);
    EXPECT_EQ(sched.GetGroup(3).callbacks[0].lastRun, 1000 - 50);
}

// ---------------------------------------------------------------------------

class FrameStatsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SSetFrameStatMode(0);
        SSetFrameStats(nullptr);
    }
    SFrameStats m_stats;
};

TEST_F(FrameStatsTest, ProbesCountOnlyWhileTheSwitchIsOn)
{
    SSetFrameStats(&m_stats);
    { SFrameStatProbe probe(15); }
    EXPECT_EQ(m_stats.counters[15].calls, 0);

    SSetFrameStatMode(1);
    for (int i = 0; i < 3; ++i) {
        SFrameStatProbe probe(15);
    }
    { SFrameStatProbe probe(&m_stats, 127); }
    { SFrameStatProbe probe(128); }  // out of range: counts nothing
    { SFrameStatProbe probe(-1); }
    EXPECT_EQ(m_stats.counters[15].calls, 3);
    EXPECT_EQ(m_stats.perFrame[15].runs, 3);
    EXPECT_EQ(m_stats.counters[127].calls, 1);
    EXPECT_GE(m_stats.counters[15].total, m_stats.counters[15].maxSpan);

    // Switched on while a probe is open: that probe has no start reading.
    SSetFrameStatMode(0);
    {
        SFrameStatProbe probe(16);
        SSetFrameStatMode(1);
    }
    EXPECT_EQ(m_stats.counters[16].calls, 0);

    // Without tables, index-only probes count nowhere.
    SSetFrameStats(nullptr);
    { SFrameStatProbe probe(15); }
    EXPECT_EQ(m_stats.counters[15].calls, 3);
}

TEST_F(FrameStatsTest, SpansAddUpAndANegativeSpanIsReportedNotCounted)
{
    m_stats.AddSpan(5, 40);
    m_stats.AddSpan(5, 100);
    m_stats.AddSpan(5, 7);
    EXPECT_EQ(m_stats.counters[5].calls, 3);
    EXPECT_EQ(m_stats.counters[5].total, 147);
    EXPECT_EQ(m_stats.counters[5].maxSpan, 100);
    EXPECT_EQ(m_stats.perFrame[5].largest, 100);

    testing::internal::CaptureStdout();
    m_stats.AddSpan(5, -3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Huge counter!!-3\n");
    EXPECT_EQ(m_stats.counters[5].calls, 3);

    m_stats.ClearCounters();
    EXPECT_EQ(m_stats.counters[5].calls, 0);
}

TEST_F(FrameStatsTest, DumpShowsRecordsAboveOneAndClearsThem)
{
    char text[kFrameStatDumpBytes];
    const std::string begin = "BeginEFState:----------------------------------\n";
    const std::string end = "EndEFState:----------------------------------\n";

    m_stats.AddSpan(3, 1);    // a total of 1 is not shown
    m_stats.AddSpan(40, 500); // beyond record 26: not shown
    EXPECT_EQ(m_stats.DumpPerFrame(text, sizeof text), begin.size() + end.size());
    EXPECT_EQ(std::string(text), begin + end);

    m_stats.AddSpan(2, 1500);
    m_stats.AddSpan(2, 2500);
    m_stats.DumpPerFrame(text, sizeof text);
    EXPECT_EQ(std::string(text), begin +
                                     "Staticstic Item:2 ----------------- \n"
                                     "TotalPerframe:4.000000ms \n"
                                     "MaxElapsed Perframe:2.500000ms \n"
                                     "RunTimePerFrame: 2.000000\n"
                                     "--------------------------\n" +
                                     end);
    // Cleared by the dump; the counters stay.
    EXPECT_EQ(m_stats.perFrame[2].total, 0);
    EXPECT_EQ(m_stats.counters[2].calls, 2);
    m_stats.DumpPerFrame(text, sizeof text);
    EXPECT_EQ(std::string(text), begin + end);
}

TEST_F(FrameStatsTest, DumpIntoASmallBufferIsCutAndTerminated)
{
    for (int i = 0; i < kFrameStatDumpCount; ++i)
        m_stats.AddSpan(i, 1000);
    char text[64];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(m_stats.DumpPerFrame(text, sizeof text), sizeof text - 1);
    EXPECT_EQ(text[sizeof text - 1], '\0');
    EXPECT_EQ(std::string(text).rfind("BeginEFState:", 0), 0u);
}

TEST(Distance2DTest, SquaresAndRoots)
{
    struct Case {
        SPoint2 a, b;
        int64_t sq;
    };
    const Case cases[] = {
        {{0, 0}, {3, 4}, 25},
        {{-3, -4}, {0, 0}, 25},
        {{100000, 0}, {0, 100000}, 20000000000},
        // Differences wrap in 32 bits, as the positions' arithmetic does.
        {{INT32_MAX, 0}, {INT32_MIN, 0}, 1},
        {{-1000000, 7}, {1000000, 7}, 4000000000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SDistSq2D(c.a, c.b), c.sq) << c.a.x << "," << c.a.y;

    SMathUtility math;
    ASSERT_EQ(math.Init(), 1);
    EXPECT_EQ(SDist2D({0, 0}, {3, 4}, math), 5);
    EXPECT_EQ(SDist2D({10, 10}, {10, 10}, math), 0);
    EXPECT_EQ(SDist2D({0, 0}, {30000, 40000}, math), 50000);
}

}  // namespace

// A thread that ticks may sleep what MsUntilDue answers: the answer before
// Start, at the first runs, between runs and with a time scale.
TEST_F(FrameSchedulerTest, MsUntilDueIsTheWaitForTheNextCallback)
{
    struct Case {
        const char* what;
        float scale;
        uint32_t advanceMs;   // after Start, before asking (with a tick)
        int64_t expected;
    };
    const Case cases[] = {
        {"at the start: the first run is a second away", 1.0f, 0, 1000},
        {"just before the first run", 1.0f, 999, 1},
        {"the first run is due", 1.0f, 1000, 10},         // ticked: the 10 ms group is next
        {"between runs of the 10 ms group", 1.0f, 1004, 6},
        {"twice the speed halves the interval", 2.0f, 1000, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::SetTestClock(kClockStart, 1700000000);
        SFrameScheduler sched;
        Recorder fast(&sched), slow(&sched);
        ASSERT_EQ(sched.Register(0, RecordRun, &fast), 1);
        ASSERT_EQ(sched.Register(8, RecordRun, &slow), 1);
        sched.Start();
        sched.SetTimeScale(c.scale);
        plat::AdvanceTestClock(c.advanceMs);
        if (c.advanceMs >= 1000)
            sched.Tick();
        EXPECT_EQ(sched.MsUntilDue(), c.expected);
    }
}

TEST_F(FrameSchedulerTest, MsUntilDueIsMinusOneWithoutCallbacksAndZeroWhenLate)
{
    SFrameScheduler sched;
    sched.Start();
    EXPECT_EQ(sched.MsUntilDue(), -1);
    Recorder r(&sched);
    ASSERT_EQ(sched.Register(4, RecordRun, &r), 1);
    sched.Start();
    plat::AdvanceTestClock(5000);   // far past the first run, not ticked
    EXPECT_EQ(sched.MsUntilDue(), 0);
}

// A loop that sleeps exactly until the next due callback, then ticks, runs
// every callback of every group at its time: the same runs as a loop that
// ticks every millisecond.
TEST_F(FrameSchedulerTest, SleepingUntilDueKeepsEveryCallbackOnItsRhythm)
{
    const auto runAll = [](bool sleepUntilDue, int64_t untilMs) {
        plat::SetTestClock(kClockStart, 1700000000);
        SFrameScheduler sched;
        std::vector<Recorder> recorders;
        recorders.reserve(SFrameScheduler::kGroupCount * 2);
        for (int32_t g = 0; g < SFrameScheduler::kGroupCount; ++g)
            for (int k = 0; k < 2; ++k) {
                recorders.emplace_back(&sched);
                EXPECT_EQ(sched.Register(g, RecordRun, &recorders.back()), 1);
            }
        sched.Start();
        int64_t ticks = 0;
        while (sched.Now() < untilMs) {
            const int64_t wait = sleepUntilDue ? sched.MsUntilDue() : 1;
            EXPECT_GE(wait, 0);
            plat::AdvanceTestClock(static_cast<uint32_t>(std::max<int64_t>(wait, 1)));
            sched.Tick();
            ++ticks;
        }
        std::vector<std::vector<int64_t>> runs;
        for (const Recorder& r : recorders)
            runs.push_back(r.runs);
        return std::make_pair(runs, ticks);
    };
    const auto [polled, polledTicks] = runAll(false, 5000);
    const auto [slept, sleptTicks] = runAll(true, 5000);
    EXPECT_EQ(slept, polled);
    // The 10 ms group alone needs 400 wakes in 4 s of runs; the rest fall
    // between them, far fewer than one tick per millisecond.
    EXPECT_LT(sleptTicks, polledTicks / 2);
    ASSERT_FALSE(slept.front().empty());
    EXPECT_EQ(slept.front().front(), 1000);
}
