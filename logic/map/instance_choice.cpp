/*
 * Holds the local player's side of the instance choice dialog. It reads the instance-choice and
 * map template tables through the fixed config slots and asks the installed IInstanceWorld about
 * team, avatar and maps. It sends named RPC requests and raises OnInstanceEvent Lua events. Open
 * records a group and resets level, mode and index. SelInstance and SelLv then act on that
 * recorded group, and the Req methods only send requests when the local player may choose.
 * SetEnterTimes and SetCmpTimes fill Times, which the count getters read, and SetCmpTimes also
 * adds to TotalCompletions. RelatedTaskCursor and ChoiceMapCursor step through their lists after
 * the matching restart call.
 */
#include "map/instance_choice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/player_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "map/map.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "player/player_set.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

// The installed world. While it is null, SInstanceWorld answers with a static SNoInstanceWorld.
IInstanceWorld* g_world = nullptr;

// Both tables are looked up again on every call; nothing is cached in this file.
ILogicCfg* ChoiceTable() { return SGetFixedCfg(SCfgSlotOf(kInstanceChoiceName)); }
ILogicCfg* TemplateTable() { return SGetFixedCfg(SCfgSlotOf(kMapTemplateName)); }

bool HasTemplateRow(int32_t mapId) { return SGetMapTemplateRow(TemplateTable(), mapId).row != nullptr; }

// A named request without arguments, or with one 'i' argument.
void SendRequest(const char* name)
{
    // When Begin fails, the request is dropped without any notice.
    SRpcMsg msg;
    if (msg.Begin(name))
        msg.Send();
}
void SendRequest(const char* name, int32_t value)
{
    SRpcMsg msg;
    // Short-circuit: the message is sent only when both the name and the int argument were
    // written.
    if (msg.Begin(name) && msg.Args().PutInt(value))
        msg.Send();
}

// The captain rule of the six choice requests.
bool MayChoose()
{
    // The default world reports no team, so with no world installed every choice request is
    // allowed.
    IInstanceWorld& world = SInstanceWorld();
    return !world.IsInTeam() || world.IsTeamCaptain();
}

// The instance-choice index record of a map's parent; the empty record when
// the map has no row or its parent lies outside the index.
SInstChoiceMapInfo ChoiceRecordOf(int32_t mapId)
{
    const SInstanceChoice* choice = SAsInstanceChoice(ChoiceTable());
    if (choice == nullptr)
        return {};
    // The record is keyed by the parent map id, so maps with the same parent share one record.
    const SInstChoiceMapInfo* info = choice->GetMapInfo(SGetParentMapId(TemplateTable(), mapId));
    return info != nullptr ? *info : SInstChoiceMapInfo{};
}

