#include "app/press/PressCommand.h"
#include <iostream>
#include "app/movie/MovieLayer.h"
#include "app/output/CameraLayer.h"
#include "app/PluginPath.h"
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
    ProjectSession session(host, std::move(project), {});
    std::vector<std::string> changes = PressButton(session, FindButton(session.effect, options.button));
    if (!options.savePath.empty()) SaveProject(session.project, options.savePath);
    return changes;
}

}  // namespace

int RunPress(const PressOptions& options, std::ostream& out, std::ostream& err)
{
    Host host;
    std::vector<std::string> changes;
    try {
        changes = Press(options, host);
        ShutDownPlugin(host);
    } catch (const std::exception& error) {
        err << "morvix press: " << error.what() << "\n";
        return 1;
    }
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
    auto options = std::make_shared<PressOptions>();
    options->pluginPath = DefaultPluginPath();
    CLI::App* cmd = app.add_subcommand(
        "press", "Press one of the effect's buttons in a project (\"A/B Control Nulls\" creates the control nulls) "
                 "and print or save what it changed");
    cmd->add_option("PROJECT", options->projectPath, "Project file (JSON)")->required()->check(CLI::ExistingFile);
    cmd->add_option("BUTTON", options->button, "The button parameter's name, or #N for host index N")->required();
    cmd->add_option("--save", options->savePath,
                    "Write the edited project here (may be the project itself); without it the changes are printed");
    cmd->add_option("--plugin", options->pluginPath, "Plug-in file to load")->capture_default_str();
    cmd->callback([options]() {
        int status = RunPress(*options, std::cout, std::cerr);
        if (status) throw CLI::RuntimeError(status);
    });
}

}  // namespace hostapp
