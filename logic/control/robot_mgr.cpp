// The automatic quest guide: the scripts say what the quest line needs, the
// robot walks, talks and fights for it through the player control.
#include "control/robot_mgr.h"

#include <algorithm>
#include <vector>

#include "control/player_ctrl_mgr.h"
#include "control/player_ctrl_world.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "map/instance_choice.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "map/map_set.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "player/player_set.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "sys/clock.h"

namespace {

// The manager the most recent constructor registered. The destructor clears it only while it still
// points at that instance, so SGetRobotMgr answers null once that manager is gone.
SClientRobotMgr* g_robotMgr = nullptr;

// The scheduler group that Init registers OnTick with. Init fails unless Register returns exactly
// 1.
constexpr int32_t kTickGroup = 2;  // 41 ms

// NPC flag bits.
constexpr uint32_t kNpcFlagNoTarget = 0x2;
// Set on the avatar while it is in fight mode. OnStateChanged and FightStep compare it with the
// wanted mode before they call ReqSwFight.
constexpr uint32_t kNpcFlagFight = 0x4;
// Together with kNpcFlagNoTarget, this bit makes FindFightTarget skip an NPC.
constexpr uint32_t kNpcFlagHidden = 0x2000;
// Relation between owners that may be fought.
constexpr int32_t kRelationHostile = 8;
// npcta_function bit of the NPCs fought first.
constexpr uint32_t kFunctionFightFirst = 0x100;
// NpcKind values. DecideStep fights a monster-kind quest NPC outside cities and uses a quest-kind
// one. Kind-4 NPCs are fought only within kRobotKind4RangeSq and serve as a fallback target.
constexpr int32_t kNpcKindMonster = 1;
constexpr int32_t kNpcKindQuest = 2;
constexpr int32_t kNpcKindNear = 4;
// ActionKind values. While the avatar's action kind is 3 it is casting, which lets FightStep go on
// and follow-up skills be chosen. An NPC whose action kind is 6 is never taken as a fight target.
constexpr int32_t kActionCast = 3;
constexpr int32_t kActionNoFight = 6;
// Skill template columns.
constexpr int32_t kColCastFirst = 10;
constexpr int32_t kColFollowUp = 150;
constexpr int32_t kColClickFollowUp = 217;
// A positive value in this column ties a skill to one main talent (see IsUsableSkill).
constexpr int32_t kColTalent = 242;
constexpr int32_t kMaxSkillId = 4000;
// Control slots.
constexpr int32_t kSlotSelected = 5;
// The skill of this slot is one of the two that ChooseSkill falls back to at random when no known
// skill reaches the target.
constexpr int32_t kSlotRightClick = 6;
// The map flag that lets the robot play in a gaming instance.
constexpr uint32_t kMapFlagCanGuide = 0x8000;

// Every query about the avatar, NPCs and skills goes through this accessor.
IPlayerCtrlWorld& World() { return SGetPlayerCtrlWorld(); }

// The player control module as the robot sees it.
class SModuleRobotCtrl final : public IRobotCtrl {
public:
    // Each method looks up the control manager again on every call, so the module may appear or
    // vanish between calls without leaving a stale pointer here.
    bool Present() override { return SGetPlayerCtrMgr() != nullptr; }
    int32_t CtrlStyle() override { return Ctrl() ? Ctrl()->GetCtrlStyle() : 0; }
    void SetCtrlStyle(int32_t style) override
    {
        if (Ctrl())
            Ctrl()->SetCtrlStyle(style);
    }
    bool GuideActive() override { return Ctrl() && Ctrl()->guideActive != 0; }
    bool AutoPathing() override { return Ctrl() && Ctrl()->IsAutoPathing() != 0; }
    void StopAutoPath() override
    {
        if (Ctrl())
            Ctrl()->StopAutoPath();
    }
    int32_t CastAtNpc(uint32_t skill, int32_t npc, const SPoint3& pos) override
    {
        return Ctrl() ? Ctrl()->CastAtNpc(skill, npc, pos.x, pos.y, pos.z) : 0;
    }
    bool CanWalkStraightTo(const SPoint3& point) override { return Ctrl() && Ctrl()->CanWalkStraightTo(point); }
    void ApproachPoint(const SPoint3& point, int32_t stopDistance) override
    {
        if (Ctrl())
            Ctrl()->ApproachPoint(point, stopDistance);
    }
    void ForcedAutoGoto(int32_t mapId, const SPoint3& point) override
    {
        // forceAutorun is raised only for the duration of the one call and is then set to 0, not
        // to whatever it held before.
        if (SClientPlayerCtrMgr* ctrl = Ctrl()) {
            ctrl->forceAutorun = 1;
            ctrl->AutoGoto(mapId, point.x, point.y, point.z, kAutoRunPoint, std::nullopt);
            ctrl->forceAutorun = 0;
        }
    }
    void ForcedGotoGuidePoint() override
    {
        if (SClientPlayerCtrMgr* ctrl = Ctrl()) {
            ctrl->forceAutorun = 1;
            ctrl->GotoGuidePoint();
            ctrl->forceAutorun = 0;
        }
    }
    void StartUseNpc(uint32_t id) override
    {
        if (Ctrl())
            Ctrl()->StartUseNpc(id);
    }
    uint32_t SlotSkill(int32_t slot) override
    {
        // A negative or too large slot answers 0 instead of indexing skillSlots.
        return Ctrl() && slot >= 0 && slot < kCtrlSkillSlots ? Ctrl()->skillSlots[slot] : 0;
    }

private:
    static SClientPlayerCtrMgr* Ctrl() { return SGetPlayerCtrMgr(); }
};

// Without the player control module the robot sees no control: nothing is
// present and nothing starts.
class SNoRobotCtrl final : public IRobotCtrl {
public:
    bool Present() override { return false; }
    int32_t CtrlStyle() override { return 0; }
    void SetCtrlStyle(int32_t) override {}
    bool GuideActive() override { return false; }
    bool AutoPathing() override { return false; }
    void StopAutoPath() override {}
    int32_t CastAtNpc(uint32_t, int32_t, const SPoint3&) override { return 0; }
    bool CanWalkStraightTo(const SPoint3&) override { return false; }
    void ApproachPoint(const SPoint3&, int32_t) override {}
    void ForcedAutoGoto(int32_t, const SPoint3&) override {}
    void ForcedGotoGuidePoint() override {}
    void StartUseNpc(uint32_t) override {}
    uint32_t SlotSkill(int32_t) override { return 0; }
};

// The fallback SGetRobotCtrl returns while nothing is installed, so callers never get a null
// reference.
SNoRobotCtrl g_noCtrl;
// Set by SSetRobotCtrl; null until then.
IRobotCtrl* g_ctrl = nullptr;

// Every robot call goes through here, so installing another control takes effect on the very next
// call.
IRobotCtrl& Ctrl() { return SGetRobotCtrl(); }

// The first result of a script function without arguments, as a number or
// a truth value; 0 when the function is missing, fails or answers anything
// else.
int32_t ScriptAnswer(const char* table, const char* func)
{
    // Both an environment and a live Lua state are needed; otherwise the answer is 0 and no call
    // is built.
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr || env->GetLuaState() == nullptr)
        return 0;
    SScriptCall call(env, table, func);
    int32_t value = 0;
    // Every failure along the chain collapses to 0: lookup, call, no results, or a result that is
    // neither an integer nor a boolean. Callers cannot tell a false answer from an error.
    if (!call.IsFound() || !call.Call() || call.GetResultCount() < 1 ||
        !env->ToIntOrBool(call.GetFuncIndex(), &value))
        return 0;
    return value;
}

