/*
 * Draws hand-made records into small padded buffers and checks the pixels against coverage and
 * blending worked out directly or by hand. Record fills in a record, Rasterize passes a list of
 * them to RasterizeParticles, and RasterWorld reads the pixels back. The shape tests go through
 * ExpectSameAsEveryPixel, which repeats the picture without boxes and asks for exactly equal
 * floats, so both sides must blend the same records in the same order. Buffers are reused between
 * calls within a test, which relies on each call clearing the old picture first.
 */
#include <gtest/gtest.h>
#include "raster/Coverage.h"
#include "raster/RasterizeParticles.h"
#include "tests/RasterSettings.h"
#include "tests/RasterWorld.h"

namespace {

DrawParticle Record(float sx, float sy, float size, float r, float g, float b, float alpha)
{
    DrawParticle q{};
    q.sx = sx;
    q.sy = sy;
    q.size = size;
    q.lineWidth = 3.0f;
    q.r = r;
    q.g = g;
    q.b = b;
    q.alpha = alpha;
    q.spriteIndex = -1;
    return q;
}

template <typename Traits>
void Rasterize(RasterWorld<Traits>& out, const std::vector<DrawParticle>& records, const RenderSettings& s)
{
    RasterizeParticles<Traits>(out.world, records, s, {});
}

// A NaN in any channel compares unequal to 0, so a picture spoiled by NaN does not pass as
// transparent.
bool Transparent(PixelValue v) { return v.a == 0.0f && v.r == 0.0f && v.g == 0.0f && v.b == 0.0f; }

template <typename Traits>
bool AllTransparent(const RasterWorld<Traits>& out)
{
    for (int32_t y = 0; y < out.world.height; ++y)
        for (int32_t x = 0; x < out.world.width; ++x)
            if (!Transparent(out.At(x, y))) return false;
    return true;
}

template <typename Traits>
void ExpectClearedWithPaddingKept()
{
    RasterWorld<Traits> out(7, 5);
    // Every channel starts above 0, so a pixel the clearing skips stays visible.
    out.Fill(PixelValue{1.0f, 0.5f, 0.25f, 1.0f});
    // An empty record list must still clear the pixels.
    Rasterize(out, {}, Settings(SHAPE_SOFT_CIRCLE));
    EXPECT_TRUE(AllTransparent(out));
    EXPECT_TRUE(out.PaddingIntact());
}

// The boxes only save work: the picture must be the one obtained by blending every
// record into every pixel of the buffer, as the graphics-card kernel does.
void ExpectSameAsEveryPixel(const std::vector<DrawParticle>& records, const RenderSettings& s, int32_t W, int32_t H)
{
    // Float pixels are needed here: an integer depth truncates after each record and could not
    // equal the running floats below.
    RasterWorld<PixelFloatTraits> out(W, H);
    Rasterize(out, records, s);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // The sums start at 0 like a cleared pixel, and the records are blended in list order
            // because most results depend on it.
            float r = 0, g = 0, b = 0, a = 0;
            for (const DrawParticle& q : records) {
                const float c = computeCoverage(Point2{(float)x, (float)y}, q, s.shape, s.roundCap);
                if (c > COVERAGE_MIN) blendPixel(q.r, q.g, q.b, q.alpha * c, r, g, b, a, s.transferMode);
            }
            const PixelValue v = out.At(x, y);
            // A failed ASSERT leaves only this function, so the calling test goes on with its next
            // shape or case.
            ASSERT_EQ(v.a, a) << "shape " << s.shape << " at " << x << "," << y;
            ASSERT_EQ(v.r, r) << "shape " << s.shape << " at " << x << "," << y;
        }
}

}  // namespace

TEST(Raster, ClearsEveryDepthAndKeepsTheRowPadding)
{
    ExpectClearedWithPaddingKept<Pixel8Traits>();
    ExpectClearedWithPaddingKept<Pixel16Traits>();
    ExpectClearedWithPaddingKept<PixelFloatTraits>();
}

TEST(Raster, BoxesAreClampedToTheBuffer)
{
    RasterWorld<PixelFloatTraits> out(16, 16);
    // The disc ends far left of column 0, so its box must come out empty instead of being pulled
    // onto the first column.
    Rasterize(out, {Record(-10, 5, 3, 1, 1, 1, 1)}, Settings(SHAPE_CIRCLE));
    EXPECT_TRUE(AllTransparent(out));
    Rasterize(out, {Record(0.5f, 0.5f, 3, 1, 1, 1, 1)}, Settings(SHAPE_CIRCLE));
    // Pixel 0,0 is about 0.7 from the centre and fully covered; pixel 5,5 is about 6.4 away, well
    // past the size of 3.
    EXPECT_EQ(out.At(0, 0).a, 1.0f);
    EXPECT_EQ(out.At(5, 5).a, 0.0f);
    // Far beyond the integer range, where converting a float to an integer is undefined, so limits
    // must be applied before the conversion. NaN fails every ordered comparison and needs to end
    // in an empty box too.
    const float huge = 1e30f;
    Rasterize(out, {Record(huge, huge, 3, 1, 1, 1, 1), Record(NAN, 0, 3, 1, 1, 1, 1)}, Settings(SHAPE_CIRCLE));
    EXPECT_TRUE(AllTransparent(out));
    EXPECT_TRUE(out.PaddingIntact());
}

