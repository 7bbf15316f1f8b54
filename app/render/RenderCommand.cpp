// The `morvix render` subcommand: a project's frames to image files.
#include "app/render/RenderCommand.h"
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include "app/CommandStatus.h"
#include "app/MemoryCheck.h"
#include "app/PluginPath.h"
#include "app/Warnings.h"
#include "app/WorkerThreads.h"
#include "app/expressions/ProjectExpressions.h"
#include "app/host/HostError.h"
#include "app/movie/MovieLayer.h"
#include "app/render/CameraLayer.h"
#include "app/render/ContactSheet.h"
#include "app/render/FramePattern.h"
#include "app/render/OutputFile.h"
#include "app/render/OutputPlaces.h"
#include "app/render/Progress.h"
#include "app/render/RenderArgs.h"
#include "app/project/LayerBuffer.h"
#include "app/render/RenderHost.h"
#include "params/ParamIndex.h"

namespace {

// The frames to render: --frame, --frames, or the whole composition; each within it.
FrameRange ChooseFrames(const RenderCommandOptions& options, const ProjectSession& session)
{
    // The valid range as error messages show it: 100 frames give "0-99".
    const std::string frames = "0-" + std::to_string(session.frameCount - 1);
    FrameRange range{0, session.frameCount - 1};
    if (options.frame) {
        if (*options.frame < 0 || *options.frame >= session.frameCount)
            throw UsageError("--frame " + std::to_string(*options.frame) + ": expected a frame of the composition, " + frames);
        range = FrameRange{*options.frame, *options.frame};
    }
    // A --frames value would replace the one from --frame, but the command line refuses the two
    // together.
    if (!options.frames.empty()) range = ParseFrameRange(options.frames);
    // Testing the last frame is enough, because ParseFrameRange returns first <= last and no
    // negative numbers.
    if (range.last >= session.frameCount)
        throw UsageError("frame " + std::to_string(range.last) + " is outside the composition's frames " + frames);
    return range;
}

// The pattern, checked before anything is rendered: a known format that holds the depth, and
// a frame number wherever more than one frame is written.
std::string CheckOutputPattern(const RenderCommandOptions& options, const FrameRange& range)
{
    std::string pattern = options.output.empty() ? DefaultOutputPattern(options.project) : options.output;
    std::optional<SequencePattern> numbered;
    try {
        // Parsed only to learn whether there is a placeholder; the text itself is returned, and
        // FramePath parses it again for each frame.
        numbered = ParseOutputPattern(pattern);
    } catch (const std::invalid_argument& e) {
        throw UsageError("bad output pattern '" + pattern + "': " + e.what());
    }
    // Without a placeholder FramePath returns the same name for every frame, so each one would
    // overwrite the last. A single frame may use a plain name.
    if (!numbered && range.last > range.first)
        throw UsageError("output '" + pattern + "' names one file, but frames " + std::to_string(range.first) + "-" +
                         std::to_string(range.last) + " are rendered; put #### or %04d where the frame number goes");
    try {
        // The first frame's name stands for the rest, as the names differ only in their number.
        CheckOutputDepth(FramePath(pattern, range.first), options.depth);
        if (!options.contactSheet.empty()) CheckContactSheetPath(options.contactSheet);
    } catch (const std::exception& e) {
        throw UsageError(e.what());
    }
    return pattern;
}

// Every file the render will write can be written, and none is a file the project reads.
void CheckOutputPlaces(const RenderCommandOptions& options, const std::string& pattern, const FrameRange& range,
                       const Project& project)
{
    // Collected once and compared with every output. RenderFrames calls this before the first
    // frame is rendered, so a clash is found while the project's files are still untouched.
    const std::vector<std::string> inputs = ProjectInputFiles(project);
    for (int frame = range.first; frame <= range.last; ++frame) CheckOutputPlace(FramePath(pattern, frame), inputs);
    if (!options.contactSheet.empty()) CheckOutputPlace(options.contactSheet, inputs);
}

// What one frame takes at once: the output world, its copy for the file and the file's bytes,
// and the effect's float copies of its two emitter layers at the largest layer's size.
void CheckRenderMemory(const ProjectSession& session, const RenderOptions& render)
{
    const ProjectLayer& effectLayer = session.project.layers[(size_t)session.project.effectLayer];
    // Rounds up, so a partial last column still counts: width 1921 at downsample 2 gives (1921 +
    // 1) / 2 = 961. The downsample factors must not be 0.
    const uint64_t width = (uint64_t)(effectLayer.width + render.downsample.x - 1) / (uint64_t)render.downsample.x;
    const uint64_t height = (uint64_t)(effectLayer.height + render.downsample.y - 1) / (uint64_t)render.downsample.y;
    uint64_t largestLayer = 0;
    // Layers count at full size here; the downsample shrinks only the output's share.
    for (const ProjectLayer& layer : session.project.layers)
        largestLayer = std::max(largestLayer, (uint64_t)layer.width * (uint64_t)layer.height);
    // The 16 is four floats a pixel. For a 1920 x 1080 output at 4 bytes a pixel and a largest
    // layer of the same size, this is 24,883,200 + 66,355,200 = 91,238,400 bytes. The 64-bit
    // operands keep large sizes from overflowing an int.
    const uint64_t bytes = 3 * width * height * (uint64_t)BytesPerPixel(render.format) + 2 * largestLayer * 16;
    CheckMemory("rendering " + std::to_string(width) + " x " + std::to_string(height) + " frames", bytes);
}

// The likeliest reason that no frame shows anything, judged at the first frame rendered.
std::string NothingDrawnCause(ProjectSession& session, int frame, const RenderOptions& render)
{
    // The causes are tested from the most basic to the least, and each test relies on the ones
    // before it; the last return is what remains when none applies.
    if (!session.project.document.contains("effect"))
        return "the project has no \"effect\", so the effect keeps its defaults and has no emitter layer";
    FrameCall call(session, FrameTime(session, frame), render);
    // The cast comes before the division, so 15 at a scale of 30 gives 0.5 and not 0.
    const int source = LayerParamAt(session, PARAM_SOURCE_LAYER, (double)call.inData.current_time / call.inData.time_scale);
    // Has to be ruled out before source is used as an index into the layers.
    if (source == LAYER_NONE) return "\"Source Layer (A)\" names no layer, so nothing emits particles";
    const ProjectLayer& layer = session.project.layers[(size_t)source];
    const std::shared_ptr<const SourceImage> image = layer.frames(call.inData.current_time, call.inData.time_scale);
    bool visible = false;
    // Looks at the first of each four floats and stops at the first one above 0. A null image
    // skips the loop and counts as having no visible pixels.
    for (size_t i = 0; image && i < image->pixels.size() && !visible; i += 4) visible = image->pixels[i] > 0.0f;
    if (!visible) return "the emitter layer \"" + layer.name + "\" has no visible pixels";
    return "the particles are transparent or outside the frame (see \"Opacity\", \"Size\" and the camera)";
}

std::vector<ParamOverride> ParseOverrides(const std::vector<std::string>& sets)
{
    // Keeps the order of the --set options, and keeps repeated ones too.
    std::vector<ParamOverride> overrides;
    for (const std::string& set : sets) overrides.push_back(ParseOverride(set));
    return overrides;
}

// The machine the plug-in sees: whether the platform layer offers the graphics card, and
// whether its debug channel is on (as a debugger attaching turns it on).
void SetUpPlatform(const RenderCommandOptions& options)
{
    // Clears the variable, so a value inherited from the shell can't stand in for "auto".
    if (options.gpu == "auto")
        unsetenv("MORVIX_PLATFORM_GPU");
    else
        setenv("MORVIX_PLATFORM_GPU", options.gpu == "on" ? "any" : "off", 1);
    // RunRender sets the environment before StartPlugin, so these variables are in place when the
    // plug-in starts.
    if (options.debugOutput) setenv("MORVIX_PLATFORM_DEBUG_OUTPUT", "1", 1);
}

void RenderFrames(ProjectSession& session, const RenderCommandOptions& options, std::ostream& out, std::ostream& err)
{
    // The checks run before the first frame, so a bad range, pattern, output place or expression
    // costs no rendering time. The range comes first because the pattern and place checks need it.
    const FrameRange range = ChooseFrames(options, session);
    const std::string pattern = CheckOutputPattern(options, range);
    CheckOutputPlaces(options, pattern, range, session.project);
    const RenderOptions renderOptions{PixelFormatForDepth(options.depth), ParseDownsample(options.downsample)};
    CheckRenderMemory(session, renderOptions);
    CheckExpressions(session, range.first, range.last);
    PrepareRenderHost(session);

    // Stays empty until the first frame is rendered, since the sheet is laid out from that frame's
    // real width and height.
    std::optional<ContactSheet> sheet;
    bool drawn = false;
    Progress progress = StartProgress(range.last - range.first + 1, options.quiet);
    ReportProgress(progress, 0);
    try {
        for (int frame = range.first; frame <= range.last; ++frame) {
            // Flushed at once, so the frame number comes out ahead of the debug messages that
            // rendering it causes.
            if (options.debugOutput) err << "[morvix] frame " << frame << "\n" << std::flush;
            OutputWorld output = RenderProjectFrame(session, frame, renderOptions);
            // Once a frame has shown something, the short circuit spares the later ones the pixel
            // scan.
            drawn = drawn || AnyVisiblePixel(output);
            // Each frame is written before the next is rendered, so frames finished before a
            // failure remain on disk and only one output is held at a time.
            WriteOutputFile(FramePath(pattern, frame), output.world, options.depth);
            if (!options.contactSheet.empty()) {
                if (!sheet) sheet = StartContactSheet(range, output.world.width, output.world.height);
                if (ContactSheetWants(*sheet, frame)) AddToContactSheet(*sheet, frame, output.world, output.format);
            }
            ReportProgress(progress, frame - range.first + 1);
        }
    } catch (...) {
        // Ends the progress display before the error travels on to RunReported, which has the
        // error stream.
        FinishProgress(progress);
        throw;
    }
    FinishProgress(progress);
    // Reached only when every frame succeeded; a failed render leaves no contact sheet.
    if (sheet) WriteContactSheet(*sheet, options.contactSheet);
    if (!drawn) Warn("no frame shows anything: " + NothingDrawnCause(session, range.first, renderOptions));
    if (!options.quiet) {
        int count = range.last - range.first + 1;
        // One frame is reported by its real file name, several by the pattern.
        out << "wrote " << count << (count == 1 ? " frame to " + FramePath(pattern, range.first) : " frames to " + pattern);
        if (sheet) out << " and the contact sheet " << options.contactSheet;
        out << "\n";
    }
}

}  // namespace

