#pragma once
// Element getter and setter of a bound array of records. tolua++'s own
// accessors cast the index to int, so with the guarded number conversion an
// index beyond the int range (4294967296) or NaN would wrap round onto an
// element instead of being out of range; and its setter copies whatever
// argument 3 points to as the element's type without looking at it: a number
// or a string there is a null pointer, another class's object is read as if
// it were the element. These check the index on the number itself and the
// value first. A package uses them by disabling the generated accessors and
// defining these in their place, in a header that the .pkg includes after
// the #defines:
//
//   $#define TOLUA_DISABLE_tolua_get_<package>_<Owner>_<Field>
//   $#define TOLUA_DISABLE_tolua_set_<package>_<Owner>_<Field>
//   $#include "the/header/with/the/accessors.h"
//   ZK_TOLUA_CHECKED_ARRAY_GETTER(tolua_get_<package>_<Owner>_<Field>, Owner, Field, Elem, N)
//   ZK_TOLUA_CHECKED_ARRAY_SETTER(tolua_set_<package>_<Owner>_<Field>, Owner, Field, Elem, N)
//
// Index errors are tolua++'s: "#vinvalid type in array indexing." and
// "array indexing out of range."; the index is truncated toward zero as
// tolua++ does (4.9 is element 4). A value that is not an object of the
// element's class (nil included) raises "#vinvalid type in variable
// assignment." and leaves the element as it was.
#include "tolua++.h"

namespace zk_lua {

// The element index at argument 2 of an array accessor: a number whose
// truncation lies in 0 to count - 1, else a Lua error.
inline int CheckedArrayIndex(lua_State* L, int count)
{
    tolua_Error err;
    if (!tolua_isnumber(L, 2, 0, &err))
        tolua_error(L, "#vinvalid type in array indexing.", &err);
    const lua_Number x = lua_tonumber(L, 2);
    if (!(x > -1.0 && x < count)) // NaN fails too
        tolua_error(L, "array indexing out of range.", NULL);
    return static_cast<int>(x);
}

} // namespace zk_lua

#define ZK_TOLUA_CHECKED_ARRAY_GETTER(fn, Owner, Field, Elem, Count)                        \
    static int fn(lua_State* tolua_S)                                                       \
    {                                                                                       \
        lua_pushstring(tolua_S, ".self");                                                   \
        lua_rawget(tolua_S, 1);                                                             \
        Owner* self = static_cast<Owner*>(lua_touserdata(tolua_S, -1));                     \
        lua_pop(tolua_S, 1);                                                                \
        const int index = ::zk_lua::CheckedArrayIndex(tolua_S, (Count));                    \
        if (!self)                                                                          \
            tolua_error(tolua_S, "invalid 'self' in accessing variable '" #Field "'", NULL); \
        tolua_pushusertype(tolua_S, static_cast<void*>(&self->Field[index]), #Elem);        \
        return 1;                                                                           \
    }

#define ZK_TOLUA_CHECKED_ARRAY_SETTER(fn, Owner, Field, Elem, Count)                        \
    static int fn(lua_State* tolua_S)                                                       \
    {                                                                                       \
        lua_pushstring(tolua_S, ".self");                                                   \
        lua_rawget(tolua_S, 1);                                                             \
        Owner* self = static_cast<Owner*>(lua_touserdata(tolua_S, -1));                     \
        lua_pop(tolua_S, 1);                                                                \
        const int index = ::zk_lua::CheckedArrayIndex(tolua_S, (Count));                    \
        tolua_Error tolua_err;                                                              \
        if (lua_isnil(tolua_S, 3) || !tolua_isusertype(tolua_S, 3, #Elem, 0, &tolua_err)) { \
            tolua_err.index = 3;                                                            \
            tolua_err.array = 0;                                                            \
            tolua_err.type = #Elem;                                                         \
            tolua_error(tolua_S, "#vinvalid type in variable assignment.", &tolua_err);     \
        }                                                                                   \
        const Elem* value = static_cast<const Elem*>(tolua_tousertype(tolua_S, 3, 0));      \
        if (!self || !value)                                                                \
            tolua_error(tolua_S, "invalid 'self' in accessing variable '" #Field "'", NULL); \
        self->Field[index] = *value;                                                        \
        return 0;                                                                           \
    }
