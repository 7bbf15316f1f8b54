/*
 * Checks how a project's layers get their pixels: the time arithmetic that picks a sequence frame,
 * the decoding of image files into 8-bit, 16-bit and float ARGB, downsampling, and solids. Most
 * tests write small files into a ProjectFolder, then either decode one directly with
 * ReadSourceImage or load a project and ask a layer for its frame at a time. The pixel helpers
 * read the resulting buffers, whose channels run alpha, red, green, blue while the files store
 * RGBA. Bad input is covered as well: missing frames, unreadable sources, non-finite values and
 * sizes too large to allocate.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include "app/Warnings.h"
#include "app/project/LayerBuffer.h"
#include "app/project/Project.h"
#include "app/project/ProjectError.h"
#include "app/project/TimeBase.h"
#include "raster/PixelTraits.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

namespace {

// Channel must match the buffer's depth. The row offset is counted in bytes, because rows may be
// padded, and the column offset in channels, four to a pixel. The position is not checked against
// the buffer's size.
template <typename Channel>
std::vector<Channel> PixelAt(const PF_LayerDef& world, int x, int y)
{
    const Channel* p = reinterpret_cast<const Channel*>(static_cast<const char*>(world.data) + (size_t)y * world.rowbytes) + x * 4;
    return std::vector<Channel>(p, p + 4);
}

// The first pixel of a file decoded into a depth.
template <typename Channel>
std::vector<Channel> FirstPixel(const std::string& path, PF_PixelFormat format)
{
    // The decoded image is a temporary that lives until the end of this statement; PixelAt returns
    // a copy, so nothing points into it afterwards.
    return PixelAt<Channel>(ReadSourceImage(path, format).pixels.world, 0, 0);
}

// The red of the first pixel of a layer's frame at 8 bits; -1 for no frame.
int RedAt(const ProjectLayer& layer, A_long time)
{
    // Time is counted in 30ths of a second whatever the layer's own rate. A missing frame gives -1
    // because 0 is a valid red.
    const auto frame = layer.frames(time, 30, PF_PixelFormat_ARGB32);
    return frame ? PixelAt<uint8_t>(frame->pixels.world, 0, 0)[1] : -1;
}

}  // namespace

TEST(ProjectTime, IntegerAndNtscRates)
{
    // Exact rational time bases: the NTSC rates count in 1001ths, others in their own fraction.
    const struct {
        // A frame lasts step/scale seconds: 12.5 fps becomes 25 and 2, so 0.08 s, and 7.3 fps
        // becomes 73 and 10. The fractions are in lowest terms.
        double rate;
        A_u_long scale;
        A_long step;
    } bases[] = {{30, 30, 1},        {29.97, 30000, 1001}, {23.976, 24000, 1001}, {59.94, 60000, 1001},
                 {12.5, 25, 2},      {0.5, 1, 2},          {999.5, 1999, 2},      {7.3, 73, 10},
                 {0.001, 1, 1000}};
    for (const auto& b : bases) {
        EXPECT_EQ(TimeBaseFor(b.rate).timeScale, b.scale) << b.rate;
        EXPECT_EQ(TimeBaseFor(b.rate).timeStep, b.step) << b.rate;
    }
    // A 10 fps sequence in a 29.97 composition: composition frame 3 starts at 3003/30000 s,
    // just past the sequence's frame 1 at 0.1 s; frame 2 at 2002/30000 s is still before it.
    const TimeBase seq = TimeBaseFor(10);
    // The frame is the floor of time x rate: 2002/30000 x 10 is 0.67, so 0; 3003 gives 1.001 and
    // 3000 exactly 1, so both are frame 1. A time just below zero must give -1, since truncation
    // toward zero would wrongly show frame 0.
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
    // round(v x 32768 / 65535): 0.50001 rounds up, 16383.75 rounds up, 20000.3 rounds down
    EXPECT_EQ(FirstPixel<uint16_t>(path, PF_PixelFormat_ARGB64), (std::vector<uint16_t>{32768, 1, 16384, 20000}));
    // At 8 bits each value is round(v x 255 / 65535): 32767 gives 127.498, so 127, and 40000 gives
    // 155.64, so 156. Going through the rounded 16-bit values first could round differently.
    EXPECT_EQ(FirstPixel<uint8_t>(path, PF_PixelFormat_ARGB32), (std::vector<uint8_t>{255, 0, 127, 156}));
    const std::vector<float> f = FirstPixel<float>(path, PF_PixelFormat_ARGB128);
    EXPECT_FLOAT_EQ(f[2], 32767.0f / 65535.0f);
}

TEST(ProjectLayers, PremultipliedFilesAreUnpremultipliedStraightOnesKept)
{
    ProjectFolder folder;
    const std::string straight = folder.WriteImage<uint8_t>("s.png", 1, 1, 4, OIIO::TypeDesc::UINT8, {200, 100, 50, 128});
    // Half-transparent colour in a straight file is only reordered from RGBA to ARGB; dividing it
    // by alpha would brighten it.
    EXPECT_EQ(FirstPixel<uint8_t>(straight, PF_PixelFormat_ARGB32),
              (std::vector<uint8_t>{128, 200, 100, 50}));
    // TIFF and EXR files hold colour multiplied by alpha.
    const std::string tiff = folder.WriteImage<uint8_t>("p.tif", 1, 1, 4, OIIO::TypeDesc::UINT8, {100, 50, 0, 200}, false);
    // Colour is divided by alpha: 100 x 255 / 200 is 127.5, so 128, and 50 x 255 / 200 is 63.75,
    // so 64.
    EXPECT_EQ(FirstPixel<uint8_t>(tiff, PF_PixelFormat_ARGB32),
              (std::vector<uint8_t>{200, 128, 64, 0}));
    const std::string exr = folder.WriteImage<float>("p.exr", 1, 1, 4, OIIO::TypeDesc::FLOAT, {0.25f, 0.125f, 0.5f, 0.5f}, false);
    // All these values are powers of two, which half and single floats hold exactly, so the
    // quotients can be compared without a tolerance.
    EXPECT_EQ(FirstPixel<float>(exr, PF_PixelFormat_ARGB128),
              (std::vector<float>{0.5f, 0.5f, 0.25f, 1.0f}));
}

TEST(ProjectLayers, GreyAndOpaqueFiles)
{
    ProjectFolder folder;
    const std::string grey = folder.WriteImage<uint8_t>("g.png", 1, 1, 1, OIIO::TypeDesc::UINT8, {90});
    // The one channel is copied to red, green and blue, and the absent alpha becomes opaque.
    EXPECT_EQ(FirstPixel<uint8_t>(grey, PF_PixelFormat_ARGB32),
              (std::vector<uint8_t>{255, 90, 90, 90}));
}

TEST(ProjectLayers, DownsamplingPicksEveryNthPixel)
{
    LayerBuffer image;
    AllocateLayerBuffer(image, 5, 3, PF_PixelFormat_ARGB32);
    // Red encodes the position as 10x + y, so a wrong column or row shows in the value: pixel (4,
    // 2) holds 42.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) PixelAddress<Pixel8Traits>(image.world, x, y)[1] = (uint8_t)(x * 10 + y);
    // Sizes round up, so a partial last step still gives a pixel: 5 columns by 2 give 3, and by 3
    // give 2. With {3, 2}, pixel (1, 1) comes from (3, 2), whose red is 32.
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
        LayerBuffer b;
        DownsampleLayerBuffer(b, image, PF_PixelFormat_ARGB32, c.ds);
        EXPECT_EQ(b.world.width, c.width);
        EXPECT_EQ(b.world.height, c.height);
        // Rows are wider than their pixels need, so code that steps by width x 4 instead of
        // rowbytes would read the wrong pixel.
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
    // At 10 fps a file lasts three 30ths: time 2 is still file 5, time 3 is file 6, and time 8 is
    // the last moment of file 7. Frame 0 of the layer is file 5 because of firstFrame.
    const struct {
        A_long time;  // in 30ths of a second
        int file;     // 0: no frame
    } cases[] = {{-1, 0}, {0, 5}, {2, 5}, {3, 6}, {8, 7}, {9, 0}, {300, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(RedAt(seq, c.time), c.file == 0 ? -1 : c.file);
    }
}

TEST(ProjectLayers, AMissingMiddleFrameHoldsTheFrameBeforeItWithOneWarning)
{
    ProjectFolder folder;
    // Red is the file's number plus 1, so file 0 cannot be mistaken for a transparent pixel.
    for (int n : {0, 1, 4})
        folder.WriteImage<uint8_t>("s_" + std::to_string(n) + ".png", 1, 1, 4, OIIO::TypeDesc::UINT8,
                                   {(uint8_t)(n + 1), 0, 0, 255});
    // Fits the name around %d but has no number there, so it must not count as a frame; its red of
    // 9 is never expected.
    folder.WriteImage<uint8_t>("s_x.png", 1, 1, 4, OIIO::TypeDesc::UINT8, {9, 0, 0, 255});
    const std::string path = folder.Write("p.json", R"({"composition": {"width": 4, "height": 4},
        "layers": [{"name": "S", "source": "s_%d.png"}]})");
    std::ostringstream warnings;
    // In place before the load so that it catches the warning. The whole text is compared at the
    // end, so a second warning, from the load or from reading frames 2 and 3, would fail the test.
    WarningStream stream(warnings);
    const Project project = LoadProject(path);
    const ProjectLayer& seq = project.layers[0];
    const int shown[] = {1, 2, 2, 2, 5};  // the red of the file each frame shows
    for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(RedAt(seq, frame), shown[frame]) << frame;
    EXPECT_EQ(RedAt(seq, 5), -1) << "after its last file the sequence is transparent";
    EXPECT_EQ(warnings.str(), "morvix: warning: " + path + ": layers[0].source: no file for frames 2-3 of s_%d.png; "
                              "each shows the nearest earlier frame\n");
}

TEST(ProjectLayers, OnlyRegularFilesOfABoundedSizeAreReadAsImages)
{
    ProjectFolder folder;
    // Opening a pipe that has no writer blocks, so this case would hang instead of failing if the
    // file were opened for reading before its kind was checked.
    ASSERT_EQ(mkfifo((folder.dir / "fifo.png").c_str(), 0644), 0);
    // A TIFF that declares 2147483647 x 1 pixels and holds a few bytes.
    const uint32_t width = 2147483647u;
    // The length is given explicitly because the header contains zero bytes, which would end a
    // plain C string after the third character.
    std::string tiff("II*\0\x08\0\0\0", 8);
    const uint16_t count = 9;
    tiff.append((const char*)&count, 2);
    // Appends one 12-byte directory entry holding a single value. The bytes are written in the
    // machine's order, which has to be little-endian to match the II header; a 16-bit value then
    // sits in the first bytes of its 4-byte field.
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
        const uint32_t one = 1;
        tiff.append((const char*)&tag, 2);
        tiff.append((const char*)&type, 2);
        tiff.append((const char*)&one, 4);
        tiff.append((const char*)&value, 4);
    };
    // The pixel data starts behind the header, the entry count, nine entries of 12 bytes and the
    // link to the next directory: 8 + 2 + 108 + 4 = 122. The entries below must number exactly
    // nine and stay in ascending order of tag.
    const uint32_t data = 8 + 2 + 9 * 12 + 4;
    entry(256, 4, width), entry(257, 4, 1), entry(258, 3, 8), entry(259, 3, 1), entry(262, 3, 1);
    entry(273, 4, data), entry(277, 3, 1), entry(278, 4, 1), entry(279, 4, width);
    // Four zero bytes say that no further directory follows; the other 16 are all the pixel data
    // there is.
    tiff.append(std::string(4 + 16, '\0'));
    folder.Write("wide.tif", tiff);
    const struct {
        std::string source;
        const char* expected;
    } cases[] = {
        {"fifo.png", "not a regular file (a device or pipe); expected an image file"},
        {"/dev/zero", "/dev/zero: not a regular file (a device or pipe)"},
        {".", "not a regular file (a folder)"},
        {"wide.tif", "the image is 2147483647 x 1 pixels; at most 30000 x 30000 are read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // Each round overwrites the same project file, which is then loaded afresh with that
        // round's source.
        const std::string path = folder.Write("p.json", R"({"composition": {"width": 4, "height": 4},
            "layers": [{"name": "A", "source": ")" + c.source + R"("}]})");
        // Only a ProjectError counts as a refusal. A load that succeeds is reported as a failure,
        // and another exception type escapes and fails the test.
        try {
            LoadProject(path);
            ADD_FAILURE() << "loaded";
        } catch (const ProjectError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
        }
    }
}

TEST(ProjectLayers, NonFiniteValuesInAFloatImageAreReadAsZeroWithAWarning)
{
    ProjectFolder folder;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::string image = folder.WriteImage<float>("n.exr", 2, 1, 4, OIIO::TypeDesc::FLOAT,
                                                       {nan, 0.5f, inf, 1.0f, 0.25f, 0.5f, 0.75f, 1.0f});
    std::ostringstream warnings;
    WarningStream stream(warnings);
    const SourceImage read = ReadSourceImage(image, PF_PixelFormat_ARGB128);
    // Red was NaN and blue infinite; both become 0, while the green and alpha beside them keep
    // their values. An unreplaced NaN could not pass, since it compares unequal even to itself.
    EXPECT_EQ(PixelAt<float>(read.pixels.world, 0, 0), (std::vector<float>{1, 0, 0.5f, 0}));
    EXPECT_EQ(PixelAt<float>(read.pixels.world, 1, 0), (std::vector<float>{1, 0.25f, 0.5f, 0.75f}));
    EXPECT_NE(warnings.str().find(image + ": 2 values are NaN or infinite; they are read as 0"), std::string::npos)
        << warnings.str();
}

TEST(ProjectLayers, AHugeCompositionLoadsWithoutAllocatingItsPixels)
{
    ProjectFolder folder;
    const std::string path = folder.Write("p.json", R"({"composition": {"width": 30000, "height": 30000},
        "layers": [{"name": "Wall", "solid": [1, 0, 0, 1]}]})");
    // In a child process with one gigabyte of address space to spare: the solid and the
    // transparent effect layer of 30000 x 30000 pixels are made only when a render checks them out.
    const pid_t child = fork();
    if (child == 0) {
        // The first number in statm is the process's whole address space in pages. RLIMIT_AS also
        // counts what is already mapped, so the gigabyte is added to it. One 8-bit buffer of 30000
        // x 30000 needs 3.6 GB and cannot fit.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (1ull << 30);
        const rlimit space{limit, limit};
        // The limit applies to the child alone, so later tests in the parent run without it.
        setrlimit(RLIMIT_AS, &space);
        try {
            LoadProject(path);
        } catch (...) {
            // _exit skips destructors and exit handlers, so the child neither removes the parent's
            // temporary folder nor carries on with the test run. Code 2 stands for any exception,
            // including a failed allocation.
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A crash and a clean failure are told apart: the exit code means something only if the child
    // exited by itself.
    EXPECT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the load failed";
}

TEST(ProjectLayers, SolidsAreFilledInEachDepth)
{
    ProjectFolder folder;
    const std::string path = folder.Write("p.json", R"({"composition": {"width": 6, "height": 4},
        "layers": [{"name": "Mix", "solid": [1, 0.2, 0.5, 0.7], "width": 3}]})");
    const Project project = LoadProject(path);
    const ProjectLayer& solid = project.layers[0];
    // The width comes from the layer; the height, which it leaves out, comes from the composition.
    EXPECT_EQ(solid.width, 3);
    EXPECT_EQ(solid.height, 4);
    // Has to stop the test when it fails, because the fills below dereference the colour.
    ASSERT_TRUE(solid.solid);
    LayerBuffer b;
    // alpha, red, green, blue, each round(v x white) of the single-precision value
    FillSolidBuffer(b, solid.width, solid.height, solid.solid->data(), PF_PixelFormat_ARGB32, Downsample{});
    // 0.7 in single precision is slightly less than 0.7, so x 255 gives just under 178.5 and
    // rounds to 178; 0.5 gives exactly 127.5 and rounds up to 128.
    EXPECT_EQ(PixelAt<uint8_t>(b.world, 2, 3), (std::vector<uint8_t>{178, 255, 51, 128}));
    FillSolidBuffer(b, solid.width, solid.height, solid.solid->data(), PF_PixelFormat_ARGB64, Downsample{2, 3});
    EXPECT_EQ(b.world.width, 2);
    EXPECT_EQ(b.world.height, 2);
    // White is 32768 at this depth: 0.7 gives 22937.6, so 22938, and 0.2 gives 6553.6, so 6554.
    // The size is 3 / 2 and 4 / 3, both rounded up to 2.
    EXPECT_EQ(PixelAt<uint16_t>(b.world, 1, 1), (std::vector<uint16_t>{22938, 32768, 6554, 16384}));
    FillSolidBuffer(b, solid.width, solid.height, solid.solid->data(), PF_PixelFormat_ARGB128, Downsample{});
    EXPECT_EQ(PixelAt<float>(b.world, 0, 0), (std::vector<float>{0.7f, 1.0f, 0.2f, 0.5f}));

    // The effect's layer, when the project names none, is a transparent solid of the composition's size.
    const ProjectLayer& effect = project.layers[(size_t)project.effectLayer];
    EXPECT_EQ(effect.name, "");
    EXPECT_EQ(effect.width, 6);
    EXPECT_EQ(effect.solid, (SolidColour{0, 0, 0, 0}));
}

// Large files are decoded a few rows at a time: scanline and tiled files, whose data window
// need not start at 0, give the same pixels.
TEST(ProjectLayers, FilesAreDecodedInRowsWhateverTheirLayout)
{
    ProjectFolder folder;
    const int width = 70, height = 150;  // more rows than one piece of decoding, and partial tiles
    std::vector<uint16_t> values;
    // Red wraps past 65535 from pixel 9363 on, since 9363 x 7 is 65541 and is stored as 5. The
    // expected value further down repeats that wrap.
    for (int i = 0; i < width * height; ++i) values.insert(values.end(), {(uint16_t)(i * 7), (uint16_t)i, 9, 65535});
    const struct {
        const char* name;
        int tile;
        int originY;
        bool exact;  // EXR keeps halves: only its alpha is compared
    } layouts[] = {{"scan.tif", 0, 0, true}, {"tiled.tif", 32, 0, true}, {"window.exr", 16, 5, false}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        const std::string path = (folder.dir / l.name).string();
        auto out = OIIO::ImageOutput::create(path);
        OIIO::ImageSpec spec(width, height, 4, OIIO::TypeDesc::UINT16);
        // The window's first row is numbered 5, so a reader that asks for rows from 0 would miss
        // it. The decoded image must still be 150 rows high.
        spec.y = l.originY;
        // A tile size of 0 writes scanlines. Neither 70 nor 150 is a multiple of 32 or 16, so the
        // last tiles of each row and column are only partly filled.
        spec.tile_width = spec.tile_height = l.tile;
        spec.attribute("oiio:UnassociatedAlpha", 1);
        ASSERT_TRUE(out->open(path, spec));
        ASSERT_TRUE(out->write_image(OIIO::TypeDesc::UINT16, values.data()));
        out->close();
        const SourceImage image = ReadSourceImage(path, PF_PixelFormat_ARGB64);
        ASSERT_EQ(image.pixels.world.height, height);
        // The first pixel, column 3 of row 64, where a new row of tiles begins, and the last
        // pixel, column 69 of row 149, in the partial corner tile.
        for (const int i : {0, width * 64 + 3, width * height - 1}) {
            const std::vector<uint16_t> p = PixelAt<uint16_t>(image.pixels.world, i % width, i / width);
            EXPECT_EQ(p[0], 32768) << i;
            if (l.exact) {
                // For the last pixel 10499 x 7 = 73493 wraps to 7957, and 7957 x 32768 / 65535 is
                // 3978.56, so 3979.
                EXPECT_EQ(p[1], (uint16_t)std::lround((i * 7 % 65536) * 32768.0 / 65535.0)) << i;
            }
        }
    }
}
