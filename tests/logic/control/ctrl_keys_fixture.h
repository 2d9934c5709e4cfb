/*
 * Sets up a test fixture for the player control: fake world, graphics and audio objects that all
 * write into one shared CallLog, a Lua logger that records every script event, and a player config
 * table that holds the blood line. KeysTest::SetUp creates the client core, installs the Lua
 * loggers and the control's user type, creates the player in slot 0, installs the devices and map
 * geometry, and then runs ctrl.Init and clears the log so each test starts with no recorded calls.
 * Events, LuaText and Moves read results back from Lua or from the log. TearDown undoes SetUp in
 * roughly reverse order.
 */
#pragma once
// The player control's keys and module steps on a small world: a client core
// whose script tables log every event, a connection that keeps what is sent,
// the local player in slot 0, an avatar standing in map 1 on the fake
// geometry (boxes block its moves), a graphics object with a settable camera
// heading, an audio device and "playercfg.ini" with the low-life line.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "config/cfg_list.h"
#include "config/player_tables.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/logic_pools.h"
#include "map/map.h"
#include "map/map_world.h"
#include "player/player.h"
#include "player/player_set.h"
#include "script/script_env.h"
#include "sys/clock.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/control/ctrl_world_fake.h"
#include "tests/logic/control/route_tables_fixture.h"
#include "tests/core/core_test_util.h"
#include "tests/logic/map/map_test_util.h"
#include "tests/platform/geometry_fake.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tolua++.h"

namespace ctrlkeys {

using zktest::CallLog;

// The avatar's side of the world the keys look at, with the casts and
// requests logged.
class KeysWorld : public ctrltest::FakeCtrlWorld {
public:
    using FakeCtrlWorld::FakeCtrlWorld;

    // Every NPC except the avatar counts as dead, so only the avatar's state, through `dead`, can
    // change the answer.
    bool IsNpcDead(int32_t npc) override { return npc != avatar || dead; }
    uint32_t NpcFlags(int32_t npc) override { return npc == avatar ? npcFlags : 0; }
    int32_t SceneState() override { return sceneState; }
    bool IsActionBusy() override { return actionBusy; }
    int32_t GetActionStateParam() override { return actionStateParam; }
    int32_t GetPosBlockState() override { return posBlockState; }
    int32_t GetTargetNpc() override { return targetNpc; }
    void ReqSwFight() override { log.Add("ReqSwFight"); }
    // A key missing from commonTexts gives an empty string.
    std::string NpcResCommonText(const char* key) override
    {
        auto it = commonTexts.find(key);
        return it == commonTexts.end() ? std::string() : it->second;
    }
    // Logs the request and returns castCheck whatever the arguments are; the check-out structure
    // is never written.
    int32_t TryCastSkill(uint32_t skill, int32_t first, int32_t second, int32_t third, int32_t checkSet,
                         SCastCheckOut*) override
    {
        log.Add("TryCastSkill", skill, first, second, third, checkSet);
        return castCheck;
    }
    // Only whether the skill is a key in `known` matters; its bool value is ignored.
    bool CanCastSkill(uint32_t skill) override { return known.count(skill) != 0; }
    uint32_t FindSameSubSkill(uint32_t skill) override { return known.count(skill) != 0 ? skill : 0; }
    // True only when both the skill and the category match the configured running ones.
    bool IsSkillCate(uint32_t skill, int32_t cate) override { return skill == runningSkill && cate == runningCate; }
    void ReqCastSkill(uint32_t skill, int32_t first, int32_t second, int32_t third, int32_t flag,
                      int32_t extra) override
    {
        log.Add("ReqCastSkill", skill, first, second, third, flag, extra);
    }
    void ReqCancelSkill() override { log.Add("ReqCancelSkill"); }
    // Fails for any skill other than the running one or any missing column, and leaves *value
    // untouched in that case.
    bool SkillTemplateInt(uint32_t skill, const char* column, int32_t* value) override
    {
        auto it = skillCells.find(column);
        if (skill != runningSkill || it == skillCells.end())
            return false;
        *value = it->second;
        return true;
    }
    bool IsFallingToward(int32_t angle) override
    {
        log.Add("IsFallingToward", angle);
        return fallsToward;
    }
    bool IsFallStartFree() override { return fallStartFree; }
    void SendMsg7(int32_t heading) override { log.Add("SendMsg7", heading); }
    int32_t GetFigureRunDistance() override { return runDistance; }
    bool IsInSkillWindow() override { return inSkillWindow; }
    int32_t GetActionSubState() override { return actionSubState; }
    int32_t GetLifePercent() override { return lifePercent; }

