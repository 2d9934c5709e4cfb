// The sub-objects of a world object: what its Init and Clear set. Their
// steps and handlers come with the client AI changes (the combat record is
// in world/combat/, the skill list in skill/skill_list*.cpp); until then
// those bodies do nothing and the queries answer the empty state. The
// status list is in world/status/status_list.cpp.
#include "world/npc/npc_client_ai.h"
#include "world/npc/npc_set.h"

// ------------------------------------------------------------- SNpcClientAI

SNpcClientAI::SNpcClientAI()
{
    for (int i = 0; i < 4; ++i)
        relaxDlgCursors[i] = relaxDlgSets[i].end();
}

void SNpcClientAI::Reset(int32_t ownerIndex)
{
    owner = ownerIndex;
    flags = 0;
    serverDriven = 0;
    state = 0;
    relaxDlgTime = 0;
    farCount = 0;
    subState = 0;
    for (int i = 0; i < 4; ++i)
        relaxDlgCursors[i] = relaxDlgSets[i].end();
    lastShow = 256;
    scriptState = 0;
    enabled = 1;
    ClearAllTimer();
    opKind = 0;
    opId = 0;
    reportId = 0;
    reportResult = 0;
    opStartTime = 0;
    for (int32_t& p : opParams)
        p = 0;
    opTimeout = -1;
}

void SNpcClientAI::Clear()
{
    for (int i = 0; i < 4; ++i) {
        relaxDlgSets[i].clear();
        relaxDlgCursors[i] = relaxDlgSets[i].end();
    }
}

void SNpcClientAI::ClearAllTimer()
{
    for (SNpcAITimer& t : timers) {
        t = SNpcAITimer();
        t.countdown = -1;
    }
}

// Not built yet: does nothing.
void SNpcClientAI::ReadTemplate() {}
void SNpcClientAI::SetAIType() {}
void SNpcClientAI::Tick() {}
void SNpcClientAI::SetSubState(int32_t value) {}
