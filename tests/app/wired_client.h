#pragma once
// The client core wired as the program wires it, on a game folder of the
// sample data with the sample scripts, for tests that log in against the
// scripted game server and drive the client through the scripts' bound
// functions as the UI does.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "app/client_wiring.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "map/map_geometry.h"
#include "platform/graphics/graphic.h"
#include "platform/geometry/null_geometry.h"
#include "script/script_env.h"
#include "tests/config/cfg_test_util.h"
#include "tests/support/test_support.h"

namespace zktest {

class WiredClient : public ::testing::Test {
protected:
    // The sample scripts and a version.ini go into the game folder; a test
    // may change the folder's files after this and before StartClient.
    void PrepareGameFolder()
    {
        namespace fs = std::filesystem;
        fs::copy(SourceDir() + "/sample/data/scripts", m_game / "scripts", fs::copy_options::recursive);
        fs::create_directories(m_game / "scripts/player");
        if (!fs::exists(m_game / "scripts/player/preload_c.lua"))
            WriteFile(m_game / "scripts/player/preload_c.lua", "-- nothing to preload\n");
        WriteFile(m_game / "version.ini",
                  "[Version]\r\nMajorVersion=3\r\nMinorVersion=1\r\nRevisionVersion=4\r\nBuildVersion=15\r\n");
    }

    // Wires the client, starts the core and its logic on `graphic` (none
    // by default) and runs the UI script of the test.
    void StartClient(const char* uiScript, IGraphic* graphic = nullptr)
    {
        SInstallClientWiring(SLaunchParams{});
        m_iface = new SClientInterface();
        m_frameGraphic = graphic;
        ASSERT_EQ(1, m_iface->Init(graphic));
        ASSERT_EQ(1, m_iface->InitLogic(nullptr, 0, nullptr, nullptr, nullptr));
        m_env = SGetScriptEnv();
        ASSERT_NE(nullptr, m_env);
        ASSERT_TRUE(m_env->DoString(uiScript));
    }

    void TearDown() override
    {
        if (m_iface != nullptr) {
            m_iface->Shutdown();
            m_iface->Release();
        }
        // The maps give their geometry back to the library on the way out.
        SSetGeometryLibrary(nullptr);
        SSetClientInterfaceHooks({});
        SSetClientCoreHooks({});
    }

    // Runs Lua and answers its one result as text ("ERROR ..." on an error).
    std::string Eval(const std::string& lua)
    {
        lua_State* L = m_env->GetLuaState();
        const int top = lua_gettop(L);
        std::string out;
        if (luaL_loadstring(L, lua.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            out = std::string("ERROR ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        } else if (lua_isboolean(L, -1)) {
            out = lua_toboolean(L, -1) ? "true" : "false";
        } else if (lua_isstring(L, -1)) {
            out = lua_tostring(L, -1);
        } else {
            out = lua_typename(L, lua_type(L, -1));
        }
        lua_settop(L, top);
        return out;
    }

    // Ticks the client as the application does (the core's tick, then the
    // graphics' logic-side frame step, which fires the scene's events) until
    // `done` holds (at most `ms` milliseconds).
    bool TickUntil(const std::function<bool()>& done, int ms = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            m_iface->Tick();
            if (m_frameGraphic != nullptr)
                m_frameGraphic->LogicFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    int32_t LoginState()
    {
        IClientLoginState* login = SGetClientLoginState();
        return login != nullptr ? login->GetLoginState() : -1;
    }

    ScopedTimeZone m_tz{"UTC"};
    SNullGeometryLibrary m_flatWorld;
    GameFolder m_game{true};
    SClientInterface* m_iface = nullptr;
    IScriptEnv* m_env = nullptr;
    IGraphic* m_frameGraphic = nullptr;
};

} // namespace zktest
