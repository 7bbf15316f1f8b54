// Anti-aliased coverage of every drawn shape at one pixel, and one particle's
// contribution to one pixel.
#pragma once
#include <cmath>
#include <cstdint>
#include <type_traits>
#include "params/Angles.h"
#include "params/RenderSettings.h"
#include "raster/Blend.h"
#include "raster/DrawParticle.h"
#include "raster/ShapeDistance.h"
#include "raster/ShapeTable.h"

constexpr float COVERAGE_MIN = 0.001f;         // smallest coverage that is drawn
constexpr float SHAPE_EDGE_ON = 0.05f;         // flat shapes with a smaller tilt cosine are not drawn
constexpr float ARROW_HEAD_LENGTH = 0.35f;     // of the size
constexpr float CURVED_HEAD_LENGTH = 0.15f;    // of the size, or at least
constexpr float CURVED_HEAD_MIN = 3.0f;        // this many half line widths
constexpr float CURVED_HEAD_BACK = 0.1f;       // of the head length, behind the head point

// What a record needs once (its trigonometry and end points), so per-pixel work has none.
struct ShapeFrame {
    float halfLW, blurW, r;
    Point2 e;     // "Line" and "Arrow": half the segment, along rotZ
    Point2 a, b;  // their end points; the arrow's head is at b
    float cosX, cosY, cosZ, sinZ;  // flat shapes
    bool upright;                  // flat and not turned at all: local and screen offsets agree
    bool headed;  // "Curved Arrow" whose trail gives it a head
    float headLen;
    Point2 headBase, headTip;
};

// Pixels a bound adds to a shape's reach, so rounding in its own arithmetic or in the coverage's
// never drops a covered pixel.
constexpr float REACH_ROUNDING = 1.0f;

template <typename F>
MORVIX_LANE F Clamp01(F v)
{
    return Select(v < 0.0f, F(0.0f), Select(v > 1.0f, F(1.0f), v));
}

// A linear ramp one blur width wide centred on the edge; inside is positive.
template <typename F>
MORVIX_LANE F Ramp(F inside, float blurW)
{
    return Clamp01(inside / blurW + 0.5f);
}

inline float BlurWidth(float cocRadius) { return std::fmax(1.0f, 2.0f * cocRadius); }

// How far from its skeleton a record of this shape covers anything (its row's reach).
inline float ShapeReachOf(int32_t shape, const DrawParticle& q)
{
    const ShapeReach k = ShapeOf(shape).reach;
    // A length the shape does not use stays out, so even an endless one adds nothing.
    float reach = 0.0f;
    if (k.sizes != 0.0f) reach += k.sizes * q.size;
    if (k.halfWidths != 0.0f) reach += std::fmax(0.0f, k.halfWidths * (q.lineWidth * 0.5f));
    if (k.blurWidths != 0.0f) reach += k.blurWidths * BlurWidth(q.cocRadius);
    if (k.cocRadii != 0.0f) reach += k.cocRadii * q.cocRadius;
    return reach;
}

inline ShapeFrame PrepareShape(const DrawParticle& q, int32_t shape)
{
    ShapeFrame f{};
    f.halfLW = q.lineWidth * 0.5f;
    f.blurW = BlurWidth(q.cocRadius);
    f.r = q.size;
    if (IsStrokeShape(shape)) {
        const float rad = q.rotZ * SHAPE_DEGREES_TO_RADIANS;
        f.e = Point2{std::cos(rad) * f.r * 0.5f, std::sin(rad) * f.r * 0.5f};
        f.a = Point2{q.sx - f.e.x, q.sy - f.e.y};
        f.b = Point2{q.sx + f.e.x, q.sy + f.e.y};
    } else if (shape == SHAPE_CURVED_ARROW) {
        f.headed = q.trail.size() >= 2;
        if (f.headed) {
            const Point2 p0 = q.trail[0];
            const Point2 back = Sub(p0, q.trail[1]);
            const float len = SafeLength(back);
            const Point2 u{back.x / len, back.y / len};
            f.headLen = std::fmax(f.r * CURVED_HEAD_LENGTH, f.halfLW * CURVED_HEAD_MIN);
            f.headTip = Point2{p0.x + u.x * f.headLen, p0.y + u.y * f.headLen};
            f.headBase = Point2{p0.x - u.x * f.headLen * CURVED_HEAD_BACK, p0.y - u.y * f.headLen * CURVED_HEAD_BACK};
        }
    } else if (IsFlatShape(shape)) {
        f.cosX = std::cos(q.rotX * SHAPE_DEGREES_TO_RADIANS);
        f.cosY = std::cos(q.rotY * SHAPE_DEGREES_TO_RADIANS);
        const float rad = q.rotZ * SHAPE_DEGREES_TO_RADIANS;
        f.cosZ = std::cos(rad);
        f.sinZ = std::sin(rad);
        f.upright = f.cosX == 1.0f && f.cosY == 1.0f && f.cosZ == 1.0f && f.sinZ == 0.0f;
    }
    return f;
}

