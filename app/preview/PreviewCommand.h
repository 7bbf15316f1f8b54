// The `morvix preview` subcommand: a project in the browser, with the viewer, a timeline and the
// effect's controls, served on the loopback interface until interrupted.
#pragma once
#include "app/CommandLineParser.h"
#include <iosfwd>
#include <string>

namespace hostapp {

struct PreviewOptions {
    std::string projectPath;
    int port = 8765;  // 0: a free port the system picks
    bool open = false;
    std::string pluginPath;
};

void AddPreviewCommand(CLI::App& app);
// Serves the project until SIGINT or SIGTERM; the address goes to out first, errors to err.
// Returns the exit status.
int RunPreview(const PreviewOptions& options, std::ostream& out, std::ostream& err);

}  // namespace hostapp
