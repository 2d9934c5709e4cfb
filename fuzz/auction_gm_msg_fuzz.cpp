// Feeds runs of arbitrary auction (id 131) and game-master question (id
// 135) messages to the two modules' OnMessage with the local player in the
// game and the item tables of the item tests, so that offers' items build
// and open inlay slots. The input is a sequence of {u16 length, selector
// byte (bit 0: 135 instead of 131; the rest picks the sub-id, byte >> 1
// modulo 4), body}. Every message is read only inside its buffer (exactly
// the message's size), the script stack is left as found, the lists never
// pass 7 records or 10 questions, and the stones inlaid in the offers'
// items are the only items the pool gains: at most 7 per offer item, and
// none once the module is gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <lua.hpp>

#include "fuzz/fuzz_support.h"
#include "fuzz/player_fuzz_world.h"
#include "item/item_pool.h"
#include "social/auction_mgr.h"
#include "social/gm_mgr.h"
#include "tests/logic/item/item_fixture.h"
#include "tolua++.h"

namespace {

struct AuctionWorld {
    zkfuzz::PlayerWorld players;
    itemtest::ItemWorld items{itemtest::FixtureTables()};
    std::unique_ptr<SClientAuctionMgr> auction;
    SClientGameMasterMgr gm;
    int32_t itemsBefore = 0;

    AuctionWorld()
    {
        lua_State* L = players.env->GetLuaState();
        tolua_usertype(L, "SClientAuctionMgr");
        tolua_usertype(L, "SClientGameMasterMgr");
        players.env->DoString(R"(
          local any = setmetatable({}, { __index = function() return function() end end })
          OnAucEvent, OnGMEnv = any, any
        )");
        players.EnsurePlayer();
        itemsBefore = g_Items.GetLiveCount();
        auction = std::make_unique<SClientAuctionMgr>();
        if (!auction->Init() || !gm.Init())
            std::abort();
    }
};

AuctionWorld& World()
{
    static AuctionWorld* world = [] {
        std::atexit([] { gPlayers.Free(); });
        return zkfuzz::KeptWorld<AuctionWorld>();
    }();
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AuctionWorld& w = World();
    lua_State* L = w.players.env->GetLuaState();
    size_t at = 0;
    while (size - at >= 3) {
        const uint32_t length = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8;
        const bool questions = (data[at + 2] & 1) != 0;
        const uint8_t sub = static_cast<uint8_t>((data[at + 2] >> 1) % 4);
        at += 3;
        const size_t body = std::min<size_t>(length, size - at);
        auto msg = std::make_unique<uint8_t[]>(body + 2);
        msg[0] = questions ? kGMMsgId : kAuctionMsgId;
        msg[1] = sub;
        if (body != 0)
            std::memcpy(msg.get() + 2, data + at, body);
        at += body;
        const int top = lua_gettop(L);
        IClientLogicModule& module = questions ? static_cast<IClientLogicModule&>(w.gm) : *w.auction;
        module.OnMessage(msg.get(), static_cast<uint32_t>(body + 2));
        if (lua_gettop(L) != top)
            std::abort();
        if (w.auction->GetCurRecNum() > kAuctionMaxRecords || w.auction->GetCurReqRecNum() > kAuctionMaxRecords ||
            w.gm.GetCurQueNum() > kGMMaxQuestions)
            std::abort();
        if (g_Items.GetLiveCount() > w.itemsBefore + kAuctionMaxRecords * kItemNetInlayRecords)
            std::abort();
    }
    // A new module for the next input: the old one's stones go back.
    w.auction = std::make_unique<SClientAuctionMgr>();
    if (!w.auction->Init() || g_Items.GetLiveCount() != w.itemsBefore)
        std::abort();
    return 0;
}
