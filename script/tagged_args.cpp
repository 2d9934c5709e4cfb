#include "script/tagged_args.h"

#include <cmath>
#include <cstring>

#include <lua.hpp>

#include "base/byte_order.h"

namespace zk_script {
namespace {

// Texts up to this length are searched for a zero byte without memchr.
constexpr size_t kShortText = 32;

// Pushes one value that is not a table and answers the bytes it took; 0 when
// the value is cut short or its tag is not one of these (tables included).
// Tests come in the order of how often each tag is sent, rather than a
// switch: a jump table's one indirect branch mispredicts on mixed arguments.
inline size_t PushScalar(lua_State* L, const uint8_t* data, size_t avail)
{
    const uint8_t t = data[0];
    if (t == kTagInt || t == kTagUInt || t == kTagFloat) {
        if (avail < 5)
            return 0;
        uint32_t bits = LoadLe32(data + 1);
        lua_Number value;
        if (t == kTagInt) {
            value = static_cast<lua_Number>(static_cast<int32_t>(bits));
        } else if (t == kTagUInt) {
            value = static_cast<lua_Number>(bits);
        } else {
            float f;
            std::memcpy(&f, &bits, sizeof f);
            value = static_cast<lua_Number>(f);
        }
        lua_pushnumber(L, value);
        return 5;
    }
    if (t == kTagString) {
        if (avail < 3)
            return 0;
        size_t n = LoadLe16(data + 1);
        if (avail - 3 < n + 1)
            return 0;
        const char* text = reinterpret_cast<const char*>(data + 3);
        // A zero byte inside the text ends it; the end byte itself is not read
        // as part of the text whatever it holds.
        size_t len = 0;
        if (n <= kShortText) {
            // Short texts, the usual arguments, cost less scanned here than
            // through a call to memchr.
            while (len < n && text[len] != 0)
                ++len;
        } else {
            const void* zero = std::memchr(text, 0, n);
            len = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : n;
        }
        lua_pushlstring(L, text, len);
        return n + 4;
    }
    if (t == kTagNil) {
        lua_pushnil(L);
        return 1;
    }
    return 0;
}

bool Decode(lua_State* L, const uint8_t* data, size_t avail, size_t* used, uint8_t* tag, int depth)
{
    if (avail < 1)
        return false;
    const uint8_t t = data[0];
    if (tag)
        *tag = t;
    // Every value pushes at most one slot at a time; a table holds its key
    // and value above itself, so three slots cover the deepest step here.
    if (!lua_checkstack(L, 3))
        return false;

    if (t != kTagTable) {
        const size_t n = PushScalar(L, data, avail);
        if (n == 0)
            return false;
        *used = n;
        return true;
    }
    if (depth >= kMaxTableDepth)
        return false;
    const int base = lua_gettop(L);
    lua_newtable(L);
    size_t pos = 1;
    for (;;) {
        size_t n = 0;
        uint8_t keyTag = 0;
        if (!Decode(L, data + pos, avail - pos, &n, &keyTag, depth + 1)) {
            lua_settop(L, base);
            return false;
        }
        pos += n;
        if (keyTag == kTagNil) {
            lua_pop(L, 1);
            break;
        }
        // NaN is no valid key; storing it would raise a Lua error.
        if (lua_type(L, -1) == LUA_TNUMBER && std::isnan(lua_tonumber(L, -1))) {
            lua_settop(L, base);
            return false;
        }
        if (!Decode(L, data + pos, avail - pos, &n, nullptr, depth + 1)) {
            lua_settop(L, base);
            return false;
        }
        pos += n;
        lua_rawset(L, -3);   // a fresh table has no metatable
    }
    *used = pos;
    return true;
}

} // namespace

bool DecodeTaggedValue(lua_State* L, const uint8_t* data, size_t avail, size_t* used, uint8_t* tag)
{
    if (!L || !used || (!data && avail))
        return false;
    size_t n = 0;
    if (!Decode(L, data, avail, &n, tag, 0))
        return false;
    *used = n;
    return true;
}

} // namespace zk_script
