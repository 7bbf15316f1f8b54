// Frame values of the particle build.
#include "particles/FrameValues.h"
#include <algorithm>
#include <cmath>
#include "particles/PlanePlacement.h"

float SolidFade(bool showSolid, float fadeWidth, float transform)
{
    // Written as a negated comparison so that a NaN width also means no fade; past this line the
    // divisor f is above 0.001.
    if (!showSolid || !(fadeWidth > 0.001f)) return 1.0f;
    // Capping at half keeps the two ramps from overlapping. With a width of 0.2, transform 0.05
    // gives 0.25 and transform 0.9 gives 0.5.
    const float f = std::min(fadeWidth, 0.5f);
    if (transform < f) return transform / f;
    if (transform > 1.0f - f) return (1.0f - transform) / f;
    return 1.0f;
}

FrameValues MakeFrameValues(const RenderSettings& settings)
{
    FrameValues frame{};
    frame.count = std::clamp(settings.density, 1, MAX_PARTICLES);
    frame.transform = std::clamp(settings.transform, 0.0f, 1.0f);
    frame.stagger = std::min(std::fabs(settings.stagger), 1.0f);
    // Either sign switches this on; only the magnitude is kept.
    frame.staggerOn = std::fabs(settings.stagger) > 0.001f;
    frame.fade = SolidFade(settings.showSolid, settings.fade, frame.transform);
    const float w = (float)settings.fullWidth;
    const float h = (float)settings.fullHeight;
    frame.centreX = w / 2.0f;
    frame.centreY = h / 2.0f;
    frame.maxDim = std::max(w, h);
    frame.burstBase = frame.maxDim / 4.0f;
    frame.swirl = settings.swirl * PLACEMENT_DEGREES_TO_RADIANS;
    frame.seed = (uint32_t)settings.seed;
    // Unsigned arithmetic, so large seeds wrap modulo 2^32 instead of overflowing.
    frame.seedMix = frame.seed * 0x85EBCA77u + 0x9E3779B9u;
    return frame;
}
