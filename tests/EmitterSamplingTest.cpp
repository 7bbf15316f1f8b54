/*
 * Checks how layer pixels become emitter samples: which pixels are visible enough to count, where
 * they land in the full-resolution frame and which layer stands in when the source gives nothing.
 * The early tests sample a single layer through SampleCentredLayer. The middle ones go through
 * SampleEmitters with a LayerHost, which records checkouts so that their balance can be checked
 * even after an exception. The last one passes layer views directly and compares the weight tables
 * made during sampling with tables built afterwards from the finished lists.
 */
#include <gtest/gtest.h>
#include <omp.h>
#include <algorithm>
#include "particles/EmitterSampling.h"
#include "tests/FineGrain.h"
#include "tests/LayerHost.h"
#include "tests/TestLayer.h"
#include "tests/TestSettings.h"

using namespace hostapp;

namespace {

// Channels are in the order alpha, red, green, blue.
const PixelValue OPAQUE_RED{1.0f, 1.0f, 0.0f, 0.0f};

void ExpectSampleAt(const EmitterSample& s, float x, float y)
{
    EXPECT_EQ(s.x, x);
    EXPECT_EQ(s.y, y);
}

}  // namespace

TEST(EmitterSampling, OpaqueLayerInScanOrderAndCentred)
{
    TestLayer layer(PF_PixelFormat_ARGB32, 100, 100);
    layer.Fill(OPAQUE_RED);
    layer.Set(1, 0, PixelValue{1.0f, 0.2f, 0.4f, 0.6f});
    EmitterSampleList samples;
    ASSERT_TRUE(SampleCentredLayer(layer.View(), DefaultTestSettings(), samples));
    ASSERT_EQ(samples.size(), 10000u);
    // Centring a 100 x 100 layer in the 1920 x 1080 frame puts its corner at (1920 - 100) / 2 =
    // 910 and (1080 - 100) / 2 = 490. Sample 100 is the first pixel of the second row.
    ExpectSampleAt(samples[0], 910.0f, 490.0f);
    ExpectSampleAt(samples[1], 911.0f, 490.0f);
    ExpectSampleAt(samples[100], 910.0f, 491.0f);
    EXPECT_NEAR(samples[1].green, 0.4f, 0.004f);
    EXPECT_EQ(samples[0].red, 1.0f);
}

TEST(EmitterSampling, AlphaThresholdAtEveryDepth)
{
    // The stored alphas either side of 0.01: 2 / 255 and 3 / 255, 327 / 32768 and 328 / 32768.
    const struct {
        PF_PixelFormat format;
        // In the float case the lower value is the threshold itself, so alpha has to exceed 0.01
        // and not merely reach it.
        double below, above;
    } cases[] = {{PF_PixelFormat_ARGB32, 2, 3}, {PF_PixelFormat_ARGB64, 327, 328}, {PF_PixelFormat_ARGB128, 0.01, 0.010001}};
    for (const auto& c : cases) {
        TestLayer layer(c.format, 2, 1);
        DispatchPixelFormat(c.format, [&](auto traits) {
            using Channel = typename decltype(traits)::Channel;
            Channel* pixels = reinterpret_cast<Channel*>(layer.bytes.data());
            // Alpha is the first of four channels, so indices 0 and 4 are the alphas of the two
            // pixels.
            pixels[0] = (Channel)c.below;
            pixels[4] = (Channel)c.above;
        });
        RenderSettings s = DefaultTestSettings();
        // With the output as large as the layer, centring adds no offset, and the one sample left
        // must be the second pixel, at x = 1.
        s.outputWidth = 2;
        s.outputHeight = 1;
        EmitterSampleList samples;
        ASSERT_TRUE(SampleCentredLayer(layer.View(), s, samples)) << c.format;
        ASSERT_EQ(samples.size(), 1u) << c.format;
        ExpectSampleAt(samples[0], 1.0f, 0.0f);
    }
}

TEST(EmitterSampling, DeepPixelsConvertWithoutClamping)
{
    TestLayer deep(PF_PixelFormat_ARGB64, 1, 1);
    uint16_t* p16 = reinterpret_cast<uint16_t*>(deep.bytes.data());
    // Full scale at this depth is 32768, not 65535, so 16384 reads as exactly 0.5.
    p16[0] = 32768;
    p16[1] = 16384;
    TestLayer wide(PF_PixelFormat_ARGB128, 1, 1);
    wide.Set(0, 0, PixelValue{0.5f, 1.5f, -0.25f, 0.0f});
    RenderSettings s = DefaultTestSettings();
    s.outputWidth = s.outputHeight = 1;
    EmitterSampleList samples;
    ASSERT_TRUE(SampleCentredLayer(deep.View(), s, samples));
    EXPECT_EQ(samples[0].alpha, 1.0f);
    EXPECT_EQ(samples[0].red, 0.5f);
    ASSERT_TRUE(SampleCentredLayer(wide.View(), s, samples));
    // The list still held the deep layer's sample, so a size of 1 shows that a call replaces the
    // old contents instead of adding to them.
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].red, 1.5f);
    EXPECT_EQ(samples[0].green, -0.25f);
}

