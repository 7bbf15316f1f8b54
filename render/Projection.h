// From composition space to screen space: the particles of a frame and the rescaling to a
// downsampled output (params/ScreenPoint.h projects single points).
#pragma once
#include <vector>
#include "params/CameraView.h"
#include "params/RenderSettings.h"
#include "particles/ParticleState.h"
#include "raster/DrawParticle.h"

// The visible particles in screen space, in particle order. Runs in parallel over the particles.
std::vector<DrawParticle> ProjectVisible(const std::vector<ParticleState>& particles, const CameraView& camera,
                                         const RenderSettings& settings);

// Scales positions, lengths and trails to the output's pixels; nothing at full resolution,
// which a factor not above 0.001 also counts as.
void RescaleToOutput(std::vector<DrawParticle>& drawables, float dsx, float dsy);

