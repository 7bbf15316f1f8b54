// The render settings the rasterizer tests vary: shape, transfer mode and "Round Cap".
#pragma once
#include "params/RenderSettings.h"

inline RenderSettings Settings(int32_t shape, int32_t mode = BLEND_NORMAL, bool roundCap = true)
{
    RenderSettings s{};
    s.shape = shape;
    s.transferMode = mode;
    s.roundCap = roundCap;
    return s;
}
