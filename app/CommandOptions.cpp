/*
 * Adds options that several commands share, each bound to a variable of the caller's that must
 * outlive the parse.
 */
#include "app/CommandOptions.h"
#include <CLI/CLI.hpp>
#include <string>
#include "app/PluginPath.h"
#include "app/WorkerThreads.h"

namespace hostapp {

void AddProjectArgument(CLI::App& command, std::string& path)
{
    command.add_option("PROJECT", path, "Project file (JSON)")->required()->check(CLI::ExistingFile);
}

void AddPluginOption(CLI::App& command, std::string& path)
{
    // Set before the option is added, because capture_default_str copies the value the variable
    // holds at that moment into the help.
    path = DefaultPluginPath();
    command.add_option("--plugin", path, "Plug-in file to load")->capture_default_str();
}

void AddThreadsOption(CLI::App& command, int& threads)
{
    // The variable is left alone when the option is absent, so the caller's starting value stands.
    command.add_option("--threads", threads, "Worker threads, 1 to " + std::to_string(MAX_WORKER_THREADS) +
                                                 " (default: one per processor); the output is the same for any count")
        ->check(CLI::Range(1, MAX_WORKER_THREADS));
}

}  // namespace hostapp
