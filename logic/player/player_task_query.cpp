/*
 * Gives task scripts a query object over one in-progress task record, and answers the player's
 * condition-item and schedule-count checks. SProcTaskQueryer keeps the owner, an iterator into the
 * owner's in-progress map and the task id. Every accessor first needs m_attached and, where
 * indexed, a slot in range; otherwise it answers 0 or false, or does nothing. Parameter writes
 * advance the owner's generation on change and raise script events. Item kinds are ordered by
 * their byte image, and condition texts are parsed with an integer scanner that clamps instead of
 * overflowing.
 */
#include <cctype>
#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "core/lua_event.h"
#include "item/item.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "player/player_task.h"
#include "player/player_task_lua.h"
#include "player/player_task_tables.h"
#include "sys/clock.h"

using namespace player_task_cfg;

namespace {

bool ValidIndex(int32_t k) { return k >= 0 && k < kTaskParamCount; }

// Reads an integer the way "%d" does (blanks, a sign, digits) but keeps an
// over-long number within 32 bits instead of overflowing; false when no
// digit follows.
bool ScanInt(const char*& p, int32_t* out)
{
    const char* s = p;
    // Example: "  -2147483648" skips the blanks and builds 2147483648, since the last step starts
    // from 214748364, still within INT32_MAX; negating that gives INT32_MIN exactly. "99999999999"
    // stops building once v passes INT32_MAX but still consumes every digit, then clamps to
    // INT32_MAX.
    while (std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    // A lone sign or a missing digit answers false with p and *out unchanged.
    if (!std::isdigit(static_cast<unsigned char>(*s)))
        return false;
    int64_t v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*s)); ++s)
        if (v <= INT32_MAX)
            v = v * 10 + (*s - '0');
    v = negative ? -v : v;
    *out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
    p = s;
    return true;
}

// Up to n integers separated by commas, as "%d,%d,..." reads them: reading
// stops at the first place that does not fit; the rest keep their values.
void ScanIntList(const char* text, int32_t* out, int n)
{
    const char* p = text;
    // No blanks are skipped before a comma: "1,2,x" fills two entries, while "1 ,2" fills only
    // one.
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            if (*p != ',')
                return;
            ++p;
        }
        if (!ScanInt(p, &out[i]))
            return;
    }
}

// Writes the four fields as little-endian 32-bit words in the order general, detail, particular,
// level.
void KeyBytes(const SItemKind& key, uint8_t out[16])
{
    StoreLe32(out, static_cast<uint32_t>(key.general));
    StoreLe32(out + 4, static_cast<uint32_t>(key.detail));
    StoreLe32(out + 8, static_cast<uint32_t>(key.particular));
    StoreLe32(out + 12, static_cast<uint32_t>(key.level));
}

}  // namespace

bool STaskItemKeyLess::operator()(const SItemKind& a, const SItemKind& b) const
{
    uint8_t x[16];
    uint8_t y[16];
    KeyBytes(a, x);
    KeyBytes(b, y);
    // The low byte of each field is compared first, so the order is not numeric. General 256 (00
    // 01 ...) sorts before general 1 (01 00 ...), and a negative field sorts by its unsigned
    // image.
    return std::memcmp(x, y, sizeof(x)) < 0;
}

// ---------------------------------------------------------------- the query object

SProcTaskQueryer::SProcTaskQueryer(SPlayerTask* owner, SProcTaskMap::iterator record)
    : m_owner(owner), m_record(record), m_taskId(record->first)
{
}

int32_t SProcTaskQueryer::GetParam(int32_t k) const { return m_attached && ValidIndex(k) ? m_record->second.params[k] : 0; }

void SProcTaskQueryer::ChgParam(int32_t k, int32_t value)
{
    if (!m_attached || !ValidIndex(k))
        return;
    const uint32_t taskId = GetTaskId();
    int32_t& param = m_record->second.params[k];
    const int32_t old = param;
    param = value;
    // The generation advances only when the value really changes, and ScheduleUpdate is then
    // raised only for tasks whose scheduleval cell is positive. OnUpdate(taskId, k) is raised on
    // every accepted call, even when the value is the same.
    if (value != old) {
        m_owner->AdvanceGeneration();
        if (TaskIntOf(taskId, "scheduleval") > 0)
            SRaiseLuaEvent("OnTaskEvent", "ScheduleUpdate", {taskId});
    }
    SRaiseLuaMethodEvent("TaskEnv", "OnUpdate", {taskId, k});
}

