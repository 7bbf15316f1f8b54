/*
 * Holds the pixel memory behind a layer and fills it. AllocateLayerBuffer sizes the world for the
 * render's resolution and zeroes its storage; DownsampleLayerBuffer and FillSolidBuffer call it
 * first, then write the rows in parallel, each row by one task. The channel conversions turn a
 * file's or a project's values into the host's units for the chosen depth.
 */
#include "app/project/LayerBuffer.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "params/ParallelFor.h"
#include "params/Workers.h"
#include "raster/PixelTraits.h"

namespace hostapp {

namespace {

// Extra bytes at the end of every row, so a reader that assumes packed rows reads wrong pixels.
constexpr A_long ROW_PADDING_BYTES = 32;

}  // namespace

uint8_t ChannelTo8(float v, float white)
{
    // The cast neither rounds nor clamps, so with a white of 255 v must already be a whole number
    // from 0 to 255.
    if (white == 255.0f) return (uint8_t)v;
    const double unit = std::clamp((double)v / white, 0.0, 1.0);
    return (uint8_t)std::lround(unit * 255.0);
}

uint16_t ChannelTo16(float v, float white)
{
    // Scaled in double and rounded only once: 32767 of 65535 gives 16383.75 and so 16384.
    const double scaled = (double)v * 32768.0 / white;
    return (uint16_t)std::lround(std::clamp(scaled, 0.0, 32768.0));
}

float ChannelToFloat(float v, float white) { return white == 1.0f ? v : v / white; }

// Rounds up, so a partial last step still gets a pixel: 5 columns by 2 give 3, taken from columns
// 0, 2 and 4.
int DownsampledSize(int size, int factor) { return (size + factor - 1) / factor; }

int BytesPerPixel(PF_PixelFormat format)
{
    if (format == PF_PixelFormat_ARGB128) return 16;
    if (format == PF_PixelFormat_ARGB64) return 8;
    return 4;
}

void AllocateLayerBuffer(LayerBuffer& buffer, int width, int height, PF_PixelFormat format, Downsample ds)
{
    PF_LayerDef& w = buffer.world;
    w = PF_LayerDef{};
    w.width = DownsampledSize(width, ds.x);
    w.height = DownsampledSize(height, ds.y);
    w.rowbytes = w.width * BytesPerPixel(format) + ROW_PADDING_BYTES;
    // The row size is a multiple of 4 for each pixel size, so the division is exact: 10 x 2 pixels
    // of 4 bytes take 72 bytes a row, 144 in all, 36 floats.
    buffer.storage.assign((size_t)w.rowbytes * (size_t)w.height / sizeof(float), 0.0f);
    w.data = buffer.storage.empty() ? nullptr : buffer.storage.data();  // a layer without pixels hands null
    w.extent_hint = PF_Rect{0, 0, w.width, w.height};
    w.pix_aspect_ratio = PF_RationalScale{1, 1};
}

void DownsampleLayerBuffer(LayerBuffer& buffer, const LayerBuffer& full, PF_PixelFormat format, Downsample ds)
{
    AllocateLayerBuffer(buffer, full.world.width, full.world.height, format, ds);
    const PF_LayerDef& w = buffer.world;
    const size_t pixelBytes = (size_t)BytesPerPixel(format);
    ParallelFor(w.height, WorkersFor((int64_t)w.width * w.height, GRAIN_PIXELS), ROWS_PER_PIECE, [&](int64_t y) {
        char* row = static_cast<char*>(w.data) + (size_t)y * (size_t)w.rowbytes;
        // The last source row and column stay inside full because the size was rounded up from it:
        // the highest index times the factor is at most the full size less one.
        const char* src = static_cast<const char*>(full.world.data) + (size_t)y * (size_t)ds.y * (size_t)full.world.rowbytes;
        for (int x = 0; x < w.width; ++x)
            std::memcpy(row + (size_t)x * pixelBytes, src + (size_t)x * (size_t)ds.x * pixelBytes, pixelBytes);
    });
}

void FillSolidBuffer(LayerBuffer& buffer, int width, int height, const float rgba[4], PF_PixelFormat format,
                     Downsample ds)
{
    AllocateLayerBuffer(buffer, width, height, format, ds);
    const PF_LayerDef& w = buffer.world;
    DispatchPixelFormat(format, [&](auto traits) {
        using Traits = decltype(traits);
        using Channel = typename Traits::Channel;
        // The project gives alpha last, the host's pixels hold it first.
        const float argb[4] = {rgba[3], rgba[0], rgba[1], rgba[2]};
        Channel pixel[4];
        for (int c = 0; c < 4; ++c) pixel[c] = ChannelFromFile<Channel>(argb[c], 1.0f);
        ParallelFor(w.height, WorkersFor((int64_t)w.width * w.height, GRAIN_PIXELS), ROWS_PER_PIECE, [&](int64_t y) {
            Channel* row = PixelAddress<Traits>(w, 0, (int32_t)y);
            for (int x = 0; x < w.width; ++x) std::memcpy(row + (size_t)x * 4, pixel, sizeof pixel);
        });
    });
}

}  // namespace hostapp
