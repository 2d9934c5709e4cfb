#pragma once
#include "core/lua_event.h"
#include "world/npc/npc.h"

// What the head-information and representation events share: the world
// object as the scripts' user value, the OnRepresentEvent call with it
// alone, and the boss test of its template.

inline constexpr int32_t kNpcFunctionBoss = 0x100;

inline SLuaUserArg SNpcEventArg(SNpc* npc)
{
    return {npc, "SNpc"};
}

inline void SRaiseRepresentEvent(const char* name, SNpc* npc)
{
    SRaiseLuaEvent("OnRepresentEvent", name, {SNpcEventArg(npc)});
}

inline bool SNpcIsBoss(const SNpc* npc)
{
    return (npc->GetFunctionType() & kNpcFunctionBoss) != 0;
}
