// A layer's pixels in the render's depth and resolution, as the host hands them over.
#pragma once
#include <vector>
#include "AE_Effect.h"
#include "app/project/SourceImage.h"

namespace hostapp {

struct Downsample {
    int x = 1;  // the render takes every x-th column and every y-th row
    int y = 1;
};

struct LayerBuffer {
    PF_LayerDef world{};       // data points into storage; rows are wider than the pixels
    std::vector<float> storage;
};

// 8-bit 0..255, 16-bit 0..32768, float as stored; integer targets are rounded, so a
// 16-bit file's v becomes round(v x 32768 / 65535). Pixel (x, y) of the result is pixel
// (x * N, y * N) of the image, and the size is ceil(size / N).
void FillLayerBuffer(LayerBuffer& buffer, const SourceImage& image, PF_PixelFormat format, Downsample ds);

// A fully transparent buffer of a width x height layer at the render's depth and resolution.
void FillTransparentBuffer(LayerBuffer& buffer, int width, int height, PF_PixelFormat format, Downsample ds);

int DownsampledSize(int size, int factor);
int BytesPerPixel(PF_PixelFormat format);

}  // namespace hostapp
