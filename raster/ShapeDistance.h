// Distances from a pixel to the segments, arrows and polylines the shapes are made of.
#pragma once
#include <cmath>
#include <vector>
#include "raster/DrawParticle.h"

constexpr float SHAPE_OUTSIDE = 1e9f;   // distance meaning "outside this piece of the shape"
constexpr float SHAPE_EPSILON = 1e-12f;  // keeps zero-length segments finite

inline Point2 Sub(Point2 a, Point2 b) { return Point2{a.x - b.x, a.y - b.y}; }
inline float Dot(Point2 a, Point2 b) { return a.x * b.x + a.y * b.y; }
inline float SafeLength(Point2 v) { return std::sqrt(Dot(v, v) + SHAPE_EPSILON); }

// Distance to the segment a-b with round ends.
inline float sdSegment(Point2 p, Point2 a, Point2 b)
{
    const Point2 ab = Sub(b, a);
    const Point2 ap = Sub(p, a);
    float t = Dot(ap, ab) / (Dot(ab, ab) + SHAPE_EPSILON);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const Point2 q{a.x + t * ab.x, a.y + t * ab.y};
    const Point2 pq = Sub(p, q);
    return std::sqrt(Dot(pq, pq));
}

// Distance to the segment's line within its length; square ends cut exactly at a and b.
inline float sdSegmentSquare(Point2 p, Point2 a, Point2 b)
{
    const Point2 ab = Sub(b, a);
    const Point2 ap = Sub(p, a);
    const float len = SafeLength(ab);
    const float along = Dot(ap, ab) / len;
    const float perp = std::fabs(ap.x * (-ab.y) + ap.y * ab.x) / len;
    if (along < 0.0f || along > len) return SHAPE_OUTSIDE;
    return perp;
}

// Signed distance to an arrow from a to b with its head at b; negative inside.
inline float sdArrow(Point2 p, Point2 a, Point2 b, float shaftHalfW, float headLen, float headHalfW)
{
    const Point2 ab = Sub(b, a);
    const Point2 ap = Sub(p, a);
    const float len = SafeLength(ab);
    const Point2 u{ab.x / len, ab.y / len};
    const Point2 n{-u.y, u.x};
    const float along = Dot(ap, u);
    const float perp = std::fabs(Dot(ap, n));
    const float shaftEnd = len - headLen;
    if (along >= 0.0f && along <= shaftEnd) return perp - shaftHalfW;
    if (along > shaftEnd && along <= len) {
        const float t = (along - shaftEnd) / headLen;
        return perp - headHalfW * (1.0f - t);
    }
    return SHAPE_OUTSIDE;
}

// Round-ended polyline: the nearest of its segments.
inline float sdPolyline(Point2 p, const std::vector<Point2>& points)
{
    float d = SHAPE_OUTSIDE;
    for (size_t k = 1; k < points.size(); ++k) d = std::fmin(d, sdSegment(p, points[k - 1], points[k]));
    return d;
}

// Square-ended polyline: square segments, with discs filling the joints except where
// a disc would round off one of the two ends.
inline float sdPolylineSquare(Point2 p, const std::vector<Point2>& points)
{
    const size_t n = points.size();
    float d = SHAPE_OUTSIDE;
    for (size_t k = 1; k < n; ++k) d = std::fmin(d, sdSegmentSquare(p, points[k - 1], points[k]));
    if (n < 3) return d;
    const Point2 first = Sub(points[1], points[0]);
    const Point2 last = Sub(points[n - 1], points[n - 2]);
    const bool behindStart = Dot(Sub(p, points[0]), first) / SafeLength(first) < 0.0f;
    const bool beyondEnd = Dot(Sub(p, points[n - 1]), last) / SafeLength(last) > 0.0f;
    for (size_t k = 1; k + 1 < n; ++k) {
        if ((k == 1 && behindStart) || (k == n - 2 && beyondEnd)) continue;
        const Point2 pk = Sub(p, points[k]);
        d = std::fmin(d, std::sqrt(Dot(pk, pk)));
    }
    return d;
}
