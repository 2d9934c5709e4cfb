#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

// The local player's side of the instance choice dialog. An instance group
// is a row of instancechoice.txt: up to 15 instance maps, each offered at up
// to three levels. When the player steps on a trap naming a group, the
// server and the scripts open the dialog; the player picks a map, a level
// and a mode and asks to enter. The choicer keeps that choice, the enter and
// completion counts the server reports per (map id, level), the indices the
// server allows, and a list of tasks related to a map; it sends the choice
// requests, raises the dialog's events (OnInstanceEvent) and recommends a
// choice. Only the party's decision maker may choose: a player not in a
// team, or its captain.
//
// Everything runs on the thread that ticks the client core.

class SItem;

// Instance levels 0 .. 2 and modes 0 (normal) .. 1 (random).
inline constexpr int32_t kInstChoiceMaxLv = 2;
inline constexpr int32_t kInstChoiceMaxMode = 1;

// What the map of the moment looks like to the instance features.
struct SInstMapFacts {
    int32_t mapId = 0;
    bool gamingInstance = false;   // SMap::IsGamingInstance
    uint32_t specialFlags = 0;     // SMap::SpecialFlags
    bool instanceCate = false;     // map_cate is 6, 7 or 10
};

// The neighbours the instance choice and the sweep ask: the current map and
// the map table queries of the map set, the avatar, the team, ranking,
// guide, player control, task scripts and item modules.
class IInstanceWorld {
public:
    virtual ~IInstanceWorld() = default;

    // The map set's current map; false when there is none.
    virtual bool GetCurMap(SInstMapFacts* out) = 0;
    // The map the local avatar stands in; false without avatar or map.
    virtual bool GetAvatarMap(SInstMapFacts* out) = 0;
    // SMapSet::GetInstanceMinLv and SMapSet::GetFatigueCost; 0 without a
    // map set.
    virtual int32_t GetInstanceMinLv(int32_t mapId, int32_t level) = 0;
    virtual int32_t GetFatigueCost(int32_t mapId, int32_t level) = 0;

    // The local avatar's level; 0 without an avatar.
    virtual int32_t GetAvatarLevel() = 0;
    // The local player is in a team (SPlayer::IsInTeam).
    virtual bool IsInTeam() = 0;
    // The team module reports the local player as captain.
    virtual bool IsTeamCaptain() = 0;
    // The lowest member level the team module keeps.
    virtual int32_t GetTeamLowestLevel() = 0;

    // The ranking module empties its list of requested instance times.
    virtual void ClearAllInst() = 0;
    // The automatic guide learns that the dialog opened (it may pick the
    // instance of its task through AutoEnterForTask).
    virtual void OnInstanceChoiceOpened() = 0;
    // The player control's target map while it auto-paths; 0 otherwise.
    virtual int32_t GetAutoPathTargetMap() = 0;
    // The tasks related to a map, appended in the scripts' order.
    virtual void GetMapRelatedTasks(int32_t mapId, std::vector<int32_t>* out) = 0;

    // The free slots of the bag.
    virtual int32_t GetFreeBagSlots() = 0;
    // A description item made from an item text "%d,%d,%d,%d"; null when
    // none can be made.
    virtual SItem* GetDescItemByItemIdStr(const char* text) = 0;
};

// The answers without a map set, a player or any neighbour: no map, no
// team, no captain, no free bag slot, no related task, no item; the notices
// do nothing.
class SNoInstanceWorld : public IInstanceWorld {
public:
    bool GetCurMap(SInstMapFacts*) override { return false; }
    bool GetAvatarMap(SInstMapFacts*) override { return false; }
    int32_t GetInstanceMinLv(int32_t, int32_t) override { return 0; }
    int32_t GetFatigueCost(int32_t, int32_t) override { return 0; }
    int32_t GetAvatarLevel() override { return 0; }
    bool IsInTeam() override { return false; }
    bool IsTeamCaptain() override { return false; }
    int32_t GetTeamLowestLevel() override { return 0; }
    void ClearAllInst() override {}
    void OnInstanceChoiceOpened() override {}
    int32_t GetAutoPathTargetMap() override { return 0; }
    void GetMapRelatedTasks(int32_t, std::vector<int32_t>*) override {}
    int32_t GetFreeBagSlots() override { return 0; }
    SItem* GetDescItemByItemIdStr(const char*) override { return nullptr; }
};

// The running client's answers: the map set, the player's feature world,
// the team, ranking, guide and player control modules, the task scripts,
// the local player's item list and the item manager.
class SMapInstanceWorld final : public IInstanceWorld {
public:
    bool GetCurMap(SInstMapFacts* out) override;
    bool GetAvatarMap(SInstMapFacts* out) override;
    int32_t GetInstanceMinLv(int32_t mapId, int32_t level) override;
    int32_t GetFatigueCost(int32_t mapId, int32_t level) override;
    int32_t GetAvatarLevel() override;
    bool IsInTeam() override;
    bool IsTeamCaptain() override;
    int32_t GetTeamLowestLevel() override;
    void ClearAllInst() override;
    void OnInstanceChoiceOpened() override;
    int32_t GetAutoPathTargetMap() override;
    void GetMapRelatedTasks(int32_t mapId, std::vector<int32_t>* out) override;
    int32_t GetFreeBagSlots() override;
    SItem* GetDescItemByItemIdStr(const char* text) override;
};

