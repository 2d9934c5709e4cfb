/*
 * Keeps one process-wide record of the scene environment: the current, shown and loaded scene
 * names, the scene music with its mode, and the camera record. Each call updates that record and,
 * when the graphics or audio object exists, passes the request to the library. Loading unloads the
 * previous scene, frees the camera and clears the scene music. Switching activates a loaded scene,
 * places every unit again and unloads all other loaded scenes. Every name goes through Name, so
 * stored names, set lookups and fixed fields all see the same cut text.
 */
#include "world/scene/scene_env.h"

#include <cstring>
#include <set>
#include <string>

#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "map/map_world.h"
#include "platform/graphics/graphic.h"
#include "sys/clock.h"
#include "world/represent/represent_unit.h"

namespace {

// FadeOut lowers music to 0 and SPlaySoundByName raises it to 1.0, both over this 1.5 seconds.
constexpr int32_t kMusicFadeMs = 1500;
constexpr int32_t kSceneAudioOutMs = 2000;
constexpr int32_t kSceneAudioInMs = 3000;
constexpr int32_t kSceneAudioFadeValue = 3;
// Music with no object handle starts at this volume and is then faded up to 1.0.
constexpr float kMusicStartVolume = 0.1f;
// SSetCameraFree sends this value on all three axes for the position and kCameraFreeRange on all
// three for the range.
constexpr int32_t kCameraFreeAt = 3000;
constexpr int32_t kCameraFreeRange = 300;
constexpr int32_t kCameraFollow = 1;
constexpr int32_t kCameraFree = 2;
constexpr int32_t kCameraTrackBlendMs = 300;
// Names are kept as the fixed 64-byte fields they were: 63 characters.
constexpr size_t kNameMax = 63;
// CopyName writes its NUL at index name.size(), at most 63, so this check keeps that write inside
// the field.
static_assert(kNameMax < kSceneNameSize);

// current is the scene last loaded, shown the one last activated, and loaded every scene asked of
// the library and not yet unloaded; musicMode starts at 1.
struct SSceneEnv {
    std::string current;
    std::string shown;
    std::set<std::string> loaded;
    std::string sceneMusic;
    int32_t musicMode = 1;
    SCameraRecord camera;
};

SSceneEnv g_env;

// A null text becomes "", and longer text is cut: 70 characters become the first 63. Two names
// that differ only after the 63rd character therefore count as the same scene.
std::string Name(const char* text)
{
    std::string s = text != nullptr ? text : "";
    if (s.size() > kNameMax)
        s.resize(kNameMax);
    return s;
}

void SetOut(int32_t* out, int32_t value)
{
    if (out != nullptr)
        *out = value;
}

// Copies a name into a fixed field, cut to fit with its NUL.
void CopyName(char (&field)[kSceneNameSize], const char* text)
{
    const std::string name = Name(text);
    std::memcpy(field, name.data(), name.size());
    field[name.size()] = '\0';
}

// An empty name or a missing audio object sends nothing.
void FadeOut(IAudio* audio, const std::string& name)
{
    if (audio != nullptr && !name.empty())
        audio->FadeSound(name.c_str(), 0.0f, kMusicFadeMs, 1, -1);
}

} // namespace

// Both start-up and exit put back the defaults: music mode 1, no names and a camera record with
// mode 0 and handle -1.
void SInitSceneEnv() { g_env = SSceneEnv{}; }
void SFreeSceneEnv() { g_env = SSceneEnv{}; }

// ---------------------------------------------------------------- scenes

int32_t SLoadScene(const char* scene)
{
    const std::string name = Name(scene);
    if (name.empty())
        return 0;
    // The current scene answers 1 without reloading it and without touching the camera or the
    // music.
    if (name == g_env.current)
        return 1;
    SUnloadScene();
    SSetCameraFree(&g_env.camera);
    g_env.sceneMusic.clear();
    // A scene already in the set, for example one held with SHoldScene, is not sent to the library
    // again. Without graphics the name is still recorded as loaded.
    if (g_env.loaded.count(name) == 0) {
        if (IGraphic* graphic = SGetGraphic(); graphic != nullptr && graphic->LoadScene(name.c_str(), 0) == 0) {
            // A refused scene is not current: a later load of the same
            // name must try again instead of answering as if it were there.
            return 0;
        }
        g_env.loaded.insert(name);
    }
    g_env.current = name;
    // SUnloadScene above set the mode to 0, so each successful load starts in mode 1.
    g_env.musicMode = 1;
    return 1;
}

