#pragma once
#include <cstdint>

#include "platform/graphics/graphic.h"

class SRepresentUnit;

// The scene environment: which graphics scene is loaded and which is shown,
// the background and scene music, the camera helpers and the scene fades.
// One process-wide state, set up before start-up and released at exit.
// The background music's track itself is the core's SPlayBackgroundMusic;
// this layer adds the music modes around it: mode 0 plays the background
// music, mode 1 the map's scene music with the scene's own sounds.
//
// Without the graphics object scenes are still recorded as loaded and
// current but nothing is sent; without the audio object music calls only
// update the names and the mode. Logic thread only.

// The camera's follow record: mode 1 following an object (its handle),
// 2 free (handle -1).
struct SCameraRecord {
    int32_t word = 0;
    int32_t mode = 0;
    int32_t handle = -1;
};

void SInitSceneEnv();
void SFreeSceneEnv();

// ---- scenes
// 1 on success; 0 for an empty name or a scene the graphics library
// refuses. The same name as the current scene answers 1 at once.
int32_t SLoadScene(const char* scene);
void SUnloadScene();
// Shows a loaded scene ("" the current one) and unloads every other.
void SSwitchScene(const char* scene);
// Loads a scene beside the shown one without changing the current scene.
void SHoldScene(const char* scene);
void SAddSubScene(const char* scene);
void SRemoveSubScene(const char* scene);
void SPreloadSceneAt(int32_t x, int32_t y, int32_t z, int32_t value);
// SPickScene on the shown scene; 0 when no scene is shown.
int32_t SPickInCurrentScene(int32_t referenceValue, int32_t flagB, SPickResult* out, int32_t pickMask, int32_t x,
                            int32_t y, int32_t flagA, int32_t secondMask);
// The names as they stand ("" when none).
const char* SGetCurrentSceneName();
const char* SGetShownSceneName();
bool SIsSceneLoaded(const char* scene);

// ---- music and sound
// The background music with the music modes: "" leaves mode 0 for the
// scene music; a name leaves mode 1 for it.
void SPlaySceneBackgroundMusic(const char* music, int32_t loop, int32_t force);
// 0 for a null name.
int32_t SSetSceneAltMusic(const char* music);
void SSwitchSceneMusicMode(int32_t mode);
int32_t SGetSceneMusicMode();
const char* SGetSceneMusicName();
// `musicFlag` 1 starts the sound quiet and raises it as music.
void SPlaySoundByName(const char* sound, int32_t handle, int32_t loop, int32_t value, int32_t musicFlag);
void SFadeOutMusic(const char* music);

// ---- camera
// The record the scene environment itself keeps (loads set it free).
SCameraRecord& SGetSceneCamera();
void SSetCameraTarget(SRepresentUnit* unit, int32_t a, SCameraRecord* record, int32_t b, int32_t force);
void SSetCameraFree(SCameraRecord* record);
int32_t SSetFocusObject(int32_t handle);
void SSetCtrlStyleFlag(int32_t flag);
// The middle value of the camera value of `kind` (10: the heading); 0
// without graphics.
int32_t SGetCameraParam(int32_t kind);
// The camera's three values: out1 = its third word, out2 = its first,
// out3 = its second; zeros without graphics.
void SGetCameraParams(int32_t* out1, int32_t* out2, int32_t* out3);
void SSetCameraPosition(int32_t x, int32_t y, int32_t z);
// Stamps the start (the millisecond clock) into `startMs`, then shakes.
void SStartCameraEffect(uint32_t* startMs, const SCameraShakeParam& shake);
// A named camera track ("" none) in the named scene from the origin x, y, z
// with the anchor angles, reference values and reference angles.
void SStartCameraTrack(const char* track, int32_t x, int32_t y, const char* scene, int32_t z,
                       const int32_t anchorAngles[3], const int32_t refValues[3], const int32_t refAngles[3],
                       int32_t anchored, int32_t continued);
// Traces the camera ray of `kind` out to `distance`, toward the scene
// object `handle` with `targetValue` (-1: no target); the point reached
// goes to x, y, z (zeros without graphics).
void STraceCameraRay(int32_t handle, int32_t distance, int32_t* x, int32_t* y, int32_t* z, int32_t kind,
                     int32_t targetValue, int32_t d, int32_t e, int32_t f, int32_t g);
// Locks the camera's focus on a node of a scene object; the library's
// result, 0 without graphics. A longer node name is cut to 63 characters.
int32_t SLockCameraFocus(int32_t handle, int32_t value, int32_t duration, const char* node);
// The second view's camera values. This client never has a second view
// object, so the answer is always zeros.
void SGetAuxCameraParams(int32_t* out1, int32_t* out2, int32_t* out3);

// "OnPlayerEvent": SceneStartFadeIn / SceneShowMask / SceneStartFadeOut /
// SceneHideMask by the direction and whether the duration is 0.
void SFadeScene(int32_t duration, int32_t fadeIn);