// Both predicates count any non-zero script answer as true.
bool MainTaskFinished() { return ScriptAnswer("Tasks", "CheckMainTaskIsFinish") != 0; }
bool HasMainTaskGuide() { return ScriptAnswer("GuidePrompt", "CheckIfMainTaskGuide") != 0; }

// The avatar's pool index and map; false when either is missing.
bool AvatarInMap(int32_t* npc, SMap** map)
{
    const int32_t avatar = World().AvatarNpcIndex();
    SCtrlWalker walker;
    // An avatar index below 0 means there is no avatar. The walker must also be readable and carry
    // a map.
    if (avatar < 0 || !World().GetWalker(avatar, &walker) || walker.map == nullptr)
        return false;
    // Either out pointer may be null when the caller wants only the other.
    if (npc != nullptr)
        *npc = avatar;
    if (map != nullptr)
        *map = walker.map;
    return true;
}

SMap* CurrentMap()
{
    const SMapSet* set = SGetMapSet();
    return set != nullptr ? set->GetCurMap() : nullptr;
}

// Every NPC linked to the cells around the avatar, in cell order.
template <typename Visit>
void ForNearbyNpcs(int32_t avatar, Visit&& visit)
{
    // The count from GetNearbyCells is clamped to 0..kMaxNearbyCells, so a negative or too large
    // answer never reads past the array.
    SMapCell* cells[kMaxNearbyCells] = {};
    const int32_t count = std::clamp(World().GetNearbyCells(avatar, cells, kMaxNearbyCells, kRobotSearchMargin),
                                     0, kMaxNearbyCells);
    for (int32_t c = 0; c < count; ++c) {
        SMapCell* cell = cells[c];
        if (cell == nullptr)
            continue;
        // Begin restarts the cell's NPC iteration. NextNpc ends the loop by returning a negative
        // index.
        SMapCellIter::Begin(cell);
        for (int32_t npc = SMapCellIter::NextNpc(cell); npc >= 0; npc = SMapCellIter::NextNpc(cell)) {
            // The avatar itself is never visited. A visitor answering false stops the whole walk,
            // including the cells not yet reached.
            if (npc != avatar && !visit(npc))
                return;
        }
    }
}

} // namespace

