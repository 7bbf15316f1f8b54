/*
 * Blends two records into a copy of the left one, so whatever the loops skip stays the left's.
 */
#include "params/RecordInterpolate.h"
#include <algorithm>
#include "params/Evaluate.h"
#include "params/RecordCounts.h"

namespace {

float Blend(float left, float right, float f) { return left + (right - left) * f; }

}  // namespace

GradientRecord InterpolateGradient(const GradientRecord& left, const GradientRecord& right, float f)
{
    GradientRecord result = left;
    // With 5 stops on the left and 3 on the right, the left's last two stay unblended.
    const int n = std::min(GradientStopCount(left), GradientStopCount(right));
    for (int i = 0; i < n; ++i) {
        const GradientStop& l = left.stops[i];
        const GradientStop& r = right.stops[i];
        result.stops[i] = {Blend(l.position, r.position, f), Blend(l.red, r.red, f), Blend(l.green, r.green, f),
                           Blend(l.blue, r.blue, f)};
    }
    return result;
}

CurveRecord InterpolateCurve(const CurveRecord& left, const CurveRecord& right, float f)
{
    CurveRecord result = left;
    const int n = CurvePointCount(left);
    // Sampling the right curve at the left's x lets the two differ in point count and spacing.
    for (int i = 0; i < n; ++i) result.y[i] = Blend(left.y[i], EvaluateCurve(right, left.x[i]), f);
    return result;
}