inline bool EdgeOn(const ShapeFrame& f)
{
    return std::fabs(f.cosX) < SHAPE_EDGE_ON || std::fabs(f.cosY) < SHAPE_EDGE_ON;
}

// Half the width and height of the screen box around a flat shape: the square of its reach
// turned by rotZ and foreshortened by the tilt, plus the rounding pixel.
inline float FlatExtentX(const ShapeFrame& f, float reach)
{
    return reach * (std::fabs(f.cosY * f.cosZ) + std::fabs(f.cosX * f.sinZ)) + REACH_ROUNDING;
}
inline float FlatExtentY(const ShapeFrame& f, float reach)
{
    return reach * (std::fabs(f.cosY * f.sinZ) + std::fabs(f.cosX * f.cosZ)) + REACH_ROUNDING;
}

// Half the width and height of the box around (sx, sy) that holds every pixel a card shape
// (flat, "Line", "Arrow") can cover: the graphics card's bound and its tiles' reach.
inline Point2 CardShapeExtent(const DrawParticle& q, const ShapeFrame& f, int32_t shape)
{
    const float reach = ShapeReachOf(shape, q);
    if (IsStrokeShape(shape)) {
        const float ext = std::fmax(std::fabs(f.e.x), std::fabs(f.e.y)) + reach + REACH_ROUNDING;
        return Point2{ext, ext};
    }
    return Point2{FlatExtentX(f, reach), FlatExtentY(f, reach)};
}

template <typename F>
MORVIX_LANE F StrokeCoverage(F d, const ShapeFrame& f)
{
    return Ramp(f.halfLW - d, f.blurW);
}

template <typename P>
MORVIX_LANE CoordOf<P> CurveDistance(P p, const std::vector<Point2>& trail, bool roundCap)
{
    return roundCap ? sdPolyline(p, trail) : sdPolylineSquare(p, trail);
}

// Coverage of one shape code, chosen at compile time so a rasterizer can pick the
// shape once per frame rather than once per pixel. Edge-on flat shapes are the caller's
// to reject, once per record. p is one pixel (Point2) or several (LanePoint).
template <int32_t SHAPE, typename P>
MORVIX_LANE CoordOf<P> ShapeCoverage(P p, const DrawParticle& q, const ShapeFrame& f, bool roundCap)
{
    typedef CoordOf<P> F;
    if constexpr (SHAPE == SHAPE_LINE) {
        return StrokeCoverage(roundCap ? sdSegment(p, f.a, f.b) : sdSegmentSquare(p, f.a, f.b), f);
    } else if constexpr (SHAPE == SHAPE_ARROW) {
        const F d = sdArrow(p, f.a, f.b, f.halfLW, f.r * ARROW_HEAD_LENGTH, f.halfLW * ARROW_HEAD_WIDTH);
        return Ramp(-d, f.blurW);
    } else if constexpr (SHAPE == SHAPE_CURVE_LINE) {
        return StrokeCoverage(CurveDistance(p, q.trail, roundCap), f);
    } else if constexpr (SHAPE == SHAPE_CURVED_ARROW) {
        const F body = StrokeCoverage(CurveDistance(p, q.trail, roundCap), f);
        if (!f.headed) return body;
        const F dHead = sdArrow(p, f.headBase, f.headTip, f.halfLW, f.headLen, f.halfLW * ARROW_HEAD_WIDTH);
        return Max(Clamp01(0.5f - dHead / f.blurW), body);
    } else if constexpr (IsFlatShape(SHAPE)) {
        const F dx = p.x - q.sx;
        const F dy = p.y - q.sy;
        // Turning by 0 and dividing by 1 change nothing, so upright shapes skip both.
        const F lx = f.upright ? dx : (dx * f.cosZ + dy * f.sinZ) / f.cosY;
        const F ly = f.upright ? dy : (-dx * f.sinZ + dy * f.cosZ) / f.cosX;
        if constexpr (SHAPE == SHAPE_CIRCLE) {
            return Ramp(f.r - Sqrt(lx * lx + ly * ly), f.blurW);
        } else if constexpr (SHAPE == SHAPE_SOFT_CIRCLE) {
            // A linear fall-off from the centre; depth of field enlarges the disc.
            const F dist = Sqrt(lx * lx + ly * ly);
            const float R = f.r + q.cocRadius;
            return Select(dist <= R, 1.0f - dist / R, F(0.0f));
        } else if constexpr (SHAPE == SHAPE_TRIANGLE) {
            // Equilateral, circumradius r, apex at local (0, r).
            const F tx = lx / f.r;
            const F ty = ly / f.r;
            const F bottom = ty + 0.5f;
            const F left = 0.866f * tx - 0.5f * ty + 0.5f;
            const F right = -0.866f * tx - 0.5f * ty + 0.5f;
            const F m = Min(bottom, Min(left, right));
            return Ramp(m * f.r, f.blurW);
        } else {
            return Ramp(Min(f.r - Abs(lx), f.r - Abs(ly)), f.blurW);
        }
    } else {
        return F(0.0f);
    }
}

