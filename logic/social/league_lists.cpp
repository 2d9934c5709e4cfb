/*
 * Parses the league list messages into SLeagueObj's vectors and raises OnLeagueEnv script events
 * when a list changes. Most lists pass through ReplaceList, which checks that the whole count of
 * fixed-size records fits in the message before clearing the old list. A short message therefore
 * keeps the previous list and raises nothing. Header bytes before the records (page numbers and
 * such) go to the scripts as event arguments. Task messages find a task by id with FindTaskIdx and
 * change it in place. Apply replies remove one request or empty a whole list. The time helpers
 * turn server timestamps into string-resource texts.
 */
#include "social/league_lists.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

#include "base/checked_format.h"
#include "base/file_utils.h"
#include "base/le_reader.h"
#include "config/cfg_list.h"
#include "config/cfg_family.h"
#include "core/client_core.h"
#include "social/league_obj.h"

namespace {

constexpr int32_t kStrOnline = 2406;
constexpr int32_t kStrJustNow = 2407;
constexpr int32_t kStrMinutes = 2408;
constexpr int32_t kStrHours = 2409;
constexpr int32_t kStrDays = 2410;
constexpr int32_t kStrLongAgo = 2411;
constexpr int32_t kStrDate = 2412;
constexpr int32_t kStrDateTime = 921;
constexpr int32_t kTaskNameColumn = 3;  // leaguetask_attr_name
// This id in an apply reply means every request of that kind.
constexpr uint32_t kApplyAllIds = 0xFFFFFFFFu;
constexpr int32_t kApplyKindIn = 2;
constexpr int32_t kApplyKindLand = 3;

// A list message: `count` records of `size` bytes from byte `first`, the
// count in byte first - 1. The list is replaced only when every record lies
// inside the message; `fill` reads one record.
template <class T, class Fill>
bool ReplaceList(std::vector<T>& list, const uint8_t* msg, uint32_t len, uint32_t first, uint32_t size, Fill fill)
{
    if (msg == nullptr || len < first)
        return false;
    // The count is one byte, so at most 255 records. With first 5, size 53 and count 3, the
    // message needs 5 + 159 = 164 bytes.
    const uint32_t count = msg[first - 1];
    if (uint64_t{first} + uint64_t{count} * size > len)
        return false;
    list.clear();
    for (uint32_t i = 0; i < count; ++i) {
        // Each record gets a reader bounded to its own size, so a fill cannot read into the next
        // record. Fields a fill does not read stay zero from the value-initialized record.
        SLeReader in(msg + first + i * size, size);
        T record{};
        fill(in, record);
        list.push_back(record);
    }
    return true;
}

// A 17-byte name field, as every list record starts or carries one.
void Name(SLeReader& in, char (&out)[kLgNameBytes]) { in.FixedText(out, kLgNameBytes); }

// Reads the byte as signed, so 0xFF becomes -1.
int32_t I8At(const uint8_t* msg, uint32_t at) { return static_cast<int8_t>(msg[at]); }

} // namespace

// ---------------------------------------------------------------- shared helpers

void SLgCopyText(char* out, size_t cap, const char* text)
{
    if (cap == 0)
        return;
    // Copies at most cap - 1 bytes and always terminates when cap is nonzero. A null text gives an
    // empty string.
    size_t n = text != nullptr ? strnlen(text, cap - 1) : 0;
    if (n != 0)
        std::memcpy(out, text, n);
    out[n] = '\0';
}

uint32_t SLgTextAt(char* out, size_t cap, const uint8_t* p, uint32_t avail)
{
    // Returns the field's full length, not the copied length, so a caller can step past the whole
    // field. "abcdef" with cap 4 stores "abc" and returns 6.
    const size_t whole = p != nullptr ? strnlen(reinterpret_cast<const char*>(p), avail) : 0;
    if (cap != 0) {
        const size_t kept = std::min(whole, cap - 1);
        if (kept != 0)
            std::memcpy(out, p, kept);
        out[kept] = '\0';
    }
    return static_cast<uint32_t>(whole);
}

void SLgRaise(const char* event, std::initializer_list<SLuaEventArg> args)
{
    SRaiseLuaEvent("OnLeagueEnv", event, args);
}

// ---------------------------------------------------------------- time texts

