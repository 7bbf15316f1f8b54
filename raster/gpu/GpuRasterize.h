// Draws the frame's records on the graphics card.
#pragma once
#include <vector>
#include "AE_Effect.h"
#include "raster/DrawParticle.h"
#include "render/RenderSettings.h"

// True when every output pixel was written from the card's result; false when the
// processor rasterizer must draw the frame instead.
bool GpuRasterize(PF_LayerDef& output, PF_PixelFormat format, const std::vector<DrawParticle>& drawables,
                  const RenderSettings& settings);