IRobotCtrl* SPlayerCtrlRobotCtrl()
{
    // One instance, created on the first call and returned every time after.
    static SModuleRobotCtrl ctrl;
    return &ctrl;
}

void SSetRobotCtrl(IRobotCtrl* ctrl)
{
    // Passing null returns the robot to the no-control fallback.
    g_ctrl = ctrl;
}

IRobotCtrl& SGetRobotCtrl()
{
    return g_ctrl != nullptr ? *g_ctrl : g_noCtrl;
}

SClientRobotMgr::SClientRobotMgr()
{
    // Each new manager replaces the previous one as the global.
    g_robotMgr = this;
}

SClientRobotMgr::~SClientRobotMgr()
{
    if (g_robotMgr == this)
        g_robotMgr = nullptr;
}

SClientRobotMgr* SGetRobotMgr()
{
    return g_robotMgr;
}

std::unique_ptr<IClientLogicModule> SMakeRobotMgr()
{
    return std::make_unique<SClientRobotMgr>();
}

// ---------------------------------------------------------------- lifecycle

bool SClientRobotMgr::Init()
{
    // Clears the runtime state but keeps guideAllowed and skillReach.
    robotState = 0;
    waitUntil = 0;
    lastInputTime = 0;
    stuckCount = 0;
    enabled = 0;
    target = SRobotTarget{};

    SClientCore* core = SGetClientCore();
    IScriptEnv* env = core != nullptr ? core->GetScriptEnv() : nullptr;
    // core is dereferenced only after env turned out non-null, and env can only be non-null when
    // core is.
    if (env == nullptr || core->GetScheduler().Register(kTickGroup, &SClientRobotMgr::OnTick, this) != 1)
        return false;
    // Modules are initialised while the scripts may create globals; the
    // mode is left as the start-up set it.
    const int top = env->GetTop();
    // Publishing succeeds only if the push left exactly one value on the stack and SetGlobal
    // accepted it. The stack is set back to its old top either way.
    const bool published = env->PushUserType({this, "SClientRobotMgr"}) && env->GetTop() == top + 1 &&
                           env->SetGlobal("CRobot");
    env->SetTop(top);
    return published;
}

void SClientRobotMgr::Reset()
{
    // Unlike Init, this keeps the target and the input time but empties skillReach.
    waitUntil = 0;
    stuckCount = 0;
    robotState = 0;
    enabled = 0;
    skillReach.clear();
}

void SClientRobotMgr::OnTick(void* context)
{
    // The context is the pointer Init passed to Register.
    static_cast<SClientRobotMgr*>(context)->Tick();
}

void SClientRobotMgr::WaitFor(uint32_t ms)
{
    // A stamp on the millisecond tick clock. Tick treats 0 as "no wait" and sets it back to 0 once
    // the stamp has passed.
    waitUntil = plat::TickCount() + ms;
}

// ---------------------------------------------------------------- switching

void SClientRobotMgr::Enable(int32_t flag)
{
    // A repeated call with the current flag changes nothing and raises no event.
    if (flag == enabled)
        return;
    // Any running automatic path stops on switching either way, and every switch restarts the
    // state machine at Decide.
    Ctrl().StopAutoPath();
    enabled = flag;
    if (robotState != kRobotDecide)
        ChangeState(kRobotDecide);
    // The body effect is added or removed only while an avatar exists; the script event is raised
    // either way.
    if (World().AvatarNpcIndex() >= 0) {
        if (enabled != 0)
            World().ClientAddBodyEF(kRobotBodyEffect, 1);
        else if (World().BodyEffectCount() > kRobotBodyEffect - 1)
            World().RemoveEffect(kRobotBodyEffect);
    }
    SRaiseLuaEvent("OnPlayerEvent", "OnRobotStateChged", {enabled});
}

