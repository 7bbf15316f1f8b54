// The processor rasterizer for 8-bit buffers.
#include "raster/RasterizeParticlesDraw.h"

// Pixel8Traits truncates instead of rounding: its Write scales 0.5 to 127.5 and gives 127.
template void RasterizeParticles<Pixel8Traits>(PF_LayerDef&, const std::vector<DrawParticle>&, const RenderSettings&,
                                               const std::vector<PF_LayerDef>&);
// The header only declares this template, so callers elsewhere rely on its being instantiated
// here.
template void RasterizeParticlesInLanes<Pixel8Traits>(PF_LayerDef&, const std::vector<DrawParticle>&,
                                            const RenderSettings&, const std::vector<PF_LayerDef>&, int32_t);
