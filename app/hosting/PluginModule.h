// A plug-in file opened by the host: its two entry points, found before any of its code runs.
#pragma once
#include <string>
#include "AE_Effect.h"
#include "AE_PluginData.h"

namespace hostapp {

typedef A_Err (*PluginDataEntryFunc)(PF_PluginDataPtr inPtr, PF_PluginDataCB inPluginDataCallBackPtr);

struct PluginModule {
    std::string path;
    void* library = nullptr;
    PF_CmdEntryFunc effectMain = nullptr;
    PluginDataEntryFunc pluginDataEntry = nullptr;
};

// Checks that the file exists, is ELF, exports both entry points and carries a property list,
// then loads it. Throws HostError naming the file and what it lacks.
PluginModule LoadPluginModule(const std::string& path);
void UnloadPluginModule(PluginModule& module);

}  // namespace hostapp
