// The morvix command: one subcommand per task, each registered by its own Add function.
#include <CLI/CLI.hpp>
#include "app/CommandStatus.h"
#include "app/cli/ParticlesCommand.h"
#include "app/info/InfoCommand.h"
#include "app/output/RenderCommand.h"
#include "app/panel/UiCommand.h"
#include "app/press/PressCommand.h"
#include "app/preview/PreviewCommand.h"

int main(int argc, char** argv)
{
    using namespace hostapp;
    CLI::App app{"Morvix: runs the particle-effect plug-in outside a compositing host"};
    app.set_version_flag("--version", std::string("morvix ") + MORVIX_COMMAND_VERSION);
    app.footer(EXIT_STATUS_HELP);
    app.require_subcommand(1);
    AddInfoCommand(app);
    AddParticlesCommand(app);
    AddPressCommand(app);
    AddPreviewCommand(app);
    AddRenderCommand(app);
    AddUiCommand(app);
    return RunCommandLine(app, argc, argv);
}
