// Turns layers A and B into emitter sample lists, checking the layers out from the host.
#pragma once
#include "AE_Effect.h"
#include "params/RenderSettings.h"
#include "particles/EmitterSample.h"

struct EmitterLists {
    EmitterSampleList a, b;
    bool hasA, hasB;
};

// Appends a sample for every pixel with alpha above 0.01, at ((column + offX) / dsx, (row + offY) / dsy),
// converting each pixel from the layer buffer as it is read.
void AppendVisiblePixels(const PF_LayerDef& layer, PF_PixelFormat format, float offX, float offY,
                         const RenderSettings& settings, EmitterSampleList& samples);

// Checks the layer parameter out at the current time, samples it centred in the frame and checks it in.
// False, with an empty list, when the host refuses, no layer is chosen or no pixel is visible.
bool SampleLayerParameter(PF_ParamIndex index, const RenderSettings& settings, PF_PixelFormat format,
                          PF_InData* in_data, EmitterSampleList& samples);

// Lists A and B; A falls back to the effect's own input layer. False when both are empty.
bool SampleEmitters(const RenderSettings& settings, PF_PixelFormat format, PF_InData* in_data,
                    PF_ParamDef* params[], EmitterLists& lists);
