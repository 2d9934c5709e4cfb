/*
 * Keeps the installed world pointer and answers with the do-nothing world whenever that pointer is
 * null.
 */
#include "control/player_ctrl_world.h"

namespace {

SNoPlayerCtrlWorld g_noWorld;
IPlayerCtrlWorld* g_world = nullptr;

} // namespace

void SSetPlayerCtrlWorld(IPlayerCtrlWorld* world)
{
    g_world = world;
}

IPlayerCtrlWorld& SGetPlayerCtrlWorld()
{
    return g_world != nullptr ? *g_world : g_noWorld;
}
