#include "app/hosting/PluginModule.h"
#include <dlfcn.h>
#include <filesystem>
#include "app/hosting/ElfFile.h"
#include "app/hosting/HostError.h"
#include "PiPL.h"

namespace hostapp {

namespace {

void RequireExport(const std::string& path, const char* symbol)
{
    if (!ElfExportsSymbol(path, symbol))
        throw HostError(path + ": not a plug-in: it exports no " + symbol + " entry point");
}

}  // namespace

PluginModule LoadPluginModule(const std::string& path)
{
    if (path.empty()) throw HostError("no plug-in file given (expected the path of a plug-in file)");
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) throw HostError(path + ": no such file (expected a plug-in file)");
    if (!std::filesystem::is_regular_file(path, ec)) throw HostError(path + ": not a plug-in: not a regular file");
    // Everything is checked from the file itself before its code is mapped and its constructors run.
    RequireExport(path, "EffectMain");
    RequireExport(path, "PluginDataEntryFunction");
    if (!ReadElfSection(path, PF_PIPL_SECTION_NAME))
        throw HostError(path + ": not a plug-in: it has no property list (section " PF_PIPL_SECTION_NAME ")");

    PluginModule module;
    module.path = path;
    // Once loaded, a plug-in's code stays for the life of the process, as hosts keep it: the
    // graphics runtime and shader compiler it has started keep process-wide state in it.
    module.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module.library) throw HostError(path + ": cannot load the plug-in: " + dlerror());
    module.effectMain = reinterpret_cast<PF_CmdEntryFunc>(dlsym(module.library, "EffectMain"));
    module.pluginDataEntry = reinterpret_cast<PluginDataEntryFunc>(dlsym(module.library, "PluginDataEntryFunction"));
    if (!module.effectMain || !module.pluginDataEntry) {
        dlclose(module.library);
        throw HostError(path + ": not a plug-in: its entry points cannot be resolved");
    }
    return module;
}

void UnloadPluginModule(PluginModule& module)
{
    if (module.library) dlclose(module.library);
    module = PluginModule{};
}

}  // namespace hostapp
