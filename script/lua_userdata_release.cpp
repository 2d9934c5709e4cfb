#include "script/lua_userdata_release.h"

#include <cstdint>
#include <vector>

#include <lua.hpp>

namespace {

bool InRange(const void* p, uintptr_t begin, uintptr_t end)
{
    const auto a = reinterpret_cast<uintptr_t>(p);
    return a >= begin && a < end;
}

// Cuts the entries of one ubox table (on the top of the stack) that fall in
// the range.
int ReleaseInUbox(lua_State* L, uintptr_t begin, uintptr_t end)
{
    const int ubox = lua_gettop(L);
    std::vector<void*> keys;
    lua_pushnil(L);
    while (lua_next(L, ubox) != 0) {
        if (lua_type(L, -2) == LUA_TLIGHTUSERDATA && InRange(lua_touserdata(L, -2), begin, end))
            keys.push_back(lua_touserdata(L, -2));
        lua_pop(L, 1);
    }
    // The table is changed only after the walk: lua_next must not see
    // assignments of nil to keys it has not visited yet.
    for (void* key : keys) {
        lua_pushlightuserdata(L, key);
        lua_rawget(L, ubox);
        if (lua_type(L, -1) == LUA_TUSERDATA) {
            void** slot = static_cast<void**>(lua_touserdata(L, -1));
            if (slot != nullptr)
                *slot = nullptr;
        }
        lua_pop(L, 1);
        lua_pushlightuserdata(L, key);
        lua_pushnil(L);
        lua_rawset(L, ubox);
    }
    return static_cast<int>(keys.size());
}

} // namespace

int SReleaseLuaObjectsIn(lua_State* L, const void* begin, size_t size)
{
    if (L == nullptr || begin == nullptr || size == 0 || !lua_checkstack(L, 8))
        return 0;
    const int top = lua_gettop(L);
    const auto from = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t to = from + size;

    // The ubox tables: one shared in the registry, and one in the metatable
    // of each class that has its own (tolua++ keeps registry[metatable] =
    // type name). A table met twice is walked twice, harmlessly.
    std::vector<const void*> seen;
    int released = 0;
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        seen.push_back(lua_topointer(L, -1));
        released += ReleaseInUbox(L, from, to);
    }
    lua_settop(L, top);

    std::vector<int> metatables;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_istable(L, -2) && lua_type(L, -1) == LUA_TSTRING) {
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, -3);
            if (lua_istable(L, -1)) {
                const void* id = lua_topointer(L, -1);
                bool known = false;
                for (const void* s : seen)
                    known = known || s == id;
                if (!known) {
                    seen.push_back(id);
                    // Walking the ubox changes only that table, never the
                    // registry that lua_next is walking.
                    released += ReleaseInUbox(L, from, to);
                }
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return released;
}
