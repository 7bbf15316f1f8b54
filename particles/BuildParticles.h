// Builds every particle of the frame: one ParticleState per index, or none.
#pragma once
#include <vector>
#include "AE_Effect.h"
#include "params/RenderSettings.h"
#include "particles/ParticleState.h"

void BuildParticles(std::vector<ParticleState>& particles, const RenderSettings& settings, PF_InData* in_data,
                    PF_ParamDef* params[], PF_PixelFormat format);