bool Contains(const std::vector<int32_t>& list, int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

// ---------------------------------------------------------------- the world

int32_t SGetMapTemplateLevelInt(int32_t mapId, const char* format, int32_t level)
{
    const SCfgRow row = SGetMapTemplateRow(TemplateTable(), mapId);
    // A level outside 0 .. kInstChoiceMaxLv returns 0 before any column name is built.
    if (row.row == nullptr || level < 0 || level > kInstChoiceMaxLv)
        return 0;
    char name[64];
    // The caller's format takes one %d. For example "map_instance_lv_min_%d" with level 1 gives
    // "map_instance_lv_min_1"; snprintf cuts names longer than 63 characters.
    std::snprintf(name, sizeof(name), format, level);
    return SCfgRowIntNamed(row, name);
}

// Only the pointer is stored; ownership stays with the caller.
void SSetInstanceWorld(IInstanceWorld* world) { g_world = world; }

IInstanceWorld& SInstanceWorld()
{
    // A function-local static, built on first use.
    static SNoInstanceWorld defaults;
    return g_world != nullptr ? *g_world : defaults;
}

void SGetMapRelatedTasks(int32_t mapId, std::vector<int32_t>* out)
{
    IScriptEnv* env = SGetScriptEnv();
    if (out == nullptr || env == nullptr || env->GetLuaState() == nullptr)
        return;
    SScriptCall call(env, "TaskEnv", "GetMapRelatedTask", true);
    // The map id is pushed as unsigned, and at least one result is needed to go on.
    if (!call.IsFound() || !env->PushUInt(static_cast<uint32_t>(mapId)) || !call.Call() ||
        call.GetResultCount() < 1)
        return;
    // The result table is read at the stack slot the call reports.
    const int list = call.GetFuncIndex();
    // A table of a million numbers is far beyond any map; the bound keeps a
    // table with an endless __index from hanging the client.
    constexpr int32_t kMaxTasks = 1 << 20;
    for (int32_t k = 0; k < kMaxTasks; ++k) {
        int32_t task = 0;
        // When pushing the key or indexing fails, the stack is cut back to the table's slot before
        // returning.
        if (!env->PushInt(k) || !env->GetTable(list)) {
            env->SetTop(list);
            return;
        }
        // The first non-number ends the list, so only keys 0, 1, 2 ... without gaps are read. For
        // example, a nil at key 3 leaves three tasks.
        const bool isNumber = env->ToInt(-1, &task);
        env->Pop(1);
        if (!isNumber)
            return;
        out->push_back(task);
    }
}

// ---------------------------------------------------------------- life

void SPlayerInstanceChoicer::Init(int32_t owner) { Owner = owner; }

void SPlayerInstanceChoicer::Clear()
{
    RelatedTasks.clear();
    // shrink_to_fit also gives back the vector's capacity, not only its elements.
    RelatedTasks.shrink_to_fit();
    RelatedTaskCursor = 0;
    Times.clear();
    Owner = -1;
}

// ---------------------------------------------------------------- the dialog

int32_t SPlayerInstanceChoicer::GroupMapAt(int32_t groupId, int32_t index)
{
    // The index range 0 .. kInstChoiceSubMaps-1 is checked before the row lookup.
    if (index < 0 || index >= kInstChoiceSubMaps)
        return 0;
    const SCfgRow row = SGetInstanceChoiceRow(ChoiceTable(), groupId);
    if (row.row == nullptr)
        return 0;
    // The column is the first sub-map block, plus one stride per index, plus the map-id offset
    // inside the block.
    return SCfgRow::GetInt(kInstChoiceSubMap0 + kInstChoiceSubMapStride * index + kInstChoiceMapId, row);
}

int32_t SPlayerInstanceChoicer::OpenGroupMapCount(int32_t groupId)
{
    const SCfgRow row = SGetInstanceChoiceRow(ChoiceTable(), groupId);
    if (row.row == nullptr)
        return 0;
    // The row has 15 map columns; a larger count names nothing more.
    return std::clamp(SCfgRow::GetInt(kInstChoiceGroupMapCount, row), 0, kInstChoiceSubMaps);
}

void SPlayerInstanceChoicer::Open(int32_t groupId)
{
    // An unknown group is ignored and the previous selection stays as it was.
    if (SGetInstanceChoiceRow(ChoiceTable(), groupId).row == nullptr)
        return;
    CurSelGroup = groupId;
    CurSelLv = 0;
    CurSelMode = 0;
    // An index of -1 means no map is picked yet; the Sel and Recommend methods compare against it.
    CurSelIdx = -1;
    SRaiseLuaEvent("OnInstanceEvent", "InstanceChoiceOpen",
                   {static_cast<uint32_t>(groupId), static_cast<uint32_t>(GetChooseTime()), int32_t{-1},
                    int32_t{0}, int32_t{0}});
    // The guide is told after CurSelGroup is set, so AutoEnterForTask called from it works on the
    // new group.
    SInstanceWorld().OnInstanceChoiceOpened();
}

void SPlayerInstanceChoicer::Close()
{
    // Only the ranking list and the close event are affected; the selection fields keep their
    // values.
    SInstanceWorld().ClearAllInst();
    SRaiseLuaEvent("OnInstanceEvent", "InstanceChoiceClose");
}

int32_t SPlayerInstanceChoicer::CanChoice() const { return MayChoose() ? 1 : 0; }

int32_t SPlayerInstanceChoicer::SelInstance(int32_t index)
{
    // Picking the same index again returns 1 without raising the event a second time.
    if (index == CurSelIdx)
        return 1;
    const SCfgRow row = SGetInstanceChoiceRow(ChoiceTable(), CurSelGroup);
    // With no row for the group, 1 is returned and nothing changes.
    if (row.row == nullptr)
        return 1;
    // A missing count reads -1: no index is below it.
    if (index < 0 || index >= SCfgRow::GetInt(kInstChoiceGroupMapCount, row))
        return 0;
    CurSelIdx = index;
    SRaiseLuaEvent("OnInstanceEvent", "InstanceSel", {index});
    return 1;
}

int32_t SPlayerInstanceChoicer::SelLv(int32_t level)
{
    // The same level, or no row for the current group, returns 1 without an event.
    if (level == CurSelLv || SGetInstanceChoiceRow(ChoiceTable(), CurSelGroup).row == nullptr)
        return 1;
    if (level < 0 || level > kInstChoiceMaxLv)
        return 0;
    // The event is raised before CurSelLv changes, so a handler calling GetCurSelLv still sees the
    // old level. SelMode does the same.
    SRaiseLuaEvent("OnInstanceEvent", "InstanceLvSel", {level});
    CurSelLv = level;
    return 1;
}

int32_t SPlayerInstanceChoicer::SelMode(int32_t mode)
{
    if (mode == CurSelMode)
        return 1;
    if (mode < 0 || mode > kInstChoiceMaxMode)
        return 0;
    SRaiseLuaEvent("OnInstanceEvent", "InstanceModSel", {mode});
    CurSelMode = mode;
    return 1;
}

void SPlayerInstanceChoicer::ReqSelInstance(int32_t index) const
{
    // Only a request is sent; the selection fields change later through SelInstance.
    if (MayChoose())
        SendRequest("ReqSelIsMap", index);
}

void SPlayerInstanceChoicer::ReqSelLv(int32_t level) const
{
    if (MayChoose())
        SendRequest("ReqSelIsLv", level);
}

void SPlayerInstanceChoicer::ReqSelMode(int32_t mode) const
{
    if (MayChoose())
        SendRequest("ReqSelIsMd", mode);
}

void SPlayerInstanceChoicer::ReqClose() const
{
    if (MayChoose())
        SendRequest("ReqSellsClose");
}

void SPlayerInstanceChoicer::ReqEnter() const
{
    if (MayChoose())
        SendRequest("ReqEnter");
}

// Unlike the other requests, this one has no captain check, so any team member may ask.
void SPlayerInstanceChoicer::ReqCanEnter() const { SendRequest("ReqIsCanE"); }

void SPlayerInstanceChoicer::ReCreateInst() const
{
    SInstMapFacts map;
    // A request goes out only inside a gaming instance whose flags have kMapSpecialCanReplay, and
    // only from the player who may choose. Without an avatar map nothing is sent.
    if (!SInstanceWorld().GetAvatarMap(&map) || !map.gamingInstance ||
        (map.specialFlags & kMapSpecialCanReplay) == 0 || !MayChoose())
        return;
    SendRequest("ReqRecreateIst");
}

void SPlayerInstanceChoicer::OnFailedCond(int32_t a, uint32_t b) const
{
    SRaiseLuaEvent("OnInstanceEvent", "InstanceCondFailed", {a, b});
}

int32_t SPlayerInstanceChoicer::GetChooseTime() const
{
    return SIniCfgGetInt(SGetPlayerCfgTable(), kPlayerCommonVar, kPlayerInstanceChoiceTime);
}

int32_t SPlayerInstanceChoicer::RecommendSelIdx() const
{
    IInstanceWorld& world = SInstanceWorld();
    // In a team the lowest member level is used, so the recommendation suits every member.
    const int32_t level = world.IsInTeam() ? world.GetTeamLowestLevel() : world.GetAvatarLevel();
    const int32_t count = OpenGroupMapCount(CurSelGroup);
    if (count <= 0)
        return 0;
    const int32_t target = world.GetAutoPathTargetMap();
    int32_t exact = -1;
    int32_t best = -1;
    // bestDiff changes only in the level branch, while best is overwritten by whichever condition
    // fires last. For example, at level 15: i0 enterable with min 10 (diff 5) gives best 0; i1
    // with tasks gives best 1; i2 enterable with min 12 (diff 3) gives best 2. If i2's min were 8,
    // best would stay 1.
    int64_t bestDiff = INT32_MAX;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t m = GroupMapAt(CurSelGroup, i);
        if (!HasTemplateRow(m))
            continue;
        if (m == target)
            exact = i;
        std::vector<int32_t> tasks;
        world.GetMapRelatedTasks(m, &tasks);
        if (!tasks.empty())
            best = i;
        if (CanEnter.count(i) != 0) {
            // The minimum level is read from the level-0 column whatever level is selected.
            const int32_t minLv = SGetMapTemplateLevelInt(m, "map_instance_lv_min_%d", 0);
            // Differences in 64 bits: levels from the tables may be anything.
            const int64_t diff = std::llabs(int64_t{minLv} - level);
            if (level >= minLv && diff < bestDiff) {
                best = i;
                bestDiff = diff;
            }
        }
    }
    // A map matching the auto-path target wins over every other rule.
    if (exact != -1)
        return exact;
    return best != -1 ? best : 0;
}

