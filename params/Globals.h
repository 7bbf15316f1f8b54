// Process-wide state of the effect, shared by every instance and thread.
#pragma once
#include "AE_GeneralPlug.h"

// Handed out by the host at global set-up; 0 under the video editor or without the utility suite.
extern AEGP_PluginID g_pluginId;
