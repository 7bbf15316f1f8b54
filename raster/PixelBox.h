// The box of pixels a record can cover, clamped to the buffer.
#pragma once
#include <cstdint>
#include "raster/Coverage.h"
#include "raster/DrawParticle.h"

struct PixelBox {
    int32_t x0, y0, x1, y1;  // inclusive
};

// Truncates the limits toward zero and clamps them to the buffer; false when the box
// is empty, not finite or wholly outside.
bool ClampPixelBox(float x0, float y0, float x1, float y1, int32_t width, int32_t height, PixelBox* box);

// The box of a coverage shape; it holds every pixel of non-zero coverage, ramp included.
bool ShapePixelBox(const DrawParticle& q, const ShapeFrame& f, int32_t shape, int32_t width, int32_t height,
                   PixelBox* box);
