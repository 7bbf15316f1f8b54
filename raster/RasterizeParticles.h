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

// The widest lanes this processor draws pixels in: 4 (SSE2, every x86-64) or 8 (AVX2). AVX-512's
// 16 lanes measured slower: a record's rows are short, and half of such windows would be idle.
inline int32_t MachineLaneWidth()
{
    static const int32_t lanes = __builtin_cpu_supports("avx2") ? 8 : 4;
    return lanes;
}

// The same with the number of pixels drawn at once chosen: 1, 4, or a wider width the processor
// has; every choice draws the same picture.
template <typename Traits>
void RasterizeParticlesInLanes(PF_LayerDef& output, const std::vector<DrawParticle>& particles,
                               const RenderSettings& settings, const std::vector<PF_LayerDef>& frames, int32_t lanes);
