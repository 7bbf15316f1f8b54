// The `morvix press` subcommand: presses a button of the effect in a project, and prints or
// saves what that changed.
#pragma once
#include "app/CommandLineParser.h"
#include <iosfwd>
#include <string>

namespace hostapp {

struct PressOptions {
    std::string projectPath;
    std::string button;
    std::string savePath;  // empty: print the changes only
    std::string pluginPath;
};

void AddPressCommand(CLI::App& app);
// Presses the button; the changes go to out, or the edited project to savePath (whole or not
// at all, and only when everything succeeded); errors go to err. Returns the exit status.
int RunPress(const PressOptions& options, std::ostream& out, std::ostream& err);

}  // namespace hostapp
