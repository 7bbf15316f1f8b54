/*
 * Checks how emitter samples become weights and how a hash picks a sample by weight. For the table
 * tests a row of pixels is sampled into a list, BuildWeightTable adds the weights up into running
 * sums, and PickWeighted scales the low 24 bits of a hash to the total and finds the first sum
 * that reaches it. The hand-made cases pin single weights and picks, while the larger ones compare
 * the indexed search with a plain one and a joint build with separate builds.
 */
#include <gtest/gtest.h>
#include <omp.h>
#include <algorithm>
#include <vector>
#include "params/RenderSettings.h"
#include "particles/EmitterSampling.h"
#include "particles/WeightTable.h"
#include "tests/FineGrain.h"
#include "tests/TestLayer.h"
#include "tests/TestSettings.h"

namespace {

// Arguments come as r, g, b, a while PixelValue stores alpha first, so filling the struct directly
// in argument order would shift the channels.
PixelValue Pixel(float r, float g, float b, float a = 1.0f) { return PixelValue{a, r, g, b}; }

// The samples of a row of float pixels, which keep their values as given.
EmitterSampleList ListOf(const std::vector<PixelValue>& pixels)
{
    // The layer is one pixel high and pixel i lies at x = i. The tests compare picked indexes with
    // pixel positions, so they rely on the samples keeping this order.
    TestLayer layer(PF_PixelFormat_ARGB128, (int)pixels.size(), 1);
    for (size_t i = 0; i < pixels.size(); ++i) layer.Set((int)i, 0, pixels[i]);
    EmitterSampleList samples;
    SampleCentredLayer(layer.View(), DefaultTestSettings(), samples);
    return samples;
}

}  // namespace

TEST(ChannelValue, EverySelector)
{
    // The comparison is exact, so the expected values must repeat the arithmetic in the same order
    // of operations. For 0.8, 0.4, 0.2 the brightness is about 0.4968 and the saturation 0.6 / 0.8
    // = 0.75. Selector 99 matches no channel and is expected to give the brightness.
    const struct {
        int32_t selector;
        float expected;
    } cases[] = {
        {CHANNEL_BRIGHTNESS, 0.299f * 0.8f + 0.587f * 0.4f + 0.114f * 0.2f},
        {CHANNEL_SATURATION, (0.8f - 0.2f) / 0.8f},
        {CHANNEL_RED, 0.8f},
        {CHANNEL_GREEN, 0.4f},
        {CHANNEL_BLUE, 0.2f},
        {CHANNEL_ALPHA, 0.6f},
        {99, 0.299f * 0.8f + 0.587f * 0.4f + 0.114f * 0.2f},
    };
    for (const auto& c : cases) EXPECT_EQ(ChannelValue(0.8f, 0.4f, 0.2f, 0.6f, c.selector), c.expected) << c.selector;
    // Grey has equal largest and smallest channels, so the difference on top of the fraction is 0.
    EXPECT_EQ(ChannelValue(0.5f, 0.5f, 0.5f, 1.0f, CHANNEL_SATURATION), 0.0f);
    // The plain formula would give 0.0005 / 0.0005 = 1; this close to black the saturation is
    // expected to be 0 instead.
    EXPECT_EQ(ChannelValue(0.0005f, 0.0f, 0.0f, 1.0f, CHANNEL_SATURATION), 0.0f);
}

