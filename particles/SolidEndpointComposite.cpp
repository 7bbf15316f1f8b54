// Bilinear sampling of the layer and the "under" compositing rule of the solid planes.
#include "particles/SolidEndpointComposite.h"
#include <cmath>
#include "raster/PixelTraits.h"
#include "params/ParallelFor.h"
#include "params/Workers.h"

namespace {

// Below this |w| the pixel maps to infinity (its line of sight is parallel to the plane).
constexpr double MAPPING_MIN_W = 1e-9;
constexpr float COMPOSITE_MIN_ALPHA = 0.0001f;
// The solved mapping carries round-off of about 1e-16: a layer edge meant to fall exactly on a
// pixel can land a hair inside or outside it, losing or repeating a row or column. Positions
// this close to a whole layer pixel are taken as that pixel.
constexpr double MAPPING_SNAP_TOLERANCE = 1e-9;

double SnapToWhole(double t)
{
    const double whole = std::round(t);
    return std::fabs(t - whole) < MAPPING_SNAP_TOLERANCE ? whole : t;
}

template <typename Traits>
PixelValue SampleBilinear(const LayerView& layer, double u, double v)
{
    typedef typename Traits::Channel Channel;
    const int32_t x0 = (int32_t)std::floor(u);
    const int32_t y0 = (int32_t)std::floor(v);
    const int32_t x1 = x0 + 1 < layer.width ? x0 + 1 : layer.width - 1;
    const int32_t y1 = y0 + 1 < layer.height ? y0 + 1 : layer.height - 1;
    const float fx = (float)(u - x0);
    const float fy = (float)(v - y0);
    const float w00 = (1.0f - fx) * (1.0f - fy);
    const float w10 = fx * (1.0f - fy);
    const float w01 = (1.0f - fx) * fy;
    const float w11 = fx * fy;
    const Channel* p00 = PixelAddress<Traits>(layer, x0, y0);
    const Channel* p10 = PixelAddress<Traits>(layer, x1, y0);
    const Channel* p01 = PixelAddress<Traits>(layer, x0, y1);
    const Channel* p11 = PixelAddress<Traits>(layer, x1, y1);
    float c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = w00 * Traits::Read(p00[k]) + w10 * Traits::Read(p10[k]) + w01 * Traits::Read(p01[k]) +
               w11 * Traits::Read(p11[k]);
    return PixelValue{c[0], c[1], c[2], c[3]};
}

// The plane goes behind the destination: the destination keeps its share da.
PixelValue PutUnder(const PixelValue& src, float opacity, const PixelValue& dst)
{
    const float sa = src.a * opacity;
    const float da = dst.a;
    const float oa = sa * (1.0f - da) + da;
    if (!(oa > COMPOSITE_MIN_ALPHA)) return PixelValue{oa, dst.r, dst.g, dst.b};
    return PixelValue{oa, (src.r * sa * (1.0f - da) + dst.r * da) / oa, (src.g * sa * (1.0f - da) + dst.g * da) / oa,
                      (src.b * sa * (1.0f - da) + dst.b * da) / oa};
}

template <typename Traits>
void CompositeRow(PF_LayerDef& output, const LayerView& layer, const double* h, const PlaneBox& box,
                  float opacity, int32_t y)
{
    for (int32_t x = box.left; x <= box.right; ++x) {
        const double w = h[6] * x + h[7] * y + h[8];
        if (std::fabs(w) < MAPPING_MIN_W) continue;
        const double u = SnapToWhole((h[0] * x + h[1] * y + h[2]) / w);
        const double v = SnapToWhole((h[3] * x + h[4] * y + h[5]) / w);
        if (!(u >= 0.0 && u < layer.width && v >= 0.0 && v < layer.height)) continue;
        typename Traits::Channel* out = PixelAddress<Traits>(output, x, y);
        WritePixel<Traits>(out, PutUnder(SampleBilinear<Traits>(layer, u, v), opacity, ReadPixel<Traits>(out)));
    }
}

}  // namespace

template <typename Traits>
void CompositeUnder(PF_LayerDef& output, const LayerView& layer, const PlaneMapping& mapping,
                    const PlaneBox& box, float opacity)
{
    const int64_t pixels = (int64_t)(box.bottom - box.top + 1) * (box.right - box.left + 1);
    ParallelFor(box.bottom - box.top + 1, WorkersFor(pixels, GRAIN_DRAWN_PIXELS), ROWS_PER_PIECE, [&](int64_t row) {
        CompositeRow<Traits>(output, layer, mapping.h, box, opacity, box.top + (int32_t)row);
    });
}

template void CompositeUnder<Pixel8Traits>(PF_LayerDef&, const LayerView&, const PlaneMapping&, const PlaneBox&,
                                           float);
template void CompositeUnder<Pixel16Traits>(PF_LayerDef&, const LayerView&, const PlaneMapping&, const PlaneBox&,
                                            float);
template void CompositeUnder<PixelFloatTraits>(PF_LayerDef&, const LayerView&, const PlaneMapping&,
                                               const PlaneBox&, float);
