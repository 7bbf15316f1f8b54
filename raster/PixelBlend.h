// Read, blend and write back one pixel of a buffer in its own depth.
#pragma once
#include <cstdint>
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