TEST(Raster, BoxesHoldEveryCoveredPixel)
{
    // Counts through the shape constants, so a shape placed between these two is tested without a
    // change here.
    for (int32_t shape = SHAPE_CIRCLE; shape <= SHAPE_CURVED_ARROW; ++shape) {
        for (bool roundCap : {false, true}) {
            std::vector<DrawParticle> records;
            for (int32_t i = 0; i < 6; ++i) {
                // The records run from 6,4 with size 3 to 47.5,37.5 with size 11.5, so the last
                // one overlaps the right and bottom edges of the 48 x 40 buffer and its box has to
                // be clipped.
                DrawParticle q = Record(6.0f + 8.3f * i, 4.0f + 6.7f * i, 3.0f + 1.7f * i, 0.1f * i, 0.9f, 0.5f, 0.8f);
                const float turn = i % 2 ? (float)i : 0.0f;  // every other record upright
                q.rotX = 25.0f * turn;
                q.rotY = -15.0f * turn;
                q.rotZ = 40.0f * turn;
                q.cocRadius = 0.7f * i;
                q.lineWidth = 1.0f + i;
                // The trail begins at the record's own position; for i = 0 it is 6,4 then 1,4 then
                // 6,13.
                q.trail = {{q.sx, q.sy}, {q.sx - 5.0f, q.sy + 2.0f * i}, {q.sx - 3.0f * i, q.sy + 9.0f}};
                records.push_back(q);
            }
            // A long thin curved-arrow head reaching well past the trail's box.
            DrawParticle head = Record(20, 20, 120, 1, 0, 0, 1);
            head.lineWidth = 1.0f;
            // The trail is only about 1.4 long against a size of 120, so a box built from the
            // trail points alone would cut the head off.
            head.trail = {{20, 20}, {19, 21}};
            records.push_back(head);
            ExpectSameAsEveryPixel(records, Settings(shape, BLEND_SCREEN, roundCap), 48, 40);
        }
    }
}

// A blurred triangle reaches past its corners by twice the ramp, a turned square past its
// corners by the ramp times the square root of 2: neither may be cut off by its box.
TEST(Raster, DefocusedTrianglesAndTurnedSquaresKeepTheirWholeRamp)
{
    struct Case {
        int32_t shape;
        float rotZ, cocRadius;
    };
    const Case cases[] = {{SHAPE_TRIANGLE, 0, 1.5f}, {SHAPE_TRIANGLE, 0, 4},    {SHAPE_TRIANGLE, 90, 4},
                          {SHAPE_TRIANGLE, 180, 6}, {SHAPE_SQUARE, 45, 2.6f},  {SHAPE_SQUARE, 45, 6},
                          {SHAPE_CIRCLE, 45, 6},    {SHAPE_SOFT_CIRCLE, 30, 6}};
    for (const Case& c : cases) {
        // The centre is at least 29 pixels from every edge, which leaves the blurred corners room
        // to show.
        DrawParticle q = Record(32, 30, 12, 1, 1, 1, 1);
        q.rotZ = c.rotZ;
        q.cocRadius = c.cocRadius;
        ExpectSameAsEveryPixel({q}, Settings(c.shape), 64, 60);
    }
}

TEST(Raster, StrokesAtEveryAngleKeepTheirPixels)
{
    for (int32_t shape : {SHAPE_LINE, SHAPE_ARROW}) {
        std::vector<DrawParticle> records;
        for (int32_t i = 0; i < 40; ++i) {
            // The remainders by 5, 7, 4 and 3 repeat at different rates, so angle, size, width and
            // blur meet in many combinations.
            DrawParticle q = Record(5.3f + 1.37f * i, 8.6f + (float)(i % 5) * 6.1f, 2.0f + (float)(i % 7) * 2.3f,
                                    0.5f, 0.5f, 0.5f, 0.3f);
            q.rotZ = 9.0f * i;  // 0, 90, 180 and 270 degrees included
            q.lineWidth = 0.5f + (float)(i % 4);
            q.cocRadius = (float)(i % 3) * 0.8f;
            records.push_back(q);
        }
        for (bool roundCap : {false, true}) ExpectSameAsEveryPixel(records, Settings(shape, BLEND_ADD, roundCap), 64, 40);
    }
}

TEST(Raster, DiscsWiderThanTheIntegerRangeFillTheBuffer)
{
    // A size of 1e12 is past the largest 32-bit integer, about 2.1e9, so the box edges must be
    // limited to the buffer while they are still floats.
    for (int32_t shape : {SHAPE_CIRCLE, SHAPE_SOFT_CIRCLE})
        ExpectSameAsEveryPixel({Record(10, 8, 1e12f, 0.3f, 0.6f, 0.9f, 1)}, Settings(shape), 20, 16);
}

