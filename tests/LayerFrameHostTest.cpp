#include <gtest/gtest.h>
#include <array>
#include "app/customlayer/CustomLayerSuites.h"
#include "app/output/RenderHost.h"
#include "app/project/ProjectSession.h"
#include "params/ParamIndex.h"
#include "raster/PixelTraits.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

namespace {

// Four 8 x 8 frames at 30 frames per second, told apart by colour.
const uint8_t FRAME_COLOURS[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

struct SpriteProject {
    ProjectFolder folder;
    std::string path;

    explicit SpriteProject(const std::string& timeType, const std::string& customLayer = "\"Seq\"")
    {
        for (int k = 0; k < 4; ++k) {
            std::vector<uint8_t> rgba;
            for (int i = 0; i < 64; ++i) rgba.insert(rgba.end(), {FRAME_COLOURS[k][0], FRAME_COLOURS[k][1], FRAME_COLOURS[k][2], 255});
            char name[32];
            std::snprintf(name, sizeof name, "seq_%04d.png", k);
            folder.WriteImage(name, 8, 8, 4, OIIO::TypeDesc::UINT8, rgba);
        }
        path = folder.Write("sprites.json", R"json({
  "composition": {"width": 64, "height": 64, "frameRate": 30, "duration": 10},
  "layers": [{"name": "Dots", "solid": [1, 1, 1, 1], "width": 16, "height": 16},
             {"name": "Seq", "source": "seq_%04d.png"}],
  "effect": {"params": {"Source Layer (A)": "Dots", "Target Layer (B)": "Dots", "Density": 200,
                        "Shape": "Layer", "Size": 3, "Opacity": 100, "Custom Layer": )json" +
                                              customLayer + R"json(, "Time Type": ")json" + timeType + R"json("}}
})json");
    }
};

// The pixels more than half opaque of a render that left nothing borrowed (RenderProjectFrame checks).
struct RenderedFrame {
    std::vector<std::array<uint8_t, 4>> covered;
};

RenderedFrame RenderSprites(const SpriteProject& p, A_long frame, const std::function<void(Host&)>& fault = {})
{
    Host host;
    StartTestPlugin(host);
    ProjectSession session(host, LoadProject(p.path), {});
    PrepareRenderHost(session);
    if (fault) fault(host);
    RenderedFrame result;
    const OutputWorld out = RenderProjectFrame(session, frame, RenderOptions{});
    for (int32_t y = 0; y < out.world.height; ++y)
        for (int32_t x = 0; x < out.world.width; ++x) {
            const uint8_t* px = PixelAddress<Pixel8Traits>(out.world, x, y);
            if (px[0] > 128) result.covered.push_back({px[0], px[1], px[2], px[3]});
        }
    return result;
}

// Which of the four frames every covered pixel shows; -1 when none is covered or they disagree.
int ShownFrame(const RenderedFrame& r)
{
    int shown = -1;
    for (const auto& px : r.covered) {
        int k = 0;
        while (k < 4 && !(std::abs(px[1] - FRAME_COLOURS[k][0]) < 3 && std::abs(px[2] - FRAME_COLOURS[k][1]) < 3 &&
                          std::abs(px[3] - FRAME_COLOURS[k][2]) < 3))
            ++k;
        if (k == 4 || (shown >= 0 && shown != k)) return -1;
        shown = k;
    }
    return shown;
}

}  // namespace

// The sequence lasts 4 frames; the effect layer 300. Frame times come from the sequence's length,
// which the effect asks of the project, so looping and stretching follow the sequence.
TEST(LayerFrameHost, TimeTypesFollowTheCustomLayersLength)
{
    const struct {
        const char* timeType;
        A_long frame;
        int shown;  // -1: nothing drawn
    } cases[] = {
        {"Current Time", 2, 2},
        {"Start at Birth - Play Once", 3, 3},
        {"Start at Birth - Play Once", 5, -1},
        {"Start at Birth - Loop", 10, 2},
        {"Start at Birth - Stretch", 15, 1},
        {"Start at Birth - Stretch", 60, 3},
    };
    for (const auto& c : cases) {
        const RenderedFrame r = RenderSprites(SpriteProject(c.timeType), c.frame);
        if (c.shown < 0)
            EXPECT_TRUE(r.covered.empty()) << c.timeType << " at " << c.frame;
        else {
            EXPECT_FALSE(r.covered.empty()) << c.timeType << " at " << c.frame;
            EXPECT_EQ(ShownFrame(r), c.shown) << c.timeType << " at " << c.frame;
        }
    }
}

// Without the project's answer (a fault, a missing suite, or the video editor, which is not
// asked) the effect layer's own length (300 frames) is used: looping at
// frame 10 then asks for sequence frame 10, which does not exist, so nothing shows.
TEST(LayerFrameHost, FallsBackToTheEffectLayersLength)
{
    const std::function<void(Host&)> faults[] = {
        [](Host& h) { CustomLayerState(h).itemsWithoutDuration = true; },
        [](Host& h) { h.faults.withheldSuites.insert(kAEGPItemSuite); },
        [](Host& h) { h.faults.withheldSuites.insert(kAEGPEffectSuite); },
        [](Host& h) { h.faults.withheldSuites.insert(kAEGPPFInterfaceSuite); },
        [](Host& h) { BehaveAsPremiere(h); },
    };
    for (const auto& fault : faults) {
        const RenderedFrame r = RenderSprites(SpriteProject("Start at Birth - Loop"), 10, fault);
        EXPECT_TRUE(r.covered.empty());
    }
}

// The random modes give each particle its own frame, so several frames show at once; a still
// frame stays the same at every time while a loop moves on by one frame per frame.
TEST(LayerFrameHost, RandomModesGiveEachParticleItsOwnFrame)
{
    const RenderedFrame still = RenderSprites(SpriteProject("Random - Still Frame"), 7);
    EXPECT_FALSE(still.covered.empty());
    EXPECT_EQ(ShownFrame(still), -1);
    EXPECT_EQ(still.covered, RenderSprites(SpriteProject("Random - Still Frame"), 20).covered);

    const RenderedFrame loop = RenderSprites(SpriteProject("Random - Loop"), 7);
    EXPECT_EQ(ShownFrame(loop), -1);
    const RenderedFrame next = RenderSprites(SpriteProject("Random - Loop"), 8);
    ASSERT_EQ(loop.covered.size(), next.covered.size());
    EXPECT_NE(loop.covered, next.covered);
}

TEST(LayerFrameHost, NoCustomLayerDrawsNothing)
{
    for (const bool refuse : {false, true}) {
        const RenderedFrame r = RenderSprites(SpriteProject("Current Time", refuse ? "\"Seq\"" : "null"), 2,
                                              [refuse](Host& h) { h.faults.refuseCheckout = refuse; });
        EXPECT_TRUE(r.covered.empty());
    }
}
