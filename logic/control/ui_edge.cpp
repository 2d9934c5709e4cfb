/*
 * Raises the scripts' SetVisible player event with a flag for whether the client's login state is
 * in-game.
 */
#include "control/ui_edge.h"

#include "core/client_core.h"
#include "core/lua_event.h"

void SFireUIEdgeVisible()
{
    SClientCore* core = SGetClientCore();
    const int32_t inGame = core != nullptr && core->GetLoginState() == kLoginStateInGame ? 1 : 0;
    SRaiseLuaEvent("OnPlayerEvent", "SetVisible", {0, 1, inGame});
}
