/*
 * Finds the pool player for an owner index, answering null when it holds no role.
 */
#include "player/owner_ref.h"

#include "core/logic_pools.h"
#include "player/player.h"

SPlayer* SOwnerPlayer(int32_t owner)
{
    SPlayer* player = gPlayers.Get<SPlayer>(owner);
    return player != nullptr && player->Id != 0 ? player : nullptr;
}