std::string DefaultOutputPattern(const std::string& projectPath)
{
    std::filesystem::path path(projectPath);
    // "shots/intro.json" gives "shots/intro_####.png". Only the last extension goes, so
    // "intro.v2.json" becomes "intro.v2_####.png".
    return (path.parent_path() / (path.stem().string() + "_####.png")).string();
}

int RunRender(const RenderCommandOptions& options, std::ostream& out, std::ostream& err)
{
    // Declared before the host, and so destroyed after it.
    WarningStream warnings(err);
    Host host;
    // The host's behaviour is settled before StartPlugin hands it to the plug-in.
    if (options.app == "premiere") BehaveAsPremiere(host);
    const int status = RunReported(err, [&]() {
        UseWorkerThreads(options.threads);
        // Both kinds are registered before LoadProject, which has to recognise their entries.
        RegisterCameraLayerKind();
        RegisterMovieLayerKind();
        Project project = LoadProject(options.project);
        std::vector<ParamOverride> overrides = ParseOverrides(options.sets);
        SetUpPlatform(options);
        StartPlugin(host, options.pluginPath);
        // Takes the project over by move. The session is local to this lambda, so it is gone
        // before ShutDownPlugin runs, while the host it refers to lives on.
        ProjectSession session(host, std::move(project), overrides);
        RenderFrames(session, options, out, err);
    });
    // A separate step, so the plug-in is shut down whatever status the render gave.
    const int shutDown = RunReported(err, [&]() { ShutDownPlugin(host); });
    // The render's failure takes precedence; a shutdown failure shows only after a successful
    // render.
    return status != EXIT_STATUS_SUCCESS ? status : shutDown;
}

