// Feeds runs of arbitrary chat messages (id 126, any sub-id and length) to
// SClientChatMgr::OnMessage with the local player in the game, an NPC in
// view under every id and name, and string-table formats that take texts,
// numbers and conversions the arguments do not match. The input is a
// sequence of {u16 length, sub-id byte, body}; the sub-id byte is taken
// modulo 12 so the unknown sub-id 11 is among them. Every handler reads only
// inside its message (the buffer is exactly the message's size) and the
// script stack is left as found.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <lua.hpp>

#include "core/client_core.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/player_fuzz_world.h"
#include "social/chat_mgr.h"
#include "tolua++.h"

namespace {

// Every id and name is the one NPC; every string id has a format.
class AnyNpcWorld final : public IChatWorld {
public:
    SNpc* FindNpcByID(uint32_t) override { return Npc(); }
    SNpc* FindNpcByName(const char*) override { return Npc(); }
    SNpc* FindBestFunctionNpc() override { return Npc(); }
    const char* NpcName(SNpc*) override { return "Guard"; }
    int32_t NpcInteractive(SNpc*) override { return 1; }
    bool IsBlacklistedFriend(const char* name) override { return name[0] == 'F'; }
    void TouchContact(const char*) override {}
    int32_t StringAudioId(int32_t id) override { return id & 1; }
    void PlayAudio(int32_t) override {}

private:
    SNpc* Npc() { return reinterpret_cast<SNpc*>(&m_slot); }
    uint64_t m_slot = 0;
};

const char* Formats(int32_t id)
{
    static const char* const kFormats[] = {"%s", "%s %s %s %s", "%d", "%n", "%s%s%s%s%s%s%s%s", "", "%-8.3s|%%"};
    return kFormats[static_cast<uint32_t>(id) % std::size(kFormats)];
}

struct ChatMsgWorld {
    zkfuzz::PlayerWorld players;
    AnyNpcWorld npcs;
    SClientChatMgr chat;

    ChatMsgWorld()
    {
        lua_State* L = players.env->GetLuaState();
        tolua_usertype(L, "SNpc");
        tolua_usertype(L, "SClientChatMgr");
        players.env->DoString(R"(
          OnChatEvent = setmetatable({}, { __index = function() return function() end end })
        )");
        players.EnsurePlayer();
        SSetChatWorld(&npcs);
        chat.Init();
    }
};

ChatMsgWorld& World()
{
    static ChatMsgWorld* world = [] {
        SClientCoreHooks hooks = SGetClientCoreHooks();
        hooks.stringResText = Formats;
        SSetClientCoreHooks(hooks);
        std::atexit([] { gPlayers.Free(); });
        return zkfuzz::KeptWorld<ChatMsgWorld>();
    }();
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ChatMsgWorld& w = World();
    if (SGetMe() == nullptr)
        std::abort();
    lua_State* L = w.players.env->GetLuaState();
    size_t at = 0;
    while (size - at >= 3) {
        const uint32_t length = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8;
        const uint8_t sub = static_cast<uint8_t>(data[at + 2] % 12);
        at += 3;
        const size_t body = std::min<size_t>(length, size - at);
        auto msg = std::make_unique<uint8_t[]>(body + 2);
        msg[0] = kMsgChat;
        msg[1] = sub;
        if (body != 0)
            std::memcpy(msg.get() + 2, data + at, body);
        at += body;
        const int top = lua_gettop(L);
        w.chat.OnMessage(msg.get(), static_cast<uint32_t>(body + 2));
        if (lua_gettop(L) != top)
            std::abort();
    }
    return 0;
}
