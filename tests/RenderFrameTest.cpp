/*
 * Renders whole frames with RenderFrame against a simulated host and checks the pictures for
 * depth, thread count, resolution, camera use and graphics-card routing. The fixture starts the
 * plug-in, registers two suites and hooks layer checkout; Render then sets the reported pixel
 * format, supplies the layers, calls RenderFrame and returns the output for comparison. The
 * graphics-card state is process-wide, so each test begins and ends with GlobalSetdown.
 */
#include <gtest/gtest.h>
#include <omp.h>
#include <cmath>
#include <cstdlib>
#include <map>
#include "app/hosting/Host.h"
#include "app/hosting/HostServices.h"
#include "host/Commands.h"
#include "params/ParamIndex.h"
#include "params/RenderSettings.h"
#include "platform/D3D11.h"
#include "raster/gpu/GpuState.h"
#include "raster/ShapeTable.h"
#include "render/RenderFrame.h"
#include "tests/FineGrain.h"
#include "tests/RasterWorld.h"

using namespace hostapp;

// The driver through the host application's library: parameters from the plug-in's own
// parameter set-up, layers A and B handed out by checkout, and RenderFrame called in this
// process so that the graphics-card state it reads is the test's.
namespace {

// Global because the suite callback is a plain function pointer and cannot carry a fixture; Render
// sets it before calling RenderFrame.
PF_PixelFormat g_reportedFormat = PF_PixelFormat_ARGB32;
PF_Err ReportFormat(const PF_EffectWorld*, PF_PixelFormat* format)
{
    *format = g_reportedFormat;
    return PF_Err_NONE;
}
const PF_WorldSuite2 WORLD_SUITE{nullptr, nullptr, ReportFormat};

A_Err ConvertTime(PF_ProgPtr, A_long what, A_u_long scale, A_Time* t)
{
    *t = A_Time{what, scale};
    return A_Err_NONE;
}
// Answers with success and a null layer, so the absence of a camera is a normal result and not an
// error.
A_Err NoCamera(PF_ProgPtr, const A_Time*, AEGP_LayerH* layer)
{
    *layer = nullptr;
    return A_Err_NONE;
}
const AEGP_PFInterfaceSuite1 INTERFACE_SUITE{nullptr, nullptr, ConvertTime, NoCamera, nullptr};

template <typename Traits>
constexpr PF_PixelFormat FormatOf()
{
    if constexpr (std::is_same_v<Traits, PixelFloatTraits>) return PF_PixelFormat_ARGB128;
    else if constexpr (std::is_same_v<Traits, Pixel16Traits>) return PF_PixelFormat_ARGB64;
    else return PF_PixelFormat_ARGB32;
}

class RenderFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartPlugin(host, MORVIX_TEST_PLUGIN);
        RegisterSuite(host, kPFWorldSuite, kPFWorldSuiteVersion2, &WORLD_SUITE);
        RegisterSuite(host, kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &INTERFACE_SUITE);
        // A layer index missing from the map leaves the parameter as the host prepared it and
        // still succeeds, which is how a render without emitters is staged. The layer struct is
        // copied, but its pixels stay those of the buffers in Render.
        host.checkoutHook = [this](Host&, const CheckoutRequest& request, PF_ParamDef& param) {
            const auto found = layers.find(request.index);
            if (found != layers.end()) param.u.ld = *found->second;
            return PF_Err_NONE;
        };
        host.params[PARAM_DENSITY].u.fs_d.value = 300.0;
        GlobalSetdown();  // the card untried
    }
    void TearDown() override
    {
        GlobalSetdown();
        EXPECT_TRUE(Outstanding(host).empty());
    }
    void SetShape(int32_t shape) { host.params[PARAM_SHAPE].u.pd.value = shape - 1; }

    // Two opaque layers of a third of the output's size, in the output's depth.
    template <typename Traits>
    RasterWorld<Traits> Render(int32_t width, int32_t height, A_long downsample = 1, bool emitters = true)
    {
        g_reportedFormat = FormatOf<Traits>();
        RasterWorld<Traits> a(width / 3, height / 3), b(width / 3, height / 3);
        a.Fill(PixelValue{1.0f, 1.0f, 0.2f, 0.1f});
        b.Fill(PixelValue{1.0f, 0.1f, 0.3f, 1.0f});
        // The map points at buffers local to this function, so entries left from an earlier call
        // are stale and have to go.
        layers.clear();
        if (emitters) layers = {{PARAM_SOURCE_LAYER, &a.world}, {PARAM_TARGET_LAYER, &b.world}};
        RasterWorld<Traits> out(width, height);
        // NaN marks a pixel as untouched, which EveryPixelWritten looks for. Integer depths cannot
        // hold NaN, so that check is used on float output.
        out.Fill(PixelValue{NAN, NAN, NAN, NAN});
        PF_InData in = BaseInData(host);
        in.current_time = 15;
        in.time_scale = 30;
        in.total_time = 90;
        in.width = width;
        in.height = height;
        in.downsample_x = in.downsample_y = PF_RationalScale{1, (A_u_long)downsample};
        PF_OutData outData{};
        std::vector<PF_ParamDef*> params = ParamPointers(host);
        CurrentHostScope scope(host);
        EXPECT_EQ(RenderFrame(&in, &outData, params.data(), &out.world), PF_Err_NONE);
        return out;
    }

    Host host;
    std::map<PF_ParamIndex, const PF_LayerDef*> layers;
};

