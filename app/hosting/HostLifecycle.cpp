/*
 * Takes a plugin from its file through set-up to set-down and checks at two points that it matches
 * its property list. StartPlugin loads the module, sends global set-up and then parameter set-up;
 * the first two stages compare the decoded list with what the plugin reports. Commands go through
 * SendChecked, which turns an error code into a HostError. The globallySetUp flag in Host tells
 * ShutDownPlugin whether a set-down is due.
 */
#include <cstring>
#include "app/hosting/ElfFile.h"
#include "app/hosting/HostError.h"
#include "app/hosting/HostServices.h"

namespace hostapp {

namespace {

std::string Text(const A_u_char* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// Stores what the plugin says about itself in the record LoadPlugin passed as inPtr. A second call
// overwrites the first, but calls keeps count, and CheckPiplAgainstEnumeration rejects a count
// other than 1.
A_Err EnumerationCallback(PF_PluginDataPtr inPtr, const A_u_char* name, const A_u_char* matchName,
                          const A_u_char* category, const A_u_char* entryPoint, A_long kind, A_long apiMajor,
                          A_long apiMinor, A_long reservedInfo)
{
    auto* record = static_cast<EnumerationRecord*>(inPtr);
    if (!record) return A_Err_PARAMETER;
    record->calls++;
    record->name = Text(name);
    record->matchName = Text(matchName);
    record->category = Text(category);
    record->entryPoint = Text(entryPoint);
    record->kind = kind;
    record->apiMajor = apiMajor;
    record->apiMinor = apiMinor;
    record->reservedInfo = reservedInfo;
    return A_Err_NONE;
}

void RequireSuccess(PF_Cmd cmd, PF_Err err)
{
    if (err) throw HostError("the effect failed " + CommandName(cmd) + " with error " + std::to_string(err));
}

PF_ParamDef InputLayerDefinition()
{
    PF_ParamDef def{};
    def.param_type = PF_Param_LAYER;
    def.u.ld.dephault = PF_LayerDefault_MYSELF;
    return def;
}

// Sends a command with a cleared out_data and hands the out_data back.
PF_OutData SendChecked(Host& host, PF_Cmd cmd)
{
    PF_InData in = BaseInData(host);
    PF_OutData out{};
    std::vector<PF_ParamDef*> params = ParamPointers(host);
    RequireSuccess(cmd, SendCommand(host, cmd, in, out, params.data(), nullptr, nullptr));
    return out;
}

}  // namespace

void LoadPlugin(Host& host, const std::string& path)
{
    if (host.plugin.library) throw HostError(path + ": this host has loaded " + host.plugin.path + " already");
    PluginModule module = LoadPluginModule(path);
    try {
        host.piplBytes = *ReadElfSection(path, PF_PIPL_SECTION_NAME);
        host.pipl = DecodePipl(host.piplBytes);
        host.piplIdentity = IdentityFromPipl(host.pipl);
        host.enumeration = EnumerationRecord{};
        A_Err err = module.pluginDataEntry(&host.enumeration, EnumerationCallback);
        if (err) throw HostError("PluginDataEntryFunction failed with error " + std::to_string(err));
        CheckPiplAgainstEnumeration(host.piplIdentity, host.enumeration);
    } catch (const HostError& error) {
        UnloadPluginModule(module);
        throw HostError(path + ": " + error.what());
    }
    // Set last, so a load that failed with HostError leaves the host without a plugin and
    // LoadPlugin can be called again.
    host.plugin = module;
}

void GlobalSetup(Host& host)
{
    host.globalOutData = SendChecked(host, PF_Cmd_GLOBAL_SETUP);
    // Set before the check, so that ShutDownPlugin still sends set-down when the check throws.
    host.globallySetUp = true;
    CheckPiplAgainstGlobalSetup(host.piplIdentity, host.globalOutData);
}

void ParamsSetup(Host& host)
{
    host.params = {InputLayerDefinition()};
    host.paramTexts.clear();
    host.customUI.reset();
    PF_OutData out = SendChecked(host, PF_Cmd_PARAMS_SETUP);
    // The count includes the input layer: an effect that adds 3 parameters must report 4.
    if (out.num_params != static_cast<A_long>(host.params.size()))
        throw HostError("parameter set-up reported " + std::to_string(out.num_params) + " parameters but added " +
                        std::to_string(host.params.size()) + " (the input layer included)");
}

std::string About(Host& host)
{
    PF_OutData out = SendChecked(host, PF_Cmd_ABOUT);
    // strnlen stops at the array's end if the effect left no terminating zero.
    host.aboutText.assign(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));
    return host.aboutText;
}

void GlobalSetdown(Host& host)
{
    // Cleared before sending, so a set-down that fails is not sent again by ShutDownPlugin.
    host.globallySetUp = false;
    SendChecked(host, PF_Cmd_GLOBAL_SETDOWN);
}

void ShutDownPlugin(Host& host)
{
    if (!host.globallySetUp) return;
    GlobalSetdown(host);
}

void StartPlugin(Host& host, const std::string& path)
{
    LoadPlugin(host, path);
    GlobalSetup(host);
    ParamsSetup(host);
}

}  // namespace hostapp
