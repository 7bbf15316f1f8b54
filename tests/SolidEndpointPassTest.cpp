#include <gtest/gtest.h>
#include "particles/SolidEndpointPass.h"
#include "tests/LayerFrameBuffers.h"
#include "tests/LayerHost.h"

using namespace hostapp;

namespace {

typedef Pixel8Traits T;

// Opaque, every pixel different; blue tells A (0) from B (1).
std::unique_ptr<RasterWorld<T>> Pattern(int32_t w, int32_t h, float blue)
{
    auto buf = ZeroedWorld<T>(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            buf->Set(x, y, PixelValue{1.0f, (float)(x + 1) / (float)w, (float)(y + 1) / (float)h, blue});
    return buf;
}

// Plane A over the output, fully opaque, as the pass draws it at the start of "Transform".
void DrawA(const RenderSettings& s, const RasterWorld<T>& a, RasterWorld<T>& out, const CameraView& camera = {})
{
    DrawSolidPlane(s, out.world, camera, a.View(), MakePlanePlacement(s.planeA, s), 1.0f);
}

// The host handing out layer A (index 2) and layer B (index 3) as 8-bit buffers.
struct PlaneHost {
    LayerHost layers;
    Host& host = layers.host;
    std::unique_ptr<RasterWorld<T>> a, b;

    PlaneHost(int32_t wl, int32_t hl) : a(Pattern(wl, hl, 0.0f)), b(Pattern(wl, hl, 1.0f))
    {
        layers.layers[PARAM_SOURCE_LAYER] = a->world;
        layers.layers[PARAM_TARGET_LAYER] = b->world;
    }

    void Run(const RenderSettings& s, RasterWorld<T>& out)
    {
        CurrentHostScope scope(host);
        SolidEndpointPass(s, &layers.in_data, &out.world, PF_PixelFormat_ARGB32, CameraView{});
        EXPECT_TRUE(layers.Balanced());
    }
};

RenderSettings PlaneFrameSettings(int32_t w, int32_t h, float fade, float transform)
{
    RenderSettings s{};
    s.showSolid = true;
    s.fade = fade;
    s.transform = transform;
    s.planeA.scale[0] = s.planeA.scale[1] = s.planeB.scale[0] = s.planeB.scale[1] = 1.0f;
    s.viewAngle = 40.0f;
    s.outputWidth = s.fullWidth = w;
    s.outputHeight = s.fullHeight = h;
    s.downsampleX = s.downsampleY = 1.0f;
    return s;
}

bool SameBytes(const uint8_t* p, const uint8_t* q) { return p[0] == q[0] && p[1] == q[1] && p[2] == q[2] && p[3] == q[3]; }

// Whether the output shows layer buf exactly, shifted by (ox, oy), and nothing outside it.
bool ExactCopy(const RasterWorld<T>& out, const RasterWorld<T>& buf, int32_t ox, int32_t oy)
{
    for (int32_t y = 0; y < out.world.height; ++y)
        for (int32_t x = 0; x < out.world.width; ++x) {
            const uint8_t* o = PixelAddress<T>(out.world, x, y);
            const int32_t u = x - ox, v = y - oy;
            const bool inside = u >= 0 && u < buf.world.width && v >= 0 && v < buf.world.height;
            const uint8_t none[4] = {0, 0, 0, 0};
            if (!SameBytes(o, inside ? PixelAddress<T>(buf.world, u, v) : none)) return false;
        }
    return true;
}

}  // namespace

TEST(SolidEndpointPass, OpacityFollowsTransformAndFade)
{
    const struct {
        bool show;
        float fade, transform;
        float alpha;  // of the plane's centre pixel; -1 when nothing is drawn
        float blue;   // 0 for A, 1 for B
    } cases[] = {
        {true, 0.15f, 0.0f, 1.0f, 0.0f},   {true, 0.15f, 0.075f, 0.5f, 0.0f}, {true, 0.15f, 0.5f, -1, 0},
        {true, 0.15f, 1.0f, 1.0f, 1.0f},   {true, 0.15f, 0.925f, 0.5f, 1.0f}, {true, 0.0f, 0.0f, -1, 0},
        {false, 0.15f, 0.0f, -1, 0},       {true, 0.9f, 0.25f, 0.5f, 0.0f},   {true, 0.15f, -3.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        PlaneHost ph(6, 4);
        auto out = ZeroedWorld<T>(12, 10);
        RenderSettings s = PlaneFrameSettings(12, 10, c.fade, c.transform);
        s.showSolid = c.show;
        ph.Run(s, *out);
        const PixelValue centre = out->At(6, 5);
        if (c.alpha < 0) {
            EXPECT_EQ(centre.a, 0.0f) << c.fade << " " << c.transform;
            continue;
        }
        EXPECT_NEAR(centre.a, c.alpha, 0.005f) << c.fade << " " << c.transform;
        EXPECT_EQ(centre.b, c.blue) << c.fade << " " << c.transform;
    }
}

// At the default placement the layer is centred: an exact copy when the sizes differ by an
// even number of pixels, resampled half a pixel off otherwise.
TEST(SolidEndpointPass, DefaultPlacementCopiesTheLayer)
{
    const auto a = Pattern(6, 4, 0.0f);
    auto even = ZeroedWorld<T>(12, 10);
    DrawA(PlaneFrameSettings(12, 10, 0.15f, 0.0f), *a, *even);
    EXPECT_TRUE(ExactCopy(*even, *a, 3, 3));

    auto odd = ZeroedWorld<T>(11, 10);
    DrawA(PlaneFrameSettings(11, 10, 0.15f, 0.0f), *a, *odd);
    EXPECT_FALSE(ExactCopy(*odd, *a, 3, 3));
    // Column 3 lies half way between layer columns 0 and 1.
    const float r0 = a->At(0, 0).r, r1 = a->At(1, 0).r;
    EXPECT_NEAR(odd->At(3, 3).r, (r0 + r1) * 0.5f, 0.005f);
    EXPECT_EQ(odd->At(2, 3).a, 0.0f);
}

// Planes go underneath: an opaque pixel already drawn keeps its colour.
TEST(SolidEndpointPass, StaysBehindWhatIsDrawn)
{
    const auto a = Pattern(6, 4, 0.0f);
    auto out = ZeroedWorld<T>(12, 10);
    out->Set(5, 5, PixelValue{1.0f, 0.0f, 0.0f, 1.0f});
    DrawA(PlaneFrameSettings(12, 10, 0.15f, 0.0f), *a, *out);
    const PixelValue kept = out->At(5, 5);
    EXPECT_EQ(kept.r, 0.0f);
    EXPECT_EQ(kept.b, 1.0f);
    EXPECT_EQ(out->At(6, 5).b, 0.0f);
}

// Degenerate placements draw nothing.
TEST(SolidEndpointPass, SkipsDegeneratePlanes)
{
    const auto a = Pattern(6, 4, 0.0f);
    for (int k = 0; k < 2; ++k) {
        RenderSettings s = PlaneFrameSettings(12, 10, 0.15f, 0.0f);
        s.planeA.scale[1] = 0.0f;
        if (k == 1) s.planeA.scale[0] = 0.0f;
        auto out = ZeroedWorld<T>(12, 10);
        DrawA(s, *a, *out);
        EXPECT_TRUE(ExactCopy(*out, *a, 100, 100)) << k;
    }
}

// Layers the host cannot give draw nothing, and nothing stays checked out.
TEST(SolidEndpointPass, SkipsLayersTheHostCannotGive)
{
    for (const bool refuse : {true, false}) {
        PlaneHost ph(6, 4);
        ph.host.faults.refuseCheckout = refuse;
        ph.host.faults.checkoutWithoutPixels = !refuse;
        auto out = ZeroedWorld<T>(12, 10);
        ph.Run(PlaneFrameSettings(12, 10, 0.15f, 0.0f), *out);
        EXPECT_TRUE(ExactCopy(*out, *ph.a, 100, 100)) << refuse;
    }
}

// A camera at twice the image-plane distance shows the plane at half size about the centre.
TEST(SolidEndpointPass, ThroughACamera)
{
    const auto a = Pattern(8, 8, 0.0f);
    CameraView camera{};
    camera.hasCamera = true;
    for (int i = 0; i < 4; ++i) camera.viewMatrix[i][i] = 1.0;
    camera.viewMatrix[3][0] = -8.0;
    camera.viewMatrix[3][1] = -8.0;
    camera.viewMatrix[3][2] = 200.0;
    camera.imagePlaneDistance = 100.0;
    camera.centerX = camera.centerY = 8.0f;
    auto out = ZeroedWorld<T>(16, 16);
    DrawA(PlaneFrameSettings(16, 16, 0.15f, 0.0f), *a, *out, camera);
    // Layer corners (4, 4) and (12, 12) land at (6, 6) and (10, 10).
    EXPECT_EQ(out->At(5, 8).a, 0.0f);
    EXPECT_EQ(out->At(6, 6).a, 1.0f);
    EXPECT_NEAR(out->At(6, 6).r, a->At(0, 0).r, 0.005f);
    EXPECT_NEAR(out->At(9, 9).r, a->At(6, 6).r, 0.005f);
    EXPECT_EQ(out->At(10, 8).a, 0.0f);
}

// At half resolution the host's layer buffer is half size and the plane lands in output pixels.
TEST(SolidEndpointPass, AtHalfResolution)
{
    const auto a = Pattern(3, 2, 0.0f);
    RenderSettings s = PlaneFrameSettings(6, 5, 0.15f, 0.0f);
    s.fullWidth = 12;
    s.fullHeight = 10;
    s.downsampleX = s.downsampleY = 0.5f;
    auto out = ZeroedWorld<T>(6, 5);
    DrawA(s, *a, *out);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(out->At(x, y).a > 0.0f, x >= 2 && x <= 4 && y >= 2 && y <= 3) << x << "," << y;
}
