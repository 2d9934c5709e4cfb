// Feeds arbitrary bytes to the tagged-value decoder: it must fail or succeed
// without reading past the buffer, and leave the Lua stack consistent.
// Each input gets a Lua state of its own: strings and tables it makes are
// freed with the state, so nothing carries over and libFuzzer's per-input
// leak check stays on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <lua.hpp>

#include "script/tagged_args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lua_State* L = luaL_newstate();
    if (L == nullptr)
        std::abort();
    // An exact-size heap copy, so any read past the end hits the redzone.
    std::vector<uint8_t> copy(data, data + size);
    const uint8_t* p = copy.empty() ? nullptr : copy.data();

    size_t used = 0;
    uint8_t tag = 0;
    if (size && zk_script::DecodeTaggedValue(L, p, size, &used, &tag)) {
        if (used == 0 || used > size || lua_gettop(L) != 1)
            std::abort();
    } else if (lua_gettop(L) != 0) {
        std::abort();   // a failed value leaves nothing behind
    }
    // The whole input as a run of call arguments, value after value.
    lua_settop(L, 0);
    for (size_t pos = 0; pos < size && zk_script::DecodeTaggedValue(L, p + pos, size - pos, &used); pos += used) {
        if (used == 0 || used > size - pos)
            std::abort();
    }
    lua_close(L);
    return 0;
}
