#pragma once
// Element setter of a bound array of records. tolua++'s own setter copies
// whatever argument 3 points to as the element's type without looking at
// it: a number or a string there is a null pointer, another class's object
// is read as if it were the element. This one checks the value first. A
// package uses it by disabling the generated setter and defining this one in
// its place, in a header that the .pkg includes after the #define:
//
//   $#define TOLUA_DISABLE_tolua_set_<package>_<Owner>_<Field>
//   $#include "the/header/with/the/setter.h"
//   ZK_TOLUA_CHECKED_ARRAY_SETTER(tolua_set_<package>_<Owner>_<Field>, Owner, Field, Elem, N)
//
// Index errors are tolua++'s: "#vinvalid type in array indexing." and
// "array indexing out of range."; a value that is not an object of the
// element's class (nil included) raises "#vinvalid type in variable
// assignment." and leaves the element as it was.
#include "tolua++.h"

#define ZK_TOLUA_CHECKED_ARRAY_SETTER(fn, Owner, Field, Elem, Count)                        \
    static int fn(lua_State* tolua_S)                                                       \
    {                                                                                       \
        lua_pushstring(tolua_S, ".self");                                                   \
        lua_rawget(tolua_S, 1);                                                             \
        Owner* self = static_cast<Owner*>(lua_touserdata(tolua_S, -1));                     \
        lua_pop(tolua_S, 1);                                                                \
        tolua_Error tolua_err;                                                              \
        if (!tolua_isnumber(tolua_S, 2, 0, &tolua_err))                                     \
            tolua_error(tolua_S, "#vinvalid type in array indexing.", &tolua_err);          \
        const int index = static_cast<int>(tolua_tonumber(tolua_S, 2, 0));                  \
        if (index < 0 || index >= (Count))                                                  \
            tolua_error(tolua_S, "array indexing out of range.", NULL);                     \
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
