// The `morvix render` subcommand: a project's frames to image files.
#include "app/output/RenderCommand.h"
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <omp.h>
#include "app/expressions/ProjectExpressions.h"
#include "app/hosting/HostError.h"
#include "app/movie/MovieLayer.h"
#include "app/output/CameraLayer.h"
#include "app/output/ContactSheet.h"
#include "app/output/FramePattern.h"
#include "app/output/OutputFile.h"
#include "app/output/Progress.h"
#include "app/output/RenderArgs.h"
#include "app/output/RenderHost.h"
#include "app/PluginPath.h"

namespace hostapp {

namespace {

// The frames to render: --frame, --frames, or the whole composition; each within it.
FrameRange ChooseFrames(const RenderCommandOptions& options, const ProjectSession& session)
{
    FrameRange range{0, session.frameCount - 1};
    if (options.frame >= 0) range = FrameRange{options.frame, options.frame};
    if (!options.frames.empty()) range = ParseFrameRange(options.frames);
    if (session.frameCount < 1) throw std::invalid_argument("the composition has no frames");
    if (range.last >= session.frameCount)
        throw std::invalid_argument("frame " + std::to_string(range.last) + " is outside the composition's frames 0-" +
                                    std::to_string(session.frameCount - 1));
    return range;
}

// The pattern, checked before anything is rendered: a known format that holds the depth, and
// a frame number wherever more than one frame is written.
std::string CheckOutput(const RenderCommandOptions& options, const FrameRange& range)
{
    std::string pattern = options.output.empty() ? DefaultOutputPattern(options.project) : options.output;
    std::optional<SequencePattern> numbered;
    try {
        numbered = ParseOutputPattern(pattern);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument("bad output pattern '" + pattern + "': " + e.what());
    }
    if (!numbered && range.last > range.first)
        throw std::invalid_argument("output '" + pattern + "' names one file, but frames " + std::to_string(range.first) +
                                    "-" + std::to_string(range.last) +
                                    " are rendered; put #### or %04d where the frame number goes");
    CheckOutputDepth(FramePath(pattern, range.first), options.depth);
    if (!options.contactSheet.empty()) CheckContactSheetPath(options.contactSheet);
    return pattern;
}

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
    if (options.gpu == "auto")
        unsetenv("MORVIX_PLATFORM_GPU");
    else
        setenv("MORVIX_PLATFORM_GPU", options.gpu == "on" ? "any" : "off", 1);
    if (options.debugOutput) setenv("MORVIX_PLATFORM_DEBUG_OUTPUT", "1", 1);
}

void RenderFrames(ProjectSession& session, const RenderCommandOptions& options, std::ostream& out, std::ostream& err)
{
    const FrameRange range = ChooseFrames(options, session);
    const std::string pattern = CheckOutput(options, range);
    const RenderOptions renderOptions{PixelFormatForDepth(options.depth), ParseDownsample(options.downsample)};
    CheckExpressions(session, range.first, range.last);
    PrepareRenderHost(session);

    std::optional<ContactSheet> sheet;
    Progress progress = StartProgress(range.last - range.first + 1, options.quiet);
    ReportProgress(progress, 0);
    try {
        for (int frame = range.first; frame <= range.last; ++frame) {
            if (options.debugOutput) err << "[morvix] frame " << frame << "\n" << std::flush;
            OutputWorld output = RenderProjectFrame(session, frame, renderOptions);
            WriteOutputFile(FramePath(pattern, frame), output.world, options.depth);
            if (!options.contactSheet.empty()) {
                if (!sheet) sheet = StartContactSheet(range, output.world.width, output.world.height);
                if (ContactSheetWants(*sheet, frame)) AddToContactSheet(*sheet, frame, output.world, output.format);
            }
            ReportProgress(progress, frame - range.first + 1);
        }
    } catch (...) {
        FinishProgress(progress);
        throw;
    }
    FinishProgress(progress);
    if (sheet) WriteContactSheet(*sheet, options.contactSheet);
    if (!options.quiet) {
        int count = range.last - range.first + 1;
        out << "wrote " << count << (count == 1 ? " frame to " + FramePath(pattern, range.first) : " frames to " + pattern);
        if (sheet) out << " and the contact sheet " << options.contactSheet;
        out << "\n";
    }
}

}  // namespace

std::string DefaultOutputPattern(const std::string& projectPath)
{
    std::filesystem::path path(projectPath);
    return (path.parent_path() / (path.stem().string() + "_####.png")).string();
}

int RunRender(const RenderCommandOptions& options, std::ostream& out, std::ostream& err)
{
    Host host;
    if (options.app == "premiere") BehaveAsPremiere(host);
    if (options.threads > 0) omp_set_num_threads(options.threads);
    int status = 0;
    try {
        RegisterCameraLayerKind();
        RegisterMovieLayerKind();
        Project project = LoadProject(options.project);
        std::vector<ParamOverride> overrides = ParseOverrides(options.sets);
        SetUpPlatform(options);
        StartPlugin(host, options.pluginPath);
        ProjectSession session(host, std::move(project), overrides);
        RenderFrames(session, options, out, err);
    } catch (const std::exception& error) {
        err << "morvix render: " << error.what() << "\n";
        status = 1;
    }
    try {
        ShutDownPlugin(host);
    } catch (const std::exception& error) {
        err << "morvix render: " << error.what() << "\n";
        status = 1;
    }
    return status;
}

void AddRenderCommand(CLI::App& app)
{
    auto options = std::make_shared<RenderCommandOptions>();
    options->pluginPath = DefaultPluginPath();
    CLI::App* render = app.add_subcommand(
        "render", "Render a project's frames to image files (PNG 8/16-bit, TIFF 8/16/32-bit, EXR float)");
    render->add_option("project", options->project, "Project file (JSON)")->required()->check(CLI::ExistingFile);
    CLI::Option* frame = render->add_option("--frame", options->frame, "Render only frame N")->check(CLI::NonNegativeNumber);
    render->add_option("--frames", options->frames, "Render frames A to B, both included (A-B)")->excludes(frame);
    render->add_option("-o,--output", options->output,
                       "Output file pattern: #### or %04d is the frame number, the extension the format "
                       "(default: <project>_####.png beside the project)");
    render->add_option("--depth", options->depth, "Bits per channel of the render and the files")
        ->check(CLI::IsMember({8, 16, 32}))
        ->capture_default_str();
    render->add_option("--downsample", options->downsample, "Render at 1/N of the size, or 1/X by 1/Y (N or X,Y)")
        ->capture_default_str();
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
    render->add_option("--threads", options->threads, "Worker threads (default: one per processor)")
        ->check(CLI::PositiveNumber);
    render->add_flag("--quiet", options->quiet, "Print errors only, no progress");
    render->add_option("--contact-sheet", options->contactSheet,
                       "Also write one PNG with a labelled grid of every k-th frame");
    render->add_option("--plugin", options->pluginPath, "Plug-in file to load")->capture_default_str();
    render->callback([options]() {
        int status = RunRender(*options, std::cout, std::cerr);
        if (status) throw CLI::RuntimeError(status);
    });
}

}  // namespace hostapp
