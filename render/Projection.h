// From composition space to screen space: the particles of a frame, the rescaling to a
// downsampled output, and single points for the endpoint planes.
#pragma once
#include <cstdint>
#include <vector>
#include "params/RenderSettings.h"
#include "particles/ParticleState.h"
#include "raster/DrawParticle.h"
#include "render/CameraView.h"

// Writes slot i and sets keep[i] to 1 for every visible particle i; the caller zeroes
// both arrays (one entry per particle) first. Runs in parallel over the particles.
void ProjectParticles(const std::vector<ParticleState>& particles, const CameraView& camera,
                      const RenderSettings& settings, DrawParticle* slots, uint8_t* keep);

// Scales positions, lengths and trails to the output's pixels; nothing at full resolution,
// which a factor not above 0.001 also counts as.
void RescaleToOutput(std::vector<DrawParticle>& drawables, float dsx, float dsy);

// A composition point in output pixels.
Point2 ProjectPoint(const Point3& point, const CameraView& camera, const RenderSettings& settings);