TEST(EmitterSampling, HalfResolutionGivesFullResolutionPositions)
{
    TestLayer layer(PF_PixelFormat_ARGB32, 50, 50);
    layer.Fill(OPAQUE_RED);
    RenderSettings s = DefaultTestSettings();
    s.outputWidth = 960;
    s.outputHeight = 540;
    s.downsampleX = s.downsampleY = 0.5f;
    EmitterSampleList samples;
    ASSERT_TRUE(SampleCentredLayer(layer.View(), s, samples));
    ExpectSampleAt(samples[0], 910.0f, 490.0f);
    // Rows are 50 wide, so sample 51 is pixel (1, 1). Centring happens at half size, (960 - 50) /
    // 2 = 455, and dividing by the downsample factor gives (455 + 1) / 0.5 = 912; vertically (245
    // + 1) / 0.5 = 492.
    ExpectSampleAt(samples[51], 912.0f, 492.0f);
}

TEST(EmitterSampling, SourceFallsBackToTheInputLayerUncentred)
{
    TestLayer input(PF_PixelFormat_ARGB32, 10, 10);
    input.Fill(OPAQUE_RED);
    TestLayer target(PF_PixelFormat_ARGB32, 4, 4);
    target.Fill(OPAQUE_RED);
    TestLayer empty(PF_PixelFormat_ARGB32, 8, 8);  // every alpha 0
    // A copy of the target's definition with its size kept, so only the missing data pointer can
    // rule it out.
    PF_LayerDef noPixels = target.def;
    noPixels.data = nullptr;

    const struct {
        const char* name;
        const PF_LayerDef* source;  // nullptr: no layer chosen
        bool refused;
    } cases[] = {{"no layer", nullptr, false}, {"refused", &target.def, true}, {"transparent", &empty.def, false},
                 {"no pixel data", &noPixels, false}};
    for (const auto& c : cases) {
        LayerHost layers;
        TestParams params;
        params.defs[PARAM_INPUT].u.ld = input.def;
        if (c.source) layers.layers[PARAM_SOURCE_LAYER] = *c.source;
        if (c.refused) layers.refused.insert(PARAM_SOURCE_LAYER);
        layers.layers[PARAM_TARGET_LAYER] = target.def;
        EmitterLists lists{};
        {
            CurrentHostScope scope(layers.host);
            ASSERT_TRUE(SampleEmitters(DefaultTestSettings(), PF_PixelFormat_ARGB32, &layers.in_data, params.data(),
                                       lists))
                << c.name;
        }
        EXPECT_TRUE(lists.hasA && lists.hasB) << c.name;
        // The 10 x 10 input gives 100 samples, where the 4 x 4 layer of the refused case would
        // give 16. The input keeps its own coordinates and starts at (0, 0), while the target is
        // still centred: (1920 - 4) / 2 = 958.
        ASSERT_EQ(lists.a.size(), 100u) << c.name;
        ExpectSampleAt(lists.a[0], 0.0f, 0.0f);
        ExpectSampleAt(lists.b[0], 958.0f, 538.0f);
        EXPECT_TRUE(layers.Balanced()) << c.name;
        // Both layers at the render's own time.
        ASSERT_EQ(layers.requests.size(), 2u) << c.name;
        for (const CheckoutRequest& r : layers.requests) {
            EXPECT_EQ(r.whatTime, 45);
            EXPECT_EQ(r.timeStep, 2);
            EXPECT_EQ(r.timeScale, 60u);
        }
    }
}

TEST(EmitterSampling, NothingVisibleAnywhere)
{
    LayerHost layers;
    TestParams params;
    EmitterLists lists{};
    CurrentHostScope scope(layers.host);
    EXPECT_FALSE(SampleEmitters(DefaultTestSettings(), PF_PixelFormat_ARGB32, &layers.in_data, params.data(), lists));
    EXPECT_FALSE(lists.hasA || lists.hasB);
    // Both layers are still asked for, and both checkouts must be returned although sampling
    // reports failure.
    EXPECT_EQ(layers.host.ledger.checkouts, 2);
    EXPECT_TRUE(layers.Balanced());
}