// Adds up alpha as a measure of covered area in pixels: ten pixels at 0.5 give 5. One NaN makes
// the sum NaN, which fails the comparisons made on it.
template <typename Traits>
double AlphaSum(const RasterWorld<Traits>& out)
{
    double sum = 0;
    for (int32_t y = 0; y < out.world.height; ++y)
        for (int32_t x = 0; x < out.world.width; ++x) sum += out.At(x, y).a;
    return sum;
}

template <typename Traits>
bool EveryPixelWritten(const RasterWorld<Traits>& out)
{
    for (int32_t y = 0; y < out.world.height; ++y)
        for (int32_t x = 0; x < out.world.width; ++x)
            if (std::isnan(out.At(x, y).a) || std::isnan(out.At(x, y).r)) return false;
    return true;
}

}  // namespace

TEST_F(RenderFrameTest, DrawsInTheDepthTheHostReports)
{
    const auto f = Render<PixelFloatTraits>(120, 90);
    EXPECT_TRUE(EveryPixelWritten(f));
    EXPECT_TRUE(f.PaddingIntact());
    const auto s = Render<Pixel16Traits>(120, 90);
    const auto b = Render<Pixel8Traits>(120, 90);
    EXPECT_TRUE(s.PaddingIntact());
    EXPECT_TRUE(b.PaddingIntact());
    // One picture up to each depth's rounding.
    EXPECT_GT(AlphaSum(f), 50.0);
    // Integer depths round each pixel, so the sums agree only within a share of the float sum: a
    // sum of 200 allows 2 at 16 bits and 10 at 8 bits.
    EXPECT_NEAR(AlphaSum(s), AlphaSum(f), AlphaSum(f) * 0.01);
    EXPECT_NEAR(AlphaSum(b), AlphaSum(f), AlphaSum(f) * 0.05);
    // A host without the world suite gets the 8-bit picture.
    host.faults.withheldSuites = {kPFWorldSuite};
    const auto assumed = Render<Pixel8Traits>(120, 90);
    EXPECT_EQ(assumed.bytes, b.bytes);
}

TEST_F(RenderFrameTest, NoEmitterPixelsGiveATransparentFrame)
{
    const auto out = Render<PixelFloatTraits>(60, 40, 1, false);
    // An untouched NaN pixel would turn the sum into NaN, so exactly 0 also shows that alpha was
    // written everywhere.
    EXPECT_EQ(AlphaSum(out), 0.0);
    EXPECT_TRUE(EveryPixelWritten(out));
}

TEST_F(RenderFrameTest, SamePixelsWhateverTheThreadCount)
{
    const FineGrain fine;
    SetShape(SHAPE_CURVED_ARROW);
    omp_set_num_threads(1);
    const auto one = Render<PixelFloatTraits>(120, 90);
    omp_set_num_threads(7);
    const auto seven = Render<PixelFloatTraits>(120, 90);
    // The thread count outlives the test, so it goes back to the processor count for the tests
    // that follow.
    omp_set_num_threads(omp_get_num_procs());
    EXPECT_EQ(one.bytes, seven.bytes);
}