void SLeagueObj::OnlineStateText(uint32_t offlineTime, int64_t now, char (&out)[10])
{
    if (offlineTime == 0) {
        SLgCopyText(out, SGetStringResText(kStrOnline));
        return;
    }
    // The time since going offline is split as a duration from the epoch in
    // UTC, so that the local time zone cannot add or take away hours.
    const time_t d = static_cast<time_t>(std::max<int64_t>(now - int64_t{offlineTime}, 0));
    std::tm f{};
    if (gmtime_r(&d, &f) == nullptr) {
        SLgCopyText(out, SGetStringResText(kStrLongAgo));
        return;
    }
    // The largest nonzero unit wins. An elapsed 2 h 10 min has year 0, day 0 and hour 2, so it
    // shows the hours text with 2; one year or more shows the long-ago text.
    const int32_t years = f.tm_year - 70;
    // Each month counts as 30 days, and tm_mday starts at 1.
    const int32_t days = f.tm_mon * 30 + (f.tm_mday - 1);
    if (years > 0)
        SLgCopyText(out, SGetStringResText(kStrLongAgo));
    else if (days > 0)
        SFormatChecked(out, sizeof out, SGetStringResText(kStrDays), {days});
    else if (f.tm_hour > 0)
        SFormatChecked(out, sizeof out, SGetStringResText(kStrHours), {int32_t{f.tm_hour}});
    else if (f.tm_min > 0)
        SFormatChecked(out, sizeof out, SGetStringResText(kStrMinutes), {int32_t{f.tm_min}});
    else
        SLgCopyText(out, SGetStringResText(kStrJustNow));
}

void SLeagueObj::DateText(uint32_t time, char (&out)[21])
{
    SDateTime t;
    t.FromTime(time);
    SFormatChecked(out, sizeof out, SGetStringResText(kStrDate), {t.m_nYear, t.m_nMonth, t.m_nDay});
}

void SLeagueObj::DateTimeText(uint32_t time, char (&out)[21])
{
    SDateTime t;
    t.FromTime(time);
    SFormatChecked(out, sizeof out, SGetStringResText(kStrDateTime),
                   {t.m_nYear, t.m_nMonth, t.m_nDay, t.m_nHour, t.m_nMinute});
}

// ---------------------------------------------------------------- lists

void SLeagueObj::ClearLists()
{
    m_search.clear();
    m_members.clear();
    m_coreMembers.clear();
    m_quitMembers.clear();
    m_applyIn.clear();
    m_applyLand.clear();
    m_landApplicants.clear();
    m_statistics.clear();
    m_course.clear();
    m_tasks.clear();
    m_warSign.clear();
    m_warRank.clear();
}

SLgWarAgainstResult* SLeagueObj::GetWarAgainstInfoByIdx(int32_t i)
{
    // A group index the war message stored out of range makes every lookup null, whatever the
    // record index.
    if (m_warAgainstGroup < 0 || m_warAgainstGroup >= kLgWarGroups || i < 0 || i >= kLgWarGroupRecords)
        return nullptr;
    return &m_warAgainst[m_warAgainstGroup][i];
}

void SLeagueObj::RecvApplyIn(int32_t id, const char* name, int32_t level, int32_t prof, const char* reason)
{
    SLeagueApplyInInfo r;
    r.ID = id;
    SLgCopyText(r.Name, name);
    r.Level = level;
    r.Prof = prof;
    SLgCopyText(r.Reason, reason);
    // Requests beyond kLgListCapacity are dropped without notice.
    if (m_applyIn.size() < kLgListCapacity)
        m_applyIn.push_back(r);
}

void SLeagueObj::RecvApplyLand(int32_t id, const char* name, int32_t level, int32_t position)
{
    SLeagueApplyLandInfo r;
    r.ID = id;
    SLgCopyText(r.Name, name);
    r.Level = level;
    r.Position = position;
    if (m_applyLand.size() < kLgListCapacity)
        m_applyLand.push_back(r);
}

SLeagueApplyInInfo* SLeagueObj::FindApplyIn(int32_t id)
{
    auto it = std::find_if(m_applyIn.begin(), m_applyIn.end(), [id](const auto& r) { return r.ID == id; });
    return it != m_applyIn.end() ? &*it : nullptr;
}

SLeagueApplyLandInfo* SLeagueObj::FindApplyLand(int32_t id)
{
    auto it = std::find_if(m_applyLand.begin(), m_applyLand.end(), [id](const auto& r) { return r.ID == id; });
    return it != m_applyLand.end() ? &*it : nullptr;
}

int32_t SLeagueObj::FindTaskIdx(int32_t taskId) const
{
    for (size_t i = 0; i < m_tasks.size(); ++i)
        if (m_tasks[i].TaskId == taskId)
            return static_cast<int32_t>(i);
    return -1;
}

