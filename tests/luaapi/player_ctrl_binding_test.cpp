// The player control and the quest guide as the scripts see them through
// the client_all package: the globals PlayerCtrl and CRobot, called with a
// colon like the scripts do; what reaches the graphics library, the audio
// device and the events.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "control/player_ctrl_mgr.h"
#include "control/robot_mgr.h"
#include "core/client_core.h"
#include "luaapi/client_all.h"
#include "script/script_env.h"
#include "tests/logic/control/ctrl_loading_fixture.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/support/test_support.h"

namespace {

class PlayerCtrlBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        SClientCoreHooks hooks;
        hooks.openLuaApi = client_all_open;
        SSetClientCoreHooks(hooks);
        static SClientModuleFactories none;
        ASSERT_EQ(1, SNewClientCore(&none));
        ASSERT_TRUE(SGetScriptEnv()->DoString("probe = ''"));
    }
    void TearDown() override
    {
        SDeleteClientCore();
        SSetClientCoreHooks({});
    }
    std::string LuaText(const std::string& expr)
    {
        if (!SGetScriptEnv()->DoString(("probe = tostring(" + expr + ")").c_str()))
            return "error";
        lua_State* L = SGetScriptEnv()->GetLuaState();
        lua_getglobal(L, "probe");
        std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return s;
    }

    SClientPlayerCtrMgr ctrl;
};

TEST_F(PlayerCtrlBinding, TheGlobalAndItsMethods)
{
    EXPECT_EQ(LuaText("PlayerCtrl"), "nil");
    ASSERT_TRUE(ctrl.Init());
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"PlayerCtrl:BitAnd(6, 3)", "2"},
        {"PlayerCtrl:BitOr(4, 1)", "5"},
        {"PlayerCtrl:GetCtrlStyle()", "0"},
        {"(PlayerCtrl:SelectRSkillID(4000000000))", "nil"},
        {"(PlayerCtrl:ChgEnimeyPlayerBloodStyle(3))", "nil"},
        {"PlayerCtrl:IsAutoPathing()", "0"},
        {"PlayerCtrl:GetWeaponSkillId()", "0"},
        {"(PlayerCtrl:TurnBack())", "nil"},
        // A fraction is cut before the bits are combined.
        {"PlayerCtrl:BitAnd(3.9, 1.2)", "1"},
        {"PlayerCtrl:BitAnd(-1, 5)", "5"},
        // Whatever the click did.
        {"PlayerCtrl:RClickScreen(10, 20, 1)", "0"},
        // No graphics library: nothing to zoom or preload.
        {"(PlayerCtrl:CameraForword(5))", "nil"},
        {"(PlayerCtrl:PreloadResByPartRes('a', 'b', 'c'))", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LuaText(c.expr), c.value) << c.expr;
    EXPECT_EQ(ctrl.skillSlots[5], 4000000000u);
    EXPECT_EQ(ctrl.enemyBloodStyle, 3);
}

// ------------------------------------------------------------ with the platform's fakes

using Calls = std::vector<std::string>;

// The module inside a started client interface with the recording graphics
// library and audio device, the movie flag and the test clock; client_all
// opened on its state.
class PlayerCtrlScripts : public loadtest::CtrlLoadingTest {
protected:
    void SetUp() override
    {
        CtrlLoadingTest::SetUp();
        ASSERT_EQ(client_all_open(L()), 1);
        log.Clear();
    }
    lua_State* L() { return SGetScriptEnv()->GetLuaState(); }
    std::string Eval(const std::string& code) { return zkluaapi_test::EvalOn(L(), code); }
};