TEST(WeightTable, VariationShapesTheWeights)
{
    const EmitterSampleList samples = ListOf({Pixel(0, 0, 0), Pixel(1, 1, 1), Pixel(0.3f, 0.3f, 0.3f, 0.5f)});
    const struct {
        float variation;
        float w0, w1, w2;
    } cases[] = {
        {0.0f, 1.0f, 1.0f, 0.5f},             // alpha alone
        {1.0f, 0.0001f, 1.0f, 0.5f * 0.3f},   // alpha x brightness; black keeps the floor
        {-1.0f, 1.0f, 0.0001f, 0.5f * 0.7f},  // alpha x (1 - brightness)
        {2.0f, 0.0001f, 1.0f, 0.5f * 0.3f},   // beyond 100 % counts as 100 %
    };
    for (const auto& c : cases) {
        const WeightTable t = BuildWeightTable(samples, c.variation, CHANNEL_BRIGHTNESS);
        ASSERT_EQ(t.runningSums.size(), 3u);
        EXPECT_NEAR(t.runningSums[0], c.w0, 1e-6f) << c.variation;
        // The table stores only cumulative sums, so a single weight is the difference of two
        // neighbours. With variation 1 the sums are 0.0001, 1.0001 and 1.1501, which gives back
        // 0.5 x 0.3 = 0.15 for the third sample.
        EXPECT_NEAR(t.runningSums[1] - t.runningSums[0], c.w1, 1e-6f) << c.variation;
        EXPECT_NEAR(t.runningSums[2] - t.runningSums[1], c.w2, 1e-6f) << c.variation;
        EXPECT_EQ(t.total, t.runningSums[2]);
    }
}

TEST(PickWeighted, EndsAndFallback)
{
    const EmitterSampleList samples = ListOf({Pixel(1, 1, 1), Pixel(1, 1, 1), Pixel(1, 1, 1), Pixel(0, 0, 0)});
    // Variation 0 leaves alpha alone, so the sums are 1, 2, 3, 4. Hash 0 scales to 0, which the
    // first sum already reaches, and the largest 24-bit value scales to the total, 4, which only
    // the last sum reaches.
    const WeightTable flat = BuildWeightTable(samples, 0.0f, CHANNEL_BRIGHTNESS);
    EXPECT_EQ(PickWeighted(flat, 4, 0u), 0u);
    EXPECT_EQ(PickWeighted(flat, 4, 0xFFFFFFu), 3u);
    EXPECT_EQ(PickWeighted(flat, 4, 0x00800000u), 2u);  // u = 2.0000001, just past the second sum
    // The last sample's weight is the floor: the top hash still lands on the first entry reaching the total.
    const WeightTable bright = BuildWeightTable(samples, 1.0f, CHANNEL_BRIGHTNESS);
    EXPECT_EQ(PickWeighted(bright, 4, 0xFFFFFFu), 3u);
    EXPECT_EQ(PickWeighted(bright, 4, 0xFFF000u), 2u);  // u = 2.9993, below the third sum

    // Without sums the pick falls back to the hash modulo the count: 23 mod 7 = 2. A count of 0
    // must give 0 rather than divide by zero.
    const WeightTable none{};
    EXPECT_EQ(PickWeighted(none, 7, 23u), 2u);
    EXPECT_EQ(PickWeighted(none, 0, 23u), 0u);
}

TEST(PickWeighted, FollowsTheWeights)
{
    // Weights 1 : 3: about a quarter of all hashes pick the first sample.
    const EmitterSampleList samples = ListOf({Pixel(0, 0, 0, 0.25f), Pixel(0, 0, 0, 0.75f)});
    const WeightTable t = BuildWeightTable(samples, 0.0f, CHANNEL_BRIGHTNESS);
    int first = 0;
    const int count = 40000;
    // The step of 419 spreads 40000 hashes evenly over the 24 bits used: 39999 x 419 = 16759581
    // stays just below 2^24, so none wraps round.
    for (uint32_t h = 0; h < (uint32_t)count; ++h) first += PickWeighted(t, 2, h * 419u) == 0;
    EXPECT_NEAR((double)first / count, 0.25, 0.01);
}

