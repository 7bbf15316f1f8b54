// Transfer modes and the straight-colour "source over" blend of one pixel, shared by
// every rasterizer so that all of them produce the same colours. Written over a lane type
// (raster/Lanes.h): the processor blends several pixels of a row at once with the same formulas.
#pragma once
#include <cstdint>
#include "params/RenderSettings.h"
#include "raster/Lanes.h"

// One colour channel of the transfer mode, source s over destination d.
template <typename F>
MORVIX_LANE F blendChannel(F s, F d, int32_t mode)
{
    switch (mode) {
    case BLEND_ADD:
        return d + s;
    case BLEND_SCREEN:
        return 1.0f - (1.0f - s) * (1.0f - d);
    case BLEND_MULTIPLY:
        return s * d;
    case BLEND_OVERLAY:  // tests the destination
        return Select(d < 0.5f, 2.0f * s * d, 1.0f - 2.0f * (1.0f - s) * (1.0f - d));
    case BLEND_SOFT_LIGHT:
        return Select(s < 0.5f, d - (1.0f - 2.0f * s) * d * (1.0f - d), d + (2.0f * s - 1.0f) * (Sqrt(d) - d));
    case BLEND_HARD_LIGHT:  // tests the source
        return Select(s < 0.5f, 2.0f * s * d, 1.0f - 2.0f * (1.0f - s) * (1.0f - d));
    case BLEND_COLOR_BURN:
        return Select(s < 0.001f, F(0.0f), Max(F(0.0f), 1.0f - (1.0f - d) / s));
    default:
        return s;
    }
}

// Mixes the mode's result into the source in proportion to the destination's alpha, so
// that over an empty pixel every mode lays down the plain source colour.
template <typename F>
MORVIX_LANE F MixedSource(F s, F d, F dstA, int32_t mode)
{
    if (mode == BLEND_NORMAL) return s;
    return s + dstA * (blendChannel(s, d, mode) - s);
}

// Straight colour over straight colour; the destination keeps the alpha-weighted average.
// Lanes outside on are left as they are.
template <typename F>
MORVIX_LANE void BlendLanes(F srcR, F srcG, F srcB, F srcA, F& dstR, F& dstG, F& dstB, F& dstA, int32_t mode,
                            MaskOf<F> on)
{
    const MaskOf<F> drawn = on & !(srcA < 0.001f);
    if (!Any(drawn)) return;
    const F keep = 1.0f - srcA;
    const F outA = srcA + dstA * keep;
    const MaskOf<F> coloured = drawn & (outA > 0.001f);
    if (Any(coloured)) {
        const F mixedR = MixedSource(srcR, dstR, dstA, mode);
        const F mixedG = MixedSource(srcG, dstG, dstA, mode);
        const F mixedB = MixedSource(srcB, dstB, dstA, mode);
        dstR = Select(coloured, (mixedR * srcA + dstR * dstA * keep) / outA, dstR);
        dstG = Select(coloured, (mixedG * srcA + dstG * dstA * keep) / outA, dstG);
        dstB = Select(coloured, (mixedB * srcA + dstB * dstA * keep) / outA, dstB);
    }
    dstA = Select(drawn, outA, dstA);
}

MORVIX_LANE void blendPixel(float srcR, float srcG, float srcB, float srcA, float& dstR, float& dstG, float& dstB,
                            float& dstA, int32_t mode)
{
    BlendLanes(srcR, srcG, srcB, srcA, dstR, dstG, dstB, dstA, mode, true);
}
