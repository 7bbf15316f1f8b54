// The processor rasterizer for 16-bit buffers.
#include "raster/RasterizeParticlesDraw.h"

// Pixel16Traits puts full intensity at level 32768, not 65535, so its Write turns 0.5 into 16384.
template void RasterizeParticles<Pixel16Traits>(PF_LayerDef&, const std::vector<DrawParticle>&,
                                                const RenderSettings&, const std::vector<PF_LayerDef>&);
// A caller passing 8 lanes must first know the processor has AVX2.
template void RasterizeParticlesInLanes<Pixel16Traits>(PF_LayerDef&, const std::vector<DrawParticle>&,
                                            const RenderSettings&, const std::vector<PF_LayerDef>&, int32_t);
