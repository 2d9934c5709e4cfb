#pragma once
// A client core for the movie tests: the player set with an entered local
// player, a movie table and a map template table of the test's rows, the
// recording graphics object and audio device, Lua event tables that log
// every event, a pump that counts its calls, and a movie scene manager the
// roles find through SGetMovieSceneMgr. The movies' load scripts
// (MovieEnv:Load<n>) call back into the test: each movie id has a builder
// that makes the scene with the manager's own operations.
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/style_tables.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "movie/movie_role.h"
#include "movie/movie_scene_mgr.h"
#include "tests/config/table_fixture.h"
#include "tests/core/core_test_util.h"
#include "tests/logic/player/player_test_util.h"
#include "tests/support/fakes/call_log.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tolua++.h"
#include "world/scene/scene_env.h"

namespace movietest {

// One row of the movie table: its id is its place in the list + 1.
struct MovieRow {
    int32_t flags = 0;
    int32_t profVariants[5] = {0, 0, 0, 0, 0};
};

// A role that logs what the manager does with it and runs the test's hook
// after each, the way a role's script runs inside the call: "name Step f"
// for a frame step, "name Seek f" when a seek reaches it, "name Apply f"
// when one of its key frames is applied (stepped onto, sought, or jumped to
// exactly). It has a key frame at 0 so that every seek reaches it.
class ProbeRole : public SMovieRole {
public:
    using Hook = std::function<void(const std::string& what, int32_t frame)>;
    ProbeRole(const std::string& name, int32_t type, std::vector<std::string>* log, Hook hook = {})
        : SMovieRole(name, type), m_log(log), m_hook(std::move(hook))
    {
        KeyFrames[0] = SMovieKeyFrame{};
    }
    void Step() override
    {
        SMovieRole::Step();
        Note("Step", Frame);
    }
    void RunScript(uint32_t frame) override
    {
        (void)frame;
        Note("Seek", Frame);
    }
    void Apply(uint32_t frame, const SMovieKeyFrame*, const SMovieKeyFrame*, int32_t, int32_t) override
    {
        Note("Apply", static_cast<int32_t>(frame));
    }
private:
    void Note(const char* what, int32_t frame)
    {
        if (m_log != nullptr)
            m_log->push_back(Name + " " + what + " " + std::to_string(frame));
        if (m_hook)
            m_hook(what, frame);
    }
    std::vector<std::string>* m_log;
    Hook m_hook;
};

// The recording graphics object, also logging the camera and sub-scene
// calls that the movies make.
class MovieGraphic : public zktest::RecordingGraphic {
public:
    using zktest::RecordingGraphic::RecordingGraphic;
    void SetCameraMode(int32_t mode, int32_t a, int32_t b, int32_t c, int32_t d) override
    {
        log.Add("IGraphic::SetCameraMode", mode, a, b, c, d);
    }
    void AddSubScene(const char* scene, const char* sub) override { log.Add("IGraphic::AddSubScene", scene, sub); }
    void RemoveSubScene(const char* scene, const char* sub) override
    {
        log.Add("IGraphic::RemoveSubScene", scene, sub);
    }
    int32_t LockCameraFocus(int32_t kind, const SCameraFocusNode* focus, int32_t duration) override
    {
        log.Add("IGraphic::LockCameraFocus", kind, focus != nullptr ? focus->handle : -1, duration);
        return 0;
    }
    // The time scale reaches the graphics object through the scheduler;
    // the movies' logs leave it out.
    void SetTimeScale(float) override {}
};

class MovieCore : public playertest::PlayerCore {
protected:
    using Builder = std::function<void(SMovieSceneMgr&)>;

