/*
 * Writes tiny images with known pixels and reads them back through OpenImageIO, to pin down how
 * host values in alpha-first order turn into file values at each depth. Other tests make the write
 * fail and look at what is left in the folder. The rest cover frame numbers in output names and
 * the check that tells unwritten pixels and damaged row padding in an output world.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <OpenImageIO/imageio.h>
#include "app/output/FramePattern.h"
#include "app/output/OutputFile.h"
#include "app/output/OutputWorld.h"
#include "app/project/FrameCall.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

namespace fs = std::filesystem;

namespace {

// Two pixels, host order alpha, red, green, blue, given as fractions of white.
const float PIXELS[2][4] = {{1.0f, 1.0f, 0.5f, 0.0f}, {0.5f, 0.25f, 1.0f, 0.75f}};

// 8-bit values are cut, not rounded: 0.5 x 255 = 127.5 becomes 127. White is 32768 at 16 bits. The
// world has a single row, so the row stride plays no part here.
OutputWorld TwoPixelWorld(int depth)
{
    OutputWorld out = MakeOutputWorld(2, 1, PixelFormatForDepth(depth));
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 4; ++c) {
            char* p = static_cast<char*>(out.world.data);
            float v = PIXELS[x][c];
            if (depth == 8) reinterpret_cast<uint8_t*>(p)[x * 4 + c] = (uint8_t)(v * 255.0f);
            if (depth == 16) reinterpret_cast<uint16_t*>(p)[x * 4 + c] = (uint16_t)(v * 32768.0f);
            if (depth == 32) reinterpret_cast<float*>(p)[x * 4 + c] = v;
        }
    return out;
}

// RGBA as stored in the file, as floats in the file's own units (0..255, 0..65535 or float).
std::vector<float> ReadBack(const std::string& path, OIIO::TypeDesc& format)
{
    OIIO::ImageSpec config;
    // Without this OpenImageIO multiplies straight colour by alpha while reading, and the second
    // pixel's 255 at alpha 127 would come back as about 127.
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = OIIO::ImageInput::open(path, &config);
    EXPECT_TRUE(in) << OIIO::geterror();
    format = in->spec().format;
    std::vector<float> values((size_t)in->spec().width * in->spec().height * in->spec().nchannels);
    in->read_image(0, 0, 0, 4, OIIO::TypeDesc::FLOAT, values.data());
    // The reader turns integers into fractions of full scale, so multiplying by the stored type's
    // white brings back the numbers in the file.
    float white = format == OIIO::TypeDesc::UINT8 ? 255.0f : format == OIIO::TypeDesc::UINT16 ? 65535.0f : 1.0f;
    for (float& v : values) v = v * white;
    return values;
}

}  // namespace

TEST(OutputFile, RoundTripsEveryDepthTheFormatHolds)
{
    // Expected values are in file order, so alpha moves from first to last: the pixel 1, 1, 0.5, 0
    // becomes 255, 127, 0, 255 at 8 bits.
    struct Case {
        const char* file;
        int depth;
        OIIO::TypeDesc stored;
        std::vector<float> rgba;  // both pixels as the file holds them
    };
    // 16-bit host values v become round(v x 65535 / 32768): 16384 -> 32768, 8192 -> 16384,
    // 24576 -> 49151; EXR stores colour times alpha, the others straight colour.
    const Case cases[] = {
        {"a.png", 8, OIIO::TypeDesc::UINT8, {255, 127, 0, 255, 63, 255, 191, 127}},
        {"a.tif", 8, OIIO::TypeDesc::UINT8, {255, 127, 0, 255, 63, 255, 191, 127}},
        {"a.png", 16, OIIO::TypeDesc::UINT16, {65535, 32768, 0, 65535, 16384, 65535, 49151, 32768}},
        {"a.tiff", 16, OIIO::TypeDesc::UINT16, {65535, 32768, 0, 65535, 16384, 65535, 49151, 32768}},
        {"a.tif", 32, OIIO::TypeDesc::FLOAT, {1, 0.5f, 0, 1, 0.25f, 1, 0.75f, 0.5f}},
        {"a.exr", 32, OIIO::TypeDesc::FLOAT, {1, 0.5f, 0, 1, 0.125f, 0.5f, 0.375f, 0.5f}},
    };
    for (const Case& c : cases) {
        ProjectFolder dir;
        std::string path = (dir.dir / c.file).string();
        WriteOutputFile(path, TwoPixelWorld(c.depth).world, c.depth);
        OIIO::TypeDesc stored;
        std::vector<float> rgba = ReadBack(path, stored);
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.depth));
        EXPECT_EQ(stored, c.stored);
        ASSERT_EQ(rgba.size(), c.rgba.size());
        for (size_t i = 0; i < rgba.size(); ++i) EXPECT_FLOAT_EQ(rgba[i], c.rgba[i]) << "channel " << i;
    }
}

// The message has to name both the format and the depth, such as PNG and 32-bit, and no file may
// exist under the target name afterwards.
TEST(OutputFile, RefusesADepthTheFormatCannotHoldAndWritesNothing)
{
    ProjectFolder dir;
    for (auto [file, depth, format] : {std::tuple{"a.png", 32, "PNG"}, {"a.exr", 8, "EXR"}, {"a.exr", 16, "EXR"}}) {
        std::string path = (dir.dir / file).string();
        try {
            WriteOutputFile(path, TwoPixelWorld(depth).world, depth);
            ADD_FAILURE() << file << " at " << depth << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(format), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(std::to_string(depth) + "-bit"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(path));
    }
    // A .bmp name is refused even at 8 bits, by a check that needs no image.
    EXPECT_THROW(CheckOutputDepth("frame.bmp", 8), std::runtime_error);
}

TEST(OutputFile, FailedWriteLeavesNoFileBehind)
{
    ProjectFolder dir;
    // The target name is taken by a folder, so the final rename fails after the image was written.
    fs::create_directory(dir.dir / "taken.png");
    EXPECT_THROW(WriteOutputFile((dir.dir / "taken.png").string(), TwoPixelWorld(8).world, 8), std::runtime_error);
    int entries = 0;
    // Adds 1 for each entry other than the blocking folder, so a leftover is found whatever its
    // name.
    for (const auto& entry : fs::directory_iterator(dir.dir)) entries += entry.path().filename() != "taken.png";
    EXPECT_EQ(entries, 0) << "a temporary file was left behind";
    EXPECT_TRUE(fs::is_directory(dir.dir / "taken.png"));
}

TEST(OutputFile, WritesIntoFoldersItCreates)
{
    ProjectFolder dir;
    std::string path = (dir.dir / "deep" / "er" / "f.png").string();
    WriteOutputFile(path, TwoPixelWorld(8).world, 8);
    EXPECT_TRUE(fs::is_regular_file(path));
}

TEST(OutputFile, FramePatterns)
{
    const std::pair<const char*, const char*> cases[] = {
        {"out/demo_####.png", "out/demo_0007.png"}, {"f_%04d.exr", "f_0007.exr"}, {"f_%d.png", "f_7.png"},
        {"f#.png", "f7.png"}, {"100%%_%03d.png", "100%_007.png"}, {"still.png", "still.png"},
    };
    for (auto [pattern, expected] : cases) EXPECT_EQ(FramePath(pattern, 7), expected) << pattern;
    // The number of marks is a least width: 1234 keeps its four digits under two marks. A name
    // with no mark gives no pattern, while a lone percent sign is an error.
    EXPECT_EQ(FramePath("f_##.png", 1234), "f_1234.png");
    EXPECT_FALSE(ParseOutputPattern("still.png"));
    EXPECT_THROW(ParseOutputPattern("100%.png"), std::invalid_argument);
}

TEST(OutputFile, WorldFaultsShowUnwrittenPixelsAndPadding)
{
    for (int depth : {16, 32}) {
        OutputWorld out = MakeOutputWorld(3, 2, PixelFormatForDepth(depth));
        EXPECT_EQ(OutputWorldFaults(out).size(), 1u) << "a fresh world counts as unwritten at " << depth;
        // Two full strides clear the padding along with the pixels, so the one fault still
        // reported is the padding.
        std::memset(out.world.data, 0, (size_t)out.world.rowbytes * 2);
        EXPECT_EQ(OutputWorldFaults(out).size(), 1u) << "cleared padding counts at " << depth;
    }
    OutputWorld out = MakeOutputWorld(3, 2, PF_PixelFormat_ARGB32);
    // Clears 12 bytes a row, three pixels of four bytes, and leaves the padding as it was made, so
    // there is nothing to report.
    for (int y = 0; y < 2; ++y) std::memset(static_cast<char*>(out.world.data) + y * out.world.rowbytes, 0, 12);
    EXPECT_TRUE(OutputWorldFaults(out).empty());
    // Without padding in the rows, the checks above would prove nothing about it.
    EXPECT_GT(out.world.rowbytes, 3 * 4);
}
