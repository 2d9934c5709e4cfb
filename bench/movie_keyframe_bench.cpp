// A key frame given through the scene manager, which places it in the
// world by the movie's anchor (a Rotate3D per key frame), against the same
// key frame stored in the role as it comes. Frames cycle over a fixed range
// so both timelines keep the same size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "base/fixed_math.h"
#include "movie/movie_camera_role.h"
#include "movie/movie_scene_mgr.h"

namespace {

constexpr uint32_t kFrames = 1024;  // a power of two

struct Scene {
    SMovieSceneMgr mgr;
    SMovieCameraRole* camera = nullptr;
    bool builtMath = false;

    Scene()
    {
        if (!g_MathUtility.IsBuilt()) {
            g_MathUtility.Init();
            builtMath = true;
        }
        // An anchored movie: key frames are turned and moved into the world.
        mgr.SceneCreated = 1;
        mgr.Origin[0] = 51200;
        mgr.Origin[1] = 38400;
        mgr.Origin[2] = 1200;
        mgr.OriginRot[0] = 16384;
        mgr.RelativePos[0] = 1000;
        mgr.RelativePos[1] = 2000;
        mgr.RelativePos[2] = 0;
        auto role = std::make_unique<SMovieCameraRole>("Cam");
        camera = role.get();
        mgr.Roles.emplace("Cam", std::move(role));
    }
    ~Scene()
    {
        mgr.Roles.clear();
        if (builtMath)
            g_MathUtility.Release();
    }
};

void BM_ChgRoleKeyFramePlaced(benchmark::State& state)
{
    Scene scene;
    uint32_t i = 0;
    for (auto _ : state) {
        const int32_t frame = static_cast<int32_t>(i++ & (kFrames - 1));
        benchmark::DoNotOptimize(scene.mgr.ChgRoleKeyFrame("Cam", frame, 1, 1200 + frame, 2400, 300, 100, 200,
                                                           300, "", 1, "", ""));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChgRoleKeyFramePlaced);

void BM_AddKeyFrameUnplaced(benchmark::State& state)
{
    Scene scene;
    uint32_t i = 0;
    for (auto _ : state) {
        const uint32_t frame = i++ & (kFrames - 1);
        SMovieKeyFrame key;
        key.Pos[0] = 1200 + static_cast<int32_t>(frame);
        key.Pos[1] = 2400;
        key.Pos[2] = 300;
        key.Rot[0] = 100;
        key.Rot[1] = 200;
        key.Rot[2] = 300;
        key.MoveKind = 1;
        benchmark::DoNotOptimize(scene.camera->AddKeyFrame(frame, key));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddKeyFrameUnplaced);

}  // namespace

BENCHMARK_MAIN();
