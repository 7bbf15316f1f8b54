// A control area in panel coordinates, as floats: every editor measure derives from it.
#pragma once
#include "AE_Effect.h"

struct ControlRect {
    float L, T, R, B;  // left, top, right, bottom
    float W, H;        // R - L, B - T
};

inline ControlRect MakeControlRect(const PF_Rect& frame)
{
    const float L = (float)frame.left, T = (float)frame.top, R = (float)frame.right, B = (float)frame.bottom;
    return ControlRect{L, T, R, B, R - L, B - T};
}

// The mouse position the host reports, in the control's coordinates.
struct MousePoint {
    float h, v;
};

inline MousePoint MakeMousePoint(const PF_Point& point) { return MousePoint{(float)point.h, (float)point.v}; }

// v clamped into [0, 1]; a NaN (from a control area of no width) counts as 0, so that no
// record is ever written a NaN.
inline float ClampUnit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