    bool dead = false;
    uint32_t npcFlags = 0;
    int32_t sceneState = 1;
    bool actionBusy = false;
    int32_t actionStateParam = 0;
    int32_t posBlockState = 1;
    int32_t targetNpc = -1;
    std::map<std::string, std::string> commonTexts;
    int32_t castCheck = 0;
    std::map<uint32_t, bool> known;  // skills the avatar has and can cast
    int32_t runningCate = -1;
    std::map<std::string, int32_t> skillCells;  // the running skill's template cells
    bool fallsToward = false;
    bool fallStartFree = false;
    int32_t runDistance = 100;
    bool inSkillWindow = false;
    int32_t actionSubState = 0;
    // 100 keeps the avatar above kBloodLine, so the low-life warning stays off until a test lowers
    // it.
    int32_t lifePercent = 100;
};

// The camera, style and screen-effect side of the graphics library.
class KeysGraphic final : public zktest::RecordingGraphic {
public:
    using RecordingGraphic::RecordingGraphic;

    // Only parameter kind 10 returns the settable heading; every other kind reads 0.
    int32_t GetCameraParam(int32_t kind) override { return kind == 10 ? cameraHeading : 0; }
    void SetCtrlStyleFlag(bool direct) override { log.Add("SetCtrlStyleFlag", direct); }
    int32_t CreateScreenEffect(const char* name, int32_t x, int32_t y) override
    {
        log.Add("CreateScreenEffect", name, x, y);
        // Post-increment gives each created effect a new handle; with makeEffects off it returns
        // -1, which the tests treat as "no effect".
        return makeEffects ? static_cast<int32_t>(nextHandle++) : -1;
    }
    int32_t DestroyObject(int32_t handle) override
    {
        log.Add("DestroyObject", handle);
        return 1;
    }
    void SetCameraParams(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override
    {
        log.Add("SetCameraParams", a, b, c, d, e);
    }
    void SetCameraAction(int32_t action) override { log.Add("SetCameraAction", action); }
    // A fixed 1024x768 screen, whose centre 512,384 is where the tests expect the hurt effect.
    void GetScreenSize(int32_t* width, int32_t* height) override
    {
        *width = 1024;
        *height = 768;
    }

    int32_t cameraHeading = 0;
    bool makeEffects = true;

private:
    // A private destructor means instances can only be ended through Release, which TearDown does.
    ~KeysGraphic() override = default;
};

class KeysAudio final : public SZenkarObject<IAudio> {
public:
    // Keeps a reference, so the log must outlive the device.
    explicit KeysAudio(CallLog& log) : log(log) {}
    void Init(float, int32_t, int32_t) override {}
    // Only the name, both volumes and the loop flag are logged; the last three arguments are
    // dropped.
    void PlaySound(const char* name, float volume, float volume2, int32_t loop, int32_t, int32_t, int32_t) override
    {
        log.Add("PlaySound", name, volume, volume2, loop);
    }
    void PlaySoundOnObject(const char*, float, int32_t, uint32_t, int32_t, int32_t) override {}
    void SetMusicVolume(float) override {}
    void SetSoundVolume(float) override {}
    float GetMusicVolume(bool) override { return 1.0f; }
    float GetSoundVolume(bool) override { return 1.0f; }
    void StopSound(const char* name) override { log.Add("StopSound", name); }

