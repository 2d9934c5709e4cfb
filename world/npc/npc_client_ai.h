#pragma once
#include <cstdint>
#include <set>

#include "world/npc/npc_handle.h"

// One timer of the client AI.
struct SNpcAITimer {
    int32_t reloadSteps = -1;  // -1: off
    int32_t countdown = 0;
    int32_t trigger = 0;       // 0 never fires
    int32_t enabled = 0;
};

// The client AI of a world object. Fields and Reset/Clear are here; the AI
// steps come with the client AI change.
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

    void Reset(int32_t ownerIndex);
    void Clear();
    void ClearAllTimer();

    // Not built yet: do nothing.
    void ReadTemplate();
    void SetAIType();
    void Tick();
    void SetSubState(int32_t value);
};
