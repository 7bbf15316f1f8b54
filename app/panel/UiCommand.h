// The `morvix ui` subcommand: the effect's own controls as an Effect Controls panel shows
// them, operated by a script of mouse events, pictured, and saved with their edits.
#pragma once
#include "app/CommandLineParser.h"
#include <iosfwd>
#include <string>

namespace hostapp {

struct UiOptions {
    std::string projectPath;
    std::string eventsPath;  // empty: no events, the panel as the project sets it
    std::string outputPath;  // empty: <project>_panel.png beside the project
    int scale = 1;
    std::string savePath;    // empty: the project is not saved
    bool json = false;
    double seconds = 0.0;
    std::string pluginPath;
};

void AddUiCommand(CLI::App& app);
// Returns the exit status; the JSON report or a summary goes to out, errors to err.
int RunUi(const UiOptions& options, std::ostream& out, std::ostream& err);

}  // namespace hostapp
