#include "raster/RasterizeParticles.h"
#include <cstring>
#include "raster/Coverage.h"
#include "raster/LayerParticle.h"
#include "raster/PixelBlend.h"
#include "raster/PixelBox.h"
#include "raster/PixelTraits.h"

namespace {

constexpr bool IsFlatShape(int32_t shape) { return shape >= SHAPE_CIRCLE && shape <= SHAPE_SQUARE; }

template <typename Traits, int32_t SHAPE>
void DrawRecord(PF_LayerDef& output, const DrawParticle& q, const RenderSettings& settings)
{
    const ShapeFrame f = PrepareShape(q, SHAPE);
    if (IsFlatShape(SHAPE) && EdgeOn(f)) return;
    PixelBox box;
    if (!ShapePixelBox(q, f, SHAPE, output.width, output.height, &box)) return;
    for (int32_t y = box.y0; y <= box.y1; ++y) {
        typename Traits::Channel* pixel = PixelAddress<Traits>(output, box.x0, y);
        for (int32_t x = box.x0; x <= box.x1; ++x, pixel += 4) {
            const float coverage = ShapeCoverage<SHAPE>(Point2{(float)x, (float)y}, q, f, settings.roundCap);
            if (coverage > COVERAGE_MIN)
                BlendIntoPixel<Traits>(pixel, q.r, q.g, q.b, q.alpha * coverage, settings.transferMode);
        }
    }
}

}  // namespace

template <typename Traits>
void ClearWorld(PF_LayerDef& output)
{
    const size_t rowBytes = (size_t)(output.width > 0 ? output.width : 0) * 4 * sizeof(typename Traits::Channel);
    for (int32_t y = 0; y < output.height; ++y) std::memset(PixelAddress<Traits>(output, 0, y), 0, rowBytes);
}

template <typename Traits>
void RasterizeParticles(PF_LayerDef& output, const std::vector<DrawParticle>& particles,
                        const RenderSettings& settings, const std::vector<PF_LayerDef>& frames)
{
    ClearWorld<Traits>(output);
    if (settings.shape == SHAPE_LAYER) {
        for (const DrawParticle& q : particles) DrawLayerParticle<Traits>(output, q, frames, settings.transferMode);
        return;
    }
    WithShape(settings.shape, [&](auto shape) {
        for (const DrawParticle& q : particles) DrawRecord<Traits, decltype(shape)::value>(output, q, settings);
    });
}

template void RasterizeParticles<Pixel8Traits>(PF_LayerDef&, const std::vector<DrawParticle>&, const RenderSettings&,
                                               const std::vector<PF_LayerDef>&);
template void RasterizeParticles<Pixel16Traits>(PF_LayerDef&, const std::vector<DrawParticle>&,
                                                const RenderSettings&, const std::vector<PF_LayerDef>&);
template void RasterizeParticles<PixelFloatTraits>(PF_LayerDef&, const std::vector<DrawParticle>&,
                                                   const RenderSettings&, const std::vector<PF_LayerDef>&);
template void ClearWorld<Pixel8Traits>(PF_LayerDef&);
template void ClearWorld<Pixel16Traits>(PF_LayerDef&);
template void ClearWorld<PixelFloatTraits>(PF_LayerDef&);
