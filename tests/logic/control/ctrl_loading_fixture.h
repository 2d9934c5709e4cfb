/*
 * Builds a started client interface around one SClientPlayerCtrMgr, so the loading, camera and
 * audio tests can drive it against fakes whose calls land in one shared CallLog. The member
 * initialisers run before SetUp and install the world, the sound table and the map template. SetUp
 * then sets the clock and hooks, initialises the interface with LoadGraphic and its audio, and
 * registers the module's Lua user type. Only after that does it create and init the controller,
 * and it clears the log and the script events last. TearDown undoes SetUp in reverse, dropping the
 * controller before the interface and the graphics.
 */
#pragma once
// The player control inside a started client interface for the loading,
// camera and audio tests: the recording graphics library and audio device,
// a pump the test scripts, the test clock (every 1 ms pause of a wait moves
// it on), a recording world with an avatar, the movie flag, a map whose
// entry effect is "enter_ef", sound ids 1..9 named "snd<id>" and the
// resource-kind strings 1201..1207 named "kind<id>". The scripts record
// every OnPlayerEvent / OnRepresentEvent call as "Table.Name arg ..."
// (playertest::kEventLogger).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "tolua++.h"

#include "config/cfg_list.h"
#include "config/style_tables.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "map/map.h"
#include "map/map_world.h"
#include "sys/clock.h"
#include "tests/logic/control/ctrl_world_fake.h"
#include "tests/core/core_test_util.h"
#include "tests/logic/map/map_test_util.h"
#include "tests/logic/player/player_test_util.h"
#include "tests/support/fakes/recording_graphic.h"

namespace loadtest {

using zktest::CallLog;

// The tick SetUp gives the test clock; tests measure how far a wait moved the clock as Now() -
// kStart.
inline constexpr uint32_t kStart = 50000;
// GetAvatarModels reports this as the body model; the camera tests expect it whenever the display
// state is 0 or 1.
inline constexpr int64_t kBodyModel = 31;
// Reported as the second model; the scene-change test expects it in SetCameraTarget when the
// display state is 2.
inline constexpr int64_t kSecondModel = 32;

// Screen effects logged and numbered from 100.
class LoadGraphic final : public zktest::RecordingGraphic {
public:
    using RecordingGraphic::RecordingGraphic;
    // Logs the call and hands out handles by post-increment, so the first effect is 100 and the
    // next 101; the tests then expect loadEffect 100 and DestroyObject(100).
    int32_t CreateScreenEffect(const char* name, int32_t x, int32_t y) override
    {
        log.Add("IGraphic::CreateScreenEffect", name, x, y);
        return nextEffect++;
    }
    // Logs the handle and reports success with 1 whatever the handle is.
    int32_t DestroyObject(int32_t handle) override
    {
        log.Add("IGraphic::DestroyObject", handle);
        return 1;
    }
    int32_t nextEffect = 100;

private:
    // With a private destructor the object cannot live on the stack or be deleted directly;
    // TearDown ends it through Release.
    ~LoadGraphic() override = default;
};

// Logs scene, camera and heading calls by name and arguments into the fixture's CallLog, and
// answers each query from a public field a test sets beforehand.
class LoadWorld final : public ctrltest::FakeCtrlWorld {
public:
    using FakeCtrlWorld::FakeCtrlWorld;
    bool MovieKeepsSounds() override { return keepsSounds; }
    bool MovieKeepsLocalEffects() override { return keepsEffects; }
    void HoldScene(const std::string& s) override { log.Add("HoldScene", s); }
    void SwitchScene(const std::string& s) override { log.Add("SwitchScene", s); }
    // Always reports success after logging, so a scene change never stops at the load.
    bool LoadScene(const std::string& s) override
    {
        log.Add("LoadScene", s);
        return true;
    }
    void SetSceneAltMusic(const std::string& m) override { log.Add("SetSceneAltMusic", m); }
    // Fails when avatar is negative, which the entry-effect test uses to take away the avatar's
    // map; otherwise it gives the two fixed models and the current displayState.
    bool GetAvatarModels(int64_t* body, int64_t* second, int32_t* state) override
    {
        if (avatar < 0)
            return false;
        *body = kBodyModel;
        *second = kSecondModel;
        *state = displayState;
        return true;
    }
    void SetCameraTarget(int64_t model, int32_t mode, int32_t ms, int32_t force) override
    {
        log.Add("SetCameraTarget", model, mode, ms, force);
    }
    void SetAvatarHeading(int32_t h) override { log.Add("SetAvatarHeading", h); }
    void MarkHeadingUnsent(uint32_t now) override { log.Add("MarkHeadingUnsent", now); }
    void SetSkillDirection() override { log.Add("SetSkillDirection"); }
    void SetDirectionNotify() override { log.Add("SetDirectionNotify"); }
    void ApplyTargetDirection() override { log.Add("ApplyTargetDirection"); }
    // A negative dlgStyle, the default, means there is no last dialogue style to report.
    bool GetLastDlgerMovieStyle(int32_t* style) override
    {
        if (dlgStyle < 0)
            return false;
        *style = dlgStyle;
        return true;
    }
    void FireReqMarriage() override { log.Add("FireReqMarriage"); }
    // Only the key CommonBlurEFName has a text, so the blur effect is created as 'blur_ef'; any
    // other key gets an empty string.
    std::string NpcResCommonText(const char* key) override
    {
        return std::string(key) == "CommonBlurEFName" ? blurName : std::string();
    }
    std::string CurrentSceneName() override { return currentScene; }
    // Answers only when the asked skill is runningSkill, the column is the turn-angle limit and
    // turnLimit is non-zero; with turnLimit 30 and that skill it writes 30 and returns true.
    bool SkillTemplateInt(uint32_t skill, const char* column, int32_t* value) override
    {
        if (skill != runningSkill || turnLimit == 0 || std::string(column) != "skill_attr_chgdir_angle_limit")
            return false;
        *value = turnLimit;
        return true;
    }

