// The rasterizer draws bands of rows in parallel: the bytes must not depend on the thread count.
#include <gtest/gtest.h>
#include <omp.h>
#include <memory>
#include "raster/RasterizeParticles.h"
#include "tests/FineGrain.h"
#include "tests/RasterWorld.h"

namespace {

// A height that no band count divides, so the bands come out unequal.
constexpr int32_t SCENE_W = 61, SCENE_H = 37;
// Far more records than a scene of this size can hold apart, so pixels are blended many times over
// and a change in drawing order would show in the bytes.
constexpr int32_t SCENE_RECORDS = 300;
const int32_t THREAD_COUNTS[] = {2, 3, 5, 8};

// A small generator with a fixed seed, so each run draws the same scene. The standard library's
// distributions may give different numbers from one implementation to another.
struct Lcg {
    uint32_t state = 2024u;
    float Next(float lo, float hi)
    {
        state = state * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly, and dividing by 2 to the 24th
        // gives a fraction from 0 to just below 1.
        return lo + (hi - lo) * (float)(state >> 8) / 16777216.0f;
    }
};

// Overlapping records of every kind, some reaching past the edges, faint ones included
// so that the integer depths truncate after many particles.
std::vector<DrawParticle> DenseScene()
{
    // The fields share one sequence of numbers, so adding, removing or moving a draw changes the
    // values that come after it.
    Lcg rng;
    std::vector<DrawParticle> list(SCENE_RECORDS);
    for (DrawParticle& q : list) {
        q.sx = rng.Next(-6.0f, SCENE_W + 6.0f);
        q.sy = rng.Next(-6.0f, SCENE_H + 6.0f);
        q.size = rng.Next(0.5f, 14.0f);
        q.lineWidth = rng.Next(0.5f, 4.0f);
        q.alpha = rng.Next(0.0f, 1.0f) < 0.3f ? rng.Next(0.001f, 0.02f) : rng.Next(0.2f, 1.0f);
        q.r = rng.Next(0.0f, 1.0f);
        q.g = rng.Next(0.0f, 1.0f);
        q.b = rng.Next(0.0f, 1.0f);
        q.rotX = rng.Next(-80.0f, 80.0f);
        q.rotY = rng.Next(-80.0f, 80.0f);
        q.rotZ = rng.Next(0.0f, 360.0f);
        q.cocRadius = rng.Next(0.0f, 1.0f) < 0.5f ? 0.0f : rng.Next(0.0f, 3.0f);
        q.spriteIndex = (int32_t)rng.Next(-1.0f, 2.99f);
        // The cast cuts off the fraction, which gives 0 to 5 points, empty and single-point trails
        // among them.
        const int32_t points = (int32_t)rng.Next(0.0f, 5.99f);
        // Braces evaluate their parts from left to right, so x takes its number before y with any
        // compiler; function arguments would not promise that.
        for (int32_t k = 0; k < points; ++k)
            q.trail.push_back(Point2{q.sx + rng.Next(-9.0f, 9.0f), q.sy + rng.Next(-9.0f, 9.0f)});
    }
    return list;
}

// Builds two small sprites, one wide and one tall, with a pattern that varies along both axes, so
// a swapped or shifted lookup changes the picture.
template <typename Traits>
std::vector<std::unique_ptr<RasterWorld<Traits>>> SpriteFrames()
{
    std::vector<std::unique_ptr<RasterWorld<Traits>>> frames;
    const int32_t sizes[][2] = {{9, 5}, {4, 11}};
    for (const auto& s : sizes) {
        auto f = std::make_unique<RasterWorld<Traits>>(s[0], s[1]);
        for (int32_t y = 0; y < s[1]; ++y)
            for (int32_t x = 0; x < s[0]; ++x)
                f->Set(x, y, PixelValue{(float)((x + y) % 3) * 0.5f, (float)x / (float)s[0], (float)y / (float)s[1],
                                        0.7f});
        frames.push_back(std::move(f));
    }
    return frames;
}

// Draws the records into a new buffer with the given number of threads and returns its bytes. The
// thread count stays set on return; the caller puts the earlier one back.
template <typename Traits>
std::vector<unsigned char> Render(const std::vector<DrawParticle>& records, int32_t shape, int32_t mode,
                                  const std::vector<PF_LayerDef>& frames, int32_t threads)
{
    RasterWorld<Traits> out(SCENE_W, SCENE_H);
    RenderSettings s{};
    s.shape = shape;
    s.transferMode = mode;
    // Tying the caps to the mode covers both kinds without another loop: BLEND_ADD draws without
    // round caps, the other modes with them.
    s.roundCap = mode != BLEND_ADD;
    omp_set_num_threads(threads);
    RasterizeParticles<Traits>(out.world, records, s, frames);
    EXPECT_TRUE(out.PaddingIntact());
    return out.bytes;
}

template <typename Traits>
void ExpectSameBytesForAnyThreadCount()
{
    const FineGrain fine;
    const std::vector<DrawParticle> records = DenseScene();
    const auto frameWorlds = SpriteFrames<Traits>();
    // These are copies of the layer headers, which only point to their pixels, so frameWorlds must
    // outlive them.
    const std::vector<PF_LayerDef> frames{frameWorlds[0]->world, frameWorlds[1]->world};
    const int32_t modes[] = {BLEND_NORMAL, BLEND_ADD, BLEND_OVERLAY};
    const int32_t saved = omp_get_max_threads();
    for (int32_t shape = SHAPE_CIRCLE; shape <= SHAPE_LAYER; ++shape)
        for (int32_t mode : modes) {
            // The one-thread picture is the reference for each shape and mode.
            const std::vector<unsigned char> serial = Render<Traits>(records, shape, mode, frames, 1);
            for (int32_t threads : THREAD_COUNTS)
                ASSERT_TRUE(Render<Traits>(records, shape, mode, frames, threads) == serial)
                    << "shape " << shape << " mode " << mode << " threads " << threads;
        }
    omp_set_num_threads(saved);
}

}  // namespace

TEST(RasterBands, PixelsDoNotDependOnTheThreadCount)
{
    ExpectSameBytesForAnyThreadCount<Pixel8Traits>();
    ExpectSameBytesForAnyThreadCount<Pixel16Traits>();
    ExpectSameBytesForAnyThreadCount<PixelFloatTraits>();
}
