#pragma once
#include <cstdint>

// The scene environment: which graphics scene is loaded and which is shown,
// the background and scene music, the camera helpers and the scene fades.
// One process-wide state, set up before start-up and released at exit.
// (The background music itself is the core's SPlayBackgroundMusic.)

void SInitSceneEnv();
void SFreeSceneEnv();

// 1 on success; 0 for an empty name or a scene the graphics library refuses.
int32_t SLoadScene(const char* scene);
void SUnloadScene();
void SPreloadSceneAt(int32_t x, int32_t y, int32_t z, int32_t value);
int32_t SSetSceneAltMusic(const char* music);
void SSwitchSceneMusicMode(int32_t mode);
void SFadeScene(int32_t duration, int32_t fadeIn);
// The names as they stand ("" when none).
const char* SGetCurrentSceneName();
const char* SGetShownSceneName();
