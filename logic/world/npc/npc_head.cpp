/*
 * Decides which parts of a world object's head display (the head itself, name, life bar and
 * mini-stun lines) the scripts must draw, and raises the matching represent events. It keeps shown
 * flags on the object so that each event is raised only when the display changes. UpdateHeadInfo
 * uses WantsHeadInfo to pick between HideHeadInfo and ShowHeadInfoStep. The step registers a boss
 * with the NPC set, then settles the name, the life bar and the mini-stun lines in that order,
 * clearing each change flag it consumes. Alongside this sit the object's map entry type, its PK
 * display relation, template-table queries, and the per-tick body-effect marks for function bits,
 * task relations and gathering.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/npc_tables.h"
#include "config/skill_tables.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "map/map.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/chat_mgr.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_head_events.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

// The head information of a world object (name, life bar, mini-stun lines)
// and its map entry: which of them the scripts must draw, decided on every
// 200 ms pass of the NPC set and on the object's own tick after a hit.

namespace {

// Bits of GetFunctionType (the first two) and of the synced state-flags word (the other three), as
// they are tested below.
constexpr int32_t kFunctionForceBar = 0x80;
constexpr int32_t kFunctionShowAlways = 0x1000;
constexpr int32_t kStateForceBar = 0x4000;
constexpr int32_t kStateMinistun1 = 0x20;
constexpr int32_t kStateMinistun2 = 0x40;
// Beyond 3,000 units an ordinary object shows no head information.
constexpr uint64_t kHeadRangeSq = 9000000;
// A change keeps the life bar of an ordinary object up this long.
constexpr uint32_t kChangeShowMs = 5000;

// Wraps the object as a script argument for the argument lists of SRaiseLuaEvent.
SLuaUserArg Self(SNpc* npc)
{
    return SNpcEventArg(npc);
}

void Raise(const char* name, SNpc* npc)
{
    SRaiseRepresentEvent(name, npc);
}

// Reads one integer column of the object's template row. A template without a row reads as 0 in
// every column, which means no related task, no task flags and no effect.
int32_t TemplateInt(const SNpc* npc, int32_t column)
{
    const SCfgTableRow row = SGetNpcTemplateRow(npc->m_nTemplateId);
    return row ? row.GetInt(column) : 0;
}

// The related tasks of the template (three columns, the first value below
// 1 ends the list), asked one by one while `test` answers false.
template <typename Test>
bool AnyRelatedTask(const SNpc* npc, Test test)
{
    for (int32_t i = 0; i < kNpcTaTaskRelaCount; ++i) {
        const int32_t task = TemplateInt(npc, kNpcTaNpcTaskRela0 + i);
        // With related tasks 12, 0 and 30, the 0 ends the search, so task 30 is never asked.
        if (task < 1)
            return false;
        if (test(task))
            return true;
    }
    return false;
}

// The local player has the task in progress; no when the task module
// cannot say.
bool TaskInProgress(int32_t taskId)
{
    IWorldTasksPort* tasks = SGetTasksPort();
    bool inProgress = false;
    if (tasks == nullptr || !tasks->IsTaskProc(taskId, &inProgress)) {
        // Static, so its value persists across every call and is handed to the report by address.
        static bool reported = false;
        SReportPortAbsent("tasks", &reported);
        return false;
    }
    return inProgress;
}

void FireUpdateNameInfo(SNpc* npc)
{
    Raise("UpdateNameInfo", npc);
    // Clearing the head-info change flag stops the step from raising the name again until the next
    // change.
    npc->m_nChangeFlags &= ~kNpcChgHeadInfo;
    npc->m_bNameInfoShown = 1;
}

void FireHideNameInfo(SNpc* npc)
{
    Raise("HideNameInfo", npc);
    npc->m_bNameInfoShown = 0;
}

void FireUpdateBloodInfo(SNpc* npc)
{
    // Both life-bar events clear the pending refresh and record the bar's state, which the step
    // compares on later passes.
    Raise("UpdateBloodInfo", npc);
    npc->m_bBloodInfoShown = 1;
    npc->m_bHeadRefreshPending = 0;
}

void FireHeadUnSensitive(SNpc* npc)
{
    Raise("HeadUnSensitive", npc);
    npc->m_bBloodInfoShown = 0;
    npc->m_bHeadRefreshPending = 0;
}

// Clears a change time older than the show time; true while it stays set.
bool RecentChange(SNpc* npc)
{
    // With a change at 10,000 ms, the time is cleared at 15,001 ms (5,001 > 5,000) but still set
    // at exactly 15,000 ms. The unsigned subtraction stays correct across a wrap of the tick
    // count.
    if (npc->m_nChangeTime != 0 && plat::TickCount() - npc->m_nChangeTime > kChangeShowMs)
        npc->m_nChangeTime = 0;
    return npc->m_nChangeTime != 0;
}

} // namespace

// ---------------------------------------------------------------- the step

void SNpc::UpdateHeadInfo()
{
    if (WantsHeadInfo())
        ShowHeadInfoStep();
    else
        HideHeadInfo();
}

void SNpc::HideHeadInfo()
{
    // Only a shown head is taken down, so repeated hides raise nothing. A boss is removed from the
    // NPC set first.
    if (m_bHeadInfoShown == 0)
        return;
    if (SNpcIsBoss(this))
        if (SNpcSet* set = SGetNpcSet())
            set->ClearBoss(this);
    Raise("HideHeadInfo", this);
    m_bHeadInfoShown = 0;
}

// A new model starts with everything counted as shown, so the step that
// follows tells the scripts what to draw and the hide takes it all down
// until the next pass decides afresh.
void SNpc::ResetHeadInfoDisplay()
{
    m_bHeadInfoShown = m_bNameInfoShown = m_bBloodInfoShown = 1;
    m_bHeadRefreshPending = 0;
}

void SNpc::RefreshHeadDisplay()
{
    UpdateHeadInfo();
}

bool SNpc::WantsHeadInfo() const
{
    // Movie roles and objects without bit 0 of the figure flag never show. Bosses, show-always
    // objects, avatars and task-state objects skip the range check below.
    if (m_bMovieRole != 0 || (m_nFigureFlag & 1) == 0)
        return false;
    if ((GetFunctionType() & (kNpcFunctionBoss | kFunctionShowAlways)) != 0)
        return true;
    if (m_nKind == kNpcKindAvatar || m_nKind == kNpcKindTaskState)
        return true;
    // 9,000,000 is 3,000 squared. Without an own NPC the range check is skipped.
    if (const SNpc* me = SGetMyNpc())
        if (me->GetDistSqTo(this) > kHeadRangeSq)
            return false;
    // The change time is only read here; RecentChange in the step is what clears a stale one.
    return WantsBloodInfo() || m_nChangeTime != 0;
}

bool SNpc::WantsBloodInfo() const
{
    // Bit 0 of the template's task mode overrides the kind: the object then shows only while the
    // local player has one of its related tasks in progress.
    if ((TemplateInt(this, kNpcTaNpcTaskRp) & 0x1) != 0)
        return AnyRelatedTask(this, TaskInProgress);
    switch (m_nKind) {
    case kNpcKindAvatar:
    case kNpcKindTaskState:
    case kNpcKindOwned:
        return true;
    case kNpcKindPlain:
        return (GetFunctionType() & (kNpcFunctionBoss | kFunctionShowAlways)) != 0;
    default:
        return false;
    }
}

void SNpc::ShowHeadInfoStep()
{
    const bool boss = SNpcIsBoss(this);
    if (boss)
        if (SNpcSet* set = SGetNpcSet())
            set->SetBoss(this);

    // A head that has just been shown starts with its name drawn and its life bar unsensitive; the
    // checks below then correct both for this pass.
    if (m_bHeadInfoShown == 0) {
        Raise("ShowHeadInfo", this);
        m_bHeadInfoShown = 1;
        m_bNameInfoShown = 0;
        FireUpdateNameInfo(this);
        m_bBloodInfoShown = 1;
        FireHeadUnSensitive(this);
    }

    if (WantsBloodInfo()) {
        if ((m_nChangeFlags & kNpcChgHeadInfo) != 0 || m_bNameInfoShown == 0)
            FireUpdateNameInfo(this);
    } else if (m_bNameInfoShown != 0) {
        FireHideNameInfo(this);
    }

    // The own avatar is neither forced nor wanted, so its life bar stays unsensitive. Other
    // avatars follow the control manager's enemy blood style: 1 always shows, 2 shows below full
    // life, anything else shows after a recent change.
    const bool own = IsOwnAvatar();
    bool forced = false;
    bool wanted = false;
    if (m_nKind != kNpcKindAvatar) {
        // Called for every non-avatar, so stale change times are cleared even for task-state and
        // owned objects, whose bars show only when forced.
        const bool recent = RecentChange(this);
        forced = (m_nSync[kSyncStateFlags] & kStateForceBar) != 0 || boss;
        wanted = m_nKind != kNpcKindTaskState && m_nKind != kNpcKindOwned && recent;
    } else if (!own) {
        const SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr();
        switch (ctrl != nullptr ? ctrl->enemyBloodStyle : 0) {
        case 1:
            wanted = true;
            break;
        case 2:
            wanted = GetLifePercent() != 100;
            break;
        default:
            wanted = RecentChange(this);
            break;
        }
    }
    if (!forced && !wanted) {
        if (m_bBloodInfoShown != 0)
            FireHeadUnSensitive(this);
    } else if (m_bBloodInfoShown == 0 || (m_nChangeFlags & kNpcChgLife) != 0) {
        FireUpdateBloodInfo(this);
        m_nChangeFlags &= ~kNpcChgLife;
    }

    const struct {
        int32_t state;
        int32_t change;
        int32_t line;
    } lines[2] = {{kStateMinistun1, kNpcChgHeadValue1, 1}, {kStateMinistun2, kNpcChgHeadValue2, 2}};
    for (const auto& l : lines) {
        // A line is raised only when its state bit and its change flag are both set. The change
        // flag is cleared even for the own avatar, which raises nothing.
        if ((m_nSync[kSyncStateFlags] & l.state) == 0 || (m_nChangeFlags & l.change) == 0)
            continue;
        if (!own)
            SRaiseLuaEvent("OnRepresentEvent", "UpdateMinistunL", {Self(this), l.line});
        m_nChangeFlags &= ~l.change;
    }
}

// ---------------------------------------------------------------- map entry

int32_t SNpc::GetUIShowType() const
{
    const int32_t marker = m_nSync[kSyncCamp];
    if (marker != 0) {
        // Camp markers cycle over five entries, 15 to 19. Marker 1 gives 15, 5 gives 19, 6 gives
        // 15 again; -1 gives (-2 % 5) = -2, which becomes 3, so 18. The 64-bit arithmetic keeps
        // marker - 1 from overflowing.
        const int64_t m = (int64_t{marker} - 1) % 5;
        return static_cast<int32_t>(m < 0 ? m + 5 : m) + 15;
    }
    // The checks are ordered by priority: the own avatar is 7, and with no own NPC or for a
    // no-title object the result is 0.
    if (IsOwnAvatar())
        return 7;
    const SNpc* me = SGetMyNpc();
    if (me == nullptr || m_nKind == kNpcKindNoTitle)
        return 0;
    const int32_t function = GetFunctionType();
    // Function 0x1 has no bit of 0x80 or 0x1f00, so it gives 8; function 0x1000 carries
    // show-always and goes on to the later checks.
    if (function != 0 && (function & (kFunctionForceBar | 0x1f00)) == 0)
        return 8;
    const SPlayer* player = SGetMe();
    const int32_t team = m_nSync[kSyncTeamId];
    if (team != 0 && player != nullptr && team == player->GetTeamId())
        return 6;
    const SNpcSet* set = SGetNpcSet();
    // Without an NPC set the relation counts as neutral.
    const int32_t relation = set != nullptr ? set->GetRelation(me->m_nIndex, m_nIndex) : kNpcRelationNeutral;
    if (m_nKind == kNpcKindTaskState)
        return (function & 0xC00) != 0 ? 12 : 8;
    if (m_nKind == kNpcKindAvatar)
        return relation == kNpcRelationEnemy ? 11 : 9;
    if (m_nKind == kNpcKindOwned)
        return 14;
    if ((function & kNpcFunctionBoss) != 0)
        return 5;
    if ((function & kFunctionShowAlways) != 0)
        return 13;
    if ((function & kFunctionForceBar) != 0)
        return IsDead() ? 2 : 3;
    if (relation == kNpcRelationEnemy)
        return 4;
    if (relation == kNpcRelationFriend)
        return 10;
    return 8;
}

// ---------------------------------------------------------------- queries

int32_t SNpc::GetPKDisplayRelation() const
{
    // Only a plain object that is alive, not dying and within 3,000 units of the own NPC has a PK
    // relation. Bosses give 1, bit 0x200 or show-always gives 0, anything else gives -1.
    if (m_nKind != kNpcKindPlain || m_action.GetKind() == npcdo_death ||
        (m_nSync[kSyncStateFlags] & kNpcStateDead) != 0 || m_action.deathStarted != 0)
        return -1;
    const SNpc* me = SGetMyNpc();
    if (me == nullptr || me->GetDistSqTo(this) > kHeadRangeSq)
        return -1;
    const int32_t function = GetFunctionType();
    if ((function & kNpcFunctionBoss) != 0)
        return 1;
    if ((function & 0x200) != 0)
        return 0;
    return (function & kFunctionShowAlways) == 0 ? -1 : 0;
}

int32_t SNpc::IsOtherPlayersObject() const
{
    if (m_nKind != kNpcKindAvatar && m_nKind != kNpcKindOwned)
        return 0;
    if (IsOwnAvatar())
        return 0;
    if (const SPlayer* me = SGetMe()) {
        const int32_t team = m_nSync[kSyncTeamId];
        if (team != 0 && team == me->GetTeamId())
            return 0;
    }
    // GetOwner is called through a const_cast because it is not const.
    const SNpc* owner = const_cast<SNpc*>(this)->GetOwner();
    if (owner != nullptr && owner->IsOwnAvatar())
        return 0;
    return 1;
}

int32_t SNpc::HasTaskRelation(int32_t taskId) const
{
    // All three columns are scanned regardless of gaps, unlike AnyRelatedTask, which stops at the
    // first value below 1.
    for (int32_t i = 0; i < kNpcTaTaskRelaCount; ++i)
        if (TemplateInt(this, kNpcTaNpcTaskRela0 + i) == taskId)
            return 1;
    return 0;
}

int32_t SNpc::GetTaskRelationMode() const
{
    const SCfgTableRow row = SGetNpcTemplateRow(m_nTemplateId);
    return row ? row.GetInt(kNpcTaNpcTaskRp) : 0;
}

int32_t SNpc::GetTaskSpecialEffect() const
{
    const SCfgTableRow row = SGetNpcTemplateRow(m_nTemplateId);
    return row ? row.GetInt(kNpcTaNpcTaskSpecialEf) : 0;
}

std::string SNpc::GetIntro() const
{
    const SCfgTableRow row = SGetNpcTemplateRow(m_nTemplateId);
    return row ? row.GetStr(kNpcTaIntroduce) : "";
}

std::string SNpc::GetMainTalent() const
{
    if (m_nMainTalentGroup > 0) {
        ILogicCfg* groups = SGetTalentGroupTable();
        // Group numbers start at 1 while table rows start at 0, so group 3 reads row 2. A group
        // out of range, or 0, falls back to string resource 66.
        if (groups != nullptr && m_nMainTalentGroup - 1 < SCfgGetRowCount(groups))
            return SCfgGetStr(kTalentGroupNameColumn, groups, m_nMainTalentGroup - 1);
    }
    const char* text = SGetStringResText(66);
    return text != nullptr ? text : "";
}

int32_t SNpc::GetSpawnInt18() const
{
    const SMap* map = GetMap();
    const int32_t row = m_nSync[kSyncSpawnRow];
    ILogicCfg* table = map != nullptr ? SGetMapSpawnTable(map->MapId) : nullptr;
    // A spawn row outside the current map's spawn table, or no map, gives 0.
    if (table == nullptr || row < 0 || row >= SCfgGetRowCount(table))
        return 0;
    return SCfgGetInt(kSpawnMovieStay, table, row);
}

void SNpc::CheckOwnPlant()
{
    SPlayer* me = SGetMe();
    // Acts only on category 9 objects whose owner name equals the local player's name.
    if (IsCate(9) == 0 || me == nullptr || std::strcmp(m_szOwnerName, me->GetName()) != 0)
        return;
    SRaiseLuaEvent("OnPlayerEvent", "UpdateNpcByTabMap", {Self(this), 1});
    SetPlantEffect(1);
}

void SNpc::ClientCombatBlood(SNpc* target, int32_t value)
{
    // The value is shown as combat info over the target, not over this object.
    SRaiseLuaEvent("OnRepresentEvent", "OnCombatInfo", {Self(target), 0, 0, value});
}

void SNpc::ClientTalk(const char* text) { SChatNpcTalk(this, text != nullptr ? text : ""); }

std::string SNpc::GetDisplyHistroy() const { return std::to_string(m_nHistory); }

// ---------------------------------------------------------------- per tick

void SNpc::RefreshCampDisplay()
{
    SetCamp();
}

void SNpc::RefreshIdlePose(int32_t part)
{
    (void)part;
    // The part is ignored; the idle pose is always refreshed for part 0 with the current heading.
    m_action.RefreshIdlePose(0, m_nHeading);
}

void SNpc::RequestStateWhenOutOfStep()
{
    // The state is requested only after 1,000 ms out of step and never for a dying or dead object.
    // The time is cleared only when the request is accepted, so a refused request is retried on a
    // later tick.
    if (m_nOutOfStepTime == 0 || plat::TickCount() - m_nOutOfStepTime < 1000)
        return;
    if (m_action.GetKind() == npcdo_death || (m_nSync[kSyncStateFlags] & kNpcStateDead) != 0 ||
        m_action.deathStarted != 0)
        return;
    SNpcSet* set = SGetNpcSet();
    if (set != nullptr && set->RequestNpcInfo(m_nId))
        m_nOutOfStepTime = 0;
}

void SNpc::UpdateFunctionMarks()
{
    if (GetMap() == nullptr)
        return;
    static constexpr struct {
        uint32_t bit;
        int32_t effect;
    } kMarks[] = {
        {0x1, 16},       {0x2, 14},       {0x4, 18},        {0x8, 19},        {0x20, 17},
        {0x40, 15},      {0x2000, 264},   {0x4000, 263},    {0x8000, 312},    {0x10000, 318},
        {0x20000, 311},  {0x40000, 319},  {0x80000, 313},   {0x200000, 315},  {0x400000, 314},
        {0x800000, 316}, {0x1000000, 317}, {0x2000000, 347}, {0x8000000, 346},
    };
    const uint32_t function = static_cast<uint32_t>(GetFunctionType());
    // Mark bit 0x8 is set before the loop, so the function effects are attempted once per object
    // even when no resource set exists. Movie role 2 postpones them.
    if ((m_nBodyEffectMarks & 0x8) == 0 && m_bMovieRole != 2) {
        m_nBodyEffectMarks |= 0x8;
        const SNpcResSet* res = SGetNpcResSet();
        for (const auto& m : kMarks) {
            if ((function & m.bit) == 0 || res == nullptr)
                continue;
            const SNpcBodyEffect* row = res->GetBodyEffect(m.effect);
            // An effect is added only when its row names a resource or has a nonzero type.
            if (row != nullptr && (row->resName[0] != '\0' || row->type != 0))
                ClientAddBodyEF(m.effect, &m_represent, 1);
        }
    }
    // The player control's option for these marks shows itself on the
    // objects of function bit 0x1 as state bit 0x4.
    if ((function & 0x1) != 0)
        if (const SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr()) {
            const int32_t flags = m_nSync[kSyncStateFlags];
            if (ctrl->functionMarks != 0 && (flags & 0x4) == 0)
                SetSyncAttr(kSyncStateFlags, flags | 0x4);
            else if (ctrl->functionMarks == 0 && (flags & 0x4) != 0)
                SetSyncAttr(kSyncStateFlags, flags & ~0x4);
        }
    // The task effect is added once (mark bit 0x2) and retried on every call until one of the
    // related tasks is in progress. It also sets the task mark level to 3.
    if ((TemplateInt(this, kNpcTaNpcTaskRp) & 0x2) != 0 && (m_nBodyEffectMarks & 0x2) == 0) {
        if (AnyRelatedTask(this, TaskInProgress)) {
            ClientAddBodyEF(TemplateInt(this, kNpcTaNpcTaskSpecialEf), &m_represent, 1);
            m_nBodyEffectMarks |= 0x2;
            m_nTaskMarkLevel = 3;
        }
    }
}

void SNpc::UpdateGatherMark()
{
    // All three tab-view bits are required. While attached the effect 11 is removed; otherwise it
    // is added again on every call.
    constexpr int32_t kGather = 0x1000 | 0x100 | 0x200;
    if ((NeedTabView() & kGather) != kGather)
        return;
    if (m_action.GetKind() == npcdo_attached)
        ClientRmvBodyEF(11);
    else
        ClientAddBodyEF(11, &m_represent, 1);
}
