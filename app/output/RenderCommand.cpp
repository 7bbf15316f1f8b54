// The `morvix render` subcommand: a project's frames to image files.
#include "app/output/RenderCommand.h"
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <omp.h>
#include "app/AtomicFile.h"
#include "app/CommandOptions.h"
#include "app/CommandStatus.h"
#include "app/MemoryCheck.h"
#include "app/Warnings.h"
#include "app/WorkerThreads.h"
#include "app/customlayer/CustomLayerSuites.h"
#include "app/expressions/ProjectExpressions.h"
#include "app/hosting/HostError.h"
#include "app/movie/MovieLayer.h"
#include "app/output/CameraLayer.h"
#include "app/output/ContactSheet.h"
#include "app/output/FrameJobs.h"
#include "app/output/FrameList.h"
#include "app/output/FramePattern.h"
#include "app/output/MotionBlur.h"
#include "app/output/MovieFile.h"
#include "app/output/OutputFile.h"
#include "app/output/OutputPlaces.h"
#include "app/output/PremultipliedFrame.h"
#include "app/output/Progress.h"
#include "app/output/RenderHost.h"
#include "app/output/RenderSuites.h"
#include "app/output/StagedFiles.h"
#include "app/project/LayerBuffer.h"
#include "params/ParamIndex.h"
#include "raster/PixelTraits.h"

