// Feeds arbitrary ranking lists (message 132, sub-ids 5 to 7) and sign-up
// data (message 137, sub-id 0) to the local player: every handler reads only
// inside its message, whatever its length and counts, and leaves the Lua
// stack as it found it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <lua.hpp>

#include "core/client_core.h"
#include "core/logic_pools.h"
#include "player/player.h"
#include "player/player_set.h"
#include "player/recharge_rank.h"
#include "player/signup.h"
#include "tolua++.h"

namespace {

struct World {
    SPlayerSet* set = nullptr;
    IScriptEnv* env = nullptr;

    World()
    {
        SClientModuleFactories f;
        f.make[static_cast<int>(EClientModule::PlayerSet)] = SMakePlayerSet;
        if (SNewClientCore(&f) != 1 || SCreatePlayerPoolOfPlayers(0) != 1)
            std::abort();
        env = SGetScriptEnv();
        set = dynamic_cast<SPlayerSet*>(SGetClientCore()->GetModules().GetModule(EClientModule::PlayerSet));
        tolua_open(env->GetLuaState());
        tolua_usertype(env->GetLuaState(), "SPlayerSet");
        tolua_usertype(env->GetLuaState(), "SPlayer");
        // Every event exists, so its arguments are pushed and the call made.
        env->DoString(R"(
          OnPlayerEvent = setmetatable({}, { __index = function() return function() end end })
        )");
        std::vector<uint8_t> enter(109, 0);
        enter[0] = 4;
        enter[1] = 7;
        enter[55] = 'A';
        set->OnMessage(enter.data(), static_cast<uint32_t>(enter.size()));
        if (SGetMe() == nullptr)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = new World();
    if (size < 2 || size > 1024)
        return 0;
    lua_State* L = world->env->GetLuaState();
    const int top = lua_gettop(L);
    // Exactly the input's bytes, so that reads past the end are caught.
    std::vector<uint8_t> msg(data, data + size);
    msg[0] = 132;
    msg[1] = static_cast<uint8_t>(5 + data[1] % 3);
    SApplyRechargeRankMsg(msg.data(), static_cast<uint32_t>(msg.size()));
    msg[0] = 137;
    msg[1] = 0;
    SApplySignupMsg(msg.data(), static_cast<uint32_t>(msg.size()));
    if (lua_gettop(L) != top)
        std::abort();
    return 0;
}