    CallLog& log;

private:
    ~KeysAudio() override = default;
};

class KeysMovies final : public IMapMovies {
public:
    bool IsMoviePlaying() override { return playing; }
    bool playing = false;
};

// "playercfg.ini" with the given text for the scope.
class ScopedPlayerCfg {
public:
    // Saves whatever reader was in the playercfg slot, then parses the text. A new reader is
    // installed only when parsing succeeds, so a failed parse leaves the previous reader in place.
    explicit ScopedPlayerCfg(const std::string& ini)
        : m_slot(&SGetClientCfgList().m_fixed[SCfgSlotOf(kPlayerCfgName)]), m_before(*m_slot),
          m_table(cfgtest::ParseIni(gPlayerCfgCreator, ini))
    {
        if (m_table) {
            m_reader = new maptest::FixedReader(m_table.get());
            *m_slot = m_reader;
        }
    }
    // Restores the saved reader before releasing its own, so the slot never points at a released
    // reader.
    ~ScopedPlayerCfg()
    {
        *m_slot = m_before;
        if (m_reader != nullptr)
            m_reader->Release();
    }
    // Copying is deleted because each copy would restore the slot and release the reader again.
    ScopedPlayerCfg(const ScopedPlayerCfg&) = delete;
    ScopedPlayerCfg& operator=(const ScopedPlayerCfg&) = delete;

private:
    ILogicCfgReader** m_slot;
    ILogicCfgReader* m_before;
    cfgtest::TablePtr m_table;
    maptest::FixedReader* m_reader = nullptr;
};

// The fixed clock value in ms; the tests compare timestamps such as forwardHoldStart and dodgeTime
// against it.
inline constexpr uint32_t kNow = 500000;
inline constexpr SPoint3 kStart{8000, 8000, 0};
// The warning starts strictly below this line: 29 turns it on, 30 does not.
inline constexpr int32_t kBloodLine = 30;

class KeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is fixed before the core exists, so every time the core reads is kNow.
        plat::SetTestClock(kNow, 1700000000);
        SSetClientCoreHooks({});
        static SClientModuleFactories none;
        ASSERT_EQ(1, SNewClientCore(&none));
        // Every field of a logger table is a function that appends "Table.Name;" to events, so any
        // event the control raises is recorded without being declared first.
        ASSERT_TRUE(SGetScriptEnv()->DoString(
            "events = ''\n"
            "probe = ''\n"
            "local function logger(t)\n"
            "  return setmetatable({}, { __index = function(_, name)\n"
            "    return function(...) events = events .. t .. '.' .. name .. ';' end\n"
            "  end })\n"
            "end\n"
            "OnPlayerEvent = logger('OnPlayerEvent')\n"
            "PlayerGuideEnv = logger('PlayerGuideEnv')\n"));
        // The module's user type as the Lua API package registers it.
        lua_State* L = SGetScriptEnv()->GetLuaState();
        // Registers the user type that Init publishes under; removing this registry entry makes
        // Init fail.
        tolua_open(L);
        tolua_usertype(L, "SClientPlayerCtrMgr");
        // The fake connection keeps every frame sent, which the struggle test counts.
        SSetServerConnection(&cnn);

        ASSERT_EQ(1, SCreatePlayerPoolOfPlayers(0));
        me = gPlayers.New<SPlayer>();
        ASSERT_NE(me, nullptr);
        me->Id = 77;

        // Both devices write into the same log as the world, so a test sees one ordered list of
        // calls.
        graphic = new KeysGraphic(log);
        audio = new KeysAudio(log);
        SSetLogicDevices(graphic, audio);
        SSetMapMovies(&movies);

