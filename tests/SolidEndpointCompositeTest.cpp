/*
 * Checks the mapping from screen points to layer points and the compositing that uses it to put a
 * layer underneath pixels already drawn. SolveHomography turns four corner pairs into a 3 x 3
 * matrix; Translation wraps it for an unscaled layer, so the CompositeUnder tests depend on the
 * solver as well. CompositeUnder looks output pixels up in the layer through that matrix and mixes
 * them in at a given opacity.
 */
#include <gtest/gtest.h>
#include "particles/SolidEndpointComposite.h"
#include "particles/SolidEndpointHomography.h"
#include "tests/LayerFrameBuffers.h"

namespace {

// The mapping of a layer placed unscaled with its top-left corner at (ox, oy) on screen.
PlaneMapping Translation(double ox, double oy, double wl, double hl)
{
    // Corners run top-left, top-right, bottom-left, bottom-right; the screen and layer arrays must
    // use the same order, since they are paired by index.
    const double x[] = {ox, ox + wl, ox, ox + wl};
    const double y[] = {oy, oy, oy + hl, oy + hl};
    const double u[] = {0, wl, 0, wl};
    const double v[] = {0, 0, hl, hl};
    PlaneMapping m{};
    EXPECT_TRUE(SolveHomography(x, y, u, v, &m));
    return m;
}

}  // namespace

TEST(SolveHomography, MapsEachCornerToItsLayerPoint)
{
    // Not a parallelogram, so the mapping needs its perspective terms h[6] and h[7], and each
    // result has to be divided by w.
    const double x[] = {12.5, 300.0, -40.0, 250.0};
    const double y[] = {10.0, 30.0, 200.0, 260.0};
    const double u[] = {0, 64, 0, 64};
    const double v[] = {0, 0, 48, 48};
    PlaneMapping m{};
    ASSERT_TRUE(SolveHomography(x, y, u, v, &m));
    EXPECT_EQ(m.h[8], 1.0);
    for (int i = 0; i < 4; ++i) {
        const double w = m.h[6] * x[i] + m.h[7] * y[i] + m.h[8];
        EXPECT_NEAR((m.h[0] * x[i] + m.h[1] * y[i] + m.h[2]) / w, u[i], 1e-9);
        EXPECT_NEAR((m.h[3] * x[i] + m.h[4] * y[i] + m.h[5]) / w, v[i], 1e-9);
    }
}

TEST(SolveHomography, SolvesATranslation)
{
    const PlaneMapping m = Translation(3, 2, 6, 4);
    // Row by row u = x - 3, v = y - 2 and w = 1, so screen (3, 2) gives layer (0, 0).
    const double expected[] = {1, 0, -3, 0, 1, -2, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.h[i], expected[i], 1e-12) << i;
}

TEST(SolveHomography, RejectsDegenerateCorners)
{
    const double u[] = {0, 8, 0, 8};
    const double v[] = {0, 0, 8, 8};
    // Corners in one point or on one line enclose no area, so no unique mapping exists.
    const double sameX[] = {5, 5, 5, 5}, sameY[] = {7, 7, 7, 7};
    const double lineX[] = {0, 1, 2, 3}, lineY[] = {0, 1, 2, 3};
    PlaneMapping m{};
    EXPECT_FALSE(SolveHomography(sameX, sameY, u, v, &m));
    EXPECT_FALSE(SolveHomography(lineX, lineY, u, v, &m));
}

template <typename Traits>
class CompositeUnderTest : public ::testing::Test {};
typedef ::testing::Types<Pixel8Traits, Pixel16Traits, PixelFloatTraits> AllDepths;
TYPED_TEST_SUITE(CompositeUnderTest, AllDepths);

