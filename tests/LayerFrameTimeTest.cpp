/*
 * Checks how LayerFrameTime turns a time type, a particle's birth and random value, and a clock
 * into a layer time. It returns whether a frame shows at all and writes the time through its last
 * argument.
 */
#include <gtest/gtest.h>
#include "params/RenderSettings.h"
#include "raster/LayerFrameTime.h"

namespace {

struct FrameTimeCase {
    const char* what;
    int32_t timeType;
    float timeSeconds;
    float frameRandom;
    int32_t timeStep;
    int32_t expected;  // -1: no frame
};

}  // namespace

// A 10-frame layer at 30 frames per second (time scale 30, one unit per frame); particles born at 0.
TEST(LayerFrameTime, EveryTimeType)
{
    // With 10 frames, random still gives 0.55 x 9 = 4.95, so 4. The other random types start at
    // 0.55 x 10 = 5.5: after 0.1 s that is 8.5, so 8; after 0.2 s it is 11.5, which is past the
    // end for play once and wraps to 1 in the loop.
    const FrameTimeCase cases[] = {
        {"current time", TIME_CURRENT, 0.4f, 0.9f, 1, 17},
        {"unused code 2 as current time", 2, 0.4f, 0.9f, 1, 17},
        {"play once", TIME_BIRTH_ONCE, 0.2f, 0.0f, 1, 6},
        {"play once past the end", TIME_BIRTH_ONCE, 0.4f, 0.0f, 1, -1},
        {"play once before birth", TIME_BIRTH_ONCE, -0.1f, 0.0f, 1, -1},
        {"play once snapped to the step", TIME_BIRTH_ONCE, 0.1f, 0.0f, 2, 2},
        {"loop at 2.5 lengths shows the middle", TIME_BIRTH_LOOP, 25.0f / 30.0f, 0.0f, 1, 5},
        {"loop wraps negative ages", TIME_BIRTH_LOOP, -0.1f, 0.0f, 1, 7},
        {"stretch at 0.5 s", TIME_BIRTH_STRETCH, 0.5f, 0.0f, 1, 4},
        {"stretch from 1 s on is the last frame", TIME_BIRTH_STRETCH, 3.0f, 0.0f, 1, 9},
        {"stretch before birth", TIME_BIRTH_STRETCH, -1.0f, 0.0f, 1, 0},
        {"random still", TIME_RANDOM_STILL, 5.0f, 0.55f, 1, 4},
        {"random play once", TIME_RANDOM_ONCE, 0.1f, 0.55f, 1, 8},
        {"random play once past the end", TIME_RANDOM_ONCE, 0.2f, 0.55f, 1, -1},
        {"random play once before birth", TIME_RANDOM_ONCE, -1.0f, 0.55f, 1, 0},
        {"random loop", TIME_RANDOM_LOOP, 0.2f, 0.55f, 1, 1},
    };
    for (const FrameTimeCase& c : cases) {
        const LayerClock clock{17, c.timeStep, 30, c.timeSeconds, 10};
        // No case expects -99, so returning true without writing a time fails.
        int32_t t = -99;
        const bool shown = LayerFrameTime(c.timeType, 0.0f, c.frameRandom, clock, &t);
        EXPECT_EQ(shown ? t : -1, c.expected) << c.what;
    }
}

TEST(LayerFrameTime, AbsurdAgesStayInRange)
{
    // The age comes to about 9e34 units, far outside int32_t. Converting such a float directly is
    // undefined, so it has to be wrapped or rejected while still a float.
    const LayerClock clock{0, 1, 30000, 3.0e30f, 7};
    int32_t t = -99;
    ASSERT_TRUE(LayerFrameTime(TIME_RANDOM_LOOP, 0.0f, 0.5f, clock, &t));
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 7);
    EXPECT_FALSE(LayerFrameTime(TIME_BIRTH_ONCE, 0.0f, 0.5f, clock, &t));
}
