// A 1920 x 1080 frame from two opaque 1080p layers, built up to its ordered drawables,
// for the benchmarks that time a frame's stages.
#pragma once
#include <map>
#include <memory>
#include "app/hosting/Host.h"
#include "app/hosting/HostServices.h"
#include "app/PluginPath.h"
#include "params/ParamIndex.h"
#include "particles/BuildParticles.h"
#include "raster/PixelBox.h"
#include "render/Camera.h"
#include "render/MakeRenderSettings.h"
#include "render/Projection.h"
#include "tests/RasterWorld.h"

constexpr int32_t FRAME_W = 1920, FRAME_H = 1080;

// Must not be copied or moved: the checkout hook holds this object's address. The constructor runs
// the stages in frame order, each one feeding the next, and leaves every intermediate result for
// the benchmarks to start from.
struct Scene {
    hostapp::Host host;
    RasterWorld<Pixel8Traits> a{FRAME_W, FRAME_H}, b{FRAME_W, FRAME_H}, output{FRAME_W, FRAME_H};
    PF_InData in{};
    std::vector<PF_ParamDef*> params;
    RenderSettings settings{};
    CameraView camera{};
    std::vector<ParticleState> particles;
    std::vector<DrawParticle> drawables;  // projected, compacted, ordered

    Scene(double density, int32_t shape, int32_t mode)
    {
        // Comes first, because the parameters indexed below are not sized here.
        hostapp::StartPlugin(host, hostapp::DefaultPluginPath());
        a.Fill(PixelValue{1.0f, 0.9f, 0.47f, 0.16f});
        b.Fill(PixelValue{1.0f, 0.16f, 0.35f, 0.86f});
        // Parameters other than the two layers are left as they came in, and still report success.
        host.checkoutHook = [this](hostapp::Host&, const hostapp::CheckoutRequest& request, PF_ParamDef& param) {
            if (request.index == PARAM_SOURCE_LAYER) param.u.ld = a.world;
            if (request.index == PARAM_TARGET_LAYER) param.u.ld = b.world;
            return PF_Err_NONE;
        };
        host.params[PARAM_DENSITY].u.fs_d.value = density;
        host.params[PARAM_SHAPE].u.pd.value = shape - 1;
        host.params[PARAM_TRANSFER_MODE].u.pd.value = mode;
        host.params[PARAM_TRANSFORM].u.fs_d.value = 50.0;
        in = hostapp::BaseInData(host);
        // 30 units at 30 per second: the frame at second 1 of 10.
        in.current_time = 30;
        in.time_scale = 30;
        in.total_time = 300;
        in.width = FRAME_W;
        in.height = FRAME_H;
        params = hostapp::ParamPointers(host);
        // Ends with the constructor, so a benchmark that calls a stage needing the host opens its
        // own scope.
        hostapp::CurrentHostScope scope(host);
        MakeRenderSettings(params.data(), &output.world, &in, &settings);
        camera = GetCameraView(&in, settings);
        BuildParticles(particles, settings, &in, params.data(), PF_PixelFormat_ARGB32);
        drawables = ProjectInDrawingOrder(particles, camera, settings);
    }
    // Visible particles only, not yet in drawing order, unlike the stored drawables.
    std::vector<DrawParticle> Project() const { return ProjectVisible(particles, camera, settings); }
};


// How many pixels the processor rasterizer's boxes hold over the whole frame.
inline double BoxPixels(const Scene& scene)
{
    double pixels = 0;
    for (const DrawParticle& q : scene.drawables) {
        PixelBox box;
        // A particle without a box adds nothing, and its box is not read.
        if (ShapePixelBox(q, PrepareShape(q, scene.settings.shape), scene.settings.shape, FRAME_W, FRAME_H, &box))
            pixels += (double)(box.x1 - box.x0 + 1) * (box.y1 - box.y0 + 1);
    }
    return pixels;
}
