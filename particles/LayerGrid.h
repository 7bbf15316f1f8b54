// A layer buffer converted to float cells (alpha, red, green, blue), row-major.
#pragma once
#include <cstdint>
#include <memory>
#include "AE_Effect.h"
#include "raster/PixelTraits.h"

struct LayerGrid {
    int32_t width, height;
    std::unique_ptr<PixelValue[]> cells;  // width x height, row 0 first
};

// An absent layer or one without pixels gives an empty grid (0 x 0).
LayerGrid MakeLayerGrid(const PF_LayerDef* layer, PF_PixelFormat format);
