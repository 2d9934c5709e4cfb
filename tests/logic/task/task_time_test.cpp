// Opening times of tasks, battle race windows and festival dates, all on
// local standard time; the date conversion itself is compared with Python's
// datetime and zoneinfo.
#include <climits>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "base/file_utils.h"
#include "config/cfg_list.h"
#include "config/quiz_race_tables.h"
#include "config/task_tables.h"
#include "script/script_env.h"
#include "sys/clock.h"
#include "task/task_time.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/player/player_test_util.h"
#include "tests/support/test_support.h"

namespace {

// Seconds per day and per hour, used to spell the expected offsets below; for example 6 * kDay +
// 36000 is a Saturday 20:00 asked on the Sunday before at 10:00.
constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;

// Fixed zone without daylight saving time, eight hours east of UTC.
constexpr const char* kZone = "CST-8";

// The Unix time of a local time in kZone.
int64_t At(int y, int mo, int d, int h, int mi, int s = 0)
{
    // The seconds depend on the process time zone in force at the call, so every test that uses At
    // or June first sets kZone with a ScopedTimeZone.
    return SDateTime{y, mo, d, h, mi, s, 0}.ToTime();
}

// 2024-06-02 is a Sunday, 2024-06-08 a Saturday.
constexpr int kYear = 2024;
constexpr int kJune = 6;
// June(8, 21, 0) is Saturday 2024-06-08 at 21:00 local time; the seconds default to 0.
int64_t June(int day, int h, int mi, int s = 0) { return At(kYear, kJune, day, h, mi, s); }

// ---------------------------------------------------------------- SDateTime::ToTime against Python

struct Query {
    // Signed 32-bit fields, so zero, negative and too large values reach both the script and
    // ToTime unchanged.
    int32_t y, mo, d, h, mi, s;
};

// Builds the reference tool's standard input, one "totime" line per query in vector order. The
// tool answers one line per query in that same order, and the answers are matched back by index
// alone.
std::string QueryLines(const char* zone, const std::vector<Query>& queries)
{
    std::ostringstream out;
    for (const Query& q : queries)
        out << "totime " << zone << ' ' << q.y << ' ' << q.mo << ' ' << q.d << ' ' << q.h << ' ' << q.mi << ' '
            << q.s << '\n';
    return out.str();
}

std::vector<Query> DateQueries()
{
    // Carry cases follow the usual normalisation: month 13 is January of the next year, month 0 is
    // December of the year before, and hour 24 is the next midnight.
    std::vector<Query> q = {
        // Around the daylight saving changes of the zones below (both
        // hemispheres), inside the skipped and the repeated hour.
        {2023, 3, 26, 2, 30, 0}, {2023, 10, 29, 2, 30, 0}, {2023, 3, 12, 2, 30, 0}, {2023, 11, 5, 1, 30, 0},
        {2018, 11, 4, 0, 30, 0}, {2019, 2, 16, 23, 30, 0}, {2023, 4, 2, 1, 45, 0}, {2023, 10, 1, 2, 15, 0},
        {1988, 4, 10, 2, 30, 0}, {1988, 7, 1, 12, 0, 0},
        // Fields outside their ranges carry over.
        {2023, 13, 1, 0, 0, 0}, {2023, 0, 1, 0, 0, 0}, {2023, -11, 1, 0, 0, 0}, {2023, -12, 31, 0, 0, 0},
        {2024, 3, 0, 0, 0, 0}, {2023, 2, 29, 0, 0, 0}, {2023, 7, 1, 24, 0, 0}, {2023, 7, 1, 0, -1, 0},
        {2023, 7, 1, 0, 0, 60}, {2023, 7, 1, -25, 0, 0}, {2023, 1, 400, 0, 0, 0}, {2023, 7, 1, 12, 600, -3600},
        {1970, 1, 1, 0, 0, 0}, {2038, 1, 19, 3, 14, 8}, {2100, 2, 28, 23, 59, 59},
    };
    // And a fixed sample of ordinary dates.
    std::mt19937 gen(29);
    // Years run from 1971 to 2036 and days only up to 28, so every month has them; hours are 0-23
    // and minutes and seconds 0-59. The fixed seed gives the same 300 dates on every run. The
    // elements of a braced list are evaluated left to right, so the order of the gen() calls is
    // fixed too.
    for (int i = 0; i < 300; ++i) {
        q.push_back({static_cast<int32_t>(1971 + gen() % 66), static_cast<int32_t>(1 + gen() % 12),
                     static_cast<int32_t>(1 + gen() % 28), static_cast<int32_t>(gen() % 24),
                     static_cast<int32_t>(gen() % 60), static_cast<int32_t>(gen() % 60)});
    }
    return q;
}

// For each zone the reference script answers all queries in one run. Then the process zone is set
// to the same name, and each ToTime result is compared as text with the script's line of the same
// index.
TEST(DateTimeToTime, MatchesPythonZoneinfoAsStandardTime)
{
    // Zones with and without daylight saving time, north and south, whole
    // and half hours; each compared on the same dates.
    const char* zones[] = {"UTC",           "Asia/Shanghai",    "Europe/Berlin",       "America/New_York",
                           "America/Sao_Paulo", "Australia/Lord_Howe", "America/St_Johns", "Asia/Kolkata"};
    const std::vector<Query> queries = DateQueries();
    for (const char* zone : zones) {
        // An ASSERT here ends the whole test, so a failing run or a wrong line count for one zone
        // skips the zones after it. With a wrong count the index pairing below would not hold.
        zktest::CommandResult ref = zktest::RunTool("task_time_reference.py", {}, QueryLines(zone, queries));
        ASSERT_EQ(ref.exitCode, 0) << zone;
        const std::vector<std::string> lines = zktest::Lines(ref.out);
        ASSERT_EQ(lines.size(), queries.size()) << zone;
        // The colon form of TZ names a zone of the system's zone database rather than a POSIX rule
        // such as kZone. The zone holds for this pass of the loop.
        zktest::ScopedTimeZone tz((std::string(":") + zone).c_str());
        for (size_t i = 0; i < queries.size(); ++i) {
            const Query& q = queries[i];
            // The last field is 6 for every date, yet the answer must equal Python's, so ToTime's
            // result may not depend on it.
            const SDateTime dt{q.y, q.mo, q.d, q.h, q.mi, q.s, 6};
            EXPECT_EQ(std::to_string(dt.ToTime()), lines[i])
                << zone << " " << q.y << "-" << q.mo << "-" << q.d << " " << q.h << ":" << q.mi << ":" << q.s;
        }
    }
}

// This test checks the reverse direction. FromTime splits each Unix time into year, month, day,
// hour, minute, second and weekday, and these are printed space-separated in the order the script
// prints them.
TEST(DateTimeToTime, FromTimeFieldsMatchPython)
{
    const int64_t times[] = {0, 1367885049, 1688212800, 1698543000, 1711846800, 2145916800};
    for (const char* zone : {"Europe/Berlin", "Australia/Lord_Howe", "Asia/Shanghai"}) {
        std::string input;
        for (int64_t t : times)
            input += std::string("fromtime ") + zone + " " + std::to_string(t) + "\n";
        zktest::CommandResult ref = zktest::RunTool("task_time_reference.py", {}, input);
        ASSERT_EQ(ref.exitCode, 0);
        const std::vector<std::string> lines = zktest::Lines(ref.out);
        // There are six times per zone, so six lines are expected.
        ASSERT_EQ(lines.size(), std::size(times));
        zktest::ScopedTimeZone tz((std::string(":") + zone).c_str());
        for (size_t i = 0; i < std::size(times); ++i) {
            SDateTime dt;
            dt.FromTime(times[i]);
            std::ostringstream got;
            got << dt.m_nYear << ' ' << dt.m_nMonth << ' ' << dt.m_nDay << ' ' << dt.m_nHour << ' ' << dt.m_nMinute
                << ' ' << dt.m_nSecond << ' ' << dt.m_nWeekday;
            EXPECT_EQ(got.str(), lines[i]) << zone << " " << times[i];
        }
    }
}

TEST(DateTimeToTime, ExtremeFieldsHaveADefinedResult)
{
    // kZone has no daylight saving time, so only the carry arithmetic can move these results.
    zktest::ScopedTimeZone tz(kZone);
    // Any numbers can come from data and scripts: the year and month are
    // combined in 64 bits (the sanitizer build catches an overflow).
    EXPECT_EQ((SDateTime{INT32_MIN, 1, 1, 0, 0, 0, 0}.ToTime()), -1);
    // INT32_MAX months on top of year INT32_MAX carries roughly another 178 million years, and the
    // result must still be -1.
    EXPECT_EQ((SDateTime{INT32_MAX, INT32_MAX, 1, 0, 0, 0, 0}.ToTime()), -1);
    EXPECT_EQ((SDateTime{INT32_MIN, INT32_MIN, 1, 0, 0, 0, 0}.ToTime()), -1);
    // Month INT32_MIN is 178,956,971 years and 4 months back (2^31 + 1 =
    // 178,956,971 x 12 - 3), so from a year that far ahead it is April 2000.
    EXPECT_EQ((SDateTime{178958971, INT32_MIN, 1, 0, 0, 0, 0}.ToTime()), (SDateTime{2000, 4, 1, 0, 0, 0, 0}.ToTime()));
    // Hour, minute and second are all at INT32_MAX. No result is checked; the call only has to
    // return.
    SDateTime wide{2023, 7, 1, INT32_MAX, INT32_MAX, INT32_MAX, 0};
    (void)wide.ToTime();  // defined, whatever mktime makes of it
}

// ---------------------------------------------------------------- task opening times

class TaskOpenTimeTest : public ::testing::Test {
protected:
    // The zone is constructed before each test body and destroyed after it, so every task opening
    // test reads its dates in kZone.
    zktest::ScopedTimeZone tz{kZone};
};

TEST_F(TaskOpenTimeTest, ParsesTheRowTexts)
{
    // The duration is end minus start in seconds. "20:30-22:15" gives (1335 - 1230) * 60 = 6300. A
    // time with no end part ends at 00:00, so "20:30" alone gives -73800. "+1:-5-2:5" reads 1:-5
    // to 2:5, which is 125 - 55 = 70 minutes.
    const struct Case {
        int32_t type;
        const char* date;
        const char* time;
        int32_t year, month, day, sh, sm, eh, em, duration;
    } cases[] = {
        {0, "2013-05-07", "20:30-22:15", 2013, 5, 7, 20, 30, 22, 15, (105) * 60},
        {0, "2013-05", "20:30", 2013, 5, 0, 20, 30, 0, 0, (-20 * 60 - 30) * 60},
        // Blanks may stand before a number, not before a separator.
        {0, "2013- 5-7", "8:00-9:00", 2013, 5, 7, 8, 0, 9, 0, 3600},
        {0, "2013 -5-7", "8:00 -9:00", 2013, 0, 0, 8, 0, 0, 0, -8 * 3600},
        {1, "2013-05-07", "", 0, 0, 0, 0, 0, 23, 59, 86340},           // other types read no date
        {2, "6", "00:00-00:00", 0, 0, 6, 0, 0, 0, 0, 0},
        {2, "3rd", "10:00-11:00", 0, 0, 3, 10, 0, 11, 0, 3600},
        {2, "x", "10:00-11:00", 0, 0, 0, 10, 0, 11, 0, 3600},
        {3, "", "+1:-5-2:5", 0, 0, 0, 1, -5, 2, 5, 70 * 60},
        // Numbers past 32 bits are held at the limits and the duration is
        // held too, never wrapped.
        {1, "", "99999999999:00-0:00", 0, 0, 0, INT32_MAX, 0, 0, 0, INT32_MIN},
        {1, "", "-99999999999:00-99999999999:00", 0, 0, 0, INT32_MIN, 0, INT32_MAX, 0, INT32_MAX},
    };
    for (const Case& c : cases) {
        // For date type 2 only the leading number of the date is kept as m_nDay, so "3rd" gives 3
        // and "x" gives 0. "2013 -5-7" stops after the year because the blank stands before a
        // separator.
        const STaskOpenTime t(7, c.type, c.date, c.time);
        EXPECT_EQ(t.m_nTaskId, 7u);
        EXPECT_EQ(t.m_nDateType, c.type);
        EXPECT_EQ(t.m_nYear, c.year) << c.date;
        EXPECT_EQ(t.m_nMonth, c.month) << c.date;
        EXPECT_EQ(t.m_nDay, c.day) << c.date;
        EXPECT_EQ(t.m_nStartHour, c.sh) << c.time;
        EXPECT_EQ(t.m_nStartMinute, c.sm) << c.time;
        EXPECT_EQ(t.m_nEndHour, c.eh) << c.time;
        EXPECT_EQ(t.m_nEndMinute, c.em) << c.time;
        EXPECT_EQ(t.m_nDuration, c.duration) << c.time;
    }
}

TEST_F(TaskOpenTimeTest, ReadsTheTaskRowOfTheId)
{
    // The schema's column order decides the index each named cell is written to.
    const auto& cols = gTaskCfgSetCreator.GetSchema().columns;
    // Looks a column up by name. An unknown name records a failure and falls back to column 0, the
    // id column.
    auto column = [&](const char* name) {
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].name == name)
                return static_cast<int32_t>(i);
        ADD_FAILURE() << name;
        return 0;
    };
    // Each row is a list of (column index, text) pairs with the task id in column 0. Task 2 is
    // given no time text, and reads as all day.
    cfgtest::TablePtr table = cfgtest::ParseRows(
        gTaskCfgSetCreator, {{{0, "1"}, {column("datetype"), "2"}, {column("dateparam"), "5"},
                              {column("timeparam"), "19:00-21:30"}},
                             {{0, "2"}, {column("datetype"), "0"}, {column("dateparam"), "2024-06-08"}}});
    ASSERT_TRUE(table);
    // The id constructor finds that id's row and reads its date type, date text and time text.
    const STaskOpenTime first(1, table.get());
    EXPECT_EQ(first.m_nDateType, 2);
    EXPECT_EQ(first.m_nDay, 5);
    EXPECT_EQ(first.m_nStartHour, 19);
    EXPECT_EQ(first.m_nEndMinute, 30);
    const STaskOpenTime second(2, table.get());
    EXPECT_EQ(second.m_nYear, 2024);
    EXPECT_EQ(second.m_nDay, 8);
    // With no time text the hours are 00:00-23:59: 23 * 3600 + 59 * 60 = 86340.
    EXPECT_EQ(second.m_nDuration, 86340);
    // Ids without a row, id 0 included, never open.
    for (uint32_t id : {0u, 3u, 0xFFFFFFFFu}) {
        // An id with no row gets date type -1, is never enabled and reports week state 2.
        const STaskOpenTime none(id, table.get());
        EXPECT_EQ(none.m_nDateType, -1) << id;
        EXPECT_FALSE(none.IsTaskEnableAt(June(8, 12, 0))) << id;
        EXPECT_EQ(none.GetWeakStateAt(June(8, 12, 0)), 2) << id;
    }
}

