// The host's enumeration entry: names the effect and its command entry point.
#include "host/EntryPoints.h"
#include "host/Identity.h"

namespace {

const A_u_char* Text(const char* text) { return reinterpret_cast<const A_u_char*>(text); }

}  // namespace

PF_EXPORT A_Err PluginDataEntryFunction(PF_PluginDataPtr inPtr, PF_PluginDataCB inPluginDataCallBackPtr)
{
    return inPluginDataCallBackPtr(inPtr, Text(MORVIX_NAME), Text(MORVIX_MATCH_NAME), Text(MORVIX_CATEGORY),
                                   Text(MORVIX_ENTRY_POINT), PF_Kind_Effect, PF_PLUG_IN_VERSION, PF_PLUG_IN_SUBVERS,
                                   MORVIX_RESERVED_INFO);
}