// The installed world (null: the answers without neighbours). The caller
// keeps it alive while installed.
void SSetInstanceWorld(IInstanceWorld* world);
IInstanceWorld& SInstanceWorld();

// TaskEnv:GetMapRelatedTask(map id) called as a method of TaskEnv: its
// result table's elements at keys 0, 1, 2 ... are appended while they are
// numbers. Nothing when the scripts lack the function or it fails.
void SGetMapRelatedTasks(int32_t mapId, std::vector<int32_t>* out);

// A level-numbered integer column ("..._%d" with level 0 .. 2) of a map's
// template row: 0 when the row is missing or the level is outside 0 .. 2
// (no column of its own), -1 when the column is missing.
int32_t SGetMapTemplateLevelInt(int32_t mapId, const char* format, int32_t level);

// A map's entries and completions at one level.
struct SInstTimes {
    int32_t enter = 0;
    int32_t complete = 0;
};
// (map id, level)
using SInstTimesKey = std::pair<int32_t, int32_t>;

class SPlayerInstanceChoicer {
public:
    SPlayerInstanceChoicer() = default;

    // Set-up with the owning player (its pool index); Clear releases the
    // task list and the counts and sets Owner to -1, leaving the selection,
    // the enterable indices and TotalCompletions as they are.
    void Init(int32_t owner);
    void Clear();

    // Lua methods. Truth values are 1 or 0.
    void Open(int32_t groupId);
    void Close();
    int32_t CanChoice() const;
    int32_t GetCurSelGroup() const { return CurSelGroup; }
    int32_t GetCurSelIdx() const { return CurSelIdx; }
    int32_t GetCurSelLv() const { return CurSelLv; }
    int32_t GetCurSelMode() const { return CurSelMode; }
    int32_t SelInstance(int32_t index);
    int32_t SelLv(int32_t level);
    int32_t SelMode(int32_t mode);
    void ReqSelInstance(int32_t index) const;
    void ReqSelLv(int32_t level) const;
    void ReqSelMode(int32_t mode) const;
    void ReqClose() const;
    void ReqEnter() const;
    void ReqCanEnter() const;
    void ReCreateInst() const;
    void OnFailedCond(int32_t a, uint32_t b) const;
    int32_t GetChooseTime() const;
    int32_t RecommendSelIdx() const;
    int32_t GetEnterTimes(int32_t mapId, int32_t level) const;
    int32_t GetCmpTimes(int32_t mapId, int32_t level) const;
    int32_t GetEnterTimesLimit(int32_t mapId, int32_t level) const;
    int32_t GetAvalbleTimes(int32_t mapId, int32_t level) const;
    int32_t HasEntered(int32_t mapId, int32_t level) const;
    int32_t GetFaildEnterCondMapId(int32_t mapId, int32_t level) const;
    int32_t GetFailedEnterCondLv(int32_t mapId, int32_t level) const;
    void RestartGetRelatedTask(int32_t groupId, int32_t index);
    int32_t IterGetRelatedTask();
    int32_t GetRelatedTaskCnt() const { return static_cast<int32_t>(RelatedTasks.size()); }
    void OnCanEnters() { CanEnter.clear(); }
    void MarkCanEnter(int32_t index) { CanEnter.insert(index); }
    void RestartIterChoiceMap() { ChoiceMapCursor = 0; }
    int32_t NextIterChoiceMap();
    int32_t IsChallengedInstance() const { return TotalCompletions > 0 ? 1 : 0; }

    // The player set's instance-count message: the enter count first, then
    // the completion count.
    void SetEnterTimes(const SInstTimesKey& key, int32_t count);
    void SetCmpTimes(const SInstTimesKey& key, int32_t count);
    // The automatic guide, while the dialog is open: enters the group's map
    // that the task relates to.
    void AutoEnterForTask(int32_t taskId) const;

    int32_t Owner = -1;
    int32_t CurSelGroup = 0;
    int32_t CurSelIdx = -1;
    int32_t CurSelLv = 0;
    int32_t CurSelMode = 0;
    std::map<SInstTimesKey, SInstTimes> Times;
    std::vector<int32_t> RelatedTasks;
    size_t RelatedTaskCursor = 0;
    std::set<int32_t> CanEnter;
    // The last map id NextIterChoiceMap gave; 0 before the first (the
    // table's choice maps are 1 .. 511).
    int32_t ChoiceMapCursor = 0;
    // Completion-count increases since the player was set up.
    int32_t TotalCompletions = 0;

private:
    // The map at a group's index, at level 0; 0 when the group row or the
    // index (0 .. 14) is not there.
    static int32_t GroupMapAt(int32_t groupId, int32_t index);
    // The open group's map count, at most 15; 0 without its row.
    static int32_t OpenGroupMapCount(int32_t groupId);
};
