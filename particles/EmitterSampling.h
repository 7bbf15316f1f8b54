// Turns layers A and B into emitter sample lists.
#pragma once
#include "AE_Effect.h"
#include "params/LayerView.h"
#include "params/RenderSettings.h"
#include "particles/EmitterSample.h"

struct EmitterLists {
    EmitterSampleList a, b;
    bool hasA, hasB;
};

// The layers the lists are made of; a view without pixels stands for a layer the host
// refused or that is not chosen.
struct EmitterLayers {
    LayerView a;      // "Source Layer (A)", centred in the frame
    LayerView input;  // the effect's own layer, for A when A gives nothing; not centred
    LayerView b;      // "Target Layer (B)", centred in the frame
};

// Appends a sample for every pixel with alpha above 0.01, at ((column + offX) / dsx, (row + offY) / dsy),
// converting each pixel from the layer buffer as it is read.
void AppendVisiblePixels(const LayerView& layer, float offX, float offY, const RenderSettings& settings,
                         EmitterSampleList& samples);

// The layer's samples, centred in the frame whatever the layer's size. False, with an empty
// list, when the layer has no pixels or none is visible.
bool SampleCentredLayer(const LayerView& layer, const RenderSettings& settings, EmitterSampleList& samples);

// Lists A and B; A falls back to the input layer. False when both are empty.
bool SampleEmitterLayers(const EmitterLayers& layers, const RenderSettings& settings, EmitterLists& lists);

// Checks "Source Layer (A)" and "Target Layer (B)" out at the current time, lists them with
// SampleEmitterLayers (the input layer from params) and checks them in.
bool SampleEmitters(const RenderSettings& settings, PF_PixelFormat format, PF_InData* in_data,
                    PF_ParamDef* params[], EmitterLists& lists);
