/*
 * Renders small JSON projects through the host and a test plugin, and checks pixels, written
 * files, error texts and the host's own counts. Tests of single frames build a RenderRun, which
 * starts the plugin and binds the project, and then read the frame from memory. Tests of the whole
 * command fill RenderCommandOptions, call RunRender with string streams, and look at its status,
 * its messages and the files left in the folder. Equality checks are usually paired with one that
 * the picture is not empty or does change, since two blank frames would also be equal.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <OpenImageIO/imageio.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include "app/output/CameraLayer.h"
#include "app/output/MotionBlur.h"
#include "app/output/PremultipliedFrame.h"
#include "app/output/Progress.h"
#include "app/output/RenderCommand.h"
#include "app/output/RenderHost.h"
#include "app/project/ProjectSession.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

namespace {

// Particles from a small orange solid to a larger blue one, all at depth 0 (no scatter or
// turbulence, flat layers), swirled on the way. cameraLayer is inserted as the topmost layer.
std::string FixtureProject(const std::string& cameraLayer = "", const std::string& extraParams = "")
{
    // A duration of 0.1 s at 30 frames a second gives three frames, 0 to 2. extraParams is spliced
    // in after the last parameter, so it must bring its own leading comma; cameraLayer must not
    // end in one.
    return R"json({"composition": {"width": 64, "height": 48, "frameRate": 30, "duration": 0.1},
  "layers": [)json" + (cameraLayer.empty() ? "" : cameraLayer + ",") + R"json(
    {"name": "A", "solid": [1, 0.6, 0.2, 1], "width": 24, "height": 16},
    {"name": "B", "solid": [0.2, 0.6, 1, 1], "width": 40, "height": 30}],
  "effect": {"params": {"Source Layer (A)": "A", "Target Layer (B)": "B", "Transform": 40,
    "Swirl Angle": 60, "Density": 300, "Size": 2.5, "Size Variation": 30,
    "A Thickness": 0, "B Thickness": 0)json" + extraParams + "}}}";
}

// A started host with the project bound and the render suites offered.
struct RenderRun {
    // Declared before the session, which is built on it, so that the session is destroyed first.
    Host host;
    // Optional because it can only be built in the constructor's body, once the project is loaded
    // and the plugin started.
    std::optional<ProjectSession> session;

    explicit RenderRun(const std::string& projectPath, bool premiere = false)
    {
        // The host takes on its Premiere behaviour before the plugin starts, so the plugin meets
        // it from its first call.
        if (premiere) BehaveAsPremiere(host);
        // Comes before the project is loaded, because its layers may include a camera.
        RegisterCameraLayerKind();
        Project project = LoadProject(projectPath);
        StartTestPlugin(host);
        session.emplace(host, std::move(project), std::vector<ParamOverride>{});
        PrepareRenderHost(*session);
    }

    // The default depth of 32 gives the float pixels that Pixels and Measure expect.
    OutputWorld Frame(int frame, int depth = 32, Downsample downsample = {1, 1})
    {
        return RenderProjectFrame(*session, frame, RenderOptions{PixelFormatForDepth(depth), downsample});
    }
};

OutputWorld RenderFixture(const std::string& json, bool premiere = false)
{
    ProjectFolder folder;
    RenderRun run(folder.Write("p.json", json), premiere);
    // Frame 1 is the middle one of the fixture's three.
    return run.Frame(1);
}

// The float pixels of a world without its row padding.
std::vector<float> Pixels(const OutputWorld& output)
{
    // The world must hold 32-bit floats; the bytes are reinterpreted without a check of the
    // format.
    std::vector<float> pixels;
    for (int y = 0; y < output.world.height; ++y) {
        // Rows are found through rowbytes, which may exceed width x 16 bytes, and the step is
        // taken on a char pointer because it counts bytes.
        const float* row = reinterpret_cast<const float*>(static_cast<const char*>(output.world.data) +
                                                          (size_t)y * output.world.rowbytes);
        pixels.insert(pixels.end(), row, row + output.world.width * 4);
    }
    return pixels;
}

struct Coverage {
    double alpha = 0, x = 0, y = 0;  // total alpha and its centroid
};

Coverage Measure(const OutputWorld& output)
{
    std::vector<float> p = Pixels(output);
    Coverage c;
    for (int y = 0; y < output.world.height; ++y)
        for (int x = 0; x < output.world.width; ++x) {
            // Alpha is the first of the four channels in the host's pixels.
            double a = p[((size_t)y * output.world.width + x) * 4];
            c.alpha += a, c.x += a * x, c.y += a * y;
        }
    // With no alpha at all the centroid stays at 0,0 instead of becoming 0 / 0.
    if (c.alpha > 0) c.x /= c.alpha, c.y /= c.alpha;
    return c;
}

// Stands off the axis through the composition's centre at 32,24, so a render that uses it must
// differ from the plain one.
const char* const MOVED_CAMERA = R"({"name": "Camera", "camera": {"position": [40, 20, -300], "pointOfInterest": [32, 24, 0]}})";

}  // namespace

TEST(RenderCommand, DefaultCameraReproducesTheNoCameraPicture)
{
    const std::vector<float> plain = Pixels(RenderFixture(FixtureProject()));
    // Without this, two blank pictures would satisfy the equality below.
    ASSERT_GT(Measure(RenderFixture(FixtureProject())).alpha, 10.0) << "the fixture draws particles";
    // The default camera of the 64 x 48 composition, left to its defaults and spelled out with
    // another zoom: particles at depth 0 land where the effect's own perspective puts them.
    for (const char* camera : {R"({"name": "Camera", "camera": {}})",
                               R"({"name": "Camera", "camera": {"zoom": 800, "position": [32, 24, -800],
                                   "pointOfInterest": [32, 24, 0]}})"})
        EXPECT_TRUE(Pixels(RenderFixture(FixtureProject(camera))) == plain) << camera;
    // A camera that was ignored would pass both comparisons above, so a moved one has to change
    // the picture.
    EXPECT_FALSE(Pixels(RenderFixture(FixtureProject(MOVED_CAMERA))) == plain) << "the camera is used";
}

TEST(RenderCommand, PremiereRendersWithoutTheCamera)
{
    ProjectFolder folder;
    // Uses the moved camera because ignoring the default one would not show in the pixels.
    RenderRun run(folder.Write("p.json", FixtureProject(MOVED_CAMERA)), true);
    EXPECT_TRUE(Pixels(run.Frame(1)) == Pixels(RenderFixture(FixtureProject())));
    // rfind with position 0 tests whether the name starts with the given text, including the
    // opening quote that belongs to the ledger's key. A suite may be listed as long as its count
    // of acquisitions is 0.
    for (const auto& [suite, count] : run.host.ledger.suites)
        EXPECT_TRUE(suite.rfind("\"AEGP ", 0) != 0 || count.acquired == 0) << suite << " was handed out";
}

TEST(RenderCommand, CameraStreamsAndLayerCheckoutsAreAllReturned)
{
    ProjectFolder folder;
    const char* camera = R"({"name": "Camera", "camera": {"depthOfField": true, "focusDistance": 300, "aperture": 60}})";
    RenderRun run(folder.Write("p.json", FixtureProject(camera, R"(, "Depth of Field": true)")));
    // Three renders, one for each depth, with four streams each make the 12 counted below.
    for (int depth : {8, 16, 32}) run.Frame(0, depth);  // throws on anything left borrowed or unwritten
    const Ledger& ledger = run.host.ledger;
    // Depth of field reads four streams a frame: the switch, focus distance, aperture and zoom.
    EXPECT_EQ(ledger.objects.at("stream").acquired, 12);
    EXPECT_EQ(ledger.objects.at("stream").released, 12);
    EXPECT_EQ(ledger.objects.at("stream value").released, 12);
    // A balance of 0 and 0 would prove nothing, so some checkouts must have happened.
    EXPECT_GT(ledger.checkouts, 0);
    EXPECT_EQ(ledger.checkouts, ledger.checkins);
}

TEST(RenderCommand, HalfResolutionHalvesTheFrame)
{
    ProjectFolder folder;
    RenderRun run(folder.Write("p.json", FixtureProject()));
    // The full frame is the yardstick: at half size, positions halve and the covered area, so the
    // summed alpha, falls to a quarter. The limits leave room for particles sampled on a coarser
    // grid, with an alpha ratio from 0.17 to 0.33 accepted.
    Coverage full = Measure(run.Frame(1));
    OutputWorld half = run.Frame(1, 32, {2, 2});
    EXPECT_EQ(half.world.width, 32);
    EXPECT_EQ(half.world.height, 24);
    Coverage small = Measure(half);
    EXPECT_NEAR(small.x, full.x / 2, 0.75);
    EXPECT_NEAR(small.y, full.y / 2, 0.75);
    EXPECT_NEAR(small.alpha / full.alpha, 0.25, 0.08);
}

TEST(RenderCommand, WritesEveryFrameBesideTheProjectAndAContactSheet)
{
    ProjectFolder folder;
    const std::string project = folder.Write("p.json", FixtureProject());
    // No output is set, so the frames take the project file's name and folder, with four-digit
    // numbers from 0.
    RenderCommandOptions options;
    options.project = project;
    options.pluginPath = MORVIX_TEST_PLUGIN;
    options.contactSheet = (folder.dir / "sheet.png").string();
    std::ostringstream out, err;
    ASSERT_EQ(RunRender(options, out, err), 0) << err.str();
    for (const char* name : {"p_0000.png", "p_0001.png", "p_0002.png", "sheet.png"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder.dir / name)) << name;
    // The composition ends after frame 2, so a fourth file would mean the range ran one too far.
    EXPECT_FALSE(std::filesystem::exists(folder.dir / "p_0003.png"));
    EXPECT_EQ(err.str(), "") << "progress only on a terminal";
}

namespace {

std::vector<float> ReadFloatImage(const std::string& path)
{
    auto in = OIIO::ImageInput::open(path);
    // A file that cannot be opened gives an empty vector, so callers must check for that before
    // they compare two results.
    if (!in) return {};
    const OIIO::ImageSpec& spec = in->spec();
    std::vector<float> values((size_t)spec.width * spec.height * spec.nchannels);
    // Values are converted to float whatever type the file stores.
    in->read_image(0, 0, 0, spec.nchannels, OIIO::TypeDesc::FLOAT, values.data());
    return values;
}

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    // The search resumes one character after the last hit, so overlapping matches count as well.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

}  // namespace

TEST(RenderCommand, DrawsOnTheCardWithTheProcessorsPictureAndShowsWhichPathDrew)
{
    ProjectFolder folder;
    // A turned triangle gives slanted edges with partial coverage, where the two paths could drift
    // apart.
    const std::string project = folder.Write("p.json", FixtureProject("", R"(, "Shape": "Triangle", "Rotation Z": 35)"));
    std::map<std::string, std::string> logs;
    for (const char* gpu : {"on", "auto", "off"}) {
        RenderCommandOptions options;
        options.project = project;
        options.pluginPath = MORVIX_TEST_PLUGIN;
        // The mode goes into the file name, so that the three runs do not overwrite each other and
        // can be compared afterwards.
        options.output = (folder.dir / (std::string(gpu) + "_####.tif")).string();
        options.depth = 32;
        options.gpu = gpu;
        options.debugOutput = true;
        std::ostringstream out, err;
        // Catches what is written to the process's own error output, which is separate from the
        // err stream handed to RunRender.
        testing::internal::CaptureStderr();
        const int status = RunRender(options, out, err);
        // The capture ends before the first ASSERT, since an early return would otherwise leave it
        // running into later tests.
        logs[gpu] = testing::internal::GetCapturedStderr();
        ASSERT_EQ(status, 0) << err.str();
        EXPECT_EQ(Occurrences(err.str(), "[morvix] frame "), 3u) << err.str();
    }
    // The environment belongs to the whole process, so a value left here would reach the tests
    // that run after this one.
    unsetenv("MORVIX_PLATFORM_DEBUG_OUTPUT");
    // The device is set up once and serves all three frames, with one dispatch for each.
    EXPECT_EQ(Occurrences(logs["on"], "[Morvix GPU] DirectCompute initialized"), 1u) << logs["on"];
    EXPECT_EQ(Occurrences(logs["on"], "[D3D11] Dispatch "), 3u) << logs["on"];
    // Without a graphics card, the default leaves the frames to the faster processor rasterizer.
    EXPECT_EQ(Occurrences(logs["auto"], "[D3D11] Dispatch "), 0u) << logs["auto"];
    EXPECT_NE(logs["auto"].find("[D3D11] no device: no graphics card"), std::string::npos) << logs["auto"];
    EXPECT_EQ(Occurrences(logs["off"], "[D3D11] Dispatch "), 0u) << logs["off"];
    EXPECT_NE(logs["off"].find("[D3D11] no device: the graphics card is switched off"), std::string::npos);
    for (const char* frame : {"0000", "0001", "0002"}) {
        const std::vector<float> card = ReadFloatImage((folder.dir / ("on_" + std::string(frame) + ".tif")).string());
        const std::vector<float> processor = ReadFloatImage((folder.dir / ("off_" + std::string(frame) + ".tif")).string());
        ASSERT_EQ(card.size(), processor.size());
        ASSERT_FALSE(card.empty());
        float most = 0, alpha = 0;
        for (size_t i = 0; i < card.size(); ++i) most = std::fmax(most, std::fabs(card[i] - processor[i]));
        // The files hold red, green, blue, alpha, so alpha is at index 3 here and not at 0 as in
        // the host's pixels.
        for (size_t i = 3; i < card.size(); i += 4) alpha += card[i];
        // The paths may differ by float rounding, but by no more than 1e-5 in any channel.
        EXPECT_LE(most, 1e-5f) << frame;
        // Two blank files would agree as well, so something must have been drawn.
        EXPECT_GT(alpha, 1.0f) << frame;
    }
}

TEST(RenderCommand, BadOptionsAreReportedBeforeAnythingIsWritten)
{
    struct Case {
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*set)(RenderCommandOptions&);
        const char* expected;
    };
    // The expected texts rest on the fixture: three frames numbered 0 to 2, and 64 x 48 pixels. A
    // downsample of 5 turns these into 12.8 x 9.6, rounded up to 13 x 10, whose odd width is what
    // H.264 refuses.
    const Case cases[] = {
        {[](RenderCommandOptions& o) { o.output = "one.png"; }, "names one file, but 3 frames"},
        {[](RenderCommandOptions& o) { o.output = "f_####.png", o.depth = 32; }, "PNG cannot hold 32-bit"},
        {[](RenderCommandOptions& o) { o.output = "f_####.exr"; }, "EXR cannot hold 8-bit"},
        {[](RenderCommandOptions& o) { o.output = "f_%q.png"; }, "only %d, %Nd and %0Nd"},
        {[](RenderCommandOptions& o) { o.frame = 3; }, "frame 3 is outside the composition's frames 0-2"},
        {[](RenderCommandOptions& o) { o.frames = "2-1"; }, "the last frame comes before the first"},
        {[](RenderCommandOptions& o) { o.frames = "0,5x2"; }, "expected frames N, ranges A-B or A-BxS"},
        {[](RenderCommandOptions& o) { o.output = "m.mp4", o.downsample = "5"; }, "H.264 needs an even width and height, and the frames are 13x10"},
        {[](RenderCommandOptions& o) { o.output = "m.gif", o.crf = 10; }, "GIF takes no --crf"},
        {[](RenderCommandOptions& o) { o.output = "m.webm", o.crf = 64; }, "VP9 takes --crf from 0 to 63, not 64"},
        {[](RenderCommandOptions& o) { o.output = "f_####.png", o.crf = 20; }, "--crf is for movies"},
        {[](RenderCommandOptions& o) { o.output = "m_####.mov"; }, "leave out the frame number"},
        {[](RenderCommandOptions& o) { o.background = "1,1"; }, "bad --background '1,1': expected R,G,B"},
        {[](RenderCommandOptions& o) { o.motionBlur = 0; }, "bad --motion-blur 0: expected 1 to 256"},
        {[](RenderCommandOptions& o) { o.shutterAngle = 721; }, "bad --shutter-angle 721: expected 0 to 720"},
        {[](RenderCommandOptions& o) { o.shutterPhase = -361; }, "bad --shutter-phase -361"},
        {[](RenderCommandOptions& o) { o.contactSheet = "s.jpg"; }, "expected a .png file"},
        {[](RenderCommandOptions& o) { o.sets = {"Transfrom=50"}; }, "Transform"},
        {[](RenderCommandOptions& o) { o.downsample = "0"; }, "--downsample"},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps one case's files out of the next one's count.
        ProjectFolder folder;
        RenderCommandOptions options;
        options.project = folder.Write("p.json", FixtureProject());
        options.pluginPath = MORVIX_TEST_PLUGIN;
        c.set(options);
        // Moves the bare name into the folder, where a file written by mistake is counted below;
        // an empty output keeps its default meaning.
        if (!options.output.empty()) options.output = (folder.dir / options.output).string();
        std::ostringstream out, err;
        EXPECT_EQ(RunRender(options, out, err), 1) << c.expected;
        EXPECT_NE(err.str().find(c.expected), std::string::npos) << err.str();
        // The default-constructed iterator marks the end, so the distance is the number of entries
        // in the folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.dir), {}), 1) << "only p.json remains";
    }
}

TEST(RenderCommand, ProgressLineShowsCountBarAndTimes)
{
    // With no frame finished there is no rate yet, so the times are left out.
    EXPECT_EQ(FormatProgress(0, 90, 0.0, 10), "frame 0/90 [..........]");
    // 22.5 s for 45 frames is 0.50 s each, and the 45 left need 22.5 s, shown as 23.
    EXPECT_EQ(FormatProgress(45, 90, 22.5, 10), "frame 45/90 [#####.....]  0.50 s/frame  23 s left");
    // The bar rounds down: 89 of 90 would fill 9.9 of 10 places and shows 9, so it is full only at
    // the end.
    EXPECT_EQ(FormatProgress(89, 90, 89.0, 10), "frame 89/90 [#########.]  1.00 s/frame  1.0 s left");
    // 190 frames at 10 s are 1900 s, or 31 min 40 s; the bar's 0.2 of a place shows as none.
    EXPECT_EQ(FormatProgress(10, 200, 100.0, 4), "frame 10/200 [....]  10.00 s/frame  31 min 40 s left");
}

TEST(MotionBlur, SubframesSitAtTheMiddlesOfTheShuttersSlices)
{
    const struct {
        TimeBase time;
        Shutter shutter;
        // The factor by which the time units are divided so that all sample times become whole
        // numbers.
        A_u_long fineness;
        // Counted in the finer units, so frame 2 itself lies at 2 x timeStep x fineness.
        std::vector<A_long> times;  // of frame 2
    } cases[] = {
        {{30, 1}, {1, 180, -90}, 1, {2}},
        {{30, 1}, {8, 180, -90}, 32, {57, 59, 61, 63, 65, 67, 69, 71}},
        {{30, 1}, {4, 360, 0}, 8, {17, 19, 21, 23}},
        {{30, 1}, {2, 720, -180}, 1, {2, 3}},
        {{30, 1}, {3, 0, 90}, 4, {9, 9, 9}},
        {{30000, 1001}, {3, 180, -90}, 6, {11011, 12012, 13013}},
    };
    for (const auto& c : cases) {
        const SubframeTimes subframes = SubframeTimesOf(c.time, 300 * c.time.timeStep, 2, c.shutter);
        EXPECT_EQ(subframes.fineness, c.fineness) << c.shutter.samples << " " << c.shutter.angle;
        EXPECT_EQ(subframes.times, c.times) << c.shutter.samples << " " << c.shutter.angle;
    }
    // 256 samples of a 1-degree shutter at 29.97 fps would need times beyond 32 bits.
    EXPECT_THROW(SubframeTimesOf({30000, 1001}, 300300, 2, {256, 1, 1}), std::invalid_argument);
}

TEST(MotionBlur, OneSampleIsThePlainFrameAndMoreAreTheAverageOfTheirRenders)
{
    ProjectFolder folder;
    // The keys move Transform from 10 to 90 within the three frames, so neighbouring frames differ
    // and the blur has something to mix.
    RenderRun run(folder.Write("p.json", FixtureProject("", R"(, "Transform": {"keys": [[0, 10], [0.1, 90]]})")));
    for (int depth : {8, 16, 32}) {
        const RenderOptions options{PixelFormatForDepth(depth), {1, 1}};
        const OutputWorld plain = run.Frame(1, depth);
        const OutputWorld one = RenderThroughShutter(*run.session, 1, options, Shutter{}, nullptr);
        // The stored bytes are compared, so a default shutter must not send the frame through the
        // averaging, where integer depths could change by rounding.
        EXPECT_EQ(one.storage, plain.storage) << depth;

        // A 720-degree shutter opening half a turn early samples frames 1 and 2 themselves.
        const OutputWorld blurred = RenderThroughShutter(*run.session, 1, options, Shutter{2, 720, -180}, nullptr);
        PremultipliedFrame sum;
        for (int frame : {1, 2}) {
            const OutputWorld sample = run.Frame(frame, depth);
            // Colours are summed multiplied by their alpha, so that a transparent pixel's colour
            // adds nothing to the average.
            AddPremultiplied(sum, sample.world, sample.format);
        }
        // One over the number of samples.
        ScaleFrame(sum, 0.5f);
        OutputWorld expected = MakeOutputWorld(sum.width, sum.height, options.format);
        // The sum is kept at its own precision and converted to the target depth only once, here;
        // rounding each sample would change the bytes.
        WriteStraight(sum, expected.world, expected.format);
        EXPECT_EQ(blurred.storage, expected.storage) << depth;
        // Shows that the second sample really entered the picture.
        EXPECT_NE(blurred.storage, plain.storage) << depth;
    }
}

namespace {

// Twelve frames from a moving sequence onto a solid, with an expression and a keyed gradient,
// so that frames rendered at once share the sequence's frames, the expression engine and the
// records the effect interpolates (twice a frame, through the shutter). Frame 7 of the sequence can be spoiled.
std::string WriteJobsProject(const ProjectFolder& folder, bool spoilFrameSeven)
{
    for (int k = 0; k < 12; ++k) {
        std::vector<float> pixels(20 * 14 * 4, 0.0f);
        // Draws diagonal stripes two pixels wide that repeat every five and move one pixel left
        // with each frame: at k = 0 columns 0 and 1 of the top row are lit, at k = 1 columns 0 and
        // 4. Lit pixels are opaque red, the rest fully transparent.
        for (int i = 0; i < 20 * 14; ++i)
            if ((i % 20 + i / 20 + k) % 5 < 2) pixels[(size_t)i * 4 + 0] = pixels[(size_t)i * 4 + 3] = 1.0f;
        char name[32];
        std::snprintf(name, sizeof name, "s_%04d.png", k);
        if (spoilFrameSeven && k == 7)
            folder.Write(name, "not an image");
        else
            folder.WriteImage(name, 20, 14, 4, OIIO::TypeDesc::FLOAT, pixels);
    }
    // 0.4 s at 30 frames a second make 12 frames, one for each image. The %04d in the source name
    // is left for the project to resolve, since this text does not pass through snprintf.
    return folder.Write("p.json", R"json({"composition": {"width": 64, "height": 48, "frameRate": 30, "duration": 0.4},
  "layers": [{"name": "S", "source": "s_%04d.png"}, {"name": "B", "solid": [0.2, 0.6, 1, 1], "width": 40, "height": 30}],
  "effect": {"params": {"Source Layer (A)": "S", "Target Layer (B)": "B",
    "Transform": {"keys": [[0, 0], [0.4, 100]]}, "Swirl Angle": {"expression": "time * 300"},
    "Color Gradient": {"keys": [[0, {"stops": [[0, 1, 0, 0], [1, 0, 1, 0]]}], [0.4, {"stops": [[0, 0, 0, 1], [1, 1, 1, 1]]}]]},
    "Density": 300, "Size": 2.5}}})json");
}

std::string FileBytes(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as they are. A missing file reads as an empty string, which
    // callers must check for.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(RenderCommand, FramesRenderedAtOnceWriteTheSameFilesInOrder)
{
    ProjectFolder folder;
    const std::string project = WriteJobsProject(folder, false);
    std::map<int, std::vector<std::string>> files;
    // One job is the reference that the others are compared with; 12 puts every frame of the
    // project in flight together.
    for (int jobs : {1, 4, 12}) {
        RenderCommandOptions options;
        options.project = project;
        options.pluginPath = MORVIX_TEST_PLUGIN;
        options.output = (folder.dir / ("j" + std::to_string(jobs) + "_####.png")).string();
        options.jobs = jobs;
        options.threads = 8;
        // Two samples a frame make each job render at several times, which puts more load on
        // whatever the jobs share.
        options.motionBlur = 2;
        std::ostringstream out, err;
        ASSERT_EQ(RunRender(options, out, err), 0) << err.str();
        for (int frame = 0; frame < 12; ++frame) {
            char name[32];
            std::snprintf(name, sizeof name, "j%d_%04d.png", jobs, frame);
            // Stored in frame order, so a picture written under another frame's number breaks the
            // comparison.
            files[jobs].push_back(FileBytes(folder.dir / name));
            ASSERT_FALSE(files[jobs].back().empty()) << name;
        }
    }
    // If all frames looked alike, swapped ones would go unnoticed.
    EXPECT_NE(files[1][0], files[1][11]) << "the frames differ";
    EXPECT_TRUE(files[4] == files[1]);
    EXPECT_TRUE(files[12] == files[1]);
}

TEST(RenderCommand, FramesRenderedAtOnceStopAtTheFirstFailedFrame)
{
    ProjectFolder folder;
    RenderCommandOptions options;
    options.project = WriteJobsProject(folder, true);
    options.pluginPath = MORVIX_TEST_PLUGIN;
    options.output = (folder.dir / "f_####.png").string();
    options.jobs = 4;
    options.threads = 4;
    std::ostringstream out, err;
    EXPECT_EQ(RunRender(options, out, err), 1);
    // The message must name the image that failed, even though other frames were in progress at
    // the same time.
    EXPECT_NE(err.str().find("s_0007.png"), std::string::npos) << err.str();
    for (int frame = 0; frame < 12; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "f_%04d.png", frame);
        // With four jobs, frames after 7 may already be rendered when it fails. Files must still
        // appear strictly in order, so 0 to 6 exist and nothing from 7 on does.
        EXPECT_EQ(std::filesystem::exists(folder.dir / name), frame < 7) << name;
    }
    // Frames waiting for their turn must not leave their staged files behind after the failure.
    for (const auto& entry : std::filesystem::directory_iterator(folder.dir))
        EXPECT_EQ(entry.path().filename().string().find(".staged"), std::string::npos) << entry.path();
}