void AddRenderCommand(CLI::App& app)
{
    // The options below bind to members of this object, and parsing happens after this function
    // has returned. The callback's copy of the pointer keeps the object alive until then.
    auto options = std::make_shared<RenderCommandOptions>();
    // Set before --plugin is added, because capture_default_str records the value held at that
    // moment.
    options->pluginPath = DefaultPluginPath();
    CLI::App* render = AddCommand(app,
        "render", "Render a project's frames to image files (PNG 8/16-bit, TIFF 8/16/32-bit, EXR float)");
    render->add_option("project", options->project, "Project file (JSON)")->required()->check(CLI::ExistingFile);
    // Kept in a variable so that --frames can name it as excluded.
    CLI::Option* frame = render->add_option("--frame", options->frame, "Render only frame N (from 0)");
    render->add_option("--frames", options->frames, "Render frames A to B, both included (A-B)")->excludes(frame);
    render->add_option("-o,--output", options->output,
                       "Output file pattern: #### or %04d is the frame number, the extension the format "
                       "(default: <project>_####.png beside the project)");
    render->add_option("--depth", options->depth, "Bits per channel of the render and the files")
        ->check(CLI::IsMember({8, 16, 32}))
        ->capture_default_str();
    render->add_option("--downsample", options->downsample, "Render at 1/N of the size, or 1/X by 1/Y (N or X,Y)")
        ->capture_default_str();
    // take_all collects every repeated --set into the list instead of keeping just one.
    render->add_option("--set", options->sets, "Set a parameter, as the project would: --set Transform=50")
        ->take_all();
    render->add_option("--app", options->app, "Host to behave as; premiere has no project services and no camera")
        ->check(CLI::IsMember({"aftereffects", "premiere"}))
        ->capture_default_str();
    // SetUpPlatform treats whatever is neither "auto" nor "on" as "off", so a new choice here
    // needs a branch there.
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
    render->add_flag("--quiet", options->quiet, "Print errors only, no progress");
    render->add_option("--contact-sheet", options->contactSheet,
                       "Also write one PNG with a labelled grid of every k-th frame");
    render->add_option("--plugin", options->pluginPath, "Plug-in file to load")->capture_default_str();
    render->callback([options]() { EndCommand(RunRender(*options, std::cout, std::cerr)); });
}