TEST_F(RenderFrameTest, HalfResolutionHalvesPositionsAndSizes)
{
    const auto full = Render<PixelFloatTraits>(240, 180);
    const auto half = Render<PixelFloatTraits>(120, 90, 2);
    // Half the size in both directions: a quarter of the covered area ...
    EXPECT_NEAR(AlphaSum(half), AlphaSum(full) / 4.0, AlphaSum(full) * 0.05);
    // ... around the same place, in half the pixels.
    double fx = 0, hx = 0;
    for (int32_t y = 0; y < 180; ++y)
        for (int32_t x = 0; x < 240; ++x) fx += x * full.At(x, y).a;
    for (int32_t y = 0; y < 90; ++y)
        for (int32_t x = 0; x < 120; ++x) hx += x * half.At(x, y).a;
    // The alpha-weighted mean x is the picture's centre: a mean of 120 at full size should be 60
    // here, give or take one pixel.
    EXPECT_NEAR(hx / AlphaSum(half), fx / AlphaSum(full) / 2.0, 1.0);
}

TEST_F(RenderFrameTest, CameraIsNotLookedUpUnderPremiere)
{
    const std::string key = SuiteKey(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
    const auto seen = Render<Pixel8Traits>(60, 45);
    // The first render acquires the suite once, so a count still at 1 after the second shows that
    // it was not asked for again.
    EXPECT_EQ(host.ledger.suites[key].acquired, 1);
    BehaveAsPremiere(host);
    const auto premiere = Render<Pixel8Traits>(60, 45);
    EXPECT_EQ(host.ledger.suites[key].acquired, 1);
    EXPECT_EQ(premiere.bytes, seen.bytes);  // without a camera both use the effect's own view
}

TEST_F(RenderFrameTest, GraphicsCardProbingAndRouting)
{
    setenv("MORVIX_PLATFORM_GPU", "any", 1);
    setenv("MORVIX_PLATFORM_DEBUG_OUTPUT", "1", 1);
    testing::internal::CaptureStderr();
    int before = g_createDeviceCalls;
    Render<PixelFloatTraits>(60, 45);  // untried: a throw-away device, then the card's own
    // Reuses the device of the render before it, which is why the count below is 2 for both
    // together.
    const auto card = Render<PixelFloatTraits>(60, 45);
    EXPECT_EQ(g_createDeviceCalls - before, 2);
    EXPECT_EQ(g_gpuReady, 1);
    for (int32_t shape : {SHAPE_CURVE_LINE, SHAPE_CURVED_ARROW, SHAPE_LAYER}) {
        SetShape(shape);
        Render<Pixel8Traits>(30, 30);
        EXPECT_TRUE(ProcessorOnlyShape(shape));
    }
    const std::string log = testing::internal::GetCapturedStderr();
    unsetenv("MORVIX_PLATFORM_DEBUG_OUTPUT");
    unsetenv("MORVIX_PLATFORM_GPU");
    size_t dispatches = 0;
    // Steps one character past each hit to find the next. The two float renders account for one
    // dispatch each, leaving none for the loop above.
    for (size_t at = log.find("[D3D11] Dispatch "); at != std::string::npos; at = log.find("[D3D11] Dispatch ", at + 1))
        ++dispatches;
    EXPECT_EQ(dispatches, 2u) << "the processor-only shapes never reach the card\n" << log;

    // Once initialisation failed, no further probe: the processor draws, the same picture.
    SetShape(SHAPE_SOFT_CIRCLE);
    g_gpuReady = 0;
    before = g_createDeviceCalls;
    const auto processor = Render<PixelFloatTraits>(60, 45);
    EXPECT_EQ(g_createDeviceCalls, before);
    ASSERT_EQ(processor.bytes.size(), card.bytes.size());
    float most = 0;
    for (int32_t y = 0; y < 45; ++y)
        for (int32_t x = 0; x < 60; ++x) {
            const PixelValue u = card.At(x, y), v = processor.At(x, y);
            most = std::fmax(most, std::fmax(std::fabs(u.a - v.a), std::fabs(u.r - v.r)));
        }
    // Card and processor may round floats differently, so a small tolerance replaces the byte
    // comparison.
    EXPECT_LE(most, 1e-5f);
    // Two empty frames would also agree; this makes sure something was drawn.
    EXPECT_GT(AlphaSum(card), 1.0);
}
