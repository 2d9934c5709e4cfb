#pragma once
// The setter of SPlayerTitleObj.ExpireTime, in place of the generated one:
// tolua++ knows no 64-bit integer type and would store the number through
// an int, cutting every expiry past 2038 (and 2^40 to 0). This one stores
// the number truncated toward zero into the signed 64-bit field, through the
// guarded conversion, with the generated setter's checks and messages.
#include <cstdint>

#include "player/achievement_title.h"
#include "script/lua_number.h"
#include "tolua++.h"

static int tolua_set_SPlayerTitleObj_ExpireTime(lua_State* tolua_S)
{
    SPlayerTitleObj* self = static_cast<SPlayerTitleObj*>(tolua_tousertype(tolua_S, 1, 0));
    tolua_Error tolua_err;
    if (!self)
        tolua_error(tolua_S, "invalid 'self' in accessing variable 'ExpireTime'", NULL);
    if (!tolua_isnumber(tolua_S, 2, 0, &tolua_err))
        tolua_error(tolua_S, "#vinvalid type in variable assignment.", &tolua_err);
    self->ExpireTime = ::zk_lua::NumberTo<int64_t>(lua_tonumber(tolua_S, 2));
    return 0;
}
