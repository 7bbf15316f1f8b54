#include <gtest/gtest.h>
#include "raster/LayerParticle.h"
#include "tests/LayerFrameBuffers.h"

namespace {

DrawParticle Sprite(float size, float coc)
{
    DrawParticle p{};
    p.size = size;
    p.alpha = 1.0f;
    p.cocRadius = coc;
    return p;
}

// Opaque, red in the left half of the columns, black in the right half.
template <typename Traits>
std::unique_ptr<RasterWorld<Traits>> SplitFrame(int32_t w, int32_t h)
{
    auto f = ZeroedWorld<Traits>(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) f->Set(x, y, PixelValue{1.0f, x < w / 2 ? 1.0f : 0.0f, 0, 0});
    return f;
}

}  // namespace

TEST(SpriteGeometry, KeepsTheFrameProportionsAndSkipsEdgeOn)
{
    SpriteGeometry g{};
    ASSERT_TRUE(MakeSpriteGeometry(Sprite(10, 0), 64, 64, &g));
    EXPECT_EQ(g.drawW, 20.0f);
    EXPECT_EQ(g.drawH, 20.0f);
    ASSERT_TRUE(MakeSpriteGeometry(Sprite(10, 0), 200, 100, &g));
    EXPECT_EQ(g.drawW, 20.0f);
    EXPECT_EQ(g.drawH, 10.0f);
    ASSERT_TRUE(MakeSpriteGeometry(Sprite(10, 0), 100, 200, &g));
    EXPECT_EQ(g.drawW, 10.0f);
    EXPECT_EQ(g.drawH, 20.0f);
    DrawParticle edgeOn = Sprite(10, 0);
    edgeOn.rotX = 90.0f;
    EXPECT_FALSE(MakeSpriteGeometry(edgeOn, 64, 64, &g));
    edgeOn.rotX = 0.0f;
    edgeOn.rotY = -90.0f;
    EXPECT_FALSE(MakeSpriteGeometry(edgeOn, 64, 64, &g));
}

TEST(SpriteGeometry, DepthOfFieldGrid)
{
    const struct {
        float coc;
        int32_t grid;
    } cases[] = {{0.0f, 1}, {0.5f, 1}, {0.6f, 3}, {2.9f, 3}, {3.0f, 4}, {6.0f, 7}, {40.0f, 7}, {1e30f, 7}};
    for (const auto& c : cases) {
        SpriteGeometry g{};
        ASSERT_TRUE(MakeSpriteGeometry(Sprite(10, c.coc), 8, 8, &g));
        EXPECT_EQ(g.grid, c.grid) << c.coc;
    }
}

// A 20 x 20 frame drawn at size 10 maps one frame pixel to one screen pixel; the sprite's
// centre column 10 is black. cocRadius 3 spreads a 4 x 4 grid over columns 7, 9, 11 and 13.
TEST(SampleSprite, AveragesTheGridOverPlusMinusTheRadius)
{
    typedef PixelFloatTraits T;
    auto frame = SplitFrame<T>(20, 20);
    SpriteGeometry sharp{}, blurred{};
    ASSERT_TRUE(MakeSpriteGeometry(Sprite(10, 0), 20, 20, &sharp));
    ASSERT_TRUE(MakeSpriteGeometry(Sprite(10, 3), 20, 20, &blurred));

    const SpriteSample centre = SampleSprite<T>(frame->world, sharp, 0, 0);
    EXPECT_EQ(centre.r, 0.0f);
    EXPECT_EQ(centre.a, 1.0f);
    const SpriteSample left = SampleSprite<T>(frame->world, sharp, -10, -10);
    EXPECT_EQ(left.r, 1.0f);
    EXPECT_EQ(SampleSprite<T>(frame->world, sharp, 10, 0).a, 0.0f);

    const SpriteSample mixed = SampleSprite<T>(frame->world, blurred, 0, 0);
    EXPECT_FLOAT_EQ(mixed.r, 0.5f);
    EXPECT_FLOAT_EQ(mixed.a, 1.0f);
    // Near the left edge two of the four columns fall outside: half the grid counts.
    const SpriteSample edge = SampleSprite<T>(frame->world, blurred, -9.5f, 0);
    EXPECT_FLOAT_EQ(edge.a, 0.5f);
    EXPECT_FLOAT_EQ(edge.r, 1.0f);
}

// One sample of a pixel with the smallest alpha each depth can hold: integer frames test the
// raw sum (any non-zero alpha counts); float frames need 0.001.
template <typename Traits>
SpriteSample FaintSample(float alpha)
{
    auto frame = ZeroedWorld<Traits>(2, 2);
    frame->Fill(PixelValue{alpha, 0.8f, 0.4f, 0.2f});
    SpriteGeometry g{};
    EXPECT_TRUE(MakeSpriteGeometry(Sprite(1, 0), 2, 2, &g));
    return SampleSprite<Traits>(frame->world, g, 0, 0);
}

TEST(SampleSprite, FaintAlphaTestByDepth)
{
    const SpriteSample s8 = FaintSample<Pixel8Traits>(1.5f / 255.0f);
    EXPECT_FLOAT_EQ(s8.a, Pixel8Traits::Read(1));
    EXPECT_NEAR(s8.r, 0.8f, 0.004f);
    const SpriteSample s16 = FaintSample<Pixel16Traits>(1.5f / 32768.0f);
    EXPECT_FLOAT_EQ(s16.a, Pixel16Traits::Read(1));
    EXPECT_NEAR(s16.g, 0.4f, 0.0001f);
    EXPECT_EQ(FaintSample<PixelFloatTraits>(0.0009f).a, 0.0f);
    EXPECT_FLOAT_EQ(FaintSample<PixelFloatTraits>(0.002f).a, 0.002f);
    EXPECT_EQ(FaintSample<Pixel8Traits>(0.0f).a, 0.0f);
}