// Calls visit with the compile-time shape for a shape code; codes that are not coverage
// shapes ("Layer" included) are passed as 0.
template <typename Visit>
inline auto WithShape(int32_t shape, Visit&& visit)
{
    switch (shape) {
    case SHAPE_CIRCLE: return visit(std::integral_constant<int32_t, SHAPE_CIRCLE>{});
    case SHAPE_SOFT_CIRCLE: return visit(std::integral_constant<int32_t, SHAPE_SOFT_CIRCLE>{});
    case SHAPE_TRIANGLE: return visit(std::integral_constant<int32_t, SHAPE_TRIANGLE>{});
    case SHAPE_SQUARE: return visit(std::integral_constant<int32_t, SHAPE_SQUARE>{});
    case SHAPE_LINE: return visit(std::integral_constant<int32_t, SHAPE_LINE>{});
    case SHAPE_CURVE_LINE: return visit(std::integral_constant<int32_t, SHAPE_CURVE_LINE>{});
    case SHAPE_ARROW: return visit(std::integral_constant<int32_t, SHAPE_ARROW>{});
    case SHAPE_CURVED_ARROW: return visit(std::integral_constant<int32_t, SHAPE_CURVED_ARROW>{});
    default: return visit(std::integral_constant<int32_t, 0>{});
    }
}

inline float computeCoverage(Point2 p, const DrawParticle& q, int32_t shape, bool roundCap)
{
    const ShapeFrame f = PrepareShape(q, shape);
    if (IsFlatShape(shape) && EdgeOn(f)) return 0.0f;
    return WithShape(shape, [&](auto s) { return ShapeCoverage<decltype(s)::value>(p, q, f, roundCap); });
}

// The graphics card's cheap rejection test for the shapes it draws; it holds every pixel of
// non-zero coverage.
inline bool inBounds(Point2 p, const DrawParticle& q, int32_t shape)
{
    const Point2 ext = CardShapeExtent(q, PrepareShape(q, shape), shape);
    return std::fabs(p.x - q.sx) <= ext.x && std::fabs(p.y - q.sy) <= ext.y;
}

// One particle's contribution to one pixel, as the graphics-card kernel computes it for
// the shapes it draws.
inline void accumParticle(Point2 p, const DrawParticle& q, int32_t shape, int32_t mode, bool roundCap, float& dstR,
                          float& dstG, float& dstB, float& dstA)
{
    if (!inBounds(p, q, shape)) return;
    const float coverage = computeCoverage(p, q, shape, roundCap);
    if (coverage > COVERAGE_MIN) blendPixel(q.r, q.g, q.b, q.alpha * coverage, dstR, dstG, dstB, dstA, mode);
}
