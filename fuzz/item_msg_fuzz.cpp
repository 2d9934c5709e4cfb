// Feeds a run of arbitrary item module messages (ids 104 to 123, any
// length) to SItemMgr::OnMessage with the local player in the game. The
// input is a sequence of {u16 length, id byte, body}; the id byte picks
// 104 + byte % 20. Every handler reads only inside its message (the buffer
// is exactly the message's size), the script stack is left as found, and
// nothing is lost: the item pool holds exactly the items of the local
// player's id map and the stones in their slots, and what the item viewer
// holds of other players, and the sale stall's items (message 111). After
// each input the list, the viewer and the stall are emptied and the pool
// must be empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "core/logic_pools.h"
#include "fuzz/player_fuzz_world.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"
#include "tests/logic/item/item_fixture.h"
#include "tolua++.h"

namespace {

struct ItemMsgWorld {
    zkfuzz::PlayerWorld players;
    itemtest::ItemWorld items{itemtest::FixtureTables()};

    ItemMsgWorld()
    {
        lua_State* L = players.env->GetLuaState();
        tolua_usertype(L, "SItem");
        tolua_usertype(L, "SPlayerSecretItemInfo");
        players.env->DoString(R"(
          local any = setmetatable({}, { __index = function() return function() end end })
          TaskEnv = any
        )");
        players.EnsurePlayer();
    }

    // Items the list can reach: each held item and the live stones in its
    // slots (stones hold no stones).
    static int32_t Reachable(SPlayerItemList& list)
    {
        int32_t n = 0;
        list.BeginIter();
        while (SItem* item = list.NextIter(-1)) {
            ++n;
            for (int32_t i = 0; i < item->GetSlotCount(); ++i)
                if (item->GetSlotItem(i) != nullptr)
                    ++n;
        }
        return n;
    }
};

ItemMsgWorld& World()
{
    // Made once for the run and kept. The player pool gives its storage
    // back at exit without running the player's destructor: destroy the
    // player first, so what it holds is freed rather than reported lost.
    static ItemMsgWorld* world = [] {
        std::atexit([] { gPlayers.Free(); });
        return new ItemMsgWorld();
    }();
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ItemMsgWorld& w = World();
    SPlayer* me = SGetMe();
    if (me == nullptr)
        std::abort();
    SPlayerItemList& list = me->GetItemList();
    lua_State* L = w.players.env->GetLuaState();
    size_t at = 0;
    while (size - at >= 3) {
        const uint32_t length = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8;
        const uint8_t id = static_cast<uint8_t>(kMsgItemFirst + data[at + 2] % kItemMsgHandlerCount);
        at += 3;
        const size_t body = std::min<size_t>(length, size - at);
        auto msg = std::make_unique<uint8_t[]>(body + 1);
        msg[0] = id;
        if (body != 0)
            std::memcpy(msg.get() + 1, data + at, body);
        at += body;
        const int top = lua_gettop(L);
        w.items.Mgr().OnMessage(msg.get(), static_cast<uint32_t>(body + 1));
        if (lua_gettop(L) != top)
            std::abort();
        if (g_Items.GetLiveCount() != ItemMsgWorld::Reachable(list) + me->GetItemViewer().CountPoolItems() +
                                          static_cast<int32_t>(me->GetPlayerSale().SaleItems().size()))
            std::abort();
    }
    me->GetItemViewer().Clear();
    const int32_t owner = me->GetPlayerSale().GetOwner();
    me->GetPlayerSale().Clear();
    me->GetPlayerSale().Reset(owner);
    list.Clear();
    list.Reset(list.GetOwner());
    if (g_Items.GetLiveCount() != 0)
        std::abort();
    return 0;
}
