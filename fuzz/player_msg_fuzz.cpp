// Feeds arbitrary player messages (ids 4 to 24) to the player set, with the
// local player in the game: every handler reads only inside its message,
// whatever length it is given, and leaves the Lua stack as it found it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <lua.hpp>

#include "core/client_core.h"
#include "core/logic_pools.h"
#include "player/player.h"
#include "player/player_set.h"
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
        // The user types as the Lua API package registers them, so that the
        // player is published.
        tolua_open(env->GetLuaState());
        tolua_usertype(env->GetLuaState(), "SPlayerSet");
        tolua_usertype(env->GetLuaState(), "SPlayer");
        // Every event exists, so its arguments are pushed and the call made.
        env->DoString(R"(
          local any = setmetatable({}, { __index = function() return function() end end })
          OnPlayerEvent, OnCombatEvent, OnItemEvent, OnMapEvent, OnDlyAction, OnCoreEvent, OnLoginEvent =
            any, any, any, any, any, any, any
        )");
    }
    void Feed(const std::vector<uint8_t>& msg)
    {
        lua_State* L = env->GetLuaState();
        const int top = lua_gettop(L);
        set->OnMessage(msg.empty() ? nullptr : msg.data(), static_cast<uint32_t>(msg.size()));
        if (lua_gettop(L) != top)
            std::abort();
    }
    void EnsurePlayer()
    {
        if (SGetMe() != nullptr)
            return;
        std::vector<uint8_t> enter(109, 0);
        enter[0] = 4;
        enter[1] = 7;
        enter[55] = 'A';
        Feed(enter);
        if (SGetMe() == nullptr)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = [] {
        // The pool gives its storage back at exit without running the
        // player's destructor; destroy the player first so what it holds
        // (titles and the like) is freed rather than reported as lost.
        std::atexit([] { gPlayers.Free(); });
        return new World();
    }();
    if (size == 0 || size > 1024)
        return 0;
    // As given, and with its first byte turned into a player message id.
    world->EnsurePlayer();
    world->Feed(std::vector<uint8_t>(data, data + size));
    std::vector<uint8_t> msg(data, data + size);
    msg[0] = static_cast<uint8_t>(4 + data[0] % 21);
    world->EnsurePlayer();
    world->Feed(msg);
    return 0;
}
