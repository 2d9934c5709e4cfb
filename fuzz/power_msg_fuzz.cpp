// Feeds runs of arbitrary power messages (id 142, any sub-id and length) to
// SPowerMgr::OnMessage with the local player in the game and the sample
// power tables loaded. The input is a sequence of {u16 length, sub-id byte,
// body}; the sub-id byte is taken modulo 12 so the unknown sub-id 11 is
// among them. Every handler reads only inside its message (the buffer is
// exactly the message's size), the script stack is left as found, and no
// record is lost: the record pool holds exactly what the collection and
// the power view hold. After each input both are emptied and the pool must
// be empty.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <lua.hpp>

#include "core/logic_pools.h"
#include "fuzz/player_fuzz_world.h"
#include "item/player_power.h"
#include "item/power.h"
#include "item/power_mgr.h"
#include "tests/logic/item/power_mgr_fixture.h"
#include "tolua++.h"

namespace {

struct PowerMsgWorld {
    zkfuzz::PlayerWorld players;
    powertest::PowerWorld tables;
    SPowerMgr mgr;

    PowerMsgWorld()
    {
        players.env->DoString(R"(
          OnPowerEvent = setmetatable({}, { __index = function() return function() end end })
        )");
        players.EnsurePlayer();
    }
};

PowerMsgWorld& World()
{
    // Made once for the run and kept; the player goes before the pools.
    static PowerMsgWorld* world = [] {
        std::atexit([] { gPlayers.Free(); });
        return new PowerMsgWorld();
    }();
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PowerMsgWorld& w = World();
    SPlayer* me = SGetMe();
    if (me == nullptr)
        std::abort();
    SPlayerPowerList& list = me->GetPowerList();
    SPlayerPowerViewer& viewer = me->GetPowerViewer();
    lua_State* L = w.players.env->GetLuaState();
    size_t at = 0;
    while (size - at >= 3) {
        const uint32_t length = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8;
        const uint8_t sub = static_cast<uint8_t>(data[at + 2] % 12);
        at += 3;
        const size_t body = std::min<size_t>(length, size - at);
        auto msg = std::make_unique<uint8_t[]>(body + 2);
        msg[0] = kMsgPower;
        msg[1] = sub;
        if (body != 0)
            std::memcpy(msg.get() + 2, data + at, body);
        at += body;
        const int top = lua_gettop(L);
        w.mgr.OnMessage(msg.get(), static_cast<uint32_t>(body + 2));
        if (lua_gettop(L) != top)
            std::abort();
        if (SGetPowerRecordLiveCount() != static_cast<int32_t>(list.RecordCount()) + viewer.RecordCount())
            std::abort();
    }
    viewer.Clear();
    list.Clear();
    list.Reset(list.GetOwner());
    if (SGetPowerRecordLiveCount() != 0)
        std::abort();
    return 0;
}
