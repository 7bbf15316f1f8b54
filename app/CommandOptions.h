// The arguments several morvix commands take alike.
#pragma once
#include <string>
#include "app/CommandLineParser.h"

namespace hostapp {

// The project file, the command's first argument; it must exist.
void AddProjectArgument(CLI::App& command, std::string& path);

// --plugin FILE: the plug-in to load, by default the one beside the command.
void AddPluginOption(CLI::App& command, std::string& path);

}  // namespace hostapp
