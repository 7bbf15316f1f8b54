/*
 * Draws a frame on the card by copying the particles into card records, listing them by tile and
 * passing both to GpuDispatch with a block of constants. The kernel yields four floats a pixel, so
 * a float output receives them directly, while other formats go through a temporary float image
 * that is converted afterwards. Every failure is returned before the output is touched, so the
 * caller can still draw the frame another way.
 */
#include "raster/gpu/GpuRasterize.h"
#include <algorithm>
#include <chrono>
#include <memory>
#include <type_traits>
#include "raster/PixelTraits.h"
#include "raster/gpu/GpuDispatch.h"
#include "raster/gpu/TileLists.h"
#include "params/ParallelFor.h"
#include "params/Workers.h"

namespace {

std::vector<Particle> CardParticles(const std::vector<DrawParticle>& drawables)
{
    // Record i must come from drawable i, because the tile lists refer to particles by their index
    // in drawables.
    std::vector<Particle> particles(drawables.size());
    for (size_t i = 0; i < drawables.size(); ++i) {
        const DrawParticle& q = drawables[i];
        particles[i] = Particle{q.sx, q.sy, q.size, q.lineWidth, q.r, q.g, q.b, q.alpha, q.rotX, q.rotY, q.rotZ,
                                q.cocRadius};
    }
    return particles;
}

RenderParamsCB Constants(const PF_LayerDef& output, size_t count, const RenderSettings& settings,
                         const TileLists& tiles)
{
    // Zeroing the whole block first also gives the padding words a defined value.
    RenderParamsCB constants{};
    constants.g_width = output.width;
    constants.g_height = output.height;
    constants.g_numParticles = (int32_t)count;
    constants.g_partShape = settings.shape;
    constants.g_blendMode = settings.transferMode;
    constants.g_roundCap = settings.roundCap ? 1 : 0;
    constants.g_tilesX = tiles.tilesX;
    constants.g_tilesY = tiles.tilesY;
    constants.g_tileSize = GPU_TILE_SIZE;
    constants.g_useTiles = 1;
    return constants;
}

// The card's float result into 8-bit or 16-bit pixels, each channel limited to 0 to 1.
template <typename Traits>
void ConvertRows(const float* result, PF_LayerDef& output)
{
    const int32_t width = output.width;
    ParallelFor(output.height, WorkersFor((int64_t)width * output.height, GRAIN_PIXELS), ROWS_PER_PIECE, [&](int64_t y) {
        // Widened before multiplying so that large images do not overflow 32 bits. Each row reads
        // and writes only its own pixels, so rows can be converted in parallel in any order.
        const float* from = result + (size_t)y * (size_t)width * 4;
        typename Traits::Channel* to = PixelAddress<Traits>(output, 0, (int32_t)y);
        for (int32_t x = 0; x < width; ++x, from += 4, to += 4)
            WritePixel<Traits>(to, PixelValue{from[0], from[1], from[2], from[3]});
    });
}

}  // namespace

bool GpuRasterize(PF_LayerDef& output, PF_PixelFormat format, const std::vector<DrawParticle>& drawables,
                  const RenderSettings& settings, GpuRasterizeTimes* times)
{
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Particle> particles = CardParticles(drawables);
    TileLists tiles;
    // Fails when the lists together would hold more than INT32_MAX entries, since the kernel's
    // offsets are 32-bit.
    if (!BuildTileLists(drawables, settings.shape, output.width, output.height, &tiles)) return false;
    const RenderParamsCB constants = Constants(output, drawables.size(), settings, tiles);
    GpuDispatchTimes* spent = nullptr;
    if (times) {
        times->tileListsMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        spent = &times->dispatch;
    }
    // This format already has the kernel's layout of four floats, so the rows go straight into the
    // layer, whose rowbytes may exceed width * 16.
    if (format == PF_PixelFormat_ARGB128)
        return GpuDispatch(output.data, (size_t)output.rowbytes, constants, particles, tiles.offsets.data(),
                           tiles.indices.data(), tiles.Count(), spent);
    // Every pixel is written from the result before it is read, so the buffer starts unset.
    const size_t pixels = (size_t)std::max(0, output.width) * (size_t)std::max(0, output.height);
    // Four floats a pixel: 1920 x 1080 takes 8294400 floats, or 33177600 bytes. An empty image
    // still gets one pixel.
    std::unique_ptr<float[]> result(new float[std::max<size_t>(1, pixels) * 4]);
    if (!GpuDispatch(result.get(), (size_t)output.width * 16, constants, particles, tiles.offsets.data(),
                     tiles.indices.data(), tiles.Count(), spent))
        return false;
    DispatchPixelFormat(format, [&](auto traits) {
        // The lambda is instantiated for each traits type that DispatchPixelFormat passes, so the
        // float case must compile too, although that format has already returned above.
        if constexpr (!std::is_same_v<decltype(traits), PixelFloatTraits>)
            ConvertRows<decltype(traits)>(result.get(), output);
    });
    return true;
}
