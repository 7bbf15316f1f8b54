// Layer-shaped particles on a 1080p frame (frame selection and drawing) and the solid-plane pass.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <vector>
#include "app/hosting/Host.h"
#include "app/hosting/HostServices.h"
#include "params/ParamIndex.h"
#include "particles/SolidEndpointPass.h"
#include "raster/LayerFrameCache.h"
#include "raster/PixelTraits.h"
#include "raster/RasterizeParticles.h"
#include "tests/RasterWorld.h"

using namespace hostapp;

namespace {

// Sizes shared by both benchmarks and their helpers; the settings, the random positions and the
// output buffers are all derived from the same frame size.
constexpr int32_t FRAME_W = 1920, FRAME_H = 1080;
constexpr int32_t SPRITE_FRAMES = 16, SPRITE_SIZE = 64;
constexpr int32_t SPRITE_COUNT = 20000;

// Opaque inside a centred disc, transparent outside, colours varying with position and seed.
template <typename Traits>
std::unique_ptr<RasterWorld<Traits>> PatternWorld(int32_t w, int32_t h, uint32_t seed)
{
    auto b = std::make_unique<RasterWorld<Traits>>(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The radius depends on the width alone, w * sqrt(0.2) or about 0.447 w: near 28.6
            // pixels for a 64-pixel sprite, and near 859 for a 1920-pixel plane, where the top and
            // bottom of the 1080 rows cut the disc off.
            const float disc = (float)((x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2)) < (float)(w * w) * 0.2f;
            // Alpha comes first. Colours are written outside the disc too, where alpha is 0. The
            // last channel is constant over the buffer: seed 40 gives 40 % 7 = 5, so 5/7.
            b->Set(x, y, PixelValue{disc ? 1.0f : 0.0f, (float)((x + seed) % 255) / 255.0f,
                                    (float)((y * 3 + seed) % 255) / 255.0f, (float)(seed % 7) / 7.0f});
        }
    return b;
}

// A host whose layer checkouts hand out prepared buffers: the sprite sequence for "Custom
// Layer" (frame time modulo its length), the world in plane for A and B.
struct BenchHost {
    Host host;
    std::vector<std::unique_ptr<RasterWorld<Pixel8Traits>>> sprites;
    // Holds a copied layer description whose pixels belong to someone else, so their owner must
    // outlive the checkouts.
    PF_LayerDef plane{};
    PF_InData in_data{};

    BenchHost()
    {
        host.params.resize(PARAM_COUNT);
        for (PF_ParamDef& p : host.params) p.param_type = PF_Param_LAYER;
        for (int32_t k = 0; k < SPRITE_FRAMES; ++k)
            sprites.push_back(PatternWorld<Pixel8Traits>(SPRITE_SIZE, SPRITE_SIZE, (uint32_t)k * 40));
        // The hook captures this object's address, so a BenchHost must stay where it was built; a
        // copy's hook would still read the original. Because plane is read at each call, a
        // benchmark may set it after construction.
        host.checkoutHook = [this](Host&, const CheckoutRequest& r, PF_ParamDef& param) {
            // The sequence repeats every 16 time units: whatTime 35 hands out sprite 35 % 16 = 3.
            param.u.ld = r.index == PARAM_CUSTOM_LAYER ? sprites[(size_t)(r.whatTime % SPRITE_FRAMES)]->world
                                                       : plane;
            return PF_Err_NONE;
        };
        in_data = BaseInData(host);
        in_data.time_scale = 30;
        in_data.time_step = 1;
        // 30 units at 30 per second is second 1, in step with timeSeconds in BenchSettings;
        // total_time is 10 seconds.
        in_data.current_time = 30;
        in_data.total_time = 300;
    }
};

std::vector<DrawParticle> SpriteRecords(float coc)
{
    std::vector<DrawParticle> list(SPRITE_COUNT);
    // The fixed seed makes every call produce the same positions, angles and frame choices, so the
    // two blur radii are timed on equal work. Each record takes four draws in a fixed order; an
    // added draw would shift all later values.
    uint32_t state = 12345u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly; dividing by 2^24 gives a
        // value from 0 up to but not including 1.
        return (float)(state >> 8) / 16777216.0f;
    };
    for (DrawParticle& d : list) {
        d.sx = next() * FRAME_W;
        d.sy = next() * FRAME_H;
        d.size = 4.0f;
        d.alpha = 0.8f;
        d.rotZ = next() * 360.0f;
        d.frameRandom = next();
        d.cocRadius = coc;
        d.spriteIndex = -1;
    }
    return list;
}

