#include "raster/gpu/GpuRasterize.h"

// The compute path is not built yet: every frame falls back to the processor rasterizer.
bool GpuRasterize(PF_LayerDef&, PF_PixelFormat, const std::vector<DrawParticle>&, const RenderSettings&)
{
    return false;
}
