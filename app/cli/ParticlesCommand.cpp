/*
 * Builds one frame's particles with the effect's own code and prints them as CSV. The subcommand's
 * callback gives the parsed options to RunParticles, which runs ParticlesCsv under RunReported.
 * That function reads the options, starts the plug-in, opens the project, makes a frame call for
 * the requested time and turns each particle into a row. The text is gathered in memory and
 * written out only after the plug-in has shut down without an error.
 */
#include "app/cli/ParticlesCommand.h"
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <sstream>
#include "app/CommandOptions.h"
#include "app/CommandStatus.h"
#include "app/PluginPath.h"
#include "app/Warnings.h"
#include "app/WorkerThreads.h"
#include "app/hosting/HostServices.h"
#include "app/movie/MovieLayer.h"
#include "app/output/CameraLayer.h"
#include "app/project/FrameCall.h"
#include "app/project/JsonRead.h"
#include "app/project/ProjectError.h"
#include "params/ParamIndex.h"
#include "particles/BuildParticles.h"
#include "render/MakeRenderSettings.h"

namespace hostapp {

namespace {

// The order must match AppendRow: the index, the 17 values of its fields array, then the trail
// count.
const char* const CSV_HEADER =
    "index,x,y,z,size,opacity,red,green,blue,lineWidth,rotX,rotY,rotZ,dirX,dirY,dirZ,birthTime,frameRandom,trailCount";

void AppendFloat(std::string& out, float v)
{
    // Nine significant digits are enough to read a float back as the same value; 0.1f prints as
    // 0.100000001.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", (double)v);
    out += text;
}

void AppendRow(std::string& out, size_t index, const ParticleState& p, bool trails)
{
    out += std::to_string(index);
    const float fields[] = {p.x,    p.y,    p.z,    p.size, p.opacity, p.red,  p.green,     p.blue,
                            p.lineWidth, p.rotX, p.rotY, p.rotZ, p.dirX, p.dirY, p.dirZ, p.birthTime, p.frameRandom};
    for (float v : fields) {
        out += ',';
        AppendFloat(out, v);
    }
    out += ',' + std::to_string(p.trail.size());
    if (trails) {
        // The comma is written even for an empty trail, so each row keeps the same number of
        // columns. Points are parted by semicolons and coordinates by spaces, which keeps the
        // trail in one CSV field: two points give "1 2 3;4 5 6".
        out += ',';
        for (size_t i = 0; i < p.trail.size(); ++i) {
            if (i) out += ';';
            AppendFloat(out, p.trail[i].x);
            out += ' ';
            AppendFloat(out, p.trail[i].y);
            out += ' ';
            AppendFloat(out, p.trail[i].z);
        }
    }
    out += '\n';
}

A_long RequestedTime(const ParticlesOptions& options, const ProjectSession& session)
{
    // Seconds win if a caller sets both; on the command line the two options exclude each other.
    if (options.seconds) {
        const double duration = session.project.composition.duration;
        // Written as a negated range so that NaN is refused too. The end is excluded: for a
        // duration of 10, 9.99 passes and 10 does not.
        if (!(*options.seconds >= 0.0 && *options.seconds < duration))
            throw ProjectError("--time", FormatNumber(*options.seconds),
                               "expected seconds from 0 to below the duration, " + FormatNumber(duration));
        return SecondsTime(session, *options.seconds);
    }
    const long frame = options.frame.value_or(0);
    if (frame < 0 || frame >= session.frameCount)
        throw ProjectError("--frame", std::to_string(frame),
                           "expected a frame from 0 to " + std::to_string(session.frameCount - 1));
    return FrameTime(session, (A_long)frame);
}

// The frame's particles, built by the effect's own code from the parameters and the layers the
// host hands it for the frame's time.
std::vector<ParticleState> BuildFrame(FrameCall& call)
{
    // Only the size is filled in; this output has no pixel buffer.
    PF_LayerDef output{};
    output.width = call.outputWidth;
    output.height = call.outputHeight;
    RenderSettings settings;
    std::vector<ParticleState> particles;
    // Lives to the end of the function, so it covers both the settings and the building of the
    // particles.
    CurrentHostScope current(call.session.host);
    MakeRenderSettings(call.params.data(), &output, &call.inData, &settings);
    const PF_PixelFormat format = call.options.format;
    const EmitterLayers layers{ViewOfLayer(call.values[PARAM_SOURCE_LAYER].u.ld, format),
                               ViewOfLayer(call.values[PARAM_INPUT].u.ld, format),
                               ViewOfLayer(call.values[PARAM_TARGET_LAYER].u.ld, format)};
    BuildParticlesFromLayers(particles, settings, layers);
    return particles;
}

std::string ParticlesCsv(const ParticlesOptions& options, Host& host)
{
    // These values are read before StartPlugin, so one that is rejected ends the command without
    // starting the plug-in.
    std::vector<ParamOverride> overrides;
    for (const std::string& set : options.sets) overrides.push_back(ParseOverride(set));
    RenderOptions render;
    render.format = PixelFormatForDepth(options.depth);
    render.downsample = ParseDownsample(options.downsample);
    UseWorkerThreads(options.threads);

    RegisterCameraLayerKind();  // the particles ignore cameras, but projects made to render hold them
    StartPlugin(host, options.pluginPath);
    RegisterMovieLayerKind();
    ProjectSession session(host, LoadProject(options.projectPath), overrides);
    std::vector<ParticleState> particles;
    {
        // The inner block destroys the frame call before RequireNothingOutstanding looks, so that
        // whatever the call gives back on destruction is not counted. The particles are declared
        // outside it because they are needed afterwards.
        FrameCall call(session, RequestedTime(options, session), render);
        particles = BuildFrame(call);
    }
    RequireNothingOutstanding(host, "building the particles");

    std::string csv = std::string(CSV_HEADER) + (options.trails ? ",trail\n" : "\n");
    for (size_t i = 0; i < particles.size(); ++i) AppendRow(csv, i, particles[i], options.trails);
    return csv;
}

}  // namespace

int RunParticles(const ParticlesOptions& options, std::ostream& out, std::ostream& err)
{
    // Declared before the host and therefore destroyed after it, so warnings given while the host
    // is torn down still go to err.
    WarningStream warnings(err);
    Host host;
    std::string csv;
    const int status = RunReported(err, [&]() {
        csv = ParticlesCsv(options, host);
        // Shutting down inside the reported body makes a failure here the command's failure, and
        // the CSV is then withheld.
        ShutDownPlugin(host);
    });
    if (status == EXIT_STATUS_SUCCESS) out << csv;
    return status;
}

void AddParticlesCommand(CLI::App& app)
{
    // The options bind to these fields by reference and are filled only when the command line is
    // parsed, after this function has returned. The callback's copy of the pointer keeps them
    // alive until then.
    auto options = std::make_shared<ParticlesOptions>();
    options->pluginPath = DefaultPluginPath();
    CLI::App* cmd = AddCommand(app, "particles", "Build one frame's particles of a project and print them as CSV");
    cmd->add_option("PROJECT", options->projectPath, "Project file (JSON)")->required();
    // Frame and time are optional values, so RequestedTime can tell an option that was not given
    // from a 0.
    auto* frame = cmd->add_option("--frame", options->frame, "Frame number, from 0 (default 0)");
    cmd->add_option("--time", options->seconds, "Time in seconds instead of a frame")->excludes(frame);
    cmd->add_option("--set", options->sets, "Set a parameter as the project would: --set Transform=50");
    cmd->add_option("--downsample", options->downsample, "Render at 1/N of the size: N or X,Y")->capture_default_str();
    cmd->add_option("--depth", options->depth, "Pixel depth of the layers: 8, 16 or 32")->capture_default_str();
    AddThreadsOption(*cmd, options->threads);
    cmd->add_flag("--trails", options->trails, "Add each particle's trail points as a last column");
    cmd->add_option("--plugin", options->pluginPath, "Plug-in file to load")->capture_default_str();
    cmd->callback([options]() { EndCommand(RunParticles(*options, std::cout, std::cerr)); });
}

}  // namespace hostapp
