#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "base/fixed_math.h"
#include "core/client_modules.h"

// The automatic quest guide (Lua global "CRobot"): for a new player below
// level 35 it plays the main quest line on its own, asking the scripts what
// the quest state is and what to do next, and walking and fighting through
// the player control module, until the player presses a key or clicks.
//
// Everything runs on the thread that ticks the client core.

// Robot states.
inline constexpr int32_t kRobotDecide = 0;
inline constexpr int32_t kRobotGuidance = 1;
inline constexpr int32_t kRobotFight = 2;
inline constexpr int32_t kRobotGuideArrow = 3;
inline constexpr int32_t kRobotUseNpc = 4;

// The robot may be on only below this level.
inline constexpr int32_t kRobotLevelLimit = 35;
// The extended new-role flag bit that switches the automatic trigger off.
inline constexpr int32_t kNewroleFlagNoAutoGuide = 0x20000;
// The body effect the avatar wears while the robot is on.
inline constexpr int32_t kRobotBodyEffect = 428;
// Without input for this long the scripts are offered the robot.
inline constexpr uint32_t kRobotTriggerIdleMs = 10000;
// The margin of the nearby cells and the quest NPC's range.
inline constexpr int32_t kRobotSearchMargin = 6144;
inline constexpr int64_t kRobotQuestNpcRangeSq = int64_t{6144} * 6144;
// Kind-4 NPCs are fought only this near (squared).
inline constexpr int64_t kRobotKind4RangeSq = int64_t{300} * 300;
// Where both fight-target searches start (squared distance).
inline constexpr int64_t kRobotSearchStartSq = 640000000000;

struct SRobotTarget {
    uint32_t id = 0;     // the NPC's server id
    int32_t index = -1;  // its NPC-pool index
};

// What the robot asks of the player control module.
class IRobotCtrl {
public:
    virtual bool Present() = 0;
    virtual int32_t CtrlStyle() = 0;
    virtual void SetCtrlStyle(int32_t style) = 0;
    // The guide arrow is on (guideActive).
    virtual bool GuideActive() = 0;
    virtual bool AutoPathing() = 0;
    virtual void StopAutoPath() = 0;
    // Non-zero when the cast started.
    virtual int32_t CastAtNpc(uint32_t skill, int32_t npc, const SPoint3& pos) = 0;
    virtual bool CanWalkStraightTo(const SPoint3& point) = 0;
    virtual void ApproachPoint(const SPoint3& point, int32_t stopDistance) = 0;
    // These two run with forceAutorun set for the call, so the run they
    // start leaves the robot on.
    virtual void ForcedAutoGoto(int32_t mapId, const SPoint3& point) = 0;
    virtual void ForcedGotoGuidePoint() = 0;
    virtual void StartUseNpc(uint32_t id) = 0;
    // The skill of a control slot (0..23); 0 none.
    virtual uint32_t SlotSkill(int32_t slot) = 0;

protected:
    ~IRobotCtrl() = default;
};

// The player control module as the robot sees it (SGetPlayerCtrMgr). The
// client wiring installs it; without it (null) no control is present.
IRobotCtrl* SPlayerCtrlRobotCtrl();
void SSetRobotCtrl(IRobotCtrl* ctrl);
IRobotCtrl& SGetRobotCtrl();

class SClientRobotMgr final : public IClientLogicModule {
public:
    SClientRobotMgr();
    ~SClientRobotMgr() override;
    SClientRobotMgr(const SClientRobotMgr&) = delete;
    SClientRobotMgr& operator=(const SClientRobotMgr&) = delete;

    bool Init() override;
    void Shutdown() override {}
    void Reset() override;

    // ---- the scripts' methods
    void Enable(int32_t flag);
    int32_t IsEnabled() const { return enabled; }
    // Changes the state (nothing when it is already `state`).
    void ForceChgState(int32_t state) { ChangeState(state); }
    void ChgAutoTrigger(int32_t flag);
    int32_t GetAutoTrigger();
    int32_t ChkCanEnable();
    void OnInstEnd();

    // ---- for the other modules
    // A key or click of the player: off, and the input time noted.
    void NoteInput();
    void OnMapChanged(int32_t previousMapId);
    void OnInstanceChoiceOpen();
    // The start of the game.
    void OnGameStart();
    // A run of the own avatar was blocked: counted while the robot is on.
    void NoteStuck()
    {
        if (enabled != 0)
            ++stuckCount;
    }
    // Function switch 36.
    void SetGuideAllowed(int32_t allowed) { guideAllowed = allowed; }

    // ---- the 41 ms tick and its parts
    void Tick();
    void ChangeState(int32_t state);
    void DecideStep();
    void GuidanceStep();
    void FightStep();
    void GuideArrowStep();
    void UseNpcStep();
    // The quest NPC around the avatar (pool index, -1 none).
    int32_t FindQuestNpc();
    // The fight target around the avatar (pool index, -1 none).
    int32_t FindFightTarget();
    // Takes a target for the state; false when none.
    bool TakeTarget();
    // The skill for a target at squared distance distSq; 0 none.
    uint32_t ChooseSkill(int64_t distSq);
    bool IsUsableSkill(uint32_t skill);

    int32_t robotState = 0;
    uint32_t waitUntil = 0;
    uint32_t lastInputTime = 0;
    int32_t stuckCount = 0;
    int32_t enabled = 0;
    SRobotTarget target;
    int32_t guideAllowed = 0;
    // Skill id -> reach in world units, of every damaging skill the player
    // can cast (the player control fills it as the skill list changes).
    std::map<uint32_t, int32_t> skillReach;

private:
    static void OnTick(void* context);
    // The state change's hook, with the state left.
    void OnStateChanged(int32_t oldState);
    void WaitFor(uint32_t ms);
    // The target still names a live NPC in the avatar's map (alive too when
    // `alive` is asked).
    bool TargetValid(bool alive);
    // The skill "selected" for a click: slot 5, or while the avatar casts
    // a skill that names a follow-up in column 217, that follow-up.
    uint32_t SelectedSkill();
};

// The newest robot module alive; null when there is none.
SClientRobotMgr* SGetRobotMgr();
std::unique_ptr<IClientLogicModule> SMakeRobotMgr();
