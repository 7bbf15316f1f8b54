// Turns layers A and B into emitter sample lists.
#pragma once
#include <functional>
#include "AE_Effect.h"
#include "params/LayerView.h"
#include "params/RenderSettings.h"
#include "particles/EmitterSample.h"
#include "particles/WeightTable.h"

struct EmitterLists {
    EmitterSampleList a, b;
    WeightTable weightsA, weightsB;  // made with the lists: "Variation A" / "Variation B" and their channels
    bool hasA, hasB;
};

// The layers the lists are made of; a view without pixels stands for a layer the host
// refused or that is not chosen.
struct EmitterLayers {
    LayerView a;      // "Source Layer (A)", centred in the frame
    LayerView input;  // the effect's own layer, for A when A gives nothing; not centred
    LayerView b;      // "Target Layer (B)", centred in the frame
};

// The layer's samples, centred in the frame whatever the layer's size. False, with an empty
// list, when the layer has no pixels or none is visible.
bool SampleCentredLayer(const LayerView& layer, const RenderSettings& settings, EmitterSampleList& samples);

// Lists A and B and their weight tables; A falls back to the input layer. False when both are
// empty. meanwhile, when given, runs once on a worker of its own while the lists are written; it
// must not throw.
bool SampleEmitterLayers(const EmitterLayers& layers, const RenderSettings& settings, EmitterLists& lists,
                         const std::function<void()>& meanwhile = {});

// Checks "Source Layer (A)" and "Target Layer (B)" out at the current time, lists them with
// SampleEmitterLayers (the input layer from params) and checks them in.
bool SampleEmitters(const RenderSettings& settings, PF_PixelFormat format, PF_InData* in_data,
                    PF_ParamDef* params[], EmitterLists& lists, const std::function<void()>& meanwhile = {});