// ---------------------------------------------------------------- counts

int32_t SPlayerInstanceChoicer::GetEnterTimes(int32_t mapId, int32_t level) const
{
    const auto it = Times.find({mapId, level});
    // A (map, level) pair the server never reported counts as 0.
    return it != Times.end() ? it->second.enter : 0;
}

int32_t SPlayerInstanceChoicer::GetCmpTimes(int32_t mapId, int32_t level) const
{
    const auto it = Times.find({mapId, level});
    return it != Times.end() ? it->second.complete : 0;
}

int32_t SPlayerInstanceChoicer::GetEnterTimesLimit(int32_t mapId, int32_t level) const
{
    return SGetMapTemplateLevelInt(mapId, "map_instance_timeslimit_lv_%d", level);
}

int32_t SPlayerInstanceChoicer::GetAvalbleTimes(int32_t mapId, int32_t level) const
{
    const int32_t limit = GetEnterTimesLimit(mapId, level);
    // A limit below 1, including a missing template row, gives 0 available entries.
    if (limit < 1)
        return 0;
    // The server's count may exceed the limit by any amount.
    const int64_t left = int64_t{limit} - GetEnterTimes(mapId, level);
    // For example, a limit of 5 with 7 entries gives -2; the clamp only guards the int range.
    return static_cast<int32_t>(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
}

int32_t SPlayerInstanceChoicer::HasEntered(int32_t mapId, int32_t level) const
{
    // A real level checks completions at that level only; -1 checks every level of the map.
    if (level != -1)
        return GetCmpTimes(mapId, level) != 0 ? 1 : 0;
    // Keys are ordered as (map, level) pairs, so the search starts at the map's lowest level and
    // stops when the map id changes.
    for (auto it = Times.lower_bound({mapId, INT32_MIN}); it != Times.end() && it->first.first == mapId; ++it)
        if (it->second.complete != 0)
            return 1;
    return 0;
}

int32_t SPlayerInstanceChoicer::GetFaildEnterCondMapId(int32_t mapId, int32_t level) const
{
    const SInstChoiceMapInfo info = ChoiceRecordOf(mapId);
    // Above the record's lowest level, the failed condition is this same map one level lower,
    // which GetFailedEnterCondLv returns. Otherwise the record's own condition map and level
    // apply.
    return level > info.lowestLevel ? mapId : info.condMapId;
}

int32_t SPlayerInstanceChoicer::GetFailedEnterCondLv(int32_t mapId, int32_t level) const
{
    const SInstChoiceMapInfo info = ChoiceRecordOf(mapId);
    return level > info.lowestLevel ? level - 1 : info.condLevel;
}

void SPlayerInstanceChoicer::SetEnterTimes(const SInstTimesKey& key, int32_t count)
{
    const auto it = Times.find(key);
    // A missing key counts as zeros, so storing 0 for an unseen key adds no entry.
    const SInstTimes stored = it != Times.end() ? it->second : SInstTimes{};
    if (count != stored.enter)
        Times[key] = {count, stored.complete};
}

void SPlayerInstanceChoicer::SetCmpTimes(const SInstTimesKey& key, int32_t count)
{
    const auto it = Times.find(key);
    const SInstTimes stored = it != Times.end() ? it->second : SInstTimes{};
    if (count == stored.complete)
        return;
    // Only a changed completion count is written; the enter count is kept.
    Times[key] = {stored.enter, count};
    if (count < stored.complete)
        return;  // a new day lowers the counts; nothing was completed
    // The sum only grows; it stops at the largest int rather than wrapping.
    const int64_t total = std::min<int64_t>(int64_t{TotalCompletions} + count - stored.complete, INT32_MAX);
    // For example, stored 2 and new 5 adds 3 to TotalCompletions.
    TotalCompletions = static_cast<int32_t>(total);
    SInstMapFacts map;
    // The event fires only when the total becomes exactly 1 inside a gaming instance. A first
    // report that jumps from 0 to 2 raises nothing.
    if (TotalCompletions == 1 && SInstanceWorld().GetCurMap(&map) && map.gamingInstance)
        SRaiseLuaEvent("OnInstanceEvent", "FirstComp", {static_cast<uint32_t>(key.first)});
}

// ---------------------------------------------------------------- related tasks and choice maps

void SPlayerInstanceChoicer::RestartGetRelatedTask(int32_t groupId, int32_t index)
{
    RelatedTasks.clear();
    // The list is cleared first, so a bad group or index leaves it empty.
    RelatedTaskCursor = 0;
    const int32_t m = GroupMapAt(groupId, index);
    if (m != 0)
        SInstanceWorld().GetMapRelatedTasks(m, &RelatedTasks);
}

int32_t SPlayerInstanceChoicer::IterGetRelatedTask()
{
    // Past the end, 0 is returned and the cursor stays where it is.
    if (RelatedTaskCursor >= RelatedTasks.size())
        return 0;
    return RelatedTasks[RelatedTaskCursor++];
}

int32_t SPlayerInstanceChoicer::NextIterChoiceMap()
{
    const SInstanceChoice* choice = SAsInstanceChoice(ChoiceTable());
    if (choice == nullptr)
        return 0;
    const std::set<int32_t>& maps = choice->GetInstanceMaps();
    // upper_bound gives the first id strictly greater than the last one, so the set is walked in
    // ascending order without repeats.
    const auto it = maps.upper_bound(ChoiceMapCursor);
    if (it == maps.end()) {
        // Stays at the end until restarted.
        ChoiceMapCursor = INT32_MAX;
        return 0;
    }
    ChoiceMapCursor = *it;
    return *it;
}

void SPlayerInstanceChoicer::AutoEnterForTask(int32_t taskId) const
{
    const int32_t count = OpenGroupMapCount(CurSelGroup);
    IInstanceWorld& world = SInstanceWorld();
    // The first map in group order whose related tasks include taskId is used.
    for (int32_t k = 0; k < count; ++k) {
        const int32_t m = GroupMapAt(CurSelGroup, k);
        if (!HasTemplateRow(m))
            continue;
        std::vector<int32_t> tasks;
        world.GetMapRelatedTasks(m, &tasks);
        if (Contains(tasks, taskId)) {
            // Index, level 0 and enter are requested in that order, and each request is gated by
            // MayChoose on its own.
            ReqSelInstance(k);
            ReqSelLv(0);
            ReqEnter();
            return;
        }
    }
}
