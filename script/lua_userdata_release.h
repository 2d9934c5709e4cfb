#pragma once
// Cutting the scripts' references to objects that are about to go away.
//
// A Lua value of a bound class holds only the object's address, and tolua++
// keeps one userdata per address (its "ubox" tables) so that pushing the same
// object twice gives the same value. When the owner of an object destroys it,
// a value that a script kept would point at freed memory. Releasing the
// object's address range first sets every such userdata to null, so that a
// later call through it fails with the binding's "invalid 'self'" error, and
// drops it from the ubox tables, so that an object built later at the same
// address gets a fresh value instead of the dead one.
#include <cstddef>

struct lua_State;

// Releases every userdata whose address lies in [begin, begin + size): the
// object itself and the parts embedded in it that were pushed under their own
// classes. Returns how many values were cut. Nothing for a null state.
int SReleaseLuaObjectsIn(lua_State* L, const void* begin, size_t size);
