// The cut-scene movies as the scripts reach them through client_all: the
// defaults the role methods pass on to the graphics and audio fakes, the
// scene manager's fields as its bindings leave them, the recorder standing
// in as MovieMgr while a load script runs (errors included), and the role
// globals cleared after a role's script, errors included.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "luaapi/client_all.h"
#include "movie/movie_audio_role.h"
#include "movie/movie_camera_role.h"
#include "movie/movie_preload_mgr.h"
#include "movie/movie_script_role.h"
#include "movie/preload_mgr.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/movie/movie_roles_more_fixture.h"
#include "tests/support/test_support.h"

namespace {

using Lines = std::vector<std::string>;

SMovieKeyFrame Scripted(const std::string& script)
{
    SMovieKeyFrame k;
    k.Script = script;
    return k;
}

class MovieBind : public moviemore::MovieMoreTest {
protected:
    void SetUp() override
    {
        MovieMoreTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(client_all_open(L()), 1);
        ASSERT_TRUE(mgr->PublishToLua());
        log.Clear();
    }
    void Publish(void* object, const char* type, const char* name)
    {
        tolua_pushusertype(L(), object, type);
        lua_setglobal(L(), name);
    }
    std::string Eval(const std::string& code) { return zkluaapi_test::EvalOn(L(), code); }
};

// What a role's method passes on when the script leaves arguments out.
TEST_F(MovieBind, RoleMethodsPassTheirDefaults)
{
    SMovieScriptRole script("GlobalScript");
    SMovieAudioRole audioRole("wind", "snd_wind");
    Publish(&script, "SMovieScriptRole", "s");
    Publish(&audioRole, "SMovieAudioRole", "a");
    const struct {
        const char* code;
        const char* call;  // the graphics or audio call it makes
        Lines want;
    } cases[] = {
        {"s:ShakeScreen()", "IGraphic::ShakeScreen",
         {"IGraphic::ShakeScreen(600,1000,1000,1000,1000,1800,1800,1800,10,10,10,1,0)"}},
        {"s:ShakeScreen(1, 2)", "IGraphic::ShakeScreen",
         {"IGraphic::ShakeScreen(1,2,1000,1000,1000,1800,1800,1800,10,10,10,1,0)"}},
        {"s:ShakeScreen(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, 4294967295)", "IGraphic::ShakeScreen",
         {"IGraphic::ShakeScreen(1,2,3,4,5,6,7,8,9,10,11,-1,-1)"}},
        {"s:EnableFog(4294967295)", "IGraphic::EnableFog", {"IGraphic::EnableFog(-1)"}},
    };
    for (const auto& c : cases) {
        log.Clear();
        ASSERT_EQ(Eval(c.code), "") << c.code;
        EXPECT_EQ(Named(c.call), c.want) << c.code;
    }
    log.Clear();
    ASSERT_EQ(Eval("s:Blur(0) s:Blur(2)"), "");
    EXPECT_EQ(log.Calls(), (Lines{"IGraphic::BlurOff()", "IGraphic::BlurOn()"}));
    // Play with only the volume: not looped (the fourth value), not kept.
    SMovieAudioRole::SetNextSoundId(5);
    log.Clear();
    ASSERT_EQ(Eval("a:Play(800)"), "");
    EXPECT_EQ(Named("IAudio::PlaySound"), Lines{"IAudio::PlaySound('snd_wind',0.8,1,0,1,5,0)"});
    EXPECT_EQ(audioRole.KeepPlaying, 0);
    log.Clear();
    ASSERT_EQ(Eval("a:Play(250, 1, 1)"), "");
    EXPECT_EQ(Named("IAudio::PlaySound"), Lines{"IAudio::PlaySound('snd_wind',0.25,1,1,1,6,0)"});
    EXPECT_EQ(audioRole.KeepPlaying, 1);
}

// The scene manager's bindings on its fields, before any scene exists.
TEST_F(MovieBind, SceneManagerFieldsAsTheBindingsLeaveThem)
{
    mgr->TotalFrames = 40;
    mgr->CurFrame = 10;
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"MovieMgr:ChgTotalFrames(0) return MovieMgr:IsPlaying()", "0"},
        {"MovieMgr:Resume() return MovieMgr:IsPlaying()", "0"},
        {"MovieMgr:ContiPlay(4294967295) MovieMgr:OnUserInput()", ""},
        {"MovieMgr:SetRelativePos(1, -2, 3) MovieMgr:SetRelativeRoltation(4, 5, 6)", ""},
        {"return MovieMgr:CreateCameraRole('EditCamera'), MovieMgr:CreateScriptRole('a'), "
         "MovieMgr:CreateScriptRole('a')",
         "1|1|0"},
        {"return MovieMgr:ChgRoleKeyFrame('nobody', 1, 0, 0, 0, 0, 0, 0, 0, '', 0, '', ''), "
         "MovieMgr:RmvRoleKeyFrame('nobody', 1), MovieMgr:FindNpcRole('a')",
         "0|0|nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
    EXPECT_EQ(mgr->TotalFrames, 40) << "ChgTotalFrames(0) changes nothing";
    EXPECT_EQ(mgr->PlayState, 0) << "Resume before a scene changes nothing";
    EXPECT_EQ(mgr->QueuedMovieId, -1);
    EXPECT_EQ(mgr->RelativePos[1], -2);
    EXPECT_EQ(mgr->RelativeRot[2], 6);
    EXPECT_EQ(mgr->FindRole("EditCamera"), nullptr);
    // A total above the current frame only sets the total.
    ASSERT_EQ(Eval("MovieMgr:ChgTotalFrames(50) MovieMgr:Goto(7, 1)"), "");
    EXPECT_EQ(mgr->TotalFrames, 50);
    EXPECT_EQ(mgr->CurFrame, 10);
    EXPECT_EQ(mgr->GotoFrame, 7);
    EXPECT_EQ(mgr->GotoExact, 1);
    mgr->WaitInput = 1;
    ASSERT_EQ(Eval("MovieMgr:OnUserInput()"), "");
    EXPECT_EQ(mgr->WaitInput, 0);
}

// While a load script runs for loading ahead, MovieMgr is the recorder with
// its own answers; afterwards it is the scene manager again, also when the
// script failed.
TEST_F(MovieBind, MovieMgrIsTheRecorderOnlyInsideALoadScript)
{
    ASSERT_TRUE(Lua(R"(
MovieEnv = {}
function MovieEnv:Load10()
  seen = tolua.type(MovieMgr)
  answers = table.concat({MovieMgr:CreateScriptRole('GlobalScript'), MovieMgr:CreateRefNpcRole('me', 0.5),
      MovieMgr:ChgRoleKeyFrame('x', 1.5, 0, 0, 0, 0, 0, 0, 0, '', 0, '', ''), MovieMgr:RmvRoleKeyFrame('x', 0 / 0),
      tostring(MovieMgr:FindNpcRole('x'))}, ' ')
  MovieMgr:CreateEffectRole('fire', 'fx_fire')
end
function MovieEnv:Load11()
  MovieMgr:CreateAudioRole('bell', 'snd_bell')
  MovieMgr:ChgTotalFrames('many')
end
)"));
    for (const char* row : {"1\t1\t10", "1\t1\t11"}) {
        SCOPED_TRACE(row);
        zktest::WriteFile("settings/map/preloadres.txt",
                          std::string("preload_map_id\tpreload_type_0\tpreload_id_0\r\nmap\ttype\tid\r\n") + row +
                              "\r\n");
        SPreloadMgr preload;
        ASSERT_TRUE(preload.Init());
        EXPECT_EQ(preload.PreloadMapRes(1), 1);
        EXPECT_EQ(Eval("return tolua.type(MovieMgr), MovieMgr:IsPlaying()"), "SMovieSceneMgr|0");
    }
    EXPECT_EQ(Eval("return seen, answers"), "SMoviePreloadMgr|1 1 1 1 nil");
    bool bell = false;
    for (const SPreloadRecord& r : SGetMoviePreloadMgr().Records)
        bell = bell || std::string(r.ResName) == "snd_bell";
    EXPECT_TRUE(bell) << "the failing script's records stay";
}

// A role's script sees the role as CurMovieRole (a camera as CurCamera) and
// never afterwards, however the script ended.
TEST_F(MovieBind, RoleGlobalsAreClearedAfterTheirScript)
{
    const struct {
        const char* what;
        const char* script;
    } cases[] = {
        {"ran", "CurMovieRole:ExcScript(0, 'CurMovieRole:EnableFog(1)') seen = tolua.type(CurMovieRole)"},
        {"failed", "seen = tolua.type(CurMovieRole) error('half way')"},
        {"failed inside a binding", "seen = tolua.type(CurMovieRole) CurMovieRole:ExcScript('x', 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Lua("seen = nil"));
        SMovieScriptRole role("GlobalScript");
        role.AddKeyFrame(5, Scripted(c.script));
        EXPECT_EQ(Eval("return seen, CurMovieRole"), "SMovieScriptRole|nil");
    }
    // The camera's focus calls with their defaults, on a role that is not
    // the current camera: nothing to focus, nothing left behind.
    SMovieCameraRole camera("cam");
    Publish(&camera, "SMovieCameraRole", "c");
    EXPECT_EQ(Eval("c:StopFocus() c:LockFocusNode('nobody') c:LockFocusPos(1, 2, 3) return CurCamera"), "nil");
}

}  // namespace
