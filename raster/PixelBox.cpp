/*
 * Turns the float extent of a shape into an inclusive range of pixels inside the buffer.
 * ShapePixelBox picks the extent by shape family: the ends of a stroke, the points of a trail, or
 * a flat shape's reach around its centre. Each route ends in ClampPixelBox, which handles the two
 * axes separately and fails if either is empty, so the box may be used only after a true result.
 */
#include "raster/PixelBox.h"
#include <cmath>
#include <vector>

namespace {

// Limiting to [-1, size] first keeps the integer conversion defined and changes no result.
bool ClampSpan(float lo, float hi, int32_t size, int32_t* first, int32_t* last)
{
    if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
    const float limit = (float)size;
    // With size 100, a span from -3.7 to -2.1 becomes -1 to -1, then first 0 and last -1, which is
    // empty. A span starting at 150 gives first 100 and last 99, empty as well.
    const int32_t a = (int32_t)std::fmin(std::fmax(lo, -1.0f), limit);
    const int32_t b = (int32_t)std::fmin(std::fmax(hi, -1.0f), limit);
    *first = a < 0 ? 0 : a;
    *last = b > size - 1 ? size - 1 : b;
    return *first <= *last;
}

struct Bounds {
    float x0, y0, x1, y1;
};

Bounds Include(Bounds b, Point2 p)
{
    return Bounds{std::fmin(b.x0, p.x), std::fmin(b.y0, p.y), std::fmax(b.x1, p.x), std::fmax(b.y1, p.y)};
}

// Reads points[0] as the starting box, so the list must not be empty; ShapePixelBox checks that
// beforehand.
Bounds PointBounds(const std::vector<Point2>& points)
{
    Bounds b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Point2& p : points) b = Include(b, p);
    return b;
}

bool Widened(Bounds b, float margin, int32_t width, int32_t height, PixelBox* box)
{
    return ClampPixelBox(b.x0 - margin, b.y0 - margin, b.x1 + margin, b.y1 + margin, width, height, box);
}

}  // namespace

bool ClampPixelBox(float x0, float y0, float x1, float y1, int32_t width, int32_t height, PixelBox* box)
{
    return ClampSpan(x0, x1, width, &box->x0, &box->x1) && ClampSpan(y0, y1, height, &box->y0, &box->y1);
}

bool ShapePixelBox(const DrawParticle& q, const ShapeFrame& f, int32_t shape, int32_t width, int32_t height,
                   PixelBox* box)
{
    const float reach = ShapeReachOf(shape, q);
    switch (ShapeOf(shape).family) {
    case ShapeFamily::STROKE:
        return Widened(Include(Bounds{f.a.x, f.a.y, f.a.x, f.a.y}, f.b), reach + REACH_ROUNDING, width, height, box);
    case ShapeFamily::CURVE: {
        if (q.trail.empty()) return false;
        Bounds b = PointBounds(q.trail);
        // The head's tip and base may lie beyond the trail's points, so a headed curve includes
        // them too.
        if (f.headed) b = Include(Include(b, f.headTip), f.headBase);
        return Widened(b, reach + REACH_ROUNDING, width, height, box);
    }
    default: {
        const float extX = FlatExtentX(f, reach);
        const float extY = FlatExtentY(f, reach);
        return ClampPixelBox(q.sx - extX, q.sy - extY, q.sx + extX, q.sy + extY, width, height, box);
    }
    }
}
