/*
 * Renders a 40 x 30 composition of two 20 x 10 images through the plugin and compares each output
 * pixel with the source image. The test writes both images and the project into a temporary
 * folder, then loads and renders the project once for each end of the "Transform" animation. Both
 * images are opaque and have different patterns, so a swapped layer, a shifted row or a wrong
 * channel order gives mismatches.
 */
#include <gtest/gtest.h>
#include "app/output/RenderHost.h"
#include "app/project/ProjectSession.h"
#include "raster/PixelTraits.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

// At "Transform" 0 the particles are faded out and plane A is drawn whole behind them: the
// render shows layer A centred, byte for byte, and nothing else; at 100 % the same for B.
TEST(SolidEndpointRender, EndsOfTheCrossFadeShowTheLayers)
{
    ProjectFolder folder;
    std::vector<uint8_t> a, b;
    for (int i = 0; i < 20 * 10; ++i) {
        a.insert(a.end(), {(uint8_t)(i * 7), (uint8_t)(255 - i), (uint8_t)(i % 13 * 19), 255});
        b.insert(b.end(), {(uint8_t)(i % 5 * 50), (uint8_t)(i * 3), 40, 255});
    }
    folder.WriteImage("a.png", 20, 10, 4, OIIO::TypeDesc::UINT8, a);
    folder.WriteImage("b.png", 20, 10, 4, OIIO::TypeDesc::UINT8, b);
    const std::string path = folder.Write("planes.json", R"json({
  "composition": {"width": 40, "height": 30, "frameRate": 10, "duration": 2},
  "layers": [{"name": "A", "source": "a.png"}, {"name": "B", "source": "b.png"}],
  "effect": {"params": {"Source Layer (A)": "A", "Target Layer (B)": "B", "Show Solid A / B": true,
                        "Density": 500, "Transform": {"keys": [[0, 0], [1, 100]]}}}
})json");
    // At 10 frames per second, frame 10 lies at 1 s, on the key with value 100; frame 0 lies on
    // the key with value 0.
    for (const auto& [frame, expected] : {std::pair{0, &a}, {10, &b}}) {
        Host host;
        StartTestPlugin(host);
        ProjectSession session(host, LoadProject(path), {});
        PrepareRenderHost(session);
        const OutputWorld out = RenderProjectFrame(session, frame, RenderOptions{});
        int wrong = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const uint8_t* o = PixelAddress<Pixel8Traits>(out.world, x, y);
                // The layer is centred: (40 - 20) / 2 = 10 columns and (30 - 10) / 2 = 10 rows are
                // left free on each side.
                const bool inside = x >= 10 && x < 30 && y >= 10 && y < 20;
                // Output pixel (12, 11) is source pixel (2, 1), which starts at byte (1 * 20 + 2)
                // * 4 = 88.
                const uint8_t* s = inside ? &(*expected)[(size_t)((y - 10) * 20 + (x - 10)) * 4] : nullptr;
                // The output stores alpha first, the image red first, so source byte 0 is compared
                // with output byte 1. Outside the layer all four bytes must be 0.
                const uint8_t want[4] = {(uint8_t)(inside ? 255 : 0), s ? s[0] : (uint8_t)0, s ? s[1] : (uint8_t)0,
                                         s ? s[2] : (uint8_t)0};
                wrong += o[0] != want[0] || o[1] != want[1] || o[2] != want[2] || o[3] != want[3];
            }
        EXPECT_EQ(wrong, 0) << "frame " << frame;
    }
}