void SClientRobotMgr::NoteInput()
{
    // Input switches the robot off before the time is stamped, so the idle trigger in Tick counts
    // from this input.
    if (enabled != 0)
        Enable(0);
    lastInputTime = plat::TickCount();
}

void SClientRobotMgr::OnGameStart()
{
    lastInputTime = plat::TickCount();
}

int32_t SClientRobotMgr::ChkCanEnable()
{
    SMap* map = CurrentMap();
    const SPlayer* me = SGetMe();
    // Answers 0 when there is no avatar, map or player, or while a task blocks. When every check
    // passes, the answer is guideAllowed, so the function switch has the last word.
    if (World().AvatarNpcIndex() < 0 || map == nullptr || me == nullptr || World().IsTaskBlocking())
        return 0;
    // In a choice-group instance, the current main task must be one of the map's related tasks.
    // For example, with related tasks {12, 15}, main task 15 passes, while main task 0 or 20
    // fails.
    if (map->IsGamingInstance()) {
        if ((map->SpecialFlags & kMapFlagCanGuide) == 0)
            return 0;
        const SMapSet* set = SGetMapSet();
        if (set != nullptr && set->GetInstanceChoiceGroup(map->MapId) != 0) {
            std::vector<int32_t> tasks;
            SGetMapRelatedTasks(map->MapId, &tasks);
            const int32_t task = World().GetCurMainTask();
            if (task == 0 || std::find(tasks.begin(), tasks.end(), task) == tasks.end())
                return 0;
        }
    }
    // For example, the check passes at level 34 and fails at 35.
    if (SPlayerFeatureWorld().AvatarLevel() >= kRobotLevelLimit)
        return 0;
    return guideAllowed;
}

int32_t SClientRobotMgr::GetAutoTrigger()
{
    const SPlayer* me = SGetMe();
    // 1 only when the player exists, the no-auto-guide bit is clear and the function switch allows
    // the guide.
    return me != nullptr && me->ChkNewroleFlagEx(kNewroleFlagNoAutoGuide) == 0 && guideAllowed != 0 ? 1 : 0;
}

void SClientRobotMgr::ChgAutoTrigger(int32_t flag)
{
    // The flag switches the trigger off: it is set for "off" and cleared for
    // "on". The request goes out only when the flag is not already so.
    if (SPlayer* me = SGetMe())
        me->ReqChgNewroleFlagEx(flag == 0 ? 1 : 0, kNewroleFlagNoAutoGuide);
}

void SClientRobotMgr::OnInstEnd()
{
    // When the instance ends, a robot that is on asks to leave it; a robot that is off requests
    // nothing.
    if (enabled == 0)
        return;
    if (SPlayer* me = SGetMe())
        me->ReqLeaveInstance();
}

void SClientRobotMgr::OnMapChanged(int32_t previousMapId)
{
    const SMapSet* set = SGetMapSet();
    SMap* map = CurrentMap();
    if (set == nullptr || map == nullptr)
        return;
    // Only a move between an instance-type map and a map of another type counts. Two maps of the
    // same type leave everything as it was.
    const bool wasInstanceType = set->GetMapType(previousMapId) == kMapTypeGameInstance;
    const bool isInstanceType = map->GetType() == kMapTypeGameInstance;
    if (wasInstanceType == isInstanceType)
        return;
    // Stamping the input time delays the idle trigger by a full kRobotTriggerIdleMs after such a
    // move.
    lastInputTime = plat::TickCount();
    // Moving into a map that is not a gaming instance stops here. Entering a gaming instance
    // switches the robot off and lets the scripts offer it again if it is allowed there.
    if (!map->IsGamingInstance())
        return;
    Enable(0);
    if (ChkCanEnable() != 0)
        SRaiseLuaEvent("OnPlayerEvent", "TriggerAutoGuide");
}

void SClientRobotMgr::OnInstanceChoiceOpen()
{
    SPlayer* me = SGetMe();
    const int32_t task = World().GetCurMainTask();
    // Only a robot that is on, with an unfinished current main task, picks the instance
    // automatically for that task.
    if (enabled == 0 || me == nullptr || task == 0 || MainTaskFinished())
        return;
    me->GetInstanceChoicer().AutoEnterForTask(task);
}

// ---------------------------------------------------------------- states

