/*
 * Writes tiny animated GIFs with OpenImageIO, loads each through a one-layer project and checks
 * the movie layer that results: its kind, its duration and the frame it gives for a time. The
 * frames function takes a time and a time scale and returns null where there is nothing to show.
 * LoadMovieProject registers the movie kind before it loads, and every test that needs a project
 * goes through it.
 */
#include <gtest/gtest.h>
#include "app/movie/MovieLayer.h"
#include "app/project/ProjectError.h"
#include "app/project/LayerKinds.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

namespace {

// An animated GIF of `frames` 4 x 4 frames, frame k with red k x 60.
std::string WriteAnimation(const ProjectFolder& folder, const std::string& name, int frames)
{
    const std::string path = (folder.dir / name).string();
    auto out = OIIO::ImageOutput::create(path);
    std::vector<OIIO::ImageSpec> specs(frames, OIIO::ImageSpec(4, 4, 4, OIIO::TypeDesc::UINT8));
    EXPECT_TRUE(out->open(path, frames, specs.data()));
    for (int k = 0; k < frames; ++k) {
        // The first open has already started subimage 0, so only the later ones are appended.
        if (k > 0) out->open(path, specs[k], OIIO::ImageOutput::AppendSubimage);
        std::vector<uint8_t> rgba;
        // k x 60 has to fit a byte, so the frames stay distinct only up to k = 4, red 240.
        for (int i = 0; i < 16; ++i) rgba.insert(rgba.end(), {(uint8_t)(k * 60), 0, 0, 255});
        out->write_image(OIIO::TypeDesc::UINT8, rgba.data());
    }
    out->close();
    return path;
}

Project LoadMovieProject(const ProjectFolder& folder, const std::string& source)
{
    // Runs again for each project loaded, so registering the kind has to bear being repeated
    // within one program.
    RegisterMovieLayerKind();
    return LoadProject(folder.Write("movie.json", R"json({"composition": {"width": 8, "height": 8, "frameRate": 30},
        "layers": [{"name": "Clip", "source": ")json" + source + R"json(", "frameRate": 10}]})json"));
}

}  // namespace

TEST(MovieLayer, RecognisesMovieFilesButNotSequences)
{
    for (const char* name : {"a.mp4", "b.MOV", "c.webm", "d.gif"}) EXPECT_TRUE(IsMovieFileName(name)) << name;
    // A bare "mp4" has no extension, so the name alone does not make it a movie.
    for (const char* name : {"a.png", "b.exr", "mp4"}) EXPECT_FALSE(IsMovieFileName(name)) << name;
    ProjectFolder folder;
    WriteAnimation(folder, "f_0000.gif", 2);
    const Project p = LoadMovieProject(folder, "f_%04d.gif");
    // The number pattern decides before the .gif ending does, although the file itself holds two
    // frames.
    EXPECT_EQ(p.layers[0].kind, "sequence");
}

// Frame n is subimage n at the movie's own rate; past its frames it is transparent.
TEST(MovieLayer, FramesAreSubimagesAtTheMoviesRate)
{
    ProjectFolder folder;
    WriteAnimation(folder, "clip.gif", 3);
    const Project p = LoadMovieProject(folder, "clip.gif");
    const ProjectLayer& clip = p.layers[0];
    EXPECT_EQ(clip.kind, "movie");
    EXPECT_EQ(clip.width, 4);
    // Cross-multiplied form of value / scale = 3 / 10, which avoids a division and holds for any
    // scale.
    EXPECT_EQ(clip.sourceDuration.value * 10, (A_long)(3 * clip.sourceDuration.scale));
    const A_long red[] = {0, 60, 120};
    for (int k = 0; k < 3; ++k) {  // 1/10 s = 3/30
        const auto frame = clip.frames(k * 3, 30, PF_PixelFormat_ARGB32);
        // Byte 0 is alpha in ARGB32, so red is byte 1.
        EXPECT_EQ(static_cast<const uint8_t*>(frame->pixels.world.data)[1], red[k]) << k;
    }
    // 9 / 30 s is the first time after the three frames, so the end itself is already outside.
    EXPECT_EQ(clip.frames(9, 30, PF_PixelFormat_ARGB32), nullptr);
}

TEST(MovieLayer, AOneFrameFileIsHeldLikeAStill)
{
    ProjectFolder folder;
    WriteAnimation(folder, "one.gif", 1);
    // Copied, because the project is a temporary that ends with this statement; a reference into
    // its layers would dangle.
    const ProjectLayer clip = LoadMovieProject(folder, "one.gif").layers[0];
    // A duration of 0 stands for no end: the frame is still there at 250 / 30 s, more than 8
    // seconds in.
    EXPECT_EQ(clip.sourceDuration.value, 0);
    EXPECT_NE(clip.frames(250, 30, PF_PixelFormat_ARGB32), nullptr);
}

TEST(MovieLayer, AMissingMovieIsNamed)
{
    ProjectFolder folder;
    try {
        LoadMovieProject(folder, "gone.mp4");
        FAIL();
    } catch (const ProjectError& e) {
        // The message has to carry the file name, so the user can tell which layer's source is
        // absent.
        EXPECT_NE(std::string(e.what()).find("gone.mp4"), std::string::npos) << e.what();
    }
}
