#include <gtest/gtest.h>
#include <map>
#include "app/project/DecodedFrames.h"
#include "app/project/Project.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

namespace {

// Frames whose decodes are counted, by frame number and depth.
struct CountedFrames {
    DecodedFrames frames;
    std::map<std::pair<long, PF_PixelFormat>, int> decodes;

    std::shared_ptr<const SourceImage> Get(long number, PF_PixelFormat format = PF_PixelFormat_ARGB32)
    {
        return DecodedFrame(frames, number, format, [&] {
            ++decodes[{number, format}];
            SourceImage image;
            image.format = format;
            AllocateLayerBuffer(image.pixels, 4, 4, format);
            return image;
        });
    }
};

}  // namespace

// A frame is decoded once while it is held; released, only the last few asked for stay.
TEST(DecodedFrames, HeldFramesAreSharedReleasedOnesForgotten)
{
    CountedFrames c;
    std::weak_ptr<const SourceImage> first;
    {
        const auto held = c.Get(1);
        first = held;
        EXPECT_EQ(c.Get(1), held);
        for (long n = 2; n < 2 + 2 * (long)DECODED_FRAMES_KEPT; ++n) c.Get(n);  // push frame 1 out of the recent ones
        EXPECT_EQ(c.Get(1), held) << "held by a render, so shared";
        EXPECT_NE(c.Get(1, PF_PixelFormat_ARGB128), held) << "each depth is a frame of its own";
    }
    for (long n = 10; n < 10 + (long)DECODED_FRAMES_KEPT; ++n) c.Get(n);
    EXPECT_TRUE(first.expired()) << "no render holds it and it is not among the last asked for";
    const std::pair<long, PF_PixelFormat> one(1, PF_PixelFormat_ARGB32), last(9 + (long)DECODED_FRAMES_KEPT, PF_PixelFormat_ARGB32);
    const int before = c.decodes[one];
    c.Get(1);
    EXPECT_EQ(c.decodes[one], before + 1);
    c.Get(last.first);
    EXPECT_EQ(c.decodes[last], 1) << "kept as one of the last asked for";
}

// A still is decoded in the depth a render asks for and kept in that one depth only.
TEST(DecodedFrames, AStillKeepsOneDepth)
{
    ProjectFolder folder;
    folder.WriteImage<uint8_t>("s.png", 2, 1, 4, OIIO::TypeDesc::UINT8, {10, 20, 30, 255, 40, 50, 60, 128});
    const Project project = LoadProject(folder.Write("p.json", R"({"composition": {"width": 4, "height": 4},
        "layers": [{"name": "S", "source": "s.png"}]})"));
    const ProjectLayer& still = project.layers[0];
    const auto eight = still.frames(0, 30, PF_PixelFormat_ARGB32);
    EXPECT_EQ(still.frames(7, 30, PF_PixelFormat_ARGB32), eight);
    const std::weak_ptr<const SourceImage> released = eight;
    const auto sixteen = still.frames(0, 30, PF_PixelFormat_ARGB64);
    ASSERT_NE(sixteen, nullptr);
    EXPECT_EQ(static_cast<const uint16_t*>(sixteen->pixels.world.data)[1], 1285);  // round(10 x 32768 / 255)
    EXPECT_FALSE(released.expired()) << "still held here";
    EXPECT_EQ(eight.use_count(), 1) << "the layer keeps only the depth last asked for";
}