RenderSettings BenchSettings()
{
    RenderSettings s{};
    s.shape = SHAPE_LAYER;
    s.timeType = TIME_RANDOM_LOOP;
    s.transferMode = BLEND_NORMAL;
    s.timeSeconds = 1.0f;
    s.showSolid = true;
    s.fade = 0.15f;
    s.planeA.scale[0] = s.planeA.scale[1] = s.planeB.scale[0] = s.planeB.scale[1] = 1.0f;
    s.viewAngle = 40.0f;
    s.outputWidth = s.fullWidth = FRAME_W;
    s.outputHeight = s.fullHeight = FRAME_H;
    s.downsampleX = s.downsampleY = 1.0f;
    return s;
}

// Frame selection (up to 200 checkouts), drawing and check-in of 20000 sprites, 8-bit output.
void BM_LayerParticles1080p(benchmark::State& state)
{
    BenchHost bh;
    CurrentHostScope scope(bh.host);
    RasterWorld<Pixel8Traits> out(FRAME_W, FRAME_H);
    const RenderSettings settings = BenchSettings();
    const std::vector<DrawParticle> records = SpriteRecords((float)state.range(0));
    for (auto _ : state) {
        // Every iteration starts from an untouched copy, with spriteIndex back at -1; the copying
        // is part of the measured time.
        std::vector<DrawParticle> drawables = records;
        LayerFrameCache cache;
        SelectLayerFrames(drawables, settings, &bh.in_data, &cache);
        RasterizeParticles<Pixel8Traits>(out.world, drawables, settings, cache.frames);
        // Check-in comes after drawing, since the rasterizer reads cache.frames.
        ReleaseLayerFrames(cache);
        benchmark::DoNotOptimize(out.bytes.data());
    }
    state.SetLabel(state.range(0) ? "cocRadius 3 (4 x 4 samples)" : "no depth of field");
}
// The argument is the cocRadius given to every sprite. Wall time is used because the default CPU
// time covers the main thread alone and would miss work done on others.
BENCHMARK(BM_LayerParticles1080p)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Plane A at full opacity over a 1080p frame: one checkout and one bilinear sample per pixel.
template <typename Traits>
void BM_SolidPlanePass1080p(benchmark::State& state)
{
    BenchHost bh;
    const auto layer = PatternWorld<Traits>(FRAME_W, FRAME_H, 3);
    bh.plane = layer->world;
    CurrentHostScope scope(bh.host);
    RasterWorld<Traits> out(FRAME_W, FRAME_H);
    out.Fill(PixelValue{0.0f, 0.0f, 0.0f, 0.0f});
    const RenderSettings settings = BenchSettings();
    // The format must agree with the depth of both buffers, which come from the same Traits.
    const PF_PixelFormat format = std::is_same_v<Traits, PixelFloatTraits> ? PF_PixelFormat_ARGB128
                                  : std::is_same_v<Traits, Pixel16Traits> ? PF_PixelFormat_ARGB64
                                                                          : PF_PixelFormat_ARGB32;
    for (auto _ : state) {
        SolidEndpointPass(settings, &bh.in_data, &out.world, format, CameraView{});
        benchmark::DoNotOptimize(out.bytes.data());
    }
}
BENCHMARK(BM_SolidPlanePass1080p<Pixel8Traits>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SolidPlanePass1080p<PixelFloatTraits>)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