void SLeagueObj::OnMsgApplyReply(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < 7)
        return;
    // The reply holds the id at byte 2 and the kind at byte 6; any kind other than 2 (joining) or
    // 3 (land) is ignored.
    const uint32_t id = LoadLe32(msg + 2);
    const int32_t kind = msg[6];
    if (kind != kApplyKindIn && kind != kApplyKindLand)
        return;
    const bool in = kind == kApplyKindIn;
    if (id == kApplyAllIds) {
        if (in)
            m_applyIn.clear();
        else
            m_applyLand.clear();
        SLgRaise(in ? "OnCleanApplyInSuc" : "OnCleanApplyLandSuc");
        return;
    }
    const int32_t key = static_cast<int32_t>(id);
    auto drop = [key](auto& list) {
        auto it = std::find_if(list.begin(), list.end(), [key](const auto& r) { return r.ID == key; });
        if (it == list.end())
            return false;
        list.erase(it);
        return true;
    };
    // The success event is raised only when a request with that id was actually removed.
    if (in ? drop(m_applyIn) : drop(m_applyLand))
        SLgRaise(in ? "OnReplyApplyInSuc" : "OnReplyApplyLandSuc");
}

void SLeagueObj::OnMsgTaskList(const uint8_t* msg, uint32_t len)
{
    ILogicCfg* table = SGetFixedCfg(SCfgSlotOf("LeagueTask"));
    // Each task is 7 bytes: a 16-bit id, a state byte and a 32-bit total. The name is column 3 of
    // the LeagueTask row whose id is the task id.
    const bool ok = ReplaceList(m_tasks, msg, len, 3, 7, [table](SLeReader& in, SLeagueTaskInfo& r) {
        r.TaskId = in.I16();
        r.State = in.U8();
        r.TotalFinCnt = in.I32();
        SLgCopyText(r.TaskName, SCfgRow::GetStr(kTaskNameColumn, SCfgRowById(table, r.TaskId)));
    });
    if (ok)
        SLgRaise("OnRefTaskLs");
}

void SLeagueObj::OnMsgTaskSwap(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < 6)
        return;
    // Both ids must be in the list. The swap changes only the order the tasks are shown in.
    const int32_t a = FindTaskIdx(static_cast<int16_t>(LoadLe16(msg + 2)));
    const int32_t b = FindTaskIdx(static_cast<int16_t>(LoadLe16(msg + 4)));
    if (a < 0 || b < 0)
        return;
    std::swap(m_tasks[static_cast<size_t>(a)], m_tasks[static_cast<size_t>(b)]);
    SLgRaise("OnRefTaskLs");
}

void SLeagueObj::OnMsgTaskFinCnt(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < 6)
        return;
    // An unknown id gives index -1, and the handler stops when GetTaskInfo returns null.
    SLeagueTaskInfo* task = GetTaskInfo(FindTaskIdx(static_cast<int16_t>(LoadLe16(msg + 2))));
    if (task == nullptr)
        return;
    task->FinCntCur = static_cast<int16_t>(LoadLe16(msg + 4));
    SLgRaise("OnRefTaskLs");
}

void SLeagueObj::OnMsgTaskState(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < 5)
        return;
    SLeagueTaskInfo* task = GetTaskInfo(FindTaskIdx(static_cast<int16_t>(LoadLe16(msg + 2))));
    if (task == nullptr)
        return;
    task->State = msg[4];
    SLgRaise("OnRefTaskLs");
}

void SLeagueObj::OnMsgSearchList(const uint8_t* msg, uint32_t len)
{
    // Each record is 294 bytes: two names, level and member count, with the declaration filling
    // the rest. Bytes 2 to 4 go to the event.
    if (!ReplaceList(m_search, msg, len, 6, 294, [](SLeReader& in, SLeagueSearchInfo& r) {
            Name(in, r.Name);
            Name(in, r.LeaderName);
            r.Level = in.I16();
            r.MemCnt = in.I16();
            in.FixedText(r.Declaration, kLgTextBytes);
        }))
        return;
    SLgRaise("OnRefLeagueLs", {int32_t{msg[2]}, int32_t{msg[3]}, int32_t{msg[4]}});
}

