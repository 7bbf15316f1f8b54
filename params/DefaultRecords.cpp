// The records a new "Color Gradient", "Scale over Life" or "Opacity over Life" starts from.
#include "params/DefaultRecords.h"
#include <algorithm>

GradientRecord DefaultGradient()
{
    GradientRecord gradient{};
    gradient.tag = GRADIENT_TAG;
    gradient.count = 3;
    gradient.stops[0] = {0.0f, 1.0f, 1.0f, 0.0f};
    gradient.stops[1] = {0.5f, 0.0f, 1.0f, 1.0f};
    gradient.stops[2] = {1.0f, 1.0f, 0.4f, 0.7f};
    gradient.selected = -1;
    return gradient;
}

CurveRecord DefaultCurve(float top)
{
    CurveRecord curve{};
    curve.tag = CURVE_TAG;
    curve.top = top;
    curve.count = 2;
    const float level = std::min(top, 1.0f);
    curve.x[0] = 0.0f;
    curve.y[0] = level;
    curve.x[1] = 1.0f;
    curve.y[1] = level;
    return curve;
}
