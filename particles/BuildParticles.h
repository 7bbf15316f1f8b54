// Builds every particle of the frame: one ParticleState per index, or none.
#pragma once
#include <vector>
#include "AE_Effect.h"
#include "params/RenderSettings.h"
#include "particles/EmitterSampling.h"
#include "particles/ParticleState.h"

// Samples the layers the host lends (SampleEmitters), then builds from the lists.
void BuildParticles(std::vector<ParticleState>& particles, const RenderSettings& settings, PF_InData* in_data,
                    PF_ParamDef* params[], PF_PixelFormat format);

// The same build from layers already at hand.
void BuildParticlesFromLayers(std::vector<ParticleState>& particles, const RenderSettings& settings,
                              const EmitterLayers& layers);

