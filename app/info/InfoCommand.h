// The `morvix info` subcommand.
#pragma once
#include "app/CommandLineParser.h"
#include <iosfwd>
#include <string>

namespace hostapp {

struct InfoOptions {
    std::string pluginPath;
    bool json = false;
};

void AddInfoCommand(CLI::App& app);
// Loads and starts the plug-in, prints its description to out, errors to err; the exit status.
int RunInfo(const InfoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace hostapp
