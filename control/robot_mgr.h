#pragma once
#include <cstdint>
#include <map>
#include <memory>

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
// The new-role flag bit that switches the automatic trigger off.
inline constexpr uint32_t kNewroleFlagNoAutoGuide = 0x20000;

struct SRobotTarget {
    uint32_t id = 0;     // the NPC's server id
    int32_t index = -1;  // its NPC-pool index
};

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
    void NoteStuck() { ++stuckCount; }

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
};

// The newest robot module alive; null when there is none.
SClientRobotMgr* SGetRobotMgr();
std::unique_ptr<IClientLogicModule> SMakeRobotMgr();