TEST_F(TaskOpenTimeTest, AnswersAtTheseTimes)
{
    // toOpen and toClose are the answers of GetLeftTimeToOpenAt with 1 and with 0. day and week
    // are the expected day and week states.
    struct Case {
        const char* what;
        int32_t type;
        const char* date;
        const char* time;
        int64_t now;
        int64_t toOpen, toClose;
        bool open;
        int32_t day, week;
    };
    // Day state 0 means off the rule's day or no duration, and 1 means up to and within the
    // opening minute. State 2 runs from then through the closing minute, and 3 comes after it.
    // Week state is 2 for every rule that is not a weekday rule. "Wednesday on Saturday" finds
    // this week's Wednesday behind it and moves 7 days on to the next one.
    const Case cases[] = {
        // Empty hours: 00:00 to 23:59, closed in the day's last minute.
        {"all day, noon", 1, "", "", June(3, 12, 0, 30), -12 * kHour, 11 * kHour + 59 * 60, true, 2, 2},
        {"all day, 23:59:30", 1, "", "", June(3, 23, 59, 30), -(23 * kHour + 59 * 60), 0, false, 2, 2},
        {"all day, midnight", 1, "", "", June(3, 0, 0, 0), 0, 23 * kHour + 59 * 60, true, 1, 2},
        // No duration: never open, no day state.
        {"00:00-00:00 at 00:00", 1, "", "00:00-00:00", June(3, 0, 0), 0, 0, false, 0, 2},
        {"00:00-00:00 at noon", 1, "", "00:00-00:00", June(3, 12, 0), -12 * kHour, -12 * kHour, false, 0, 2},
        // Saturday's rule asked on Sunday, and on Saturday evening.
        {"Saturday on Sunday", 2, "6", "20:00-22:00", June(2, 10, 0, 20), 6 * kDay + 36000, 6 * kDay + 43200, false,
         0, 1},
        {"Saturday at 21:00", 2, "6", "20:00-22:00", June(8, 21, 0), -kHour, kHour, true, 2, 2},
        {"Saturday at 23:00", 2, "6", "20:00-22:00", June(8, 23, 0), -3 * kHour, -kHour, false, 3, 2},
        {"Wednesday on Saturday", 2, "3", "20:00-22:00", June(8, 10, 0), -3 * kDay + 10 * kHour + 7 * kDay,
         -3 * kDay + 12 * kHour + 7 * kDay, false, 0, 3},
        // Exactly at the opening: still "before", yet open.
        {"at the opening", 1, "", "20:00-22:00", June(5, 20, 0), 0, 2 * kHour, true, 1, 2},
        // Every day keeps the current second: the whole opening minute
        // counts as the opening.
        {"one second later", 1, "", "20:00-22:00", June(5, 20, 0, 1), 0, 2 * kHour, true, 1, 2},
        {"one minute later", 1, "", "20:00-22:00", June(5, 20, 1, 0), -60, 2 * kHour - 60, true, 2, 2},
        {"at the closing", 1, "", "20:00-22:00", June(5, 22, 0), -2 * kHour, 0, false, 2, 2},
        // A fixed date: its day, another day, a past date.
        {"on the date", 0, "2024-06-05", "20:00-22:00", June(5, 21, 0), -kHour, kHour, true, 2, 2},
        {"the day before", 0, "2024-06-05", "20:00-22:00", June(4, 21, 0), kDay - kHour, kDay + kHour, false, 0, 2},
        {"a past date", 0, "2023-01-01", "20:00-22:00", June(5, 21, 0), At(2023, 1, 1, 20, 0) - June(5, 21, 0),
         At(2023, 1, 1, 22, 0) - June(5, 21, 0), false, 0, 2},
        // Unknown date types never open.
        {"date type 4", 4, "2024-06-05", "20:00-22:00", June(5, 21, 0), 0, 0, false, 0, 2},
        {"date type -1", -1, "", "", June(5, 21, 0), 0, 0, false, 0, 2},
    };
    for (const Case& c : cases) {
        const STaskOpenTime t(9, c.type, c.date, c.time);
        // The current seconds are dropped. At Sunday 10:00:20 a Saturday 20:00 opening is exactly
        // 6 days and 10 hours ahead, and at 12:00:30 an all-day rule opened exactly 12 hours ago.
        EXPECT_EQ(t.GetLeftTimeToOpenAt(1, c.now), c.toOpen) << c.what;
        EXPECT_EQ(t.GetLeftTimeToOpenAt(0, c.now), c.toClose) << c.what;
        EXPECT_EQ(t.IsTaskEnableAt(c.now), c.open) << c.what;
        EXPECT_EQ(t.GetDayStateAt(c.now), c.day) << c.what;
        EXPECT_EQ(t.GetWeakStateAt(c.now), c.week) << c.what;
    }
}

