#pragma once
#include <cstdint>

class ILogicCfg;
class IScriptEnv;

// Opening times of tasks and activity windows.
//
// All times are local times of the clock: an instant is split into calendar
// fields and put together again with SDateTime (base/file_utils.h), which
// reads every record as standard time. Offsets are signed 64-bit seconds:
// dates far from today (from the data or the scripts) do not wrap them.

// Today's state of a task's hours (the scripts' Taskdef values).
enum : int32_t {
    kTaskDayTimeNull = 0,     // not today, or no duration
    kTaskDayTimePre = 1,      // today, before (or exactly at) the opening
    kTaskDayTimeProcess = 2,  // today, open
    kTaskDayTimePost = 3,     // today, closed again
};

// The "datetype" cell of a task.
enum : int32_t {
    kTaskDateFixed = 0,     // one date, "dateparam" = "year-month-day"
    kTaskDateDaily = 1,     // every day
    kTaskDateWeekday = 2,   // one weekday, "dateparam" = 0 Sunday .. 6 Saturday
    kTaskDateCustom = 3,    // the scripts decide (TaskEnv)
};

// The opening rule of one task, built when asked and not kept.
class STaskOpenTime {
public:
    // The rule of task id `taskId` from the core's task table ("task").
    explicit STaskOpenTime(uint32_t taskId);
    // The same from a given version of the task table (null: no row, so the
    // date type reads as -1 and the task never opens).
    STaskOpenTime(uint32_t taskId, ILogicCfg* taskTable);
    // The rule from the three cells of a task row.
    STaskOpenTime(uint32_t taskId, int32_t dateType, const char* dateParam, const char* timeParam);

    // Seconds from now to the opening (which != 0) or closing (which == 0)
    // time of day, negative once it has passed.
    int64_t GetLeftTimeToOpen(int32_t which) const;
    // Whether the task is open now.
    bool IsTaskEnable() const;
    // Today's state (kTaskDayTime...).
    int32_t GetDayState() const;
    // This week's state: 1 before the weekday, 2 on it, 3 after it.
    int32_t GetWeakState() const;

    // The same at a given Unix time instead of the clock's.
    int64_t GetLeftTimeToOpenAt(int32_t which, int64_t now) const;
    bool IsTaskEnableAt(int64_t now) const;
    int32_t GetDayStateAt(int64_t now) const;
    int32_t GetWeakStateAt(int64_t now) const;

    // Where the scripts of date type 3 are asked (the core's environment by
    // default; tests give their own). Null: the scripts answer nothing.
    void SetScriptEnv(IScriptEnv* env);

    int32_t m_nDateType = 0;
    int32_t m_nYear = 0;
    int32_t m_nMonth = 0;
    int32_t m_nDay = 0;          // date type 2: the weekday
    int32_t m_nStartHour = 0;
    int32_t m_nStartMinute = 0;
    int32_t m_nEndHour = 0;
    int32_t m_nEndMinute = 0;
    int32_t m_nDuration = 0;     // seconds from the opening to the closing time of day
    uint32_t m_nTaskId = 0;

private:
    void Parse(int32_t dateType, const char* dateParam, const char* timeParam);
    int32_t HourState(int64_t now) const;
    IScriptEnv* Env() const;

    IScriptEnv* m_pEnv = nullptr;
    bool m_bEnvGiven = false;    // set: m_pEnv was given, else the core's is used
};

// What the task manager's script methods answer for a task id, from a rule
// built on the spot (IsTaskEnable, GetTaskDayState, GetTaskWeakState).
// GetTaskDayTime is the low 32 bits of the seconds to the opening, signed.
bool SIsTaskEnable(uint32_t taskId);
int32_t SGetTaskDayTime(uint32_t taskId);
int32_t SGetTaskDayState(uint32_t taskId);
int32_t SGetTaskWeakState(uint32_t taskId);

// A weekly time window of the battle race, read from "BattleRaceCfg".
// A weekday is 0 (Sunday) .. 6 (Saturday); -1 means every day.
struct SBRTimeRange {
    // Window kinds.
    enum : uint32_t {
        kQualify = 0,         // qualifying period 0..4
        kDrawLots = 1,        // the draw
        kAfterQualify = 2,    // end of qualifying to the end of the draw
        kAfterDraw = 3,       // end of the draw to the end of the finals
        kFinalsWatch = 4,     // finals day 0..2, watching
        kFinalsRace = 5,      // finals day 0..2, racing
        kEffect = 6,          // finals day 0..2, effect period
        kFinalsSort = 7,      // end of qualifying to the end of the finals
        kKindCount = 8,
    };

    explicit SBRTimeRange(uint32_t kind = 0) : m_nKind(kind) {}

    // Fills the window of its kind for `index` from the core's "BattleRaceCfg"
    // (or the given version of it). Weekdays -1 and times 0 first; a kind of
    // 8 or more keeps that and succeeds; an index outside the kind's range
    // fails; a missing or empty time text reads as "00:00-00:00". True when
    // every number of the texts read was there.
    bool Load(int32_t index);
    bool Load(int32_t index, ILogicCfg* cfg);

    // Whether the server's current time (SSvrUnixTimeStamp) lies inside.
    bool IsIn() const;
    bool IsInAt(int64_t now) const;

    uint32_t m_nKind = 0;
    int32_t m_nBeginWeek = -1;
    int32_t m_nBeginHour = 0;
    int32_t m_nBeginMinute = 0;
    int32_t m_nEndWeek = -1;
    int32_t m_nEndHour = 0;
    int32_t m_nEndMinute = 0;
};

// Seconds from `now` to the next `hour`:`minute`:00 on `weekday` (-1 or
// today: today's, which may lie behind, giving a negative value; another
// weekday: 1 to 6 days ahead).
int64_t SSecondsToWeekTime(int64_t now, int32_t weekday, int32_t hour, int32_t minute);

// Reads integers separated by the characters of `seps` the way scanf
// reads "%d<sep>%d..." ("%d:%d-%d:%d" is ":-:"): blanks before a number are
// skipped, each separator must follow exactly, reading stops at the first
// thing that does not fit. Numbers beyond 32 bits are held at the 32-bit
// limits (scanf's result would be undefined). Answers how many numbers were
// read; the rest of `out` is left alone.
int32_t STaskScanInts(const char* text, const char* seps, int32_t* out, int32_t max);

// Whether `now` lies in a festival's dates of the current year: from the
// begin month and day at 00:00 to the end month and day at 23:59:00 plus
// `closeSeconds`. The dates are both taken in now's year, so a range
// written across the year end (12/30 to 01/02) is empty unless the close
// time bridges it. 1 inside, else 0.
int32_t SChkFestivalDates(int64_t now, int32_t beginMonth, int32_t beginDay, int32_t endMonth, int32_t endDay,
                          int64_t closeSeconds);