void SClientRobotMgr::ChangeState(int32_t state)
{
    // A request for the current state is dropped, so the hook runs only on a real transition.
    if (robotState == state)
        return;
    const int32_t oldState = robotState;
    robotState = state;
    OnStateChanged(oldState);
}

void SClientRobotMgr::OnStateChanged(int32_t oldState)
{
    const int32_t avatar = World().AvatarNpcIndex();
    // Fight mode is reconciled only when entering or leaving Fight. A switch is requested when the
    // control style and the avatar's fight flag disagree.
    if ((oldState == kRobotFight || robotState == kRobotFight) && avatar >= 0) {
        // Control style 1 plays in fight mode, style 0 out of it.
        const bool fighting = (World().NpcFlags(avatar) & kNpcFlagFight) != 0;
        const int32_t style = Ctrl().CtrlStyle();
        if ((style == 1 && !fighting) || (style == 0 && fighting))
            World().ReqSwFight();
    }
    // Entering Fight or UseNpc drops the old target and pauses 200 ms, so the first step takes a
    // fresh one.
    if (robotState == kRobotFight || robotState == kRobotUseNpc) {
        target = SRobotTarget{};
        WaitFor(200);
    }
    // Leaving Decide for any state asks the scripts to track the main task.
    if (oldState == kRobotDecide)
        SRaiseLuaEvent("Tasks", "AddMainTaskToTaskTracker");
}

void SClientRobotMgr::Tick()
{
    const uint32_t now = plat::TickCount();
    SMap* map = nullptr;
    // Without an avatar in a map, the checks and the idle trigger are skipped, but a robot that is
    // on still runs its step.
    if (AvatarInMap(nullptr, &map)) {
        // A robot that may not be on is switched off on every tick. Enable(0) does nothing when it
        // is already off.
        if (ChkCanEnable() == 0) {
            Enable(0);
            return;
        }
        // For example, with input at 5000 ms, the offer comes on the first tick at or after 15000.
        // Setting lastInputTime to now then starts a new 10 s count.
        if (enabled == 0 && !map->IsGamingInstance() && GetAutoTrigger() != 0 &&
            now - lastInputTime >= kRobotTriggerIdleMs) {
            lastInputTime = now;
            SRaiseLuaEvent("OnPlayerEvent", "TriggerAutoGuide");
        }
    }
    if (enabled == 0)
        return;
    // A pending wait skips whole ticks, and the step runs on the first tick after the stamp.
    if (waitUntil != 0) {
        // Stamps are compared by their difference, so the clock's wrap
        // does not stall the robot.
        if (static_cast<int32_t>(now - waitUntil) <= 0)
            return;
        waitUntil = 0;
    }
    // One step per tick, chosen by the current state; an unknown state does nothing.
    switch (robotState) {
    case kRobotDecide: DecideStep(); break;
    case kRobotGuidance: GuidanceStep(); break;
    case kRobotFight: FightStep(); break;
    case kRobotGuideArrow: GuideArrowStep(); break;
    case kRobotUseNpc: UseNpcStep(); break;
    default: break;
    }
}

void SClientRobotMgr::DecideStep()
{
    SMap* map = nullptr;
    // Nothing is decided while the NPC dialogue is visible.
    if (!AvatarInMap(nullptr, &map) || ScriptAnswer("NPCDialogue", "IsVisible") != 0)
        return;
    // An active guide arrow comes before any quest logic.
    if (Ctrl().GuideActive()) {
        ChangeState(kRobotGuideArrow);
        return;
    }
    if (!MainTaskFinished()) {
        if (ScriptAnswer("Tasks", "TaskItemIsVisible") != 0) {
            SRaiseLuaEvent("Tasks", "ExcuteTaskItem");
            return;
        }
        // For example, a monster-kind quest NPC nearby on a field map leads to Fight. A quest-kind
        // NPC leads to UseNpc. In a city, a monster NPC falls through to the guidance check.
        const int32_t npc = FindQuestNpc();
        const int32_t kind = npc >= 0 ? World().NpcKind(npc) : -1;
        if (kind == kNpcKindMonster && map->GetType() != kMapTypeCity) {
            ChangeState(kRobotFight);
            return;
        }
        if (kind == kNpcKindQuest) {
            ChangeState(kRobotUseNpc);
            return;
        }
    }
    if (HasMainTaskGuide()) {
        ChangeState(kRobotGuidance);
        return;
    }
    // Outside cities the robot fights whatever is near. The 1 s wait set afterwards replaces the
    // 200 ms pause that entering Fight set. In a city the robot only waits 1 s and decides again.
    if (map->GetType() != kMapTypeCity)
        ChangeState(kRobotFight);
    WaitFor(1000);
}

