// Feeds runs of arbitrary sale stall messages (id 111, any kind byte, any
// length) to SItemMgr::OnMessage with the local player in the game. The
// input is a sequence of {u16 length, body without the id byte}. Every
// message is read only inside its buffer (exactly the message's size), the
// script stack is left as found, and nothing is lost: the item pool holds
// exactly the stall's items and the pet pool exactly its creatures. After
// each input the stall is cleared and both pools hold what they held before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "config/cfg_list.h"
#include "config/pet_tables.h"
#include "core/logic_pools.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/player_fuzz_world.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "item/stall.h"
#include "tests/logic/item/item_fixture.h"
#include "tolua++.h"
#include "world/pet/creature.h"

namespace {

struct StallMsgWorld {
    zkfuzz::PlayerWorld players;
    itemtest::ItemWorld items{itemtest::FixtureTables()};

    StallMsgWorld()
    {
        lua_State* L = players.env->GetLuaState();
        tolua_usertype(L, "SItem");
        tolua_usertype(L, "SCreature");
        players.env->DoString(R"(
          local any = setmetatable({}, { __index = function() return function() end end })
          OnSaleEvent = any
        )");
        if (SCreateCreaturePool(0) != 1)
            std::abort();
        // Two pet templates, so that templates 1 and 2 build and others
        // do not.
        std::vector<itemtest::Cells> pets(2);
        pets[0][kCrtAttrName] = "Rex";
        pets[1][kCrtAttrName] = "Tom";
        ILogicCfg* table = itemtest::Parse<STabConfigHelper>(
            gCreatureTemplateSetCreator, itemtest::TabText(gCreatureTemplateSetCreator, pets));
        SGetClientCfgList().m_fixed[SCfgSlotOf(kCreatureName)] = new itemtest::FixedReader(table);
        players.EnsurePlayer();
        // What the pools hold before any message: the item module keeps
        // scratch items of its own.
        itemsBefore = g_Items.GetLiveCount();
        creaturesBefore = g_CreaturePool.GetLiveCount();
    }

    int32_t itemsBefore = 0;
    int32_t creaturesBefore = 0;
};

StallMsgWorld& World()
{
    // Made once for the run and kept; the player goes before its pool's
    // storage (see item_msg_fuzz.cpp).
    static StallMsgWorld* world = [] {
        std::atexit([] { gPlayers.Free(); });
        return zkfuzz::KeptWorld<StallMsgWorld>();
    }();
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StallMsgWorld& w = World();
    SPlayer* me = SGetMe();
    if (me == nullptr)
        std::abort();
    SPlayerSale& sale = me->GetPlayerSale();
    lua_State* L = w.players.env->GetLuaState();
    size_t at = 0;
    while (size - at >= 2) {
        const uint32_t length = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8;
        at += 2;
        const size_t body = std::min<size_t>(length, size - at);
        auto msg = std::make_unique<uint8_t[]>(body + 1);
        msg[0] = kMsgItemStall;
        if (body != 0)
            std::memcpy(msg.get() + 1, data + at, body);
        at += body;
        const int top = lua_gettop(L);
        const int read = w.items.Mgr().OnMessage(msg.get(), static_cast<uint32_t>(body + 1));
        if (lua_gettop(L) != top)
            std::abort();
        // A message too short for its kind is refused.
        const uint32_t need = body >= 1 ? SSaleMsgLength(msg[1]) : 0;
        if (read != (need != 0 && body + 1 >= need ? 1 : 0))
            std::abort();
        if (g_Items.GetLiveCount() != w.itemsBefore + static_cast<int32_t>(sale.SaleItems().size()) ||
            g_CreaturePool.GetLiveCount() != w.creaturesBefore + static_cast<int32_t>(sale.SaleCreatures().size()))
            std::abort();
    }
    const int32_t owner = sale.GetOwner();
    sale.Clear();
    sale.Reset(owner);
    if (g_Items.GetLiveCount() != w.itemsBefore || g_CreaturePool.GetLiveCount() != w.creaturesBefore)
        std::abort();
    return 0;
}
