#include <gtest/gtest.h>
#include <cstring>
#include "app/project/LayerBuffer.h"
#include "app/project/Project.h"
#include "app/project/TimeBase.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

namespace {

template <typename Channel>
std::vector<Channel> PixelAt(const PF_LayerDef& world, int x, int y)
{
    const Channel* p = reinterpret_cast<const Channel*>(static_cast<const char*>(world.data) + (size_t)y * world.rowbytes) + x * 4;
    return std::vector<Channel>(p, p + 4);
}

LayerBuffer Buffer(const SourceImage& image, PF_PixelFormat format, Downsample ds = {})
{
    LayerBuffer buffer;
    FillLayerBuffer(buffer, image, format, ds);
    return buffer;
}

}  // namespace

TEST(ProjectTime, IntegerAndNtscRates)
{
    EXPECT_EQ(TimeBaseFor(30).timeScale, 30u);
    EXPECT_EQ(TimeBaseFor(30).timeStep, 1);
    EXPECT_EQ(TimeBaseFor(29.97).timeScale, 30000u);
    EXPECT_EQ(TimeBaseFor(29.97).timeStep, 1001);
    EXPECT_EQ(TimeBaseFor(23.976).timeScale, 24000u);
    // A 10 fps sequence in a 29.97 composition: composition frame 3 starts at 3003/30000 s,
    // just past the sequence's frame 1 at 0.1 s; frame 2 at 2002/30000 s is still before it.
    const TimeBase seq = TimeBaseFor(10);
    EXPECT_EQ(FrameAtTime(seq, 2002, 30000), 0);
    EXPECT_EQ(FrameAtTime(seq, 3003, 30000), 1);
    EXPECT_EQ(FrameAtTime(seq, 3000, 30000), 1);
    EXPECT_EQ(FrameAtTime(seq, -1, 30000), -1);
}

TEST(ProjectLayers, SixteenBitFileIntoEachDepth)
{
    ProjectFolder folder;
    // red, green, blue, alpha as the file stores them
    const std::string path = folder.WriteImage<uint16_t>("deep.png", 1, 1, 4, OIIO::TypeDesc::UINT16, {1, 32767, 40000, 65535});
    const SourceImage image = ReadSourceImage(path);
    // round(v x 32768 / 65535): 0.50001 rounds up, 16383.75 rounds up, 20000.3 rounds down
    EXPECT_EQ(PixelAt<uint16_t>(Buffer(image, PF_PixelFormat_ARGB64).world, 0, 0), (std::vector<uint16_t>{32768, 1, 16384, 20000}));
    EXPECT_EQ(PixelAt<uint8_t>(Buffer(image, PF_PixelFormat_ARGB32).world, 0, 0), (std::vector<uint8_t>{255, 0, 127, 156}));
    const std::vector<float> f = PixelAt<float>(Buffer(image, PF_PixelFormat_ARGB128).world, 0, 0);
    EXPECT_FLOAT_EQ(f[2], 32767.0f / 65535.0f);
}

TEST(ProjectLayers, PremultipliedFilesAreUnpremultipliedStraightOnesKept)
{
    ProjectFolder folder;
    const std::string straight = folder.WriteImage<uint8_t>("s.png", 1, 1, 4, OIIO::TypeDesc::UINT8, {200, 100, 50, 128});
    EXPECT_EQ(PixelAt<uint8_t>(Buffer(ReadSourceImage(straight), PF_PixelFormat_ARGB32).world, 0, 0),
              (std::vector<uint8_t>{128, 200, 100, 50}));
    // TIFF and EXR files hold colour multiplied by alpha.
    const std::string tiff = folder.WriteImage<uint8_t>("p.tif", 1, 1, 4, OIIO::TypeDesc::UINT8, {100, 50, 0, 200}, false);
    EXPECT_EQ(PixelAt<uint8_t>(Buffer(ReadSourceImage(tiff), PF_PixelFormat_ARGB32).world, 0, 0),
              (std::vector<uint8_t>{200, 128, 64, 0}));
    const std::string exr = folder.WriteImage<float>("p.exr", 1, 1, 4, OIIO::TypeDesc::FLOAT, {0.25f, 0.125f, 0.5f, 0.5f}, false);
    EXPECT_EQ(PixelAt<float>(Buffer(ReadSourceImage(exr), PF_PixelFormat_ARGB128).world, 0, 0),
              (std::vector<float>{0.5f, 0.5f, 0.25f, 1.0f}));
}

