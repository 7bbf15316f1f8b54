// A 1920 x 1080 frame from two opaque 1080p layers, stage by stage and whole, at the
// default parameters, at 200000 particles, and at 200000 "Line" particles under "Add"; each
// at one thread and at all cores (the second argument), in one run, so that their ratio is
// the speed-up (bench/stages.sh prints it).
#include <benchmark/benchmark.h>
#include <omp.h>
#include <map>
#include <memory>
#include "bench/BenchScene.h"
#include "particles/BuildParticles.h"
#include "particles/EmitterSampling.h"
#include "raster/PixelTraits.h"
#include "raster/RasterizeParticles.h"
#include "render/Camera.h"
#include "render/DepthOrder.h"
#include "render/MakeRenderSettings.h"
#include "render/RenderFrame.h"

using namespace hostapp;

namespace {

// One workload. Its index in CONFIGS is the first benchmark argument, so CONFIGS, the names in
// Label and the loop bound in StageArgs must change together.
struct Config {
    double density;
    int32_t shape, mode;
};
const Config CONFIGS[] = {
    {20000, SHAPE_SOFT_CIRCLE, BLEND_NORMAL},
    {200000, SHAPE_SOFT_CIRCLE, BLEND_NORMAL},
    {200000, SHAPE_LINE, BLEND_ADD},
};

Scene& SceneFor(const benchmark::State& state)
{
    // Each scene is built on first request and kept until the process ends, so all stages of a
    // configuration work on the same particles. The map's new entry starts as a null pointer,
    // which is what triggers the build.
    static std::map<int64_t, std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene>& scene = scenes[state.range(0)];
    const Config& c = CONFIGS[state.range(0)];
    if (!scene) scene = std::make_unique<Scene>(c.density, c.shape, c.mode);
    return *scene;
}

void Label(benchmark::State& state, const Scene& scene)
{
    static const char* const names[] = {"20000 soft circles", "200000 soft circles", "200000 lines, add"};
    state.SetLabel(names[state.range(0)]);
    // Both counters describe the scene's stored drawables, not the stage just timed, so they are
    // equal for every stage of a configuration and give the load behind its times.
    state.counters["drawn"] = (double)scene.drawables.size();
    state.counters["boxPixels"] = BoxPixels(scene);
}

void BM_RenderSettings(benchmark::State& state)
{
    // The scene is fetched before the timed loop, so building it is never measured. The thread
    // count is set afterwards and applies to the loop.
    Scene& s = SceneFor(state);
    omp_set_num_threads((int)state.range(1));
    CurrentHostScope scope(s.host);
    for (auto _ : state) {
        // Written to a local, leaving the scene's own settings intact for the other stages.
        RenderSettings settings;
        MakeRenderSettings(s.params.data(), &s.output.world, &s.in, &settings);
        benchmark::DoNotOptimize(settings);
    }
    Label(state, s);
}

void BM_RenderSampling(benchmark::State& state)
{
    Scene& s = SceneFor(state);
    omp_set_num_threads((int)state.range(1));
    CurrentHostScope scope(s.host);
    for (auto _ : state) {
        // Fresh lists each time, so their allocation and release count towards the stage.
        EmitterLists lists;
        SampleEmitters(s.settings, PF_PixelFormat_ARGB32, &s.in, s.params.data(), lists);
        benchmark::DoNotOptimize(lists.a.data());
    }
    Label(state, s);
}

void BM_RenderBuild(benchmark::State& state)
{
    Scene& s = SceneFor(state);
    omp_set_num_threads((int)state.range(1));
    CurrentHostScope scope(s.host);
    for (auto _ : state) {
        std::vector<ParticleState> particles;
        // The 8-bit format matches the layers the scene hands out at checkout.
        BuildParticles(particles, s.settings, &s.in, s.params.data(), PF_PixelFormat_ARGB32);
        benchmark::DoNotOptimize(particles.data());
    }
    Label(state, s);
}

void BM_RenderProjection(benchmark::State& state)
{
    Scene& s = SceneFor(state);
    omp_set_num_threads((int)state.range(1));
    for (auto _ : state) {
        std::vector<DrawParticle> drawables = s.Project();
        benchmark::DoNotOptimize(drawables.data());
    }
    Label(state, s);
}

void BM_RenderOrdering(benchmark::State& state)
{
    Scene& s = SceneFor(state);
    omp_set_num_threads((int)state.range(1));
    // The scene's stored drawables are already ordered, so sorting them would not show the real
    // cost; Project gives the list before ordering.
    const std::vector<DrawParticle> compacted = s.Project();
    for (auto _ : state) {
        // Ordering works in place, so each iteration needs an unsorted copy; the pause keeps the
        // copying out of the time.
        state.PauseTiming();
        std::vector<DrawParticle> drawables = compacted;
        state.ResumeTiming();
        OrderByDepth(drawables);
        benchmark::DoNotOptimize(drawables.data());
    }
    Label(state, s);
}

// Projection and ordering as the frame runs them: the list made straight in drawing order.
void BM_RenderProjectInOrder(benchmark::State& state)
{
    Scene& s = SceneFor(state);
    omp_set_num_threads((int)state.range(1));
    for (auto _ : state) {
        std::vector<DrawParticle> drawables = ProjectInDrawingOrder(s.particles, s.camera, s.settings);
        benchmark::DoNotOptimize(drawables.data());
    }
    Label(state, s);
}

void BM_RenderRasterizing(benchmark::State& state)
{
    Scene& s = SceneFor(state);
    omp_set_num_threads((int)state.range(1));
    // The list of layer frames is empty because no configuration uses SHAPE_LAYER.
    for (auto _ : state) RasterizeParticles<Pixel8Traits>(s.output.world, s.drawables, s.settings, {});
    Label(state, s);
}

void BM_RenderFrame(benchmark::State& state)
{
    Scene& s = SceneFor(state);
    omp_set_num_threads((int)state.range(1));
    CurrentHostScope scope(s.host);
    PF_OutData out{};
    for (auto _ : state) RenderFrame(&s.in, &out, s.params.data(), &s.output.world);
    Label(state, s);
}

void StageArgs(benchmark::internal::Benchmark* b)
{
    // Six runs per stage: with 8 processors, {0, 1}, {0, 8}, {1, 1}, {1, 8}, {2, 1}, {2, 8}. The
    // thread count varies fastest, so the two runs that form a speed-up ratio are neighbours.
    for (int64_t config = 0; config < 3; ++config)
        for (int64_t threads : {1, omp_get_num_procs()}) b->Args({config, threads});
}

}  // namespace

// This stage keeps the default CPU time of the calling thread. Those below use wall time, since
// CPU time would leave out the OpenMP workers and make the speed-up meaningless.
BENCHMARK(BM_RenderSettings)->Apply(StageArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSampling)->Apply(StageArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderBuild)->Apply(StageArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderProjection)->Apply(StageArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderOrdering)->Apply(StageArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderProjectInOrder)->Apply(StageArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderRasterizing)->Apply(StageArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderFrame)->Apply(StageArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