void SClientRobotMgr::GuidanceStep()
{
    SMap* map = nullptr;
    const bool guide = HasMainTaskGuide();
    // Each step runs the scripts' guide again. In a gaming instance with no path running, it also
    // tries to take a fight target and waits 5 s when there is none.
    if (guide && AvatarInMap(nullptr, &map)) {
        SRaiseLuaEvent("GuidePrompt", "ExecuteMainTaskGuide");
        if (map->IsGamingInstance() && !Ctrl().AutoPathing()) {
            if (TakeTarget()) {
                ChangeState(kRobotFight);
                return;
            }
            WaitFor(5000);
        } else {
            WaitFor(1000);
        }
        return;
    }
    // The robot goes back to Decide once the guide is gone and no path runs. While a path runs,
    // the step simply repeats on the next tick.
    if (!guide && !Ctrl().AutoPathing()) {
        WaitFor(1000);
        ChangeState(kRobotDecide);
    }
}

void SClientRobotMgr::FightStep()
{
    int32_t avatar = -1;
    SMap* map = nullptr;
    if (!AvatarInMap(&avatar, &map))
        return;
    if (Ctrl().GuideActive()) {
        ChangeState(kRobotDecide);
        return;
    }
    // The state changes here but the step continues, so wantFight below reads the new state and
    // turns fight mode off.
    if (HasMainTaskGuide() && MainTaskFinished())
        ChangeState(kRobotDecide);

    const bool wantFight = robotState == kRobotFight;
    // The control style is read before the fight switch and written back after it, so the switch
    // leaves the style as it was.
    if (wantFight != ((World().NpcFlags(avatar) & kNpcFlagFight) != 0)) {
        const int32_t style = Ctrl().CtrlStyle();
        World().ReqSwFight();
        World().SetFightState(wantFight ? 1 : 0);
        Ctrl().SetCtrlStyle(style);
        WaitFor(1000);
    }

    // Unless the avatar is casting, a non-zero CanActSkill(0) ends the step. IsUsableSkill
    // likewise reads non-zero as "cannot use".
    if (World().ActionKind() != kActionCast && World().CanActSkill(0) != 0)
        return;
    // The current target is kept while it is valid and alive. Otherwise a new one is taken, and
    // with none the robot waits 1 s.
    if (!TargetValid(true) && !TakeTarget()) {
        WaitFor(1000);
        return;
    }
    SPoint3 pos;
    if (World().NpcMapId(target.index) != World().NpcMapId(avatar) || !World().GetNpcPos(target.index, &pos))
        return;
    World().FacePoint(pos, 1);
    const int64_t distSq = World().GetDistSq(avatar, target.index);
    const uint32_t skill = ChooseSkill(distSq);
    if (skill == 0)
        return;
    // A chosen skill with no known reach is neither cast nor approached for.
    const auto reach = skillReach.find(skill);
    if (reach == skillReach.end())
        return;
    // For example, reach 500 gives reachSq 250000. A target at distance 400 (distSq 160000) is
    // cast at, while one at 600 (360000) is approached.
    const int64_t reachSq = int64_t{reach->second} * reach->second;
    if (distSq <= reachSq) {
        Ctrl().StopAutoPath();
        if (Ctrl().CastAtNpc(skill, target.index, pos) != 0)
            WaitFor(300);
        return;
    }
    if (Ctrl().CanWalkStraightTo(pos)) {
        // Walking straight stops at half the reach, for example 250 for reach 500, so the target
        // is in range on a later step. Otherwise the pathfinder runs there and the robot waits 500
        // ms.
        Ctrl().ApproachPoint(pos, reach->second / 2);
        WaitFor(100);
    } else {
        Ctrl().ForcedAutoGoto(map->MapId, pos);
        WaitFor(500);
    }
}

void SClientRobotMgr::GuideArrowStep()
{
    if (!Ctrl().GuideActive()) {
        ChangeState(kRobotDecide);
        return;
    }
    // While the arrow is on, the avatar is sent toward the guide point only when it is not already
    // running.
    if (!World().IsRunning())
        Ctrl().ForcedGotoGuidePoint();
}

