// Player control: camera, scene, audio and the movie hand-over. Most of it
// forwards a request to the graphics library or the audio device, under
// the conditions that decide whether it may happen now: no cut-scene movie
// plays and the local avatar is present.
#include "control/player_ctrl_mgr.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/byte_order.h"
#include "config/cfg_list.h"
#include "config/style_tables.h"
#include "control/ui_edge.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "sys/clock.h"

namespace {

// The time, in ms, given to RotateCameraTimed for one turn step when a skill limits turning.
constexpr int32_t kTimedTurnMs = 100;
// The fade time, in ms, used when StopAudio silences a sound.
constexpr int32_t kStopAudioFadeMs = 1500;
// The intro audio falls due 6 s after ScheduleIntroAudio.
constexpr uint32_t kIntroAudioDelayMs = 6000;
constexpr int32_t kIntroAudioId = 9;
// A skill's turn limit is stored in units of 7,200 a turn; the camera turns
// 65,535 a turn.
constexpr int64_t kCameraTurn = 65535;
constexpr int64_t kSkillTurn = 7200;
constexpr int32_t kHeadingTurn = 65536;
// A resource name is read as at most five dotted parts.
constexpr int kResourceNameParts = 5;

// Each int32 value that comes from 64-bit math goes through here, so negating INT32_MIN or
// doubling a large rate saturates instead of overflowing.
int32_t ClampToInt32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
}

// The sound or music name of an audio id ("" when the table has no row).
std::string AudioName(int32_t audioId)
{
    // A null name from the table becomes an empty string, which the callers treat as no audio.
    const char* name = SGetAudioName(audioId, SGetAudioCfgTable());
    return name != nullptr ? name : "";
}

int32_t InGame()
{
    const SClientCore* core = SGetClientCore();
    // Returns 1 only when the core exists and its login state is in-game; scripts receive it as an
    // int.
    return core != nullptr && core->GetLoginState() == kLoginStateInGame ? 1 : 0;
}

} // namespace

int32_t SClientPlayerCtrMgr::ResourceKindTextId(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return 0;
    // Split at the dots into at most five parts; the fifth keeps the rest.
    const char* last = name;
    int parts = 1;
    for (const char* p = name; *p != '\0' && parts < kResourceNameParts; ++p) {
        if (*p == '.') {
            last = p + 1;
            ++parts;
        }
    }
    struct Kind {
        const char* suffix;
        int32_t text;
    };
    static constexpr Kind kKinds[] = {
        {"SSkeletalMeshCFG", 1201}, {"SSkelAnimation", 1201}, {"SSkeletalMesh", 1201},
        {"wav", 1202},              {"ogg", 1202},            {"SEffect", 1203},
        {"SNav", 1204},             {"SMap", 1204},           {"SCineSeq", 1204},
        {"SStaticMesh", 1205},      {"STexture", 1206},       {"SFinalMaterial", 1206},
        {"SAniTexture", 1206},
    };
    // The last part must match a suffix exactly, case included. No match gives 1207, and a null or
    // empty name gives 0.
    for (const Kind& k : kKinds)
        if (std::strcmp(last, k.suffix) == 0)
            return k.text;
    return 1207;
}

// ---------------------------------------------------------------- camera

void SClientPlayerCtrMgr::CameraUp(int32_t step)
{
    IGraphic* graphic = SGetGraphic();
    // Pitch changes only while no movie plays and no running skill limits turning (rate -1).
    // CameraUp negates the step, and CameraDown passes it as it is.
    if (graphic != nullptr && !MoviePlaying() && SkillCameraTurnRate() < 0)
        graphic->RotateCamera(ClampToInt32(-static_cast<int64_t>(step)), 0);
}

void SClientPlayerCtrMgr::CameraDown(int32_t step)
{
    IGraphic* graphic = SGetGraphic();
    if (graphic != nullptr && !MoviePlaying() && SkillCameraTurnRate() < 0)
        graphic->RotateCamera(step, 0);
}

void SClientPlayerCtrMgr::CameraClockWise(int32_t step)
{
    IGraphic* graphic = SGetGraphic();
    if (graphic == nullptr || !TurnBack())
        return;
    // With a skill turn limit, the camera turns by twice the rate over 100 ms instead of by step.
    const int32_t rate = SkillCameraTurnRate();
    if (rate < 0)
        graphic->RotateCamera(0, step);
    else
        graphic->RotateCameraTimed(0, ClampToInt32(2 * static_cast<int64_t>(rate)), kTimedTurnMs);
    // The new facing goes to the server with the next heading report.
    SGetPlayerCtrlWorld().MarkHeadingUnsent(plat::TickCount());
}

