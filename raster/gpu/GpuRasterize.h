// Draws the frame's records on the graphics card.
#pragma once
#include <vector>
#include "AE_Effect.h"
#include "params/RenderSettings.h"
#include "raster/DrawParticle.h"
#include "raster/gpu/GpuDispatch.h"

// Where a frame on the card spends its time, for the benchmarks.
struct GpuRasterizeTimes {
    double tileListsMs = 0;  // the card records and the tile lists, on the processor
    GpuDispatchTimes dispatch;
};

// True when every output pixel was written from the card's result; false when the
// processor rasterizer must draw the frame instead. Only for the card's shapes: flat
// shapes, "Line" and "Arrow".
bool GpuRasterize(PF_LayerDef& output, PF_PixelFormat format, const std::vector<DrawParticle>& drawables,
                  const RenderSettings& settings, GpuRasterizeTimes* times = nullptr);
