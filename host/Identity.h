// Who the effect is to the host: the same values go into the property list,
// the enumeration callback and global set-up, which the host cross-checks.
#pragma once
#include "AE_Effect.h"
#include "AE_PluginData.h"

#define MORVIX_NAME "Morvix"
#define MORVIX_MATCH_NAME "Narvo_Morvix"
#define MORVIX_CATEGORY "Simulation"
#define MORVIX_ENTRY_POINT "EffectMain"
#define MORVIX_DESCRIPTION "Layer-driven particle system. Brightness controls emission."

constexpr A_long MORVIX_MAJOR_VERSION = 1;
constexpr A_long MORVIX_MINOR_VERSION = 2;
constexpr A_long MORVIX_BUG_VERSION = 0;
constexpr A_long MORVIX_BUILD = 1;
constexpr A_long MORVIX_RESERVED_INFO = 8;

constexpr A_u_long MORVIX_VERSION =
    PF_Version(MORVIX_MAJOR_VERSION, MORVIX_MINOR_VERSION, MORVIX_BUG_VERSION, PF_Stage_DEVELOP, MORVIX_BUILD);
constexpr A_long MORVIX_OUT_FLAGS = PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_CUSTOM_UI | PF_OutFlag_DEEP_COLOR_AWARE;
constexpr A_long MORVIX_OUT_FLAGS2 = PF_OutFlag2_I_USE_3D_CAMERA | PF_OutFlag2_DEPENDS_ON_UNREFERENCED_MASKS |
                                     PF_OutFlag2_SUPPORTS_THREADED_RENDERING;

static_assert(MORVIX_VERSION == 0x00090001);
static_assert(MORVIX_OUT_FLAGS == 0x02008004);
static_assert(MORVIX_OUT_FLAGS2 == 0x08080002);
