#pragma once
#include <cstdint>

#include "control/player_ctrl_world.h"

// Small helpers of the player control's step files.
namespace ctrlstep {

inline IPlayerCtrlWorld& World()
{
    return SGetPlayerCtrlWorld();
}

// A stamp is due once the clock has reached it (unsigned difference, so the
// clock's wrap does not matter).
inline bool Due(uint32_t now, uint32_t stamp)
{
    return static_cast<int32_t>(now - stamp) >= 0;
}

} // namespace ctrlstep