TEST(PickWeighted, SameAsOneSearchOfTheWholeList)
{
    // Sizes around the lengths of one, two and three index levels, and a huge alpha whose sum
    // swallows the small weights after it, so that runs of equal running sums cross run edges.
    for (const size_t size : {1u, 15u, 16u, 17u, 257u, 1000u, 4096u, 4097u, 9000u}) {
        std::vector<PixelValue> pixels;
        // The sample at size / 3 lifts the sum to several hundred thousand, where neighbouring
        // floats lie at least 0.03 apart. A later weight of at most about 0.012 (alpha 0.02) is
        // then rounded away and leaves the sum unchanged.
        for (size_t i = 0; i < size; ++i)
            pixels.push_back(Pixel((float)(i % 7) / 7.0f, 0.5f, 0.25f, i == size / 3 ? 1.0e6f : (i % 5 == 0 ? 0.02f : 1.0f)));
        const EmitterSampleList samples = ListOf(pixels);
        const WeightTable t = BuildWeightTable(samples, 1.0f, CHANNEL_BRIGHTNESS);
        const std::vector<float> sums(t.runningSums.begin(), t.runningSums.end());
        for (uint32_t k = 0; k < 20000; ++k) {
            // The first round forces the largest 24-bit value so that the end of the list is hit;
            // the others scatter k by a multiplication that wraps at 32 bits.
            const uint32_t hash = k == 0 ? 0xFFFFFFu : k * 2654435761u;
            const float u = (float)(hash & 0xFFFFFFu) * (1.0f / 16777215.0f) * t.total;
            // The reference is one binary search over a plain copy of the sums. If rounding lifts
            // u above the last sum, lower_bound returns the end, so the index is held to size - 1.
            const size_t whole = std::min((size_t)(std::lower_bound(sums.begin(), sums.end(), u) - sums.begin()),
                                          size - 1);
            ASSERT_EQ(PickWeighted(t, (uint32_t)size, hash), whole) << size << " " << hash;
        }
    }
}

// Results are compared exactly, so neither the thread count nor the neighbouring lists may change
// the order in which floats are added up.
TEST(WeightTable, SeveralListsAtOnceMatchEachBuiltAlone)
{
    const FineGrain fine;
    std::vector<PixelValue> brightPixels, darkPixels;
    for (int i = 0; i < 1000; ++i) {
        brightPixels.push_back(Pixel((float)(i % 11) / 11.0f, 0.5f, 0.25f));
        darkPixels.push_back(Pixel(0.1f, (float)(i % 13) / 13.0f, 0.5f, 0.5f));
    }
    const EmitterSampleList bright = ListOf(brightPixels), dark = ListOf(darkPixels);
    // An empty list between two full ones must yield an empty table and not shift the results of
    // its neighbours.
    const EmitterSampleList empty;
    const WeightSource sources[3] = {{&bright, 1.0f, CHANNEL_RED}, {&empty, 0.5f, CHANNEL_RED},
                                     {&dark, -0.5f, CHANNEL_GREEN}};
    // The thread count outlives the test, so it is saved here and put back at the end.
    const int threadsBefore = omp_get_max_threads();
    for (const int threads : {1, 2, 3, 8}) {
        omp_set_num_threads(threads);
        WeightTable tables[3];
        int meanwhileRuns = 0;
        // The callback must run exactly once per call, whatever the number of threads, one
        // included.
        BuildWeightTables(sources, tables, 3, [&] { ++meanwhileRuns; });
        EXPECT_EQ(meanwhileRuns, 1) << threads;
        for (int k = 0; k < 3; ++k) {
            const WeightTable alone =
                BuildWeightTable(*sources[k].samples, sources[k].variation, sources[k].selector);
            EXPECT_EQ(tables[k].total, alone.total) << threads << " " << k;
            EXPECT_TRUE(std::equal(tables[k].runningSums.begin(), tables[k].runningSums.end(),
                                   alone.runningSums.begin(), alone.runningSums.end()));
            EXPECT_EQ(tables[k].levels, alone.levels);
        }
    }
    omp_set_num_threads(threadsBefore);
}
