// Feeds arbitrary treasure-bowl (129, sub-ids 3 and 4) and star-sign (138,
// sub-ids 0 to 3) messages to the local player: every handler reads only
// inside its message, whatever length and counts it is given, and leaves
// the Lua stack as it found it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <lua.hpp>

#include "fuzz/fuzz_support.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "player/constellation.h"
#include "task/constellation_mgr.h"
#include "player/player.h"
#include "player/player_set.h"
#include "player/treasure_bowl.h"

namespace {

struct World {
    IScriptEnv* env = nullptr;

    World()
    {
        SClientModuleFactories f;
        f.make[static_cast<int>(EClientModule::PlayerSet)] = SMakePlayerSet;
        if (SNewClientCore(&f) != 1 || SCreatePlayerPoolOfPlayers(0) != 1)
            std::abort();
        env = SGetScriptEnv();
        // Every event exists, so its arguments are pushed and the call made.
        env->DoString(R"(
          OnPlayerEvent = setmetatable({}, { __index = function() return function() end end })
        )");
        SPlayer* me = gPlayers.New<SPlayer>();
        if (me == nullptr)
            std::abort();
        me->Init(0, 7, "A", nullptr);
    }
    void Feed(const std::vector<uint8_t>& msg)
    {
        lua_State* L = env->GetLuaState();
        const int top = lua_gettop(L);
        const uint32_t length = static_cast<uint32_t>(msg.size());
        if (msg[0] == 129)
            STBowlOnMessage(msg.data(), length);
        else
            SConstellationMgr::ApplyMessage(msg.data(), length);
        if (lua_gettop(L) != top)
            std::abort();
        // The pool frees its slots without destructors: what the player
        // holds is released as leaving the game does.
        SPlayerTreasureBowl& bowl = SGetMe()->GetTreasureBowl();
        bowl.Records.clear();
        bowl.BowlFriends.clear();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = zkfuzz::KeptWorld<World>();
    if (size < 2 || size > 4096)
        return 0;
    // Byte 0 picks the module and byte 1 the sub-id among the handled ones.
    std::vector<uint8_t> msg(data, data + size);
    const bool bowl = (data[0] & 1) != 0;
    msg[0] = bowl ? 129 : 138;
    msg[1] = static_cast<uint8_t>(bowl ? 3 + data[1] % 2 : data[1] % 4);
    world->Feed(msg);
    return 0;
}