TEST(ProjectLayers, GreyAndOpaqueFiles)
{
    ProjectFolder folder;
    const std::string grey = folder.WriteImage<uint8_t>("g.png", 1, 1, 1, OIIO::TypeDesc::UINT8, {90});
    EXPECT_EQ(PixelAt<uint8_t>(Buffer(ReadSourceImage(grey), PF_PixelFormat_ARGB32).world, 0, 0),
              (std::vector<uint8_t>{255, 90, 90, 90}));
}

TEST(ProjectLayers, DownsamplingPicksEveryNthPixel)
{
    SourceImage image;
    image.width = 5;
    image.height = 3;
    image.white = 255.0f;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) image.pixels.insert(image.pixels.end(), {255.0f, (float)(x * 10 + y), 0.0f, 0.0f});
    const struct {
        Downsample ds;
        int width, height, x, y, red;
    } cases[] = {
        {{2, 2}, 3, 2, 1, 1, 22},  // pixel (1, 1) is (2, 2) of the full image
        {{2, 2}, 3, 2, 2, 1, 42},
        {{3, 2}, 2, 2, 1, 1, 32},
        {{1, 1}, 5, 3, 4, 2, 42},
    };
    for (const auto& c : cases) {
        const LayerBuffer b = Buffer(image, PF_PixelFormat_ARGB32, c.ds);
        EXPECT_EQ(b.world.width, c.width);
        EXPECT_EQ(b.world.height, c.height);
        EXPECT_GT(b.world.rowbytes, b.world.width * 4);
        EXPECT_EQ(PixelAt<uint8_t>(b.world, c.x, c.y)[1], c.red);
    }
}

TEST(ProjectLayers, SequenceIsTransparentOutsideItsFrames)
{
    ProjectFolder folder;
    for (int n = 5; n <= 7; ++n)
        folder.WriteImage<uint8_t>("s_" + std::to_string(n) + ".png", 2, 1, 4, OIIO::TypeDesc::UINT8,
                                   {(uint8_t)n, 0, 0, 255, (uint8_t)n, 0, 0, 255});
    const std::string path = folder.Write("p.json", R"({"composition": {"width": 4, "height": 4},
        "layers": [{"name": "S", "source": "s_%d.png", "frameRate": 10, "firstFrame": 5}]})");
    const Project project = LoadProject(path);
    const ProjectLayer& seq = project.layers[0];
    EXPECT_EQ(seq.kind, "sequence");
    EXPECT_EQ(seq.width, 2);
    const struct {
        A_long time;  // in 30ths of a second
        int file;     // 0: no frame
    } cases[] = {{-1, 0}, {0, 5}, {2, 5}, {3, 6}, {8, 7}, {9, 0}, {300, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        auto frame = seq.frames(c.time, 30);
        if (c.file == 0) {
            EXPECT_EQ(frame, nullptr);
        } else {
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->pixels[1], (float)c.file);
        }
    }
}

TEST(ProjectLayers, SolidsAndTheDefaultEffectLayer)
{
    ProjectFolder folder;
    const std::string path = folder.Write("p.json", R"({"composition": {"width": 6, "height": 4},
        "layers": [{"name": "Red", "solid": [1, 0, 0, 1], "width": 3}]})");
    const Project project = LoadProject(path);
    EXPECT_EQ(project.layers[0].width, 3);
    EXPECT_EQ(project.layers[0].height, 4);
    const ProjectLayer& effect = project.layers[(size_t)project.effectLayer];
    EXPECT_EQ(effect.name, "");
    EXPECT_EQ(effect.width, 6);
    EXPECT_EQ(PixelAt<uint8_t>(Buffer(*effect.frames(0, 30), PF_PixelFormat_ARGB32).world, 5, 3),
              (std::vector<uint8_t>{0, 0, 0, 0}));
}
