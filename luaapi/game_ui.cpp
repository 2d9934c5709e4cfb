#include "luaapi/game_ui.h"

#include "luaapi/client_all.h"
#include "tolua++.h"

// The generated opener of pkg/game_ui.pkg.
int tolua_game_ui_open(lua_State* L);

int SRegisterGameUI(lua_State* L)
{
    tolua_game_ui_open(L);
    SRemoveTakeOwnership(L);
    return 1;
}
