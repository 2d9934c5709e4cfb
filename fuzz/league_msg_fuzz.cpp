// Feeds runs of arbitrary league messages (id 134, any sub-id, any length)
// to SLeagueMgr::OnMessage with the local player in the game and in the
// league. Every handler reads only inside its message (the buffer is exactly
// the message's size), the script stack is left as found, and the object
// stays sound: every text field ends inside its field, a list holds no more
// records than a count byte can name, and the war pairings never count more
// than a group holds. The input is a sequence of {u16 length, sub-id byte
// (byte % 48, so that unknown sub-ids come too), body}.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <lua.hpp>

#include "fuzz/player_fuzz_world.h"
#include "player/player.h"
#include "social/league_mgr.h"
#include "social/player_league.h"
#include "tolua++.h"

namespace {

struct LeagueWorld {
    zkfuzz::PlayerWorld players;
    SLeagueMgr league;

    LeagueWorld()
    {
        lua_State* L = players.env->GetLuaState();
        tolua_usertype(L, "SLeagueMgr");
        tolua_usertype(L, "SLeagueObj");
        players.env->DoString(R"(
          OnLeagueEnv = setmetatable({}, { __index = function() return function() end end })
          OnChatEvent = setmetatable({}, { __index = function() return function() end end })
        )");
        if (!league.Init())
            std::abort();
        players.EnsurePlayer();
        if (SPlayer* me = SGetMe())
            me->GetLeague().Init(0);
    }
};

LeagueWorld& World()
{
    static LeagueWorld* world = [] {
        std::atexit([] { gPlayers.Free(); });
        return new LeagueWorld();
    }();
    return *world;
}

template <size_t N>
bool Ends(const char (&text)[N])
{
    return std::memchr(text, 0, N) != nullptr;
}

bool Sound(SLeagueObj& o)
{
    if (strnlen(o.GetName(), kLgNameBytes) >= kLgNameBytes || strnlen(o.GetLeaderName(), kLgNameBytes) >= kLgNameBytes ||
        std::strlen(o.GetBulletin()) >= kLgTextBytes || std::strlen(o.GetDeclaration()) >= kLgTextBytes)
        return false;
    for (int32_t p = 0; p < kLgPositions; ++p)
        if (std::strlen(o.GetPositionName(p)) >= kLgPosNameBytes)
            return false;
    for (int32_t i = 0; i < o.GetSearchMemInfoNum(); ++i) {
        const SLeagueMemInfo* m = o.GetSearchMemInfoByIdx(i);
        if (!Ends(m->Name) || !Ends(m->OnlineState))
            return false;
    }
    for (int32_t i = 0; i < o.GetTaskNum(); ++i)
        if (!Ends(o.GetTaskInfo(i)->TaskName))
            return false;
    const int32_t counts[] = {o.GetSearchInfoNum(),      o.GetSearchMemInfoNum(),  o.GetSearchCoreMemInfoNum(),
                              o.GetSearchQuitMemInfoNum(), o.GetApplyInInfoNum(),  o.GetApplyLandInfoNum(),
                              o.GetApplyLeaderInfoNum(), o.GetLandAppPlyInfoNum(), o.GetWarSignInfoNum(),
                              o.GetWarRankInfoNum(),     o.GetTaskNum(),           o.GetStatisticInfoNum(),
                              o.GetCourseInfoNum()};
    for (int32_t n : counts)
        if (n > 255)
            return false;
    return o.GetWarAgainstInfoCnt() <= kLgWarGroupRecords;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LeagueWorld& w = World();
    SLeagueMgr& league = w.league;
    lua_State* L = w.players.env->GetLuaState();
    size_t at = 0;
    while (size - at >= 3) {
        const uint32_t length = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8;
        const uint8_t sub = static_cast<uint8_t>(data[at + 2] % 48);
        at += 3;
        const size_t body = std::min<size_t>(length, size - at);
        auto msg = std::make_unique<uint8_t[]>(body + 2);
        msg[0] = 134;
        msg[1] = sub;
        if (body != 0)
            std::memcpy(msg.get() + 2, data + at, body);
        at += body;
        const int top = lua_gettop(L);
        league.OnMessage(msg.get(), static_cast<uint32_t>(body + 2));
        if (lua_gettop(L) != top || !Sound(league.GetLeagueObj()))
            std::abort();
    }
    league.Reset();
    return 0;
}