// Weekday numbers run from 0 on Sunday, so "3" is Wednesday. The state is 1 before it in the week,
// 2 on it and 3 after it.
TEST_F(TaskOpenTimeTest, WeekStateAroundTheWeekday)
{
    const STaskOpenTime wednesday(9, 2, "3", "");
    const struct {
        int day;  // of June 2024: 2 Sunday .. 8 Saturday
        int32_t state;
    } cases[] = {{2, 1}, {4, 1}, {5, 2}, {6, 3}, {8, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(wednesday.GetWeakStateAt(June(c.day, 12, 0)), c.state) << c.day;
    // A negative weekday is compared as unsigned: every day lies before it.
    const STaskOpenTime negative(9, 2, "-1", "");
    EXPECT_EQ(negative.GetWeakStateAt(June(8, 12, 0)), 1);
}

// The public queries read the test clock set here instead of taking a time. Only EXPECTs stand
// before ClearTestClock, so the clock is always cleared for the tests that follow.
TEST_F(TaskOpenTimeTest, PublicQueriesFollowTheClock)
{
    // At Saturday 21:00 the Saturday 20:00-22:00 rule is open and closes in one hour.
    plat::SetTestClock(0, June(8, 21, 0));
    const STaskOpenTime t(9, 2, "6", "20:00-22:00");
    EXPECT_EQ(t.GetLeftTimeToOpen(0), kHour);
    EXPECT_TRUE(t.IsTaskEnable());
    EXPECT_EQ(t.GetDayState(), 2);
    EXPECT_EQ(t.GetWeakState(), 2);
    // Half an hour after closing the rule is closed, with day state 3.
    plat::SetTestClock(0, June(8, 22, 30));
    EXPECT_FALSE(t.IsTaskEnable());
    EXPECT_EQ(t.GetDayState(), 3);
    plat::ClearTestClock();
}

TEST_F(TaskOpenTimeTest, TaskManagerAnswersForAnId)
{
    // Unlike the lookup in the test above, an unknown column gives -1 here and records no failure.
    const auto& cols = gTaskCfgSetCreator.GetSchema().columns;
    auto column = [&](const char* name) {
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].name == name)
                return static_cast<int32_t>(i);
        return -1;
    };
    // Task 1 opens every day 20:00-22:00. Tasks 2 and 3 open 10:00-11:00 on a far future date and
    // a far past date, so their seconds to opening leave the 32-bit range in each direction.
    cfgtest::TablePtr table = cfgtest::ParseRows(
        gTaskCfgSetCreator,
        {{{0, "1"}, {column("datetype"), "1"}, {column("timeparam"), "20:00-22:00"}},
         {{0, "2"}, {column("datetype"), "0"}, {column("dateparam"), "2200-01-01"}, {column("timeparam"), "10:00-11:00"}},
         {{0, "3"}, {column("datetype"), "0"}, {column("dateparam"), "1901-01-01"}, {column("timeparam"), "10:00-11:00"}}});
    ASSERT_TRUE(table);
    // The reader goes into the task slot of the global config list, where SIsTaskEnable and the
    // other S functions find the rows by task id.
    auto* reader = new playertest::TableReader(table.get());
    ILogicCfgReader*& slot = SGetClientCfgList().m_fixed[SCfgSlotOf(kTaskCfgName)];
    slot = reader;
    const int64_t now = June(5, 21, 0);
    plat::SetTestClock(0, now);
    EXPECT_TRUE(SIsTaskEnable(1));
    // Wednesday 21:00 against a 20:00 opening means it opened an hour ago, so the answer is -3600.
    EXPECT_EQ(SGetTaskDayTime(1), -3600);
    EXPECT_EQ(SGetTaskDayState(1), 2);
    EXPECT_EQ(SGetTaskWeakState(1), 2);
    // Beyond 32 bits the day time keeps the low half, as a signed number.
    const int64_t future = At(2200, 1, 1, 10, 0) - now;
    ASSERT_GT(future, int64_t{UINT32_MAX});
    // The expected value keeps the low 32 bits and reads them as signed; the negative 1901
    // difference is cut the same way.
    EXPECT_EQ(SGetTaskDayTime(2), static_cast<int32_t>(static_cast<uint32_t>(future)));
    const int64_t past = At(1901, 1, 1, 10, 0) - now;
    EXPECT_EQ(SGetTaskDayTime(3), static_cast<int32_t>(static_cast<uint32_t>(past)));
    EXPECT_FALSE(SIsTaskEnable(2));
    EXPECT_EQ(SGetTaskDayState(2), 0);
    // An id without a row never opens.
    EXPECT_FALSE(SIsTaskEnable(4));
    EXPECT_EQ(SGetTaskDayTime(4), 0);
    EXPECT_EQ(SGetTaskWeakState(4), 2);
    plat::ClearTestClock();
    // The slot is emptied before the reader is released, so the global list never holds a released
    // reader.
    slot = nullptr;
    reader->Release();
}

