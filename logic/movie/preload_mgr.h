#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "core/client_modules.h"

// Loading ahead, for the start modes that fetch resources while the game
// runs (the tiny and the web client): when a map has been entered, the
// resources of the map and of the maps and movies linked to it go to the
// graphics library in one list. "./settings/map/preloadres.txt" links them:
// each row starts a chain at a map and names up to 10 maps or movies, each
// the next link of the one before.
//
// A movie's resources are found by running its load script against the
// recorder (SMoviePreloadMgr), which stands in for the scene manager as the
// global MovieMgr during that one call.

// One link of a chain: the next entry's table (0 maps, 1 movies) and id;
// {-1, 0} ends the chain.
struct SPreloadLink {
    int32_t LinkType = -1;
    int32_t LinkId = 0;
};

class SPreloadMgr : public IClientLogicModule {
public:
    static constexpr const char* kTablePath = "./settings/map/preloadres.txt";
    static constexpr int32_t kLinkMap = 0;
    static constexpr int32_t kLinkMovie = 1;
    static constexpr int32_t kPairsPerRow = 10;

    SPreloadMgr() = default;
    ~SPreloadMgr() override = default;
    SPreloadMgr(const SPreloadMgr&) = delete;
    SPreloadMgr& operator=(const SPreloadMgr&) = delete;

    // Reads the link table; false when it cannot be read or has fewer than
    // two rows.
    bool Init() override;
    void Shutdown() override;

    // Hands the resources of the map's chain to the graphics library; 0
    // without a graphics object, else 1.
    int32_t PreloadMapRes(int32_t mapId);

    // [0] by map template id, [1] by movie id.
    std::map<int32_t, SPreloadLink> PreloadLinks[2];

private:
    // Records the map's scene and the models of the NPCs its spawn table
    // places in the movie scene.
    void PreloadMap(int32_t mapId);
    // Runs the movie's load script against the recorder.
    void PreloadMovie(int32_t movieId);
};

std::unique_ptr<IClientLogicModule> SMakePreloadMgr();
// The module of the client core's container; null without one.
SPreloadMgr* SGetPreloadMgr();