void SClientRobotMgr::UseNpcStep()
{
    if (HasMainTaskGuide() && MainTaskFinished()) {
        ChangeState(kRobotDecide);
        return;
    }
    // TargetValid(false) accepts the target without checking whether the NPC is dead.
    if (!TargetValid(false) && !TakeTarget()) {
        WaitFor(1000);
        return;
    }
    const int32_t avatar = World().AvatarNpcIndex();
    // The target must be a quest-kind NPC on the avatar's map; otherwise the step ends and the
    // same checks run on the next tick.
    if (avatar < 0 || World().NpcMapId(target.index) != World().NpcMapId(avatar) ||
        World().NpcKind(target.index) != kNpcKindQuest)
        return;
    // The use takes the template's own time; the extra 1.5 s lets the
    // dialogue open before the next look.
    WaitFor(static_cast<uint32_t>(World().GetTemplateCol17(target.index)) + 1500u);
    Ctrl().StartUseNpc(target.id);
}

// ---------------------------------------------------------------- targets

bool SClientRobotMgr::TargetValid(bool alive)
{
    const int32_t avatar = World().AvatarNpcIndex();
    const int32_t npc = target.index;
    // Comparing server ids rejects a pool slot that another NPC has taken since the target was
    // stored.
    return avatar >= 0 && npc >= 0 && World().IsNpcInUse(npc) && World().NpcServerId(npc) == target.id &&
           World().NpcMapId(npc) == World().NpcMapId(avatar) && !(alive && World().IsNpcDead(npc));
}

int32_t SClientRobotMgr::FindQuestNpc()
{
    const int32_t avatar = World().AvatarNpcIndex();
    const int32_t task = World().GetCurMainTask();
    if (avatar < 0 || task == 0)
        return -1;
    int32_t found = -1;
    ForNearbyNpcs(avatar, [&](int32_t npc) {
        // The first NPC in cell order that is strictly within kRobotQuestNpcRangeSq and related to
        // the current main task wins, and the walk stops there.
        if (World().GetDistSq(avatar, npc) < kRobotQuestNpcRangeSq && World().HasTaskRelation(npc, task)) {
            found = npc;
            return false;
        }
        return true;
    });
    return found;
}

int32_t SClientRobotMgr::FindFightTarget()
{
    IPlayerCtrlWorld& world = World();
    const int32_t avatar = world.AvatarNpcIndex();
    // There is no search while the avatar is dead or itself carries the no-target flag.
    if (avatar < 0 || !world.IsAvatarAlive() || (world.NpcFlags(avatar) & kNpcFlagNoTarget) != 0)
        return -1;
    const int32_t mapId = world.NpcMapId(avatar);
    const int32_t avatarOwner = world.GetOwner(avatar);
    const int32_t task = world.GetCurMainTask();

    int32_t first = -1;
    int32_t best = -1;
    // An unrelated candidate must be nearer than kRobotSearchStartSq. A task-related one is taken
    // at any distance while no related one is held yet.
    int64_t bestSq = kRobotSearchStartSq;
    bool bestRelated = false;
    int32_t near = -1;
    int64_t nearSq = kRobotSearchStartSq;
    ForNearbyNpcs(avatar, [&](int32_t npc) {
        if (world.NpcMapId(npc) != mapId)
            return true;
        const int32_t kind = world.NpcKind(npc);
        const int64_t distSq = world.GetDistSq(avatar, npc);
        if (kind == kNpcKindNear && distSq > kRobotKind4RangeSq)
            return true;
        if ((world.NpcFlags(npc) & (kNpcFlagNoTarget | kNpcFlagHidden)) != 0 || world.IsNpcDead(npc) ||
            world.NpcActionKind(npc) == kActionNoFight)
            return true;
        if (world.GetRelation(avatarOwner, world.GetOwner(npc)) != kRelationHostile)
            return true;
        // An NPC with the fight-first function bit ends the walk at once and is returned ahead of
        // every other candidate.
        if ((world.GetFunctionType(npc) & kFunctionFightFirst) != 0) {
            first = npc;
            return false;
        }
        if (kind == kNpcKindNear) {
            if (distSq < nearSq) {
                near = npc;
                nearSq = distSq;
            }
            return true;
        }
        // Quest monsters before the others; among equals the nearer.
        const bool related = task != 0 && world.HasTaskRelation(npc, task);
        // For example, an unrelated monster at distSq 100 is replaced by a related one at 900.
        // After that, only a related one nearer than 900 can replace it.
        if ((related && !bestRelated) || (related == bestRelated && distSq < bestSq)) {
            best = npc;
            bestSq = distSq;
            bestRelated = related;
        }
        return true;
    });
    if (first >= 0)
        return first;
    // This consumes stuckCount. After NoteStuck has counted, the next search compares the nearest
    // kind-4 NPC with the best one and resets the count.
    if (stuckCount > 0) {
        // Stuck on the way to the last choice: the nearest of the two.
        stuckCount = 0;
        return near >= 0 && nearSq < bestSq ? near : best;
    }
    // Normally the best other target wins, and kind-4 NPCs are only a fallback.
    return best >= 0 ? best : near;
}