    bool keepsSounds = false;
    bool keepsEffects = false;
    // Passed out by GetAvatarModels; the camera tests show 2 choosing the second model.
    int32_t displayState = 0;
    int32_t dlgStyle = -1;
    std::string blurName = "blur_ef";
    // What HoldScene receives when BeginGLoad starts a load.
    std::string currentScene = "old_scene";
    int32_t turnLimit = 0;  // 0: the column is missing
};

// SetUp installs this through SSetMapMovies and TearDown removes it; tests flip playing to put the
// control inside or outside a movie.
class FakeMovies final : public IMapMovies {
public:
    bool IsMoviePlaying() override { return playing; }
    bool playing = false;
};

// A table installed in its slot of the client's reader block for the
// fixture's life.
class ScopedSlotTable {
public:
    // Saves the reader already in the slot, then installs a FixedReader over the table. m_table
    // keeps the table alive, because the reader is given only its raw pointer.
    ScopedSlotTable(int32_t slot, cfgtest::TablePtr table) : m_slot(slot), m_table(std::move(table))
    {
        m_reader = new maptest::FixedReader(m_table.get());
        m_before = SGetClientCfgList().m_fixed[m_slot];
        SGetClientCfgList().m_fixed[m_slot] = m_reader;
    }
    // The old reader goes back into the slot before ours is released, so the slot never points at
    // a released reader.
    ~ScopedSlotTable()
    {
        SGetClientCfgList().m_fixed[m_slot] = m_before;
        m_reader->Release();
    }
    // A copy would restore the slot and release the same reader a second time.
    ScopedSlotTable(const ScopedSlotTable&) = delete;
    ScopedSlotTable& operator=(const ScopedSlotTable&) = delete;

private:
    int32_t m_slot;
    cfgtest::TablePtr m_table;
    maptest::FixedReader* m_reader = nullptr;
    ILogicCfgReader* m_before = nullptr;
};


// SetUp installs this as the string-resource hook. Every call rewrites one static string, so 1203
// gives "kind1203", and the returned pointer is only good until the next call.
inline const char* KindText(int32_t id)
{
    static std::string text;
    text = "kind" + std::to_string(id);
    return text.c_str();
}

// Nine rows in id order, with "snd1" to "snd9" in column 0; the intro-sound test expects 'snd9'.
inline std::vector<cfgtest::Row> SoundRows()
{
    std::vector<cfgtest::Row> rows;
    for (int id = 1; id <= 9; ++id)
        rows.push_back({{0, "snd" + std::to_string(id)}});
    return rows;
}

// One map template row whose only extra text is the entry effect; StopLoad turns it into
// PlayUIEffect enter_ef.
inline maptest::MapRow EntryEffectMap()
{
    maptest::MapRow row;
    row.extra[124] = "enter_ef";  // map_enter_uief
    return row;
}

class CtrlLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is set before anything can read it, so loadStartTime and the wait measurements
        // start at kStart.
        plat::SetTestClock(kStart, 1700000000);
        coretest::Journal().Clear();
        coretest::Journal().loginState = kLoginStateInGame;
        SClientCoreHooks coreHooks;
        coreHooks.stringResText = KindText;
        SSetClientCoreHooks(coreHooks);
        SClientInterfaceHooks hooks;
        hooks.moduleFactories = &coretest::RecFactories();
        SSetClientInterfaceHooks(hooks);

