#pragma once
// Bindings of client_all written by hand: included by the generated source
// after the #define that switches the generated one off.
#include "luaapi/client_all_bind.h"
#include "tolua++.h"

// SFilterText(text, fill) -> result, filtered text. The filter works on a
// copy; the script's own string never changes.
static int tolua_client_all_SFilterText00(lua_State* tolua_S)
{
    tolua_Error tolua_err;
    if (!tolua_isstring(tolua_S, 1, 0, &tolua_err) || !tolua_isnumber(tolua_S, 2, 0, &tolua_err) ||
        !tolua_isnoobj(tolua_S, 3, &tolua_err)) {
        tolua_error(tolua_S, "#ferror in function 'SFilterText'.", &tolua_err);
        return 0;
    }
    const char* text = tolua_tostring(tolua_S, 1, 0);
    const int fill = static_cast<int>(tolua_tonumber(tolua_S, 2, 0));
    const char* filtered = "";
    size_t length = 0;
    const int result = zk_luaapi::SFilterText(text, fill, &filtered, &length);
    tolua_pushnumber(tolua_S, static_cast<lua_Number>(result));
    // With its length: masking with a fill of 0 writes NULs into the copy.
    lua_pushlstring(tolua_S, filtered, length);
    return 2;
}
