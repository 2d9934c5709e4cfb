#pragma once
// Owner facts and angle helpers shared by the action machine's files.
#include <cstdint>

struct SNpc;

// The world object of a pool slot, or null.
SNpc* SActionOwner(int32_t owner);
// The angle between two headings the short way (0..32768).
int32_t SShortAngle(int32_t a, int32_t b);
// `to` lies in the increasing-angle half-turn from `from`.
bool SInIncreasingHalf(int32_t from, int32_t to);
// Fight stance (state word bit 2).
bool SActionFight(const SNpc& npc);
// Rooted (state word bit 0) and not driven by a movie.
bool SActionRooted(const SNpc& npc);
// The template's wound line is set and the life percent is at or below it.
bool SActionWounded(const SNpc& npc);
// The own avatar steered by the player (control style 1, acting allowed).
bool SOwnAvatarSteers(const SNpc& npc);
// Action speed percent, 0..255.
int32_t SActionSpeedPercent(const SNpc& npc);
// The representation layer a body channel plays on: channel 1 the whole
// body, 2 the upper body only, 3 the lower layer.
inline int32_t SActionLayerOf(int32_t channel) { return channel == 1 ? 2 : channel == 2 ? 1 : 0; }
