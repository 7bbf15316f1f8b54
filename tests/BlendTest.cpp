/*
 * Checks the blend formulas first for one channel, through blendChannel, and then for whole
 * pixels, through blendPixel. The expected numbers treat colour as not multiplied by alpha, so the
 * mixed sum is divided by the resulting alpha. The Blend helper changes and returns a copy, which
 * leaves a test its original destination to compare with.
 */
#include <gtest/gtest.h>
#include "raster/Blend.h"

TEST(Blend, ChannelOfEveryMode)
{
    struct Case {
        int32_t mode;
        float s, d, expected;
    };
    // Overlay with s 0.8 and d 0.3: d is below one half, so 2 * 0.8 * 0.3 = 0.48; hard light goes
    // by s and gives 1 - 2 * 0.2 * 0.7 = 0.72. Burn with d 0.2 would be 1 - 0.8 / 0.5 = -0.6 and
    // is held at 0.
    const Case cases[] = {
        {BLEND_NORMAL, 0.3f, 0.9f, 0.3f},
        {BLEND_ADD, 0.7f, 0.6f, 1.3f},  // not limited to 1
        {BLEND_SCREEN, 0.5f, 0.5f, 0.75f},
        {BLEND_MULTIPLY, 0.5f, 0.4f, 0.2f},
        {BLEND_OVERLAY, 0.8f, 0.3f, 0.48f},  // overlay tests the destination ...
        {BLEND_HARD_LIGHT, 0.8f, 0.3f, 0.72f},  // ... hard light the source
        {BLEND_OVERLAY, 0.2f, 0.7f, 0.52f},
        {BLEND_HARD_LIGHT, 0.2f, 0.7f, 0.28f},
        {BLEND_SOFT_LIGHT, 0.25f, 0.5f, 0.375f},
        {BLEND_SOFT_LIGHT, 0.75f, 0.25f, 0.375f},
        {BLEND_COLOR_BURN, 0.5f, 0.75f, 0.5f},
        {BLEND_COLOR_BURN, 0.5f, 0.2f, 0.0f},
        {BLEND_COLOR_BURN, 0.0005f, 0.9f, 0.0f},
        {99, 0.3f, 0.9f, 0.3f},  // unknown modes draw as "Normal"
        {0, 0.3f, 0.9f, 0.3f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(blendChannel(c.s, c.d, c.mode), c.expected, 1e-6f) << "mode " << c.mode << " s " << c.s;
}

struct Rgba {
    float r, g, b, a;
};

static Rgba Blend(Rgba dst, Rgba src, int32_t mode)
{
    blendPixel(src.r, src.g, src.b, src.a, dst.r, dst.g, dst.b, dst.a, mode);
    return dst;
}

TEST(Blend, FaintSourceLeavesThePixelAlone)
{
    const Rgba dst{0.2f, 0.4f, 0.6f, 0.5f};
    const Rgba out = Blend(dst, Rgba{1.0f, 1.0f, 1.0f, 0.00099f}, BLEND_NORMAL);
    EXPECT_EQ(out.r, dst.r);
    EXPECT_EQ(out.a, dst.a);
}

TEST(Blend, EveryModeOverAnEmptyPixelDrawsTheParticleColour)
{
    // Counts on the mode constants being consecutive from normal to colour burn. Burn alone would
    // turn the blue of 0.0004 into 0; over an empty pixel the mode has no weight.
    for (int32_t mode = BLEND_NORMAL; mode <= BLEND_COLOR_BURN; ++mode) {
        const Rgba out = Blend(Rgba{0.9f, 0.1f, 0.5f, 0.0f}, Rgba{0.3f, 0.6f, 0.0004f, 0.4f}, mode);
        EXPECT_FLOAT_EQ(out.r, 0.3f) << mode;
        EXPECT_FLOAT_EQ(out.g, 0.6f) << mode;
        EXPECT_FLOAT_EQ(out.b, 0.0004f) << mode;
        EXPECT_FLOAT_EQ(out.a, 0.4f) << mode;
    }
}

TEST(Blend, OpaqueNormalReplacesWhateverWasBelow)
{
    const Rgba out = Blend(Rgba{0.9f, 0.1f, 0.5f, 0.7f}, Rgba{0.25f, 0.5f, 0.75f, 1.0f}, BLEND_NORMAL);
    EXPECT_EQ(out.r, 0.25f);
    EXPECT_EQ(out.g, 0.5f);
    EXPECT_EQ(out.b, 0.75f);
    EXPECT_EQ(out.a, 1.0f);
}

TEST(Blend, OverAnOpaquePixelTheModeResultIsLaidDown)
{
    // Multiply at half alpha: mixed = s * d, then averaged with d.
    const Rgba out = Blend(Rgba{0.8f, 0.5f, 1.0f, 1.0f}, Rgba{0.5f, 0.5f, 0.5f, 0.5f}, BLEND_MULTIPLY);
    EXPECT_FLOAT_EQ(out.r, 0.4f * 0.5f + 0.8f * 0.5f);
    EXPECT_FLOAT_EQ(out.a, 1.0f);
    // Colour burn of a black source channel: 0 x srcA + dst x (1 - srcA).
    const Rgba burnt = Blend(Rgba{0.6f, 0.6f, 0.6f, 1.0f}, Rgba{0.0f, 1.0f, 1.0f, 0.25f}, BLEND_COLOR_BURN);
    EXPECT_FLOAT_EQ(burnt.r, 0.6f * 0.75f);
    // Half-covered destination: the mode result is mixed in by the destination's alpha.
    const Rgba half = Blend(Rgba{0.4f, 0.0f, 0.0f, 0.5f}, Rgba{0.6f, 0.0f, 0.0f, 0.5f}, BLEND_ADD);
    // 0.6 + 0.4 reaches 1, and the destination's half alpha takes red halfway there, to 0.8. Alpha
    // is 0.5 + 0.5 * 0.5 = 0.75, so red ends at (0.4 + 0.1) / 0.75, about 0.667.
    const float mixed = 0.6f + 0.5f * (1.0f - 0.6f);
    EXPECT_FLOAT_EQ(half.a, 0.75f);
    EXPECT_FLOAT_EQ(half.r, (mixed * 0.5f + 0.4f * 0.5f * 0.5f) / 0.75f);
}
