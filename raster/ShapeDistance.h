// Distances from a pixel to the segments, arrows and polylines the shapes are made of. The pixel
// is a Point2 or a LanePoint of several pixels (raster/Lanes.h); the shape's points are Point2.
#pragma once
#include <vector>
#include "raster/DrawParticle.h"
#include "raster/Lanes.h"

constexpr float SHAPE_OUTSIDE = 1e9f;   // distance meaning "outside this piece of the shape"
constexpr float SHAPE_EPSILON = 1e-12f;  // keeps zero-length segments finite

template <typename P, typename Q>
MORVIX_LANE auto Sub(P a, Q b)
{
    return PointOf<decltype(a.x - b.x)>{a.x - b.x, a.y - b.y};
}
template <typename P, typename Q>
MORVIX_LANE auto Dot(P a, Q b)
{
    return a.x * b.x + a.y * b.y;
}
inline float SafeLength(Point2 v) { return std::sqrt(Dot(v, v) + SHAPE_EPSILON); }

// The lane type of a point's coordinates.
template <typename P>
using CoordOf = decltype(P{}.x);

// Distance to the segment a-b with round ends.
template <typename P = Point2>
MORVIX_LANE CoordOf<P> sdSegment(P p, Point2 a, Point2 b)
{
    typedef CoordOf<P> F;
    const Point2 ab = Sub(b, a);
    const P ap = Sub(p, a);
    F t = Dot(ap, ab) / (Dot(ab, ab) + SHAPE_EPSILON);
    t = Select(t < 0.0f, F(0.0f), Select(t > 1.0f, F(1.0f), t));
    const P q{a.x + t * ab.x, a.y + t * ab.y};
    const P pq = Sub(p, q);
    return Sqrt(Dot(pq, pq));
}

// Distance to the segment's line within its length; square ends cut exactly at a and b.
template <typename P = Point2>
MORVIX_LANE CoordOf<P> sdSegmentSquare(P p, Point2 a, Point2 b)
{
    typedef CoordOf<P> F;
    const Point2 ab = Sub(b, a);
    const P ap = Sub(p, a);
    const float len = SafeLength(ab);
    const F along = Dot(ap, ab) / len;
    const F perp = Abs(ap.x * (-ab.y) + ap.y * ab.x) / len;
    return Select((along < 0.0f) | (along > len), F(SHAPE_OUTSIDE), perp);
}

// Signed distance to an arrow from a to b with its head at b; negative inside.
template <typename P = Point2>
MORVIX_LANE CoordOf<P> sdArrow(P p, Point2 a, Point2 b, float shaftHalfW, float headLen, float headHalfW)
{
    typedef CoordOf<P> F;
    const Point2 ab = Sub(b, a);
    const P ap = Sub(p, a);
    const float len = SafeLength(ab);
    const Point2 u{ab.x / len, ab.y / len};
    const Point2 n{-u.y, u.x};
    const F along = Dot(ap, u);
    const F perp = Abs(Dot(ap, n));
    const float shaftEnd = len - headLen;
    const MaskOf<F> inShaft = (along >= 0.0f) & (along <= shaftEnd);
    const MaskOf<F> inHead = (along > shaftEnd) & (along <= len);
    const F t = (along - shaftEnd) / headLen;
    return Select(inShaft, perp - shaftHalfW, Select(inHead, perp - headHalfW * (1.0f - t), F(SHAPE_OUTSIDE)));
}

// Round-ended polyline: the nearest of its segments.
template <typename P = Point2>
MORVIX_LANE CoordOf<P> sdPolyline(P p, const std::vector<Point2>& points)
{
    CoordOf<P> d = SHAPE_OUTSIDE;
    for (size_t k = 1; k < points.size(); ++k) d = Min(d, sdSegment(p, points[k - 1], points[k]));
    return d;
}

// Square-ended polyline: square segments, with discs filling the joints except where
// a disc would round off one of the two ends.
template <typename P = Point2>
MORVIX_LANE CoordOf<P> sdPolylineSquare(P p, const std::vector<Point2>& points)
{
    typedef CoordOf<P> F;
    const size_t n = points.size();
    F d = SHAPE_OUTSIDE;
    for (size_t k = 1; k < n; ++k) d = Min(d, sdSegmentSquare(p, points[k - 1], points[k]));
    if (n < 3) return d;
    const Point2 first = Sub(points[1], points[0]);
    const Point2 last = Sub(points[n - 1], points[n - 2]);
    const MaskOf<F> behindStart = Dot(Sub(p, points[0]), first) / SafeLength(first) < 0.0f;
    const MaskOf<F> beyondEnd = Dot(Sub(p, points[n - 1]), last) / SafeLength(last) > 0.0f;
    for (size_t k = 1; k + 1 < n; ++k) {
        const MaskOf<F> skipped = (behindStart & (k == 1)) | (beyondEnd & (k == n - 2));
        const P pk = Sub(p, points[k]);
        d = Select(skipped, d, Min(d, Sqrt(Dot(pk, pk))));
    }
    return d;
}
