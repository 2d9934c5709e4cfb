#include "world/scene/scene_env.h"

// Bodies below are filled in by the scene environment change.
void SInitSceneEnv() {}
void SFreeSceneEnv() {}
int32_t SLoadScene(const char* scene) { return 0; }
void SUnloadScene() {}
void SPreloadSceneAt(int32_t x, int32_t y, int32_t z, int32_t value) {}
int32_t SSetSceneAltMusic(const char* music) { return 0; }
void SSwitchSceneMusicMode(int32_t mode) {}
void SFadeScene(int32_t duration, int32_t fadeIn) {}
const char* SGetCurrentSceneName() { return ""; }
const char* SGetShownSceneName() { return ""; }
