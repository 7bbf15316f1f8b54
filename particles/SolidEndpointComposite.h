// Draws a layer through a plane mapping underneath what the output already holds.
#pragma once
#include <cstdint>
#include "AE_Effect.h"
#include "params/LayerView.h"
#include "particles/SolidEndpointHomography.h"

// Inclusive pixel rectangle of the output.
struct PlaneBox {
    int32_t left, top, right, bottom;
};

// Output and layer share the pixel depth of Traits (raster/PixelTraits.h). Rows of the box
// run in parallel; each output pixel is read and written by one worker only.
template <typename Traits>
void CompositeUnder(PF_LayerDef& output, const LayerView& layer, const PlaneMapping& mapping,
                    const PlaneBox& box, float opacity);
