// Point and stop counts as far as the arrays reach: a stored project may carry any count.
#pragma once
#include <algorithm>
#include "params/Records.h"

inline int CurvePointCount(const CurveRecord& curve)
{
    return std::clamp<int>(curve.count, 0, CURVE_MAX_POINTS);
}

inline int GradientStopCount(const GradientRecord& gradient)
{
    return std::clamp<int>(gradient.count, 0, GRADIENT_MAX_STOPS);
}
