/*
 * Checks EvaluateGradient on the default gradient and on altered copies: colours at, between and
 * beyond the stops, then stop counts and positions that leave no ordinary segment to blend.
 */
#include <gtest/gtest.h>
#include "params/DefaultRecords.h"
#include "params/Evaluate.h"

namespace {

void ExpectColor(ColorRgb actual, ColorRgb expected)
{
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
}

}  // namespace

TEST(GradientEvaluate, DefaultGradientAtItsStopsAndBetween)
{
    const GradientRecord gradient = DefaultGradient();
    struct Case {
        float t;
        ColorRgb color;
    };
    // Positions outside 0 to 1 take the end stops' colours. At t = 0.25, halfway from yellow to
    // cyan, smoothstep gives 0.5 and so (0.5, 1, 0.5).
    const Case cases[] = {
        {-0.5f, {1.0f, 1.0f, 0.0f}}, {0.0f, {1.0f, 1.0f, 0.0f}},  {0.25f, {0.5f, 1.0f, 0.5f}},
        {0.5f, {0.0f, 1.0f, 1.0f}},  {1.0f, {1.0f, 0.4f, 0.7f}},  {2.0f, {1.0f, 0.4f, 0.7f}},
        // Smoothstep, not linear: u = 0.25 weighs (3 - 0.5) * 0.0625 = 0.15625.
        {0.125f, {0.84375f, 1.0f, 0.15625f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        ExpectColor(EvaluateGradient(gradient, c.t), c.color);
    }
}

TEST(GradientEvaluate, EmptySingleAndCoincidentStops)
{
    GradientRecord gradient = DefaultGradient();
    gradient.count = 0;
    ExpectColor(EvaluateGradient(gradient, 0.5f), {1.0f, 1.0f, 1.0f});
    gradient.count = 1;
    ExpectColor(EvaluateGradient(gradient, 0.9f), {1.0f, 1.0f, 0.0f});
    gradient = DefaultGradient();
    // Two stops at 0 leave a segment of no width, where the first stop's yellow is expected.
    gradient.stops[1].position = 0.0f;
    ExpectColor(EvaluateGradient(gradient, 0.0f), {1.0f, 1.0f, 0.0f});
}

TEST(GradientEvaluate, StoredCountBeyondTheArraysIsClamped)
{
    GradientRecord gradient = DefaultGradient();
    // One colour for every stop makes the answer independent of which of them the clamped count
    // selects.
    for (int i = 0; i < GRADIENT_MAX_STOPS; ++i) gradient.stops[i] = {i / 7.0f, 0.25f, 0.5f, 0.75f};
    gradient.count = 99;
    ExpectColor(EvaluateGradient(gradient, 1.0f), {0.25f, 0.5f, 0.75f});
    // A negative count is treated as empty and gives white.
    gradient.count = -1;
    ExpectColor(EvaluateGradient(gradient, 0.5f), {1.0f, 1.0f, 1.0f});
}
