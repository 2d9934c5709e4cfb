#pragma once
// The test world of the effect, script, audio, subtitle, director, image
// and preload tests: the world objects' test world (client core with its
// script environment, recording graphics library, tables by column name)
// plus the recording audio device, a movie scene manager the roles reach
// through SGetMovieSceneMgr, and the movie user types known to the scripts.
// The bindings of the movie classes come with the Lua API; the fixture
// binds by hand the few methods the role scripts of these tests call.

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "tolua++.h"

#include "movie/movie_scene_mgr.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tests/logic/world/world_fixture.h"

namespace moviemore {

// A method for the scripts: registered in the user type's metatable, where
// tolua's lookup finds it for obj:Name(...).
inline void BindMethod(lua_State* L, const char* type, const char* name, lua_CFunction fn)
{
    luaL_getmetatable(L, type);
    lua_pushcfunction(L, fn);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

template <class T>
T* Self(lua_State* L)
{
    return static_cast<T*>(tolua_tousertype(L, 1, nullptr));
}

inline int32_t IntArg(lua_State* L, int index, int32_t fallback = 0)
{
    return static_cast<int32_t>(luaL_optinteger(L, index, fallback));
}

inline const char* TextArg(lua_State* L, int index) { return luaL_optstring(L, index, ""); }

class MovieMoreTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        worldtest::WorldTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* type : {"SMovieSceneMgr", "SMoviePreloadMgr", "SMovieRole", "SMovieEffectRole",
                                 "SMovieScriptRole", "SMovieAudioRole", "SMovieSubtitileRole", "SMovieDirector",
                                 "SImageRole"})
            tolua_usertype(L(), type);
        audio = new zktest::RecordingAudio(log, 1);
        SSetLogicDevices(graphic, audio);
        mgr = std::make_unique<SMovieSceneMgr>();
        SSetMovieSceneMgrForTest(mgr.get());
        log.Clear();
        ClearEvents();
    }
    void TearDown() override
    {
        SSetMovieSceneMgrForTest(nullptr);
        mgr.reset();
        SSetLogicDevices(graphic, nullptr);
        if (audio != nullptr)
            audio->Release();
        worldtest::WorldTest::TearDown();
    }

    // The calls of one name, in order.
    std::vector<std::string> Named(const std::string& name) const { return log.Named(name); }

    zktest::RecordingAudio* audio = nullptr;
    std::unique_ptr<SMovieSceneMgr> mgr;
};

} // namespace moviemore
