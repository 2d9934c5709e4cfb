/*
 * Works out when tasks and battle-race windows are open, from task table cells and configuration
 * texts, in local clock time. STaskOpenTime parses a task's date type, date and hours once at
 * construction. Each query then compares a Unix time with those fields; date type 3 is passed to
 * the TaskEnv script functions through AskTaskEnv. The task manager helpers build a new rule on
 * every call, so nothing carries over between queries. SBRTimeRange::Load fills weekday and hour
 * fields from BattleRaceCfg keys picked by kind and index, IsInAt measures them with
 * SSecondsToWeekTime, and STaskScanInts parses every date and time text.
 */
#include "task/task_time.h"

#include <cctype>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "base/file_utils.h"
#include "config/cfg_list.h"
#include "config/ini_config.h"
#include "config/quiz_race_tables.h"
#include "config/tab_config.h"
#include "config/task_tables.h"
#include "core/client_core.h"
#include "script/lua_number.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "sys/clock.h"

namespace {

// Cells of the task table read here.
enum : int32_t {
    // Column indices read with row taskId - 1 by the table constructor.
    kTaskDateType = 22,   // "datetype"
    kTaskDateParam = 23,  // "dateparam"
    kTaskTimeParam = 24,  // "timeparam"
};

constexpr int64_t kDaySeconds = 86400;

// Holds a wide value at the int32 limits instead of wrapping; for example, 3,000,000,000 becomes
// 2147483647.
int32_t Clamp32(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Today (the local date of `now`) at hour:minute:second, as standard time.
int64_t TodayAt(const SDateTime& today, int32_t hour, int32_t minute, int32_t second)
{
    // Only year, month and day come from today; hour, minute and second are passed to ToTime
    // exactly as read from the data.
    return SDateTime{today.m_nYear, today.m_nMonth, today.m_nDay, hour, minute, second, 0}.ToTime();
}

// Days from weekday `today` to weekday `w`: 0 on it, else 1 to 6 ahead. The
// weekday is compared as unsigned, so a negative one counts as later in the
// week (and gives a negative offset, as the rule always did).
int64_t DaysToWeekday(int32_t w, int32_t today)
{
    if (w == today)
        return 0;
    // Example: today is Friday (5) and w = 1, so 1 is not above 5 and the result is 1 - 5 + 7 = 3
    // days. With w = -1 on a Friday, the unsigned -1 is above 5, so the result is -1 - 5 = -6.
    if (static_cast<uint32_t>(w) > static_cast<uint32_t>(today))
        return static_cast<int64_t>(w) - today;
    return static_cast<int64_t>(w) - today + 7;
}

// A method call TaskEnv:<func>(taskId[, which]) and its first result as a
// Lua number; false when there is no such function, it failed or answered
// no number (true and false count as 1 and 0).
bool AskTaskEnv(IScriptEnv* env, const char* func, uint32_t taskId, const uint32_t* which, int64_t* out)
{
    // Without a Lua state no call is possible; the result is false and out is left untouched.
    if (env == nullptr || env->GetLuaState() == nullptr)
        return false;
    SScriptCall call(env, "TaskEnv", func, true);
    // A missing TaskEnv function gives false, and every caller then falls back to 0.
    if (!call.IsFound())
        return false;
    if (!env->PushUInt(taskId))
        return false;
    // The second argument is pushed only when which is given: CustomLeftTimeToOpen gets two
    // arguments, while ChkEnable and the two state functions get one.
    if (which != nullptr && !env->PushUInt(*which))
        return false;
    if (!call.Call() || call.GetResultCount() < 1)
        return false;
    lua_State* L = env->GetLuaState();
    // The first result is read from the stack index GetFuncIndex reports.
    const int at = call.GetFuncIndex();
    if (lua_type(L, at) == LUA_TBOOLEAN) {
        *out = lua_toboolean(L, at) ? 1 : 0;
        return true;
    }
    // A string result counts as no answer, even when it holds digits.
    if (lua_type(L, at) != LUA_TNUMBER)
        return false;
    *out = zk_lua::NumberToInt64(lua_tonumber(L, at));
    return true;
}

// ---------------------------------------------------------------- battle race windows

int32_t RaceInt(ILogicCfg* cfg, int32_t section, const std::string& name)
{
    return SIniCfgGetInt(cfg, section, SIniCfgKeyIndex(cfg, section, name.c_str()));
}

// A time text of the race; a missing or empty one reads as `empty`.
const char* RaceTime(ILogicCfg* cfg, int32_t section, const std::string& name, const char* empty)
{
    const char* text = SIniCfgGetStr(cfg, section, SIniCfgKeyIndex(cfg, section, name.c_str()));
    // Null and "" are treated alike, so the readers below always get text, and the defaults read
    // fully as zeros.
    return text == nullptr || *text == 0 ? empty : text;
}

// Example: Numbered("finals_work_week", 1) gives "finals_work_week1".
std::string Numbered(const char* name, int32_t n) { return name + std::to_string(n); }

// "h:m-h:m": the first half into begin, the second into end (either may be
// null: that half is read and dropped). True when all four were read.
bool ReadSpan(const char* text, int32_t* beginHour, int32_t* beginMinute, int32_t* endHour, int32_t* endMinute)
{
    int32_t v[4] = {0, 0, 0, 0};
    // Both halves are written even after a partial read, with unread numbers as 0. For example,
    // "10:30" gives begin 10:30, end 00:00, and false.
    const bool ok = STaskScanInts(text, ":-:", v, 4) == 4;
    if (beginHour != nullptr) {
        *beginHour = v[0];
        *beginMinute = v[1];
    }
    if (endHour != nullptr) {
        *endHour = v[2];
        *endMinute = v[3];
    }
    return ok;
}

// "h:m".
bool ReadPoint(const char* text, int32_t* hour, int32_t* minute)
{
    int32_t v[2] = {0, 0};
    // hour and minute must both be non-null; any part not read is 0.
    const bool ok = STaskScanInts(text, ":", v, 2) == 2;
    *hour = v[0];
    *minute = v[1];
    return ok;
}

// The defaults parse completely, so a missing text still counts as read (true), as zero times.
constexpr const char* kEmptySpan = "00:00-00:00";
constexpr const char* kEmptyPoint = "00:00";

} // namespace

// ---------------------------------------------------------------- task opening times

STaskOpenTime::STaskOpenTime(uint32_t taskId) : STaskOpenTime(taskId, SGetFixedCfg(SCfgSlotOf(kTaskCfgName))) {}

// Task id n is row n - 1; id 0 wraps to a row no table has.
STaskOpenTime::STaskOpenTime(uint32_t taskId, ILogicCfg* taskTable)
    : STaskOpenTime(taskId, SCfgGetInt(kTaskDateType, taskTable, static_cast<int32_t>(taskId - 1)),
                    SCfgGetStr(kTaskDateParam, taskTable, static_cast<int32_t>(taskId - 1)),
                    SCfgGetStr(kTaskTimeParam, taskTable, static_cast<int32_t>(taskId - 1)))
{
}

STaskOpenTime::STaskOpenTime(uint32_t taskId, int32_t dateType, const char* dateParam, const char* timeParam)
{
    m_nTaskId = taskId;
    // Parse fills the remaining fields; date types 1 and 3 leave year, month and day at their
    // defaults.
    Parse(dateType, dateParam, timeParam);
}

void STaskOpenTime::Parse(int32_t dateType, const char* dateParam, const char* timeParam)
{
    m_nDateType = dateType;
    // Fixed date "year-month-day": any part not read stays 0.
    if (dateType == kTaskDateFixed) {
        int32_t v[3] = {0, 0, 0};
        STaskScanInts(dateParam, "--", v, 3);
        m_nYear = v[0];
        m_nMonth = v[1];
        m_nDay = v[2];
    } else if (dateType == kTaskDateWeekday) {
        // A single number is read straight into m_nDay; with no digits, m_nDay keeps its default 0
        // (Sunday).
        STaskScanInts(dateParam, "", &m_nDay, 1);
    }
    // When no hours are given, the task is open all day, from 00:00 to 23:59.
    const char* hours = timeParam == nullptr || *timeParam == 0 ? "00:00-23:59" : timeParam;
    int32_t v[4] = {0, 0, 0, 0};
    STaskScanInts(hours, ":-:", v, 4);
    m_nStartHour = v[0];
    m_nStartMinute = v[1];
    m_nEndHour = v[2];
    m_nEndMinute = v[3];
    // Texts from the data may hold any numbers: computed wide and held at
    // the 32-bit limits rather than wrapped (a wrap could land on 0, which
    // means "never open").
    const int64_t minutes = (static_cast<int64_t>(m_nEndHour) - m_nStartHour) * 60 - m_nStartMinute + m_nEndMinute;
    // Example: "08:30-22:00" gives (22 - 8) * 60 - 30 + 0 = 810 minutes, so 48600 seconds. Equal
    // start and end times give 0, which GetDayStateAt reads as kTaskDayTimeNull.
    m_nDuration = Clamp32(minutes * 60);
}

void STaskOpenTime::SetScriptEnv(IScriptEnv* env)
{
    m_pEnv = env;
    // The flag separates a null environment given on purpose from "use the core's".
    m_bEnvGiven = true;
}

IScriptEnv* STaskOpenTime::Env() const { return m_bEnvGiven ? m_pEnv : SGetScriptEnv(); }

// Each clock-based query forwards to its At variant with plat::UnixTime(), so a caller can supply
// any time instead.
int64_t STaskOpenTime::GetLeftTimeToOpen(int32_t which) const { return GetLeftTimeToOpenAt(which, plat::UnixTime()); }
bool STaskOpenTime::IsTaskEnable() const { return IsTaskEnableAt(plat::UnixTime()); }
int32_t STaskOpenTime::GetDayState() const { return GetDayStateAt(plat::UnixTime()); }
int32_t STaskOpenTime::GetWeakState() const { return GetWeakStateAt(plat::UnixTime()); }

int64_t STaskOpenTime::GetLeftTimeToOpenAt(int32_t which, int64_t now) const
{
    // A non-zero which picks the opening time; 0 picks the closing time.
    const int32_t hour = which != 0 ? m_nStartHour : m_nEndHour;
    const int32_t minute = which != 0 ? m_nStartMinute : m_nEndMinute;
    SDateTime today;
    today.FromTime(now);
    switch (m_nDateType) {
    case kTaskDateFixed:
        // A fixed date ignores today's date, so the offset can lie far in the past or future;
        // seconds are 0 here, unlike the daily and weekday cases.
        return SDateTime{m_nYear, m_nMonth, m_nDay, hour, minute, 0, 0}.ToTime() - now;
    case kTaskDateDaily:
        // The current second is kept, so the answer is whole minutes.
        return TodayAt(today, hour, minute, today.m_nSecond) - now;
    case kTaskDateWeekday:
        // Example: it is Friday 10:00:20 and the rule opens Monday 08:00. The result is 3 * 86400
        // + (08:00:20 - 10:00:20 = -7200) = 252000 seconds.
        return DaysToWeekday(m_nDay, today.m_nWeekday) * kDaySeconds +
               (TodayAt(today, hour, minute, today.m_nSecond) - now);
    case kTaskDateCustom: {
        // which goes to the script unchanged as its second argument, as unsigned.
        const uint32_t arg = static_cast<uint32_t>(which);
        int64_t left = 0;
        return AskTaskEnv(Env(), "CustomLeftTimeToOpen", m_nTaskId, &arg, &left) ? left : 0;
    }
    default:
        // Unknown date types, including the -1 of a missing row, give 0.
        return 0;
    }
}

bool STaskOpenTime::IsTaskEnableAt(int64_t now) const
{
    if (m_nDateType == kTaskDateCustom) {
        int64_t open = 0;
        // Date type 3 ignores the time fields: the script's ChkEnable decides, and any non-zero
        // number means open.
        return AskTaskEnv(Env(), "ChkEnable", m_nTaskId, nullptr, &open) && open != 0;
    }
    // Open when the opening time is now or past and the closing time is still ahead. Unknown date
    // types give 0 for both offsets, so the task counts as closed.
    return GetLeftTimeToOpenAt(1, now) <= 0 && GetLeftTimeToOpenAt(0, now) > 0;
}

int32_t STaskOpenTime::HourState(int64_t now) const
{
    // The exact opening second still counts as Pre, because the offset is 0 and 0 >= 0. The exact
    // closing second counts as Process.
    if (GetLeftTimeToOpenAt(1, now) >= 0)
        return kTaskDayTimePre;
    if (GetLeftTimeToOpenAt(0, now) < 0)
        return kTaskDayTimePost;
    return kTaskDayTimeProcess;
}

int32_t STaskOpenTime::GetDayStateAt(int64_t now) const
{
    // A zero duration returns Null before the date type is looked at, for date type 3 as well.
    if (m_nDuration == 0)
        return kTaskDayTimeNull;
    SDateTime today;
    today.FromTime(now);
    switch (m_nDateType) {
    case kTaskDateFixed:
        if (today.m_nYear == m_nYear && today.m_nMonth == m_nMonth && today.m_nDay == m_nDay)
            return HourState(now);
        return kTaskDayTimeNull;
    case kTaskDateDaily:
        return HourState(now);
    case kTaskDateWeekday:
        return today.m_nWeekday == m_nDay ? HourState(now) : kTaskDayTimeNull;
    case kTaskDateCustom: {
        int64_t state = 0;
        // The script's number is cut to 32 bits; a failed call gives 0, the same value as
        // kTaskDayTimeNull.
        return AskTaskEnv(Env(), "DayOpenState", m_nTaskId, nullptr, &state) ? static_cast<int32_t>(state) : 0;
    }
    default:
        return kTaskDayTimeNull;
    }
}

int32_t STaskOpenTime::GetWeakStateAt(int64_t now) const
{
    if (m_nDateType == kTaskDateWeekday) {
        SDateTime today;
        today.FromTime(now);
        const uint32_t d = static_cast<uint32_t>(today.m_nWeekday);
        const uint32_t w = static_cast<uint32_t>(m_nDay);
        // Compared as unsigned, so with m_nDay = -1 every weekday lies below it and the answer is
        // always 1.
        return d < w ? 1 : d == w ? 2 : 3;
    }
    if (m_nDateType == kTaskDateCustom) {
        int64_t state = 0;
        return AskTaskEnv(Env(), "WeakOpenState", m_nTaskId, nullptr, &state) ? static_cast<int32_t>(state) : 0;
    }
    // Date types 0, 1 and unknown ones always answer 2, "on the day".
    return 2;
}

// ---------------------------------------------------------------- the task manager's answers

bool SIsTaskEnable(uint32_t taskId) { return STaskOpenTime(taskId).IsTaskEnable(); }

int32_t SGetTaskDayTime(uint32_t taskId)
{
    // The 64-bit offset is cut to its low 32 bits and read back as signed; offsets within about
    // ±68 years keep their value.
    return static_cast<int32_t>(static_cast<uint32_t>(STaskOpenTime(taskId).GetLeftTimeToOpen(1)));
}

int32_t SGetTaskDayState(uint32_t taskId) { return STaskOpenTime(taskId).GetDayState(); }
int32_t SGetTaskWeakState(uint32_t taskId) { return STaskOpenTime(taskId).GetWeakState(); }

// ---------------------------------------------------------------- battle race windows

int64_t SSecondsToWeekTime(int64_t now, int32_t weekday, int32_t hour, int32_t minute)
{
    SDateTime today;
    today.FromTime(now);
    // With -1 or today's weekday the offset is 0 days, so a time already past today gives a
    // negative value, not next week's.
    const int64_t days = weekday == -1 ? 0 : DaysToWeekday(weekday, today.m_nWeekday);
    return TodayAt(today, hour, minute, 0) + days * kDaySeconds - now;
}

bool SBRTimeRange::Load(int32_t index) { return Load(index, SGetBattleRaceCfgTable()); }

bool SBRTimeRange::Load(int32_t index, ILogicCfg* cfg)
{
    m_nBeginWeek = -1;
    m_nEndWeek = -1;
    // Reset first, so a failed index or a failed read leaves every-day weekdays and whatever times
    // were already written.
    m_nBeginHour = m_nBeginMinute = m_nEndHour = m_nEndMinute = 0;
    if (m_nKind >= kKindCount)
        return true;
    const uint32_t i = static_cast<uint32_t>(index);
    // The highest valid index is 4 for qualifying, 2 for the three finals-day kinds and 0 for the
    // rest. A negative index becomes huge as unsigned and fails.
    const uint32_t last = m_nKind == kQualify ? 4 : (m_nKind == kFinalsWatch || m_nKind == kFinalsRace ||
                                                     m_nKind == kEffect)
                                                        ? 2
                                                        : 0;
    if (i > last)
        return false;

    constexpr int32_t common = kBattleRaceSecCommon;
    constexpr int32_t qualify = kBattleRaceSecQualify;
    constexpr int32_t finals = kBattleRaceSecFinals;
    // The draw's text and weekday are read for every kind, because several kinds begin or end at
    // the draw.
    const char* drawTime = RaceTime(cfg, common, "com_drawlots_time", kEmptySpan);
    const int32_t drawWeek = RaceInt(cfg, common, "com_drawlots_week");
    switch (m_nKind) {
    case kQualify:
        return ReadSpan(RaceTime(cfg, qualify, Numbered("qualify_work_time", index), kEmptySpan), &m_nBeginHour,
                        &m_nBeginMinute, &m_nEndHour, &m_nEndMinute);
    case kDrawLots:
        m_nBeginWeek = m_nEndWeek = drawWeek;
        return ReadSpan(drawTime, &m_nBeginHour, &m_nBeginMinute, &m_nEndHour, &m_nEndMinute);
    case kAfterQualify: {
        m_nBeginWeek = RaceInt(cfg, qualify, "allqualify_end_week");
        m_nEndWeek = drawWeek;
        const bool begin = ReadPoint(RaceTime(cfg, qualify, "allqualify_end_time", kEmptyPoint), &m_nBeginHour,
                                     &m_nBeginMinute);
        // Only the end half of the draw's span is kept; its start half is read and dropped.
        const bool end = ReadSpan(drawTime, nullptr, nullptr, &m_nEndHour, &m_nEndMinute);
        return begin && end;
    }
    case kAfterDraw: {
        m_nBeginWeek = drawWeek;
        m_nEndWeek = RaceInt(cfg, finals, "finals_work_week2");
        // This window begins where the draw ends, at the end half of the draw's span.
        const bool begin = ReadSpan(drawTime, nullptr, nullptr, &m_nBeginHour, &m_nBeginMinute);
        const bool end = ReadSpan(RaceTime(cfg, finals, "finals_work_time2", kEmptySpan), nullptr, nullptr,
                                  &m_nEndHour, &m_nEndMinute);
        return begin && end;
    }
    case kFinalsWatch:
    case kFinalsRace: {
        m_nBeginWeek = m_nEndWeek = RaceInt(cfg, finals, Numbered("finals_work_week", index));
        const char* name = m_nKind == kFinalsWatch ? "finals_watch_time" : "finals_work_time";
        return ReadSpan(RaceTime(cfg, finals, Numbered(name, index), kEmptySpan), &m_nBeginHour, &m_nBeginMinute,
                        &m_nEndHour, &m_nEndMinute);
    }
    case kEffect: {
        // From the end of the previous stage (the draw for day 0) to the
        // end of that finals day's races.
        const char* prevTime = index == 0
                                   ? drawTime
                                   : RaceTime(cfg, finals, Numbered("finals_work_time", index - 1), kEmptySpan);
        // Index 0 begins on the draw's weekday; index 2 begins on finals_work_week1, the previous
        // finals day.
        m_nBeginWeek = index == 0 ? drawWeek : RaceInt(cfg, finals, Numbered("finals_work_week", index - 1));
        m_nEndWeek = RaceInt(cfg, finals, Numbered("finals_work_week", index));
        const bool begin = ReadSpan(prevTime, nullptr, nullptr, &m_nBeginHour, &m_nBeginMinute);
        const bool end = ReadSpan(RaceTime(cfg, finals, Numbered("finals_work_time", index), kEmptySpan), nullptr,
                                  nullptr, &m_nEndHour, &m_nEndMinute);
        return begin && end;
    }
    case kFinalsSort: {
        m_nBeginWeek = RaceInt(cfg, qualify, "allqualify_end_week");
        m_nEndWeek = RaceInt(cfg, finals, "finals_work_week2");
        const bool begin = ReadPoint(RaceTime(cfg, qualify, "allqualify_end_time", kEmptyPoint), &m_nBeginHour,
                                     &m_nBeginMinute);
        const bool end = ReadSpan(RaceTime(cfg, finals, "finals_work_time2", kEmptySpan), nullptr, nullptr,
                                  &m_nEndHour, &m_nEndMinute);
        return begin && end;
    }
    default:
        return false;
    }
}

bool SBRTimeRange::IsIn() const { return IsInAt(static_cast<int64_t>(SSvrUnixTimeStamp())); }

bool SBRTimeRange::IsInAt(int64_t now) const
{
    // A window of every day that ends on a weekday begins on that weekday.
    const int32_t beginWeek = m_nBeginWeek == -1 && m_nEndWeek != -1 ? m_nEndWeek : m_nBeginWeek;
    // Each offset runs from now to the next time on its weekday, or to today's time when the
    // weekday is -1 or today.
    const int64_t toBegin = SSecondsToWeekTime(now, beginWeek, m_nBeginHour, m_nBeginMinute);
    // Example: the window runs from Saturday 20:00 to Sunday 02:00. On Saturday at 23:00, toBegin
    // is -10800 and toEnd is 10800, so now is inside. On Sunday at 01:00, toBegin is about six
    // days and toEnd is 3600, so now is inside as well.
    const int64_t toEnd = SSecondsToWeekTime(now, m_nEndWeek, m_nEndHour, m_nEndMinute);
    // Past the begin, or between begin and end across days of the week:
    // then the next begin lies further ahead than the next end.
    return toEnd > 0 && (toBegin <= 0 || toBegin > toEnd);
}

// ---------------------------------------------------------------- texts

int32_t STaskScanInts(const char* text, const char* seps, int32_t* out, int32_t max)
{
    // Null text reads nothing. seps is indexed once for each number after the first, so it needs
    // max - 1 characters.
    if (text == nullptr)
        return 0;
    const char* p = text;
    int32_t count = 0;
    while (count < max) {
        if (count > 0) {
            const char sep = seps[count - 1];
            // A missing or different separator ends the read, keeping the numbers read so far.
            if (*p != sep)
                break;
            ++p;
        }
        while (*p != 0 && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        bool negative = false;
        if (*p == '+' || *p == '-') {
            negative = *p == '-';
            ++p;
        }
        // A sign with no digit after it ends the read without counting a number.
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            break;
        int64_t value = 0;
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
            // Growth stops once the value passes INT32_MAX, so the int64 cannot overflow. For
            // example, "99999999999" stops at 9999999999 and is then held at 2147483647;
            // "-2147483648" yields exactly INT32_MIN.
            if (value <= INT32_MAX)
                value = value * 10 + (*p - '0');
        }
        if (negative)
            value = -value;
        if (value > INT32_MAX)
            value = INT32_MAX;
        if (value < INT32_MIN)
            value = INT32_MIN;
        out[count++] = static_cast<int32_t>(value);
    }
    return count;
}

// ---------------------------------------------------------------- festivals

int32_t SChkFestivalDates(int64_t now, int32_t beginMonth, int32_t beginDay, int32_t endMonth, int32_t endDay,
                          int64_t closeSeconds)
{
    SDateTime today;
    today.FromTime(now);
    // Both dates use now's year; the end day is covered only up to 23:59:00, and after that only
    // through closeSeconds.
    const int64_t begin = SDateTime{today.m_nYear, beginMonth, beginDay, 0, 0, 0, 0}.ToTime();
    const int64_t end = SDateTime{today.m_nYear, endMonth, endDay, 23, 59, 0, 0}.ToTime();
    // Example: from 12-24 to 12-26 with closeSeconds 3600, the festival is open from 12-24 00:00
    // until 12-27 00:59:00.
    return begin <= now && now <= end + closeSeconds ? 1 : 0;
}
