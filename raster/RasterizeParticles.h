// The processor rasterizer: clears the output and draws the records in list order, in
// bands of rows drawn in parallel.
#pragma once
#include <vector>
#include "AE_Effect.h"
#include "params/RenderSettings.h"
#include "raster/DrawParticle.h"

// Traits is one of Pixel8Traits, Pixel16Traits, PixelFloatTraits (raster/PixelTraits.h),
// matching the output's depth. frames are the "Custom Layer" frames that spriteIndex
// points into; empty unless the shape is "Layer".
template <typename Traits>
void RasterizeParticles(PF_LayerDef& output, const std::vector<DrawParticle>& particles,
                        const RenderSettings& settings, const std::vector<PF_LayerDef>& frames);

