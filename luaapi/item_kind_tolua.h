#pragma once
// Hand-written accessors of the four numbers of an item's kind, included
// only by the generated package source after the #defines that switch the
// generated ones off. The record's C++ fields are lower-case; the scripts
// know them as General, Detail, Particular and Level, and a nil self is
// reported under those names.
#include "config/item_templates.h"
#include "tolua++.h"

namespace zk_luakind {

inline int GetField(lua_State* L, int32_t SItemKind::*field, const char* nilSelf)
{
    SItemKind* self = static_cast<SItemKind*>(tolua_tousertype(L, 1, 0));
    if (!self)
        tolua_error(L, nilSelf, nullptr);
    tolua_pushnumber(L, static_cast<lua_Number>(self->*field));
    return 1;
}

inline int SetField(lua_State* L, int32_t SItemKind::*field, const char* nilSelf)
{
    SItemKind* self = static_cast<SItemKind*>(tolua_tousertype(L, 1, 0));
    tolua_Error err;
    if (!self)
        tolua_error(L, nilSelf, nullptr);
    if (!tolua_isnumber(L, 2, 0, &err))
        tolua_error(L, "#vinvalid type in variable assignment.", &err);
    self->*field = static_cast<int32_t>(tolua_tonumber(L, 2, 0));
    return 0;
}

} // namespace zk_luakind

static int tolua_get_SItemTemplateId_General(lua_State* tolua_S)
{
    return zk_luakind::GetField(tolua_S, &SItemKind::general, "invalid 'self' in accessing variable 'General'");
}

static int tolua_set_SItemTemplateId_General(lua_State* tolua_S)
{
    return zk_luakind::SetField(tolua_S, &SItemKind::general, "invalid 'self' in accessing variable 'General'");
}

static int tolua_get_SItemTemplateId_Detail(lua_State* tolua_S)
{
    return zk_luakind::GetField(tolua_S, &SItemKind::detail, "invalid 'self' in accessing variable 'Detail'");
}

static int tolua_set_SItemTemplateId_Detail(lua_State* tolua_S)
{
    return zk_luakind::SetField(tolua_S, &SItemKind::detail, "invalid 'self' in accessing variable 'Detail'");
}

static int tolua_get_SItemTemplateId_Particular(lua_State* tolua_S)
{
    return zk_luakind::GetField(tolua_S, &SItemKind::particular,
                                "invalid 'self' in accessing variable 'Particular'");
}

static int tolua_set_SItemTemplateId_Particular(lua_State* tolua_S)
{
    return zk_luakind::SetField(tolua_S, &SItemKind::particular,
                                "invalid 'self' in accessing variable 'Particular'");
}

static int tolua_get_SItemTemplateId_Level(lua_State* tolua_S)
{
    return zk_luakind::GetField(tolua_S, &SItemKind::level, "invalid 'self' in accessing variable 'Level'");
}

static int tolua_set_SItemTemplateId_Level(lua_State* tolua_S)
{
    return zk_luakind::SetField(tolua_S, &SItemKind::level, "invalid 'self' in accessing variable 'Level'");
}
