// The records a new parameter value starts from.
#pragma once
#include "params/Records.h"

// Three stops: yellow at 0, cyan at 0.5, pink at 1; nothing selected.
GradientRecord DefaultGradient();

// A flat line at min(top, 1) from x = 0 to x = 1.
CurveRecord DefaultCurve(float top);
