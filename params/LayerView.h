// A layer's pixels as the host lent them, read-only: what every stage that reads a layer takes.
#pragma once
#include <cstdint>
#include "AE_Effect.h"

struct LayerView {
    const void* pixels;  // null: no layer, or one without pixels
    int32_t width, height;
    A_long rowbytes;
    PF_PixelFormat format;
};

inline LayerView ViewOfLayer(const PF_LayerDef& layer, PF_PixelFormat format)
{
    return LayerView{layer.data, layer.width, layer.height, layer.rowbytes, format};
}

// What a refused checkout or an unchosen layer leaves.
constexpr LayerView NoLayer(PF_PixelFormat format) { return LayerView{nullptr, 0, 0, 0, format}; }

inline bool HasPixels(const LayerView& layer) { return layer.pixels != nullptr && layer.width >= 1 && layer.height >= 1; }
