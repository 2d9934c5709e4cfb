// Feeds runs of arbitrary cash shop messages (id 133, sub-ids 0 to 4, any
// length; sub-id 0 bodies go through the LZO unpacker as they come) to
// SClientIBShop::OnMessage with the local player in the game. Every handler
// reads only inside its message (the buffer is exactly the message's size),
// the script stack is left as found, and the lists stay consistent: at most
// 12 offers and 10 exact records, and every class list entry an index of
// the sell list (ranking results add to the sell list, so it may pass 108). The input is a sequence of {u16 length, sub-id
// byte (byte % 5), body}.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <lua.hpp>

#include "fuzz/player_fuzz_world.h"
#include "item/ib_shop.h"
#include "tolua++.h"

namespace {

struct IBWorld {
    zkfuzz::PlayerWorld players;
    SClientIBShop shop;

    IBWorld()
    {
        lua_State* L = players.env->GetLuaState();
        tolua_usertype(L, "SClientIBShop");
        players.env->DoString(R"(
          OnIBEvent = setmetatable({}, { __index = function() return function() end end })
        )");
        if (!shop.Init())
            std::abort();
        players.EnsurePlayer();
    }
};

IBWorld& World()
{
    static IBWorld* world = [] {
        std::atexit([] { gPlayers.Free(); });
        return new IBWorld();
    }();
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IBWorld& w = World();
    SClientIBShop& shop = w.shop;
    lua_State* L = w.players.env->GetLuaState();
    size_t at = 0;
    while (size - at >= 3) {
        const uint32_t length = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8;
        const uint8_t sub = static_cast<uint8_t>(data[at + 2] % 5);
        at += 3;
        const size_t body = std::min<size_t>(length, size - at);
        auto msg = std::make_unique<uint8_t[]>(body + 2);
        msg[0] = 133;
        msg[1] = sub;
        if (body != 0)
            std::memcpy(msg.get() + 2, data + at, body);
        at += body;
        const int top = lua_gettop(L);
        shop.OnMessage(msg.get(), static_cast<uint32_t>(body + 2));
        if (lua_gettop(L) != top)
            std::abort();
        if (shop.GetSellMoneyCnt() > 12 || shop.GetExtSrhItemsCnt() > 10 || !shop.ClassListsValid())
            std::abort();
    }
    shop.Reset();
    return 0;
}
