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

// The visible particles in drawing order: the list that ProjectVisible and then OrderByDepth
// give, made without moving a record, as every particle is projected straight into its place.
// Runs in parallel over the particles.
std::vector<DrawParticle> ProjectInDrawingOrder(const std::vector<ParticleState>& particles, const CameraView& camera,
                                                const RenderSettings& settings);

// Scales positions, lengths and trails to the output's pixels; nothing at full resolution,
// which a factor not above 0.001 also counts as. Runs in parallel over the records.
void RescaleToOutput(std::vector<DrawParticle>& drawables, float dsx, float dsy);

