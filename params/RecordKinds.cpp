/*
 * Maps reference constants and handle sizes to record kinds and back to sizes and pointers.
 */
#include "params/RecordKinds.h"
#include <cstdint>
#include "params/Records.h"

RecordKind RecordKindOfRefcon(const void* refconPV)
{
    const auto refcon = reinterpret_cast<std::intptr_t>(refconPV);
    if (refcon == REFCON_GRADIENT) return {true, 0.0f};
    if (refcon == REFCON_SCALE_CURVE) return {false, CURVE_TOP_SCALE};
    // Any constant not matched above counts as an opacity curve.
    return {false, CURVE_TOP_OPACITY};
}

RecordKind RecordKindOfSize(std::size_t handleSize)
{
    // Any size but a gradient's means a curve.
    return {handleSize == sizeof(GradientRecord), 0.0f};
}

std::size_t RecordSize(RecordKind kind) { return kind.gradient ? sizeof(GradientRecord) : sizeof(CurveRecord); }

void* RefconPointer(A_long refcon) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(refcon)); }
