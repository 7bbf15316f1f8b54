// Cleared buffers for the plane and sprite tests: a RasterWorld (padded rows) starting transparent black.
#pragma once
#include <memory>
#include "tests/RasterWorld.h"

template <typename Traits>
std::unique_ptr<RasterWorld<Traits>> ZeroedWorld(int32_t width, int32_t height)
{
    auto w = std::make_unique<RasterWorld<Traits>>(width, height);
    w->Fill(PixelValue{0.0f, 0.0f, 0.0f, 0.0f});
    return w;
}