TEST_F(PlayerCtrlScripts, CameraZoomAndTurnGoToTheGraphicsLibraryOutsideMovies)
{
    struct Case {
        const char* code;
        bool movie;
        Calls calls;
    };
    const Case cases[] = {
        {"PlayerCtrl:CameraForword(5)", false, {"IGraphic::ZoomCamera(-5)"}},
        {"PlayerCtrl:CameraBackworld(5)", false, {"IGraphic::ZoomCamera(5)"}},
        // The forward zoom of the lowest amount cannot be negated in 32 bits.
        {"PlayerCtrl:CameraForword(-2^31)", false, {"IGraphic::ZoomCamera(2147483647)"}},
        {"PlayerCtrl:CameraForword(5)", true, {}},
        {"PlayerCtrl:CameraBackworld(5)", true, {}},
        {"PlayerCtrl:TurnBack()", false, {"IGraphic::TurnCameraAround(180,1000)"}},
        {"PlayerCtrl:TurnBack()", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        movies.playing = c.movie;
        log.Clear();
        EXPECT_EQ(Eval(c.code), "");
        EXPECT_EQ(log.Calls(), c.calls);
    }
    // Without the avatar the camera does not turn round.
    movies.playing = false;
    world.avatar = -1;
    log.Clear();
    EXPECT_EQ(Eval("PlayerCtrl:TurnBack()"), "");
    EXPECT_EQ(log.Calls(), Calls{});
}

TEST_F(PlayerCtrlScripts, PreloadsPassTheirValuesInTheirOrder)
{
    EXPECT_EQ(Eval("PlayerCtrl:PreloadResByCamera(1, 2, 3, 4, 5, 6)"), "");
    EXPECT_EQ(Eval("PlayerCtrl:PreloadResByPartRes('first', 'second', 'third')"), "");
    // The third value is checked and dropped.
    EXPECT_EQ(Eval("PlayerCtrl:PreloadResByType('tree', 11, 12.5)"), "");
    EXPECT_EQ(log.Calls(), (Calls{"IGraphic::PreloadByCamera(1,2,3,5,4,6)",
                                  "IGraphic::PreloadByPartRes('first','second','third')",
                                  "IGraphic::PreloadByType('tree',11)"}));
}

TEST_F(PlayerCtrlScripts, DelayedMusicReplacesThePendingOneAndPlaysWhenDue)
{
    // A name only: loop 1, on the next control tick.
    EXPECT_EQ(Eval("PlayerCtrl:DlySwitchMapAudio('day')"), "");
    EXPECT_EQ(ctrl->delayedAudioValue, 1);
    EXPECT_EQ(ctrl->delayedAudioTime, Now());
    // A second call before the first is due takes its place.
    EXPECT_EQ(Eval("PlayerCtrl:DlySwitchMapAudio('night', 1, 300)"), "");
    plat::AdvanceTestClock(299);
    ctrl->DelayedStep();
    EXPECT_EQ(log.Count("IAudio::PlaySound"), 0u);
    plat::AdvanceTestClock(1);
    ctrl->DelayedStep();
    ctrl->DelayedStep();
    EXPECT_EQ(log.Named("IAudio::PlaySound"), Calls{"IAudio::PlaySound('night',0.1,1,1,0,-1,0)"});

    // A name longer than the field plays cut to its 255 bytes.
    log.Clear();
    EXPECT_EQ(Eval("PlayerCtrl:DlySwitchMapAudio(string.rep('m', 300))"), "");
    ctrl->DelayedStep();
    EXPECT_EQ(log.Named("IAudio::PlaySound"),
              Calls{"IAudio::PlaySound('" + std::string(255, 'm') + "',0.1,1,1,0,-1,0)"});
}

TEST_F(PlayerCtrlScripts, PlayAudioTakesItsDefaults)
{
    const std::string body = std::to_string(loadtest::kBodyModel);
    EXPECT_EQ(Eval("PlayerCtrl:PlayAudio(3, 2)"), "");
    EXPECT_EQ(Eval("PlayerCtrl:PlayAudio(3, 2, 0, 1, 77)"), "");
    movies.playing = true;
    EXPECT_EQ(Eval("PlayerCtrl:PlayAudio(3, 2)"), "");
    EXPECT_EQ(Eval("PlayerCtrl:PlayAudio(3, 2, 1)"), "");
    // In a movie only the call that asks for it plays; the music flag
    // reaches the device, the extra value has no place there.
    EXPECT_EQ(log.Calls(), (Calls{"IAudio::PlaySoundOnObject('snd3',1,0," + body + ",1,2)",
                                  "IAudio::PlaySoundOnObject('snd3',1,1," + body + ",1,2)",
                                  "IAudio::PlaySoundOnObject('snd3',1,0," + body + ",1,2)"}));
}

TEST_F(PlayerCtrlScripts, OnlyAShownLoadingIndicatorIsHidden)
{
    struct Case {
        uint32_t shownAt;  // 0: hidden
        const char* visible;
        bool hides;
    };
    const Case cases[] = {
        {0, "0", false}, {0, "1", false}, {0, "2", false},
        {4000, "1", false}, {4000, "0", true}, {4000, "2", true}, {4000, "-1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shown at " << c.shownAt << ", visible " << c.visible);
        ctrl->edgeVisibleTime = c.shownAt;
        Events();
        EXPECT_EQ(Eval(std::string("PlayerCtrl:OnUIEdgeVisible(") + c.visible + ")"), "");
        EXPECT_EQ(ctrl->edgeVisibleTime, c.hides ? 0u : c.shownAt);
        EXPECT_EQ(Events() != "", c.hides);
    }
}

TEST_F(PlayerCtrlScripts, DisplayTimeIsTheLocalTime)
{
    // A date with summer time in one zone and a leap day.
    const int64_t t = 1709251199;  // 2024-02-29 23:59:59 UTC
    const int64_t summer = 1719792000;  // 2024-07-01 00:00:00 UTC
    for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0"}) {
        for (int64_t when : {t, summer}) {
            SCOPED_TRACE(testing::Message() << zone << " " << when);
            zktest::ScopedTimeZone tz(zone);
            plat::SetTestClock(loadtest::kStart, when);
            const std::string code = "import time; print(time.strftime('%Y-%m-%d %H:%M:%S', time.localtime(" +
                                     std::to_string(when) + ")))";
            const zktest::CommandResult python = zktest::RunCommand({zktest::PythonPath(), "-c", code});
            ASSERT_EQ(python.exitCode, 0);
            EXPECT_EQ(Eval("return PlayerCtrl:GetCurDesplayTime()") + "\n", python.out);
        }
    }
}

TEST_F(PlayerCtrlScripts, TheGuidesSecondEnableHandsAFailedCallToTheFirst)
{
    SClientRobotMgr robot;
    tolua_pushusertype(L(), &robot, "SClientRobotMgr");
    lua_setglobal(L(), "CRobot");
    EXPECT_EQ(Eval("return CRobot:IsEnabled()"), "0");
    EXPECT_EQ(Eval("return CRobot:Enable('x')"),
              "ERROR: error in function 'Enable'.\n     argument #2 is 'string'; 'number' expected.\n");
    EXPECT_EQ(Eval("return CRobot:IsEnabled()"), "0");
}

} // namespace
