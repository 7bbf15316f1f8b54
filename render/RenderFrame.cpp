/*
 * Draws a frame as one pipeline: parameters become settings, settings become particles, and these
 * become sorted screen records that are scaled to the output's pixels and then painted. The order
 * is fixed, since each stage consumes what the one before it produced. The GPU is tried first
 * where the shape allows it, with the processor rasterizer as the fallback, and the solid endpoint
 * pass draws after the particles.
 */
#include "render/RenderFrame.h"
#include <algorithm>
#include <cstdint>
#include <vector>
#include "AE_EffectSuites.h"
#include "particles/BuildParticles.h"
#include "particles/SolidEndpointPass.h"
#include "raster/LayerFrameCache.h"
#include "raster/PixelTraits.h"
#include "raster/RasterizeParticles.h"
#include "raster/ShapeTable.h"
#include "raster/gpu/GpuProbe.h"
#include "raster/gpu/GpuRasterize.h"
#include "render/Camera.h"
#include "render/MakeRenderSettings.h"
#include "render/OptionalSuite.h"
#include "render/Projection.h"

namespace {

// 8 bits per channel unless the host says otherwise.
PF_PixelFormat OutputPixelFormat(const PF_InData* in_data, const PF_LayerDef* output)
{
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    OptionalSuite<PF_WorldSuite2> worlds(in_data->pica_basicP, kPFWorldSuite, kPFWorldSuiteVersion2);
    // A separate variable receives the answer, so a failing call cannot disturb the default in
    // format.
    PF_PixelFormat reported = PF_PixelFormat_ARGB32;
    if (worlds && worlds->PF_GetPixelFormat(output, &reported) == PF_Err_NONE) format = reported;
    return format;
}

void Rasterize(PF_LayerDef* output, PF_PixelFormat format, const std::vector<DrawParticle>& drawables,
               const RenderSettings& settings, const std::vector<PF_LayerDef>& frames)
{
    // Tested left to right: a processor-only shape never reaches the GPU probe, and a false result
    // from GpuRasterize falls through to the processor path.
    if (!ProcessorOnlyShape(settings.shape) && GpuUsable() && GpuRasterize(*output, format, drawables, settings))
        return;
    // Only the type of traits matters; it picks the RasterizeParticles instantiation for the pixel
    // format.
    DispatchPixelFormat(format, [&](auto traits) {
        RasterizeParticles<decltype(traits)>(*output, drawables, settings, frames);
    });
}

}  // namespace

PF_Err RenderFrame(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[], PF_LayerDef* output)
{
    RenderSettings settings{};
    MakeRenderSettings(params, output, in_data, &settings);
    const PF_PixelFormat format = OutputPixelFormat(in_data, output);
    const CameraView camera = GetCameraView(in_data, settings);
    std::vector<DrawParticle> drawables;
    {
        // Scoped so that the particle states are freed before rasterizing, which needs only
        // drawables.
        std::vector<ParticleState> particles;
        BuildParticles(particles, settings, in_data, params, format);
        drawables = ProjectInDrawingOrder(particles, camera, settings);
    }
    RescaleToOutput(drawables, settings.downsampleX, settings.downsampleY);
    LayerFrameCache layerFrames;  // of the "Layer" shape; empty for every other shape
    if (settings.shape == SHAPE_LAYER) SelectLayerFrames(drawables, settings, in_data, &layerFrames);
    Rasterize(output, format, drawables, settings, layerFrames.frames);
    SolidEndpointPass(settings, in_data, output, format, camera);
    // Has to follow Rasterize, which reads layerFrames.frames.
    ReleaseLayerFrames(layerFrames);
    return PF_Err_NONE;
}
