/*
 * Implements the roles whose key-frame scripts record commands on channels, plus the global script
 * role that drives fog, effects, fades and scene switches. Adding a key frame first drops the
 * commands recorded at that frame. It then runs the frame's script with RecordFrame set, so
 * ExcScript calls from that script land on that frame. Applying a frame replays the commands
 * recorded at it in a fixed channel order, and RunScript replays the latest fog and scene-effect
 * commands before a frame. Every run goes through RunAsCurrent, and because a command can destroy
 * the role, each caller takes an SMovieRoleLife watch first and stops touching members once the
 * watch reports the role gone.
 */
#include "movie/movie_script_role.h"

#include "config/cfg_list.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "login/login_mgr.h"
#include "map/map.h"
#include "map/map_set.h"
#include "movie/movie_scene_mgr.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "sys/clock.h"
#include "world/scene/scene_env.h"

namespace {

// "player_hit_clear_time" of the player settings' first section.
constexpr int32_t kPlayerCfgHitClearTime = 106;

} // namespace

SMovieChannelRole::SMovieChannelRole(const std::string& name, int32_t type, int32_t channels, const char* typeName)
    : SMovieRole(name, type), Channels(channels), m_typeName(typeName)
{
}

SMovieChannelRole::~SMovieChannelRole() = default;

int32_t SMovieChannelRole::AddKeyFrame(uint32_t frame, const SMovieKeyFrame& key)
{
    // The base class stores the key frame first; erasing the channels afterwards means a key frame
    // re-added at the same frame starts from no commands, not from the old script's.
    SMovieRole::AddKeyFrame(frame, key);
    Channels.EraseFrame(frame);
    if (!key.Script.empty()) {
        // The watch is taken before the script runs, because the script may end the scene and
        // destroy this role.
        const SMovieRoleLife::Watch life(m_life);
        // ExcScript reads RecordFrame, so commands the script records are filed under this key
        // frame.
        RecordFrame = static_cast<int32_t>(frame);
        RunAsCurrent(key.Script);
        // If the role was destroyed by its script, its members must not be written, so RecordFrame
        // is only reset while the role still lives.
        if (life.Alive())
            RecordFrame = -1;
    }
    // Returns 1 whatever the base class reported.
    return 1;
}

int32_t SMovieChannelRole::RemoveKeyFrame(uint32_t frame)
{
    const int32_t removed = SMovieRole::RemoveKeyFrame(frame);
    // Commands at the frame are dropped even when the base removed nothing; the base's result is
    // passed on.
    Channels.EraseFrame(frame);
    return removed;
}

void SMovieChannelRole::ExcScript(int32_t channel, const char* text)
{
    // A null text is recorded as an empty string.
    Channels.Record(RecordFrame, channel, text != nullptr ? text : "");
}

void SMovieChannelRole::RunAsCurrent(const std::string& text)
{
    // The script sees this role as the global CurMovieRole with the user type given at
    // construction.
    SMovieRunRoleScript("CurMovieRole", this, m_typeName, text);
}

bool SMovieChannelRole::RunCommandsAt(uint32_t frame, std::initializer_list<int32_t> channels)
{
    // Copies: a command may add or remove this role's key frames, which
    // rewrites the channels under the loop, or end the scene with the role.
    const SMovieRoleLife::Watch life(m_life);
    for (int32_t channel : channels) {
        if (const std::string* command = Channels.At(channel, frame)) {
            const std::string text = *command;
            RunAsCurrent(text);
            // Once a command ended the role, the remaining channels are skipped and false tells
            // the caller to touch nothing more.
            if (!life.Alive())
                return false;
        }
    }
    return true;
}

int32_t SMovieChannelRole::RunLatestBefore(int32_t channel, uint32_t frame)
{
    const std::string* command = Channels.LatestBefore(channel, frame);
    if (command == nullptr)
        return 0;
    const SMovieRoleLife::Watch life(m_life);
    // The text is copied because running it may rewrite the channel that holds it.
    const std::string text = *command;
    RunAsCurrent(text);
    // -1 lets callers stop before touching a destroyed role.
    return life.Alive() ? 1 : -1;
}

SMovieScriptRole::SMovieScriptRole(const std::string& name)
    : SMovieChannelRole(name, kMovieRoleScript, MovieDefs::common_script_typenum, "SMovieScriptRole")
{
}

SMovieScriptRole::~SMovieScriptRole() = default;

void SMovieScriptRole::Apply(uint32_t frame, const SMovieKeyFrame* key, const SMovieKeyFrame* next,
                             int32_t distance, int32_t prevKind)
{
    (void)key, (void)next, (void)distance, (void)prevKind;
    // The load channel only keeps what the load script noted.
    RunCommandsAt(frame, {MovieDefs::common_script_fog_ctrl, MovieDefs::common_script_scene_ef_ctrl,
                          MovieDefs::common_script_def, MovieDefs::common_script_play_only,
                          MovieDefs::common_script_scene_switch, MovieDefs::common_script_camera_focus});
}

