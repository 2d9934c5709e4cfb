#pragma once
#include <cstdint>
#include <set>

#include "base/fixed_math.h"
#include "world/npc/npc_handle.h"

struct SNpc;

// One timer of the client AI.
struct SNpcAITimer {
    int32_t reloadSteps = -1;  // -1: off
    int32_t countdown = 0;
    int32_t trigger = 0;       // 0 never fires
    int32_t enabled = 0;
};

// Flag bits of the client AI.
inline constexpr int32_t kNpcAiGreet = 0x1;
inline constexpr int32_t kNpcAiFace = 0x2;
inline constexpr int32_t kNpcAiAttention = 0x4;
inline constexpr int32_t kNpcAiRelaxShows = 0x8;
inline constexpr int32_t kNpcAiAway = 0x10;
inline constexpr int32_t kNpcAiKeepShowFacing = 0x20;

// Built-in states and attention sub-states.
inline constexpr int32_t kNpcAiWatching = 0;
inline constexpr int32_t kNpcAiAttending = 1;
inline constexpr int32_t kNpcAiAwayState = 2;
inline constexpr int32_t kNpcAiSubNone = 0;
inline constexpr int32_t kNpcAiSubFar = 1;
inline constexpr int32_t kNpcAiSubNear = 2;
inline constexpr int32_t kNpcAiSubClose = 3;
inline constexpr int32_t kNpcAiSubTalking = 4;

// Atom operation kinds.
inline constexpr int32_t kNpcAiOpNone = 0;
inline constexpr int32_t kNpcAiOpRunTo = 1;
inline constexpr int32_t kNpcAiOpFollow = 2;
inline constexpr int32_t kNpcAiOpStateAction = 3;
inline constexpr int32_t kNpcAiOpRunAround = 4;
inline constexpr int32_t kNpcAiOpSkill = 5;

// The client AI of a world object: relax shows and dialogues, the built-in
// greeting behaviour (type 1) and the executor of the NpcAi scripts (every
// other type). Nothing it does is sent to the server.
struct SNpcClientAI {
    int32_t flags = 0;
    int32_t owner = -1;
    int32_t serverDriven = 0;
    int32_t state = 0;
    uint32_t greetTime = 0;
    uint32_t relaxDlgTime = 0;
    uint32_t farCount = 0;
    int32_t subState = 0;
    std::set<int32_t> relaxDlgSets[4];
    std::set<int32_t>::const_iterator relaxDlgCursors[4];
    int32_t lastShow = 256;
    int32_t aiType = 0;
    int32_t scriptState = 0;
    int32_t enabled = 1;
    SNpcAITimer timers[5];
    int32_t intData[4] = {0, 0, 0, 0};
    SNpcHandle npcData[4];
    int32_t opKind = 0;
    int32_t opId = 0;
    int32_t reportId = 0;
    int32_t reportResult = 0;
    uint32_t opStartTime = 0;
    int32_t opTimeout = -1;
    int32_t opParams[7] = {0, 0, 0, 0, 0, 0, 0};

    SNpcClientAI();
    SNpcClientAI(const SNpcClientAI&) = delete;
    SNpcClientAI& operator=(const SNpcClientAI&) = delete;

    // ---- calls from the world object and the NPC set (npc_client_ai.cpp)
    void Reset(int32_t ownerIndex);
    void Clear();
    // Relax dialogue ids, relax threshold and the first relax dialogue time
    // from the owner's template row.
    void ReadTemplate();
    // Re-announces the AI: clears the scripts' state and raises
    // NpcAi:OnRevive (nothing for type 0 or a server-driven AI).
    void SetAIType();
    // One AI step.
    void Tick();
    void SetSubState(int32_t value);

    // ---- the steps (npc_client_ai.cpp)
    SNpc* Owner() const;
    void AvatarStep();
    void BuiltinStep();
    bool TryRelaxShow();
    void TryRelaxDialogue();
    bool FaceAtomTarget();
    void ChangeState(int32_t value);
    bool TestAttention(int32_t& sub);
    bool TestAway();
    void GreetingTest();
    void AttentionBody();
    void AwayBody();

