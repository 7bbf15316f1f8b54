/*
 * Draws single sprite particles into a small float world and reads the pixels back to check size,
 * orientation, frame lookup and blending. SpriteAt makes the record, QuadrantFrame a picture whose
 * marked corner gives away a turn or a flip, and CoveredPixels counts what was touched. The worlds
 * start out transparent, so any alpha above zero means the sprite drew there.
 */
#include <gtest/gtest.h>
#include "params/RenderSettings.h"
#include "raster/LayerParticle.h"
#include "tests/LayerFrameBuffers.h"

namespace {

typedef PixelFloatTraits T;

DrawParticle SpriteAt(float sx, float sy, float size, int32_t index)
{
    // Zeroing leaves the rotations and cocRadius at 0, so the sprite is upright and sharp unless a
    // test changes it.
    DrawParticle p{};
    p.sx = sx;
    p.sy = sy;
    p.size = size;
    p.alpha = 1.0f;
    p.r = p.g = p.b = 0.25f;  // never used by sprites
    p.spriteIndex = index;
    return p;
}

int32_t CoveredPixels(const RasterWorld<T>& out)
{
    int32_t n = 0;
    for (int32_t y = 0; y < out.world.height; ++y)
        for (int32_t x = 0; x < out.world.width; ++x) n += out.At(x, y).a > 0.0f;
    return n;
}

// Opaque white with a red top-left quadrant.
std::unique_ptr<RasterWorld<T>> QuadrantFrame(int32_t w, int32_t h)
{
    auto f = ZeroedWorld<T>(w, h);
    // PixelValue lists alpha first, then red, green and blue.
    f->Fill(PixelValue{1, 1, 1, 1});
    for (int32_t y = 0; y < h / 2; ++y)
        for (int32_t x = 0; x < w / 2; ++x) f->Set(x, y, PixelValue{1, 1, 0, 0});
    return f;
}

}  // namespace

TEST(DrawLayerParticle, SpriteSizeFollowsTheFrameProportions)
{
    const struct {
        // The size is half of the longer side: size 10 makes that side 20 pixels, and a 200 x 100
        // frame gets 20 x 10.
        int32_t w, h, covered;
    } cases[] = {{4, 4, 20 * 20}, {200, 100, 20 * 10}, {100, 200, 10 * 20}};
    for (const auto& c : cases) {
        auto frame = QuadrantFrame(c.w, c.h);
        auto out = ZeroedWorld<T>(40, 40);
        DrawLayerParticle<T>(out->world, SpriteAt(20, 20, 10, 0), LayerFrames{frame->world}, BLEND_NORMAL);
        EXPECT_EQ(CoveredPixels(*out), c.covered) << c.w << "x" << c.h;
    }
}

TEST(DrawLayerParticle, KeepsTheFrameColoursAndOrientation)
{
    auto frame = QuadrantFrame(4, 4);
    auto out = ZeroedWorld<T>(40, 40);
    DrawLayerParticle<T>(out->world, SpriteAt(20, 20, 10, 0), LayerFrames{frame->world}, BLEND_NORMAL);
    // The sprite spans pixels 10 to 29 both ways, so this is its first pixel and (29, 29) its
    // last. Red and white both have full red; green is what tells them apart.
    const PixelValue topLeft = out->At(10, 10);
    EXPECT_EQ(topLeft.r, 1.0f);
    EXPECT_EQ(topLeft.g, 0.0f);
    EXPECT_EQ(out->At(29, 29).g, 1.0f);

    // A quarter turn clockwise on screen carries the red corner to the top right.
    auto turned = ZeroedWorld<T>(40, 40);
    DrawParticle p = SpriteAt(20, 20, 10, 0);
    p.rotZ = 90.0f;
    DrawLayerParticle<T>(turned->world, p, LayerFrames{frame->world}, BLEND_NORMAL);
    // Both points lie well inside their quadrants, so filtering or rounding at the turned edges
    // cannot decide the result.
    EXPECT_EQ(turned->At(28, 12).g, 0.0f);
    EXPECT_EQ(turned->At(12, 12).g, 1.0f);
}

TEST(DrawLayerParticle, RecordsWithoutAFrameDrawNothing)
{
    auto frame = QuadrantFrame(4, 4);
    PF_LayerDef empty = frame->world;
    empty.data = nullptr;
    auto out = ZeroedWorld<T>(40, 40);
    // -1 is no frame, 1 is a listed frame with null data, and 2 is one past the end of the
    // two-frame list.
    for (const int32_t index : {-1, 1, 2})
        DrawLayerParticle<T>(out->world, SpriteAt(20, 20, 10, index), LayerFrames{frame->world, empty},
                             BLEND_NORMAL);
    EXPECT_EQ(CoveredPixels(*out), 0);
}

// "Multiply" over an opaque grey pixel multiplies; the particle's alpha scales the sprite's.
TEST(DrawLayerParticle, BlendsUnderTheTransferMode)
{
    auto frame = ZeroedWorld<T>(2, 2);
    frame->Fill(PixelValue{1.0f, 0.5f, 1.0f, 0.0f});
    auto out = ZeroedWorld<T>(8, 8);
    out->Fill(PixelValue{1.0f, 0.5f, 0.5f, 0.5f});
    DrawLayerParticle<T>(out->world, SpriteAt(4, 4, 2, 0), LayerFrames{frame->world}, BLEND_MULTIPLY);
    const PixelValue full = out->At(4, 4);
    // Channel by channel: 0.5 x 0.5 = 0.25, 1.0 x 0.5 = 0.5 and 0.0 x 0.5 = 0.
    EXPECT_FLOAT_EQ(full.r, 0.25f);
    EXPECT_FLOAT_EQ(full.g, 0.5f);
    EXPECT_FLOAT_EQ(full.b, 0.0f);
    EXPECT_EQ(full.a, 1.0f);

    auto faint = ZeroedWorld<T>(8, 8);
    DrawParticle p = SpriteAt(4, 4, 2, 0);
    p.alpha = 0.5f;
    DrawLayerParticle<T>(faint->world, p, LayerFrames{frame->world}, BLEND_MULTIPLY);
    const PixelValue overEmpty = faint->At(4, 4);
    EXPECT_FLOAT_EQ(overEmpty.a, 0.5f);
    // Over an empty pixel there is nothing to multiply with: the sprite's red stays 0.5 and is not
    // scaled by the alpha of 0.5.
    EXPECT_FLOAT_EQ(overEmpty.r, 0.5f);
}