void SLeagueObj::OnMsgMemList(const uint8_t* msg, uint32_t len)
{
    // The time is read once, so every member's offline text is measured from the same moment.
    const int64_t now = SSvrUnixTimeStamp();
    // Each record is 35 bytes: 17 + 2 + 1 + 1 + 4 + 4 + 4 + 1 + 1. An offline time of 0 marks the
    // member online.
    if (!ReplaceList(m_members, msg, len, 7, 35, [now](SLeReader& in, SLeagueMemInfo& r) {
            Name(in, r.Name);
            r.Level = in.U16();
            r.Prof = in.U8();
            r.Position = in.U8();
            r.CurContribute = in.I32();
            r.AllContribute = in.I32();
            const uint32_t offline = in.U32();
            OnlineStateText(offline, now, r.OnlineState);
            r.IsOnline = offline == 0 ? 1 : 0;
            r.LandId = in.I8();
            r.LandArea = in.I8();
        }))
        return;
    // The event takes bytes 4, 5 and 2, in that order.
    SLgRaise("OnRefMemLs", {int32_t{msg[4]}, int32_t{msg[5]}, uint32_t{msg[2]}});
}

void SLeagueObj::OnMsgCoreMemList(const uint8_t* msg, uint32_t len)
{
    // Each record is 21 bytes: a name, a 16-bit level, a position byte and an online byte.
    if (ReplaceList(m_coreMembers, msg, len, 3, 21, [](SLeReader& in, SLeagueCoreMemInfo& r) {
            Name(in, r.Name);
            r.Level = in.U16();
            r.Position = in.U8();
            r.bOnline = in.U8();
        }))
        SLgRaise("OnRefCoreMemLs");
}

void SLeagueObj::OnMsgQuitMemList(const uint8_t* msg, uint32_t len)
{
    // Each record is 49 bytes; the reason takes the last 25, after name, level, profession and
    // quit date.
    if (!ReplaceList(m_quitMembers, msg, len, 5, 49, [](SLeReader& in, SLeagueQuitMemInfo& r) {
            Name(in, r.Name);
            r.Level = in.U16();
            r.Prof = in.U8();
            DateText(in.U32(), r.QuitTime);
            in.FixedText(r.Reason, sizeof r.Reason);
        }))
        return;
    SLgRaise("OnRefQuitMemLs", {int32_t{msg[2]}, int32_t{msg[3]}});
}

void SLeagueObj::OnMsgStatistics(const uint8_t* msg, uint32_t len)
{
    // Each record is 37 bytes: a name and five 32-bit counts.
    if (!ReplaceList(m_statistics, msg, len, 5, 37, [](SLeReader& in, SLeagueStatisticInfo& r) {
            Name(in, r.Name);
            r.BuildCnt = in.U32();
            r.ProtectCnt = in.U32();
            r.StoreGold = in.U32();
            r.StoreIB = in.U32();
            r.RaceCnt = in.U32();
        }))
        return;
    SLgRaise("OnRefStatistic", {int32_t{msg[2]}, int32_t{msg[3]}});
}

void SLeagueObj::OnMsgCourse(const uint8_t* msg, uint32_t len)
{
    // Each record is 55 bytes: a 4-byte time and a 51-byte description.
    if (!ReplaceList(m_course, msg, len, 5, 55, [](SLeReader& in, SLeagueCourseInfo& r) {
            DateTimeText(in.U32(), r.Time);
            in.FixedText(r.Desc, sizeof r.Desc);
        }))
        return;
    SLgRaise("OnRefLgCourse", {int32_t{msg[2]}, int32_t{msg[3]}});
}

void SLeagueObj::OnMsgApplyInList(const uint8_t* msg, uint32_t len)
{
    // Each record is 53 bytes: 4 + 17 + 2 + 1 + 4 + 25. This replaces the list RecvApplyIn appends
    // to, and it is not bound by the list capacity.
    if (!ReplaceList(m_applyIn, msg, len, 5, 53, [](SLeReader& in, SLeagueApplyInInfo& r) {
            r.ID = in.I32();
            Name(in, r.Name);
            r.Level = in.U16();
            r.Prof = in.U8();
            DateText(in.U32(), r.StrTime);
            in.FixedText(r.Reason, sizeof r.Reason);
        }))
        return;
    SLgRaise("OnRefApplyInLs", {int32_t{msg[2]}, int32_t{msg[3]}});
}

void SLeagueObj::OnMsgApplyLandList(const uint8_t* msg, uint32_t len)
{
    // Each record is 38 bytes: 4 + 17 + 2 + 1 + 4 + 4 + 2 + 2 + 1 + 1.
    if (!ReplaceList(m_applyLand, msg, len, 5, 38, [](SLeReader& in, SLeagueApplyLandInfo& r) {
            r.ID = in.I32();
            Name(in, r.Name);
            r.Level = in.U16();
            r.Position = in.U8();
            r.CurContribute = in.I32();
            r.AllContribute = in.I32();
            r.PosId = in.U16();
            r.PrePosId = in.U16();
            r.LandArea = in.I8();
            r.PreLandArea = in.I8();
        }))
        return;
    SLgRaise("OnRefApplyLandLs", {int32_t{msg[2]}, int32_t{msg[3]}});
}