namespace hostapp {

namespace {

// The frames to render: --frame, --frames, or the whole composition; each within it.
std::vector<int> ChooseFrames(const RenderCommandOptions& options, const ProjectSession& session)
{
    // Frames count from 0, so a composition of 100 frames gives "0-99". The text serves both as
    // the default list and as the range named in the error.
    const std::string all = "0-" + std::to_string(session.frameCount - 1);
    // Only --frame is range-checked here, so that the message can name the option. The numbers in
    // --frames are left to ParseFrameList, which is handed the frame count for that.
    if (options.frame && (*options.frame < 0 || *options.frame >= session.frameCount))
        throw UsageError("--frame " + std::to_string(*options.frame) + ": expected a frame of the composition, " + all);
    // The later assignment wins: the whole composition, then --frame, then --frames. The command
    // line refuses the two options together, so this order matters only to a caller that fills in
    // the options itself.
    std::string list = all;
    if (options.frame) list = std::to_string(*options.frame);
    if (!options.frames.empty()) list = options.frames;
    return ParseFrameList(list, session.frameCount);
}

// Where the frames go: numbered image files, or one movie.
struct Output {
    // For a movie this is the file's own path; for images FramePath turns it into one path per
    // frame.
    std::string pattern;
    // Null means image files. The format is pointed at, not copied, so it must outlive this
    // struct.
    const MovieFormat* movie = nullptr;
    // When false, ChooseBackground supplies a colour even if none was asked for.
    bool alpha = true;  // the files keep the frames' alpha
};

// The size of every frame the effect renders.
std::pair<int, int> FrameSize(const ProjectSession& session, const Downsample& downsample)
{
    // The frames take the effect layer's size, not the composition's. effectLayer is used as an
    // index unchecked, so the project must already have a valid one.
    const ProjectLayer& layer = session.project.layers[(size_t)session.project.effectLayer];
    return {DownsampledSize(layer.width, downsample.x), DownsampledSize(layer.height, downsample.y)};
}

// The movie half of CheckOutput. It runs before any frame is rendered, so an unusable name, size
// or encoder setting ends the command early.
Output CheckMovieOutput(const RenderCommandOptions& options, const ProjectSession& session, const MovieFormat& movie,
                        const Downsample& downsample)
{
    // ParseOutputPattern gives an empty optional for a name without a frame number. A value, as
    // for "clip_####.mp4", is therefore the error here.
    if (ParseOutputPattern(options.output))
        throw std::invalid_argument("output '" + options.output + "' is a movie, one file for every frame; "
                                    "leave out the frame number");
    const auto [width, height] = FrameSize(session, downsample);
    // The size passed is the one after downsampling, because that is what the encoder will be
    // opened with.
    CheckMovie(options.output, movie, MovieSettings{options.encoder, options.crf}, width, height);
    return Output{options.output, &movie, movie.alpha};
}

// The output, checked before anything is rendered: a known format that holds the depth, and
// a frame number wherever more than one frame is written.
Output CheckOutput(const RenderCommandOptions& options, const ProjectSession& session, const std::vector<int>& frames,
                   const Downsample& downsample)
{
    // Comes first because the movie branch below returns early and would otherwise skip it.
    if (!options.contactSheet.empty()) CheckContactSheetPath(options.contactSheet);
    if (const MovieFormat* movie = MovieFormatOf(options.output))
        return CheckMovieOutput(options, session, *movie, downsample);
    // The unset value is -1, so 0 counts as given: --crf 0 with an image sequence is refused too.
    if (options.crf >= 0) throw std::invalid_argument("--crf is for movies (.mp4, .webm)");
    // The default pattern carries a frame number, so it passes the test for several frames below.
    std::string pattern = options.output.empty() ? DefaultOutputPattern(options.project) : options.output;
    std::optional<SequencePattern> numbered;
    // The error is thrown again with the pattern in front, since the pattern may be the default
    // one, which the user never typed.
    try {
        numbered = ParseOutputPattern(pattern);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument("bad output pattern '" + pattern + "': " + e.what());
    }
    // A plain name is fine for a single frame: "still.png" works with --frame 5. With two frames
    // both would go to the same path, so it is refused.
    if (!numbered && frames.size() > 1)
        throw std::invalid_argument("output '" + pattern + "' names one file, but " + std::to_string(frames.size()) +
                                    " frames are rendered; put #### or %04d where the frame number goes");
    // The first frame's path stands for them all, as the paths differ only in the number. The
    // error changes type to UsageError, the one used for a bad --frame.
    try {
        CheckOutputDepth(FramePath(pattern, frames.front()), options.depth);
    } catch (const std::runtime_error& e) {
        throw UsageError(e.what());
    }
    return Output{pattern, nullptr, OutputFormatOf(pattern).alpha};
}

// Every file the render will write can be written, and none is a file the project reads.
void CheckOutputPlaces(const RenderCommandOptions& options, const Output& output, const std::vector<int>& frames,
                       const Project& project)
{
    // Collected once, then compared with each path to be written.
    const std::vector<std::string> inputs = ProjectInputFiles(project);
    // Images are checked path by path because a clash may concern one number only: if the project
    // reads "shot_0007.png", the pattern "shot_####.png" collides at frame 7 and nowhere else.
    if (output.movie)
        CheckOutputPlace(output.pattern, inputs);
    else
        for (int frame : frames) CheckOutputPlace(FramePath(output.pattern, frame), inputs);
    // The sheet is written after the last frame, so a bad place found here saves a whole render.
    if (!options.contactSheet.empty()) CheckOutputPlace(options.contactSheet, inputs);
}

// What a render holds at once: one decoded frame of each image layer in the render's depth,
// shared by every frame; and for each frame being rendered, its output world, its copy for the
// file and the file's bytes, and the effect's sample list and weights (28 bytes a pixel) and a
// layer buffer for each of its two emitter layers, at the largest layer's size.
struct RenderMemory {
    // Bytes needed once, however many frames are rendered at the same time.
    uint64_t shared = 0;
    // Bytes needed again for each further frame in progress.
    uint64_t perFrame = 0;
};

// An estimate in bytes for ChooseJobs, made from sizes alone; nothing is decoded or allocated. The
// output counts at its downsampled size, the layers at their full size.
RenderMemory EstimateRenderMemory(const ProjectSession& session, const RenderCommandOptions& options,
                                  const Downsample& downsample)
{
    const auto [width, height] = FrameSize(session, downsample);
    const uint64_t pixelBytes = (uint64_t)BytesPerPixel(PixelFormatForDepth(options.depth));
    RenderMemory memory;
    uint64_t largestLayer = 0;
    for (const ProjectLayer& layer : session.project.layers) {
        // Both factors are widened before multiplying, so the product is formed in 64 bits.
        const uint64_t pixels = (uint64_t)layer.width * (uint64_t)layer.height;
        largestLayer = std::max(largestLayer, pixels);
        // Only a layer with a frame source adds a decoded image to the shared part, but every
        // layer competes for the largest size.
        if (layer.frames) memory.shared += pixels * pixelBytes;
    }
    const uint64_t frame = (uint64_t)width * (uint64_t)height * pixelBytes;
    constexpr uint64_t SAMPLE_BYTES = 28;
    // For a 1920 x 1080 output and largest layer at 8 bits, a pixel takes 4 bytes and a frame
    // 8,294,400. Three frames make 24,883,200 and the two emitter layers 2 x 2,073,600 x 32 =
    // 132,710,400, together 157,593,600 bytes. Motion blur counts five frames instead of three,
    // which gives 174,182,400.
    memory.perFrame = (options.motionBlur > 1 ? 5 : 3) * frame + 2 * largestLayer * (SAMPLE_BYTES + pixelBytes);
    return memory;
}

// Whether any pixel of the layer at the call's time is not fully transparent.
bool ShowsAnything(const ProjectLayer& layer, const FrameCall& call)
{
    // A solid has one colour, so its alpha settles the question without reading pixels. Alpha is
    // the last component here, but the first channel in the image rows below.
    if (layer.solid) return (*layer.solid)[3] > 0.0f;
    // A layer that is neither a solid nor has a frame source gives a null image, which counts as
    // showing nothing.
    const std::shared_ptr<const SourceImage> image =
        layer.frames ? layer.frames(call.inData.current_time, call.inData.time_scale, call.options.format) : nullptr;
    if (!image) return false;
    const PF_LayerDef& world = image->pixels.world;
    bool visible = false;
    // The dispatch picks the channel type that matches the image's format, so one loop serves all
    // the depths. PixelAddress finds the start of each row, so the loop assumes nothing about how
    // far apart the rows lie.
    DispatchPixelFormat(image->format, [&](auto traits) {
        // Both loops test the flag, so the search ends at the first visible pixel; only an empty
        // image is read to the end.
        for (int y = 0; y < world.height && !visible; ++y) {
            const auto* row = PixelAddress<decltype(traits)>(world, 0, y);
            // A pixel is four channels with alpha first, so x * 4 reads nothing but alpha.
            for (int x = 0; x < world.width && !visible; ++x) visible = row[x * 4] > 0;
        }
    });
    return visible;
}

// The likeliest reason that no frame shows anything, judged at the first frame rendered.
std::string NothingDrawnCause(ProjectSession& session, int frame, const RenderOptions& render)
{
    // The causes are tried from the most basic to the most specific, and each test relies on the
    // ones before it. The last message is what remains when none of them applies.
    if (!session.project.document.contains("effect"))
        return "the project has no \"effect\", so the effect keeps its defaults and has no emitter layer";
    // A fresh call is built for this one frame, to read the parameter and the layer at the moment
    // the effect saw them. Ticks divided by the scale give seconds: 45 at a scale of 30 is 1.5.
    FrameCall call(session, FrameTime(session, frame), render);
    const int source =
        LayerParamAt(session, PARAM_SOURCE_LAYER, (double)call.inData.current_time / call.inData.time_scale);
    // Must come before the lookup below, where the value is used as an index into the layers.
    if (source == LAYER_NONE) return "\"Source Layer (A)\" names no layer, so nothing emits particles";
    const ProjectLayer& layer = session.project.layers[(size_t)source];
    if (!ShowsAnything(layer, call)) return "the emitter layer \"" + layer.name + "\" has no visible pixels";
    return "the particles are transparent or outside the frame (see \"Opacity\", \"Size\" and the camera)";
}

// The colour frames are laid over: --background, or black for a format without alpha (said once).
std::optional<Background> ChooseBackground(const RenderCommandOptions& options, const Output& output, std::ostream& err)
{
    // A colour that was asked for applies to formats with alpha as well.
    if (!options.background.empty()) return ParseBackground(options.background);
    if (output.alpha) return std::nullopt;
    const std::string format = output.movie ? output.movie->name : OutputFormatOf(output.pattern).name;
    // --quiet drops only the message; black is still returned.
    if (!options.quiet)
        err << MESSAGE_PREFIX << format << " holds no alpha, so the frames are laid over black "
            << "(--background R,G,B chooses the colour)\n";
    return Background{0.0f, 0.0f, 0.0f};
}

// Keeps the order of the --set options, one override for each. RunRender calls it before the
// plug-in starts, so an error in one costs no start-up.
std::vector<ParamOverride> ParseOverrides(const std::vector<std::string>& sets)
{
    std::vector<ParamOverride> overrides;
    for (const std::string& set : sets) overrides.push_back(ParseOverride(set));
    return overrides;
}

// The machine the plug-in sees: whether the platform layer offers the graphics card, and
// whether its debug channel is on (as a debugger attaching turns it on).
void SetUpPlatform(const RenderCommandOptions& options)
{
    // Auto removes the variable instead of giving it a value, so a setting inherited from the
    // shell does not count either.
    if (options.gpu == "auto")
        unsetenv("MORVIX_PLATFORM_GPU");
    else
        setenv("MORVIX_PLATFORM_GPU", options.gpu == "on" ? "any" : "off", 1);
    if (options.debugOutput) setenv("MORVIX_PLATFORM_DEBUG_OUTPUT", "1", 1);
}

// Frames at once and threads for each: as asked, or chosen from the frame's size, and no more
// than fit in memory at once (fewer than asked with a warning). The debug output tells each
// frame's messages after its number, so it renders one frame at a time.
FrameJobs ChooseJobs(const RenderCommandOptions& options, const ProjectSession& session, const std::vector<int>& frames)
{
    const Downsample downsample = ParseDownsample(options.downsample);
    const auto [width, height] = FrameSize(session, downsample);
    // The total for all the frames at once, not for each; ChooseFrameJobs divides it.
    const int threads = options.threads > 0 ? options.threads : omp_get_max_threads();
    // Debug output overrides --jobs. A 0 passes on unchanged and leaves the number to
    // ChooseFrameJobs.
    const int asked = options.debugOutput ? 1 : options.jobs;
    const FrameJobs jobs = ChooseFrameJobs(width * height, (int)frames.size(), threads, asked);
    const RenderMemory memory = EstimateRenderMemory(session, options, downsample);
    // What is tested is the number of jobs chosen, which need not be the number asked for.
    const int fit = JobsThatFit("rendering " + std::to_string(width) + " x " + std::to_string(height) + " frames",
                                memory.shared, memory.perFrame, jobs.jobs);
    if (fit == jobs.jobs) return jobs;
    // Only an explicit request earns the warning; a number chosen automatically is lowered without
    // a word.
    if (asked > 0)
        Warn("not enough memory for " + std::to_string(jobs.jobs) + " frames at once (--jobs " + std::to_string(asked) +
             "); rendering " + std::to_string(fit) + " at once");
    // Chosen again rather than just lowered, so that the threads for each frame are worked out for
    // the smaller number of frames.
    return ChooseFrameJobs(width * height, (int)frames.size(), threads, fit);
}

// The project is bound to the custom layer suites once for all the frames rendered at once.
struct ProjectBinding {
    // Kept for the destructor, so the binding must not outlive the host.
    Host& host;
    // Hands the host the session's address. The destructor takes it back even when a frame throws,
    // so the binding never lasts beyond the render.
    explicit ProjectBinding(ProjectSession& session) : host(session.host) { BindCustomLayerProject(host, &session); }
    ~ProjectBinding() { BindCustomLayerProject(host, nullptr); }
};

// What becomes of each rendered frame: prepare runs on the render thread as the frame is done,
// deliver on the calling thread in frame order.
struct FrameSink {
    // May be empty, as it is for movies. Several threads can be in it at once, so what it touches
    // must bear that.
    std::function<void(int, const OutputWorld&)> prepare;
    // Called without a test, so each sink must set it. It needs no locking of its own, as only the
    // calling thread runs it.
    std::function<void(int, const OutputWorld&)> deliver;
};

// Renders every frame through the shutter, several at once, lays it over the background and
// hands it to the sink, with progress and the contact sheet; returns the sheet, if one was
// asked for.
std::optional<ContactSheet> RenderEach(ProjectSession& session, const RenderCommandOptions& options,
                                       const std::vector<int>& frames, const FrameJobs& jobs,
                                       const std::optional<Background>& background, std::ostream& err,
                                       const FrameSink& sink)
{
    const RenderOptions renderOptions{PixelFormatForDepth(options.depth), ParseDownsample(options.downsample)};
    const Shutter shutter{options.motionBlur, options.shutterAngle, options.shutterPhase};
    // Declared before the rendering starts and alive until the function returns, so the diagnosis
    // after the last frame is covered too.
    ProjectBinding binding(session);
    // Stays empty until the first frame is delivered, because its cells are laid out from a
    // frame's real size.
    std::optional<ContactSheet> sheet;
    Progress progress = StartProgress((int)frames.size(), options.quiet);
    ReportProgress(progress, 0);
    // Runs on the render threads, so it only reads the shared options and writes nothing outside
    // its own output. The finished world is returned and reaches take on the calling thread.
    auto render = [&](int frame) {
        OutputWorld output =
            RenderThroughShutter(session, frame, renderOptions, shutter, background ? &*background : nullptr);
        if (sink.prepare) sink.prepare(frame, output);
        return output;
    };
    // Runs on the calling thread in frame order, which is why it may change the sheet and write to
    // err without a lock.
    auto take = [&](size_t i, const OutputWorld& output) {
        const int frame = frames[i];
        sink.deliver(frame, output);
        if (!options.contactSheet.empty()) {
            if (!sheet) sheet = StartContactSheet(frames, output.world.width, output.world.height);
            if (ContactSheetWants(*sheet, frame)) AddToContactSheet(*sheet, frame, output.world, output.format);
        }
        // The next number is printed once this frame is delivered, before its messages can begin.
        // For frames 3, 4 and 5, the 3 is printed before rendering starts, 4 after frame 3 and 5
        // after frame 4; nothing follows the last. This relies on ChooseJobs allowing one frame at
        // a time here.
        if (options.debugOutput && i + 1 < frames.size())
            err << "[morvix] frame " << frames[i + 1] << "\n" << std::flush;
    };
    // The progress display is ended on failure too, before the error travels on to be reported.
    try {
        if (options.debugOutput) err << "[morvix] frame " << frames.front() << "\n" << std::flush;
        RenderInOrder(frames, jobs, render, take, [&](int finished) { ReportProgress(progress, finished); });
    } catch (...) {
        FinishProgress(progress);
        throw;
    }
    FinishProgress(progress);
    // Asked once after all the frames, since one that shows something is enough. It is a warning
    // and not an error: the frames have already been delivered and are kept.
    if (!RenderState(session.host).drewSomething)
        Warn("no frame shows anything: " + NothingDrawnCause(session, frames.front(), renderOptions));
    return sheet;
}

// The composition's frame rate as the encoder takes it: "30/1", "30000/1001".
std::string FrameRate(const ProjectSession& session)
{
    // Ticks per second over ticks per frame. Kept as a fraction because a rate such as 30000/1001
    // has no exact decimal form.
    return std::to_string(session.time.timeScale) + "/" + std::to_string(session.time.timeStep);
}

// The checks come first, so a bad option, path or expression ends the command before a frame is
// rendered or an output file is begun. The output then takes one of two routes through RenderEach,
// and the contact sheet and the closing message follow for both.
void RenderFrames(ProjectSession& session, const RenderCommandOptions& options, std::ostream& out, std::ostream& err)
{
    const std::vector<int> frames = ChooseFrames(options, session);
    const Downsample downsample = ParseDownsample(options.downsample);
    CheckShutter(Shutter{options.motionBlur, options.shutterAngle, options.shutterPhase});
    const Output output = CheckOutput(options, session, frames, downsample);
    CheckOutputPlaces(options, output, frames, session.project);
    const FrameJobs jobs = ChooseJobs(options, session, frames);
    const std::optional<Background> background = ChooseBackground(options, output, err);
    // Each frame is checked as a range of its own because the list may have gaps: "0-99x10" checks
    // 0, 10, 20 and so on, not the frames between.
    for (int frame : frames) CheckExpressions(session, frame, frame);
    // Has to come before RenderEach, whose renders rely on the suites and the camera it sets up.
    PrepareRenderHost(session);

    std::optional<ContactSheet> sheet;
    if (output.movie) {
        WriteFileAtomically(output.pattern, [&](TemporaryFile& file) {
            const auto [width, height] = FrameSize(session, downsample);
            MovieEncoder encoder;
            // The encoder writes to the temporary file's name and gets the real output path beside
            // it. It is opened before any frame exists, so FrameSize must agree with the worlds
            // that arrive later.
            StartMovie(encoder, file.Name(), output.pattern, *output.movie, MovieSettings{options.encoder, options.crf},
                       width, height, FrameRate(session), options.depth);
            // There is no prepare step: a movie takes its frames strictly in order, so adding them
            // belongs in deliver.
            const FrameSink sink{nullptr, [&](int, const OutputWorld& world) {
                                     AddMovieFrame(encoder, world.world, options.depth);
                                 }};
            sheet = RenderEach(session, options, frames, jobs, background, err, sink);
            // Must happen inside this function, because the temporary file has to be complete by
            // the time WriteFileAtomically gets control back.
            FinishMovie(encoder);
        });
    } else {
        // Each file is encoded on its render thread and put in place in frame order.
        StagedFiles staged;
        // Both steps build the path from the same frame number, since the path is what ties a
        // Commit to its Stage. Encoding, the slow part, is thereby shared among the render
        // threads.
        const FrameSink sink{[&](int frame, const OutputWorld& world) {
                                 const std::string path = FramePath(output.pattern, frame);
                                 staged.Stage(path, EncodeOutputFile(path, world.world, options.depth));
                             },
                             [&](int frame, const OutputWorld&) { staged.Commit(FramePath(output.pattern, frame)); }};
        sheet = RenderEach(session, options, frames, jobs, background, err, sink);
    }
    // Written last, so if this fails the frames or the movie are already in place.
    if (sheet) WriteContactSheet(*sheet, options.contactSheet);
    if (!options.quiet) {
        const size_t count = frames.size();
        // A single image is named by its real path, such as "shot_0005.png"; several are named by
        // their pattern.
        out << "wrote " << count
            << (count == 1 && !output.movie ? " frame to " + FramePath(output.pattern, frames.front())
                                            : " frames to " + output.pattern);
        if (output.movie) out << " (" << output.movie->name << ")";
        if (sheet) out << " and the contact sheet " << options.contactSheet;
        out << "\n";
    }
}

}  // namespace

// Drops the last extension and keeps the folder: "shots/intro.json" gives "shots/intro_####.png",
// and a bare "intro.json" gives "intro_####.png" in the current folder.
std::string DefaultOutputPattern(const std::string& projectPath)
{
    std::filesystem::path path(projectPath);
    return (path.parent_path() / (path.stem().string() + "_####.png")).string();
}

// Works in two reported steps, the render and the plug-in's shutdown. The host is declared outside
// both, so it is still there for the second when the first fails.
int RunRender(const RenderCommandOptions& options, std::ostream& out, std::ostream& err)
{
    WarningStream warnings(err);
    Host host;
    // Set before the plug-in starts, so it meets the same kind of host from its first command on.
    if (options.app == "premiere") BehaveAsPremiere(host);
    const int status = RunReported(err, [&]() {
        UseWorkerThreads(options.threads);
        // The layer kinds are registered before the project is loaded, so that camera and movie
        // layers are known when it is read.
        RegisterCameraLayerKind();
        RegisterMovieLayerKind();
        Project project = LoadProject(options.project);
        std::vector<ParamOverride> overrides = ParseOverrides(options.sets);
        // The environment has to be set before the plug-in starts, so that it finds these values
        // from the beginning.
        SetUpPlatform(options);
        StartPlugin(host, options.pluginPath);
        // Takes over the project, and is destroyed when this step ends, so it is gone before the
        // plug-in is shut down.
        ProjectSession session(host, std::move(project), overrides);
        RenderFrames(session, options, out, err);
    });
    // Runs whether or not the render succeeded, including when it failed before the plug-in was
    // started.
    const int shutDown = RunReported(err, [&]() { ShutDownPlugin(host); });
    // The render's failure takes precedence; a failed shutdown shows in the status only after a
    // good render.
    return status != EXIT_STATUS_SUCCESS ? status : shutDown;
}

// Ties each option to a field of one options object, which the parser fills in before the callback
// runs. The defaults shown in the help are read from the struct, so changing one there changes
// both.
void AddRenderCommand(CLI::App& app)
{
    // Shared because the parser writes to these fields after this function has returned. The
    // callback's copy of the pointer keeps the object alive until then.
    auto options = std::make_shared<RenderCommandOptions>();
    CLI::App* render = AddCommand(app,
        "render", "Render a project's frames to image files (PNG 8/16-bit, TIFF 8/16/32-bit, EXR float, JPEG) or to a "
                  "movie (.mov ProRes 4444 with alpha, .mp4 H.264, .webm VP9 with alpha, .gif)");
    AddProjectArgument(*render, options->project);
    CLI::Option* frame = render->add_option("--frame", options->frame, "Render only frame N (from 0)");
    render->add_option("--frames", options->frames,
                       "Render these frames: N, A-B (both included), A-BxS (every S-th from A) or a comma-separated "
                       "list of these, in ascending order")
        ->excludes(frame);
    render->add_option("-o,--output", options->output,
                       "Output: a file pattern where #### or %04d is the frame number and the extension the format, "
                       "or one movie file (.mov, .mp4, .webm, .gif) (default: <project>_####.png beside the project)");
    render->add_option("--background", options->background,
                       "Lay every frame over this colour, R,G,B from 0 to 1 (without it, formats that hold no "
                       "alpha get black)");
    render->add_option("--motion-blur", options->motionBlur,
                       "Motion blur: render each frame at this many moments within the shutter and average them "
                       "(1 to 256; 1 is no blur)")
        ->capture_default_str();
    render->add_option("--shutter-angle", options->shutterAngle,
                       "Degrees of a frame the shutter stays open, 0 to 720")
        ->capture_default_str();
    render->add_option("--shutter-phase", options->shutterPhase,
                       "Degrees from the frame's time to the shutter's opening, -360 to 360")
        ->capture_default_str();
    // The default is -1, a mark for "not given", so the help text spells out the real defaults
    // instead of capturing it.
    render->add_option("--crf", options->crf,
                       "Movie quality, lower is better: 0 to 51 for .mp4 (default 18), 0 to 63 for .webm (default 30)");
    render->add_option("--encoder", options->encoder, "The ffmpeg program that writes movies")->capture_default_str();
    render->add_option("--depth", options->depth, "Bits per channel of the render and the files")
        ->check(CLI::IsMember({8, 16, 32}))
        ->capture_default_str();
    render->add_option("--downsample", options->downsample, "Render at 1/N of the size, or 1/X by 1/Y (N or X,Y)")
        ->capture_default_str();
    // --set may be repeated, and each value is kept.
    render->add_option("--set", options->sets, "Set a parameter, as the project would: --set Transform=50")
        ->take_all();
    render->add_option("--app", options->app, "Host to behave as; premiere has no project services and no camera")
        ->check(CLI::IsMember({"aftereffects", "premiere"}))
        ->capture_default_str();
    render->add_option("--gpu", options->gpu,
                       "Graphics card: auto lets the effect draw on the machine's graphics card when it has one; "
                       "on also offers a Vulkan device that runs on the processor (lavapipe), where the kernel is "
                       "much slower than the processor rasterizer; off hides every card, so the processor draws "
                       "every frame")
        ->check(CLI::IsMember({"auto", "on", "off"}))
        ->capture_default_str();
    render->add_flag("--debug-output", options->debugOutput,
                     "Show the debug output on stderr: the card's messages, the device chosen, each compile and "
                     "each dispatch, after the number of the frame they belong to");
    AddThreadsOption(*render, options->threads);
    // At least 1 is required, because 0 is the stored default that means "choose for me".
    render->add_option("--jobs", options->jobs,
                       "Frames rendered at once, sharing the worker threads (default: chosen from the frame "
                       "size and the processors; never more than fit in memory, with a warning when fewer than "
                       "asked; the output is the same for any number)")
        ->check(NotBelow(1));
    render->add_flag("--quiet", options->quiet, "Print errors only, no progress");
    render->add_option("--contact-sheet", options->contactSheet,
                       "Also write one PNG with a labelled grid of every k-th frame");
    AddPluginOption(*render, options->pluginPath);
    // Runs only when the render subcommand was given. Interruptions are watched from before the
    // render begins.
    render->callback([options]() {
        WatchInterruptions();
        EndCommand(RunRender(*options, std::cout, std::cerr));
    });
}

}  // namespace hostapp
