// The graphics-card path against the processor path on the same 1920 x 1080 frames of 20000
// and 200000 "Soft Circle" and "Line" particles, 8-bit output; the card's time is split into
// the tile lists, the upload, the dispatch and the read-back.
#include <cstdlib>
#include <benchmark/benchmark.h>
#include "bench/BenchScene.h"
#include "raster/RasterizeParticles.h"
#include "raster/gpu/GpuInitialize.h"
#include "raster/gpu/GpuRasterize.h"
#include "raster/gpu/TileLists.h"

using namespace hostapp;

namespace {

struct CardConfig {
    double density;
    int32_t shape;
    const char* name;
};
const CardConfig CARD_CONFIGS[] = {
    {20000, SHAPE_SOFT_CIRCLE, "20000 soft circles"},
    {200000, SHAPE_SOFT_CIRCLE, "200000 soft circles"},
    {20000, SHAPE_LINE, "20000 lines"},
    {200000, SHAPE_LINE, "200000 lines"},
};

Scene& CardScene(benchmark::State& state)
{
    static std::map<int64_t, std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene>& scene = scenes[state.range(0)];
    const CardConfig& c = CARD_CONFIGS[state.range(0)];
    if (!scene) scene = std::make_unique<Scene>(c.density, c.shape, BLEND_NORMAL);
    state.SetLabel(c.name);
    state.counters["drawn"] = (double)scene->drawables.size();
    return *scene;
}

void BM_CardRasterizing(benchmark::State& state)
{
    Scene& s = CardScene(state);
    setenv("MORVIX_PLATFORM_GPU", "any", 1);  // lavapipe where the machine has no graphics card
    if (!GpuInitialize()) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    GpuRasterizeTimes sum;
    for (auto _ : state) {
        GpuRasterizeTimes times;
        if (!GpuRasterize(s.output.world, PF_PixelFormat_ARGB32, s.drawables, s.settings, &times)) {
            state.SkipWithError("the card declined the frame");
            return;
        }
        sum.tileListsMs += times.tileListsMs;
        sum.dispatch.uploadMs += times.dispatch.uploadMs;
        sum.dispatch.dispatchMs += times.dispatch.dispatchMs;
        sum.dispatch.readBackMs += times.dispatch.readBackMs;
    }
    const double frames = (double)state.iterations();
    state.counters["tileListsMs"] = sum.tileListsMs / frames;
    state.counters["uploadMs"] = sum.dispatch.uploadMs / frames;
    state.counters["dispatchMs"] = sum.dispatch.dispatchMs / frames;
    state.counters["readBackMs"] = sum.dispatch.readBackMs / frames;
    TileLists lists;
    BuildTileLists(s.drawables, s.settings.shape, FRAME_W, FRAME_H, &lists);
    state.counters["pixelTests"] = (double)lists.Count() * GPU_TILE_SIZE * GPU_TILE_SIZE;  // each entry, every pixel of its tile
}

void BM_ProcessorRasterizing(benchmark::State& state)
{
    Scene& s = CardScene(state);
    for (auto _ : state) RasterizeParticles<Pixel8Traits>(s.output.world, s.drawables, s.settings, {});
    state.counters["pixelTests"] = BoxPixels(s);  // every pixel of every box
}

}  // namespace

BENCHMARK(BM_CardRasterizing)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessorRasterizing)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
