// The per-particle step of the build: where the particle is, which way it moves, and how it looks.
#pragma once
#include <cstdint>
#include "params/Evaluate.h"
#include "params/RenderSettings.h"
#include "particles/FrameValues.h"
#include "particles/ParticlePath.h"
#include "particles/ParticleState.h"

// Fills the record from position to rotation, the direction and, for the curve shapes, the trail.
void MoveParticle(const ParticleContext& context, const RenderSettings& settings, const FrameValues& frame,
                  float progress, const ColorRgb& emitter, const ColorRgb& target, uint32_t particleHash,
                  ParticleState& particle);
