#include "app/project/LayerBuffer.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include "params/ParallelFor.h"
#include "params/Workers.h"

namespace hostapp {

namespace {

// Extra bytes at the end of every row, so a reader that assumes packed rows reads wrong pixels.
constexpr A_long ROW_PADDING_BYTES = 32;

uint8_t To8(float v, float white)
{
    if (white == 255.0f) return (uint8_t)v;
    const double unit = std::clamp((double)v / white, 0.0, 1.0);
    return (uint8_t)std::lround(unit * 255.0);
}

uint16_t To16(float v, float white)
{
    const double scaled = (double)v * 32768.0 / white;
    return (uint16_t)std::lround(std::clamp(scaled, 0.0, 32768.0));
}

float ToFloat(float v, float white) { return white == 1.0f ? v : v / white; }

void Allocate(LayerBuffer& buffer, int width, int height, PF_PixelFormat format, Downsample ds)
{
    PF_LayerDef& w = buffer.world;
    w = PF_LayerDef{};
    w.width = DownsampledSize(width, ds.x);
    w.height = DownsampledSize(height, ds.y);
    w.rowbytes = w.width * BytesPerPixel(format) + ROW_PADDING_BYTES;
    buffer.storage.assign((size_t)w.rowbytes * (size_t)w.height / sizeof(float), 0.0f);
    w.data = buffer.storage.empty() ? nullptr : buffer.storage.data();  // a layer without pixels hands null
    w.extent_hint = PF_Rect{0, 0, w.width, w.height};
    w.pix_aspect_ratio = PF_RationalScale{1, 1};
}

// Integer files hold at most 65536 distinct values, so their conversion is a table look-up.
template <typename Channel, typename ConvertChannel>
std::vector<Channel> ConversionTable(const SourceImage& image, ConvertChannel convert)
{
    std::vector<Channel> table;
    if (image.white <= 1.0f) return table;
    table.resize((size_t)image.white + 1);
    for (size_t v = 0; v < table.size(); ++v) table[v] = convert((float)v, image.white);
    return table;
}

template <typename Channel, typename ConvertChannel>
void ConvertPixels(LayerBuffer& buffer, const SourceImage& image, Downsample ds, ConvertChannel convert)
{
    const PF_LayerDef& w = buffer.world;
    const std::vector<Channel> table = ConversionTable<Channel>(image, convert);
    ParallelFor(w.height, WorkersFor((int64_t)w.width * w.height, GRAIN_PIXELS), ROWS_PER_PIECE, [&](int64_t y) {
        Channel* row = reinterpret_cast<Channel*>(static_cast<char*>(w.data) + (size_t)y * (size_t)w.rowbytes);
        const float* src = &image.pixels[((size_t)y * (size_t)ds.y * (size_t)image.width) * 4];
        for (int x = 0; x < w.width; ++x) {
            const float* p = &src[(size_t)x * (size_t)ds.x * 4];
            for (int c = 0; c < 4; ++c) row[x * 4 + c] = table.empty() ? convert(p[c], image.white) : table[(size_t)p[c]];
        }
    });
}

}  // namespace

int DownsampledSize(int size, int factor) { return (size + factor - 1) / factor; }

int BytesPerPixel(PF_PixelFormat format)
{
    if (format == PF_PixelFormat_ARGB128) return 16;
    if (format == PF_PixelFormat_ARGB64) return 8;
    return 4;
}

void FillLayerBuffer(LayerBuffer& buffer, const SourceImage& image, PF_PixelFormat format, Downsample ds)
{
    Allocate(buffer, image.width, image.height, format, ds);
    if (format == PF_PixelFormat_ARGB128)
        ConvertPixels<float>(buffer, image, ds, ToFloat);
    else if (format == PF_PixelFormat_ARGB64)
        ConvertPixels<uint16_t>(buffer, image, ds, To16);
    else
        ConvertPixels<uint8_t>(buffer, image, ds, To8);
}

void FillTransparentBuffer(LayerBuffer& buffer, int width, int height, PF_PixelFormat format, Downsample ds)
{
    Allocate(buffer, width, height, format, ds);
}

}  // namespace hostapp
