// Solid planes: opacities from "Transform" and "Fade", corner placement and projection, then
// the layer composited underneath through the perspective mapping.
#include "particles/SolidEndpointPass.h"
#include <algorithm>
#include <cmath>
#include "params/ParamIndex.h"
#include "params/ScreenPoint.h"
#include "particles/LayerCheckout.h"
#include "particles/SolidEndpointComposite.h"
#include "particles/SolidEndpointHomography.h"
#include "raster/PixelTraits.h"

namespace {

constexpr float PLANE_MIN_FADE = 0.001f;
constexpr float PLANE_MAX_FADE = 0.5f;
constexpr float PLANE_MIN_OPACITY = 0.001f;

}  // namespace

// A fades out over the first fd of "Transform", B fades in over the last fd. B's ramp is
// taken as (t - 1 + fd) / fd: t - 1 is exact, so at t = 1 it is fd / fd = 1 and the last
// frame shows B fully opaque (t - (1 - fd) rounds to just below fd, which an 8-bit or
// 16-bit output truncates to 254 / 32767).
PlaneOpacities SolidPlaneOpacities(const RenderSettings& settings)
{
    const float fd = std::min(settings.fade, PLANE_MAX_FADE);
    const float t = std::clamp(settings.transform, 0.0f, 1.0f);
    return PlaneOpacities{t < fd ? 1.0f - t / fd : 0.0f, t > 1.0f - fd ? (t - 1.0f + fd) / fd : 0.0f};
}

namespace {

// The output pixels the projected corners span, clamped to the output; false when none.
bool CornerBox(const double x[4], const double y[4], const PF_LayerDef& output, PlaneBox* box)
{
    const double left = std::floor(*std::min_element(x, x + 4));
    const double right = std::ceil(*std::max_element(x, x + 4));
    const double top = std::floor(*std::min_element(y, y + 4));
    const double bottom = std::ceil(*std::max_element(y, y + 4));
    // Also false for corners that are not finite, before any conversion to integers.
    if (!(left <= output.width - 1 && right >= 0.0 && top <= output.height - 1 && bottom >= 0.0)) return false;
    box->left = (int32_t)std::max(0.0, left);
    box->right = (int32_t)std::min((double)(output.width - 1), right);
    box->top = (int32_t)std::max(0.0, top);
    box->bottom = (int32_t)std::min((double)(output.height - 1), bottom);
    return box->left <= box->right && box->top <= box->bottom;
}

// Places the layer's corners as the particles' end points are placed, projects them, and
// solves the mapping from output pixels back to the layer.
bool PlaneOnScreen(const PlanePlacement& placement, const LayerView& layer, const PF_LayerDef& output,
                   const CameraView& camera, const RenderSettings& settings, PlaneMapping* mapping, PlaneBox* box)
{
    const float wl = (float)layer.width;
    const float hl = (float)layer.height;
    const float offX = (float)(output.width - layer.width) * 0.5f;
    const float offY = (float)(output.height - layer.height) * 0.5f;
    const float dsx = UsableDownsample(settings.downsampleX);
    const float dsy = UsableDownsample(settings.downsampleY);
    const float cornerA[] = {0.0f, wl, 0.0f, wl};
    const float cornerB[] = {0.0f, 0.0f, hl, hl};
    double x[4], y[4], u[4], v[4];
    for (int i = 0; i < 4; ++i) {
        const Point3 p = PlacePoint(placement, (offX + cornerA[i]) / dsx, (offY + cornerB[i]) / dsy, 0.0f);
        const Point2 s = ProjectPoint(p, camera, settings);
        x[i] = s.x;
        y[i] = s.y;
        u[i] = cornerA[i];
        v[i] = cornerB[i];
    }
    if (layer.width <= 0 || layer.height <= 0 || !SolveHomography(x, y, u, v, mapping)) return false;
    return CornerBox(x, y, output, box);
}

}  // namespace

void DrawSolidPlane(const RenderSettings& settings, PF_LayerDef& output, const CameraView& camera,
                    const LayerView& layer, const PlanePlacement& placement, float opacity)
{
    PlaneMapping mapping{};
    PlaneBox box{};
    if (layer.pixels && PlaneOnScreen(placement, layer, output, camera, settings, &mapping, &box))
        DispatchPixelFormat(layer.format, [&](auto traits) {
            CompositeUnder<decltype(traits)>(output, layer, mapping, box, opacity);
        });
}

void SolidEndpointPass(const RenderSettings& settings, PF_InData* in_data, PF_LayerDef* output,
                       PF_PixelFormat format, const CameraView& camera)
{
    if (!settings.showSolid || !(settings.fade > PLANE_MIN_FADE)) return;
    const PlaneOpacities opacity = SolidPlaneOpacities(settings);
    const struct {
        PF_ParamIndex layer;
        const PlaneSettings& placement;
        float opacity;
    } planes[] = {{PARAM_SOURCE_LAYER, settings.planeA, opacity.a}, {PARAM_TARGET_LAYER, settings.planeB, opacity.b}};
    for (const auto& plane : planes) {
        if (!(plane.opacity > PLANE_MIN_OPACITY)) continue;
        const LayerCheckout layer(in_data, plane.layer);
        DrawSolidPlane(settings, *output, camera, layer.View(format), MakePlanePlacement(plane.placement, settings),
                       plane.opacity);
    }
}
