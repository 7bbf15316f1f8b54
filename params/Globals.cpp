/*
 * Holds the process's single plug-in ID, which starts at zero.
 */
#include "params/Globals.h"

AEGP_PluginID g_pluginId = 0;
