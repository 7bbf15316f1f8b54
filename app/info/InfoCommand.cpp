#include "app/info/InfoCommand.h"
#include <iostream>
#include "app/hosting/HostError.h"
#include "app/info/PluginInfo.h"
#include "app/PluginPath.h"

namespace hostapp {

int RunInfo(const InfoOptions& options, std::ostream& out, std::ostream& err)
{
    Host host;
    try {
        StartPlugin(host, options.pluginPath);
        About(host);
        nlohmann::ordered_json info = PluginInfoJson(host);
        ShutDownPlugin(host);
        if (options.json)
            out << info.dump(2) << "\n";
        else
            out << PluginInfoText(info);
        return 0;
    } catch (const HostError& error) {
        err << "morvix info: " << error.what() << "\n";
    }
    try {
        ShutDownPlugin(host);
    } catch (const HostError& error) {
        err << "morvix info: " << error.what() << "\n";
    }
    return 1;
}

void AddInfoCommand(CLI::App& app)
{
    auto options = std::make_shared<InfoOptions>();
    options->pluginPath = DefaultPluginPath();
    CLI::App* info = app.add_subcommand("info", "Load the plug-in and describe it: identity, about text, "
                                                "property list and parameters");
    info->add_option("--plugin", options->pluginPath, "Plug-in file to load")->capture_default_str();
    info->add_flag("--json", options->json, "Print one JSON object instead of text");
    info->callback([options]() {
        int status = RunInfo(*options, std::cout, std::cerr);
        if (status) throw CLI::RuntimeError(status);
    });
}

}  // namespace hostapp