TEST(Raster, KernelRejectionHoldsEveryCoveredPixel)
{
    for (int32_t shape : {SHAPE_CIRCLE, SHAPE_SOFT_CIRCLE, SHAPE_TRIANGLE, SHAPE_SQUARE, SHAPE_LINE, SHAPE_ARROW}) {
        DrawParticle q = Record(20, 20, 9, 1, 1, 1, 1);
        q.rotX = 30.0f;
        q.rotZ = 35.0f;
        q.cocRadius = 1.5f;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                const Point2 p{(float)x, (float)y};
                // The rule runs one way: a pixel with any coverage must be in bounds, while a
                // pixel in bounds may well have none.
                ASSERT_TRUE(computeCoverage(p, q, shape, true) == 0.0f || inBounds(p, q, shape)) << shape;
            }
    }
}

TEST(Raster, LaterRecordsLieOnTop)
{
    RasterWorld<PixelFloatTraits> out(9, 9);
    // Both alphas are below 1, so the lower record shows through and swapping the two changes the
    // mixture.
    const DrawParticle red = Record(4, 4, 3, 1, 0.2f, 0, 0.8f);
    const DrawParticle blue = Record(4, 4, 3, 0, 0.6f, 1, 0.4f);
    for (int32_t mode = BLEND_NORMAL; mode <= BLEND_COLOR_BURN; ++mode) {
        Rasterize(out, {red, blue}, Settings(SHAPE_SQUARE, mode));
        const PixelValue first = out.At(4, 4);
        Rasterize(out, {blue, red}, Settings(SHAPE_SQUARE, mode));
        const PixelValue second = out.At(4, 4);
        EXPECT_TRUE(first.r != second.r || first.g != second.g || first.b != second.b) << mode;
    }
}

TEST(Raster, IntegerDepthsTruncateAfterEveryRecord)
{
    // Faint records never raise an 8-bit alpha of 0, however many overlap.
    const std::vector<DrawParticle> faint(50, Record(2, 2, 2, 1, 1, 1, 0.002f));
    // One record adds 0.002 x 255 = 0.51, which truncates to 0, so the next one starts from 0
    // again.
    RasterWorld<Pixel8Traits> out8(5, 5);
    Rasterize(out8, faint, Settings(SHAPE_SQUARE));
    EXPECT_EQ(PixelAddress<Pixel8Traits>(out8.world, 2, 2)[0], 0);
    RasterWorld<PixelFloatTraits> outF(5, 5);
    Rasterize(outF, faint, Settings(SHAPE_SQUARE));
    // In float the same 50 records add up to 1 - 0.998^50, about 0.095.
    EXPECT_GT(outF.At(2, 2).a, 0.09f);

    // "Add" over opaque white: limited to 1 in 8 bits, beyond 1 in float.
    std::vector<DrawParticle> twice{Record(2, 2, 2, 1, 1, 1, 1), Record(2, 2, 2, 0.5f, 0.5f, 0.5f, 0.5f)};
    Rasterize(out8, twice, Settings(SHAPE_SQUARE, BLEND_ADD));
    // Index 0 of a pixel is alpha, so index 1 is red: 1 + 0.5 x 0.5 = 1.25 is limited to 255.
    EXPECT_EQ(PixelAddress<Pixel8Traits>(out8.world, 2, 2)[1], 255);
    Rasterize(outF, twice, Settings(SHAPE_SQUARE, BLEND_ADD));
    EXPECT_FLOAT_EQ(outF.At(2, 2).r, 1.0f + 0.5f * 0.5f);

    RasterWorld<Pixel16Traits> out16(5, 5);
    Rasterize(out16, {Record(2, 2, 2, 1, 0.5f, 0.25f, 1)}, Settings(SHAPE_SQUARE));
    const uint16_t* p = PixelAddress<Pixel16Traits>(out16.world, 2, 2);
    // Full scale at this depth is 32768, not 65535, so the green of 0.5 is stored as 16384.
    EXPECT_EQ(p[0], 32768);
    EXPECT_EQ(p[2], 16384);
}

TEST(Raster, UnchangedPixelsKeepTheirIntegerValues)
{
    // Write truncates, so a value that came back a hair below v would be stored as v - 1, and a
    // pixel would darken each time it was read and written.
    for (int v = 0; v <= 255; ++v) ASSERT_EQ(Pixel8Traits::Write(Pixel8Traits::Read((uint8_t)v)), v);
    for (int v = 0; v <= 32768; ++v) ASSERT_EQ(Pixel16Traits::Write(Pixel16Traits::Read((uint16_t)v)), v);
}

TEST(Raster, LayerRecordsAreNotCoverageShapes)
{
    RasterWorld<PixelFloatTraits> out(9, 9);
    Rasterize(out, {Record(4, 4, 3, 1, 1, 1, 1)}, Settings(SHAPE_LAYER));
    EXPECT_TRUE(AllTransparent(out));
}
