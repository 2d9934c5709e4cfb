// Feeds runs of arbitrary ranking (132) and battle race (143) messages to
// their modules with the local player in the game. The input is a sequence
// of {u16 body length, selector byte, body}: the selector's low bit picks
// the id, the body follows it. Each message sits in a buffer of exactly its
// length, so a read past its end is caught; every handler leaves the Lua
// stack as it found it, and the pages and lists stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "fuzz/player_fuzz_world.h"
#include "task/battle_race.h"
#include "task/ranking.h"

namespace {

struct World {
    zkfuzz::PlayerWorld player;
    SClientRankingMgr* ranking = nullptr;
    SBattleRaceMgr* race = nullptr;

    World()
    {
        lua_State* L = player.env->GetLuaState();
        for (const char* type : {"SClientRankingMgr", "SBattleRaceMgr", "SRkLsRecord", "SClientInstRkLsdata",
                                 "SCBRQualityRankInfo", "SCBRFinalsRaceInfo"})
            tolua_usertype(L, type);
        player.env->DoString(R"(
          OnBattleRaceEvent = setmetatable({}, { __index = function() return function() end end })
        )");
        ranking = new SClientRankingMgr();
        race = new SBattleRaceMgr();
        if (!ranking->Init() || !race->Init())
            std::abort();
    }
};

void Check(const World& w)
{
    if (w.ranking->GetCurCount() < 0 || w.ranking->GetCurCount() > kRkPageRows)
        std::abort();
    if (w.race->GetSearchOPRInfoNum(0) > 65535 || w.race->GetSearchQRInfoNum() > 254)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = new World();
    world->player.EnsurePlayer();
    lua_State* L = world->player.env->GetLuaState();
    const int top = lua_gettop(L);
    size_t at = 0;
    while (at + 3 <= size) {
        const size_t length = data[at] | (data[at + 1] << 8);
        const uint8_t selector = data[at + 2];
        at += 3;
        const size_t body = length < size - at ? length : size - at;
        std::vector<uint8_t> msg(1 + body);
        msg[0] = (selector & 1) != 0 ? kMsgBattleRace : kMsgRanking;
        for (size_t i = 0; i < body; ++i)
            msg[1 + i] = data[at + i];
        at += body;
        if ((selector & 1) != 0)
            world->race->OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
        else
            world->ranking->OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
        // The scripts' queries on what the message left.
        world->ranking->GetRkLsRecord(world->ranking->GetCurList(), selector % 32);
        world->ranking->OnNotifyEnable(selector, -1);
        world->ranking->ReqInstTime(selector, 0);
        world->race->GetSearchOPRInfoByIdx(selector & 1, selector >> 1);
        if (lua_gettop(L) != top)
            std::abort();
        Check(*world);
    }
    // The run ends without the player pool running destructors: the local
    // player holds no memory these messages gave it between inputs, so the
    // exit's leak check stays quiet.
    if (SPlayer* me = SGetMe()) {
        std::vector<SRechargeRankInfo>().swap(me->m_RechargeRank.RankList);
        std::vector<SRechargeRankHistoryInfo>().swap(me->m_RechargeRank.HistoryList);
        std::vector<SCostRankInfo>().swap(me->m_RechargeRank.CostRankList);
        std::map<int32_t, int32_t>().swap(me->Points);
    }
    return 0;
}
