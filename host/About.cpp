/*
 * Writes the effect's name, version and description, starting "Morvix v1.2", into the host's
 * message buffer, except in Premiere Pro, where the message stays untouched.
 */
#include "AEGP_SuiteHandler.h"
#include "AE_PluginData.h"
#include "host/Commands.h"
#include "host/Identity.h"

PF_Err About(PF_InData* in_data, PF_OutData* out_data)
{
    if (in_data->appl_id == PF_AppID_PremierePro) return PF_Err_NONE;
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    suites.ANSICallbacksSuite1()->sprintf(out_data->return_msg, "%s v%d.%d\r%s", MORVIX_NAME,
                                          MORVIX_MAJOR_VERSION, MORVIX_MINOR_VERSION, MORVIX_DESCRIPTION);
    return PF_Err_NONE;
}
