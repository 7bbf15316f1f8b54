// Where the command finds the plug-in file by default.
#pragma once
#include <string>

namespace hostapp {

// The plug-in file built beside the running executable.
std::string DefaultPluginPath();

}  // namespace hostapp
