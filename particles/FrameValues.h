// Values shared by every particle of one frame, worked out once before the per-particle loop.
#pragma once
#include <cstdint>
#include "params/RenderSettings.h"

constexpr int32_t MAX_PARTICLES = 200000;

struct FrameValues {
    int32_t count;          // particles to build, 1 to MAX_PARTICLES
    float transform;        // T, clamped to [0, 1]
    float stagger;          // s, min(|stagger|, 1)
    bool staggerOn;
    float fade;             // opacity factor of the "Solid Endpoints" fade
    float centreX, centreY; // full-resolution frame centre
    float maxDim;           // larger full-resolution side
    float burstBase;        // radius scale of the burst around a lone endpoint
    float swirl;            // radians
    uint32_t seed;
    uint32_t seedMix;       // mixed into the hash that picks the target sample
};

FrameValues MakeFrameValues(const RenderSettings& settings);

// The fade against the solid planes: ramps over the first and last "Fade" of the transform.
float SolidFade(bool showSolid, float fadeWidth, float transform);
