// Seeded gradient noise with an arithmetic lattice hash, its fractal forms, and
// the turbulence displacement built from them. All pure.
#pragma once
#include <cstdint>
#include "params/RenderSettings.h"
#include "particles/ParticleState.h"

float LatticeGradient(int32_t ix, int32_t iy, int32_t iz, float fx, float fy, float fz, uint32_t seed);

// Roughly -1 to 1; exactly 0 at every whole-number point.
float GradientNoise3(float x, float y, float z, uint32_t seed);

// Four octaves, normalised by the amplitude sum.
float FractalNoise(float x, float y, float z, uint32_t seed);
float RidgedNoise(float x, float y, float z, uint32_t seed);

// Displacement in pixels at composition point (x, y) and time in seconds.
Point3 TurbulenceOffset(float x, float y, float time, const RenderSettings& settings);