void SClientPlayerCtrMgr::CameraCounterClockWise(int32_t step)
{
    IGraphic* graphic = SGetGraphic();
    if (graphic == nullptr || !TurnBack())
        return;
    const int32_t rate = SkillCameraTurnRate();
    if (rate < 0)
        graphic->RotateCamera(0, ClampToInt32(-static_cast<int64_t>(step)));
    else
        graphic->RotateCameraTimed(0, ClampToInt32(-2 * static_cast<int64_t>(rate)), kTimedTurnMs);
}

// True while the avatar exists and no movie plays.
bool SClientPlayerCtrMgr::TurnBack()
{
    return SGetPlayerCtrlWorld().AvatarNpcIndex() >= 0 && !MoviePlaying();
}

void SClientPlayerCtrMgr::StopCameraAction()
{
    if (IGraphic* graphic = SGetGraphic())
        graphic->EndCameraAction();
    cameraActionFlag = 0;
    SRaiseLuaEvent("OnRepresentEvent", "EndCameraAction");
}

void SClientPlayerCtrMgr::PushCameraNear()
{
    IPlayerCtrlWorld& world = SGetPlayerCtrlWorld();
    int32_t style = 0;
    // The push happens once: further pushes are ignored until PushCameraFar clears it. The value
    // stored is whatever GetLastDlgerMovieStyle reports.
    if (cameraPushed != 0 || MoviePlaying() || world.AvatarNpcIndex() < 0 || !world.GetLastDlgerMovieStyle(&style))
        return;
    cameraPushValue = style;
    cameraPushed = 1;
}

void SClientPlayerCtrMgr::PushCameraFar()
{
    if (cameraPushed == 0)
        return;
    cameraPushed = 0;
    cameraPushValue = 0;
}

int32_t SClientPlayerCtrMgr::SkillCameraTurnRate()
{
    IPlayerCtrlWorld& world = SGetPlayerCtrlWorld();
    if (world.AvatarNpcIndex() < 0 || world.ActionKind() != 3)
        return -1;
    const uint32_t skill = world.RunningSkill();
    int32_t limit = 0;
    if (skill == 0 || !world.SkillTemplateInt(skill, "skill_attr_chgdir_angle_limit", &limit) || limit <= 0)
        return -1;
    // A limit of 3,600 gives 3,600 × 65,535 / 7,200 = 32,767 after integer division. A result of
    // -1 means no limit applies: there is no avatar, no running skill, or no positive limit.
    return ClampToInt32(static_cast<int64_t>(limit) * kCameraTurn / kSkillTurn);
}

void SClientPlayerCtrMgr::AlignAvatarToScene()
{
    IPlayerCtrlWorld& world = SGetPlayerCtrlWorld();
    IGraphic* graphic = SGetGraphic();
    const int32_t npc = world.AvatarNpcIndex();
    SPoint3 pos;
    if (graphic == nullptr || npc < 0 || !world.GetNpcPos(npc, &pos))
        return;
    // A held model ignores the scene's ground, so the hold is released for
    // the question and put back afterwards.
    const int32_t hold = graphic->GetModelHold();
    if (hold != 0)
        graphic->SetModelHold(0);
    int32_t facing[3] = {0, 0, 0};
    graphic->GetSceneHeading(world.CurrentSceneName().c_str(), pos.x, pos.y, pos.z, facing);
    if (hold != 0)
        graphic->SetModelHold(hold);

    // The y facing is wrapped by one turn into 0 to 65,535: -100 becomes 65,436, and 65,600
    // becomes 64.
    int32_t heading = facing[1];
    if (heading < 0)
        heading += kHeadingTurn;
    else if (heading >= kHeadingTurn)
        heading -= kHeadingTurn;
    world.SetAvatarHeading(heading);
    // During a skill (action kind 3) the skill direction is set, otherwise the direction with
    // notification; the target direction is applied after either one.
    if (world.ActionKind() == 3)
        world.SetSkillDirection();
    else
        world.SetDirectionNotify();
    world.ApplyTargetDirection();
}

// ---------------------------------------------------------------- scene changes

void SClientPlayerCtrMgr::ChangeScene(const std::string& name, int32_t a, int32_t b, int32_t c)
{
    // The fourth camera value is always 0, and the music and extra names are cleared, so the new
    // scene starts without them.
    sceneChangeTime = plat::TickCount();
    cameraRequest[0] = a;
    cameraRequest[1] = b;
    cameraRequest[2] = c;
    cameraRequest[3] = 0;
    sceneName = name;
    sceneMusic.clear();
    sceneExtra.clear();
    sceneMusicSet = 0;
    ApplySceneChange();
}

// ---------------------------------------------------------------- audio

void SClientPlayerCtrMgr::PlayAudio(int32_t audioId, int32_t quiet, int32_t force, int32_t loop)
{
    const std::string name = AudioName(audioId);
    if (name.empty() || SGetAudio() == nullptr)
        return;
    // During a movie, a sound plays only when the movie keeps sounds or force is nonzero.
    if (MoviePlaying() && !SGetPlayerCtrlWorld().MovieKeepsSounds() && force == 0)
        return;
    SPlaySoundByName(name.c_str(), AvatarShownModel(true), quiet, loop);
}

