// A particle's colour, opacity, size, line width and rotation from its progress and randoms.
#pragma once
#include <cstdint>
#include "params/Evaluate.h"
#include "params/RenderSettings.h"
#include "particles/ParticleState.h"

// The colour of the "Color Mode", before any hue variation.
ColorRgb ParticleColor(const RenderSettings& settings, float progress, const ColorRgb& emitter,
                       const ColorRgb& target, uint32_t particleHash);

// Turns the hue by (720 random - 360) x amount degrees; value and saturation stay.
ColorRgb VaryHue(const ColorRgb& color, float amount, float random);

float ParticleOpacity(const RenderSettings& settings, float progress, float fade, uint32_t particleHash);
float ParticleSize(const RenderSettings& settings, float progress, uint32_t particleHash);
float ParticleLineWidth(const RenderSettings& settings, uint32_t particleHash);

// Degrees about x, y and z, not wrapped.
Point3 ParticleRotation(const RenderSettings& settings, float progress, uint32_t particleHash);
