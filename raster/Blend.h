// Transfer modes and the straight-colour "source over" blend of one pixel, shared by
// every rasterizer so that all of them produce the same colours.
#pragma once
#include <cmath>
#include <cstdint>
#include "params/RenderSettings.h"

// One colour channel of the transfer mode, source s over destination d.
inline float blendChannel(float s, float d, int32_t mode)
{
    switch (mode) {
    case BLEND_ADD:
        return d + s;
    case BLEND_SCREEN:
        return 1.0f - (1.0f - s) * (1.0f - d);
    case BLEND_MULTIPLY:
        return s * d;
    case BLEND_OVERLAY:  // tests the destination
        return d < 0.5f ? 2.0f * s * d : 1.0f - 2.0f * (1.0f - s) * (1.0f - d);
    case BLEND_SOFT_LIGHT:
        return s < 0.5f ? d - (1.0f - 2.0f * s) * d * (1.0f - d) : d + (2.0f * s - 1.0f) * (std::sqrt(d) - d);
    case BLEND_HARD_LIGHT:  // tests the source
        return s < 0.5f ? 2.0f * s * d : 1.0f - 2.0f * (1.0f - s) * (1.0f - d);
    case BLEND_COLOR_BURN:
        return s < 0.001f ? 0.0f : std::fmax(0.0f, 1.0f - (1.0f - d) / s);
    default:
        return s;
    }
}

// Mixes the mode's result into the source in proportion to the destination's alpha, so
// that over an empty pixel every mode lays down the plain source colour.
inline float MixedSource(float s, float d, float dstA, int32_t mode)
{
    if (mode == BLEND_NORMAL) return s;
    return s + dstA * (blendChannel(s, d, mode) - s);
}

// Straight colour over straight colour; the destination keeps the alpha-weighted average.
[[gnu::always_inline]] inline void blendPixel(float srcR, float srcG, float srcB, float srcA, float& dstR,
                                              float& dstG, float& dstB, float& dstA, int32_t mode)
{
    if (srcA < 0.001f) return;
    const float keep = 1.0f - srcA;
    const float outA = srcA + dstA * keep;
    if (outA > 0.001f) {
        const float mixedR = MixedSource(srcR, dstR, dstA, mode);
        const float mixedG = MixedSource(srcG, dstG, dstA, mode);
        const float mixedB = MixedSource(srcB, dstB, dstA, mode);
        dstR = (mixedR * srcA + dstR * dstA * keep) / outA;
        dstG = (mixedG * srcA + dstG * dstA * keep) / outA;
        dstB = (mixedB * srcA + dstB * dstA * keep) / outA;
    }
    dstA = outA;
}