        SResetGeometryCache();
        ASSERT_TRUE(tables.Loaded());
        map.MapId = 1;
        ASSERT_TRUE(map.Geometry.Init(1));
        // This reference is released in TearDown before the cache is freed.
        map.Geometry.AddRef();
        world.walker.map = &map;
        world.walker.isPlayer = 1;
        // The avatar is NPC slot 0, standing at kStart.
        world.npcPos[0] = kStart;
        // The texts the low-life warning looks up for its effect name and its looping sound.
        world.commonTexts = {{"CommonHardHurtEFName", "hurt.ef"}, {"CommonBloodSound", "heartbeat"}};
        ctrl.Init();
        // Clears the camera and style calls Init makes, so tests begin with an empty log.
        log.Clear();
    }
    void TearDown() override
    {
        map.Geometry.Release();
        map.MapId = 0;
        SFreeGeometryCache();
        SSetLogicDevices(nullptr, nullptr);
        SSetMapMovies(nullptr);
        graphic->Release();
        audio->Release();
        gPlayers.Free();
        SSetServerConnection(nullptr);
        SDeleteClientCore();
        plat::ClearTestClock();
    }

    // Replaces the whole flags attribute: bit 0x2 on gives reversed controls, and any other bits
    // are cleared.
    void SetReversed(bool on) { me->Attr[kAttrFlags] = on ? 0x2 : 0; }
    // The events raised since the last call, "Table.Name;" each.
    std::string Events()
    {
        // Copies events into probe and empties events, so each call returns only what was raised
        // since the last call.
        SGetScriptEnv()->DoString("probe = events; events = ''");
        lua_State* L = SGetScriptEnv()->GetLuaState();
        lua_getglobal(L, "probe");
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 1);
        return s;
    }
    // A Lua expression's value as text.
    std::string LuaText(const std::string& expr)
    {
        // tostring makes probe a string whenever the expression evaluates, e.g. "PlayerCtrl ~=
        // nil" gives "true".
        SGetScriptEnv()->DoString(("probe = tostring(" + expr + ")").c_str());
        lua_State* L = SGetScriptEnv()->GetLuaState();
        lua_getglobal(L, "probe");
        std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return s;
    }
    // The moves the avatar was told to make, as "x,y".
    std::vector<std::string> Moves()
    {
        std::vector<std::string> out;
        for (const std::string& c : log.Named("CmdMoveTo")) {
            // Keeps the text between '(' and the second comma. For example, CmdMoveTo(8000,8240,0)
            // yields "8000,8240".
            const size_t open = c.find('('), second = c.find(',', c.find(',') + 1);
            out.push_back(c.substr(open + 1, second - open - 1));
        }
        return out;
    }

    // Members are built in declaration order before SetUp and destroyed in reverse after TearDown.
    // That is why lib comes before geoInstalled, world before worldInstalled, and why the
    // playerCfg override covers the whole test.
    ctrltest::ScopedMathTables math;
    CallLog log;
    coretest::FakeConnection cnn;
    zktest::FakeGeometryLibrary lib{log};
    zktest::ScopedGeometryLibrary geoInstalled{&lib};
    maplinks::ScopedMapTables tables{ctrltest::SceneMaps({5})};
    // With kBloodLine 30, the text becomes "[PlayerCommonVar]\r\nplayer_blood_line=30\r\n".
    ScopedPlayerCfg playerCfg{"[PlayerCommonVar]\r\nplayer_blood_line=" + std::to_string(kBloodLine) + "\r\n"};
    KeysWorld world{log};
    ctrltest::ScopedCtrlWorld worldInstalled{&world};
    // Owned here; world.walker.map points at it, so it must outlive the world's use of it.
    SMap map;
    SPlayer* me = nullptr;
    KeysGraphic* graphic = nullptr;
    KeysAudio* audio = nullptr;
    KeysMovies movies;
    // Declared last, so the control is destroyed before the fakes it calls into.
    SClientPlayerCtrMgr ctrl;
};

} // namespace ctrlkeys
