/*
 * Draws the same particle records through GpuRasterize and through the processor rasterizer and
 * compares the pictures, then checks the tile lists on their own and the ways the card path can
 * fail. The card's state lives in globals that outlast a test, so the fixture sets them down
 * before and after each card test. A failed device or kernel is remembered until GlobalSetdown,
 * while a failed buffer costs one frame. The tile list tests need no device and so stay outside
 * the fixture.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include "host/Commands.h"
#include "platform/D3D11Faults.h"
#include "raster/RasterizeParticles.h"
#include "raster/gpu/GpuInitialize.h"
#include "raster/gpu/GpuRasterize.h"
#include "raster/gpu/GpuState.h"
#include "raster/gpu/TileLists.h"
#include "tests/RasterSettings.h"
#include "tests/RasterWorld.h"

// The card path on the machine's Vulkan device (Mesa's processor driver where there is no
// graphics card): the kernel against the processor rasterizer, the tile lists, and every fallback.
namespace {

constexpr int32_t CARD_SHAPES[] = {SHAPE_CIRCLE, SHAPE_SOFT_CIRCLE, SHAPE_TRIANGLE,
                                   SHAPE_SQUARE, SHAPE_LINE,        SHAPE_ARROW};

// A white, opaque particle for tests to alter. The record is value-initialised first, so a field
// not named here is never indeterminate.
DrawParticle Record(float sx, float sy, float size)
{
    DrawParticle q{};
    q.sx = sx;
    q.sy = sy;
    q.size = size;
    q.lineWidth = 2.0f;
    q.r = q.g = q.b = q.alpha = 1.0f;
    q.spriteIndex = -1;
    return q;
}

// Overlapping, turned, tilted and defocused particles, some across the edges, some large
// enough to reach beyond their own tiles.
std::vector<DrawParticle> BusyFrame(int32_t width, int32_t height)
{
    std::vector<DrawParticle> records;
    // The fields cycle with different periods, so sizes, tilts, blurs and colours meet in many
    // combinations. fmod keeps the sign of its first argument: particle 0 sits at (-6, -5),
    // outside the top left corner, and later ones wrap up to 12 pixels past the right edge and 10
    // past the bottom.
    for (int32_t i = 0; i < 40; ++i) {
        DrawParticle q = Record(std::fmod(-6.0f + 13.7f * (float)i, (float)width + 12.0f),
                                std::fmod(-5.0f + 9.3f * (float)i, (float)height + 10.0f), 1.5f + (float)(i % 9) * 3.1f);
        q.rotX = (float)(i % 5) * 16.0f;
        q.rotY = -(float)(i % 3) * 21.0f;
        q.rotZ = (float)i * 37.0f;
        q.cocRadius = (float)(i % 6) * 0.9f;
        q.lineWidth = 1.0f + (float)(i % 4) * 1.7f;
        q.r = 0.1f + 0.8f * (float)(i % 7) / 6.0f;
        q.g = 0.9f - 0.8f * (float)(i % 5) / 4.0f;
        q.b = 0.3f + 0.6f * (float)(i % 3) / 2.0f;
        q.alpha = 0.35f + 0.65f * (float)(i % 4) / 3.0f;
        records.push_back(q);
    }
    DrawParticle big = Record(40, 36, 30);  // a turned, blurred shape several tiles wide
    big.rotZ = 45.0f;
    big.cocRadius = 6.0f;
    big.lineWidth = 9.0f;
    big.alpha = 0.6f;
    records.push_back(big);
    return records;
}

// The pixel format has to match the channel type of the world, so both follow from Traits. The
// checks are EXPECT because ASSERT returns without a value and cannot be used in a function that
// returns one.
template <typename Traits>
RasterWorld<Traits> OnCard(const std::vector<DrawParticle>& records, const RenderSettings& s, int32_t W, int32_t H)
{
    RasterWorld<Traits> out(W, H);
    const PF_PixelFormat format = std::is_same_v<Traits, PixelFloatTraits> ? PF_PixelFormat_ARGB128
                                  : std::is_same_v<Traits, Pixel16Traits> ? PF_PixelFormat_ARGB64
                                                                          : PF_PixelFormat_ARGB32;
    EXPECT_TRUE(GpuRasterize(out.world, format, records, s));
    // The padding check catches a copy back from the card that writes beyond a row's pixels.
    EXPECT_TRUE(out.PaddingIntact());
    return out;
}

// The reference picture, kept in float so that rounding to integer channels cannot hide a
// difference from the card.
RasterWorld<PixelFloatTraits> OnProcessor(const std::vector<DrawParticle>& records, const RenderSettings& s,
                                          int32_t W, int32_t H)
{
    RasterWorld<PixelFloatTraits> out(W, H);
    RasterizeParticles<PixelFloatTraits>(out.world, records, s, {});
    return out;
}

// The largest difference of any channel of any pixel, and where it is.
struct Difference {
    // Identical pictures leave this at 0, with the place at (0, 0).
    float most = 0.0f;
    int32_t x = 0, y = 0;
};
// Walks the size of the first world, so the second must be at least as large.
Difference Compare(const RasterWorld<PixelFloatTraits>& a, const RasterWorld<PixelFloatTraits>& b)
{
    Difference d;
    for (int32_t y = 0; y < a.world.height; ++y)
        for (int32_t x = 0; x < a.world.width; ++x) {
            const PixelValue u = a.At(x, y), v = b.At(x, y);
            const float most = std::fmax(std::fmax(std::fabs(u.a - v.a), std::fabs(u.r - v.r)),
                                         std::fmax(std::fabs(u.g - v.g), std::fabs(u.b - v.b)));
            if (!(most <= d.most)) d = Difference{most, x, y};
        }
    return d;
}

// Card state from scratch for every test, and the debug channel on.
class GpuCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Forgets what an earlier test left, including a remembered failure, so that the next
        // GpuInitialize makes a fresh attempt under the variables set below.
        GlobalSetdown();
        setenv("MORVIX_PLATFORM_GPU", "any", 1);  // lavapipe where there is no graphics card
        setenv("MORVIX_PLATFORM_DEBUG_OUTPUT", "1", 1);
    }
    void TearDown() override
    {
        // Runs even when an ASSERT ended the test early, so an armed buffer fault or a changed
        // environment, both shared by the whole process, does not reach the next test.
        D3D11FailBufferCreation(0);
        unsetenv("MORVIX_PLATFORM_GPU");
        unsetenv("MORVIX_PLATFORM_DEBUG_OUTPUT");
        GlobalSetdown();
    }
};

}  // namespace

TEST_F(GpuCard, KernelCompilesAndDrawsTheProcessorsPictureForEveryShapeAndMode)
{
    // Stops here with one clear message when there is no device, instead of failing once for every
    // shape and mode.
    ASSERT_TRUE(GpuInitialize()) << "a Vulkan device is needed: install mesa-vulkan-drivers (tools/setup.sh)";
    const int32_t W = 83, H = 70;  // partial tiles on the right and at the bottom
    const std::vector<DrawParticle> records = BusyFrame(W, H);
    for (int32_t shape : CARD_SHAPES)
        for (int32_t mode = BLEND_NORMAL; mode <= BLEND_COLOR_BURN; ++mode)
            for (bool roundCap : {true, false}) {
                // The cap style is varied for lines alone; the other shapes run once per mode,
                // with round caps.
                if (!roundCap && shape != SHAPE_LINE) continue;
                const RenderSettings s = Settings(shape, mode, roundCap);
                const Difference d = Compare(OnCard<PixelFloatTraits>(records, s, W, H), OnProcessor(records, s, W, H));
                // The two rasterizers may round differently, so a small tolerance is allowed. It
                // is far below one step of an 8-bit channel, 1/255 or about 0.004.
                EXPECT_LE(d.most, 1e-5f) << "shape " << shape << " mode " << mode << " round " << roundCap << " at "
                                         << d.x << "," << d.y;
            }
}

TEST_F(GpuCard, IntegerOutputsAreTheCardsFloatResultLimitedAndTruncated)
{
    const int32_t W = 50, H = 40;
    std::vector<DrawParticle> records = BusyFrame(W, H);
    // BusyFrame's reds go up to 0.9 in the loop and 1 for the big shape, so they now reach 1.44
    // and 1.6 before alpha and blending.
    for (DrawParticle& q : records) q.r *= 1.6f;  // "Add" then pushes channels above 1
    const RenderSettings s = Settings(SHAPE_SOFT_CIRCLE, BLEND_ADD);
    const RasterWorld<PixelFloatTraits> exact = OnCard<PixelFloatTraits>(records, s, W, H);
    const RasterWorld<Pixel16Traits> deep = OnCard<Pixel16Traits>(records, s, W, H);
    const RasterWorld<Pixel8Traits> bytes = OnCard<Pixel8Traits>(records, s, W, H);
    // Shows that the limiting was exercised: without a red above 1 the comparisons below could
    // pass with no limit applied at all.
    bool aboveOne = false;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const PixelValue v = exact.At(x, y);
            aboveOne = aboveOne || v.r > 1.0f;
            const Pixel16Traits::Channel* p16 = PixelAddress<Pixel16Traits>(deep.world, x, y);
            const Pixel8Traits::Channel* p8 = PixelAddress<Pixel8Traits>(bytes.world, x, y);
            const float channels[4] = {v.a, v.r, v.g, v.b};
            for (int c = 0; c < 4; ++c) {
                // Equality is exact because the expected value is the card's own float result put
                // through the same Write, not the processor's picture.
                ASSERT_EQ(p16[c], Pixel16Traits::Write(channels[c])) << x << "," << y;
                ASSERT_EQ(p8[c], Pixel8Traits::Write(channels[c])) << x << "," << y;
            }
        }
    EXPECT_TRUE(aboveOne);
}

TEST(TileLists, ParticlesOutsideTheOutputEnterNoList)
{
    struct Case {
        const char* where;
        float sx, sy, size;
        bool listed;
    };
    // The output is 70 by 50. Even the partial tiles at its right and bottom end at 96 and 64,
    // well short of the particles at x = 120 and y = 90.
    const Case cases[] = {
        {"left", -20, 30, 4, false},   {"above", 30, -20, 4, false},    {"right", 120, 30, 4, false},
        {"below", 30, 90, 4, false},   {"radius 0 at (0.5, 0.5)", 0.5f, 0.5f, 0, true},
        {"inside", 50, 30, 4, true},
    };
    for (const Case& c : cases) {
        TileLists lists;
        ASSERT_TRUE(BuildTileLists({Record(c.sx, c.sy, c.size)}, SHAPE_CIRCLE, 70, 50, &lists));
        EXPECT_EQ(lists.tilesX, 3);
        EXPECT_EQ(lists.tilesY, 2);
        // One offset per tile plus a closing one: 3 * 2 + 1 = 7. Tile t owns the indices from
        // offsets[t] up to offsets[t + 1].
        ASSERT_EQ(lists.offsets.size(), 7u);
        EXPECT_EQ(lists.Count() > 0, c.listed) << c.where;
    }
    TileLists corner;
    BuildTileLists({Record(0.5f, 0.5f, 0)}, SHAPE_CIRCLE, 70, 50, &corner);
    // The particle is in tile 0 alone, so the running total rises to 1 after it and stays there.
    EXPECT_EQ(corner.offsets, (std::vector<int32_t>{0, 1, 1, 1, 1, 1, 1}));
}

TEST(TileLists, ListsKeepDrawingOrderAndAnEmptyFrameHasOneZeroIndex)
{
    TileLists none;
    ASSERT_TRUE(BuildTileLists({}, SHAPE_SOFT_CIRCLE, 64, 64, &none));
    EXPECT_EQ(none.offsets, (std::vector<int32_t>{0, 0, 0, 0, 0}));
    // Equal offsets make all four lists empty, so this single index belongs to no tile.
    EXPECT_EQ(none.indices, (std::vector<int32_t>{0}));

    // Across the corner of four tiles, between two that sit in one tile each.
    TileLists lists;
    ASSERT_TRUE(BuildTileLists({Record(5, 5, 2), Record(32, 32, 4), Record(40, 50, 2)}, SHAPE_CIRCLE, 64, 64, &lists));
    // Tiles run row by row. Tile 0 holds particles 0 and 1, tiles 1 and 2 hold particle 1, and
    // tile 3 holds 1 and 2, so the list lengths 2, 1, 1, 2 add up to these offsets. Within a tile
    // the indices ascend, which keeps the drawing order that blending depends on.
    EXPECT_EQ(lists.offsets, (std::vector<int32_t>{0, 2, 3, 4, 6}));
    EXPECT_EQ(lists.indices, (std::vector<int32_t>{0, 1, 1, 1, 1, 2}));
}

TEST_F(GpuCard, NoDeviceLeavesTheFrameToTheProcessorUntilSetDown)
{
    setenv("MORVIX_PLATFORM_GPU", "off", 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(GpuInitialize());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[Morvix GPU] Failed to create D3D11 device: 0x887A0004\n"), std::string::npos) << log;
    EXPECT_EQ(g_device, nullptr);
    EXPECT_EQ(g_context, nullptr);

    // Failed once: not tried again, even with the card back, until set-down.
    setenv("MORVIX_PLATFORM_GPU", "any", 1);
    // An unchanged call count proves that the refusals below come from the remembered failure and
    // not from a second failed attempt.
    const int calls = g_createDeviceCalls;
    RasterWorld<PixelFloatTraits> out(8, 8);
    EXPECT_FALSE(GpuRasterize(out.world, PF_PixelFormat_ARGB128, {Record(4, 4, 2)}, Settings(SHAPE_CIRCLE)));
    EXPECT_FALSE(GpuInitialize());
    EXPECT_EQ(g_createDeviceCalls, calls);
    GlobalSetdown();
    EXPECT_TRUE(GpuInitialize());
}

TEST_F(GpuCard, AKernelThatDoesNotCompileReportsTheCompilersText)
{
    // The real kernel comes first, so the error comes from the unfinished function added at its
    // end.
    const std::string broken = std::string(KernelSource(), KernelSourceLength()) + "\nfloat4 broken( { }\n";
    testing::internal::CaptureStderr();
    {
        // GpuInitializeFrom runs with g_gpuLock already held by its caller. A std::mutex cannot be
        // locked twice by one thread, so that function must not take the lock itself.
        std::lock_guard<std::mutex> hold(g_gpuLock);
        EXPECT_FALSE(GpuInitializeFrom(broken.data(), broken.size()));
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[Morvix GPU] HLSL compile error: MorvixKernel.hlsl:"), std::string::npos) << log;
    // A failed compile counts as the one attempt, and the device and context made for it must be
    // gone again.
    EXPECT_EQ(g_gpuInitTried, 1);
    EXPECT_EQ(g_gpuReady, 0);
    EXPECT_EQ(g_shaderBlob, nullptr);
    EXPECT_EQ(g_device, nullptr);
    EXPECT_EQ(g_context, nullptr);
}

TEST_F(GpuCard, AFailedBufferLeavesThatFrameToTheProcessorAndTheNextTriesTheCard)
{
    RasterWorld<PixelFloatTraits> out(40, 30);
    const std::vector<DrawParticle> records = BusyFrame(40, 30);
    ASSERT_TRUE(GpuInitialize());
    for (int buffer = 1; buffer <= 6; ++buffer) {  // each of the frame's six buffers in turn
        D3D11FailBufferCreation(buffer);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(GpuRasterize(out.world, PF_PixelFormat_ARGB128, records, Settings(SHAPE_TRIANGLE))) << buffer;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("[Morvix GPU] Failed to create the frame's buffers: 0x8007000E"), std::string::npos) << log;
        EXPECT_EQ(g_gpuReady, 1);
        // The same call succeeds without disarming anything, so the fault strikes once and the
        // card stayed ready throughout.
        EXPECT_TRUE(GpuRasterize(out.world, PF_PixelFormat_ARGB128, records, Settings(SHAPE_TRIANGLE))) << buffer;
    }
}

TEST_F(GpuCard, FourFramesAtOnceGiveThePicturesTheyGiveOneAtATime)
{
    const int32_t W = 96, H = 64;
    const std::vector<DrawParticle> records = BusyFrame(W, H);
    const int32_t shapes[4] = {SHAPE_SOFT_CIRCLE, SHAPE_TRIANGLE, SHAPE_LINE, SHAPE_ARROW};
    std::vector<RasterWorld<PixelFloatTraits>> alone, together;
    for (int32_t shape : shapes) alone.push_back(OnCard<PixelFloatTraits>(records, Settings(shape, BLEND_SCREEN), W, H));
    // All four worlds exist before the first thread starts, since growing the vector later could
    // move a world while it is being drawn into.
    for (int32_t i = 0; i < 4; ++i) together.emplace_back(W, H);
    bool drawn[4] = {};
    std::vector<std::thread> threads;
    for (int32_t i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // Each thread writes its own world and its own element of drawn, so the threads share
            // no output. The different shapes make frames that got mixed up visible.
            drawn[i] = GpuRasterize(together[i].world, PF_PixelFormat_ARGB128, records, Settings(shapes[i], BLEND_SCREEN));
        });
    for (std::thread& t : threads) t.join();
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(drawn[i]);
        // Compared byte for byte, without a tolerance, since the same kernel on the same device
        // drew both.
        EXPECT_EQ(together[i].bytes, alone[i].bytes) << "shape " << shapes[i];
    }
}
