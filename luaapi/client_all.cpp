#include "luaapi/client_all.h"

#include "tolua++.h"

// The generated opener of pkg/client_all.pkg.
int tolua_client_all_open(lua_State* L);

int client_all_open(lua_State* L)
{
    tolua_client_all_open(L);
    SRemoveTakeOwnership(L);
    return 1;
}

void SRemoveTakeOwnership(lua_State* L)
{
    // On a state that had no tolua++ yet, a generated opener is the one that
    // fills the tolua table, takeownership included. No bound object belongs
    // to the scripts: a script that claimed one would have the collector
    // delete a logic object.
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, "takeownership");
    }
    lua_pop(L, 1);
}
