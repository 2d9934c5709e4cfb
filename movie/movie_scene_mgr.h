#pragma once
#include <cstdint>

#include "core/client_modules.h"

// The cut-scene movie module. This far it holds the state other modules
// read to know whether a movie holds the screen; loading and playing movies
// come with the module's own work, which also registers it in the module
// container. Other modules read these fields directly.
class SMovieSceneMgr : public IClientLogicModule {
public:
    SMovieSceneMgr() = default;
    ~SMovieSceneMgr() override = default;

    // 1 between the creation and the destruction of a movie's scene.
    int32_t SceneCreated = 0;
    // 1: the movie plays inside the current world scene at a world
    // position; 0: it plays in a scene of its own.
    int32_t InWorld = 0;

    // A movie holds the screen: its scene exists and it plays in a scene of
    // its own.
    bool HoldsScreen() const { return SceneCreated == 1 && InWorld == 0; }
};

// The movie module of the client core's container; null without a core or
// while the module is not part of the build.
SMovieSceneMgr* SGetMovieSceneMgr();
