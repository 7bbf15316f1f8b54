// The morvix command: one subcommand per task, each registered by its own Add function.
#include <CLI/CLI.hpp>
#include "app/commands/ParticlesCommand.h"
#include "app/info/InfoCommand.h"
#include "app/press/PressCommand.h"
#include "app/preview/PreviewCommand.h"
#include "app/render/RenderCommand.h"

int main(int argc, char** argv)
{
    CLI::App app{"Morvix: runs the particle-effect plug-in outside a compositing host"};
    app.require_subcommand(1);
    AddInfoCommand(app);
    AddParticlesCommand(app);
    AddPressCommand(app);
    AddPreviewCommand(app);
    AddRenderCommand(app);
    CLI11_PARSE(app, argc, argv);
    return 0;
}
