// Curve (uniform Catmull-Rom) and gradient (smoothstep) evaluation.
#include "params/Evaluate.h"
#include <algorithm>
#include "params/RecordCounts.h"

// Below this spacing a segment counts as a jump: its local parameter is 0.
constexpr float SEGMENT_MIN_WIDTH = 0.0001f;

float EvaluateCurve(const CurveRecord& curve, float t)
{
    const int n = CurvePointCount(curve);
    if (n == 0) return 0.0f;
    if (n == 1) return curve.y[0];
    t = std::clamp(t, 0.0f, 1.0f);
    // The last segment serves when t lies beyond the x of every point.
    int s = n - 2;
    for (int i = 0; i <= n - 2; ++i) {
        if (t <= curve.x[i + 1]) {
            s = i;
            break;
        }
    }
    const float width = curve.x[s + 1] - curve.x[s];
    const float u = width > SEGMENT_MIN_WIDTH ? (t - curve.x[s]) / width : 0.0f;
    const float p1 = curve.y[s];
    const float p2 = curve.y[s + 1];
    // The end segments lack a neighbour: it is extrapolated along the segment.
    const float p0 = s >= 1 ? curve.y[s - 1] : 2.0f * p1 - p2;
    const float p3 = s < n - 2 ? curve.y[s + 2] : 2.0f * p2 - p1;
    // Gives p1 at u = 0 and p2 at u = 1. With only two points, y = 0 and 1, the extrapolated
    // neighbours are -1 and 2, the square and cubic terms vanish, and u = 0.25 gives 0.25: a
    // straight line.
    const float value = 0.5f * ((2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * (u * u) + (p2 - p0) * u +
                                (3.0f * p1 - p0 - 3.0f * p2 + p3) * (u * u * u)) +
                        p1;
    // The spline can swing past its points; only the part below 0 is cut, not an overshoot at the
    // top.
    return std::max(value, 0.0f);
}

static ColorRgb StopColor(const GradientStop& stop)
{
    return {stop.red, stop.green, stop.blue};
}

ColorRgb EvaluateGradient(const GradientRecord& gradient, float t)
{
    const int n = GradientStopCount(gradient);
    t = std::clamp(t, 0.0f, 1.0f);
    if (n == 0) return {1.0f, 1.0f, 1.0f};
    const GradientStop* stops = gradient.stops;
    // Must follow the test for n == 0, as it reads the first stop.
    if (n == 1 || t <= stops[0].position) return StopColor(stops[0]);
    if (t >= stops[n - 1].position) return StopColor(stops[n - 1]);
    for (int i = 0; i <= n - 2; ++i) {
        if (t <= stops[i + 1].position) {
            const GradientStop& a = stops[i];
            const GradientStop& b = stops[i + 1];
            const float width = b.position - a.position;
            const float u = width > SEGMENT_MIN_WIDTH ? (t - a.position) / width : 0.0f;
            // The slope is 0 at both stops. In the default gradient t = 0.125 gives u = 0.25 and w
            // = 0.15625, so red falls from 1 to 0.84375.
            const float w = (3.0f - 2.0f * u) * (u * u);
            return {a.red + (b.red - a.red) * w, a.green + (b.green - a.green) * w,
                    a.blue + (b.blue - a.blue) * w};
        }
    }
    // Reached only when every comparison fails, as with a NaN t.
    return StopColor(stops[n - 1]);
}