// Example: a parameter of 2147483647 with delta 1 stores -2147483648, and ChgParam raises its
// events.
void SProcTaskQueryer::ModParam(int32_t k, int32_t delta)
{
    if (!m_attached || !ValidIndex(k))
        return;
    // Script numbers wrap as the 32-bit parameter would, without overflow.
    ChgParam(k, static_cast<int32_t>(static_cast<uint32_t>(m_record->second.params[k]) + static_cast<uint32_t>(delta)));
}

int32_t SProcTaskQueryer::IsForceComp() const { return m_attached && (m_record->second.flags & 0x1u) != 0 ? 1 : 0; }

uint32_t SProcTaskQueryer::GetPassedTime(int32_t k) const
{
    if (!m_attached || !ValidIndex(k))
        return 0;
    // Example: param 10 and timer 5, stamped at 1000 and read at 1030, give 10 + 5 + 30 = 45.
    const SProcTaskRecord& r = m_record->second;
    // Server values and the clock summed in 64 bits; the scripts read the
    // low 32 bits as the unsigned result.
    const int64_t passed = int64_t{r.params[k]} + r.timers[k] + (plat::UnixTime() - r.stamps[k]);
    return static_cast<uint32_t>(passed);
}

int32_t SProcTaskQueryer::IsTimerStart(int32_t k) const
{
    if (!m_attached || !ValidIndex(k))
        return 0;
    const int32_t t = m_record->second.timers[k];
    // Any timer value other than the not-started, fulfilled and failed markers counts as running.
    return t == kTaskTimerNotStarted || t == kTaskTimerFulfilled || t == kTaskTimerFailed ? 0 : 1;
}

int32_t SProcTaskQueryer::IsTimeCondFinish(int32_t k) const
{
    return m_attached && ValidIndex(k) && m_record->second.timers[k] == kTaskTimerFulfilled ? 1 : 0;
}

int32_t SProcTaskQueryer::IsTimeCondFailed(int32_t k) const
{
    return m_attached && ValidIndex(k) && m_record->second.timers[k] == kTaskTimerFailed ? 1 : 0;
}

void SProcTaskQueryer::SetItemUsable(int32_t general, int32_t detail, int32_t particular, int32_t level,
                                     uint32_t usable)
{
    if (!m_attached)
        return;
    // Inserts or overwrites the kind's entry; 0 marks it unusable, and any other value makes it a
    // candidate for GetFirstUsableCond. ItemCondChg is raised on every call with what the link's
    // GetTaskValidItem answers, or with null when no link is installed.
    const SItemKind key{general, detail, particular, level};
    m_record->second.itemConds[key] = static_cast<int32_t>(usable);
    const uint32_t taskId = GetTaskId();
    ITaskMgrLink* link = SGetTaskMgrLink();
    SItem* item = link != nullptr ? link->GetTaskValidItem(taskId) : nullptr;
    SRaiseLuaEvent("OnTaskEvent", "ItemCondChg", {taskId, SLuaUserArg{item, "SItem"}});
}

void SProcTaskQueryer::SetAutoFindInfo(uint32_t mapId, int32_t revivePoint)
{
    if (!m_attached)
        return;
    SProcTaskRecord& r = m_record->second;
    // The map id is kept as its int32 bit pattern. OnPathChg is raised only when either value
    // differs, and a map id of 0 later reads back as no path.
    const int32_t a = static_cast<int32_t>(mapId);
    if (r.pathA == a && r.pathB == revivePoint)
        return;
    r.pathA = a;
    r.pathB = revivePoint;
    SRaiseLuaMethodEvent("TaskEnv", "OnPathChg", {GetTaskId()});
}

void SProcTaskQueryer::SetTaskFinished()
{
    if (m_attached)
        m_record->second.finished = 1;
}

int32_t SProcTaskQueryer::GetTaskFinished() const { return m_attached ? m_record->second.finished : 0; }

uint32_t SProcTaskQueryer::CircleReceivingTask() const
{
    if (!m_attached)
        return 0;
    // No circle, no circle row or a non-positive cell all give 0, which GetCircles and
    // GetCirclesDoneCnt treat as no receiving task.
    const int32_t circle = CircleRowOf(GetTaskId());
    if (circle < 0)
        return 0;
    const int32_t receiving = CircleIntOf(circle, "task_circle_rcvtask_id");
    return receiving > 0 ? static_cast<uint32_t>(receiving) : 0;
}

