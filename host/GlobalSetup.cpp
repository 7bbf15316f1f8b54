/*
 * Reports the effect's version and flags to the host, then, outside Premiere Pro, registers for
 * the plug-in id kept in g_pluginId. CreateNulls does nothing while that id is 0.
 */
#include "AE_PluginData.h"
#include "host/Commands.h"
#include "params/Globals.h"
#include "host/Identity.h"

namespace {

// The plug-in id is optional: without the utility suite the features that need it do without.
void RegisterPluginId(const SPBasicSuite* basic)
{
    if (basic == nullptr) return;
    const void* suite = nullptr;
    basic->AcquireSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion13, &suite);
    // Acquisition is judged by the pointer, which starts null, not by the returned code.
    if (suite == nullptr) return;
    static_cast<const AEGP_UtilitySuite13*>(suite)->AEGP_RegisterWithAEGP(nullptr, MORVIX_NAME, &g_pluginId);
    basic->ReleaseSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion13);
}

}  // namespace

PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data)
{
    out_data->my_version = MORVIX_VERSION;
    out_data->out_flags = MORVIX_OUT_FLAGS;
    out_data->out_flags2 = MORVIX_OUT_FLAGS2;
    if (in_data->appl_id == PF_AppID_PremierePro) return PF_Err_NONE;
    RegisterPluginId(in_data->pica_basicP);
    return PF_Err_NONE;
}