void SUnloadScene()
{
    // With no current scene nothing happens, not even the music fades.
    if (g_env.current.empty())
        return;
    IAudio* audio = SGetAudio();
    FadeOut(audio, SGetBackgroundMusic());
    FadeOut(audio, g_env.sceneMusic);
    g_env.sceneMusic.clear();
    if (IGraphic* graphic = SGetGraphic())
        graphic->UnloadScene(g_env.current.c_str());
    // Clearing shown lets a later SSwitchScene to a reloaded scene of the same name activate it
    // instead of returning as if it were already shown.
    if (g_env.shown == g_env.current)
        g_env.shown.clear();
    g_env.loaded.erase(g_env.current);
    g_env.current.clear();
    g_env.musicMode = 0;
}

void SSwitchScene(const char* scene)
{
    IGraphic* graphic = SGetGraphic();
    if (graphic == nullptr)
        return;
    std::string name = Name(scene);
    // An empty name means the current scene.
    if (name.empty())
        name = g_env.current;
    // Returning here for the shown scene also skips SReplaceAllUnits, so units are placed again
    // only when the shown scene really changes.
    if (name.empty() || name == g_env.shown)
        return;
    graphic->ActivateScene(name.c_str());
    g_env.shown = name;
    // Runs after ActivateScene so that the models are placed into the scene now shown.
    SReplaceAllUnits();
    // A movie places its actors itself; otherwise the avatar faces the way
    // the new scene gives at its position.
    if (!SGetMapMovies().IsMoviePlaying()) {
        if (SClientPlayerCtrMgr* control = SGetPlayerCtrMgr())
            control->AlignAvatarToScene();
    }
    // Erase returns the next iterator, which keeps the loop valid. Afterwards the set holds at
    // most the shown name.
    for (auto it = g_env.loaded.begin(); it != g_env.loaded.end();) {
        if (*it == g_env.shown) {
            ++it;
            continue;
        }
        graphic->UnloadScene(it->c_str());
        it = g_env.loaded.erase(it);
    }
}

void SHoldScene(const char* scene)
{
    const std::string name = Name(scene);
    IGraphic* graphic = SGetGraphic();
    if (name.empty() || g_env.loaded.count(name) != 0 || graphic == nullptr)
        return;
    // The held scene is recorded in loaded, so a later SLoadScene of that name skips the library
    // load.
    graphic->LoadScene(name.c_str(), 1);
    g_env.loaded.insert(name);
}

void SAddSubScene(const char* scene)
{
    const std::string name = Name(scene);
    // Sub-scenes are added to or removed from the shown scene; a name equal to the shown scene is
    // ignored.
    if (IGraphic* graphic = SGetGraphic(); graphic != nullptr && name != g_env.shown)
        graphic->AddSubScene(g_env.shown.c_str(), name.c_str());
}

void SRemoveSubScene(const char* scene)
{
    const std::string name = Name(scene);
    if (IGraphic* graphic = SGetGraphic(); graphic != nullptr && name != g_env.shown)
        graphic->RemoveSubScene(g_env.shown.c_str(), name.c_str());
}

void SPreloadSceneAt(int32_t x, int32_t y, int32_t z, int32_t value)
{
    if (IGraphic* graphic = SGetGraphic())
        graphic->PreloadSceneAt(x, y, z, value);
}

int32_t SPickInCurrentScene(int32_t referenceValue, int32_t flagB, SPickResult* out, int32_t pickMask, int32_t x,
                            int32_t y, int32_t flagA, int32_t secondMask)
{
    if (g_env.shown.empty() || out == nullptr)
        return 0;
    return SPickScene(out, g_env.shown.c_str(), pickMask, x, y, flagA, flagB, referenceValue, secondMask);
}

const char* SGetCurrentSceneName() { return g_env.current.c_str(); }
const char* SGetShownSceneName() { return g_env.shown.c_str(); }
bool SIsSceneLoaded(const char* scene) { return g_env.loaded.count(Name(scene)) != 0; }

// ---------------------------------------------------------------- music

void SPlaySoundByName(const char* sound, int32_t handle, int32_t loop, int32_t value, int32_t musicFlag)
{
    IAudio* audio = SGetAudio();
    if (audio == nullptr || sound == nullptr || *sound == '\0')
        return;
    // Plain sounds play at full volume, either free (handle < 0) or on the scene object with that
    // handle.
    if (musicFlag == 0) {
        if (handle < 0)
            audio->PlaySound(sound, 1.0f, 1.0f, loop, 0, -1, 0);
        else
            audio->PlaySoundOnObject(sound, 1.0f, loop, static_cast<uint32_t>(handle), 1, value);
        return;
    }
    // Music with no handle starts at 0.1, then the fade below raises it to 1.0 over 1500 ms.
    if (handle < 0)
        audio->PlaySound(sound, kMusicStartVolume, 1.0f, loop, 0, -1, 0);
    audio->FadeSound(sound, 1.0f, kMusicFadeMs, 1, -1);
}

