/*
 * Checks curve evaluation on small hand-made curves. MakeCurve turns a list of points into a
 * record and EvaluateCurve is asked for its height at chosen positions; the last test writes the
 * record's arrays and count directly to store counts that no list would give.
 */
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include "params/DefaultRecords.h"
#include "params/Evaluate.h"

namespace {

CurveRecord MakeCurve(std::initializer_list<std::pair<float, float>> points)
{
    // The default supplies a complete record; with the count back at 0, the points below replace
    // its own from index 0.
    CurveRecord curve = DefaultCurve(2.0f);
    curve.count = 0;
    for (auto [x, y] : points) {
        curve.x[curve.count] = x;
        curve.y[curve.count] = y;
        ++curve.count;
    }
    return curve;
}

}  // namespace

TEST(CurveEvaluate, DefaultIsFlatAtOneWithinAndOutsideTheRange)
{
    for (float top : {1.0f, 2.0f}) {
        const CurveRecord curve = DefaultCurve(top);
        for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 4.0f}) EXPECT_FLOAT_EQ(EvaluateCurve(curve, t), 1.0f) << t;
    }
    EXPECT_FLOAT_EQ(DefaultCurve(0.5f).y[1], 0.5f);
}

TEST(CurveEvaluate, EmptyAndSinglePointCurves)
{
    EXPECT_EQ(EvaluateCurve(MakeCurve({}), 0.5f), 0.0f);
    const CurveRecord single = MakeCurve({{0.7f, 0.25f}});
    for (float t : {0.0f, 0.7f, 1.0f}) EXPECT_EQ(EvaluateCurve(single, t), 0.25f);
}

TEST(CurveEvaluate, CatmullRomThroughPointsWithExtrapolatedEnds)
{
    const CurveRecord curve = MakeCurve({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
    EXPECT_FLOAT_EQ(EvaluateCurve(curve, 0.5f), 1.0f);
    // First segment: p0 = 2*0 - 1 = -1, p1 = 0, p2 = 1, p3 = 0, u = 0.5:
    // 0.5 * ((-2 + 4 - 0) * 0.25 + 2 * 0.5 + (1 + 0 - 3 + 0) * 0.125) = 0.625.
    EXPECT_FLOAT_EQ(EvaluateCurve(curve, 0.25f), 0.625f);
    EXPECT_FLOAT_EQ(EvaluateCurve(curve, 1.5f), EvaluateCurve(curve, 1.0f));
}

TEST(CurveEvaluate, UndershootIsCutAtZeroAndOvershootIsKept)
{
    // A steep drop followed by a flat tail overshoots both ways around the drop.
    const CurveRecord curve = MakeCurve({{0.0f, 2.0f}, {0.1f, 2.0f}, {0.2f, 0.0f}, {0.3f, 0.0f}, {1.0f, 0.0f}});
    // Halfway through the first segment the spline gives 2 + 0.25 - 0.125 = 2.125, which is kept;
    // halfway from 0.2 to 0.3 it gives -0.125, which must come back as 0.
    float lowest = 1.0f, highest = 0.0f;
    for (int i = 0; i <= 100; ++i) {
        const float value = EvaluateCurve(curve, i / 100.0f);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_EQ(lowest, 0.0f);
    EXPECT_GT(highest, 2.0f);
}

TEST(CurveEvaluate, SegmentNarrowerThanTheMinimumYieldsItsLeftPoint)
{
    // The second and third points are only 0.00005 apart. Interpolating at 0.50002 would give
    // about 0.6, so 0.4 shows that the left point is used as it is.
    const CurveRecord curve = MakeCurve({{0.0f, 0.2f}, {0.5f, 0.4f}, {0.50005f, 0.9f}, {1.0f, 0.9f}});
    EXPECT_FLOAT_EQ(EvaluateCurve(curve, 0.50002f), 0.4f);
}

TEST(CurveEvaluate, StoredCountBeyondTheArraysIsClamped)
{
    CurveRecord curve = DefaultCurve(1.0f);
    for (int i = 0; i < CURVE_MAX_POINTS; ++i) {
        curve.x[i] = i / 15.0f;
        curve.y[i] = 0.5f;
    }
    // All stored heights are 0.5, so a count cut to the array length still gives 0.5. A negative
    // count acts as an empty curve.
    curve.count = 1000;
    EXPECT_FLOAT_EQ(EvaluateCurve(curve, 1.0f), 0.5f);
    curve.count = -3;
    EXPECT_EQ(EvaluateCurve(curve, 0.5f), 0.0f);
}