void SClientPlayerCtrMgr::SwitchMapAudio(int32_t audioId)
{
    const std::string name = AudioName(audioId);
    SPlayBackgroundMusic(name.c_str(), 1, 1);
    // An empty name still reaches SPlayBackgroundMusic; mapAudioSet records only whether there was
    // a name.
    mapAudioSet = name.empty() ? 0 : 1;
}

void SClientPlayerCtrMgr::DlySwitchMapAudio(const std::string& name, int32_t value, int32_t delayMs)
{
    delayedAudioKind = 1;
    // The name is cut to what the field holds with its NUL.
    const size_t length = std::min(name.size(), sizeof(delayedAudioData) - 1);
    std::memset(delayedAudioData, 0, sizeof(delayedAudioData));
    std::memcpy(delayedAudioData, name.data(), length);
    delayedAudioValue = value;
    delayedAudioTime = plat::TickCount() + static_cast<uint32_t>(delayMs);
}

void SClientPlayerCtrMgr::StopAudio(int32_t audioId)
{
    const std::string name = AudioName(audioId);
    IAudio* audio = SGetAudio();
    if (!name.empty() && audio != nullptr)
        audio->FadeSound(name.c_str(), 0.0f, kStopAudioFadeMs, 1, -1);
}

void SClientPlayerCtrMgr::ScheduleIntroAudio()
{
    delayedAudioKind = 2;
    std::memset(delayedAudioData, 0, sizeof(delayedAudioData));
    // Kind 2 stores the audio id as a little-endian 32-bit value followed by a zero 32-bit value,
    // whatever the host byte order.
    auto* data = reinterpret_cast<uint8_t*>(delayedAudioData);
    StoreLe32(data, static_cast<uint32_t>(kIntroAudioId));
    StoreLe32(data + 4, 0);
    delayedAudioTime = plat::TickCount() + kIntroAudioDelayMs;
}

// ---------------------------------------------------------------- loading feedback

void SClientPlayerCtrMgr::OnUIEdgeVisible()
{
    // Clearing edgeVisibleTime stops SlowStep from calling this again.
    SFireUIEdgeVisible();
    edgeVisibleTime = 0;
}

void SClientPlayerCtrMgr::OnLoadProgress(int32_t kind, const char* resourceName, int64_t value)
{
    if (kind == 1) {
        if (MoviePlaying())
            return;
        // SetVisible is raised only on the first progress report since the last clear; later
        // reports only refresh the time.
        if (edgeVisibleTime == 0)
            SRaiseLuaEvent("OnPlayerEvent", "SetVisible", {1, 1});
        const int32_t textId = ResourceKindTextId(resourceName);
        // The value is divided by 100 for the script, so 2,550 is reported as 25.5.
        const char* kindText = textId != 0 ? SGetStringResText(textId) : "";
        SRaiseLuaEvent("OnPlayerEvent", "ResLoadEvent",
                       {kindText, static_cast<float>(static_cast<double>(value) / 100.0), InGame()});
        const uint32_t now = plat::TickCount();
        // Since 0 means nothing is pending, a tick of 0 is stored as 1.
        edgeVisibleTime = now != 0 ? now : 1;
    } else if (kind == 2) {
        // Kind 2 reports bytes as KiB, so 5,000,000 bytes gives 4,882; negative values report 0.
        const int64_t kib = std::clamp<int64_t>(value >> 10, 0, std::numeric_limits<uint32_t>::max());
        SRaiseLuaEvent("OnPlayerEvent", "ResLoadRateNotify", {static_cast<uint32_t>(kib)});
    }
}

// ---------------------------------------------------------------- movie hand-over

void SClientPlayerCtrMgr::ResetForMovie()
{
    keyMask = 0;
    forwardHoldStart = 0;
    OnUIEdgeVisible();
    CancelCurSkill();
    StopWalk();
    // CancelCurSkill runs a second time when a charge skill is still being cast after the first
    // cancel and the walk stop.
    if (CastingChargeSkill())
        CancelCurSkill();
    mouseFollow = 0;
    leftHoldStart = 0;
    ClearAutoRunTarget();
}

void SClientPlayerCtrMgr::ResumeAfterMovie(int32_t align)
{
    // Keys are cleared even when there is no avatar; everything after this needs an avatar.
    keyMask = 0;
    if (SGetPlayerCtrlWorld().AvatarNpcIndex() < 0)
        return;
    if (align != 0)
        AlignAvatarToScene();
    SGetPlayerCtrlWorld().FireReqMarriage();
    CancelCurSkill();
    mouseFollow = 0;
    leftHoldStart = 0;
}
