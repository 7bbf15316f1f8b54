// A layer buffer converted to float cells (alpha, red, green, blue), row-major.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "AE_Effect.h"
#include "raster/PixelTraits.h"

// Cells with alpha above this are visible: they emit.
constexpr float VISIBLE_ALPHA = 0.01f;

struct LayerGrid {
    int32_t width, height;
    std::unique_ptr<PixelValue[]> cells;  // width x height, row 0 first
    std::vector<int32_t> visibleInRow;    // visible cells of each row, counted while converting
};

// An absent layer or one without pixels gives an empty grid (0 x 0).
LayerGrid MakeLayerGrid(const PF_LayerDef* layer, PF_PixelFormat format);
