// Read, blend and write back one pixel of a buffer in its own depth.
#pragma once
#include <cstdint>
#include <type_traits>
#include <utility>
#include "params/RenderSettings.h"
#include "raster/Blend.h"
#include "raster/PixelTraits.h"

// Inlined into the pixel loops, where it runs for every covered pixel.
template <typename Traits>
[[gnu::always_inline]] inline void BlendIntoPixel(typename Traits::Channel* pixel, float r, float g, float b,
                                                  float alpha, int32_t mode)
{
    PixelValue v = ReadPixel<Traits>(pixel);
    blendPixel(r, g, b, alpha, v.r, v.g, v.b, v.a, mode);
    WritePixel<Traits>(pixel, v);
}

template <int32_t... MODES, typename Visit>
inline bool VisitFixedMode(int32_t mode, Visit& visit, std::integer_sequence<int32_t, MODES...>)
{
    return ((mode == MODES && (visit(std::integral_constant<int32_t, MODES>{}), true)) || ...);
}

// Calls visit with the transfer mode as a compile-time constant, so that a pixel loop made
// for it chooses no mode per pixel; codes that are not modes are passed on as they are.
template <typename Visit>
inline void WithTransferMode(int32_t mode, Visit&& visit)
{
    const std::integer_sequence<int32_t, BLEND_NORMAL, BLEND_ADD, BLEND_SCREEN, BLEND_MULTIPLY, BLEND_OVERLAY,
                                BLEND_SOFT_LIGHT, BLEND_HARD_LIGHT, BLEND_COLOR_BURN>
        modes;
    if (!VisitFixedMode(mode, visit, modes)) visit(mode);
}