void SMovieScriptRole::RunScript(uint32_t frame)
{
    const SMovieSceneMgr* mgr = SGetMovieSceneMgr();
    // Fog is restored only when there is no scene manager or it is not in the world.
    const bool ownScene = mgr == nullptr || mgr->InWorld == 0;
    if (ownScene) {
        // The result selects the case: -1 returns at once; 0 means no fog command precedes the
        // frame, so fog is switched on; 1 leaves the replayed command's setting.
        const int32_t fog = RunLatestBefore(MovieDefs::common_script_fog_ctrl, frame);
        if (fog < 0)
            return;
        if (fog == 0)
            if (IGraphic* g = SGetGraphic())
                g->EnableFog(1);
    }
    // Blur is switched off after the scene-effect replay whenever the role survived it.
    if (RunLatestBefore(MovieDefs::common_script_scene_ef_ctrl, frame) < 0)
        return;
    if (IGraphic* g = SGetGraphic())
        g->BlurOff();
}

void SMovieScriptRole::EnableFog(int32_t on)
{
    if (IGraphic* g = SGetGraphic())
        g->EnableFog(on);
}

void SMovieScriptRole::ChgSceneTimeScale(int32_t n)
{
    // The scheduler ignores 0 itself.
    if (SClientCore* core = SGetClientCore())
        core->GetScheduler().SetTimeScale(static_cast<float>(n) / 1000.0f);
}

void SMovieScriptRole::EnableSceneEF(int32_t on)
{
    if (IGraphic* g = SGetGraphic())
        g->EnableSceneEffect(on);
}

void SMovieScriptRole::WaitInput()
{
    if (SMovieSceneMgr* mgr = SGetMovieSceneMgr())
        mgr->WaitInput = 1;
}

// SFadeScene gets 1 for a fade in and 0 for a fade out.
void SMovieScriptRole::Fadin(int32_t ms) { SFadeScene(ms, 1); }

void SMovieScriptRole::Fadout(int32_t ms) { SFadeScene(ms, 0); }

void SMovieScriptRole::Blur(int32_t on)
{
    IGraphic* g = SGetGraphic();
    if (g == nullptr)
        return;
    if (on != 0)
        g->BlurOn();
    else
        g->BlurOff();
}

void SMovieScriptRole::HoldScene(const char* sceneName)
{
    // An empty name and a scene that is already loaded are both ignored.
    if (sceneName == nullptr || sceneName[0] == '\0' || SIsSceneLoaded(sceneName))
        return;
    SHoldScene(sceneName);
}

void SMovieScriptRole::SwitchScene(const char* sceneName)
{
    const char* name = sceneName != nullptr ? sceneName : "";
    // A null name is compared and switched as the empty string; switching to the current scene
    // does nothing.
    if (std::string(name) == SGetCurrentSceneName())
        return;
    SSwitchScene(name);
}

void SMovieScriptRole::ShakeScreen(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                                   int32_t h, int32_t i, int32_t j, int32_t k, uint32_t l, uint32_t m)
{
    // The camera record notes when the shake began.
    SGetSceneCamera().word = static_cast<int32_t>(plat::TickCount());
    // All 13 values go in argument order in one array; l and m are cast to fit it.
    const int32_t values[13] = {a, b, c, d, e, f, g, h, i, j, k, static_cast<int32_t>(l), static_cast<int32_t>(m)};
    if (IGraphic* graphic = SGetGraphic())
        graphic->ShakeScreen(values);
}

void SMovieScriptRole::PlayUiEF(const char* name, int32_t a, int32_t b, uint32_t c)
{
    // Times are given in milliseconds and sent in seconds, for example a = 1500 gives 1.5.
    SRaiseLuaEvent("OnPlayerEvent", "PlayUIEffect",
                   {name, static_cast<float>(a) / 1000.0f, static_cast<float>(b) / 1000.0f, c});
}

void SMovieScriptRole::ShowHidePlayerUnRlNpc(int32_t flag)
{
    SMapSet* maps = SGetMapSet();
    SMap* map = maps != nullptr ? maps->GetCurMap() : nullptr;
    if (map != nullptr)
        map->ShowHideNpcs(flag != 0);
}

void SMovieScriptRole::ChkShowAccount(int32_t n)
{
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return;
    // answer stays 0 when the call gives no integer result, so n = 0 then shows the account; a
    // failed call shows nothing.
    int32_t answer = 0;
    {
        SScriptCall call(env, "UIHelper", "WhetherFirstPlays");
        if (!call.Call())
            return;
        int32_t first = 0;
        if (call.GetResultCount() > 0 && env->ToInt(call.GetFuncIndex(), &first))
            answer = first;
    }
    if (answer != n)
        return;
    if (SClientLoginMgr* login = SGetClientLoginMgr())
        login->ShowLoginAccount();
}

void SMovieScriptRole::Hit(int32_t n)
{
    // The clear time is read from the player settings at each hit.
    SRaiseLuaEvent("OnRepresentEvent", "OnHitCnt", {n, SGetPlayerCfgInt(kPlayerCfgHitClearTime)});
}
