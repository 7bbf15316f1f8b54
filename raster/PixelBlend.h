// Read, blend and write back one pixel of a buffer in its own depth.
#pragma once
#include <cstdint>
#include "raster/Blend.h"
#include "raster/PixelTraits.h"

template <typename Traits>
inline void BlendIntoPixel(typename Traits::Channel* pixel, float r, float g, float b, float alpha, int32_t mode)
{
    PixelValue v = ReadPixel<Traits>(pixel);
    blendPixel(r, g, b, alpha, v.r, v.g, v.b, v.a, mode);
    WritePixel<Traits>(pixel, v);
}
