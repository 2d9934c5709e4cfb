// Feeds runs of treasure link (120) and welfare house (121) messages of any
// length to SItemMgr::OnMessage with the local player in the game. The
// input is a sequence of {u16 length, selector byte (even: 120, odd: 121),
// body}. Every handler reads only inside its message (the buffer is exactly
// the message's size) and leaves the script stack as found; a message that
// is taken keeps at most 50 links, and the board keeps its 30 positions in
// place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <lua.hpp>

#include "fuzz/player_fuzz_world.h"
#include "item/item_mgr.h"
#include "item/player_item_list.h"
#include "item/treasure.h"
#include "item/welfare_house.h"
#include "player/player.h"
#include "tests/logic/item/item_fixture.h"

namespace {

struct DrawMsgWorld {
    zkfuzz::PlayerWorld players;
    itemtest::ItemWorld items{itemtest::FixtureTables()};

    DrawMsgWorld()
    {
        players.env->DoString(R"(
          local any = setmetatable({}, { __index = function() return function() end end })
          OnItemEvent = any
        )");
        players.EnsurePlayer();
    }
};

DrawMsgWorld& World()
{
    static DrawMsgWorld* world = [] {
        std::atexit([] { gPlayers.Free(); });
        return new DrawMsgWorld();
    }();
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DrawMsgWorld& w = World();
    SPlayer* me = SGetMe();
    if (me == nullptr)
        std::abort();
    SPlayerItemList& list = me->GetItemList();
    SWelfareHouse& house = me->GetWelfareHouse();
    house.Init(me->GetIndex());
    lua_State* L = w.players.env->GetLuaState();
    size_t at = 0;
    while (size - at >= 3) {
        const uint32_t length = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8;
        const uint8_t id = (data[at + 2] & 1) != 0 ? kMsgWelfareItems : kMsgTreasureLinks;
        at += 3;
        const size_t body = std::min<size_t>(length, size - at);
        auto msg = std::make_unique<uint8_t[]>(body + 1);
        msg[0] = id;
        if (body != 0)
            std::memcpy(msg.get() + 1, data + at, body);
        at += body;
        const int top = lua_gettop(L);
        w.items.Mgr().OnMessage(msg.get(), static_cast<uint32_t>(body + 1));
        if (lua_gettop(L) != top || list.GetTreasureLinkCnt() > kTreasureLinkKeep)
            std::abort();
        for (int32_t p = 0; p < kWelfarePositions; ++p)
            if (house.GetWHItemInfo(p)->PosIdx != p)
                std::abort();
    }
    list.TreasureState().links.clear();
    // The events' tables and strings are garbage now: collect them before
    // the next input, so that what one input allocates is freed within it.
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
