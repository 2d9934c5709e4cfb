// One movie frame step with 40 roles (script roles and cameras, one of them
// current) on the null graphics object, with a key frame every fifth frame
// on every role, against the same step with roles that have no key frames.
// The step walks the roles by a snapshot of their names and looks each one
// up again; the second case shows what that walk costs on its own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/client_interface.h"
#include "movie/movie_camera_role.h"
#include "movie/movie_scene_mgr.h"
#include "movie/movie_script_role.h"
#include "platform/graphics/graphic.h"

namespace {

constexpr int32_t kRoles = 40;
constexpr int32_t kFrames = 1000;
constexpr int32_t kKeyEvery = 5;

struct MovieWorld {
    SSmtPtr<IGraphic> graphic{SCreateGraphic()};
    SMovieSceneMgr mgr;

    explicit MovieWorld(bool keyFrames)
    {
        SSetLogicDevices(graphic.Get(), nullptr);
        SSetMovieSceneMgrForTest(&mgr);
        mgr.SceneCreated = 1;
        mgr.TotalFrames = kFrames;
        for (int32_t i = 0; i < kRoles; ++i) {
            const std::string name = "role" + std::to_string(100 + i);
            std::unique_ptr<SMovieRole> role;
            if (i % 4 == 0)
                role = std::make_unique<SMovieCameraRole>(name);
            else
                role = std::make_unique<SMovieScriptRole>(name);
            if (keyFrames) {
                for (int32_t f = 0; f < kFrames; f += kKeyEvery) {
                    SMovieKeyFrame key;
                    key.Pos[0] = f * 10;
                    key.MoveKind = 1;
                    role->KeyFrames[static_cast<uint32_t>(f)] = key;
                }
            }
            mgr.Roles.emplace(name, std::move(role));
        }
        mgr.SwitchCamera("role100");
        mgr.SeekFrame(0);
        mgr.PlayState = 1;
    }
    ~MovieWorld()
    {
        mgr.Roles.clear();
        mgr.CurCamera = nullptr;
        mgr.SceneCreated = 0;
        SSetMovieSceneMgrForTest(nullptr);
        SSetLogicDevices(nullptr, nullptr);
    }
};

void Tick(benchmark::State& state, bool keyFrames)
{
    MovieWorld world(keyFrames);
    for (auto _ : state) {
        world.mgr.Tick();
        if (world.mgr.CurFrame >= kFrames - 2) {
            state.PauseTiming();
            world.mgr.SeekFrame(0);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoles);
}

void BM_MovieTickWithKeyFrames(benchmark::State& state) { Tick(state, true); }
void BM_MovieTickWithoutKeyFrames(benchmark::State& state) { Tick(state, false); }

BENCHMARK(BM_MovieTickWithKeyFrames);
BENCHMARK(BM_MovieTickWithoutKeyFrames);

}  // namespace

BENCHMARK_MAIN();
