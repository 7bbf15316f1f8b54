#include "raster/RasterizeParticles.h"
#include <cmath>
#include <cstring>
#include "raster/Coverage.h"
#include "raster/LayerParticle.h"
#include "raster/PixelBlend.h"
#include "raster/PixelBox.h"
#include "raster/PixelTraits.h"

namespace {

constexpr bool IsDisc(int32_t shape) { return shape == SHAPE_CIRCLE || shape == SHAPE_SOFT_CIRCLE; }

// An upright disc covers nothing farther from its centre than r + c + 0.5 (the soft
// circle's r + c, the circle's ramp of half the blur width); the small extra absorbs
// rounding. Narrows row y of the box to the columns within that reach.
void NarrowToDisc(const DrawParticle& q, int32_t y, int32_t* x0, int32_t* x1)
{
    const float reach = q.size + q.cocRadius + 0.51f;
    const float dy = (float)y - q.sy;
    const float h2 = reach * reach - dy * dy;
    if (h2 < 0.0f) {
        *x1 = *x0 - 1;
        return;
    }
    const float h = std::sqrt(h2);
    const int32_t first = (int32_t)std::ceil(q.sx - h);
    const int32_t last = (int32_t)std::floor(q.sx + h);
    if (first > *x0) *x0 = first;
    if (last < *x1) *x1 = last;
}

template <typename Traits, int32_t SHAPE>
void DrawRecord(PF_LayerDef& output, const DrawParticle& q, bool roundCap, int32_t mode)
{
    const ShapeFrame f = PrepareShape(q, SHAPE);
    if (IsFlatShape(SHAPE) && EdgeOn(f)) return;
    PixelBox box;
    if (!ShapePixelBox(q, f, SHAPE, output.width, output.height, &box)) return;
    for (int32_t y = box.y0; y <= box.y1; ++y) {
        int32_t x0 = box.x0, x1 = box.x1;
        if (IsDisc(SHAPE) && f.upright) NarrowToDisc(q, y, &x0, &x1);
        typename Traits::Channel* pixel = PixelAddress<Traits>(output, x0, y);
        for (int32_t x = x0; x <= x1; ++x, pixel += 4) {
            const float coverage = ShapeCoverage<SHAPE>(Point2{(float)x, (float)y}, q, f, roundCap);
            if (coverage > COVERAGE_MIN) BlendIntoPixel<Traits>(pixel, q.r, q.g, q.b, q.alpha * coverage, mode);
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
    // The shape is fixed for the frame, so the pixel loop is made for each shape.
    WithShape(settings.shape, [&](auto shape) {
        for (const DrawParticle& q : particles)
            DrawRecord<Traits, decltype(shape)::value>(output, q, settings.roundCap, settings.transferMode);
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