int32_t SProcTaskQueryer::GetCircles() const
{
    const uint32_t receiving = CircleReceivingTask();
    // The circle count is parameter 0 of the receiving task, asked of the owner rather than of
    // this record.
    return receiving != 0 ? m_owner->GetProcTaskParam(receiving, 0) : 0;
}

int32_t SProcTaskQueryer::GetCirclesDoneCnt() const
{
    const uint32_t receiving = CircleReceivingTask();
    return receiving != 0 ? m_owner->GetTaskDoneCnt(receiving) : 0;
}

void SProcTaskQueryer::SetTaskTimer(uint32_t k, int32_t value)
{
    if (!m_attached || k >= static_cast<uint32_t>(kTaskTimerCount))
        return;
    SProcTaskRecord& r = m_record->second;
    // The stamp is the current Unix time cut to int32, the origin that GetPassedTime subtracts
    // from the clock; OnUpdate fires on every accepted call.
    r.timers[k] = value;
    r.stamps[k] = static_cast<int32_t>(plat::UnixTime());
    SRaiseLuaMethodEvent("TaskEnv", "OnUpdate", {GetTaskId(), static_cast<int32_t>(k)});
}

bool SProcTaskQueryer::GetAutoFindInfo(int32_t* mapId, int32_t* revivePoint) const
{
    if (!m_attached)
        return false;
    const SProcTaskRecord& r = m_record->second;
    if (r.pathA == 0)
        return false;
    if (mapId != nullptr)
        *mapId = r.pathA;
    if (revivePoint != nullptr)
        *revivePoint = r.pathB;
    return true;
}

bool SProcTaskQueryer::GetFirstUsableCond(SItemKind* key) const
{
    if (!m_attached)
        return false;
    // The map is walked in STaskItemKeyLess order, so the first nonzero entry by byte image wins,
    // not the one set first.
    for (const auto& cond : m_record->second.itemConds) {
        if (cond.second != 0) {
            if (key != nullptr)
                *key = cond.first;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- condition items and schedules

int32_t SPlayerTask::CondItemChk(uint32_t itemId, const char* condition) const
{
    const SPlayer* player = SOwnerPlayer(owner);
    if (player == nullptr)
        return 0;
    // The item must be in the owner player's item list and carry no lock.
    const SItem* item = player->GetItemList().SearchID(itemId);
    if (item == nullptr || item->GetLockCount() >= 1)
        return 0;
    // Each number the text leaves out (or gives as -1) matches anything.
    int32_t want[6] = {-1, -1, -1, -1, -1, -1};
    if (condition != nullptr)
        ScanIntList(condition, want, 6);
    // Example: "3,1" matches any item of general 3 and detail 1, and "-1,-1,-1,-1,4" matches any
    // item whose color is at least 4.
    const int32_t have[4] = {item->GetGeneral(), item->GetDetail(), item->GetParticular(), item->GetLevel()};
    for (int i = 0; i < 4; ++i)
        if (want[i] != -1 && want[i] != have[i])
            return 0;
    // The fifth and sixth numbers are lower bounds on color and level requirement, not exact
    // values.
    if (want[4] != -1 && item->GetColor() < want[4])
        return 0;
    if (want[5] != -1 && item->GetLevelRequirement() < want[5])
        return 0;
    return item->GetItemCount();
}

int32_t SPlayerTask::GetScheduleTaskNeedCnt(uint32_t taskId) const
{
    const std::string text = player_task_lua::CallTaskEnvText("GetSchedulePrams", taskId);
    const char* p = text.c_str();
    int32_t need = 0;
    // The script text must start with '/' followed by the needed count. "/5" gives 5, "/ 5" also
    // gives 5 because ScanInt skips blanks, and "2/5" gives 0.
    if (*p != '/')
        return 0;
    ++p;
    return ScanInt(p, &need) ? need : 0;
}

int32_t SPlayerTask::GetScheduleTaskCurCnt(uint32_t taskId) const
{
    const int32_t need = GetScheduleTaskNeedCnt(taskId);
    // The needed count is always fetched from the script; a task in progress answers its parameter
    // 0, and any other task answers the needed count itself.
    return IsTaskProc(taskId) != 0 ? GetProcTaskParam(taskId, 0) : need;
}
