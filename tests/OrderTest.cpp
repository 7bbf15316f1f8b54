/*
 * Checks that OrderByDepth puts the farthest record first and keeps the input order among equal
 * depths. Records tags the inputs, OrderByDepth sorts them in place, and Order reads the tags back
 * as a list of input positions. The larger test takes std::stable_sort as its reference and
 * repeats each case with one thread and with five.
 */
#include <gtest/gtest.h>
#include <omp.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "render/DepthOrder.h"
#include "tests/FineGrain.h"

// The one-point trail is made from the record's own depth, so a trail that ends up with another
// record can be noticed.
static std::vector<DrawParticle> Records(const std::vector<float>& depths)
{
    std::vector<DrawParticle> list;
    for (float d : depths) {
        DrawParticle q{};
        q.depth = d;
        q.spriteIndex = (int32_t)list.size();  // remembers the particle order
        q.trail = {{d, d}};
        list.push_back(q);
    }
    return list;
}

static std::vector<int32_t> Order(const std::vector<DrawParticle>& list)
{
    std::vector<int32_t> order;
    for (const DrawParticle& q : list) order.push_back(q.spriteIndex);
    return order;
}

// The first list has 20 at positions 1 and 3, then 10 at 0, 5 at 4 and 5, and -5 at 2, which gives
// the expected order directly.
TEST(Order, FarthestFirstAndStableForEqualDepths)
{
    std::vector<DrawParticle> list = Records({10, 20, -5, 20, 5, 5});
    OrderByDepth(list);
    EXPECT_EQ(Order(list), (std::vector<int32_t>{1, 3, 0, 4, 5, 2}));
    EXPECT_EQ(list[0].trail[0].x, 20.0f);  // records move with their trails
    list = Records({5, 5, 5});
    OrderByDepth(list);
    EXPECT_EQ(Order(list), (std::vector<int32_t>{0, 1, 2}));
    list.clear();
    OrderByDepth(list);
    EXPECT_TRUE(list.empty());
}

static std::vector<float> RandomDepths(size_t n, uint32_t state, float (*depthOf)(uint32_t))
{
    std::vector<float> depths;
    for (size_t i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps at 32 bits, so a given start value yields the same list in
        // each run.
        state = state * 1664525u + 1013904223u;
        depths.push_back(depthOf(state));
    }
    return depths;
}

// The top four bits give 0 to 15, so depths run from -4 to 11.
static float SixteenDepths(uint32_t r) { return (float)(r >> 28) - 4.0f; }  // many ties
static float AnyBits(uint32_t r)  // any finite float, also subnormals and both zeros
{
    // An exponent field of all ones would mean infinity or NaN. Clearing it leaves a zero or a
    // subnormal: 0x7f800001 becomes 0x00000001.
    const uint32_t bits = (r & 0x7f800000u) == 0x7f800000u ? r & 0x807fffffu : r;
    float depth;
    std::memcpy(&depth, &bits, sizeof depth);
    return depth;
}
// An integer from -8388608 to 8388607, exact in a float, times 2 to a power from -32 to 31. The
// six bits that choose the power are not part of the integer.
static float WideRange(uint32_t r) { return std::ldexp((float)(r >> 8) - 8388608.0f, (int)(r & 63) - 32); }

TEST(Order, SameOrderAsAStableSortOfTheRecords)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<float> depths;
    } cases[] = {
        {"equal", {5, 5, 5, 5}},
        {"negatives", {-1, -3, -2, -3, -0.5f, -1}},
        {"signed zeros compare equal", {0.0f, -0.0f, 1, 0.0f, -0.0f, -1}},
        {"mixed", {10, 20, -5, 20, 5, 5, -0.0f, 7, 1e-40f, -1e-40f}},
        {"only the high bits differ", {1, 4, 2, 1, 65536, 0.5f, 4}},
        {"infinities", {inf, 1, -inf, inf, -1e38f, 3.4e38f, -inf}},
        {"sixteen depths", RandomDepths(2000, 12345, SixteenDepths)},
        {"any finite float", RandomDepths(50000, 777, AnyBits)},
        {"wide range", RandomDepths(50000, 4242, WideRange)},
        {"NaN", {3, nan, 1, -nan, 2, 3, inf, nan, -0.0f, 0.0f}},
    };
    const FineGrain fine;  // the small lists are split among the workers as long ones are
    // The thread count outlives the test, so it is put back at the end for those that follow.
    const int saved = omp_get_max_threads();
    for (const auto& c : cases) {
        const std::vector<DrawParticle> list = Records(c.depths);
        std::vector<DrawParticle> expected = list;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const DrawParticle& a, const DrawParticle& b) { return a.depth > b.depth; });
        for (int threads : {1, 5}) {
            std::vector<DrawParticle> ordered = list;
            omp_set_num_threads(threads);
            OrderByDepth(ordered);
            EXPECT_EQ(Order(ordered), Order(expected)) << c.name << ", " << threads << " threads";
            // memcmp compares bits: with == a NaN would not match its own copy, and -0 would pass
            // for 0.
            for (const DrawParticle& q : ordered)  // each record arrives once, with its own trail
                ASSERT_TRUE(q.trail.size() == 1 && std::memcmp(&q.trail[0].x, &q.depth, sizeof(float)) == 0) << c.name;
        }
    }
    omp_set_num_threads(saved);
}
