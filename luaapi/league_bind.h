#pragma once
// League bindings whose argument list differs from the logic's own: the
// scripts hand applications over with trailing values (the time of an
// application, two land values) that the league keeps no field for. Included
// by the generated package source; each function is called with the
// membership as its first argument under the binding's Lua name, so the
// binding's error messages name it.
#include "social/player_league.h"

namespace zk_lualeague {

// Adds an applicant for membership while the player is in a league; the
// time must be a number but is not kept.
inline void RecvApplyIn(SPlayerLeague* self, int32_t applicant, const char* name, int32_t level, int32_t prof,
                        const char* reason, int32_t /*time*/)
{
    self->RecvApplyIn(applicant, name, level, prof, reason);
}

// Adds an applicant for land while the player is in a league; the last two
// values must be numbers but are not kept.
inline void RecvApplyLand(SPlayerLeague* self, int32_t applicant, const char* name, int32_t level,
                          int32_t position, int32_t /*value3*/, int32_t /*value4*/)
{
    self->RecvApplyLand(applicant, name, level, position);
}

} // namespace zk_lualeague
