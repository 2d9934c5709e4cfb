// The sub-objects of a world object: what its Init and Clear set. Their
// steps and handlers come with the skills, combat and client AI changes;
// until then those bodies do nothing and the queries answer the empty
// state. The status list is in world/status/status_list.cpp.
#include "world/npc/npc_client_ai.h"
#include "world/npc/npc_combat.h"
#include "world/npc/npc_set.h"
#include "world/npc/npc_skill_list.h"

// ------------------------------------------------------------ SNpcSkillList

void SNpcSkillList::Reset(int32_t ownerIndex)
{
    Clear();
    owner = ownerIndex;
    commonCooldownEnd = 0;
    skillPoints = 0;
    for (int32_t& n : actStyleCounts)
        n = 0;
    seriesCursorPos = 0;
    seriesCursorId = 0;
    learnContext1 = 0;
    learnContext2 = 0;
    leagueMode = 0;
    prayerSettings.clear();
}

void SNpcSkillList::Clear()
{
    skills.clear();
    seriesIndex.clear();
}

// Not built yet: no skill is found.
SSkill* SNpcSkillList::FindSkill(uint32_t id) const { return nullptr; }

// --------------------------------------------------------------- SNpcCombat

void SNpcCombat::Init(int32_t index)
{
    casts.clear();
    currentSerial = 0;
    busy = 0;
    hitCount = 0;
    killCount = 0;
    serialCounter = 0;
    holdEnd = 0;
    lastKillTime = 0;
    heldLife = -1;
    ownerIndex = index;
}

void SNpcCombat::Reset()
{
    // The waiting results go back to the set's pool; applying the kill blows
    // among them comes with the combat feedback.
    if (SNpcSet* set = SGetNpcSet())
        for (auto& [serial, cast] : casts)
            for (auto& [hit, group] : cast.groups)
                for (SHitRecord* record : group.records)
                    set->GiveHitRecord(record);
    casts.clear();
    currentSerial = 0;
    busy = 0;
    holdEnd = 0;
    heldLife = -1;
    ownerIndex = -1;
}

// Not built yet: does nothing.
void SNpcCombat::Tick() {}
void SNpcCombat::EndCast() {}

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
