#include <gtest/gtest.h>
#include "raster/Coverage.h"

static DrawParticle Record(float sx, float sy, float size, float lineWidth = 2.0f)
{
    DrawParticle q{};
    q.sx = sx;
    q.sy = sy;
    q.size = size;
    q.lineWidth = lineWidth;
    q.alpha = 1.0f;
    q.spriteIndex = -1;
    return q;
}

static float Coverage(const DrawParticle& q, int32_t shape, float x, float y, bool roundCap = true)
{
    return computeCoverage(Point2{x, y}, q, shape, roundCap);
}

TEST(ShapeDistance, SegmentsAndArrows)
{
    const Point2 a{0, 0}, b{10, 0};
    EXPECT_FLOAT_EQ(sdSegment({5, 3}, a, b), 3.0f);
    EXPECT_FLOAT_EQ(sdSegment({13, 4}, a, b), 5.0f);  // round end
    EXPECT_FLOAT_EQ(sdSegmentSquare({5, -3}, a, b), 3.0f);
    EXPECT_EQ(sdSegmentSquare({10.01f, 0}, a, b), SHAPE_OUTSIDE);  // square end
    EXPECT_EQ(sdSegmentSquare({-0.01f, 0}, a, b), SHAPE_OUTSIDE);
    EXPECT_FLOAT_EQ(sdSegment({1, 1}, a, a), std::sqrt(2.0f));  // zero length stays finite
    // Shaft half width 1, head 4 long and 3 wide at its base.
    EXPECT_FLOAT_EQ(sdArrow({2, 2}, a, b, 1.0f, 4.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(sdArrow({8, 1}, a, b, 1.0f, 4.0f, 3.0f), 1.0f - 1.5f);
    EXPECT_EQ(sdArrow({10.5f, 0}, a, b, 1.0f, 4.0f, 3.0f), SHAPE_OUTSIDE);
    EXPECT_EQ(sdPolyline({0, 0}, {{0, 0}}), SHAPE_OUTSIDE);
    EXPECT_EQ(sdPolylineSquare({0, 0}, {{0, 0}}), SHAPE_OUTSIDE);
}

TEST(ShapeCoverage, LineCapsAreRoundOrCutExactly)
{
    DrawParticle q = Record(50, 50, 20, 4);  // from (40, 50) to (60, 50), half width 2
    EXPECT_EQ(Coverage(q, SHAPE_LINE, 50, 50, false), 1.0f);
    EXPECT_FLOAT_EQ(Coverage(q, SHAPE_LINE, 50, 52, false), 0.5f);  // sides ramped
    EXPECT_EQ(Coverage(q, SHAPE_LINE, 60.2f, 50, false), 0.0f);    // square end, no ramp
    EXPECT_GT(Coverage(q, SHAPE_LINE, 61.5f, 50, true), 0.9f);      // round end
    EXPECT_FLOAT_EQ(Coverage(q, SHAPE_LINE, 62, 50, true), 0.5f);
    q.rotZ = 90.0f;  // now vertical
    EXPECT_EQ(Coverage(q, SHAPE_LINE, 50, 59, false), 1.0f);
    EXPECT_EQ(Coverage(q, SHAPE_LINE, 59, 50, false), 0.0f);
}

TEST(ShapeCoverage, ArrowHeadAtTheEndAlongRotation)
{
    const DrawParticle q = Record(50, 50, 20, 2);  // head from x 53 to 60, 2.5 wide at its base
    EXPECT_FLOAT_EQ(Coverage(q, SHAPE_ARROW, 45, 51), 0.5f);   // shaft edge
    EXPECT_GT(Coverage(q, SHAPE_ARROW, 54, 51.5f), 0.9f);         // beside the shaft, inside the head
    EXPECT_EQ(Coverage(q, SHAPE_ARROW, 39.4f, 50), 0.0f);      // no cap at the tail
    EXPECT_EQ(Coverage(q, SHAPE_ARROW, 45, 52), 0.0f);
}

TEST(ShapeCoverage, CurveShapes)
{
    DrawParticle q = Record(0, 0, 20, 4);
    q.trail = {{20, 10}};
    EXPECT_EQ(Coverage(q, SHAPE_CURVE_LINE, 20, 10), 0.0f);  // one point draws nothing
    EXPECT_EQ(Coverage(q, SHAPE_CURVED_ARROW, 20, 10), 0.0f);
    // Square caps bent at 90 degrees: the outer corner is a disc, both ends are flat.
    q.trail = {{10, 30}, {10, 10}, {30, 10}};
    EXPECT_GT(Coverage(q, SHAPE_CURVE_LINE, 8.8f, 8.8f, false), 0.3f);
    EXPECT_EQ(Coverage(q, SHAPE_CURVE_LINE, 10, 30.3f, false), 0.0f);
    EXPECT_EQ(Coverage(q, SHAPE_CURVE_LINE, 30.3f, 10, false), 0.0f);
    EXPECT_GT(Coverage(q, SHAPE_CURVE_LINE, 10, 31, true), 0.9f);
    // Joints closer to an end than the half width do not round that end off.
    for (const auto& trail : {std::vector<Point2>{{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}}) {
        q.trail = trail;
        EXPECT_EQ(Coverage(q, SHAPE_CURVE_LINE, -0.5f, 0, false), 0.0f);
        EXPECT_EQ(Coverage(q, SHAPE_CURVE_LINE, trail.back().x + 0.5f, 0, false), 0.0f);
        EXPECT_EQ(Coverage(q, SHAPE_CURVE_LINE, 0.5f, 0, false), 1.0f);
    }
    q.trail = {{10, 30}, {10, 10}, {30, 10}};
    // The curved arrow's head points away from the curve, past the head point.
    const float headLen = std::fmax(20 * 0.15f, 2 * 3.0f);
    EXPECT_GT(Coverage(q, SHAPE_CURVED_ARROW, 10, 30 + headLen * 0.5f), 0.5f);
    EXPECT_EQ(Coverage(q, SHAPE_CURVE_LINE, 10, 30 + headLen * 0.5f), 0.0f);
}

TEST(ShapeCoverage, FlatShapes)
{
    DrawParticle q = Record(50, 50, 10);
    EXPECT_FLOAT_EQ(Coverage(q, SHAPE_CIRCLE, 60, 50), 0.5f);
    EXPECT_FLOAT_EQ(Coverage(q, SHAPE_SOFT_CIRCLE, 55, 50), 0.5f);
    EXPECT_FLOAT_EQ(Coverage(q, SHAPE_SQUARE, 59, 59), 1.0f);
    EXPECT_FLOAT_EQ(Coverage(q, SHAPE_SQUARE, 60, 55), 0.5f);
    // Triangle: apex below the centre, flat side above at half the radius.
    EXPECT_GT(Coverage(q, SHAPE_TRIANGLE, 50, 58), 0.9f);
    EXPECT_FLOAT_EQ(Coverage(q, SHAPE_TRIANGLE, 50, 45), 0.5f);
    EXPECT_EQ(Coverage(q, SHAPE_TRIANGLE, 50, 43), 0.0f);
    q.rotZ = 180.0f;
    EXPECT_GT(Coverage(q, SHAPE_TRIANGLE, 50, 42), 0.9f);
    // Tilted: foreshortened along y; edge-on at 90 degrees, a sliver at 87.
    q.rotZ = 0.0f;
    q.rotX = 60.0f;
    EXPECT_NEAR(Coverage(q, SHAPE_CIRCLE, 50, 55), 0.5f, 1e-5f);
    q.rotX = 90.0f;
    EXPECT_EQ(Coverage(q, SHAPE_CIRCLE, 50, 50), 0.0f);
    q.rotX = 87.0f;
    EXPECT_EQ(Coverage(q, SHAPE_CIRCLE, 50, 50), 1.0f);
    EXPECT_EQ(Coverage(q, SHAPE_CIRCLE, 50, 52), 0.0f);
    q.rotX = 0.0f;
    q.rotY = 91.0f;
    EXPECT_EQ(Coverage(q, SHAPE_SQUARE, 50, 50), 0.0f);
    EXPECT_EQ(Coverage(q, SHAPE_LAYER, 50, 50), 0.0f);
}

TEST(ShapeCoverage, DepthOfFieldWidensTheRamp)
{
    DrawParticle q = Record(0, 0, 10);
    q.cocRadius = 0.3f;  // blur width stays 1
    EXPECT_NEAR(Coverage(q, SHAPE_CIRCLE, 10.4f, 0), 0.1f, 1e-5f);
    q.cocRadius = 4.0f;  // blur width 8: fades from 6 to 14
    EXPECT_EQ(Coverage(q, SHAPE_CIRCLE, 6, 0), 1.0f);
    EXPECT_FLOAT_EQ(Coverage(q, SHAPE_CIRCLE, 10, 0), 0.5f);
    EXPECT_EQ(Coverage(q, SHAPE_CIRCLE, 14, 0), 0.0f);
    q.size = 4.0f;
    q.cocRadius = 5.0f;  // soft circle reaches 9
    EXPECT_FLOAT_EQ(Coverage(q, SHAPE_SOFT_CIRCLE, 4.5f, 0), 0.5f);
    EXPECT_EQ(Coverage(q, SHAPE_SOFT_CIRCLE, 9.01f, 0), 0.0f);
}

// Each shape covers a point just inside its reach from its skeleton and nothing just outside:
// a reach too short would lose pixels from every bound built on it, one too long would only
// waste work. The points lie where each shape extends farthest: along x for the discs and the
// square, towards the triangle's apex, across a stroke's middle, across an arrow's head where it
// is widest.
TEST(ShapeCoverage, EveryShapeEndsAtItsReach)
{
    struct Case {
        int32_t shape;
        Point2 skeleton;  // the nearest point of the skeleton
        Point2 out;       // the direction the reach is measured in
    };
    // Centre (20, 20), size 8, line width 3: strokes from (16, 20) to (24, 20); the arrow's head
    // starts 0.65 of the size along it, the curved arrow's at its first trail point.
    const Case cases[] = {
        {SHAPE_CIRCLE, {20, 20}, {1, 0}},
        {SHAPE_SOFT_CIRCLE, {20, 20}, {1, 0}},
        {SHAPE_TRIANGLE, {20, 20}, {0, 1}},
        {SHAPE_SQUARE, {20, 20}, {1, 0}},
        {SHAPE_LINE, {20, 20}, {0, 1}},
        {SHAPE_ARROW, {16 + 0.65f * 8 + 0.001f, 20}, {0, 1}},
        {SHAPE_CURVE_LINE, {20, 20}, {0, 1}},
        {SHAPE_CURVED_ARROW, {24.001f, 20}, {0, 1}},
    };
    for (const Case& c : cases)
        for (float cocRadius : {0.0f, 3.0f}) {
            SCOPED_TRACE(testing::Message() << "shape " << c.shape << ", circle of confusion " << cocRadius);
            DrawParticle q = Record(20, 20, 8, 3);
            q.cocRadius = cocRadius;
            q.trail = {{24, 20}, {16, 20}};
            const float reach = ShapeReachOf(c.shape, q);
            auto at = [&](float d) {
                return Coverage(q, c.shape, c.skeleton.x + c.out.x * d, c.skeleton.y + c.out.y * d);
            };
            EXPECT_GT(at(reach - 0.05f), 0.0f);
            EXPECT_EQ(at(reach + 0.05f), 0.0f);
        }
}

TEST(ShapeCoverage, AccumulatesOnlyAboveTheThreshold)
{
    DrawParticle q = Record(0, 0, 10);
    q.r = 1.0f;
    q.alpha = 0.5f;
    float r = 0, g = 0, b = 0, a = 0;
    accumParticle({10.49f, 0}, q, SHAPE_CIRCLE, BLEND_NORMAL, true, r, g, b, a);  // coverage 0.01
    EXPECT_NEAR(a, 0.005f, 1e-6f);
    accumParticle({10.4995f, 0}, q, SHAPE_CIRCLE, BLEND_NORMAL, true, r, g, b, a);  // coverage below 0.001
    EXPECT_NEAR(a, 0.005f, 1e-6f);
    EXPECT_FALSE(inBounds({0, 12.1f}, q, SHAPE_CIRCLE));
}
