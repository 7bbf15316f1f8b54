// Records between two keyframes at fraction f: the left record's shape with blended values.
#pragma once
#include "params/Records.h"

// Stops below the smaller count blend position and colour; count, selection and the rest stay the left's.
GradientRecord InterpolateGradient(const GradientRecord& left, const GradientRecord& right, float f);

// The left's points keep their x; each y moves toward the right curve sampled at that x.
CurveRecord InterpolateCurve(const CurveRecord& left, const CurveRecord& right, float f);
