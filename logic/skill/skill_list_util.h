#pragma once
#include <cstdint>

class SPlayer;
struct SNpc;
struct SNpcSkillList;

// What the skill list's files share: who owns a list, the clocks and the
// settings the list reads by key name.
namespace skilllist {

// The owning world object; null when its slot holds no live object.
SNpc* Owner(const SNpcSkillList& list);
// The owner is the local player's avatar (player slot 0): only its list
// raises script events and talks to the player control.
bool IsOwnPlayer(const SNpcSkillList& list);
// The player of an owner that is a player avatar (kind 0 with a live player
// in its slot); null otherwise.
SPlayer* AvatarPlayer(const SNpcSkillList& list);
// A millisecond stamp still lies ahead of `now` (0 is "none"); compared by
// signed difference so the 32-bit clock's wrap is harmless.
bool IsRunning(uint32_t end, uint32_t now);

} // namespace skilllist

// An integer key of the player settings ("PlayerCfg") or the league
// settings ("LeagueCfg") by section and key name; -1 when the table, the
// section or the key is missing.
int32_t SkillPlayerCfgInt(int32_t section, const char* key);
int32_t SkillLeagueCfgInt(int32_t section, const char* key);
// The client core's local Unix time in seconds (the clock the user
// cooldown is measured on); the system's when there is no core.
int64_t SkillLocalUnixTime();
