#include "app/CommandOptions.h"
#include <CLI/CLI.hpp>
#include "app/PluginPath.h"

namespace hostapp {

void AddProjectArgument(CLI::App& command, std::string& path)
{
    command.add_option("PROJECT", path, "Project file (JSON)")->required()->check(CLI::ExistingFile);
}

void AddPluginOption(CLI::App& command, std::string& path)
{
    path = DefaultPluginPath();
    command.add_option("--plugin", path, "Plug-in file to load")->capture_default_str();
}

}  // namespace hostapp
