#pragma once
// Forced into every source that tolua++ generates from our .pkg files (the
// build adds it with -include), after tolua++.h has declared its functions.
// It closes the generator's gaps once for every package:
// - numbers reach integer and float parameters through the guarded
//   conversions of lua_number.h instead of a plain cast;
// - a nil (or missing) string argument arrives as "" instead of a null pointer;
// - the 32-bit Windows-style names that the .pkg files declare as typedefs
//   (truth values are BOOL, an int, so scripts pass 1 or 0) exist here too.
#include <cstdint>
#include <cstring>

#include "tolua++.h"
#include "script/lua_number.h"

typedef int BOOL;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t INT;
typedef uint16_t WORD;
typedef uint8_t BYTE;

namespace zk_lua {

// A Lua number on its way to a parameter: the generated code casts it to the
// parameter's type, which picks the guarded conversion.
class GuardedNumber {
public:
    explicit GuardedNumber(lua_Number v) : m_v(v) {}
    template <class T>
    explicit operator T() const { return NumberTo<T>(m_v); }
private:
    lua_Number m_v;
};

inline GuardedNumber ToNumberArg(lua_State* L, int narg, lua_Number def)
{
    return GuardedNumber(tolua_tonumber(L, narg, def));
}

inline GuardedNumber ToFieldNumberArg(lua_State* L, int lo, int index, lua_Number def)
{
    return GuardedNumber(tolua_tofieldnumber(L, lo, index, def));
}

inline const char* ToStringArg(lua_State* L, int narg, const char* def)
{
    const char* s = tolua_tostring(L, narg, def);
    return s ? s : "";
}

inline const char* ToFieldStringArg(lua_State* L, int lo, int index, const char* def)
{
    const char* s = tolua_tofieldstring(L, lo, index, def);
    return s ? s : "";
}

} // namespace zk_lua

#define tolua_tonumber(L, narg, def) ::zk_lua::ToNumberArg(L, narg, def)
#define tolua_tofieldnumber(L, lo, index, def) ::zk_lua::ToFieldNumberArg(L, lo, index, def)
#define tolua_tostring(L, narg, def) ::zk_lua::ToStringArg(L, narg, def)
#define tolua_tofieldstring(L, lo, index, def) ::zk_lua::ToFieldStringArg(L, lo, index, def)