bool SClientRobotMgr::TakeTarget()
{
    // UseNpc looks for quest NPCs; every other state, Guidance included, looks for fight targets.
    const int32_t npc = robotState == kRobotUseNpc ? FindQuestNpc() : FindFightTarget();
    if (npc < 0)
        return false;
    // Storing the server id with the index lets TargetValid detect a reused slot later.
    target = SRobotTarget{World().NpcServerId(npc), npc};
    return true;
}

// ---------------------------------------------------------------- skills

uint32_t SClientRobotMgr::SelectedSkill()
{
    IPlayerCtrlWorld& world = World();
    if (world.ActionKind() == kActionCast) {
        int32_t next = 0;
        if (world.SkillTemplateCol(world.RunningSkill(), kColClickFollowUp, &next) && next >= 1 &&
            next <= kMaxSkillId)
            return static_cast<uint32_t>(next);
    }
    return Ctrl().SlotSkill(kSlotSelected);
}

uint32_t SClientRobotMgr::ChooseSkill(int64_t distSq)
{
    IPlayerCtrlWorld& world = World();
    // While casting, a follow-up named in column 150 that is known and in reach is returned if
    // usable, and 0 if not; any other named follow-up falls through to the search. A cast without
    // a follow-up returns 0 until it nears its end. For example, with 10 frames it waits through
    // step 8 and searches from step 9.
    if (world.ActionKind() == kActionCast) {
        int32_t next = 0;
        const bool named = world.SkillTemplateCol(world.RunningSkill(), kColFollowUp, &next) && next >= 1 &&
                           next <= kMaxSkillId;
        if (named) {
            const auto reach = skillReach.find(static_cast<uint32_t>(next));
            if (reach != skillReach.end() && distSq < int64_t{reach->second} * reach->second)
                return IsUsableSkill(reach->first) ? reach->first : 0;
        } else {
            int32_t frames = 0, step = 0;
            // Mid-cast: wait for the motion to come within two steps of its end.
            if (world.GetCastProgress(&frames, &step) && int64_t{frames} - 2 >= step)
                return 0;
        }
    }

    uint32_t best = 0;
    int64_t bestSq = 0;
    // Only usable skills whose reach exceeds the distance count, and one whose column 10 is above
    // 1000 is returned at once. Going in id order, a skill with a follow-up replaces the held one;
    // otherwise the shorter reach wins.
    for (const auto& [skill, reach] : skillReach) {
        const int64_t reachSq = int64_t{reach} * reach;
        if (reachSq <= distSq || !IsUsableSkill(skill))
            continue;
        int32_t castFirst = 0;
        if (world.SkillTemplateCol(skill, kColCastFirst, &castFirst) && castFirst > 1000)
            return skill;
        int32_t followUp = 0;
        const bool hasFollowUp = world.SkillTemplateCol(skill, kColFollowUp, &followUp) && followUp > 0;
        if (best == 0 || hasFollowUp || reachSq < bestSq) {
            best = skill;
            bestSq = reachSq;
        }
    }
    if (best != 0)
        return best;
    // With no skill in reach, a coin flip picks the slot 6 skill or the selected one. FightStep
    // then approaches or casts only if that skill's reach is known.
    return SLogicRandPercent(50) != 0 ? Ctrl().SlotSkill(kSlotRightClick) : SelectedSkill();
}

bool SClientRobotMgr::IsUsableSkill(uint32_t skill)
{
    IPlayerCtrlWorld& world = World();
    // CanActSkill must answer 0, the player must have the skill, it must not be cooling down and
    // its template must exist.
    if (world.CanActSkill(skill) != 0 || !world.HasSkill(skill) || world.IsSkillCoolingDown(skill) ||
        !world.SkillTemplateExists(skill))
        return false;
    int32_t talent = 0;
    // A column 242 value of 0, or a missing column, leaves the skill open to any talent.
    if (world.SkillTemplateCol(skill, kColTalent, &talent) && talent > 0 && talent != world.GetCurMainTalent())
        return false;
    return world.CanPayCost(skill);
}