    void SetUp() override
    {
        PlayerCore::SetUp();
        ASSERT_EQ(initOk, 1);
        Enter();
        me = SGetMe();
        SSetServerConnection(&cnn);
        SInitSceneEnv();
        tolua_usertype(L(), "SMovieSceneMgr");
        SSetLogicDevices(graphic.Get(), audio.Get());
        SSetPumpFuncForTest(&CountPump, &pumps);
        Current() = this;
        lua_register(L(), "MovieTestBuild", &BuildThunk);
        // MovieEnv:Load<n>() builds movie n with the test's builder; no
        // other MovieEnv function exists.
        Lua(R"(
HeadInfo = { SetSceneObjsVisible = function(shown)
  events[#events + 1] = "HeadInfo.SetSceneObjsVisible " .. tostring(shown)
end }
MovieEnv = setmetatable({}, { __index = function(_, name)
  local id = string.match(name, "^Load(%d+)$")
  if id == nil then return nil end
  return function(self) MovieTestBuild(tonumber(id)) end
end }))");
        mgr = std::make_unique<SMovieSceneMgr>();
        SSetMovieSceneMgrForTest(mgr.get());
    }
    void TearDown() override
    {
        if (mgr != nullptr)
            mgr->Stop();
        SSetMovieSceneMgrForTest(nullptr);
        mgr.reset();
        Current() = nullptr;
        SSetPumpFuncForTest(nullptr, nullptr);
        SSetLogicDevices(nullptr, nullptr);
        SSetServerConnection(nullptr);
        SFreeSceneEnv();
        PlayerCore::TearDown();
    }

    // The movie table of the rows (ids 1 ..), and map templates 1 .. n with
    // the scenes "scene1" ...
    void InstallMovies(const std::vector<MovieRow>& rows)
    {
        std::vector<cfgtest::Row> cells;
        for (size_t i = 0; i < rows.size(); ++i) {
            cfgtest::Row r;
            r[kMovieId] = std::to_string(i + 1);
            for (int p = 0; p < 5; ++p)
                r[kMovieProfChg0 + p] = std::to_string(rows[i].profVariants[p]);
            r[kMovieFlag] = std::to_string(rows[i].flags);
            for (int c = kMovieFlag + 1; c < kMovieColumnCount; ++c)
                r[c] = c == kMovieDesc ? "x" : "0";
            cells.push_back(r);
        }
        ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[SCfgSlotOf(kMovieName)], gMovieCreator,
                                 cfgtest::TabText(gMovieCreator, cells)));
    }
    void InstallMaps(int32_t count)
    {
        std::vector<cfgtest::Row> cells;
        for (int32_t i = 0; i < count; ++i) {
            cfgtest::Row r;
            r[kMapTplId] = std::to_string(i + 1);
            r[kMapTplResName] = "scene" + std::to_string(i + 1);
            cells.push_back(r);
        }
        ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[SCfgSlotOf(kMapTemplateName)],
                                 gMapTemplateSetCreator, cfgtest::TabText(gMapTemplateSetCreator, cells)));
    }

    // A movie of `frames` frames in map 1's scene with a camera "cam" made
    // current by the director; `more` adds to it.
    void DefineMovie(int32_t id, int32_t frames, Builder more = {})
    {
        builders[id] = [frames, more](SMovieSceneMgr& m) {
            m.CreateScene(1);
            m.ChgTotalFrames(frames);
            m.CreateCameraRole("cam");
            m.SwitchCamera("cam");
            if (more)
                more(m);
        };
    }

    // A probe role added to the scene under its name.
    ProbeRole* AddProbe(SMovieSceneMgr& m, const std::string& name, int32_t type = kMovieRoleScript,
                        ProbeRole::Hook hook = {})
    {
        auto role = std::make_unique<ProbeRole>(name, type, &roleLog, std::move(hook));
        ProbeRole* raw = role.get();
        m.Roles.emplace(name, std::move(role));
        return raw;
    }

    // The named requests sent since the last call.
    std::vector<std::string> Requests()
    {
        std::vector<std::string> out;
        for (const auto& m : cnn.sent)
            if (m.size() >= 33 && m[0] == 0)
                out.emplace_back(reinterpret_cast<const char*>(m.data() + 1),
                                 strnlen(reinterpret_cast<const char*>(m.data() + 1), 32));
        cnn.sent.clear();
        return out;
    }
    // The graphics and audio calls since the last call, as "Name(args)"
    // without the interface prefix.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> out;
        for (std::string c : log.Calls()) {
            const size_t at = c.find("::");
            out.push_back(at != std::string::npos && at < c.find('(') ? c.substr(at + 2) : c);
        }
        log.Clear();
        return out;
    }
    std::vector<std::string> Events()
    {
        std::vector<std::string> out = Raised();
        ClearRaised();
        return out;
    }

    // Plays the movie as the server's order does, then starts it.
    void PlayAndBegin(int32_t id, int32_t inWorld = 0, SPoint3 origin = {})
    {
        mgr->Play(id, inWorld, origin, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1);
        mgr->BeginPlay(0);
    }
    void Ticks(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            mgr->Tick();
    }

    zktest::CallLog log;
    SSmtPtr<MovieGraphic> graphic{new MovieGraphic(log)};
    SSmtPtr<zktest::RecordingAudio> audio{new zktest::RecordingAudio(log, 1)};
    coretest::FakeConnection cnn;
    SPlayer* me = nullptr;
    std::unique_ptr<SMovieSceneMgr> mgr;
    std::map<int32_t, Builder> builders;
    std::vector<std::string> roleLog;
    int32_t pumps = 0;

private:
    static MovieCore*& Current()
    {
        static MovieCore* current = nullptr;
        return current;
    }
    static int32_t CountPump(void* context)
    {
        ++*static_cast<int32_t*>(context);
        return 1;
    }
    static int BuildThunk(lua_State* L)
    {
        const int32_t id = static_cast<int32_t>(lua_tointeger(L, 1));
        MovieCore* self = Current();
        if (self != nullptr && self->mgr != nullptr) {
            auto it = self->builders.find(id);
            if (it != self->builders.end())
                it->second(*self->mgr);
        }
        return 0;
    }
};

}  // namespace movietest
