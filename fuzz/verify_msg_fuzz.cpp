// Feeds runs of arbitrary verification picture messages (id 141, sub-id 0
// or 1, any length) to SClientVerifyMgr::OnMessage with the local player in
// the game. The handler reads only inside its message (the buffer is
// exactly the message's size), leaves the script stack as found, takes a
// message only when it holds the whole picture, and then shows exactly its
// grey levels, bottom row last. The input is a sequence of {u16 length,
// sub-id byte (byte % 2), body}.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <lua.hpp>

#include "fuzz/player_fuzz_world.h"
#include "social/verify_mgr.h"
#include "tolua++.h"

namespace {

struct VerifyWorld {
    zkfuzz::PlayerWorld players;
    SClientVerifyMgr verify;

    VerifyWorld()
    {
        lua_State* L = players.env->GetLuaState();
        tolua_usertype(L, "SClientVerifyMgr");
        players.env->DoString(R"(
          OnPlayerEvent = setmetatable({}, { __index = function() return function() end end })
        )");
        if (!verify.Init())
            std::abort();
        players.EnsurePlayer();
    }
};

VerifyWorld& World()
{
    static VerifyWorld* world = [] {
        std::atexit([] { gPlayers.Free(); });
        return new VerifyWorld();
    }();
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VerifyWorld& w = World();
    lua_State* L = w.players.env->GetLuaState();
    size_t at = 0;
    while (size - at >= 3) {
        const uint32_t length = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8;
        const uint8_t sub = static_cast<uint8_t>(data[at + 2] % 2);
        at += 3;
        const size_t body = std::min<size_t>(length, size - at);
        auto msg = std::make_unique<uint8_t[]>(body + 2);
        msg[0] = kMsgVerify;
        msg[1] = sub;
        if (body != 0)
            std::memcpy(msg.get() + 2, data + at, body);
        at += body;
        const int top = lua_gettop(L);
        const int taken = w.verify.OnMessage(msg.get(), static_cast<uint32_t>(body + 2));
        if (lua_gettop(L) != top)
            std::abort();
        if ((taken != 0) != (sub == 0 && body + 2 >= kVerifyPictureMsgLen))
            std::abort();
        if (taken != 0) {
            const uint32_t* pic = w.verify.Picture();
            for (uint32_t row = 0; row < kVerifyPicHeight; ++row)
                for (uint32_t x = 0; x < kVerifyPicWidth; ++x) {
                    const uint32_t g = msg[3 + (kVerifyPicHeight - 1 - row) * kVerifyPicWidth + x];
                    if (pic[row * kVerifyPicWidth + x] != 0xFF000000u + g * 0x010101u)
                        std::abort();
                }
        }
    }
    return 0;
}
