// The morvix command: one subcommand per task, each registered by its own Add function.
#include <CLI/CLI.hpp>
#include "app/cli/ParticlesCommand.h"
#include "app/info/InfoCommand.h"
#include "app/output/RenderCommand.h"
#include "app/panel/UiCommand.h"
#include "app/press/PressCommand.h"
#include "app/preview/PreviewCommand.h"

int main(int argc, char** argv)
{
    CLI::App app{"Morvix: runs the particle-effect plug-in outside a compositing host"};
    app.require_subcommand(1);
    hostapp::AddInfoCommand(app);
    hostapp::AddParticlesCommand(app);
    hostapp::AddPressCommand(app);
    hostapp::AddPreviewCommand(app);
    hostapp::AddRenderCommand(app);
    hostapp::AddUiCommand(app);
    CLI11_PARSE(app, argc, argv);
    return 0;
}