    // ---- the scripted executor (npc_client_ai_script.cpp)
    void ScriptStep();
    void RunTimers();
    void EndAtomOp(int32_t result);
    // A start that cannot run: its end is reported at the next step.
    void FailStart(int32_t id, int32_t result);
    void ClearAtomOp();
    void StartAtomOp(int32_t kind, int32_t id);
    bool IsOwnerUsable() const;
    void BeginAtomOpOn(SNpc* target);
    void IssueMove(const SPoint3& point, int32_t face);
    int32_t StartRunToPoint(int32_t id, const SPoint3& point);
    int32_t CastSkillAt(int32_t skillId, int32_t value, SNpc* target);
    void StepRunTo();
    void StepFollow();
    void StepPlayedAction();
    void StepRunAround();
    void StepSkill();
    // The object of slot 3 when it is valid in the owner's map, else null.
    SNpc* AtomTarget() const;
    // The same for a step that needs it and a usable owner; else the
    // operation ends with 0 and the answer is null.
    SNpc* LiveAtomTarget();

    // ---- the scripts' methods (npc_client_ai_script.cpp); numbers as the
    // binding truncates them
    int32_t GetState() const { return scriptState; }
    void SetState(int32_t value) { scriptState = value; }
    int32_t GetAIParam(int32_t n) const;
    void ClearAllTimer();
    void SetTimer(int32_t index, int32_t intervalMs, int32_t trigger, int32_t ignored = 0);
    void SetTimerEnable(int32_t index, int32_t enable);
    void SetEnable(int32_t value) { enabled = value; }
    void SetAIFlags(int32_t value, int32_t serverDrivenFlag = 0);
    // A type below 65535 is stored and the AI re-announced.
    void SetAIType(int32_t type);
    int32_t GetAIIntData(int32_t index) const;
    void SetAIIntData(int32_t index, int32_t value);
    void ModAIIntData(int32_t index, int32_t delta);
    void SetAINpcData(int32_t index, SNpc* npc);
    SNpc* GetAINpcData(int32_t index) const;
    SNpc* FindClientPlayerNpc(int32_t range) const;
    int32_t GetDistToNpc(SNpc* npc) const;
    void SetAtomOpTarget(SNpc* npc);
    int32_t IsAtomOpRunning() const { return opKind != kNpcAiOpNone ? 1 : 0; }
    int32_t IsFarFromSpawnPos(int32_t distance) const;
    void AtomRunToSpwanPos(int32_t id);
    void AtomRunRand(int32_t id, int32_t range);
    void AtomRunDist(int32_t id = 0, int32_t angleDeg = 0, int32_t distance = 0);
    void AtomRunFollowNpc(int32_t id, SNpc* npc, int32_t distance = -1);
    void AtomDoSpecial(int32_t id, int32_t action, int32_t entryMode = 0, int32_t playCount = 1,
                       int32_t interruptible = 1, int32_t freeValue = 1, int32_t force = 0);
    void AtomRunAround(int32_t id, SNpc* npc, int32_t value, int32_t timeoutMs = -1);
    void AtomDoSkill(int32_t id = 0, int32_t skillId = 0, SNpc* npc = nullptr, int32_t value = 0,
                     int32_t approach = 1, int32_t casts = 1, int32_t castAtOnce = 0, int32_t angleDeg = 0,
                     int32_t ignoredFlag = 0, int32_t faceFlag = 0, int32_t endMode = 0);
};

// The process-wide counter that spreads the first relax dialogues of NPCs
// whose templates are applied together.
uint32_t& SRelaxDlgStagger();
// A draw in 0..n-1 of the logic random generator (which it advances); 0
// without a draw for n below 1.
int32_t SNpcAiRandDraw(int32_t n);
