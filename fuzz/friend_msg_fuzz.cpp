// Feeds runs of arbitrary friend messages (id 129, sub-ids 0 to 5, any
// length) to SClientFriendMgr::OnMessage with the local player in the game.
// Every handler reads only inside its message (the buffer is exactly the
// message's size), the script stack is left as found, and the list stays
// consistent: at most six groups, and every friend listed once, in the
// group his record names. The input is a sequence of {u16 length, sub-id
// byte (byte % 6), body}.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <lua.hpp>

#include "fuzz/player_fuzz_world.h"
#include "social/friend_mgr.h"
#include "tolua++.h"

namespace {

struct FriendWorld {
    zkfuzz::PlayerWorld players;
    SClientFriendMgr friends;

    FriendWorld()
    {
        lua_State* L = players.env->GetLuaState();
        tolua_usertype(L, "SClientFriendMgr");
        tolua_usertype(L, "SFriendRtInfo");
        players.env->DoString(R"(
          OnFriendEvent = setmetatable({}, { __index = function() return function() end end })
        )");
        if (!friends.Init())
            std::abort();
        players.EnsurePlayer();
    }
};

FriendWorld& World()
{
    static FriendWorld* world = [] {
        std::atexit([] { gPlayers.Free(); });
        return new FriendWorld();
    }();
    return *world;
}

bool Consistent(const SClientFriendMgr& f)
{
    if (f.Groups().size() > static_cast<size_t>(kFrdMaxGroups))
        return false;
    size_t listed = 0;
    for (const auto& [id, group] : f.Groups()) {
        if (group.id != id || group.name.size() > kFrdGroupNameChars)
            return false;
        for (const std::string& name : group.members) {
            const SFriendRecord* record = f.FindFriendByName(name.c_str());
            if (record == nullptr || record->groupId != id || record->blacklisted != (id == kFrdGroupBlack ? 1 : 0))
                return false;
            ++listed;
        }
    }
    return listed == f.Friends().size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FriendWorld& w = World();
    SClientFriendMgr& friends = w.friends;
    lua_State* L = w.players.env->GetLuaState();
    size_t at = 0;
    while (size - at >= 3) {
        const uint32_t length = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8;
        const uint8_t sub = static_cast<uint8_t>(data[at + 2] % 6);
        at += 3;
        const size_t body = std::min<size_t>(length, size - at);
        auto msg = std::make_unique<uint8_t[]>(body + 2);
        msg[0] = 129;
        msg[1] = sub;
        if (body != 0)
            std::memcpy(msg.get() + 2, data + at, body);
        at += body;
        const int top = lua_gettop(L);
        friends.OnMessage(msg.get(), static_cast<uint32_t>(body + 2));
        if (lua_gettop(L) != top || !Consistent(friends))
            std::abort();
    }
    friends.Reset();
    return 0;
}