// A 4 x 2 layer placed at (1, 1) of a 6 x 4 output: empty pixels take the plane with alpha sa,
// opaque pixels keep their colour, half-covered pixels mix, and outside the plane nothing changes.
TYPED_TEST(CompositeUnderTest, GoesUnderWhatIsThere)
{
    typedef TypeParam T;
    auto layer = ZeroedWorld<T>(4, 2);
    layer->Fill(PixelValue{1.0f, 1.0f, 0.0f, 0.0f});
    auto out = ZeroedWorld<T>(6, 4);
    out->Set(2, 1, PixelValue{1.0f, 0.0f, 0.0f, 1.0f});
    out->Set(3, 1, PixelValue{0.5f, 0.0f, 1.0f, 0.0f});
    // The box includes its last column and row and here spans the whole output, so it is the
    // mapping that limits the plane to columns 1 to 4 and rows 1 to 2.
    CompositeUnder<T>(out->world, layer->View(), Translation(1, 1, 4, 2), PlaneBox{0, 0, 5, 3}, 0.5f);

    const PixelValue empty = out->At(1, 1);
    EXPECT_NEAR(empty.a, 0.5f, 0.005f);
    EXPECT_FLOAT_EQ(empty.r, 1.0f);
    const PixelValue opaque = out->At(2, 1);
    EXPECT_EQ(opaque.a, 1.0f);
    EXPECT_EQ(opaque.r, 0.0f);
    EXPECT_EQ(opaque.b, 1.0f);
    // The plane fills half of the remaining 0.5: alpha 0.5 + 0.25 = 0.75. Colour is not
    // premultiplied, so red is 0.25/0.75 = 1/3 and green 0.5/0.75 = 2/3.
    const PixelValue half = out->At(3, 1);
    EXPECT_NEAR(half.a, 0.75f, 0.005f);
    EXPECT_NEAR(half.r, 1.0f / 3.0f, 0.005f);
    EXPECT_NEAR(half.g, 2.0f / 3.0f, 0.005f);
    for (const auto& [x, y] : {std::pair{0, 0}, {5, 1}, {1, 3}, {0, 1}}) EXPECT_EQ(out->At(x, y).a, 0.0f);
}

// 8-bit and 16-bit results are truncated: 0.999 x 255 is 254.
TEST(CompositeUnder, IntegerDepthsTruncate)
{
    auto layer = ZeroedWorld<Pixel8Traits>(2, 2);
    layer->Fill(PixelValue{1.0f, 1.0f, 1.0f, 1.0f});
    auto out = ZeroedWorld<Pixel8Traits>(2, 2);
    CompositeUnder<Pixel8Traits>(out->world, layer->View(), Translation(0, 0, 2, 2), PlaneBox{0, 0, 1, 1}, 0.999f);
    // Byte 0 is alpha: 254.745 is cut, not rounded. The colour byte below stays 255, because over
    // an empty pixel the opacity lowers only alpha.
    EXPECT_EQ(PixelAddress<Pixel8Traits>(out->world, 0, 0)[0], 254);
    EXPECT_EQ(PixelAddress<Pixel8Traits>(out->world, 1, 1)[1], 255);
}

// Halfway between two layer pixels the sample is their average; the last column repeats.
TEST(CompositeUnder, SamplesBilinearly)
{
    auto layer = ZeroedWorld<PixelFloatTraits>(2, 1);
    layer->Set(0, 0, PixelValue{1.0f, 0.0f, 0.0f, 0.0f});
    layer->Set(1, 0, PixelValue{1.0f, 1.0f, 0.0f, 0.0f});
    auto out = ZeroedWorld<PixelFloatTraits>(3, 1);
    // With the corner at -0.5, column 0 samples at 0.5, the mean of red 0 and 1. Column 1 samples
    // at 1.5, where the last layer column repeats, and column 2 at 2.5 lies past the width of 2,
    // so it stays empty.
    CompositeUnder<PixelFloatTraits>(out->world, layer->View(), Translation(-0.5, 0, 2, 1), PlaneBox{0, 0, 2, 0},
                                     1.0f);
    EXPECT_FLOAT_EQ(out->At(0, 0).r, 0.5f);
    EXPECT_FLOAT_EQ(out->At(1, 0).r, 1.0f);
    EXPECT_EQ(out->At(2, 0).a, 0.0f);
}

// An unscaled plane at whole-pixel offsets reproduces the layer's bytes exactly, edges included.
TEST(CompositeUnder, WholePixelOffsetCopiesExactly)
{
    typedef Pixel8Traits T;
    auto layer = ZeroedWorld<T>(6, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            uint8_t* p = PixelAddress<T>(layer->world, x, y);
            // The colours vary with position and stay within a byte, red peaking at 37 * 5 + 11 *
            // 3 = 218, so a shifted or blended sample would show.
            const uint8_t px[] = {255, (uint8_t)(37 * x + 11 * y), (uint8_t)(200 - 13 * x), (uint8_t)(29 * y + 1)};
            for (int k = 0; k < 4; ++k) p[k] = px[k];
        }
    auto out = ZeroedWorld<T>(10, 8);
    CompositeUnder<T>(out->world, layer->View(), Translation(2, 2, 6, 4), PlaneBox{0, 0, 9, 7}, 1.0f);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 8 && y >= 2 && y < 6;
            const uint8_t* o = PixelAddress<T>(out->world, x, y);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(o[k], inside ? PixelAddress<T>(layer->world, x - 2, y - 2)[k] : 0) << x << "," << y;
        }
}
