/*
 * Checks the noise functions and the turbulence offset by their properties rather than by stored
 * results: exact zeros, repeatability, right angles, and equal offsets for settings that must not
 * matter. The turbulence tests start from TurbulentSettings and change a field or two, so a
 * difference can be traced to those fields.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "particles/Noise.h"

namespace {

// Zero-initialised, so evolution starts at 0. Output and full size are equal, which leaves
// coordinates unscaled, and the nonzero depth lets z take part.
RenderSettings TurbulentSettings(int32_t type)
{
    RenderSettings s{};
    s.turbulenceType = type;
    s.turbulenceAmount = 1.0f;
    s.turbulenceScale = 5.0f;
    s.turbulenceSpeed = 0.5f;
    s.zDepth = 0.5f;
    s.turbulenceSeed = 11;
    s.outputWidth = s.fullWidth = 1920;
    s.outputHeight = s.fullHeight = 1080;
    return s;
}

}  // namespace

TEST(Noise, ZeroAtLatticePoints)
{
    const float points[][3] = {{0, 0, 0}, {1, 2, 3}, {-4, 7, -1}, {250, -13, 42}};
    for (const auto& p : points)
        for (uint32_t seed : {0u, 5u, 123456u}) EXPECT_EQ(GradientNoise3(p[0], p[1], p[2], seed), 0.0f);
}

// An offset of 1 on each axis turns the dot product into the plain sum of the gradient's
// components, here -2.2071.
TEST(Noise, LatticeGradientOfHashZero)
{
    // Key 0 hashes to 0: every sign bit clear and bit 3 clear, so the gradient is (-0.5, -1, -0.7071).
    EXPECT_FLOAT_EQ(LatticeGradient(0, 0, 0, 1.0f, 1.0f, 1.0f, 0u), -0.5f - 1.0f - 0.7071f);
}

TEST(Noise, FractalIsRepeatableAndSeeded)
{
    const float v = FractalNoise(1.3f, 2.7f, 0.4f, 9u);
    EXPECT_NE(v, 0.0f);
    EXPECT_EQ(v, FractalNoise(1.3f, 2.7f, 0.4f, 9u));
    // Octave k of seed s uses seed s + 17 k, so s + 17 must still give a different field.
    EXPECT_NE(v, FractalNoise(1.3f, 2.7f, 0.4f, 9u + 17u));
    const float r = RidgedNoise(1.3f, 2.7f, 0.4f, 9u);
    EXPECT_GE(r, 0.0f);
    EXPECT_LE(r, 1.0f);
}

TEST(Turbulence, AmountAndDepthSwitches)
{
    RenderSettings s = TurbulentSettings(TURBULENCE_CURL);
    s.turbulenceAmount = 0.0f;
    const Point3 none = TurbulenceOffset(400.0f, 300.0f, 1.0f, s);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.z, 0.0f);

    s.turbulenceAmount = 1.0f;
    s.zDepth = 0.0f;
    const Point3 flat = TurbulenceOffset(400.0f, 300.0f, 1.0f, s);
    EXPECT_NE(flat.x, 0.0f);
    EXPECT_EQ(flat.z, 0.0f);
}

// A quarter turn makes (a, b) into (b, -a) or (-b, a), and the two products then cancel exactly
// even in floats, so the test can ask for 0 without a tolerance. Checking curl.x first rules out a
// pass by a zero vector.
TEST(Turbulence, CurlIsPerpendicularToGradient)
{
    for (float x : {100.0f, 733.0f, 1500.0f}) {
        const Point3 curl = TurbulenceOffset(x, 411.0f, 0.7f, TurbulentSettings(TURBULENCE_CURL));
        const Point3 gradient = TurbulenceOffset(x, 411.0f, 0.7f, TurbulentSettings(TURBULENCE_FBM));
        EXPECT_NE(curl.x, 0.0f);
        EXPECT_EQ(curl.x * gradient.x + curl.y * gradient.y, 0.0f);
        EXPECT_EQ(curl.z, gradient.z);
    }
    const Point3 curl = TurbulenceOffset(733.0f, 411.0f, 0.7f, TurbulentSettings(TURBULENCE_CURL));
    const Point3 ridged = TurbulenceOffset(733.0f, 411.0f, 0.7f, TurbulentSettings(TURBULENCE_RIDGED));
    EXPECT_NE(curl.x, ridged.x);
}

TEST(Turbulence, StillWithoutSpeedOrEvolution)
{
    RenderSettings s = TurbulentSettings(TURBULENCE_CURL);
    s.turbulenceSpeed = 0.0f;
    const Point3 a = TurbulenceOffset(500.0f, 500.0f, 0.0f, s);
    const Point3 b = TurbulenceOffset(500.0f, 500.0f, 3.5f, s);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.z, b.z);
    // With speed still 0, evolution alone has to move the field.
    s.evolution = 1.0f;
    EXPECT_NE(TurbulenceOffset(500.0f, 500.0f, 3.5f, s).x, a.x);
}

// The factor is 1920 / 960 = 2, so (300, 200) at half size reads the noise at (600, 400). Doubling
// is exact in floats, which allows an exact comparison.
TEST(Turbulence, HalfResolutionSamplesTwiceTheCoordinates)
{
    const RenderSettings full = TurbulentSettings(TURBULENCE_CURL);
    RenderSettings half = full;
    half.outputWidth = 960;
    half.outputHeight = 540;
    const Point3 a = TurbulenceOffset(300.0f, 200.0f, 0.5f, half);
    const Point3 b = TurbulenceOffset(600.0f, 400.0f, 0.5f, full);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

TEST(Turbulence, FrequencyFactorCapsAtOneHundred)
{
    RenderSettings fine = TurbulentSettings(TURBULENCE_CURL);
    fine.turbulenceScale = 0.01f;
    RenderSettings cap = fine;
    cap.turbulenceScale = 0.04f;  // also below the floor of 0.01
    EXPECT_EQ(TurbulenceOffset(321.0f, 123.0f, 0.0f, fine).x, TurbulenceOffset(321.0f, 123.0f, 0.0f, cap).x);
}
