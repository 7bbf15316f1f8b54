// The processor rasterizer for 32-bit float buffers.
#include "raster/RasterizeParticlesDraw.h"

// Explicit instantiation compiles the template body here for PixelFloatTraits, so units that see
// only a declaration of this combination can link to this copy.
template void RasterizeParticles<PixelFloatTraits>(PF_LayerDef&, const std::vector<DrawParticle>&,
                                                   const RenderSettings&, const std::vector<PF_LayerDef>&);
template void RasterizeParticlesInLanes<PixelFloatTraits>(PF_LayerDef&, const std::vector<DrawParticle>&,
                                            const RenderSettings&, const std::vector<PF_LayerDef>&, int32_t);
