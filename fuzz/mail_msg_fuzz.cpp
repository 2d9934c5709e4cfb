// Feeds runs of arbitrary mailbox messages (id 130, sub-ids 0 to 6, any
// length) to SClientMailMgr::OnMessage with the local player in the game,
// and runs the automatic fetch's step between them. Every handler reads only
// inside its message (the buffer is exactly the message's size), the script
// stack is left as found, and the open mail never counts more than six
// attachments or fewer than none. The input is a sequence of {u16 length,
// selector byte, body}: the selector's value % 7 is the sub-id, and its top
// bit starts the automatic fetch before the message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <lua.hpp>

#include "fuzz/fuzz_support.h"
#include "fuzz/player_fuzz_world.h"
#include "social/mail_mgr.h"
#include "tolua++.h"

namespace {

struct MailWorld {
    zkfuzz::PlayerWorld players;
    SClientMailMgr mail;

    MailWorld()
    {
        lua_State* L = players.env->GetLuaState();
        tolua_usertype(L, "SClientMailMgr");
        players.env->DoString(R"(
          OnMailEvent = setmetatable({}, { __index = function() return function() end end })
        )");
        if (!mail.Init())
            std::abort();
        players.EnsurePlayer();
    }
};

MailWorld& World()
{
    static MailWorld* world = [] {
        std::atexit([] { gPlayers.Free(); });
        return zkfuzz::KeptWorld<MailWorld>();
    }();
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MailWorld& w = World();
    SClientMailMgr& mail = w.mail;
    lua_State* L = w.players.env->GetLuaState();
    size_t at = 0;
    while (size - at >= 3) {
        const uint32_t length = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8;
        const uint8_t selector = data[at + 2];
        at += 3;
        const size_t body = std::min<size_t>(length, size - at);
        auto msg = std::make_unique<uint8_t[]>(body + 2);
        msg[0] = kMailServerMsg;
        msg[1] = static_cast<uint8_t>((selector & 0x7F) % 7);
        if (body != 0)
            std::memcpy(msg.get() + 2, data + at, body);
        at += body;
        const int top = lua_gettop(L);
        if ((selector & 0x80) != 0)
            mail.FetchAll();
        mail.OnMessage(msg.get(), static_cast<uint32_t>(body + 2));
        mail.OnTick();
        if (lua_gettop(L) != top)
            std::abort();
        if (const SClientMail* open = mail.GetCurOpenedMail())
            if (open->PlusNum < 0 || open->PlusNum > kMailMaxPlus)
                std::abort();
    }
    mail.Reset();
    return 0;
}
