/*
 * Joins the plug-in's file name to the running executable's folder, or to the current folder when
 * the /proc link cannot be read.
 */
#include "app/PluginPath.h"
#include <filesystem>

namespace hostapp {

std::string DefaultPluginPath()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path dir = ec ? std::filesystem::current_path() : exe.parent_path();
    return (dir / MORVIX_PLUGIN_NAME).string();
}

}  // namespace hostapp
