/*
 * Renders a three-frame project through RunRender in a temporary folder and checks what lands on
 * disk: movies are read back with ffprobe, a JPEG still with OpenImageIO. The command's error
 * stream is read too, since lost alpha and encoder trouble have to be reported there. Counting the
 * folder's entries after a movie run shows whether a partial file stayed behind.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <OpenImageIO/imageio.h>
#include "app/output/RenderCommand.h"
#include "tests/ProjectFixture.h"

namespace fs = std::filesystem;
using namespace hostapp;

namespace {

// Three 64x48 frames of particles swirling from a small orange solid to a blue one, on a
// transparent layer.
const char* MOVIE_PROJECT = R"json({"composition": {"width": 64, "height": 48, "frameRate": 30, "duration": 0.1},
  "layers": [{"name": "A", "solid": [1, 0.6, 0.2, 1], "width": 24, "height": 16},
             {"name": "B", "solid": [0.2, 0.6, 1, 1], "width": 40, "height": 30}],
  "effect": {"params": {"Source Layer (A)": "A", "Target Layer (B)": "B", "Transform": {"keys": [[0, 20], [0.1, 80]]},
    "Swirl Angle": 60, "Density": 300, "Size": 2.5, "A Thickness": 0, "B Thickness": 0}}})json";

// Writes the project into the folder as well as naming the output there, so p.json is part of each
// file count below. A second call on the same folder uses the same name again.
RenderCommandOptions MovieOptions(const ProjectFolder& folder, const std::string& output)
{
    RenderCommandOptions options;
    options.project = folder.Write("p.json", MOVIE_PROJECT);
    options.pluginPath = MORVIX_TEST_PLUGIN;
    options.output = (folder.dir / output).string();
    return options;
}

// What ffprobe says of the file's video stream, key by key ("width", "nb_read_frames", "TAG:alpha_mode").
std::map<std::string, std::string> Probe(const std::string& path)
{
    // -count_frames makes ffprobe decode the stream, so nb_read_frames is the number of frames
    // really there. The last options give plain key=value lines, with tags as TAG:name=value.
    const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=codec_name,width,height,r_frame_rate,nb_read_frames,pix_fmt:stream_tags "
                                "-of default=noprint_wrappers=1 '" + path + "'";
    std::map<std::string, std::string> fields;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return fields;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        const size_t equals = text.find('=');
        // Splitting at the first equals sign keeps later ones in the value. A failed probe leaves
        // the map empty, so the caller's lookups give empty strings and its expectations fail.
        if (equals != std::string::npos) fields[text.substr(0, equals)] = text.substr(equals + 1);
    }
    pclose(pipe);
    return fields;
}

size_t FilesIn(const fs::path& dir) { return (size_t)std::distance(fs::directory_iterator(dir), {}); }

}  // namespace

TEST(MovieOutput, EveryFormatHoldsTheFramesAtTheCompositionsSizeAndRate)
{
    const struct {
        const char* file;
        const char* codec;
        const char* rate;
        bool alpha;
    } cases[] = {
        {"m.mov", "prores", "30/1", true},
        {"m.webm", "vp9", "30/1", true},
        {"m.mp4", "h264", "30/1", false},
        {"m.gif", "gif", "", false},  // GIF counts time in hundredths: 30 fps is as near as it holds
    };
    for (const auto& c : cases) {
        // A new folder for each format keeps the count below at two; a shared one would gather the
        // earlier movies.
        ProjectFolder folder;
        RenderCommandOptions options = MovieOptions(folder, c.file);
        options.depth = c.alpha ? 16 : 8;
        std::ostringstream out, err;
        ASSERT_EQ(RunRender(options, out, err), 0) << c.file << ": " << err.str();
        EXPECT_EQ(FilesIn(folder.dir), 2u) << c.file << ": the project and the movie, nothing half-written";
        // Comparing two booleans checks both ways: mp4 and gif have to report the lost alpha, mov
        // and webm must not.
        EXPECT_EQ(err.str().find("holds no alpha") != std::string::npos, !c.alpha) << c.file << ": " << err.str();
        std::map<std::string, std::string> probe = Probe(options.output);
        EXPECT_EQ(probe["codec_name"], c.codec) << c.file;
        EXPECT_EQ(probe["width"], "64") << c.file;
        EXPECT_EQ(probe["height"], "48") << c.file;
        EXPECT_EQ(probe["nb_read_frames"], "3") << c.file;
        if (*c.rate) {
            EXPECT_EQ(probe["r_frame_rate"], c.rate) << c.file;
        }
        // ProRes shows alpha in its pixel format, whose name then begins with yuva. VP9 in WebM
        // carries it beside a plain yuv stream and marks it with a tag, accepted here in either
        // case.
        const bool alpha = probe["pix_fmt"].rfind("yuva", 0) == 0 || probe["TAG:alpha_mode"] == "1" ||
                           probe["TAG:ALPHA_MODE"] == "1";
        EXPECT_EQ(alpha, c.alpha) << c.file << " " << probe["pix_fmt"];
    }
}

TEST(MovieOutput, AFailingEncoderFailsTheCommandAndLeavesNothing)
{
    ProjectFolder folder;
    // The script takes 100 bytes, far less than one frame of 64 x 48 = 3072 pixels, and quits with
    // the movie unfinished. Its stderr line has to turn up in the command's own error text.
    const std::string failing = folder.Write("encoder.sh", "#!/bin/sh\nhead -c 100 >/dev/null\n"
                                                           "echo 'no space left on the disk' >&2\nexit 1\n");
    // Without the execute bit the script could not start, and the first case would only repeat the
    // second.
    chmod(failing.c_str(), 0755);
    const struct {
        std::string encoder;
        const char* expected;
    } cases[] = {
        {failing, "no space left on the disk"},
        {(folder.dir / "missing-encoder").string(), "cannot start the encoder"},
    };
    for (const auto& c : cases) {
        RenderCommandOptions options = MovieOptions(folder, "m.mov");
        options.encoder = c.encoder;
        std::ostringstream out, err;
        EXPECT_EQ(RunRender(options, out, err), 1) << c.encoder;
        EXPECT_NE(err.str().find(c.expected), std::string::npos) << err.str();
        EXPECT_EQ(FilesIn(folder.dir), 2u) << "only the project and the script remain";
    }
}

// JPEG has no alpha: the frame is laid over the background, black unless one is given.
TEST(MovieOutput, JpegStillsAreLaidOverTheBackground)
{
    for (const char* background : {"", "0,0,1"}) {
        ProjectFolder folder;
        RenderCommandOptions options = MovieOptions(folder, "f.jpg");
        options.frame = 1;
        options.background = background;
        std::ostringstream out, err;
        ASSERT_EQ(RunRender(options, out, err), 0) << err.str();
        EXPECT_EQ(err.str().find("holds no alpha") != std::string::npos, !*background) << err.str();
        auto in = OIIO::ImageInput::open(options.output);
        ASSERT_TRUE(in);
        EXPECT_EQ(in->spec().nchannels, 3);
        std::vector<unsigned char> row((size_t)in->spec().width * 3);
        in->read_scanline(0, 0, OIIO::TypeDesc::UINT8, row.data());
        const unsigned char* corner = row.data();
        // The first pixel of the top row must show bare background. JPEG is lossy, hence the
        // margin of 3: for 0,0,1 red stays near 0 and blue near 255.
        EXPECT_LE(corner[0], 3) << background;
        EXPECT_NEAR(corner[2], *background ? 255 : 0, 3) << background;
    }
}
