/*
 * Runs the effect's control panel from the command line: loads a project, starts the plugin, plays
 * an event script on the controls, then writes a picture and, on request, the edited project and a
 * JSON report. AddUiCommand binds the options and RunUi does the work in a fixed order, with the
 * session and panel in an inner scope that closes before the plugin is shut down. The counts and
 * the report live outside that scope, so they can be printed after the shutdown.
 */
#include "app/panel/UiCommand.h"
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <OpenImageIO/imageio.h>
#include "app/movie/MovieLayer.h"
#include "app/output/CameraLayer.h"
#include "app/output/OutputFile.h"
#include "app/panel/EventScript.h"
#include "app/project/ProjectSave.h"
#include "app/project/RecordJson.h"
#include "app/AtomicFile.h"
#include "app/CommandOptions.h"
#include "app/CommandStatus.h"

namespace hostapp {

namespace {

std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char* const DIGITS = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += DIGITS[b >> 4];
        text += DIGITS[b & 15];
    }
    return text;
}

// A missing number becomes JSON null, so the key is still present in the event's report.
nlohmann::json OptionalNumber(const std::optional<A_long>& value)
{
    return value ? nlohmann::json(*value) : nlohmann::json();
}

nlohmann::json ColorJson(const PickedColor& c)
{
    return nlohmann::json::array({JsonFloat(c[0]), JsonFloat(c[1]), JsonFloat(c[2])});
}

// n is the entry's index in the script, counting pickColor entries, so it matches the number in
// RunEventScript's error message. The "picker" key appears only when the event opened a picker,
// and its answer is then a colour or "cancel".
nlohmann::json EventJson(size_t n, const ScriptEntry& entry, const ControlEventResult& result)
{
    nlohmann::json event = {{"n", n},
                            {"type", entry.type},
                            {"handled", result.handled},
                            {"changed", result.changed},
                            {"cursor", OptionalNumber(result.cursor)},
                            {"dragIndex", OptionalNumber(result.dragIndex)}};
    if (result.picker)
        event["picker"] = {{"title", result.picker->title},
                           {"sample", ColorJson(result.picker->sample)},
                           {"answer", result.picker->answer ? ColorJson(*result.picker->answer) : nlohmann::json("cancel")}};
    return event;
}

// Groups the events by control, keeping script order within each. The records are read as they
// stand at this call, so it has to follow RunEventScript to show the edits.
nlohmann::json Report(ControlPanel& panel, const std::vector<ScriptEntry>& script, const ScriptRun& run)
{
    nlohmann::json report = nlohmann::json::object();
    for (const PanelControl& control : panel.layout.controls) {
        const std::vector<uint8_t> bytes = RecordBytesAt(panel, control.index);
        nlohmann::json events = nlohmann::json::array();
        // A pickColor entry has an empty result, so it must be skipped before *run.results[n] is
        // read.
        for (size_t n = 0; n < script.size(); ++n)
            if (!script[n].pick && script[n].event.index == control.index)
                events.push_back(EventJson(n, script[n], *run.results[n]));
        report[control.name] = {{"record", RecordToJson(bytes, JsonFloat)}, {"hex", Hex(bytes)}, {"events", events}};
    }
    return report;
}

void WritePicture(const RgbaImage& image, const std::string& path)
{
    const OIIO::ImageSpec spec(image.width, image.height, 4, OIIO::TypeDesc::UINT8);
    WriteImageAtomically(path, spec, image.pixels.data());
}

// Only the last extension is replaced: shows/demo.v2.json gives shows/demo.v2_panel.png.
std::string DefaultPicturePath(const std::string& project)
{
    std::filesystem::path path(project);
    return (path.parent_path() / (path.stem().string() + "_panel.png")).string();
}

}  // namespace

int RunUi(const UiOptions& options, std::ostream& out, std::ostream& err)
{
    return RunReported(err, [&]() {
        const std::string picture = options.outputPath.empty() ? DefaultPicturePath(options.projectPath) : options.outputPath;
        // Checked before the project is loaded or the plugin started, so a wrong extension fails
        // at once and writes nothing.
        if (LowerExtension(picture) != ".png") throw std::invalid_argument("the panel picture '" + picture + "' must be a .png file");
        RegisterCameraLayerKind();
        RegisterMovieLayerKind();
        Project project = LoadProject(options.projectPath);
        Host host;
        StartPlugin(host, options.pluginPath);
        nlohmann::json report;
        size_t changes = 0, sent = 0;
        {
            ProjectSession session(host, std::move(project), {});
            ControlPanel panel(session, options.seconds);
            // Read after the panel exists, because control names are resolved against its layout.
            const std::vector<ScriptEntry> script =
                options.eventsPath.empty() ? std::vector<ScriptEntry>{} : ReadEventScript(options.eventsPath, panel);
            // The panel is drawn once at scale 1 before the first event, whatever --scale says.
            // This picture is dropped; the one written below is drawn after the events.
            DrawPanel(panel, 1);
            const ScriptRun run = RunEventScript(panel, script);
            for (const auto& result : run.results) {
                // pickColor entries have no result and count towards neither total.
                if (result && result->sent) ++sent;
                if (result && result->changed) ++changes;
            }
            WritePicture(DrawPanel(panel, options.scale), picture);
            if (!options.savePath.empty()) SaveProject(session.project, options.savePath);
            // Built while the panel is still alive, since the records are read through it.
            if (options.json) report = Report(panel, script, run);
        }
        ShutDownPlugin(host);
        if (options.json) {
            out << report.dump(2) << "\n";
        } else {
            out << "sent " << sent << (sent == 1 ? " event" : " events") << ", " << changes
                << (changes == 1 ? " edit" : " edits") << "; wrote " << picture << "\n";
            if (!options.savePath.empty()) out << "saved the project to " << options.savePath << "\n";
        }
    });
}

void AddUiCommand(CLI::App& app)
{
    // The callback holds a share of the options, which keeps them alive after this function
    // returns; CLI11 writes the parsed values into them later, through the references bound below.
    auto options = std::make_shared<UiOptions>();
    CLI::App* cmd = AddCommand(app,
        "ui", "Draw the effect's own controls (\"Scale over Life\", \"Color Gradient\", \"Opacity over Life\") as the "
              "Effect Controls panel shows them, run a script of mouse events on them, and save the edited project");
    AddProjectArgument(*cmd, options->projectPath);
    cmd->add_option("--events", options->eventsPath,
                    "Event script (JSON): {\"events\": [{\"param\": NAME, \"type\": "
                    "\"click|drag|release|cursor|draw|keydown|idle\", \"at\": [x, y], ...}, {\"pickColor\": [r, g, b] "
                    "or \"cancel\"}]}")
        ->check(CLI::ExistingFile);
    cmd->add_option("-o,--output", options->outputPath, "Panel picture (PNG); default <project>_panel.png beside the project");
    cmd->add_option("--scale", options->scale, "Picture pixels per panel pixel, for a sharper picture of the same panel")
        ->check(CLI::Range(1, 16))
        ->capture_default_str();
    cmd->add_option("--save", options->savePath, "Write the project with the edited records here (may be the project itself)");
    cmd->add_flag("--json", options->json, "Print each control's record, stored bytes and event results as one JSON object");
    cmd->add_option("--time", options->seconds, "The moment the panel shows, in seconds")
        ->check(NotBelow(0))
        ->capture_default_str();
    AddPluginOption(*cmd, options->pluginPath);
    cmd->callback([options]() {
        WatchInterruptions();
        EndCommand(RunUi(*options, std::cout, std::cerr));
    });
}

}  // namespace hostapp
