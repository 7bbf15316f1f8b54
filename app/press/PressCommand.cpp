/*
 * Runs one button press from the command line: load the project, start the plugin, press, and save
 * if a path was given. Press does the work and returns the change sentences, while RunPress turns
 * the outcome into output and an exit status. Results are printed after the plugin has shut down,
 * so a failed run writes nothing to out.
 */
#include "app/press/PressCommand.h"
#include <CLI/CLI.hpp>
#include <iostream>
#include "app/AtomicFile.h"
#include "app/CommandOptions.h"
#include "app/CommandStatus.h"
#include "app/Warnings.h"
#include "app/movie/MovieLayer.h"
#include "app/output/CameraLayer.h"
#include "app/press/PressButton.h"
#include "app/project/ProjectSave.h"

namespace hostapp {

namespace {

std::vector<std::string> Press(const PressOptions& options, Host& host)
{
    RegisterCameraLayerKind();
    RegisterMovieLayerKind();
    Project project = LoadProject(options.projectPath);
    StartPlugin(host, options.pluginPath);
    // The project is moved into the session, so from here on the edited copy is session.project.
    ProjectSession session(host, std::move(project), {});
    std::vector<std::string> changes = PressButton(session, FindButton(session.effect, options.button));
    // Reached when the press has returned normally; an exception from finding or pressing the
    // button skips the save.
    if (!options.savePath.empty()) SaveProject(session.project, options.savePath);
    return changes;
}

}  // namespace

int RunPress(const PressOptions& options, std::ostream& out, std::ostream& err)
{
    WarningStream warnings(err);
    Host host;
    std::vector<std::string> changes;
    const int status = RunReported(err, [&]() {
        changes = Press(options, host);
        // Press has returned by now, so its session is already destroyed when the plugin shuts
        // down.
        ShutDownPlugin(host);
    });
    if (status != EXIT_STATUS_SUCCESS) return status;
    if (!options.savePath.empty()) {
        out << "saved the project with " << changes.size() << (changes.size() == 1 ? " change" : " changes") << " to "
            << options.savePath << "\n";
        return 0;
    }
    if (changes.empty()) out << "the press changed nothing\n";
    for (const std::string& change : changes) out << change << "\n";
    return 0;
}

void AddPressCommand(CLI::App& app)
{
    // CLI11 writes parsed values through references to these fields after this function has
    // returned. The callback's copy of the shared pointer keeps them alive until then.
    auto options = std::make_shared<PressOptions>();
    CLI::App* cmd = AddCommand(app,
        "press", "Press one of the effect's buttons in a project (\"A/B Control Nulls\" creates the control nulls) "
                 "and print or save what it changed");
    AddProjectArgument(*cmd, options->projectPath);
    cmd->add_option("BUTTON", options->button, "The button parameter's name, or #N for host index N")->required();
    cmd->add_option("--save", options->savePath,
                    "Write the edited project here (may be the project itself); without it the changes are printed");
    AddPluginOption(*cmd, options->pluginPath);
    cmd->callback([options]() {
        WatchInterruptions();
        EndCommand(RunPress(*options, std::cout, std::cerr));
    });
}

}  // namespace hostapp
