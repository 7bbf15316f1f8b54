// Particle look; variations come from the particle's own salted randoms.
#include "particles/ParticleLook.h"
#include <algorithm>
#include <cmath>
#include "params/RecordCounts.h"
#include "particles/Hash.h"

namespace {

// Works out a particle's look from its settings, progress and hash, keeping no state between
// calls. Each variation draws its random under its own salt, so size, line width, opacity and each
// rotation axis vary independently. Colour takes two steps: ParticleColor chooses by mode, and
// VaryHue splits a colour into hue, saturation and value, turns the hue and rebuilds it through
// FromHue.
constexpr float MIN_EXTENT = 0.5f;  // smallest size and line width, in pixels

// value x (1 + (2 r - 1) x variation): a symmetric random spread.
float Spread(float value, float variation, uint32_t particleHash, uint32_t salt)
{
    // With value 10 and variation 0.5, r = 0 gives 5 and r = 1 gives 15. A variation above 1 can
    // go negative, so callers apply MIN_EXTENT afterwards.
    return value * (1.0f + (2.0f * ParticleRandom(particleHash, salt) - 1.0f) * variation);
}

ColorRgb FromHue(float hue, float value, float saturation)
{
    // Expects a hue of 0 or more, since fmod keeps the sign. Hue 90 at full value and saturation
    // gives h6 = 1.5, x = 0.5 and the colour (0.5, 1, 0).
    const float h6 = std::fmod(hue / 60.0f, 6.0f);
    const float chroma = value * saturation;
    const float x = chroma * (1.0f - std::fabs(std::fmod(h6, 2.0f) - 1.0f));
    const float m = value - chroma;
    ColorRgb c;
    if (h6 < 1.0f)
        c = {chroma, x, 0.0f};
    else if (h6 < 2.0f)
        c = {x, chroma, 0.0f};
    else if (h6 < 3.0f)
        c = {0.0f, chroma, x};
    else if (h6 < 4.0f)
        c = {0.0f, x, chroma};
    else if (h6 < 5.0f)
        c = {x, 0.0f, chroma};
    else
        c = {chroma, 0.0f, x};
    return ColorRgb{c.r + m, c.g + m, c.b + m};
}

}  // namespace

ColorRgb ParticleColor(const RenderSettings& settings, float progress, const ColorRgb& emitter,
                       const ColorRgb& target, uint32_t particleHash)
{
    switch (settings.colorMode) {
    case COLOR_FROM_EMITTER:
        return ColorRgb{emitter.r + (target.r - emitter.r) * progress, emitter.g + (target.g - emitter.g) * progress,
                        emitter.b + (target.b - emitter.b) * progress};
    case COLOR_OVER_LIFE: return EvaluateGradient(settings.gradient, progress);
    case COLOR_RANDOM_FROM_OVER_LIFE:
        return EvaluateGradient(settings.gradient, ParticleRandom(particleHash, SALT_GRADIENT_POSITION));
    default: {
        // An empty gradient gives white, so the first stop is read only when there is one.
        if (GradientStopCount(settings.gradient) < 1) return ColorRgb{1.0f, 1.0f, 1.0f};
        const GradientStop& first = settings.gradient.stops[0];
        return ColorRgb{first.red, first.green, first.blue};
    }
    }
}

ColorRgb VaryHue(const ColorRgb& color, float amount, float random)
{
    const float r = color.r, g = color.g, b = color.b;
    const float value = std::max({r, g, b});
    const float delta = value - std::min({r, g, b});
    // Near black the division would blow up, so saturation becomes 0.
    const float saturation = value > 0.001f ? delta / value : 0.0f;
    float hue = 0.0f;
    if (delta < 0.001f)
        hue = 0.0f;
    else if (value == r)
        hue = 60.0f * std::fmod((g - b) / delta + 6.0f, 6.0f);
    else if (value == g)
        hue = 60.0f * (b - r) / delta + 120.0f;
    else
        hue = 60.0f * (r - g) / delta + 240.0f;
    // The extra 360 keeps the sum from going negative for amounts up to 1, as FromHue needs.
    const float turned = std::fmod(hue + 360.0f + (720.0f * random - 360.0f) * amount, 360.0f);
    return FromHue(turned, value, saturation);
}

float ParticleOpacity(const RenderSettings& settings, float progress, float fade, uint32_t particleHash)
{
    const float life = EvaluateCurve(settings.opacityOverLife, std::clamp(progress, 0.0f, 1.0f));
    // Variation only lowers opacity: 0.8 with variation 0.5 and a random of 1 gives 0.4.
    const float opacity = (1.0f - ParticleRandom(particleHash, SALT_OPACITY) * settings.opacityVariation) *
                          settings.opacity * life * fade;
    return std::clamp(opacity, 0.0f, 1.0f);
}

float ParticleSize(const RenderSettings& settings, float progress, uint32_t particleHash)
{
    const float base = std::max(Spread(settings.size, settings.sizeVariation, particleHash, SALT_SIZE), MIN_EXTENT);
    const float life = EvaluateCurve(settings.scaleOverLife, std::clamp(progress, 0.0f, 1.0f));
    // The second floor is needed because the life curve can shrink a valid base: 10 x 0.02 = 0.2
    // becomes 0.5.
    return std::max(life * base, MIN_EXTENT);
}

float ParticleLineWidth(const RenderSettings& settings, uint32_t particleHash)
{
    return std::max(Spread(settings.lineWidth, settings.lineWidthVariation, particleHash, SALT_LINE_WIDTH),
                    MIN_EXTENT);
}

Point3 ParticleRotation(const RenderSettings& settings, float progress, uint32_t particleHash)
{
    auto axis = [&](int i, uint32_t salt) {
        // Progress is not clamped here. Rotation 30, variation 10 with random 0.75, and spin 90 at
        // progress 0.5 give 30 + 5 + 45 = 80 degrees.
        return settings.rotation[i] +
               (2.0f * ParticleRandom(particleHash, salt) - 1.0f) * settings.rotationVariation[i] +
               progress * settings.spin[i];
    };
    return Point3{axis(0, SALT_ROTATION_X), axis(1, SALT_ROTATION_Y), axis(2, SALT_ROTATION_Z)};
}
