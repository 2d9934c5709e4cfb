#pragma once
// Helpers shared by the pet's, the pet list's and the pet module's files.
#include <cstdint>
#include <initializer_list>

#include "core/lua_event.h"

class SPlayer;

inline constexpr const char* kCreatureEvents = "OnCreatureEvent";
inline constexpr const char* kTradeEvents = "OnTradeEvent";
// "CreatureMixTimes" holds mixtimes1_needlv and mixtimes2_needlv.
inline constexpr int32_t kCrtMixTimesCount = 2;
// "CreatureUpFit" holds three item levels.
inline constexpr int32_t kCrtUpFitCount = 3;
// "CreatureStudySkill" holds three lock prices.
inline constexpr int32_t kCrtLockCostCount = 3;
// Column of the player-level table that gives the pet places.
inline constexpr int32_t kPlayerLvCreatureCnt = 52;

namespace crt {

// 32-bit arithmetic that wraps instead of overflowing.
int32_t Mul(int32_t a, int32_t b);
int32_t Add(int32_t a, int32_t b);
int32_t Sub(int32_t a, int32_t b);
int32_t Div(int32_t a, int32_t b);
int64_t Mul64(int64_t a, int64_t b);

// The client's local Unix time.
uint32_t NowUnix();
// The player of a slot when it holds one with a nonzero id.
SPlayer* PlayerInSlot(int32_t slot);
// Both text-filter lists pass.
bool NameAllowed(const char* text);
void RaiseCreatureEvent(const char* name, std::initializer_list<SLuaEventArg> args);
int32_t CfgInt(int32_t section, int32_t key);
const char* CfgStr(int32_t section, int32_t key);

} // namespace crt
