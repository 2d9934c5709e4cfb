#pragma once
// A client core with the player set, for the fuzz targets of the local
// player's messages: the player user types registered, every event of the
// scripts present (so that arguments are pushed and calls made), and the
// local player in the game on demand.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <lua.hpp>

#include "fuzz/fuzz_support.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "player/player.h"
#include "player/player_set.h"
#include "tolua++.h"

namespace zkfuzz {

struct PlayerWorld {
    SPlayerSet* set = nullptr;
    IScriptEnv* env = nullptr;

    PlayerWorld()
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
        env->DoString(R"(
          local any = setmetatable({}, { __index = function() return function() end end })
          OnPlayerEvent, OnCombatEvent, OnItemEvent, OnMapEvent, OnDlyAction, OnCoreEvent, OnLoginEvent =
            any, any, any, any, any, any, any
        )");
    }
    // A message to the player set; aborts when the Lua stack is not left as
    // it was found.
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
        // The player lives in the player pool's own pages, which go back
        // without its destructor: what it allocates as it is made is not
        // a leak of the input.
        zkfuzz::LeakCheckPause keep;
        Feed(enter);
        if (SGetMe() == nullptr)
            std::abort();
    }
};

} // namespace zkfuzz
