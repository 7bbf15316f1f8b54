// Which record an arbitrary-data parameter holds, told apart by the reference constant
// the parameter was defined with, or by a handle's size where there is no constant.
#pragma once
#include <cstddef>
#include "AE_Effect.h"

constexpr A_long REFCON_OPACITY_CURVE = 0xC01A;
constexpr A_long REFCON_SCALE_CURVE = 0xC01B;
constexpr A_long REFCON_GRADIENT = 0xC01C;

// Tops of the value range of a new curve.
constexpr float CURVE_TOP_SCALE = 2.0f;
constexpr float CURVE_TOP_OPACITY = 1.0f;

struct RecordKind {
    bool gradient;
    float top;  // curves only
};

RecordKind RecordKindOfRefcon(const void* refconPV);
RecordKind RecordKindOfSize(std::size_t handleSize);
std::size_t RecordSize(RecordKind kind);
void* RefconPointer(A_long refcon);
