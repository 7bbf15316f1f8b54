// A layer's pixels in the render's depth and resolution, as the host hands them over.
#pragma once
#include <cstdint>
#include <vector>
#include "AE_Effect.h"

namespace hostapp {

struct Downsample {
    int x = 1;  // the render takes every x-th column and every y-th row
    int y = 1;
};

struct LayerBuffer {
    PF_LayerDef world{};       // data points into storage; rows are wider than the pixels
    std::vector<float> storage;
};

// A width x height layer at the render's depth and resolution, every pixel 0 (transparent).
void AllocateLayerBuffer(LayerBuffer& buffer, int width, int height, PF_PixelFormat format, Downsample ds = {});

// Pixel (x, y) of the result is pixel (x * N, y * N) of full, a buffer of the same depth at full
// size; the size is ceil(size / N).
void DownsampleLayerBuffer(LayerBuffer& buffer, const LayerBuffer& full, PF_PixelFormat format, Downsample ds);

// A width x height layer of one colour (red, green, blue, alpha, 0 to 1), converted once.
void FillSolidBuffer(LayerBuffer& buffer, int width, int height, const float rgba[4], PF_PixelFormat format,
                     Downsample ds);

// A channel value in a file's units (white is its full channel: 255, 65535, or 1 for float) in
// the host's units: 8-bit 0..255, 16-bit 0..32768, float as stored; integer targets are rounded,
// so a 16-bit file's v becomes round(v x 32768 / 65535).
uint8_t ChannelTo8(float v, float white);
uint16_t ChannelTo16(float v, float white);
float ChannelToFloat(float v, float white);

// ChannelTo8, ChannelTo16 or ChannelToFloat, by the type of the channel.
template <typename Channel>
Channel ChannelFromFile(float v, float white)
{
    if constexpr (sizeof(Channel) == 1)
        return ChannelTo8(v, white);
    else if constexpr (sizeof(Channel) == 2)
        return ChannelTo16(v, white);
    else
        return ChannelToFloat(v, white);
}

int DownsampledSize(int size, int factor);
int BytesPerPixel(PF_PixelFormat format);

}  // namespace hostapp
