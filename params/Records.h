// The curve and gradient records held by three parameters. Memory layout and
// stored (flattened) form are the same bytes: 32-bit little-endian fields, no pointers.
#pragma once
#include <cstdint>

constexpr int GRADIENT_MAX_STOPS = 8;
constexpr int CURVE_MAX_POINTS = 16;
constexpr int32_t GRADIENT_TAG = 1;
constexpr int32_t CURVE_TAG = 2;

struct GradientStop {
    float position;
    float red, green, blue;
};

struct GradientRecord {
    int32_t tag;    // always GRADIENT_TAG
    int32_t count;  // stops in use, 0 to 8
    GradientStop stops[GRADIENT_MAX_STOPS];
    int32_t selected;  // the editor's selected stop, -1 for none
};

struct CurveRecord {
    int32_t tag;  // always CURVE_TAG
    float top;    // top of the value range: bounds editing and drawing only
    int32_t count;  // points in use, 0 to 16
    float x[CURVE_MAX_POINTS];
    float y[CURVE_MAX_POINTS];
    float spare0[CURVE_MAX_POINTS];  // stored, never read
    float spare1[CURVE_MAX_POINTS];
};

static_assert(sizeof(GradientStop) == 16);
static_assert(sizeof(GradientRecord) == 140);
static_assert(sizeof(CurveRecord) == 268);
