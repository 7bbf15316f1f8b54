// The plug-in property list: how a plug-in file describes itself to the host
// before any of its code runs. Here it lives in an ELF section of that name.
#pragma once
#include "A.h"
#include "AE_PluginData.h"

#define PF_PIPL_SECTION_NAME ".pipl"

constexpr A_short PIPL_RESOURCE_HEADER = 1;
constexpr A_long PIPL_LIST_VERSION = 0;
constexpr A_long PIPL_VENDOR = PF_FourCC("8BIM");

// Property keys.
constexpr A_long PIPL_KEY_KIND = PF_FourCC("kind");
constexpr A_long PIPL_KEY_NAME = PF_FourCC("name");
constexpr A_long PIPL_KEY_CATEGORY = PF_FourCC("catg");
constexpr A_long PIPL_KEY_CODE_WIN64 = PF_FourCC("8664");
constexpr A_long PIPL_KEY_PIPL_VERSION = PF_FourCC("ePVR");
constexpr A_long PIPL_KEY_API_VERSION = PF_FourCC("eSVR");
constexpr A_long PIPL_KEY_EFFECT_VERSION = PF_FourCC("eVER");
constexpr A_long PIPL_KEY_INFO_FLAGS = PF_FourCC("eINF");
constexpr A_long PIPL_KEY_OUT_FLAGS = PF_FourCC("eGLO");
constexpr A_long PIPL_KEY_OUT_FLAGS2 = PF_FourCC("eGL2");
constexpr A_long PIPL_KEY_MATCH_NAME = PF_FourCC("eMNA");
constexpr A_long PIPL_KEY_RESERVED_INFO = PF_FourCC("aeFL");

constexpr A_short PIPL_FORMAT_MAJOR = 2;
constexpr A_short PIPL_FORMAT_MINOR = 0;