// Date type 3: the scripts answer through TaskEnv, called as methods with
// the task id first.
class CustomOpenTimeTest : public TaskOpenTimeTest {
protected:
    void SetUp() override
    {
        // A fresh script environment is made for each test. If creation fails, the ASSERT skips
        // the test body and TearDown has nothing to release.
        env = SCreateScriptEnv();
        ASSERT_NE(env, nullptr);
    }
    void TearDown() override
    {
        if (env)
            env->Release();
    }
    IScriptEnv* env = nullptr;
};

TEST_F(CustomOpenTimeTest, AsksTheScripts)
{
    // The methods use colon syntax, so ChkEnable returns true only when called with TaskEnv as
    // self and with id 4000000000, which is beyond the signed 32-bit range. calls logs each
    // ChkEnable and CustomLeftTimeToOpen call in order.
    ASSERT_TRUE(env->DoString(R"(
calls = {}
TaskEnv = {}
function TaskEnv:ChkEnable(id) calls[#calls + 1] = "ChkEnable " .. id; return self == TaskEnv and id == 4000000000 end
function TaskEnv:CustomLeftTimeToOpen(id, which) calls[#calls + 1] = "Left " .. which; return which == 1 and -5e9 or 7 end
function TaskEnv:WeakOpenState(id) return 3 end
function TaskEnv:DayOpenState(id) return 2 end
)"));
    STaskOpenTime t(4000000000u, 3, "", "");
    t.SetScriptEnv(env);
    const int64_t now = June(5, 12, 0);
    EXPECT_TRUE(t.IsTaskEnableAt(now));
    // -5e9 needs more than 32 bits, so a narrower result would show here.
    EXPECT_EQ(t.GetLeftTimeToOpenAt(1, now), -5000000000);  // 64 bits kept
    EXPECT_EQ(t.GetLeftTimeToOpenAt(0, now), 7);
    EXPECT_EQ(t.GetWeakStateAt(now), 3);
    EXPECT_EQ(t.GetDayStateAt(now), 2);
    // Joins the log into one global string so it can be read through the Lua C API.
    ASSERT_TRUE(env->DoString("probe = table.concat(calls, ',')"));
    lua_State* L = env->GetLuaState();
    lua_getglobal(L, "probe");
    // lua_getglobal pushed the value; popping it leaves the stack as it was.
    const std::string calls = lua_tostring(L, -1);
    lua_pop(L, 1);
    // The log holds one ChkEnable and two CustomLeftTimeToOpen calls in the order asked. The week
    // and day state queries add nothing, so neither of them calls those two methods.
    EXPECT_EQ(calls, "ChkEnable 4000000000,Left 1,Left 0");
    // A duration of 0 gives no day state even for the scripts' rule.
    STaskOpenTime none(4000000000u, 3, "", "00:00-00:00");
    none.SetScriptEnv(env);
    // The state is 0 here, even though DayOpenState returns 2.
    EXPECT_EQ(none.GetDayStateAt(now), 0);
}

TEST_F(CustomOpenTimeTest, SilentOrBrokenScriptsAnswerTheDefaults)
{
    // Three failing setups: no TaskEnv, a TaskEnv without the methods, and methods that raise
    // errors or return a string or nothing. Each DoString replaces the TaskEnv left by the
    // previous pass.
    const char* scripts[] = {
        "TaskEnv = nil",
        "TaskEnv = {}",
        "TaskEnv = {} function TaskEnv:ChkEnable() error('x') end function TaskEnv:CustomLeftTimeToOpen() "
        "error('x') end function TaskEnv:WeakOpenState() return 'text' end function TaskEnv:DayOpenState() end",
    };
    for (const char* s : scripts) {
        ASSERT_TRUE(env->DoString(s)) << s;
        STaskOpenTime t(5, 3, "", "");
        t.SetScriptEnv(env);
        const int64_t now = June(5, 12, 0);
        // The stack height is taken before the queries, so any value a failed call leaves behind
        // shows up as a difference.
        const int top = env->GetTop();
        EXPECT_FALSE(t.IsTaskEnableAt(now)) << s;
        EXPECT_EQ(t.GetLeftTimeToOpenAt(1, now), 0) << s;
        EXPECT_EQ(t.GetWeakStateAt(now), 0) << s;
        EXPECT_EQ(t.GetDayStateAt(now), 0) << s;
        EXPECT_EQ(env->GetTop(), top) << "the stack is left as found";
    }
    STaskOpenTime noScripts(5, 3, "", "");
    // With no environment at all, a date type 3 task is closed.
    noScripts.SetScriptEnv(nullptr);
    EXPECT_FALSE(noScripts.IsTaskEnableAt(June(5, 12, 0)));
}

// ---------------------------------------------------------------- battle race windows

SBRTimeRange Window(int32_t beginWeek, int32_t bh, int32_t bm, int32_t endWeek, int32_t eh, int32_t em)
{
    // Only the week, hour and minute fields are set; m_nKind keeps the value the default
    // constructor gives it.
    SBRTimeRange r;
    r.m_nBeginWeek = beginWeek;
    r.m_nBeginHour = bh;
    r.m_nBeginMinute = bm;
    r.m_nEndWeek = endWeek;
    r.m_nEndHour = eh;
    r.m_nEndMinute = em;
    return r;
}

// Counts seconds from now to the next given weekday at h:m. -1 means today, and today's own
// weekday also stays today even when its time is behind. Any other weekday lies 1 to 6 days ahead.
// Unlike the task rules, the current seconds count, hence the -30 at 12:00:30.
TEST(BRTimeRange, SecondsToAWeekTime)
{
    zktest::ScopedTimeZone tz(kZone);
    const int64_t wednesdayNoon = June(5, 12, 0, 30);
    EXPECT_EQ(SSecondsToWeekTime(wednesdayNoon, -1, 13, 0), kHour - 30);
    EXPECT_EQ(SSecondsToWeekTime(wednesdayNoon, -1, 11, 0), -kHour - 30);
    EXPECT_EQ(SSecondsToWeekTime(wednesdayNoon, 3, 11, 0), -kHour - 30) << "today: may lie behind";
    EXPECT_EQ(SSecondsToWeekTime(wednesdayNoon, 4, 12, 0), kDay - 30);
    EXPECT_EQ(SSecondsToWeekTime(wednesdayNoon, 2, 12, 0), 6 * kDay - 30);
    // Wednesday to Sunday is 4 days, and midnight is 12 hours before noon, which gives 4 * kDay -
    // 12 * kHour - 30.
    EXPECT_EQ(SSecondsToWeekTime(wednesdayNoon, 0, 0, 0), 4 * kDay - 12 * kHour - 30);
}

// Every expected answer fits one rule, with both ends counted by SSecondsToWeekTime: a time is
// inside when the end is still ahead and the beginning is either reached or lies after the end.
// "Mon-Wed on Tuesday noon" has its beginning 6 days 8 hours ahead and its end 1 day ahead, so it
// is inside.
TEST(BRTimeRange, WindowsAsTheyWereAlwaysKept)
{
    zktest::ScopedTimeZone tz(kZone);
    const struct Case {
        const char* what;
        SBRTimeRange range;
        int64_t now;
        bool inside;
    } cases[] = {
        // Every day 20:00 to 02:00: the evening part is outside (the end of
        // today lies behind), the night part inside.
        {"every day 20-02 at 21:00", Window(-1, 20, 0, -1, 2, 0), June(5, 21, 0), false},
        {"every day 20-02 at 01:00", Window(-1, 20, 0, -1, 2, 0), June(5, 1, 0), true},
        {"every day 20-02 at 02:00", Window(-1, 20, 0, -1, 2, 0), June(5, 2, 0), false},
        {"every day 10-12 at 10:00", Window(-1, 10, 0, -1, 12, 0), June(5, 10, 0), true},
        {"every day 10-12 at 09:59", Window(-1, 10, 0, -1, 12, 0), June(5, 9, 59), false},
        {"every day 10-12 at 11:59", Window(-1, 10, 0, -1, 12, 0), June(5, 11, 59), true},
        {"every day 10-12 at 12:00", Window(-1, 10, 0, -1, 12, 0), June(5, 12, 0), false},
        // Monday 20:00 to Wednesday 12:00 (2024-06-03 is a Monday).
        {"Mon-Wed on Monday 19:00", Window(1, 20, 0, 3, 12, 0), June(3, 19, 0), false},
        {"Mon-Wed on Monday 21:00", Window(1, 20, 0, 3, 12, 0), June(3, 21, 0), true},
        {"Mon-Wed on Tuesday noon", Window(1, 20, 0, 3, 12, 0), June(4, 12, 0), true},
        {"Mon-Wed on Wednesday 11:00", Window(1, 20, 0, 3, 12, 0), June(5, 11, 0), true},
        {"Mon-Wed on Wednesday 13:00", Window(1, 20, 0, 3, 12, 0), June(5, 13, 0), false},
        {"Mon-Wed on Friday", Window(1, 20, 0, 3, 12, 0), June(7, 12, 0), false},
        // Every day that ends on a weekday begins on that weekday.
        {"to Wednesday 22:00, Wednesday 21:00", Window(-1, 20, 0, 3, 22, 0), June(5, 21, 0), true},
        {"to Wednesday 22:00, Tuesday 21:00", Window(-1, 20, 0, 3, 22, 0), June(4, 21, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.range.IsInAt(c.now), c.inside) << c.what;
}

// Lines end in CRLF. Qualify period 2 has no key, period 3 only a start and period 4 unreadable
// text, and finals day 2 has no watching time, each for a case below.
const char* kRaceIni = "[BattleRaceCommonVar]\r\n"
                       "com_drawlots_week=4\r\n"
                       "com_drawlots_time=19:00-19:30\r\n"
                       "[BattleRaceQualifyVar]\r\n"
                       "allqualify_end_week=3\r\n"
                       "allqualify_end_time=22:10\r\n"
                       "qualify_work_time0=12:00-13:00\r\n"
                       "qualify_work_time1=20:00-21:15\r\n"
                       "qualify_work_time3=20:00\r\n"
                       "qualify_work_time4=x\r\n"
                       "[BattleRaceFinalsVar]\r\n"
                       "finals_work_week0=5\r\n"
                       "finals_work_time0=20:00-21:00\r\n"
                       "finals_watch_time0=19:50-21:10\r\n"
                       "finals_work_week1=6\r\n"
                       "finals_work_time1=20:05-21:05\r\n"
                       "finals_watch_time1=19:55-21:15\r\n"
                       "finals_work_week2=0\r\n"
                       "finals_work_time2=20:10-21:20\r\n";

// Kind 0 is a qualify period, 1 the draw, 4 a finals watching time and 5 a finals working time,
// chosen by index. The others join two settings: kind 2 runs from the qualify end to the draw's
// end, and kind 3 from the draw's end to the last finals end. Kind 6 runs from one finals end (or
// the draw's end) to the next, and kind 7 from the qualify end to the last finals end. Kind 8 and
// unknown kinds load empty fields.
TEST(BRTimeRange, LoadsEachKindFromTheSettings)
{
    cfgtest::TablePtr cfg = cfgtest::ParseIni(gBattleRaceCfgCreator, kRaceIni);
    ASSERT_TRUE(cfg);
    const struct Case {
        uint32_t kind;
        int32_t index;
        bool ok;
        int32_t bw, bh, bm, ew, eh, em;
    } cases[] = {
        {0, 0, true, -1, 12, 0, -1, 13, 0},
        {0, 1, true, -1, 20, 0, -1, 21, 15},
        {0, 2, true, -1, 0, 0, -1, 0, 0},        // missing text: 00:00-00:00
        {0, 3, false, -1, 20, 0, -1, 0, 0},      // half a span
        {0, 4, false, -1, 0, 0, -1, 0, 0},
        {0, 5, false, -1, 0, 0, -1, 0, 0},       // beyond the periods
        {0, -1, false, -1, 0, 0, -1, 0, 0},
        {1, 0, true, 4, 19, 0, 4, 19, 30},
        {1, 1, false, -1, 0, 0, -1, 0, 0},
        {2, 0, true, 3, 22, 10, 4, 19, 30},
        {3, 0, true, 4, 19, 30, 0, 21, 20},
        {4, 0, true, 5, 19, 50, 5, 21, 10},
        {4, 2, true, 0, 0, 0, 0, 0, 0},          // day 2 has no watching time
        {4, 3, false, -1, 0, 0, -1, 0, 0},
        {5, 1, true, 6, 20, 5, 6, 21, 5},
        {6, 0, true, 4, 19, 30, 5, 21, 0},
        {6, 1, true, 5, 21, 0, 6, 21, 5},
        {6, 2, true, 6, 21, 5, 0, 21, 20},
        {7, 0, true, 3, 22, 10, 0, 21, 20},
        {8, 0, true, -1, 0, 0, -1, 0, 0},
        {0xFFFFFFFF, 7, true, -1, 0, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SBRTimeRange r(c.kind);
        r.m_nBeginHour = 99;  // the defaults come first
        // Failing loads also start from the defaults: no expected row keeps the 99, and a half
        // span keeps only what it parsed.
        EXPECT_EQ(r.Load(c.index, cfg.get()), c.ok) << c.kind << "/" << c.index;
        EXPECT_EQ(r.m_nKind, c.kind);
        const int32_t got[] = {r.m_nBeginWeek, r.m_nBeginHour, r.m_nBeginMinute,
                               r.m_nEndWeek,   r.m_nEndHour,   r.m_nEndMinute};
        const int32_t want[] = {c.bw, c.bh, c.bm, c.ew, c.eh, c.em};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(got[i], want[i]) << c.kind << "/" << c.index << " field " << i;
    }
}

TEST(BRTimeRange, MissingSettingsReadAsEmptyWindows)
{
    // No table at all: every time text reads as 00:00-00:00, every weekday
    // as -1, and the load succeeds; such a window is never entered.
    for (uint32_t kind = 0; kind < 8; ++kind) {
        SBRTimeRange r(kind);
        EXPECT_TRUE(r.Load(0, nullptr)) << kind;
        EXPECT_EQ(r.m_nBeginWeek, -1);
        EXPECT_EQ(r.m_nEndWeek, -1);
        // The zone is set in each pass, before the two IsInAt checks that need it.
        zktest::ScopedTimeZone tz(kZone);
        EXPECT_FALSE(r.IsInAt(June(5, 0, 0))) << kind;
        EXPECT_FALSE(r.IsInAt(June(5, 12, 0))) << kind;
    }
}

TEST(BRTimeRange, IsInUsesTheServerClock)
{
    // The 07:00-09:00 window holds 08:00; the 09:00-10:00 window does not.
    zktest::ScopedTimeZone tz(kZone);
    // Without a core the server stamp is 0: 1970-01-01 08:00 local, a
    // Thursday.
    EXPECT_TRUE(Window(-1, 7, 0, -1, 9, 0).IsIn());
    EXPECT_FALSE(Window(-1, 9, 0, -1, 10, 0).IsIn());
}

// ---------------------------------------------------------------- festivals

TEST(FestivalDates, InsideTheDatesOfTheCurrentYear)
{
    // The window opens on the begin date at 00:00:00 of now's year and ends at 23:59:00 of the end
    // date plus the close seconds, with both ends included. A close of 3600 keeps May 4 00:59
    // inside but not 01:00.
    zktest::ScopedTimeZone tz(kZone);
    const struct Case {
        const char* what;
        int32_t bm, bd, em, ed;
        int64_t close;
        int64_t now;
        int32_t inside;
    } cases[] = {
        {"May 1-3 on May 2", 5, 1, 5, 3, 0, At(2024, 5, 2, 12, 0), 1},
        {"May 1-3 at the first second", 5, 1, 5, 3, 0, At(2024, 5, 1, 0, 0), 1},
        {"May 1-3 one second early", 5, 1, 5, 3, 0, At(2024, 4, 30, 23, 59, 59), 0},
        {"May 1-3 at 23:59:00", 5, 1, 5, 3, 0, At(2024, 5, 3, 23, 59), 1},
        {"May 1-3 at 23:59:01", 5, 1, 5, 3, 0, At(2024, 5, 3, 23, 59, 1), 0},
        {"May 1-3 within the close time", 5, 1, 5, 3, 3600, At(2024, 5, 4, 0, 59), 1},
        {"May 1-3 after the close time", 5, 1, 5, 3, 3600, At(2024, 5, 4, 1, 0), 0},
        // Across the year end both dates fall in the current year: empty.
        {"12/30-01/02 on 12/31", 12, 30, 1, 2, 0, At(2024, 12, 31, 12, 0), 0},
        {"12/30-01/02 on 01/01", 12, 30, 1, 2, 0, At(2025, 1, 1, 12, 0), 0},
        {"12/30-01/02 on 12/30", 12, 30, 1, 2, 0, At(2024, 12, 30, 0, 0), 0},
        // ... unless the close time bridges the gap.
        {"12/30-01/02 bridged", 12, 30, 1, 2, 365 * kDay, At(2024, 12, 31, 12, 0), 1},
        {"12/30-01/02 bridged, January", 12, 30, 1, 2, 365 * kDay, At(2025, 1, 1, 12, 0), 0},
        {"a negative close time", 5, 1, 5, 3, -kDay, At(2024, 5, 3, 12, 0), 0},
    };
    // With a close of 365 days the 2024 window ends at 2025-01-01 23:59, so 2024-12-31 is inside.
    // On 2025-01-01 the year is 2025, the window begins on 2025-12-30, and the answer is 0. A
    // negative close of one day pulls the end back to May 2 23:59.
    for (const Case& c : cases)
        EXPECT_EQ(SChkFestivalDates(c.now, c.bm, c.bd, c.em, c.ed, c.close), c.inside) << c.what;
}

} // namespace
