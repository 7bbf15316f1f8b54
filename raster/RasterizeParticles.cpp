#include "raster/RasterizeParticles.h"
#include <omp.h>
#include <algorithm>
#include <climits>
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

// The box of a record that draws nothing: it misses every band.
constexpr PixelBox BOX_NONE{0, INT32_MAX, -1, INT32_MIN};

// A record's trigonometry and box, worked out once before the bands draw it.
template <int32_t SHAPE>
PixelBox PrepareRecord(const PF_LayerDef& output, const DrawParticle& q, ShapeFrame* f)
{
    *f = PrepareShape(q, SHAPE);
    PixelBox box;
    if (IsFlatShape(SHAPE) && EdgeOn(*f)) return BOX_NONE;
    return ShapePixelBox(q, *f, SHAPE, output.width, output.height, &box) ? box : BOX_NONE;
}

template <typename Traits, int32_t SHAPE>
void DrawRecordRows(PF_LayerDef& output, const DrawParticle& q, const ShapeFrame& f, const PixelBox& box,
                    int32_t top, int32_t bottom, bool roundCap, int32_t mode)
{
    for (int32_t y = top; y <= bottom; ++y) {
        int32_t x0 = box.x0, x1 = box.x1;
        if (IsDisc(SHAPE) && f.upright) NarrowToDisc(q, y, &x0, &x1);
        typename Traits::Channel* pixel = PixelAddress<Traits>(output, x0, y);
        for (int32_t x = x0; x <= x1; ++x, pixel += 4) {
            const float coverage = ShapeCoverage<SHAPE>(Point2{(float)x, (float)y}, q, f, roundCap);
            if (coverage > COVERAGE_MIN) BlendIntoPixel<Traits>(pixel, q.r, q.g, q.b, q.alpha * coverage, mode);
        }
    }
}

template <typename Traits>
void ClearRows(PF_LayerDef& output, int32_t top, int32_t bottom)
{
    const size_t rowBytes = (size_t)(output.width > 0 ? output.width : 0) * 4 * sizeof(typename Traits::Channel);
    for (int32_t y = top; y <= bottom; ++y) std::memset(PixelAddress<Traits>(output, 0, y), 0, rowBytes);
}

// Several bands per thread even out the work where the records crowd into a few rows.
constexpr int32_t BANDS_PER_THREAD = 4;

// Splits the rows into bands drawn in parallel. Each band clears its rows, then walks the
// whole list in order and draws each record whose box meets it, clipped to its rows: every
// pixel sees the same blends in the same order as in one serial walk, whatever the number
// of bands, so the picture does not depend on the number of threads.
template <typename Traits, typename Draw>
void DrawInBands(PF_LayerDef& output, const std::vector<PixelBox>& boxes, Draw&& draw)
{
    const int32_t height = output.height;
    if (height < 1) return;
    const int32_t bands = std::min(height, omp_get_max_threads() * BANDS_PER_THREAD);
#pragma omp parallel for schedule(static, 1)
    for (int32_t k = 0; k < bands; ++k) {
        const int32_t top = (int32_t)((int64_t)height * k / bands);
        const int32_t bottom = (int32_t)((int64_t)height * (k + 1) / bands) - 1;
        ClearRows<Traits>(output, top, bottom);
        for (size_t i = 0; i < boxes.size(); ++i) {
            const PixelBox& box = boxes[i];
            if (box.y1 < top || box.y0 > bottom) continue;
            draw(i, std::max(box.y0, top), std::min(box.y1, bottom));
        }
    }
}

template <typename Traits>
void DrawSprites(PF_LayerDef& output, const std::vector<DrawParticle>& particles, const LayerFrames& frames,
                 int32_t mode)
{
    std::vector<SpriteSetup> setups(particles.size());
    std::vector<PixelBox> boxes(particles.size());
#pragma omp parallel for schedule(static)
    for (size_t i = 0; i < particles.size(); ++i)
        boxes[i] = PrepareLayerParticle(output, particles[i], frames, &setups[i]) ? setups[i].box : BOX_NONE;
    DrawInBands<Traits>(output, boxes, [&](size_t i, int32_t top, int32_t bottom) {
        DrawLayerRows<Traits>(output, particles[i], setups[i], top, bottom, mode);
    });
}

template <typename Traits, int32_t SHAPE>
void DrawShapes(PF_LayerDef& output, const std::vector<DrawParticle>& particles, bool roundCap, int32_t mode)
{
    std::vector<ShapeFrame> frames(particles.size());
    std::vector<PixelBox> boxes(particles.size());
#pragma omp parallel for schedule(static)
    for (size_t i = 0; i < particles.size(); ++i) boxes[i] = PrepareRecord<SHAPE>(output, particles[i], &frames[i]);
    DrawInBands<Traits>(output, boxes, [&](size_t i, int32_t top, int32_t bottom) {
        DrawRecordRows<Traits, SHAPE>(output, particles[i], frames[i], boxes[i], top, bottom, roundCap, mode);
    });
}

}  // namespace

template <typename Traits>
void RasterizeParticles(PF_LayerDef& output, const std::vector<DrawParticle>& particles,
                        const RenderSettings& settings, const std::vector<PF_LayerDef>& frames)
{
    if (settings.shape == SHAPE_LAYER) {
        DrawSprites<Traits>(output, particles, frames, settings.transferMode);
        return;
    }
    // The shape is fixed for the frame, so the pixel loop is made for each shape.
    WithShape(settings.shape, [&](auto shape) {
        DrawShapes<Traits, decltype(shape)::value>(output, particles, settings.roundCap, settings.transferMode);
    });
}

template void RasterizeParticles<Pixel8Traits>(PF_LayerDef&, const std::vector<DrawParticle>&, const RenderSettings&,
                                               const std::vector<PF_LayerDef>&);
template void RasterizeParticles<Pixel16Traits>(PF_LayerDef&, const std::vector<DrawParticle>&,
                                                const RenderSettings&, const std::vector<PF_LayerDef>&);
template void RasterizeParticles<PixelFloatTraits>(PF_LayerDef&, const std::vector<DrawParticle>&,
                                                   const RenderSettings&, const std::vector<PF_LayerDef>&);