void SFadeOutMusic(const char* music)
{
    if (music != nullptr && *music != '\0')
        FadeOut(SGetAudio(), music);
}

void SSwitchSceneMusicMode(int32_t mode)
{
    IGraphic* graphic = SGetGraphic();
    // Asking for the mode already set sends nothing. Without graphics the mode never changes.
    if (graphic == nullptr || mode == g_env.musicMode)
        return;
    // Mode 1 fades the scene audio out when there is scene music and plays that music; with no
    // scene music it fades the scene audio back in. Mode 0 fades both the scene audio and the
    // scene music out.
    if (mode == 1) {
        if (!g_env.sceneMusic.empty()) {
            graphic->FadeSceneAudioOut(kSceneAudioOutMs, kSceneAudioFadeValue);
            SPlaySoundByName(g_env.sceneMusic.c_str(), -1, 1, 0, 1);
        } else {
            graphic->FadeSceneAudioIn(kSceneAudioInMs, kSceneAudioFadeValue);
        }
        graphic->SetSceneAudioMode(0);
    } else {
        graphic->FadeSceneAudioOut(kSceneAudioOutMs, kSceneAudioFadeValue);
        SFadeOutMusic(g_env.sceneMusic.c_str());
        graphic->SetSceneAudioMode(1);
    }
    g_env.musicMode = mode;
}

void SPlaySceneBackgroundMusic(const char* music, int32_t loop, int32_t force)
{
    const std::string name = Name(music);
    // An empty name acts only in mode 0: it switches to mode 1 and asks the core to stop its
    // background track.
    if (name.empty()) {
        if (g_env.musicMode != 0)
            return;
        SSwitchSceneMusicMode(1);
        // The core's player fades the track out and forgets it.
        SPlayBackgroundMusic("", loop, force);
        return;
    }
    // Leaving mode 1 first fades out the scene audio and the scene music.
    if (g_env.musicMode == 1)
        SSwitchSceneMusicMode(0);
    SPlayBackgroundMusic(name.c_str(), loop, force);
}

int32_t SSetSceneAltMusic(const char* music)
{
    if (music == nullptr)
        return 0;
    g_env.sceneMusic = Name(music);
    // Forcing mode 0 makes the empty-name call below switch to mode 1, which then plays the new
    // scene music and stops the background track. Without graphics the switch is skipped and the
    // mode stays 0.
    g_env.musicMode = 0;
    SPlaySceneBackgroundMusic("", 1, 1);
    return 1;
}

int32_t SGetSceneMusicMode() { return g_env.musicMode; }
const char* SGetSceneMusicName() { return g_env.sceneMusic.c_str(); }

// ---------------------------------------------------------------- camera

SCameraRecord& SGetSceneCamera() { return g_env.camera; }

void SSetCameraTarget(SRepresentUnit* unit, int32_t a, SCameraRecord* record, int32_t b, int32_t force)
{
    IGraphic* graphic = SGetGraphic();
    if (graphic == nullptr || record == nullptr)
        return;
    const int32_t handle = unit != nullptr ? unit->m_nHandle : -1;
    // A unit means follow mode 1 with its handle; null means free mode 2 with handle -1. The same
    // mode and handle again are skipped unless force is set.
    const int32_t mode = unit != nullptr ? kCameraFollow : kCameraFree;
    if (record->mode == mode && record->handle == handle && force == 0)
        return;
    record->handle = handle;
    record->mode = mode;
    if (unit != nullptr) {
        graphic->SetCameraFollowObject(handle);
        graphic->SetCameraMode(kCameraFollow, b, 1, force, a);
    } else {
        graphic->SetCameraMode(kCameraFree, b, a, 0, 0);
    }
}

void SSetCameraFree(SCameraRecord* record)
{
    if (IGraphic* graphic = SGetGraphic()) {
        const int32_t at[3] = {kCameraFreeAt, kCameraFreeAt, kCameraFreeAt};
        const int32_t range[3] = {kCameraFreeRange, kCameraFreeRange, kCameraFreeRange};
        graphic->SetCameraFree(at, range);
    }
    if (record != nullptr)
        record->mode = kCameraFree;
}

int32_t SSetFocusObject(int32_t handle)
{
    IGraphic* graphic = SGetGraphic();
    return graphic != nullptr ? graphic->SetFocusObject(handle) : 0;
}

