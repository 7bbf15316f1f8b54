// Gradient noise: quintic fade, sixteen gradients chosen by four hash bits.
#include "particles/Noise.h"
#include <algorithm>
#include <cmath>
#include "particles/Hash.h"

namespace {

constexpr int NOISE_OCTAVES = 4;
constexpr uint32_t OCTAVE_SEED_STEP = 17;
constexpr float OCTAVE_AMPLITUDE_SUM = 1.875f;  // 1 + 1/2 + 1/4 + 1/8
constexpr uint32_t DEPTH_SEED_OFFSET = 7919;
constexpr float DERIVATIVE_STEP = 0.01f;
constexpr float DERIVATIVE_SCALE = 50.0f;  // 1 / (2 x step)
constexpr float OFFSET_PIXELS = 500.0f;

float Fade(float t) { return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f); }

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// floor() as a whole number, without a library call; exact for every value in the 32-bit range.
int32_t FloorToInt(float v)
{
    const int32_t truncated = (int32_t)v;
    return v < (float)truncated ? truncated - 1 : truncated;
}

typedef float (*NoiseFunction)(float, float, float, uint32_t);

}  // namespace

namespace {

// The lattice term itself; kept inline so the eight corners of a noise call need no calls.
inline float LatticeTerm(int32_t ix, int32_t iy, int32_t iz, float fx, float fy, float fz, uint32_t seed)
{
    const uint32_t key = (seed * 83492791u) ^ ((uint32_t)ix * 73856093u) ^ ((uint32_t)iz * 53471161u) ^
                         ((uint32_t)iy * 19349663u);
    const uint32_t h = Hash32(key);
    // Looked up rather than chosen by branches: the hash bits are random, so branches would mispredict.
    static constexpr float SIGN[2] = {-1.0f, 1.0f};
    static constexpr float WEIGHT[2] = {0.5f, 1.0f};
    const float sx = SIGN[h & 1u];
    const float sy = SIGN[(h >> 1) & 1u];
    const float sz = SIGN[(h >> 2) & 1u];
    const float wx = WEIGHT[(h >> 3) & 1u];
    const float wy = WEIGHT[((h >> 3) & 1u) ^ 1u];
    return sx * fx * wx + sy * fy * wy + sz * 0.7071f * fz;
}

}  // namespace

float LatticeGradient(int32_t ix, int32_t iy, int32_t iz, float fx, float fy, float fz, uint32_t seed)
{
    return LatticeTerm(ix, iy, iz, fx, fy, fz, seed);
}

float GradientNoise3(float x, float y, float z, uint32_t seed)
{
    const int32_t ix = FloorToInt(x), iy = FloorToInt(y), iz = FloorToInt(z);
    const float fx = x - (float)ix, fy = y - (float)iy, fz = z - (float)iz;
    const float u = Fade(fx), v = Fade(fy), w = Fade(fz);
    auto g = [&](int32_t a, int32_t b, int32_t c) {
        return LatticeTerm(ix + a, iy + b, iz + c, fx - (float)a, fy - (float)b, fz - (float)c, seed);
    };
    const float x00 = Lerp(g(0, 0, 0), g(1, 0, 0), u);
    const float x10 = Lerp(g(0, 1, 0), g(1, 1, 0), u);
    const float x01 = Lerp(g(0, 0, 1), g(1, 0, 1), u);
    const float x11 = Lerp(g(0, 1, 1), g(1, 1, 1), u);
    const float y0 = Lerp(x00, x10, v);
    const float y1 = Lerp(x01, x11, v);
    return Lerp(y0, y1, w);
}

namespace {

// Sums the octaves of shape(noise) at doubling frequencies and halving amplitudes.
template <typename Shape>
float SumOctaves(float x, float y, float z, uint32_t seed, Shape shape)
{
    float sum = 0.0f;
    float amplitude = 1.0f;
    float frequency = 1.0f;
    for (uint32_t k = 0; k < NOISE_OCTAVES; ++k) {
        const float n = GradientNoise3(frequency * x, frequency * y, frequency * z, seed + OCTAVE_SEED_STEP * k);
        sum += amplitude * shape(n);
        amplitude *= 0.5f;
        frequency *= 2.0f;
    }
    return sum / OCTAVE_AMPLITUDE_SUM;
}

}  // namespace

float FractalNoise(float x, float y, float z, uint32_t seed)
{
    return SumOctaves(x, y, z, seed, [](float n) { return n; });
}

float RidgedNoise(float x, float y, float z, uint32_t seed)
{
    return SumOctaves(x, y, z, seed, [](float n) {
        const float ridge = 1.0f - std::fabs(n);
        return ridge * ridge;
    });
}

Point3 TurbulenceOffset(float x, float y, float time, const RenderSettings& settings)
{
    const float amount = settings.turbulenceAmount;
    if (amount < 0.001f) return Point3{0.0f, 0.0f, 0.0f};

    // D is the output buffer's larger side, so a preview at lower resolution samples finer coordinates.
    const float d = (float)std::max({settings.outputWidth, settings.outputHeight, 1});
    const float nx = x / d * 10.0f;
    const float ny = y / d * 10.0f;
    const float f = 1.0f / std::max(settings.turbulenceScale * 0.2f, 0.01f);
    const float px = nx * f;
    const float py = ny * f;
    const float pz = 2.0f * time * settings.turbulenceSpeed + settings.evolution;

    const NoiseFunction noise = settings.turbulenceType == TURBULENCE_RIDGED ? RidgedNoise : FractalNoise;
    const uint32_t seed = (uint32_t)settings.turbulenceSeed;
    const float e = DERIVATIVE_STEP;
    const float dNdx = (noise(px + e, py, pz, seed) - noise(px - e, py, pz, seed)) * DERIVATIVE_SCALE;
    const float dNdy = (noise(px, py + e, pz, seed) - noise(px, py - e, pz, seed)) * DERIVATIVE_SCALE;

    // fBm follows the gradient; Curl and Ridged take its perpendicular, a divergence-free flow.
    float planarX = dNdy, planarY = -dNdx;
    if (settings.turbulenceType == TURBULENCE_FBM) {
        planarX = dNdx;
        planarY = dNdy;
    }
    const float planarScale = amount * OFFSET_PIXELS;
    const float depth = settings.zDepth * OFFSET_PIXELS * noise(px, py, pz, seed + DEPTH_SEED_OFFSET);
    return Point3{planarX * planarScale, planarY * planarScale, depth};
}
