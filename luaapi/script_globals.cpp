// The global script functions of client_all.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "config/string_tables.h"
#include "config/style_tables.h"
#include "config/tab_config.h"
#include "config/text_filter.h"
#include "core/client_core.h"
#include "luaapi/client_all_bind.h"
#include "sys/clock.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

// Host callbacks installed through SSetLuaApiHost; each callback read in this file is checked
// before it is called, and an unset one leads to a default result such as 0 or "".
SLuaApiHost g_host;

} // namespace

// Copies the whole callback table; until it is installed, lookups and host actions fall back to
// their empty defaults.
void SSetLuaApiHost(const SLuaApiHost& host) { g_host = host; }
const SLuaApiHost& SGetLuaApiHost() { return g_host; }

namespace zk_luaapi {

namespace {

// String-table rows of the date and interval texts.
constexpr uint32_t kYearText = 106;
constexpr uint32_t kMonthText = 107;
constexpr uint32_t kDayText = 108;
constexpr uint32_t kDaysText = 115;
constexpr uint32_t kHoursText = 116;
constexpr uint32_t kMinutesText = 117;
constexpr uint32_t kSecondsText = 118;

// Bounds enforced by STransToolTxt: kind 1 to 5, id 1 to 7168, slot 0 to 63.
constexpr uint32_t kScriptResKinds = 5;
constexpr uint32_t kScriptResIds = 7168;
constexpr uint32_t kScriptResSlots = 64;
// Column of the task table that holds a task's category.
constexpr int32_t kTaskCategoryColumn = 20;

// Texts built for the scripts live here until the next such call; the
// binding copies them into Lua at once.
std::string& ResultText()
{
    // One shared buffer: the pointer from one text-building call (SFilterText, STimeToTimeStr,
    // STimeIntrvalToStr) is overwritten by the next such call.
    static std::string text;
    return text;
}

// RowText yields "" for id 0 or when no string table is current.
const char* StringText(uint32_t id) { return RowText(CurrentCfg("StringRes"), id); }

// 0 without a host clock, which LocalDate then converts as the epoch.
uint32_t CoreClock() { return g_host.clock ? g_host.clock() : 0; }

bool LocalDate(int64_t when, std::tm* out)
{
    const std::time_t t = static_cast<std::time_t>(when);
    // The reentrant form fills the caller's struct rather than a shared static one; false when the
    // time cannot be converted.
    return localtime_r(&t, out) != nullptr;
}

void RaiseRuntimeMessage(const char* text)
{
    // Nothing is shown without an environment, for a null or empty text, or when no OnPlayerEvent
    // handler for RuntimeMessage is found; the text and two numbers are pushed after the handler
    // is found and before it is called.
    IScriptEnv* env = g_host.scriptEnv ? g_host.scriptEnv() : nullptr;
    if (!env || !text || !*text)
        return;
    SScriptCall call(env, "OnPlayerEvent", "RuntimeMessage");
    if (!call.IsFound())
        return;
    env->PushString(text);
    env->PushInt(2000);
    env->PushInt(0);
    call.Call();
}

template <class T>
T* CfgAs(const char* name)
{
    // Looks the table up by name among the host's current tables and views it as T.
    return AsTableClass<T>(CurrentCfg(name));
}

} // namespace

SStringRes* SGetStringRes() { return CfgAs<SStringRes>("StringRes"); }

const char* STransToolTxt(int32_t kind, int32_t id, int32_t index)
{
    // Out-of-range arguments return "" before either text source is asked: kind 6 or index 64
    // yields "".
    if (kind < 1 || static_cast<uint32_t>(kind) > kScriptResKinds || id < 1 ||
        static_cast<uint32_t>(id) > kScriptResIds || index < 0 ||
        static_cast<uint32_t>(index) >= kScriptResSlots)
        return "";
    const char* text = nullptr;
    // A host text callback takes priority; otherwise the scriptres table is used only if it is an
    // SToolTxt. A null result becomes "", so scripts always receive a string.
    if (g_host.toolText) {
        text = g_host.toolText(kind, id, index);
    } else if (auto* table = dynamic_cast<SToolTxt*>(CurrentCfg("scriptres"))) {
        text = table->GetText(kind, id, index);
    }
    return text ? text : "";
}

SRepresentStyle* SGetRepresentStyle() { return CfgAs<SRepresentStyle>("RepresentStyle"); }
SMultivalCfg* SGetMultivalCfg() { return CfgAs<SMultivalCfg>("MultiVal"); }

const char* SIdToMultiVal(uint32_t id, int32_t column)
{
    // Only the ten value columns are readable (the table's lookup refuses
    // the others); ids past the signed range name no row.
    if (id > 0x7fffffffu)
        return "";
    return ::SIdToMultiVal(static_cast<int32_t>(id), column, CurrentCfg("MultiVal"));
}

int32_t SSDo(const char* text)
{
    IScriptEnv* env = g_host.scriptEnv ? g_host.scriptEnv() : nullptr;
    if (!env || !text)
        return 0;
    // 1 when the environment runs the chunk successfully; 0 on failure, without an environment or
    // for a null text.
    return env->DoString(text) ? 1 : 0;
}

const char* SIdToString(uint32_t id) { return StringText(id); }
const char* SIdToStyle(uint32_t id) { return RowText(CurrentCfg("RepresentStyle"), id); }

void SExit()
{
    if (g_host.exit)
        g_host.exit();
}

void SExit2Rolelist()
{
    if (g_host.exit2RoleList)
        g_host.exit2RoleList();
}

void SExcExit()
{
    if (g_host.excExit)
        g_host.excExit();
}

void SExc2Rolelist()
{
    if (g_host.exc2RoleList)
        g_host.exc2RoleList();
}

int32_t LogicRandDraw(uint32_t* state, int32_t range)
{
    // A zero range returns 0 without advancing the state, so the sequence is unchanged by such a
    // call.
    if (range == 0)
        return 0;
    *state = *state * 134775813u + 1u;
    // The high half of the 64-bit product of the state (unsigned) and the
    // range (signed): 0 to range - 1 for a positive range.
    const int64_t product = static_cast<int64_t>(*state) * static_cast<int64_t>(range);
    // Example: an updated state of 2147483648 with range 10 gives a product of 21474836480, which
    // shifted right by 32 is 5.
    return static_cast<int32_t>(product >> 32);
}

int32_t SLogicRand(int32_t range)
{
    // The state belongs to the host, so all callers draw from one sequence; without it the draw is
    // 0 and nothing advances.
    uint32_t* state = g_host.logicRandState ? g_host.logicRandState() : nullptr;
    if (!state)
        return 0;
    return LogicRandDraw(state, range);
}

uint32_t SUnixTimeStamp() { return CoreClock(); }

// The two numbers exist only for the script signature and are not used.
void SSysMessage(const char* text, double, double) { RaiseRuntimeMessage(text); }

void SSysMessageId(uint32_t id, double, double)
{
    // The text is shown first; a sound follows only when column 1 of the string's row names a
    // positive audio row whose text is non-empty.
    RaiseRuntimeMessage(StringText(id));
    ILogicCfg* strings = CurrentCfg("StringRes");
    if (!strings || id == 0 || id > 0x7fffffffu)
        return;
    // String id n is row n - 1: id 5 reads column 1 of row 4.
    const int32_t audioId = SCfgGetInt(1, strings, static_cast<int32_t>(id - 1));
    if (audioId <= 0 || !g_host.playMessageSound)
        return;
    const char* file = RowText(CurrentCfg("AudioCfg"), static_cast<uint32_t>(audioId));
    if (*file)
        g_host.playMessageSound(file);
}

void STraceLog(const char* text)
{
    if (g_host.traceLog && text)
        g_host.traceLog(text);
}

// Ids past the signed range name no row (a Lua number of 2^31 and above).
const char* SIdToTipTemplate(uint32_t id)
{
    return id > 0x7fffffffu ? "" : ::SIdToTipTemplate(static_cast<int32_t>(id), CurrentCfg("TooltipCfg"));
}
const char* SIdToTipDesc(uint32_t id)
{
    return id > 0x7fffffffu ? "" : ::SIdToTipDesc(static_cast<int32_t>(id), CurrentCfg("TooltipDescCfg"));
}

// 1 or 0; also 0 when the host has no such callback.
int32_t SGIsTiny() { return g_host.isTiny ? (g_host.isTiny() ? 1 : 0) : 0; }

void SChgGlobalEFStatMod(int32_t mode)
{
    if (g_host.setStatMode)
        g_host.setStatMode(mode);
}

void SGFlashWindow()
{
    if (g_host.flashWindow)
        g_host.flashWindow();
}

int32_t SFilterText(const char* text, int32_t fill, const char** filtered, size_t* filteredLength)
{
    // The filter works on a copy: Lua strings are shared and must never
    // change. Two NULs end the copy, so a lead byte at the very end (the
    // first half of a two-byte character whose second half is missing) never
    // lets a two-byte step walk past the terminator.
    std::string& copy = ResultText();
    // A null text is filtered as the empty string.
    copy.assign(text ? text : "");
    const size_t length = copy.size();
    copy.push_back('\0');
    copy.push_back('\0');
    int32_t result = 0;
    // Only the low byte of fill is used: 0x12A gives 0x2A.
    const char fillByte = static_cast<char>(fill & 0xff);
    // The host filter wins; the configured text filter is used only without it, and only bit 0 of
    // its result counts. An empty text skips filtering and returns 0.
    if (length > 0 && g_host.filterText) {
        result = g_host.filterText(copy.data(), fillByte) ? 1 : 0;
    } else if (length > 0) {
        auto* filter = dynamic_cast<STextFilter*>(CurrentCfg(kTextFilterName));
        if (filter)
            result = (::SFilterText(copy.data(), filter, fillByte) & 1) ? 1 : 0;
    }
    // Whatever the filter did, the text handed back ends where the original did.
    copy[length] = '\0';
    *filtered = copy.c_str();
    *filteredLength = length;
    return result;
}

const char* STimeToTimeStr(uint32_t time)
{
    std::tm t{};
    std::string& out = ResultText();
    out.clear();
    // An unconvertible time yields "" with the shared buffer left empty.
    if (!LocalDate(time, &t))
        return "";
    // Each number is followed by its unit text from the string table; tm_year counts from 1900 and
    // tm_mon from 0, hence the additions.
    out = std::to_string(t.tm_year + 1900) + StringText(kYearText) + std::to_string(t.tm_mon + 1) +
          StringText(kMonthText) + std::to_string(t.tm_mday) + StringText(kDayText);
    return out.c_str();
}

const char* STimeIntrvalToStr(uint32_t seconds)
{
    // Only the largest unit shows once days or hours are present: 90061 seconds gives the day text
    // alone, 3725 the hour text alone, 125 minutes then seconds; 0 seconds yields "".
    const uint32_t days = seconds / 86400;
    const uint32_t hours = (seconds % 86400) / 3600;
    const uint32_t minutes = (seconds % 3600) / 60;
    const uint32_t rest = seconds % 60;
    std::string& out = ResultText();
    out.clear();
    if (days > 0) {
        out = std::to_string(days) + StringText(kDaysText);
    } else if (hours > 0) {
        out = std::to_string(hours) + StringText(kHoursText);
    } else {
        if (minutes > 0)
            out += std::to_string(minutes) + StringText(kMinutesText);
        if (rest > 0)
            out += std::to_string(rest) + StringText(kSecondsText);
    }
    return out.c_str();
}

double SGetMicroSecondesTime() { return 0; }

int32_t SGetWeakday()
{
    std::tm t{};
    if (!LocalDate(CoreClock(), &t))
        return 0;
    // 0 to 6 as tm_wday counts from Sunday; 0 also when the date cannot be built.
    return t.tm_wday;
}

// Falls back to the local clock when the host gives no server time.
uint32_t SSvrUnixTimeStamp() { return g_host.serverTime ? g_host.serverTime() : CoreClock(); }

int32_t SChkInMonthDayRange(int32_t month1, int32_t day1, int32_t month2, int32_t day2)
{
    // Without a host clock the answer is 0 rather than a check against time 0.
    if (!g_host.clock)
        return 0;
    return ::SChkInMonthDayRangeAt(CoreClock(), month1, day1, month2, day2);
}

// Read from the platform tick count, independent of the host callbacks.
uint32_t SGetMilliSecondesTime() { return plat::TickCount(); }

const SPlayerFaceSet* SGetPlayerFaceSet() { return CfgAs<SPlayerFaceSet>("PlayerFace"); }
SPlayerLvGuideCfg* SGetLvGuide() { return CfgAs<SPlayerLvGuideCfg>("PlayerLvGuide"); }
SPlayerAchieveCfg* SGetPlayerAchieveCfg() { return CfgAs<SPlayerAchieveCfg>("achievement"); }
SPlayerTitleSet* SGetPlayerTitleSet() { return CfgAs<SPlayerTitleSet>("PlayerTitle"); }
SChatImageSet* SGetChatImageSet() { return CfgAs<SChatImageSet>("ChatFace"); }

int32_t SGetTaskCategory(uint32_t taskId)
{
    ILogicCfg* tasks = CurrentCfg("task");
    // Task ids are 1-based: id 1 reads row 0; id 0, ids past the row count, or a missing table
    // give 0.
    if (!tasks || taskId == 0 || taskId > static_cast<uint32_t>(SCfgGetRowCount(tasks)))
        return 0;
    return SCfgGetInt(kTaskCategoryColumn, tasks, static_cast<int32_t>(taskId - 1));
}

SScheduleTaskCfg* SGetScheduleTaskCfg() { return CfgAs<SScheduleTaskCfg>("scheduletasks"); }

} // namespace zk_luaapi