void SSetCtrlStyleFlag(int32_t flag)
{
    if (IGraphic* graphic = SGetGraphic())
        graphic->SetCtrlStyleFlag(flag != 0);
}

int32_t SGetCameraParam(int32_t kind)
{
    // Stays zero without graphics; only the middle value is returned.
    int32_t values[3] = {0, 0, 0};
    if (IGraphic* graphic = SGetGraphic())
        graphic->GetCameraValue(kind, values);
    return values[1];
}

void SGetCameraParams(int32_t* out1, int32_t* out2, int32_t* out3)
{
    int32_t values[3] = {0, 0, 0};
    if (IGraphic* graphic = SGetGraphic())
        graphic->GetCameraValues(values);
    // The library's order is remapped: out1 gets the third value, out2 the first, out3 the second.
    SetOut(out1, values[2]);
    SetOut(out2, values[0]);
    SetOut(out3, values[1]);
}

void SSetCameraPosition(int32_t x, int32_t y, int32_t z)
{
    if (IGraphic* graphic = SGetGraphic()) {
        graphic->SetCameraPosition(x, y, z, 0);
        graphic->ApplyCamera();
    }
}

void SStartCameraEffect(uint32_t* startMs, const SCameraShakeParam& shake)
{
    // The start is stamped even when there is no graphics object to shake.
    if (startMs != nullptr)
        *startMs = plat::TickCount();
    if (IGraphic* graphic = SGetGraphic())
        graphic->StartCameraShake(shake);
}

void SStartCameraTrack(const char* track, int32_t x, int32_t y, const char* scene, int32_t z,
                       const int32_t anchorAngles[3], const int32_t refValues[3], const int32_t refAngles[3],
                       int32_t anchored, int32_t continued)
{
    IGraphic* graphic = SGetGraphic();
    if (graphic == nullptr || track == nullptr || *track == '\0')
        return;
    // Row 0 is the origin; rows 1 to 3 copy the three arrays, and a null array leaves its row as
    // zeros.
    int32_t records[4][3] = {{x, y, z}, {}, {}, {}};
    const int32_t* const rest[3] = {anchorAngles, refValues, refAngles};
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t i = 0; i < 3 && rest[r] != nullptr; ++i)
            records[r + 1][i] = rest[r][i];
    graphic->StartCameraTrack(track, 0, scene != nullptr ? scene : "", records, anchored, kCameraTrackBlendMs,
                              continued);
}

void STraceCameraRay(int32_t handle, int32_t distance, int32_t* x, int32_t* y, int32_t* z, int32_t kind,
                     int32_t targetValue, int32_t d, int32_t e, int32_t f, int32_t g)
{
    int32_t reached[3] = {0, 0, 0};
    // The target record is passed only for a handle of 0 or more; otherwise the library gets null.
    const int32_t target[3] = {handle, 0, targetValue};
    if (IGraphic* graphic = SGetGraphic())
        graphic->TraceCameraRay(kind, static_cast<float>(distance), reached, handle >= 0 ? target : nullptr, d, e,
                                f, g);
    SetOut(x, reached[0]);
    SetOut(y, reached[1]);
    SetOut(z, reached[2]);
}

int32_t SLockCameraFocus(int32_t handle, int32_t value, int32_t duration, const char* node)
{
    IGraphic* graphic = SGetGraphic();
    if (graphic == nullptr)
        return 0;
    SCameraFocusNode focus;
    focus.handle = handle;
    focus.value = value;
    // Node names longer than 63 characters are cut to fit the fixed field.
    CopyName(focus.node, node);
    return graphic->LockCameraFocus(kCameraFocusNode, &focus, duration);
}

void SGetAuxCameraParams(int32_t* out1, int32_t* out2, int32_t* out3)
{
    // Only a second view object could answer, and the client never makes one.
    SetOut(out1, 0);
    SetOut(out2, 0);
    SetOut(out3, 0);
}

// ---------------------------------------------------------------- fades

void SFadeScene(int32_t duration, int32_t fadeIn)
{
    if (SGetScriptEnv() == nullptr)
        return;
    // A nonzero duration starts a timed fade carrying the duration; zero shows or hides the mask
    // at once. Without a script environment no event is raised.
    if (duration != 0)
        SRaiseLuaEvent("OnPlayerEvent", fadeIn != 0 ? "SceneStartFadeIn" : "SceneStartFadeOut", {duration});
    else
        SRaiseLuaEvent("OnPlayerEvent", fadeIn != 0 ? "SceneShowMask" : "SceneHideMask");
}