        graphic = new LoadGraphic(log);
        // A failed ASSERT returns from SetUp, and TearDown still runs with audio still null.
        ASSERT_EQ(1, iface->Init(graphic));
        audio = graphic->CreateAudio();
        // Pump receives this fixture as its context, so each wait round calls back into the test.
        ASSERT_EQ(1, iface->InitLogic(audio, 0, &Pump, this, nullptr));
        SSetMapMovies(&movies);
        // The module's user type as the Lua API package would register it,
        // so Init can publish the module.
        lua_State* L = SGetScriptEnv()->GetLuaState();
        // tolua needs its own tables opened before a user type can be registered.
        tolua_open(L);
        tolua_usertype(L, "SClientPlayerCtrMgr");

        map.MapId = 1;
        world.walker.map = &map;
        world.npcPos[0] = SPoint3{100, 200, 300};
        ctrl = std::make_unique<SClientPlayerCtrMgr>();
        // Init registers the graphics load callbacks and publishes the module, which is why the
        // user type must exist first.
        ASSERT_TRUE(ctrl->Init());
        // Init's own calls and script events are wiped, so each test sees only what it caused.
        log.Clear();
        Events();
    }
    void TearDown() override
    {
        // The controller goes first, so its load callbacks are gone before the graphics library is
        // released.
        ctrl.reset();
        map.MapId = 0;
        SSetMapMovies(nullptr);
        iface->Release();
        if (audio != nullptr)
            audio->Release();
        graphic->Release();
        SSetClientInterfaceHooks({});
        SSetClientCoreHooks({});
        // A test may have installed a time-out source; this puts the default back.
        SSetLoadTimeoutSource(nullptr);
        plat::ClearTestClock();
    }

    // Counts every round, then runs onPump if a test set one; without it the answer is 1, so a
    // wait keeps going to its own end.
    static int32_t Pump(void* context)
    {
        auto* self = static_cast<CtrlLoadingTest*>(context);
        ++self->pumps;
        return self->onPump ? self->onPump() : 1;
    }

    // The events the scripts got since the last call, joined by ";".
    std::string Events()
    {
        lua_State* L = SGetScriptEnv()->GetLuaState();
        lua_getglobal(L, "table");
        lua_getfield(L, -1, "concat");
        lua_getglobal(L, "events");
        lua_pushstring(L, ";");
        lua_call(L, 2, 1);
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 2);
        SGetScriptEnv()->DoString("events = {}");
        return s;
    }
    uint32_t Now() const { return plat::TickCount(); }

    // Declared before world, which receives it at construction; members are built in declaration
    // order.
    CallLog log;
    coretest::ScriptFolder folder{playertest::kEventLogger};
    LoadWorld world{log};
    // Installs world as the control's world for the fixture's life; it must come after world.
    ctrltest::ScopedCtrlWorld installed{&world};
    FakeMovies movies;
    ScopedSlotTable sounds{SCfgSlotOf(kAudioCfgName), cfgtest::ParseRows(gAudioCfgCreator, SoundRows())};
    maptest::ScopedMapTemplate maps{{EntryEffectMap()}};
    SMap map;
    // Allocated when the fixture is built and ended by Release in TearDown, never by delete.
    SClientInterface* iface = new SClientInterface();
    LoadGraphic* graphic = nullptr;
    IAudio* audio = nullptr;
    std::unique_ptr<SClientPlayerCtrMgr> ctrl;
    int pumps = 0;
    // What each pump run does (after counting); its answer, 0: the
    // application is closing.
    std::function<int32_t()> onPump;
};

} // namespace loadtest
