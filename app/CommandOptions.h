// The arguments several morvix commands take alike.
#pragma once
#include <string>
#include "app/CommandLineParser.h"

namespace hostapp {

// The project file, the command's first argument; it must exist.
void AddProjectArgument(CLI::App& command, std::string& path);

// --plugin FILE: the plug-in to load, by default the one beside the command.
void AddPluginOption(CLI::App& command, std::string& path);

// --threads N (1 to MAX_WORKER_THREADS), storing into threads; UseWorkerThreads applies it.
void AddThreadsOption(CLI::App& command, int& threads);

}  // namespace hostapp
