// The `morvix particles` subcommand: one frame's particles of a project, as CSV.
#pragma once
#include "app/CommandLineParser.h"
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace hostapp {

struct ParticlesOptions {
    std::string projectPath;
    std::string pluginPath;
    std::optional<long> frame;
    std::optional<double> seconds;
    std::vector<std::string> sets;  // KEY=VALUE
    std::string downsample = "1";
    int depth = 8;
    int threads = 0;  // 0: the parallel runtime's default
    bool trails = false;
};

void AddParticlesCommand(CLI::App& app);
// Builds the particles and writes the CSV to out only when everything succeeded; errors go to
// err. Returns the exit status.
int RunParticles(const ParticlesOptions& options, std::ostream& out, std::ostream& err);

}  // namespace hostapp
