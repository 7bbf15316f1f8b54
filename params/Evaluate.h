// Evaluation of the curve and gradient records; pure, safe on any thread.
#pragma once
#include "params/Records.h"

struct ColorRgb {
    float r, g, b;
};

// The curve's value at life fraction t: a uniform Catmull-Rom spline, never below 0.
float EvaluateCurve(const CurveRecord& curve, float t);

// The gradient's colour at position t, smoothstepped between stops.
ColorRgb EvaluateGradient(const GradientRecord& gradient, float t);
