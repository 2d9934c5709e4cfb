// Feeds runs of arbitrary team messages (id 128, sub-ids 0 to 11, any
// length) to SClientTeamMgr::OnMessage with the local player in the game
// and two members' avatars in view. Every handler reads only inside its
// message (the buffer is exactly the message's size), the script stack is
// left as found, every record's key is its player id and its name is
// terminated. The input is a sequence of {u16 length,
// sub-id byte (byte % 12), body}.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <lua.hpp>

#include "fuzz/player_fuzz_world.h"
#include "social/team_mgr.h"
#include "tolua++.h"

namespace {

struct FuzzTeamWorld final : SEmptyTeamWorld {
    bool LocalAvatar(STeamAvatarFacts* out) override
    {
        out->playerId = 77;
        out->name = "Hero";
        out->level = 30;
        out->hasMap = true;
        out->mapId = 9;
        return true;
    }
    bool MemberAvatar(uint32_t id, STeamAvatarFacts* out) override
    {
        if (id % 2 != 0)
            return false;
        out->playerId = id;
        out->level = static_cast<int32_t>(id % 100);
        out->synced = id % 4 == 0;
        return true;
    }
    bool CurrentMap(STeamMapFacts* out) override
    {
        out->id = 9;
        out->channel = 2;
        return true;
    }
};

struct TeamWorld {
    zkfuzz::PlayerWorld players;
    FuzzTeamWorld world;
    SClientTeamMgr team;

    TeamWorld()
    {
        lua_State* L = players.env->GetLuaState();
        for (const char* t : {"SClientTeamMgr", "SClientTeamMemberInfo", "SClientTeamSearchRet",
                              "SClientTeamSearchDetailRet", "SClientPlayerSearchRet", "SClientTeamSearchMemInfoRet",
                              "SItem"})
            tolua_usertype(L, t);
        // Every event walks the tables it receives, so each record is pushed
        // and read back.
        players.env->DoString(R"(
          local function walk(...)
            for i = 1, select('#', ...) do
              local v = select(i, ...)
              if type(v) == 'table' then for _, x in pairs(v) do walk(x) end end
            end
          end
          local any = setmetatable({}, { __index = function() return walk end })
          OnTeamEvent, OnTaskEvent, OnChatEvent = any, any, any
        )");
        SSetTeamWorld(&world);
        // Member nodes that a team gives back are parked for reuse, never
        // freed, until kStableNodeQuarantine of them wait. Fill the parking
        // now, so that every input takes its nodes from there and gives them
        // back: what an input allocates it then frees, and libFuzzer keeps
        // its leak check after every input.
        {
            SClientTeamMgr::MemberTable warm;
            for (uint32_t id = 1; id <= 2 * kStableNodeQuarantine; ++id)
                warm[id];
        }
        if (!team.Init())
            std::abort();
        players.EnsurePlayer();
    }
};

TeamWorld& World()
{
    static TeamWorld* world = [] {
        std::atexit([] { gPlayers.Free(); });
        return new TeamWorld();
    }();
    return *world;
}

bool Consistent(const SClientTeamMgr& t)
{
    for (const auto& [id, r] : t.Members)
        if (r.PlayerID != id || r.Name[kTeamMemberNameLen - 1] != '\0' || r.GroupIdx < 0 || r.GroupIdx > 255)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TeamWorld& w = World();
    SClientTeamMgr& team = w.team;
    lua_State* L = w.players.env->GetLuaState();
    size_t at = 0;
    while (size - at >= 3) {
        const uint32_t length = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8;
        const uint8_t sub = static_cast<uint8_t>(data[at + 2] % 12);
        at += 3;
        const size_t body = std::min<size_t>(length, size - at);
        auto msg = std::make_unique<uint8_t[]>(body + 2);
        msg[0] = 128;
        msg[1] = sub;
        if (body != 0)
            std::memcpy(msg.get() + 2, data + at, body);
        at += body;
        const int top = lua_gettop(L);
        team.OnMessage(msg.get(), static_cast<uint32_t>(body + 2));
        team.RefreshMemberInfo();
        if (lua_gettop(L) != top || !Consistent(team))
            std::abort();
    }
    team.Reset();
    // The events' tables and strings are garbage now: collect them before
    // the next input, so that what one input allocates is freed within it.
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