void SLeagueObj::OnMsgApplyLeaderList(const uint8_t* msg, uint32_t len)
{
    // Each record is 34 bytes. The trailing 32-bit value is read only as online when it is 0.
    if (!ReplaceList(m_applyLeader, msg, len, 6, 34, [](SLeReader& in, SLeagueApplyLeaderInfo& r) {
            r.ID = in.I32();
            Name(in, r.Name);
            r.Position = in.U8();
            r.CurContribute = in.I32();
            r.AllContribute = in.I32();
            r.IsOnline = in.U32() == 0 ? 1 : 0;
        }))
        return;
    // The applied flag changes only when the list was accepted.
    m_appliedLeader = msg[4];
    SLgRaise("OnRefApplyLeaderLs", {int32_t{msg[2]}, int32_t{msg[3]}});
}

void SLeagueObj::OnMsgLandApplicants(const uint8_t* msg, uint32_t len)
{
    // Each record is just a 17-byte name. The two header bytes reach the scripts as signed values.
    if (!ReplaceList(m_landApplicants, msg, len, 5, 17,
                     [](SLeReader& in, SLeagueLandAppPlyInfo& r) { Name(in, r.Name); }))
        return;
    SLgRaise("OnOpenApplyLand", {I8At(msg, 2), I8At(msg, 3)});
}

void SLeagueObj::OnMsgWarSignList(const uint8_t* msg, uint32_t len)
{
    // Each record is 54 bytes: 17 + 4 + 33. The event takes the 16-bit value at byte 3, then byte
    // 5, then byte 2.
    if (!ReplaceList(m_warSign, msg, len, 7, 54, [](SLeReader& in, SLeagueWarSignInfo& r) {
            Name(in, r.LeagueName);
            r.CostLgMoney = in.I32();
            in.FixedText(r.SvrName, sizeof r.SvrName);
        }))
        return;
    SLgRaise("OnRefWarSignLs", {int32_t{LoadLe16(msg + 3)}, int32_t{msg[5]}, int32_t{msg[2]}});
}

void SLeagueObj::OnMsgWarRankList(const uint8_t* msg, uint32_t len)
{
    // Each record is 55 bytes: 1 + 17 + 4 + 33.
    if (!ReplaceList(m_warRank, msg, len, 4, 55, [](SLeReader& in, SLeagueWarRankInfo& r) {
            r.LgRank = in.U8();
            Name(in, r.LgName);
            r.LgScore = in.I32();
            in.FixedText(r.SvrName, sizeof r.SvrName);
        }))
        return;
    SLgRaise("OnRefWarRankLs", {int32_t{msg[2]}});
}

void SLeagueObj::OnMsgWarAgainst(const uint8_t* msg, uint32_t len)
{
    constexpr uint32_t kFirst = 8;
    constexpr uint32_t kSize = 43;
    if (msg == nullptr || len < kFirst)
        return;
    const uint32_t value = LoadLe32(msg + 2);
    const int32_t group = msg[6];
    // A group holds 12 pairings: the rest of a longer run is dropped, and
    // the count says what the group holds.
    const int32_t count = std::min<int32_t>(msg[7], kLgWarGroupRecords);
    // An out-of-range group stores the count and group but no records, so GetWarAgainstInfoByIdx
    // then returns null and no event is raised.
    if (group >= kLgWarGroups) {
        m_warAgainstCnt = count;
        m_warAgainstGroup = group;
        return;
    }
    // Records that do not all fit leave the count, group and stored pairings unchanged.
    if (kFirst + uint64_t{kSize} * static_cast<uint32_t>(count) > len)
        return;
    m_warAgainstCnt = count;
    m_warAgainstGroup = group;
    for (int32_t i = 0; i < count; ++i) {
        // Each pairing is 43 bytes: two name-and-score blocks of 21 bytes and the winner byte.
        SLeReader in(msg + kFirst + static_cast<uint32_t>(i) * kSize, kSize);
        SLgWarAgainstResult& r = m_warAgainst[group][i];
        Name(in, r.League0Data.GroupName);
        r.League0Data.GroupScore = in.I32();
        Name(in, r.League1Data.GroupName);
        r.League1Data.GroupScore = in.I32();
        r.WinGroupIdx = in.I8();
    }
    // The 32-bit value from byte 2 reaches the scripts only here, after the records are stored.
    SLgRaise("OnRefWarAgainstLs", {group, value});
}