TEST(EmitterSampling, ChecksInWhenTheListCannotBeMade)
{
    LayerHost layers;
    unsigned char pixel[4] = {255, 0, 0, 0};
    PF_LayerDef huge{};
    huge.data = pixel;
    // The count is 2 to the power 60, which would wrap to 0 in 32 bits. The buffer behind it holds
    // a single pixel, so the exception has to come before rows are read.
    huge.width = huge.height = 1 << 30;  // far more pixels than a list can hold
    layers.layers[PARAM_SOURCE_LAYER] = huge;
    TestParams params;
    EmitterLists lists{};
    CurrentHostScope scope(layers.host);
    // The exception must reach the caller, yet the layer already checked out has to be checked in
    // on the way.
    EXPECT_THROW(SampleEmitters(DefaultTestSettings(), PF_PixelFormat_ARGB32, &layers.in_data, params.data(), lists),
                 std::bad_alloc);
    EXPECT_TRUE(layers.Balanced());
}

TEST(EmitterSampling, ListsComeWithTheTablesTheirSamplesGive)
{
    // Several pieces of rows per layer, blocks of the pick index crossing rows, and hidden pixels.
    TestLayer a(PF_PixelFormat_ARGB32, 70, 45), b(PF_PixelFormat_ARGB128, 37, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 70; ++x) {
            // The differing periods keep neighbouring pixels and rows from repeating. Alpha is 0
            // wherever 7x + 3y is a multiple of 11, so about one pixel in eleven is hidden.
            const PixelValue v{(float)((x * 7 + y * 3) % 11) / 10.0f, (float)(x % 9) / 8.0f, (float)(y % 5) / 4.0f,
                               (float)((x + y) % 7) / 6.0f};
            // The loops cover the larger width and height of the two layers, so each write is
            // limited to its own layer's size.
            if (y < 45) a.Set(x, y, v);
            // Alpha up to 1.5 and green up to 1.25 bring values above 1 into the float layer's
            // weights.
            if (x < 37) b.Set(x, y, PixelValue{v.a * 1.5f, v.r, v.g + 0.25f, v.b});
        }
    const FineGrain fine;
    // The OpenMP thread count outlives this test, so it is saved here and put back after the
    // loops.
    const int threadsBefore = omp_get_max_threads();
    for (const int threads : {1, 3, 8})
        for (int32_t selector = CHANNEL_BRIGHTNESS; selector <= CHANNEL_ALPHA; ++selector)
            for (const float variation : {-0.6f, 0.0f, 1.0f}) {
                omp_set_num_threads(threads);
                RenderSettings s = DefaultTestSettings();
                s.variationA = variation;
                s.variationABy = selector;
                s.variationB = -variation;
                // Runs through the selectors in the opposite order to layer A, so the two tables
                // are usually built from different channels and a mix-up between them would show.
                s.variationBBy = CHANNEL_ALPHA + CHANNEL_BRIGHTNESS - selector;
                EmitterLists lists{};
                int meanwhileRuns = 0;
                ASSERT_TRUE(SampleEmitterLayers(EmitterLayers{a.View(), NO_LAYER, b.View()}, s, lists,
                                                [&] { ++meanwhileRuns; }));
                EXPECT_EQ(meanwhileRuns, 1);
                const struct {
                    const EmitterSampleList& samples;
                    const WeightTable& table;
                    float variation;
                    int32_t selector;
                } made[] = {{lists.a, lists.weightsA, s.variationA, s.variationABy},
                            {lists.b, lists.weightsB, s.variationB, s.variationBBy}};
                for (const auto& m : made) {
                    const WeightTable alone = BuildWeightTable(m.samples, m.variation, m.selector);
                    ASSERT_GT(m.samples.size(), 1000u);
                    // Compared exactly on purpose. Floating-point sums depend on the order of
                    // addition, so the pieces must be combined in a way that does not change with
                    // the number of threads.
                    EXPECT_EQ(m.table.total, alone.total) << threads << " " << selector << " " << variation;
                    // Passing both ends makes a difference in length count as a mismatch too.
                    EXPECT_TRUE(std::equal(m.table.runningSums.begin(), m.table.runningSums.end(),
                                           alone.runningSums.begin(), alone.runningSums.end()));
                    EXPECT_EQ(m.table.levels, alone.levels);
                }
            }
    omp_set_num_threads(threadsBefore);
}
