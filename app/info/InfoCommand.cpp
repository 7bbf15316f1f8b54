/*
 * Starts the plug-in, gathers its description as JSON while it runs, shuts it down, and only then
 * prints that JSON or the text made from it. The command's callback passes RunInfo's exit status
 * to EndCommand.
 */
#include "app/info/InfoCommand.h"
#include <CLI/CLI.hpp>
#include <iostream>
#include "app/CommandOptions.h"
#include "app/CommandStatus.h"
#include "app/hosting/HostError.h"
#include "app/info/PluginInfo.h"

namespace hostapp {

int RunInfo(const InfoOptions& options, std::ostream& out, std::ostream& err)
{
    Host host;
    nlohmann::ordered_json info;
    const int status = RunReported(err, [&]() {
        StartPlugin(host, options.pluginPath);
        About(host);
        info = PluginInfoJson(host);
    });
    // Shut-down runs even when starting failed, and printing waits for it, so a failed shut-down
    // leaves out empty.
    const int shutDown = RunReported(err, [&]() { ShutDownPlugin(host); });
    if (status != EXIT_STATUS_SUCCESS || shutDown != EXIT_STATUS_SUCCESS) return status ? status : shutDown;
    if (options.json)
        out << info.dump(2) << "\n";
    else
        out << PluginInfoText(info);
    return EXIT_STATUS_SUCCESS;
}

void AddInfoCommand(CLI::App& app)
{
    // Shared because the callback runs during parsing, after this function has returned.
    auto options = std::make_shared<InfoOptions>();
    CLI::App* info = AddCommand(app, "info", "Load the plug-in and describe it: identity, about text, "
                                                "property list and parameters");
    AddPluginOption(*info, options->pluginPath);
    info->add_flag("--json", options->json, "Print one JSON object instead of text");
    info->callback([options]() { EndCommand(RunInfo(*options, std::cout, std::cerr)); });
}

}  // namespace hostapp
