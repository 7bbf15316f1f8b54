// Read, blend and write back one pixel of a buffer in its own depth.
#pragma once
#include <cstdint>
#include <type_traits>
#include "raster/Blend.h"
#include "raster/PixelTraits.h"
#include "render/RenderSettings.h"

// Inlined into the pixel loops, where it runs for every covered pixel.
template <typename Traits>
[[gnu::always_inline]] inline void BlendIntoPixel(typename Traits::Channel* pixel, float r, float g, float b,
                                                  float alpha, int32_t mode)
{
    PixelValue v = ReadPixel<Traits>(pixel);
    blendPixel(r, g, b, alpha, v.r, v.g, v.b, v.a, mode);
    WritePixel<Traits>(pixel, v);
}

// Calls visit with the transfer mode as a compile-time constant, so that a pixel loop made
// for it chooses no mode per pixel; codes that are not modes are passed on as they are.
template <typename Visit>
inline void WithTransferMode(int32_t mode, Visit&& visit)
{
    switch (mode) {
    case BLEND_NORMAL: return visit(std::integral_constant<int32_t, BLEND_NORMAL>{});
    case BLEND_ADD: return visit(std::integral_constant<int32_t, BLEND_ADD>{});
    case BLEND_SCREEN: return visit(std::integral_constant<int32_t, BLEND_SCREEN>{});
    case BLEND_MULTIPLY: return visit(std::integral_constant<int32_t, BLEND_MULTIPLY>{});
    case BLEND_OVERLAY: return visit(std::integral_constant<int32_t, BLEND_OVERLAY>{});
    case BLEND_SOFT_LIGHT: return visit(std::integral_constant<int32_t, BLEND_SOFT_LIGHT>{});
    case BLEND_HARD_LIGHT: return visit(std::integral_constant<int32_t, BLEND_HARD_LIGHT>{});
    case BLEND_COLOR_BURN: return visit(std::integral_constant<int32_t, BLEND_COLOR_BURN>{});
    default: return visit(mode);
    }
}
